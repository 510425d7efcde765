#include "game/startup/game_app.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "engine/core/engine.hpp"
#include "engine/core/task.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/persona/lobby.hpp"
#include "game/bots/persona/persona.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/last_stand.hpp"
#include "game/combat/pawn.hpp"
#include "game/loadout/loadout.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "engine/physics/plugin.hpp"
#include "game/match/bot_names.hpp"
#include "game/match/roster.hpp"
#include "game/state/current_map.hpp"
#include "game/settings/settings.hpp"
#include "game/settings/settings.hpp"
#include "game/tune/tune.hpp"
#include "game/startup/frame_test_support.hpp"
#include "testing/scoped_env.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/ui.hpp"

namespace startup {
namespace {

using namespace std::chrono_literals;

StartupInputs inputs_for(std::vector<std::string> args) {
  auto in = read_startup_inputs(args);
  EXPECT_TRUE(in) << (in ? "" : in.error().to_string());
  return *in;
}

TEST(GameApp, MapOnTheCommandLineStartsAMatchHeadless) {
  ::setenv("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt", 1);
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
  build_game_app(app, inputs_for({"--map", "mp_test_map", "--bots", "2", "--spectate"}));
  app.update();
  app.update();
  auto& w = app.world();
  EXPECT_EQ(w.resource<const eng::State<GameState>>().get(), GameState::InGame);
  EXPECT_EQ(w.resource<const SelectedMap>().name, "mp_test_map");
  EXPECT_EQ(state::current_map_name(), "mp_test_map");
  EXPECT_EQ(w.resource<const MatchConfig>().enemy_bots.size(), 2u);
  EXPECT_TRUE(w.has_resource<SpectateRequest>());
  EXPECT_FALSE(w.has_resource<BotProfilePath>());
  EXPECT_EQ(w.resource<const eng::physics::Gravity>().value, glm::vec3(0.0f));
  // The collider tree: adaptive, thresholds 0.15 and 0.45, optimised in place
  // (no TARNWICK_PERFOLD here); no rigid-body simulation.
  const auto& tree = w.resource<const eng::physics::ColliderTreeSettings>().tree;
  EXPECT_TRUE(tree.adaptive);
  EXPECT_EQ(tree.reinsert_threshold, 0.15f);
  EXPECT_EQ(tree.rebuild_threshold, 0.45f);
  EXPECT_TRUE(tree.in_place);
  EXPECT_FALSE(w.resource<const eng::physics::SimulationSettings>().enabled);
  ::unsetenv("TARNWICK_TUNING");
}

// A spectator start, asked for on the command line or by TARNWICK_SPECTATE,
// marks the match as one watched with no player of its own (the resource the
// roster, the wardrobe and the own body look for); a plain start does not.
TEST(GameApp, ASpectatorStartMarksTheSpectatorMatch) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* spectate_env;
    bool marked;
  };
  const Case cases[] = {
      {"the option", {"--map", "mp_test_map", "--bots", "2", "--spectate"}, nullptr, true},
      {"the environment", {"--map", "mp_test_map", "--bots", "2"}, "rusher", true},
      {"neither", {"--map", "mp_test_map", "--bots", "2"}, nullptr, false},
  };
  ::testing::ScopedEnv tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing::ScopedEnv spectate("TARNWICK_SPECTATE", c.spectate_env);
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
    build_game_app(app, inputs_for(c.args));
    EXPECT_EQ(app.world().has_resource<match::SpectatorMode>(), c.marked);
  }
}

// A start straight into a match, with no menus to write the settings, still
// has the settings pages' defaults: the field of view, sensitivity and volumes
// of a normal game, not the bounds an empty store would give.
TEST(GameApp, MapStartAppliesTheDefaultSettings) {
  ::setenv("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt", 1);
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
  build_game_app(app, inputs_for({"--map", "mp_test_map"}));
  app.update();
  app.update();
  const auto& applied = app.world().resource<settings::Settings>();
  EXPECT_EQ(applied.fov, 65.0f);
  EXPECT_EQ(applied.mouse_sensitivity, 1.0f);
  EXPECT_FLOAT_EQ(applied.volume_master, 0.9f);
  EXPECT_EQ(applied.volume_music, 1.0f);
  EXPECT_EQ(*app.world().resource<settings::Settings>().find("r_aa"), "smaa_high");
  ::unsetenv("TARNWICK_TUNING");
}

// A pawn with the last-stand perk goes down from a rifle or a fall, never
// from a kill streak: the game's rule knows every streak weapon.
TEST(GameApp, KillStreakKillsAreNeverALastStand) {
  ::setenv("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt", 1);
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
  build_game_app(app, inputs_for({"--map", "mp_test_map"}));
  app.update();
  const auto* rule = app.world().try_resource<combat::LastStandRule>();
  ASSERT_NE(rule, nullptr);
  const std::vector<std::string> perks{"specialty_pistoldeath"};
  struct Case {
    const char* weapon;
    bool downs;
  };
  const Case cases[] = {{"ak47_mp", true},          {"falling", true},        {"sentry_minigun_mp", false},
                        {"care_package", false},    {"cobra_20mm_mp", false}, {"cobra_ffar_mp", false},
                        {"hind_ffar_mp", false},    {"artillery_mp", false},  {"Frag Grenade", false}};
  for (const Case& c : cases)
    EXPECT_EQ(combat::last_stand_applies(*rule, std::span<const std::string>(perks), c.weapon, combat::HitLocation::Torso),
              c.downs)
        << c.weapon;
  ::unsetenv("TARNWICK_TUNING");
}

std::size_t thread_count() {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory();
  return n;
}

