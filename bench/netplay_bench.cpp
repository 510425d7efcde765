// A host with 17 guests over the loopback link for 60 s of play at 40
// snapshots a second, every guest walking and turning: snapshot bytes per
// guest per second, host CPU per tick, and the guests' prediction error.
// The reference in the same run is the same 18 pawns in a local match on
// one game (no networking), for the host's CPU per tick.
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/task.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/movement.hpp"
#include "game/netplay/loopback.hpp"
#include "game/netplay/netplay.hpp"
#include "game/player/local_player.hpp"
#include "game/state/state.hpp"

namespace {

namespace mp = multiplayer::protocol;
constexpr int kGuests = 17;
// 3600 updates of 16667 microseconds, so about 60 s of game time however long the run takes.
constexpr int kFrames = 60 * 60;

// Builds one complete game with a floor and a single LocalPlayer pawn. Both modes get the same
// plugins, and a networked game only adds resources, so the host's tick times can be compared. In
// a networked game, player must be that game's own index in members, because the same number also
// places its pawn.
std::unique_ptr<eng::App> make_game(bool networked, std::uint16_t player, const std::vector<mp::Member>& members) {
  auto app = std::make_unique<eng::App>();
  app->insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::microseconds(16667)));
  app->add_plugin<eng::TaskPoolPlugin>();
  app->add_plugin<eng::TransformPlugin>();
  app->add_plugin<eng::physics::PhysicsPlugin>();
  app->add_plugin(state::StatePlugin(GameState::InGame));
  app->add_plugin<movement::MovementPlugin>();
  app->add_plugin<netplay::NetplayPlugin>();
  app->add_plugin<audio::SfxPlugin>();
  if (networked) {
    app->insert_resource(match::NetStart{members, player});
    app->insert_resource(netplay::OnlineSession{});
    // The same origin and spacing as the local pawn's spawn below; change the two together.
    app->insert_resource(netplay::RemoteSpawn{{-34, 0, 0}, {4, 0, 0}});
  }
  auto& w = app->world();
  w.spawn(eng::Transform::from_xyz(0, -0.5f, 0), eng::physics::Collider{eng::physics::Shape::box({200, 0.5f, 200})},
          eng::physics::CollisionLayers{0x2, 0});
  movement::Mover m;
  m.on_ground = true;
  // Slots 4 apart and centred on the origin: player 0 stands at x = -34 and player 17 at 34.
  w.spawn(eng::Transform::from_xyz(-34.0f + 4.0f * player, 0, 0), combat::Pawn{}, eng::Name{"p"}, m,
          movement::MoveInput{}, movement::ViewAngles{}, movement::LocalPlayer{});
  return app;
}

// Runs before each update and writes input only to the LocalPlayer pawn. who shifts the phase, so
// the players don't move in step. Jump is held for two frames in every 300: player 0 presses it on
// frames 0 and 1, player 1 on 263 and 264.
void steer(eng::App& app, int frame, int who) {
  for (auto [e, input, view] :
       app.world().query<eng::Mut<movement::MoveInput>, eng::Mut<movement::ViewAngles>>(eng::With<movement::LocalPlayer>{})) {
    input.forward = 1.0f;
    input.right = std::sin(frame * 0.01f + who) * 0.5f;
    view.yaw = std::sin(frame * 0.003f + who) * 2.0f;
    input.jump = (frame + who * 37) % 300 < 2;
  }
}

void BM_NetMatch(benchmark::State& state) {
  eng::log::set_filter(eng::log::Filter::parse("warn"));
  const bool networked = state.range(0) == 1;
  std::vector<mp::Member> members;
  // Inclusive bound: peer 0 is the host, and each member's position equals its peer id.
  for (int i = 0; i <= kGuests; ++i) {
    mp::Member m;
    m.peer = static_cast<mp::PeerId>(i);
    m.profile.name = "p" + std::to_string(i);
    members.push_back(m);
  }
  double host_ns = 0, error_sum = 0;
  std::uint64_t error_samples = 0, bytes = 0, snaps = 0;
  for (auto _ : state) {
    auto host = make_game(networked, 0, members);
    std::vector<std::unique_ptr<eng::App>> guests;
    // Holds plain pointers into the games' worlds, so it is declared after host and guests and
    // destroyed before them.
    netplay::LoopbackLink link;
    link.host = &host->world();
    if (networked)
      for (int g = 1; g <= kGuests; ++g) {
        guests.push_back(make_game(true, static_cast<std::uint16_t>(g), members));
        link.guests.push_back({static_cast<std::int16_t>(g), &guests.back()->world()});
      }
    else
      // The reference: the same pawns as local movers of one game.
      for (int g = 1; g <= kGuests; ++g) {
        movement::Mover m;
        m.on_ground = true;
        // Without LocalPlayer, steer passes these pawns by, and they keep the forward input given
        // here.
        host->world().spawn(eng::Transform::from_xyz(-34.0f + 4.0f * g, 0, 0), combat::Pawn{}, m,
                            movement::MoveInput{1.0f, 0.0f}, movement::ViewAngles{});
      }
    for (int f = 0; f < kFrames; ++f) {
      steer(*host, f, 0);
      // Only the host's update is timed; steering, guests and the link stay outside.
      const auto t0 = std::chrono::steady_clock::now();
      host->update();
      host_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
      for (int g = 0; g < static_cast<int>(guests.size()); ++g) {
        // guests[g] is player g + 1, since the host is player 0.
        steer(*guests[g], f, g + 1);
        guests[g]->update();
      }
      // Pumped after all games have updated, so what it delivers can be used in the next frame at
      // the earliest.
      link.pump();
      // Leaves the first 121 frames out of the error average, which keeps 3479 samples per guest.
      if (f > 120)
        for (auto& g : guests) {
          const auto& p = g->world().resource<netplay::predict::Prediction>();
          error_sum += p.last_error;
          ++error_samples;
        }
    }
    for (auto& [player, b] : link.snapshot_bytes) bytes += b;
    // Read once at the end, so unlike the error it includes the opening frames.
    for (auto& g : guests) snaps += g->world().resource<netplay::predict::Prediction>().snaps;
  }
  const double seconds = kFrames / 60.0;
  // Divides by the frames of one iteration, which matches the single iteration registered below:
  // 36,000,000 ns in total gives 10 us.
  state.counters["host_us_per_tick"] = host_ns / 1000.0 / kFrames;
  if (networked) {
    state.counters["snapshot_bytes_per_guest_s"] = double(bytes) / kGuests / seconds;
    state.counters["prediction_error_mm"] = error_samples ? error_sum / double(error_samples) * 1000.0 : 0.0;
    state.counters["snaps_per_guest"] = double(snaps) / kGuests;
  }
}

// 0: the 18 pawns in one local game (reference); 1: a host and 17 guests.
BENCHMARK(BM_NetMatch)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
