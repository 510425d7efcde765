// Two headless bot matches of the whole game with the same TARNWICK_SEED give
// the same simulation log; another seed gives another. Frames have a fixed
// length, and after every frame the test waits for the task pools to drain,
// so background work (the bots' navigation graph, the demo reader, the
// match's menus) lands in the same frame in every run instead of whenever its
// thread finishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/task.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/loadout/loadout.hpp"
#include "game/movement/mover.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/local_player.hpp"
#include "game/startup/frame_test_support.hpp"
#include "game/startup/game_app.hpp"
#include "game/state/load_delay.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/state.hpp"
#include "testing/scoped_env.hpp"

namespace startup {
namespace {

using namespace std::chrono_literals;
using Env = ::testing::ScopedEnv;

enum class Ties { ByPlace, ByAddition };

// The simulation log's lines (tallies, summaries, pawns, kill feed) of a
// 20-second bot match on the sample yard; by addition, the app is built
// without its order pins and with ties falling to the order of addition, as
// the game ran before it broke ties by place.
// `load_delay` makes the background loads late, as on a loaded machine.
std::vector<std::string> seeded_sim_log(const char* seed, Ties ties = Ties::ByPlace,
                                        std::chrono::milliseconds load_delay = 0ms) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  Env seed_env("TARNWICK_SEED", seed);
  Env lobby_seed("TARNWICK_LOBBY_SEED", nullptr);
  Env sim("TARNWICK_SIM", "20");
  Env limit("TARNWICK_TIMELIMIT", nullptr);
  eng::log::Capture log;
  {
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(50ms));
    if (load_delay.count() > 0) app.insert_resource(state::LoadDelay{load_delay});
    auto in = read_startup_inputs(std::vector<std::string>{"--map", "mp_drillyard", "--bots", "4"});
    EXPECT_TRUE(in);
    if (!in) return {};
    if (ties == Ties::ByPlace) {
      build_game_app(app, *in);
    } else {
      build_game_base(app, *in);
      for (const GamePlugin& p : game_plugins(*in)) p.add(app);
    }
    // 20 s of 50 ms frames and the loading frames before them.
    for (int frame = 0; frame < 600 && !app.exit_requested(); ++frame) {
      testing_support::update_settled(app);
    }
    EXPECT_TRUE(app.exit_requested()) << "the simulation log ends the run after its length";
  }
  EXPECT_TRUE(log.contains(std::string("match: seed ") + seed));
  std::vector<std::string> out;
  for (const std::string& line : log.lines())
    if (line.find("shots/hits by team: ") != std::string::npos || line.find(" feed=") != std::string::npos ||
        line.find(" pos (") != std::string::npos || line.find("  feed: ") != std::string::npos)
      out.push_back(line);
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST(SameSeed, TwoBotMatchesWithOneSeedLogTheSameSimulation) {
  const std::vector<std::string> first = seeded_sim_log("4242");
  ASSERT_GE(first.size(), 10u) << joined(first);
  EXPECT_EQ(joined(seeded_sim_log("4242")), joined(first));
  EXPECT_NE(joined(seeded_sim_log("4243")), joined(first)) << "another seed plays another match";
}

// The order pins keep every pair of systems touching the same state in the
// order the plugins' order of addition gave them, so the match plays the same.
TEST(SameSeed, BreakingTiesByPlacePlaysTheMatchTheOrderOfAdditionPlayed) {
  const std::vector<std::string> by_place = seeded_sim_log("4242");
  ASSERT_GE(by_place.size(), 10u) << joined(by_place);
  EXPECT_EQ(joined(seeded_sim_log("4242", Ties::ByAddition)), joined(by_place));
}

// What a background load hands over reaches the simulation in the same frame
// however late the load finishes: the demos the bots learn from, and the
// match's menus, whose class menu holds the local player back when it is
// there as the player spawns.
TEST(SameSeed, LateBackgroundLoadsPlayTheMatchPromptOnesPlayed) {
  const std::vector<std::string> prompt = seeded_sim_log("4242");
  ASSERT_GE(prompt.size(), 10u) << joined(prompt);
  EXPECT_EQ(joined(seeded_sim_log("4242", Ties::ByPlace, 300ms)), joined(prompt));
}

// The local player of a match started without the front end spawns before
// its late menus come: the spawn is held, with no class given, until they
// do, and then the class menu greets the player, who waits for its answer as
// when the menus were there first.
TEST(SameSeed, ALocalPlayerSpawningBeforeLateMenusWaitsAtTheClassMenu) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  Env seed_env("TARNWICK_SEED", "4242");
  Env lobby_seed("TARNWICK_LOBBY_SEED", nullptr);
  Env sim("TARNWICK_SIM", nullptr);
  Env limit("TARNWICK_TIMELIMIT", nullptr);
  Env debug_class("TARNWICK_LOADOUT", nullptr);
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(50ms));
  app.insert_resource(state::LoadDelay{300ms});
  auto in = read_startup_inputs(std::vector<std::string>{"--map", "mp_drillyard", "--bots", "2"});
  ASSERT_TRUE(in);
  build_game_app(app, *in);
  const auto local_pawn = [&]() -> std::optional<eng::Entity> {
    for (auto [e, pawn] : app.world().query<const combat::Pawn>(eng::With<player::LocalPlayer>{})) return e;
    return std::nullopt;
  };
  const auto held = [&](eng::Entity e) {
    const eng::World& w = app.world();
    return w.has<loadout::AwaitingClass>(e) && w.has<combat::Dead>(e) && w.has<movement::Frozen>(e);
  };
  // Frames until the player spawns; the menus' read is not waited for, and
  // the menus come a frame after their read starts at the earliest.
  std::optional<eng::Entity> me;
  for (int frame = 0; frame < 600 && !me && !app.exit_requested(); ++frame) {
    app.update();
    me = local_pawn();
  }
  ASSERT_TRUE(me) << "the local player spawned";
  ASSERT_FALSE(app.world().has_resource<ui::UiState>()) << "the menus came before the spawn";
  EXPECT_TRUE(held(*me)) << "a player spawning before the menus is held for them";
  EXPECT_FALSE(app.world().resource<loadout::PendingClasses>().slots[0]) << "no class while the menus load";
  // The read ends; the menus reach the match in the frames after.
  for (int frame = 0; frame < 10 && !app.world().has_resource<ui::UiState>(); ++frame) {
    testing_support::wait_for_task_pools(app);
    app.update();
  }
  ASSERT_TRUE(app.world().has_resource<ui::UiState>()) << "the menus came";
  const auto& open = app.world().resource<ui::UiState>().open;
  EXPECT_TRUE(std::any_of(open.begin(), open.end(), [](const ui::OpenMenu& m) { return m.name == "changeclass"; }))
      << "the class menu greets the player";
  EXPECT_TRUE(held(*me)) << "the player waits for the class menu's answer";
  EXPECT_FALSE(app.world().resource<loadout::PendingClasses>().slots[0]);
}

}  // namespace
}  // namespace startup