TEST(GameApp, WarmupThreadsEndWithTheAppThatOwnsThem) {
  const std::size_t before = thread_count();
  {
    eng::App app;
    WarmupThreads warmup = start_warmup_threads();
    ASSERT_EQ(warmup.threads.size(), 3u);
    for (const auto& t : warmup.threads) EXPECT_TRUE(t.joinable());
    app.insert_resource(std::move(warmup));
    EXPECT_EQ(app.world().resource<WarmupThreads>().threads.size(), 3u);
  }
  // A joined thread can stay listed in /proc for a moment after its join
  // returns, and threads of earlier tests may still be ending: wait for the
  // count to come down rather than reading it once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (thread_count() > before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_LE(thread_count(), before) << "a warm-up thread outlived the app";
}

// A whole match on the sample yard, headless: once every pawn is in, each
// local player either waits for its class menu or carries a class and the
// loadout built from it; with no class menu to answer (the plain install)
// they start with the default class, in split screen on the keyboard and on
// a pad alike. (A bot whose drawn guns the sample lacks keeps the stock
// weapon: the bots' class issue has its own tests.)
TEST(GameApp, EveryPawnOfAMatchIsArmedWithItsClass) {
  struct Case {
    const char* what;
    bool plain_menus;
    std::vector<std::string> args;
    std::size_t locals;
  };
  const Case cases[] = {
      {"bots and a player at the class menu", false, {"--map", "mp_drillyard", "--bots", "6"}, 1},
      {"split screen without class menus", true,
       {"--map", "mp_drillyard", "--bots", "6", "--splitscreen", "kbm,pad"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dir = std::filesystem::temp_directory_path() / ("tarnwick-armed-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(sample_install::write_sample_install(dir));
    if (c.plain_menus) {
      ASSERT_TRUE(sample_install::write_sample_plain_menus(dir));
    }
    ::testing::ScopedEnv install("HARNAK_PATH", dir.c_str());
    ::testing::ScopedEnv tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
    ::testing::ScopedEnv seed("TARNWICK_SEED", "7");
    ::testing::ScopedEnv loadout_switch("TARNWICK_LOADOUT", nullptr);
    ::testing::ScopedEnv split_switch("TARNWICK_SPLITSCREEN", nullptr);
    std::vector<std::string> unarmed;
    std::size_t locals = 0, bots = 0;
    {
      eng::App app;
      app.insert_resource(eng::TimeUpdateStrategy::manual_step(50ms));
      build_game_app(app, inputs_for(c.args));
      // Frames until every pawn is in and armed (or waits for its menu); the
      // bound only ends a run that never gets there.
      for (int frame = 0; frame < 1200 && !app.exit_requested(); ++frame) {
        testing_support::update_settled(app);
        eng::World& w = app.world();
        unarmed.clear();
        locals = bots = 0;
        for (auto [e, pawn] : w.query<const combat::Pawn>()) {
          locals += w.has<splitscreen::LocalSlot>(e);
          bots += w.has<bots::Bot>(e);
          if (!w.has<splitscreen::LocalSlot>(e) || w.has<player::AwaitingClass>(e) || w.has<movement::Dead>(e))
            continue;
          if (!w.has<loadout::PawnClass>(e) || !w.has<loadout::Loadout>(e)) unarmed.push_back(pawn.name);
        }
        if (locals == c.locals && bots >= 6 && unarmed.empty()) break;
      }
    }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(locals, c.locals);
    EXPECT_GE(bots, 6u);
    std::string names;
    for (const std::string& n : unarmed) names += n + "; ";
    EXPECT_TRUE(unarmed.empty()) << "without a class or loadout: " << names;
  }
}

// Two apps in one process, started with three bots a team under other lobby
// seeds: each names its command line's bots from a lobby of its own seed, and
// what one app's lobby makes later stays out of the other's.
TEST(RecordsPerApp, EachAppNamesItsBotsFromItsOwnLobby) {
  if (!bots::persona::BotLobby(1).personas) GTEST_SKIP() << "generated names are off";
  ::testing::ScopedEnv tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  const char* seeds[] = {"31", "32"};
  std::array<eng::App, 2> apps;
  for (std::size_t i = 0; i < 2; ++i) {
    ::testing::ScopedEnv lobby_seed("TARNWICK_LOBBY_SEED", seeds[i]);
    build_game_app(apps[i], inputs_for({"--bots", "3"}));
  }
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(seeds[i]);
    bots::persona::BotLobby fresh(i == 0 ? 31 : 32);
    std::vector<std::string> want;
    for (std::uint32_t k = 0; k < 5; ++k) want.push_back(match::bot_default_name(fresh, k));
    const MatchConfig& config = apps[i].world().resource<MatchConfig>();
    std::vector<std::string> got = config.friendly_bots;
    got.insert(got.end(), config.enemy_bots.begin(), config.enemy_bots.end());
    EXPECT_EQ(got, want);
  }
  bots::persona::BotLobby first = apps[0].world().resource<bots::persona::BotLobby>();
  (void)match::bot_default_name(first, 9);
  EXPECT_EQ(first.table->identities.size(), 10u);
  EXPECT_EQ(apps[1].world().resource<bots::persona::BotLobby>().table->identities.size(), 5u);
}

TEST(GameApp, PluginAddedTwiceStopsStartup) {
  EXPECT_DEATH(
      {
        eng::App app;
        app.add_plugin<tune::TunePlugin>();
        app.add_plugin<tune::TunePlugin>();
      },
      "added twice");
}

TEST(GameApp, CommandLineErrorStopsBeforeTheApp) {
  auto in = read_startup_inputs(std::vector<std::string>{"--mode", "TDM"});
  ASSERT_FALSE(in);
  EXPECT_EQ(in.error().message(), "--mode: war, dm, dom, sd, koth or sab");
}

}  // namespace
}  // namespace startup
