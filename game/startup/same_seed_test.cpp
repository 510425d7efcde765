// Two headless bot matches of the whole game with the same TARNWICK_SEED give
// the same simulation log; another seed gives another. Frames have a fixed
// length, and after every frame the test waits for the task pools to drain,
// so background work (the bots' navigation graph, the demo reader, the
// match's menus) lands in the same frame in every run instead of whenever its
// thread finishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include "engine/core/engine.hpp"
#include "engine/core/task.hpp"
#include "engine/core/transform.hpp"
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
#include "game/ui/record_set.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "testing/scoped_env.hpp"

namespace startup {
namespace {

using namespace std::chrono_literals;
using Env = ::testing::ScopedEnv;

enum class Ties { ByPlace, ByAddition };

// The simulation log's lines (tallies, summaries, pawns, kill feed) of a
// 20-second bot match on the sample yard; by addition, the app is built
// with ties falling to the order of addition, as the game ran before it
// broke ties by place.
// `load_delay` makes the background loads late, as on a loaded machine;
// `worker_delay` makes every job and parallel index of the task pools sleep a
// random time below it first, so work finishes late and out of order.
std::vector<std::string> seeded_sim_log(const char* seed, Ties ties = Ties::ByPlace,
                                        std::chrono::milliseconds load_delay = 0ms,
                                        std::chrono::microseconds worker_delay = 0us) {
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
    if (worker_delay.count() > 0) app.world().resource_mut<eng::TaskPools>().set_random_delays(worker_delay);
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

// The log of the outpost mission played under the campaign's drivers for
// 124 frames of 50 ms: placed behind the guard, following and firing at him,
// turning, crouching, pressing use and giving commands on their schedules.
std::vector<std::string> seeded_campaign_log(const char* seed) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  Env seed_env("TARNWICK_SEED", seed);
  Env lobby_seed("TARNWICK_LOBBY_SEED", nullptr);
  Env sim("TARNWICK_SIM", nullptr);
  Env limit("TARNWICK_TIMELIMIT", nullptr);
  Env campaign("TARNWICK_CAMPAIGN", "sp_outpost");
  Env place("TARNWICK_CAMPAIGN_PLACE", "480,0,0,180@0");
  Env follow("TARNWICK_CAMPAIGN_FOLLOW", "axis@0.1");
  Env fire("TARNWICK_CAMPAIGN_FIRE", "1");
  Env look("TARNWICK_CAMPAIGN_LOOKAT", "0,0,60@0-0.2");
  Env stance("TARNWICK_CAMPAIGN_STANCE", "crouch@0.1");
  Env use("TARNWICK_CAMPAIGN_USE_AT", "0.1");
  Env command("TARNWICK_CAMPAIGN_COMMAND", "+melee@0.2,weapnext@0.3");
  Env menu("TARNWICK_CAMPAIGN_MENU", "retry@0.3");
  eng::log::Capture log;
  std::vector<std::string> frames;
  {
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(50ms));
    auto in = read_startup_inputs(std::vector<std::string>{});
    EXPECT_TRUE(in);
    if (!in) return {};
    build_game_app(app, *in);
    for (int frame = 0; frame < 124; ++frame) {
      testing_support::update_settled(app);
      for (auto [e, pawn, health, tf] :
           app.world().query<const combat::Pawn, const combat::Health, const eng::Transform>())
        frames.push_back(fmt::format("frame {}: team {} hp {} at ({:.3f}, {:.3f}, {:.3f})", frame,
                                     static_cast<int>(pawn.team), health.hp, tf.translation.x, tf.translation.y,
                                     tf.translation.z));
    }
  }
  // The campaign's own lines (but for how long its scripts took to build)
  // and then each frame's pawns: their health and where they stood.
  std::vector<std::string> out;
  for (const std::string& line : log.lines())
    if (line.starts_with("campaign: ") && line.find(" compiled and linked in ") == std::string::npos)
      out.push_back(line);
  out.insert(out.end(), frames.begin(), frames.end());
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Where two logs part: the index of the first line that differs (or that
// one log has and the other lacks); nullopt when they are the same.
std::optional<std::size_t> first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i)
    if (a[i] != b[i]) return i;
  if (a.size() != b.size()) return common;
  return std::nullopt;
}

// The lines of `log` from `from` up to (not including) `to`, each with its
// line number (from 1), and "(end of log)" where the log ends before `to`.
std::string numbered(const std::vector<std::string>& log, std::size_t from, std::size_t to) {
  std::string s;
  for (std::size_t i = from; i < to && i < log.size(); ++i) s += "  " + std::to_string(i + 1) + ": " + log[i] + "\n";
  if (to > log.size()) s += "  (end of log)\n";
  return s;
}

struct NamedLog {
  std::string name;
  const std::vector<std::string>& lines;
};

// Empty when the two logs are the same. Otherwise both are written, one file
// each, into a fresh folder under the test's temporary folder (kept, so a
// failed run can be read afterwards), and the text says where, with the first
// line that differs and the lines around it in each.
std::string difference_report(const std::string& test, const NamedLog& a, const NamedLog& b) {
  const std::optional<std::size_t> at = first_difference(a.lines, b.lines);
  if (!at) return {};
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / (test + "." + std::to_string(::getpid()));
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string out = "the logs differ from line " + std::to_string(*at + 1) + "; both are in " + dir.string() + "\n";
  const std::size_t from = *at >= 3 ? *at - 3 : 0, to = *at + 4;
  for (const NamedLog* log : {&a, &b}) {
    const fs::path file = dir / (log->name + ".log");
    std::ofstream(file) << joined(log->lines);
    out += log->name + " (" + file.string() + ", " + std::to_string(log->lines.size()) + " lines):\n" +
           numbered(log->lines, from, to);
  }
  return out;
}

// A failed comparison names the first line where the logs part, a log that
// stops early included, and shows the lines around it in each.
TEST(SameSeedReport, FindsAndShowsWhereTwoLogsPart) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* what;
    Lines a, b;
    std::optional<std::size_t> at;
  };
  const Case cases[] = {
      {"the same", {"x", "y"}, {"x", "y"}, std::nullopt},         {"both empty", {}, {}, std::nullopt},
      {"a middle line", {"x", "y", "z"}, {"x", "Y", "z"}, 1},     {"the first line", {"x"}, {"w"}, 0},
      {"the second stops early", {"x", "y", "z"}, {"x", "y"}, 2}, {"the first is empty", {}, {"x"}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(first_difference(c.a, c.b), c.at) << c.what;

  Lines a, b;
  for (int i = 1; i <= 12; ++i) a.push_back("line " + std::to_string(i));
  b = a;
  b[7] = "other 8";
  b.resize(9);
  EXPECT_EQ(difference_report("ReportCheck", {"left", a}, {"left", a}), "");
  const std::string report = difference_report("ReportCheck", {"left", a}, {"right", b});
  EXPECT_NE(report.find("differ from line 8"), std::string::npos) << report;
  EXPECT_NE(
      report.find("  5: line 5\n  6: line 6\n  7: line 7\n  8: line 8\n  9: line 9\n  10: line 10\n  11: line 11\n"),
      std::string::npos)
      << report;
  EXPECT_NE(report.find("  8: other 8\n  9: line 9\n  (end of log)\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("  4: "), std::string::npos) << "three lines before the first difference\n" << report;
  std::filesystem::path folder;
  for (const auto& [name, lines] : {std::pair{"left", &a}, std::pair{"right", &b}}) {
    const std::string marker = std::string(name) + " (";
    const std::size_t from = report.find(marker);
    ASSERT_NE(from, std::string::npos) << report;
    const std::size_t to = report.find(", ", from);
    const std::string path = report.substr(from + marker.size(), to - from - marker.size());
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), joined(*lines)) << path;
    folder = std::filesystem::path(path).parent_path();
  }
  std::error_code ec;
  if (!folder.empty()) std::filesystem::remove_all(folder, ec);
}

// TARNWICK_SIM_LOG_DUMP=<file> writes the first log there, to compare a
// build's simulation with another's.
TEST(SameSeed, TwoBotMatchesWithOneSeedLogTheSameSimulation) {
  const std::vector<std::string> first = seeded_sim_log("4242");
  ASSERT_GE(first.size(), 10u) << joined(first);
  if (const char* dump = std::getenv("TARNWICK_SIM_LOG_DUMP")) std::ofstream(dump) << joined(first);
  const std::vector<std::string> second = seeded_sim_log("4242");
  const std::string report = difference_report("OneSeed", {"first", first}, {"second", second});
  EXPECT_TRUE(report.empty()) << report;
  EXPECT_NE(joined(seeded_sim_log("4243")), joined(first)) << "another seed plays another match";
}

// The campaign plays the same mission twice from one seed: the guard's
// health, frame by frame, shows where the player's shots landed, and another
// seed lands them elsewhere.
TEST(SameSeed, TwoCampaignRunsWithOneSeedPlayTheSameMission) {
  const std::vector<std::string> first = seeded_campaign_log("4242");
  const auto completes = [](const std::string& l) { return l.find("mission complete") != std::string::npos; };
  ASSERT_TRUE(std::any_of(first.begin(), first.end(), completes)) << joined(first);
  const std::vector<std::string> second = seeded_campaign_log("4242");
  const std::string report = difference_report("OneSeedCampaign", {"first", first}, {"second", second});
  EXPECT_TRUE(report.empty()) << report;
  EXPECT_NE(joined(seeded_campaign_log("67")), joined(first)) << "another seed plays another mission";
}

// The plugins' declared orders keep every pair of systems touching the same
// state in the order the plugins' order of addition gave them, so the match
// plays the same.
TEST(SameSeed, BreakingTiesByPlacePlaysTheMatchTheOrderOfAdditionPlayed) {
  const std::vector<std::string> by_place = seeded_sim_log("4242");
  ASSERT_GE(by_place.size(), 10u) << joined(by_place);
  const std::vector<std::string> by_addition = seeded_sim_log("4242", Ties::ByAddition);
  const std::string report =
      difference_report("BreakingTiesByPlace", {"ties_by_place", by_place}, {"order_of_addition", by_addition});
  EXPECT_TRUE(report.empty()) << report;
}

// What a background load hands over reaches the simulation in the same frame
// however late the load finishes: the demos the bots learn from, and the
// match's menus, whose class menu holds the local player back when it is
// there as the player spawns.
TEST(SameSeed, LateBackgroundLoadsPlayTheMatchPromptOnesPlayed) {
  const std::vector<std::string> prompt = seeded_sim_log("4242");
  ASSERT_GE(prompt.size(), 10u) << joined(prompt);
  const std::vector<std::string> late = seeded_sim_log("4242", Ties::ByPlace, 300ms);
  const std::string report = difference_report("LateBackgroundLoads", {"prompt_loads", prompt}, {"late_loads", late});
  EXPECT_TRUE(report.empty()) << report;
}

// Work handed to the task pools lands the same however slowly and in
// whatever order the workers finish it: a system reading what a job wrote
// joins it first, and results are merged in a fixed order.
TEST(SameSeed, SlowAndShuffledWorkersPlayTheMatchPromptOnesPlayed) {
  const std::vector<std::string> prompt = seeded_sim_log("4242");
  ASSERT_GE(prompt.size(), 10u) << joined(prompt);
  const std::vector<std::string> slow = seeded_sim_log("4242", Ties::ByPlace, 0ms, 2000us);
  const std::string report = difference_report("SlowWorkers", {"prompt_workers", prompt}, {"slow_workers", slow});
  EXPECT_TRUE(report.empty()) << report;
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
    for (auto [e, pawn] : app.world().query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) return e;
    return std::nullopt;
  };
  const auto held = [&](eng::Entity e) {
    const eng::World& w = app.world();
    return w.has<player::AwaitingClass>(e) && w.has<movement::Dead>(e) && w.has<movement::Frozen>(e);
  };
  // Frames until the player spawns; the menus' read is not waited for, and
  // the menus come a frame after their read starts at the earliest.
  std::optional<eng::Entity> me;
  for (int frame = 0; frame < 600 && !me && !app.exit_requested(); ++frame) {
    app.update();
    me = local_pawn();
  }
  ASSERT_TRUE(me) << "the local player spawned";
  ASSERT_FALSE(ui::ui_records_present(app.world())) << "the menus came before the spawn";
  EXPECT_TRUE(held(*me)) << "a player spawning before the menus is held for them";
  EXPECT_FALSE(app.world().resource<loadout::PendingClasses>().slots[0]) << "no class while the menus load";
  // The read ends; the menus reach the match in the frames after.
  for (int frame = 0; frame < 10 && !ui::ui_records_present(app.world()); ++frame) {
    testing_support::wait_for_task_pools(app);
    app.update();
  }
  ASSERT_TRUE(ui::ui_records_present(app.world())) << "the menus came";
  const auto& open = ui::menu_records(app.world()).core.open;
  EXPECT_TRUE(std::any_of(open.begin(), open.end(), [](const ui::OpenMenu& m) { return m.name == "changeclass"; }))
      << "the class menu greets the player";
  EXPECT_TRUE(held(*me)) << "the player waits for the class menu's answer";
  EXPECT_FALSE(app.world().resource<loadout::PendingClasses>().slots[0]);
}

}  // namespace
}  // namespace startup
