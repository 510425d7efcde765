// The game's whole app built as a start builds it, and the orders within a
// frame that players see: a vehicle's turret aims over its animation, a
// networked host's shots trace against the poses and view times of their
// frame, the network receives before the frame uses what came and sends what
// it made, an open bug report wipes the keys after every other writer, and a
// confirmed hit shows on the HUD in its own frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "game/campaign/friends.hpp"
#include "game/combat/pawn.hpp"
#include "game/models/anim_player.hpp"
#include "game/movement/local_player.hpp"
#include "game/player/net_role.hpp"
#include "game/startup/app_order.hpp"
#include "game/startup/frame_test_support.hpp"
#include "game/startup/game_app.hpp"
#include "game/startup/netplay_test_support.hpp"
#include "game/startup/schedule_test_support.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/weapons/fire.hpp"
#include "game/weapons/rewind.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/weapons.hpp"
#include "testing/scoped_env.hpp"

namespace startup {
namespace {

using namespace std::chrono_literals;

using Env = ::testing::ScopedEnv;
using testing_support::run_indices;

// A vehicle gun's turret bone turns with the player's view over the frame's
// animation pose: the aim runs after the skeletons are animated and before
// the poses are propagated, so neither the clip nor last frame's pose wins.
TEST(AppOrder, TheVehicleTurretAimIsPosedOverTheAnimation) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  eng::App app;
  auto in = read_startup_inputs(std::vector<std::string>{"--map", "mp_drillyard", "--bots", "0"});
  ASSERT_TRUE(in);
  build_game_app(app, *in);
  const std::vector<eng::SystemFn> order = app.schedule(eng::PostUpdate).order();
  const auto at = [&](eng::SystemFn fn) { return std::find(order.begin(), order.end(), fn) - order.begin(); };
  const std::ptrdiff_t aim = at(campaign::campaign_vehicle_turret_aim);
  ASSERT_LT(aim, static_cast<std::ptrdiff_t>(order.size())) << "the aim is not posed in PostUpdate";
  EXPECT_GT(aim, at(models::animate_skeletons));
}

// A networked host's shots are traced against where the pawns were when the
// shooter saw them: the poses kept and each shooter's view time, written by
// the host's systems, are in place before the frame's shots look into them.
TEST(AppOrder, ShotsSeeThePosesAndViewTimesOfTheirFrame) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  eng::App app;
  auto in = read_startup_inputs(std::vector<std::string>{"--map", "mp_drillyard", "--bots", "2"});
  ASSERT_TRUE(in);
  build_game_app(app, *in);
  eng::Schedule& update = app.schedule(eng::Update);
  const std::vector<eng::SystemFn> order = update.order();
  const auto at = [&](eng::SystemFn fn) { return std::find(order.begin(), order.end(), fn) - order.begin(); };
  const std::ptrdiff_t shots = at(weapons::fire_weapons);
  ASSERT_LT(shots, static_cast<std::ptrdiff_t>(order.size()));
  struct Kept {
    const char* name;
    eng::TypeId type;
  };
  for (const Kept& kept : {Kept{"weapons::PoseHistory", eng::type_id<weapons::PoseHistory>()},
                           Kept{"weapons::ShotRewind", eng::type_id<weapons::ShotRewind>()}}) {
    SCOPED_TRACE(kept.name);
    int writers = 0;
    for (std::size_t i = 0; i < update.system_count(); ++i)
      for (const eng::TypeAccess& a : update.node(i).access)
        if (a.type == kept.type && a.write) {
          ++writers;
          EXPECT_LT(at(update.node(i).fn), shots) << update.node(i).describe();
        }
    EXPECT_GT(writers, 0) << "no system declares that it writes them";
  }
}

// In a networked match what the network brought is in place before the
// frame uses it, and what goes out is what the frame made: every game
// system of the update schedule that touches a type the receive step
// writes runs after that step's writer, and every writer of a type the send
// step reads, from the input phase to the react phase, runs before its
// reader.
TEST(AppOrder, TheNetworkReceivesBeforeUseAndSendsWhatTheFrameMade) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  eng::App app;
  auto in = read_startup_inputs(testing_support::kNetworkedMatchArgs);
  ASSERT_TRUE(in);
  build_game_app(app, *in);
  eng::Schedule& update = app.schedule(eng::Update);
  const std::vector<std::size_t> order = run_indices(update);
  std::vector<std::size_t> at(order.size());
  for (std::size_t r = 0; r < order.size(); ++r) at[order[r]] = r;
  const auto in_step = [&](std::size_t i, player::NetStep step) {
    const auto& sets = update.node(i).sets;
    return std::find(sets.begin(), sets.end(), eng::SetLabel(step)) != sets.end();
  };
  std::size_t receivers = 0, senders = 0;
  std::string late, early;
  for (std::size_t a = 0; a < update.system_count(); ++a) {
    const bool receives = in_step(a, player::NetStep::Receive), sends = in_step(a, player::NetStep::Send);
    receivers += receives;
    senders += sends;
    if (!receives && !sends) continue;
    for (std::size_t b = 0; b < update.system_count(); ++b) {
      const std::optional<state::Phase> phase = phase_of(update, b);
      if (!phase || in_step(b, receives ? player::NetStep::Receive : player::NetStep::Send)) continue;
      if (sends && *phase == state::Phase::Present) continue;
      for (const eng::TypeAccess& x : update.node(a).access)
        for (const eng::TypeAccess& y : update.node(b).access) {
          if (x.type != y.type) continue;
          if (receives && x.write && at[b] < at[a])
            late += "\n  " + update.node(b).describe() + " before " + update.node(a).describe() + " (" +
                    std::string(x.name) + ")";
          if (sends && !x.write && y.write && at[b] > at[a])
            early += "\n  " + update.node(a).describe() + " before " + update.node(b).describe() + " (" +
                     std::string(x.name) + ")";
        }
    }
  }
  EXPECT_GT(receivers, 0u);
  EXPECT_GT(senders, 0u);
  EXPECT_TRUE(late.empty()) << "systems touching what the network brought before it is taken in:" << late;
  EXPECT_TRUE(early.empty()) << "sent before the frame wrote it:" << early;
}

