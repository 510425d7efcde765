#pragma once
// For tests: a networked match of a host's game and a guest's, each a bare
// app with the network play, a floor and its own local player, joined by a
// loopback link that carries the messages between them as frames are run.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/pawn.hpp"
#include "game/grenades/grenades.hpp"
#include "game/movement/dead.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/netplay/chat.hpp"
#include "game/netplay/loopback.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/puppet.hpp"
#include "game/player/local_player.hpp"
#include "game/settings/plugin.hpp"
#include "game/state/game_state.hpp"
#include "game/state/state.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace netplay::testing_support {

namespace mp = multiplayer::protocol;

struct Heard {
  std::vector<ChatLine> lines;
};
inline void hear(eng::World& world) {
  std::vector<ChatLine> got;
  for (const ChatLine& l : world.read<ChatLine>()) got.push_back(l);
  auto& h = world.resource_mut<Heard>().lines;
  h.insert(h.end(), got.begin(), got.end());
}

// The match's respawn as the fixture needs it: a guest's pawn on the host
// whose respawn time has come lives again, unfrozen.
inline void respawn_remote_pawns(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  std::vector<eng::Entity> due;
  for (auto [e, dead] : world.query<const movement::Dead>(eng::With<RemotePlayer>{}))
    if (dead.respawn_at <= now) due.push_back(e);
  for (eng::Entity e : due) world.remove<movement::Dead, movement::Frozen>(e);
}

// One game of a networked match: headless, a floor, its own local player.
struct Game {
  eng::App app;
  eng::Entity me;
  // `setup` adds its systems ahead of the game's plugins.
  Game(std::uint16_t player, std::vector<mp::Member> members, glm::vec3 at, bool streaks = false,
       void (*setup)(eng::App&) = nullptr) {
    if (setup) setup(app);
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::microseconds(16667)));
    app.add_plugin<eng::TaskPoolPlugin>();
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<movement::MovementPlugin>();
    app.add_plugin<NetplayPlugin>();
    app.add_plugin<audio::SfxPlugin>();
    if (streaks) {
      app.add_plugin<grenades::GrenadesPlugin>();
      app.add_plugin<settings::SettingsRecordPlugin>();
      app.add_plugin<killstreaks::KillstreaksPlugin>();
    }
    app.insert_resource(match::NetStart{std::move(members), player});
    app.insert_resource(OnlineSession{});
    app.insert_resource(RemoteSpawn{{0, 0, 0}, {2, 0, 0}});
    app.init_resource<Heard>();
    app.add_systems(eng::Last, hear);
    app.add_systems(eng::Last, respawn_remote_pawns);
    auto& w = app.world();
    w.spawn(eng::Transform::from_xyz(0, -0.5f, 0), eng::physics::Collider{eng::physics::Shape::box({100, 0.5f, 100})},
            eng::physics::CollisionLayers{0x2, 0});
    movement::Mover m;
    m.on_ground = true;
    me = w.spawn(eng::Transform::from_translation(at), combat::Pawn{}, eng::Name{player == 0 ? "Hosty" : "Guesty"}, m,
                 movement::MoveInput{}, movement::ViewAngles{}, movement::LocalPlayer{});
  }
  eng::World& world() { return app.world(); }
  glm::vec3 position(eng::Entity e) { return world().get<eng::Transform>(e)->translation; }
};

inline mp::Member member(std::uint16_t peer, const char* name) {
  mp::Member m;
  m.peer = peer;
  m.profile.name = name;
  return m;
}

struct NetMatch {
  std::unique_ptr<Game> host;
  std::vector<std::unique_ptr<Game>> guests;
  LoopbackLink link;
  // `host_games`: the host's installed-games mask in its lobby profile.
  // `streaks`: both games run the kill streaks. `guest_setup`: systems the
  // guest's game adds ahead of its plugins.
  explicit NetMatch(std::uint8_t host_games = 0, bool streaks = false, void (*guest_setup)(eng::App&) = nullptr) {
    std::vector<mp::Member> members = {member(0, "Hosty"), member(1, "Guesty")};
    members[0].profile.games = host_games;
    host = std::make_unique<Game>(0, members, glm::vec3(0, 0, 5), streaks);
    guests.push_back(std::make_unique<Game>(1, members, glm::vec3(10, 0, 0), streaks, guest_setup));
    link.host = &host->world();
    link.guests.push_back({1, &guests[0]->world()});
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      host->app.update();
      for (auto& g : guests) g->app.update();
      link.pump();
    }
  }
  std::optional<eng::Entity> remote_pawn(std::int16_t player) {
    for (auto [e, rp] : host->world().query<const RemotePlayer>())
      if (rp.id == player) return e;
    return std::nullopt;
  }
  static std::vector<std::pair<eng::Entity, std::string>> puppets(Game& g) {
    std::vector<std::pair<eng::Entity, std::string>> out;
    for (auto [e, puppet, id] : g.world().query<const Puppet, const NetIdentity>()) out.emplace_back(e, id.name);
    return out;
  }
};

// How many of the captured log lines hold `text`.
inline std::size_t lines_with(const eng::log::Capture& log, std::string_view text) {
  const auto lines = log.lines();
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// Every message of one kind that a world saw, kept across frames.
template <class Message>
struct Seen {
  std::vector<Message> list;
};
template <class Message>
void see(eng::World& world) {
  std::vector<Message> got;
  for (const Message& m : world.read<Message>()) got.push_back(m);
  auto& l = world.resource_mut<Seen<Message>>().list;
  l.insert(l.end(), got.begin(), got.end());
}

}  // namespace netplay::testing_support