// An open bug report is modal: its wipe of the frame's keys and mouse
// buttons comes after every other system of the pre-update stage that
// writes them (the pads' bound keys, the open chat line's wipe), so no
// pad-bound key reaches the match while the report is open.
TEST(AppOrder, TheOpenBugReportWipesTheKeysLast) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  eng::App app;
  auto in = read_startup_inputs(std::vector<std::string>{"--map", "mp_drillyard", "--bots", "2"});
  ASSERT_TRUE(in);
  build_game_app(app, *in);
  eng::Schedule& pre = app.schedule(eng::PreUpdate);
  const std::vector<std::size_t> order = run_indices(pre);
  std::vector<std::size_t> at(order.size());
  for (std::size_t r = 0; r < order.size(); ++r) at[order[r]] = r;
  std::optional<std::size_t> block;
  for (std::size_t i = 0; i < pre.system_count(); ++i)
    if (system_name(pre.node(i)) == "bugreport::bugreport_block_input") block = i;
  ASSERT_TRUE(block);
  const eng::TypeId inputs[] = {eng::type_id<eng::ButtonInput<eng::KeyCode>>(),
                                eng::type_id<eng::ButtonInput<eng::MouseButton>>()};
  std::size_t writers = 0;
  std::string later;
  for (std::size_t i = 0; i < pre.system_count(); ++i) {
    if (i == *block) continue;
    for (const eng::TypeAccess& a : pre.node(i).access) {
      if (!a.write || std::find(std::begin(inputs), std::end(inputs), a.type) == std::end(inputs)) continue;
      ++writers;
      if (at[i] > at[*block]) later += "\n  " + pre.node(i).describe() + " (" + std::string(a.name) + ")";
    }
  }
  EXPECT_GT(writers, 0u);
  EXPECT_TRUE(later.empty()) << "writers of the keys after the open report's wipe:" << later;
}

// A confirmed hit marks the HUD's hitmarker in the frame of the shot, as the
// hit sound plays: the HUD takes the frame's hits after the shots are fired.
// A system beside the shots confirms a hit by the local player on one frame;
// that frame's HUD holds it.
// Set by the test below: a hit by the local player is confirmed beside the
// frame's shots.
struct ConfirmHit {
  bool now = false;
};
void confirm_local_hit(eng::World& world) {
  if (!std::exchange(world.resource_mut<ConfirmHit>().now, false)) return;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) {
    world.send(weapons::HitConfirmed{e, false});
    break;
  }
}

TEST(AppOrder, TheHitMarkerShowsInTheFrameOfTheShot) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  Env seed("TARNWICK_SEED", "67");
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
  auto in = read_startup_inputs(std::vector<std::string>{"--map", "mp_drillyard", "--bots", "0"});
  ASSERT_TRUE(in);
  build_game_app(app, *in);
  app.insert_resource(ConfirmHit{});
  app.add_systems(eng::Update, confirm_local_hit)
      .in_set(state::Phase::Simulate)
      .in_set(weapons::WeaponSet::Fire)
      .after(weapons::fire_weapons);
  const auto in_match = [&] {
    const auto* game = app.world().try_resource<eng::State<state::GameState>>();
    return game && game->get() == state::GameState::InGame &&
           !app.world().query<const combat::Pawn>(eng::With<movement::LocalPlayer>{}).empty();
  };
  for (int frame = 0; frame < 600 && !in_match(); ++frame) testing_support::update_settled(app);
  ASSERT_TRUE(in_match()) << "the match did not start";
  for (int frame = 0; frame < 3; ++frame) testing_support::update_settled(app);
  const float before = app.world().resource<ui::hud::HudState>().hit_time;
  app.world().resource_mut<ConfirmHit>().now = true;
  testing_support::update_settled(app);
  const float now = app.world().resource<eng::Time>().elapsed_secs();
  EXPECT_NE(before, now);
  EXPECT_EQ(app.world().resource<ui::hud::HudState>().hit_time, now) << "the hitmarker came a frame late";
}
}  // namespace
}  // namespace startup
