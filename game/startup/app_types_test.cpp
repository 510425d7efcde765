// Every resource and component type of the running game has both sides:
// something writes it and something reads it. The full game app is built for
// its starts (the menus, a bot match, a split-screen match, the hub, the
// campaign mission, a bots' match watched by a spectator, the grenade
// harness's throws, two showcase maps, the pad harness, the streak harness's
// two scripts (the first on two maps), and a bot match once more with a window and the renderer on,
// in a small window of a display, then drawn with the heavier settings; then a map the
// install lacks, a short match played to its end, the third-person match
// with cover, the laser run, a campaign mission moving on to the next, and
// a networked match of a host's game and a guest's relayed in this process)
// with the engine's access recording on: the plugins' build (what they
// insert, and the start-up resources they look at) and every system run over
// the frames note what they touch, and their presence tests (With and Without
// filters, has(), count(), has_resource()) count as reads of the type. A
// system holding a type mutably reads it too, so what is listed as written
// and never read is a type a plugin makes that no system touches; a type
// read and never written is a reader waiting on a value nothing gives.
// Message queues are judged by their traffic: a queue read over all the
// frames while nothing was ever sent into it is listed, and so is one of the
// game's own that a system sends into and no system reads. Each fails here
// unless the list beside this file says why it is fine. After every frame
// the test waits for the task pools, so with the seed set every run takes
// the same course and finds the same. The drawn starts need a display: the
// check skips without one, and the suite runs it under a virtual X server
// (where a missing display is a failure).
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.hpp"
#include "drelk/generic/menu.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/task.hpp"
#include "engine/window/window.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/startup/app_order.hpp"
#include "game/startup/frame_test_support.hpp"
#include "game/startup/game_app.hpp"
#include "game/startup/netplay_test_support.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "nimbra/clouds/clouds.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/ui.hpp"

namespace startup {
namespace {

using namespace std::chrono_literals;
using Env = ::testing::ScopedEnv;

// Types with one side only on purpose, each with why.
struct Allowed {
  std::string_view type;
  std::string_view reason;
};
const Allowed kAllowed[] = {
#include "game/startup/app_types_allowed.inc"
};
// Types whose only writer runs on an event that the starts' frames bring
// about in some runs and not in others (how far the bots get in a few
// seconds, and which sounds have loaded, depend on the machine's pace):
// one side or both, either is right, so neither is reported.
const Allowed kEventDriven[] = {
    {"cover::CoverDash", "put on a pawn that dashes into cover (a bot taking a cover spot, the player's cover key, the cover runs); the cover step and the death cleanup read it each frame"},
    {"audio::SilentUntil", "put on a one-shot sound that starts while the run's audio is silent; the mixer reads it each frame to bring the sound in"},
};

// A message type as its readers see it.
struct Queue {
  std::set<std::string> readers, senders;
  std::uint64_t sent = 0;
};

struct Sides {
  std::set<std::string> writers, readers;
  bool built = false;  // inserted by a plugin's build
};

constexpr std::string_view kMessages = "eng::Messages<";

bool is_message(std::string_view name) { return name.starts_with(kMessages); }
// The engine's own types (time, input, transforms, assets): the engine
// writes or reads them outside the game's systems.
bool is_engine_type(std::string_view name) { return name.starts_with("eng::") && !is_message(name); }

struct Start {
  const char* what;
  std::vector<std::string> args = {};
  std::vector<std::pair<const char*, std::string>> env = {};
  int frames = 120;
  // With the window and the renderer, as the game starts where a display is.
  bool drawn = false;
  // Starts in the front end, as a player's start without switches does: the
  // test's own switches (the seed, the tuning file, the profile folder)
  // would otherwise take the program straight into a match.
  bool front_end = false;
  // What the start waits for before its frames count, if anything.
  bool (*ready)(const eng::World&) = nullptr;
  // Settings the menus hold from the given frame on (set again whenever
  // the menus' own copy differs, as when the player's saved settings are
  // read in), as the settings menu sets them.
  struct Setting {
    int frame;
    const char* key;
    const char* value;
  };
  std::vector<Setting> settings = {};
  // The map of a start without --map, as a choice in the menus sets it
  // (empty: the default map).
  std::string map = {};
  // The game mode, as the lobby sets it where the command line has no
  // name for it (none: the command line's).
  std::optional<std::uint8_t> mode = {};
};

// The short match's frames: its time limit, the end screen and the way back
// to the menus, with some to spare in the front end.
constexpr int kMatchToItsEndFrames = 2400;
// The lobby's third-person mode, the one with cover.
constexpr std::uint8_t kCoverMode = 6;

const std::pair<const char*, std::string> kSmallWindow{"TARNWICK_RES", "320x240"};
const std::pair<const char*, std::string> kDrawInUpdate{"TARNWICK_RENDERTHREAD", "0"};

void check_every_type_has_both_sides() {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  // The same match each run: the bots' choices follow the seed.
  Env seed("TARNWICK_SEED", "1");
  ::testing::ScratchDir scratch("app_types");
  Env profiles("TARNWICK_PROFILEDIR", (scratch.path() / "data").string().c_str());
  const std::string shots = (scratch.path() / "shots").string();
  const std::string progress = (scratch.path() / "progress" / "campaign.txt").string();
  const std::string posed_progress = (scratch.path() / "posed_progress" / "campaign.txt").string();
  // The harnesses' starts run on the install without the class menus, as
  // their run tests do: with a class menu open their player waits for a class
  // and neither throws nor calls anything in.
  const std::filesystem::path plain_dir = scratch.path() / "plain_install";
  ASSERT_TRUE(sample_install::write_sample_install(plain_dir));
  ASSERT_TRUE(sample_install::write_sample_plain_menus(plain_dir));
  const std::string plain = plain_dir.string();
  // A special grenade thrown by the grenade harness (which ends the run).
  auto special_grenade = [&](const char* what, const char* kind) {
    return Start{what,
                 {"--map", "mp_drillyard"},
                 {{"TARNWICK_GRENADETEST", shots}, {"TARNWICK_GRENADETEST_SPECIAL", kind}, {"HARNAK_PATH", plain}},
                 1200};
  };
  const std::string relay_progress = (scratch.path() / "relay" / "campaign.txt").string();
  // A bot profile of two habits (the rest stay the bots' own).
  const std::string bot_profile = (scratch.path() / "bot_profile.txt").string();
  {
    std::ofstream(bot_profile) << "# measured habits\nreaction = 0.25\nsprint = 0.4\n";
  }
  const Start starts[] = {
      // Without arguments the test's own switches take the program
      // straight into a match on the default map, as they do the program.
      {"switches' match", {}, {}},
      {"menus", {}, {}, 120, false, true},
      // Long enough for the bots to meet, fire, hit and kill (their
      // messages, the killcam, streak counts, pickups dropped by the dead).
      {"bot match", {"--map", "mp_drillyard", "--bots", "4"}, {}, 3600},
      {"split screen", {"--map", "mp_drillyard", "--bots", "2", "--splitscreen", "kbm,pad"},
       {{"TARNWICK_SPLITTEST", shots}}, 1200},
      {"spectator", {"--map", "mp_drillyard", "--bots", "2", "--spectate"}, {}},
      {"hub", {}, {{"TARNWICK_HQ", "-150, 0, 8, 0"}}},
      // The mission for long enough that the load screen's settle (which
      // holds the game clock for its longest five seconds headless, where
      // no renderer reports its pipelines quiet) gives way and the script's
      // first second plays: its blur fades in and its shell shock.
      {"campaign mission", {}, {{"TARNWICK_CAMPAIGN", "sp_outpost"}, {"TARNWICK_CAMPAIGN_PROGRESS", progress}}, 800},
      // The mission again from a start pose given with it, over the level's own.
      {"campaign mission from a given pose", {},
       {{"TARNWICK_CAMPAIGN", "sp_outpost, 0, 0, 8, 90"}, {"TARNWICK_CAMPAIGN_PROGRESS", posed_progress}}},
      // The grenade harness throws a frag: the throw, the blast and what it
      // sends, which the bots' match brings in some seeds only. The harness
      // ends the run itself.
      {"frag grenade", {"--map", "mp_drillyard"}, {{"TARNWICK_GRENADETEST", shots}, {"HARNAK_PATH", plain}}, 1200},
      // The grenade harness's special grenades, which land within their
      // reach of the thrower: the flash blinds and the stun slows the
      // thrower, the smoke grenade leaves its cloud.
      special_grenade("flash grenade", "flash"),
      special_grenade("stun grenade", "stun"),
      special_grenade("smoke grenade", "smoke"),
      // The showcase map with its own climate row: the lamps over its spawn
      // points cast shadows while the player and a bot stand near them.
      {"showcase map", {"--map", "mp_saltmarsh", "--bots", "2"}, {}, 300},
      // The showcase map whose climate row lays puddles about.
      {"puddled showcase map", {"--map", "mp_ironyard", "--bots", "1"}, {}, 120},
      // The pad harness's virtual pad, held on a wait step for the run.
      {"pad harness", {"--map", "mp_drillyard"}, {{"TARNWICK_PADTEST", shots}, {"TARNWICK_PADSTEPS", "wait:3600"}}, 120},
      // The streak harness earns and calls in the streaks: the UAV, the
      // airstrike from the laptop and the helicopter, and (the second
      // script) a care package and a sentry gun, planted north of the yard's
      // hedge so that it sees and fires on the practice dummy the script
      // holds before it (a pawn named as a dummy: without one the script's
      // step finds nobody to hold there and the gun fires only if the bot
      // happens to walk into its arc).
      {"streaks", {"--map", "mp_warren", "--bots", "1"}, {{"TARNWICK_STREAKTEST", shots}, {"HARNAK_PATH", plain}}, 2400},
      // The same script on the yard, whose map has the helicopter's paths
      // (the warren has none, so its helicopter is never sent in): the
      // helicopter comes on station, fires on the bot and is shot down by
      // the script's two rocket hits near its end. The bot fires rockets at
      // it too, the start's only launches, but a bot carries a rocket
      // launcher only when its persona's perks choose one: the first member
      // of lobby seed 1 (the match's seed) has none, seed 5's has.
      {"helicopter", {"--map", "mp_drillyard", "--bots", "1"},
       {{"TARNWICK_STREAKTEST", shots}, {"HARNAK_PATH", plain}, {"TARNWICK_LOBBY_SEED", "5"}}, 4000},
      {"care package and sentry", {"--map", "mp_drillyard", "--bots", "1"},
       {{"TARNWICK_STREAKTEST", shots}, {"HARNAK_PATH", plain}, {"TARNWICK_STREAKTEST_SORREL", "1"},
        {"TARNWICK_STREAKS", "uav,care_package,sentry_gun"}, {"TARNWICK_DUMMY_AT", "12"},
        {"TARNWICK_SPAWN", "-100,300,0,0"}}, 3200},
      // Drawn, in a small window drawn within each frame's update: what
      // only a renderer makes or reads (the laptop's screen and its image,
      // the sun flare).
      {"drawn bot match", {"--map", "mp_drillyard", "--bots", "2"}, {kSmallWindow, kDrawInUpdate}, 600, true},
      // Drawn again with the heavier settings, holding the sample sniper
      // rifle: once the clouds' noise (made on its own thread) is in, the
      // dynamic sky over the map's sky cube with its clouds, the volumetric
      // air, the render scale at half (stretched, then through the
      // upscaler), and the rifle's scope glazed in the 3-D scope style (the
      // setting's default), then drawn through the lens style's camera.
      {"drawn match with the heavier settings",
       {"--map", "mp_drillyard", "--bots", "0"},
       {kSmallWindow, kDrawInUpdate, {"TARNWICK_LOADOUT", "sample_sniper"}},
       40,
       true,
       false,
       [](const eng::World& world) { return world.has_resource<nimbra::clouds::CloudNoiseImages>(); },
       {{1, "r_sky", "dynamic"},
        {1, "r_volumetric", "high"},
        {1, "r_renderscale", "50"},
        {20, "r_upscaler", "quality"},
        {30, "cg_scopestyle", "lens"}}},
      // Maps the install lacks: named by --map the program ends; picked
      // without it (as from the menus) the front end opens and says why.
      {.what = "map not installed, by --map", .args = {"--map", "mp_absent"}, .frames = 30},
      {.what = "map not installed, picked", .frames = 30, .map = "mp_absent"},
      // A short match played to its end and back to the menus, with the
      // body-camera gunplay, a bot profile for the bots and the scripted
      // chat lines.
      {"match to its end", {"--map", "mp_drillyard", "--bots", "1", "--bodycam", "--bot-profile", bot_profile},
       {{"TARNWICK_TIMELIMIT", "6"}, {"TARNWICK_CHATTEST", "1"}}, kMatchToItsEndFrames},
      // The third-person match with cover, which the lobby offers: the
      // bots take cover and leave it. A bot leaves cover when it outlives
      // its hold there or gives up the run to it. Lobby seed 1 makes the
      // one friendly bot a casual player, whose persona is drawn well below
      // the match's skill: it never hits the two enemies, so they never take
      // cover, and they kill it in cover every time before it can leave.
      // Seed 2's bots hit each other and leave cover on both sides.
      {.what = "cover mode match",
       .args = {"--map", "mp_drillyard", "--bots", "2"},
       .env = {{"TARNWICK_LOBBY_SEED", "2"}},
       .frames = 1800,
       .mode = kCoverMode},
      // The laser run (a gun with the infrared laser, night vision on and
      // off, shots at the dot), which ends the program.
      {"laser run", {"--map", "mp_drillyard", "--bots", "0"},
       {{"TARNWICK_LASERTEST", shots + "/laser"}, {"TARNWICK_LOADOUT", "sample_rifle"}, {"TARNWICK_LASER", "1"},
        {"HARNAK_PATH", plain}}, 6000},
      // The relay mission ends and moves on to the yard (its loading movie,
      // the next mission's start), the player unable to die; the run ends
      // the program.
      {"campaign level change", {},
       {{"TARNWICK_CAMPAIGN", "sp_relay"}, {"TARNWICK_CAMPAIGN_GOD", "1"}, {"TARNWICK_CAMPAIGN_SHOTS", shots + "/relay"},
        {"TARNWICK_CAMPAIGN_MAXTIME", "3"}, {"TARNWICK_CAMPAIGN_PROGRESS", relay_progress}}, 6000},
  };
  std::map<eng::TypeId, std::string> names;
  std::map<eng::TypeId, Sides> sides;
  std::map<eng::TypeId, Queue> queues;
  // Builds the app for `in`, noting what the plugins' build touches. Each
  // step of the app's build (the start-up resources, then each game plugin,
  // then the tie-break) is noted on its own: a type one step inserts and a
  // later one reads is both made and read, which one list for the whole
  // build would note as a write alone.
  const auto build_recorded = [&](eng::App& app, const StartupInputs& in) {
    auto note_build_step = [&](const auto& step) {
      std::vector<eng::TypeAccess> built, build_presence;
      app.world().set_access_target(&built);
      app.world().set_presence_target(&build_presence);
      step();
      app.world().set_access_target(nullptr);
      app.world().set_presence_target(nullptr);
      for (const eng::TypeAccess& a : build_presence)
        if (!a.write && !is_message(a.name)) {
          names[a.type] = std::string(a.name);
          sides[a.type].readers.insert("a plugin's build");
        }
      // A plugin's build that reads a start-up resource (to choose what to
      // add) is a reader of it.
      for (const eng::TypeAccess& a : built) {
        names[a.type] = std::string(a.name);
        if (a.write) sides[a.type].built = true;
        else sides[a.type].readers.insert("a plugin's build");
      }
    };
    // The steps of build_game_app.
    note_build_step([&] { build_game_base(app, in); });
    for (const GamePlugin& p : game_plugins(in)) note_build_step([&] { p.add(app); });
    note_build_step([&] { break_game_ties_by_place(app); });
  };
  // Notes what every system of the app touched over its frames.
  const auto note_systems = [&](eng::App& app) {
    for (const eng::ScheduleLabel& label : app_schedules()) {
      eng::Schedule* s = app.world().schedules().find(label);
      if (!s) continue;
      for (std::size_t i = 0; i < s->system_count(); ++i) {
        eng::Schedule::SystemNode& node = s->node(i);
        for (const eng::TypeAccess& a : node.used) {
          names[a.type] = std::string(a.name);
          Sides& side = sides[a.type];
          (a.write ? side.writers : side.readers).insert(node.describe());
        }
        // Presence tests read whether the type is there; for a message
        // queue the list holds its reads and sends.
        for (const eng::TypeAccess& a : node.presence) {
          names[a.type] = std::string(a.name);
          if (is_message(a.name)) {
            Queue& q = queues[a.type];
            (a.write ? q.senders : q.readers).insert(node.describe());
          } else if (!a.write) {
            sides[a.type].readers.insert(node.describe());
          }
        }
        // A message queue a system reads: its cursor is the number of
        // messages ever sent when it last read.
        for (const auto& [type, cursor] : node.ctx.cursors) {
          Queue& q = queues[type];
          q.readers.insert(node.describe());
          q.sent = std::max(q.sent, cursor);
        }
      }
    }
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.what);
    std::vector<std::optional<Env>> env(start.env.size());
    for (std::size_t i = 0; i < start.env.size(); ++i) env[i].emplace(start.env[i].first, start.env[i].second.c_str());
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
    auto in = read_startup_inputs(start.args);
    if (!in) {
      ADD_FAILURE() << "the start's arguments are refused";
      return;
    }
    in->windowed = start.drawn;
    if (start.front_end) in->initial = GameState::Frontend;
    if (!start.map.empty()) in->cli.map = start.map;
    if (start.mode) in->cli.config.mode = *start.mode;
    build_recorded(app, *in);
    app.world().set_access_recording(true);
    // Frames before the start's own readiness do not count (the bound only
    // stops a start that never gets ready).
    int waited = 0;
    for (int frame = 0; frame < start.frames && !app.exit_requested();) {
      const bool ready = !start.ready || start.ready(app.world());
      if (ready)
        for (const Start::Setting& set : start.settings)
          if (frame >= set.frame)
            if (const auto ui = ui::try_menu_records(app.world()); ui && ui::dvar_get(ui->core, set.key) != set.value) {
              auto menus = ui::menu_records_mut(app.world());
              ui::dvar_set(menus.core, menus.stats, set.key, set.value);
            }
      // Background work (navigation, sight, images) lands in the frame
      // that asked for it, so the seeded match takes one course and the
      // lists are the same each run.
      testing_support::update_settled(app);
      if (ready) {
        ++frame;
      } else if (++waited > 20000) {
        ADD_FAILURE() << "the start never got ready";
        break;
      }
    }
    app.world().set_access_recording(false);
    note_systems(app);
  }
  // A networked match: the host's game and a guest's, each the whole app,
  // in this process, relayed to each other.
  {
    SCOPED_TRACE("networked match");
    testing_support::NetworkedMatch match;
    ASSERT_TRUE(match.open([&](eng::App& app, const StartupInputs& in) {
      build_recorded(app, in);
      app.world().set_access_recording(true);
    }));
    for (int frame = 0; frame < testing_support::kNetworkedMatchFrames; ++frame) match.frame();
    for (auto& app : match.games) {
      EXPECT_FALSE(app->exit_requested());
      app->world().set_access_recording(false);
      note_systems(*app);
    }
  }

  std::map<std::string, std::string> found;  // type (or reader) -> which side is missing
  for (const auto& [type, side] : sides) {
    const std::string& name = names[type];
    // The engine's own types are written or read by the engine outside the
    // game's systems; message queues are judged by their readers below.
    if (is_engine_type(name) || is_message(name)) continue;
    const bool written = !side.writers.empty() || side.built;
    // A system holding a type mutably sees its value too: the recording
    // notes the borrow as a write, and the system reads what it (or another)
    // left there in an earlier frame. What no system touches at all is
    // state made for nothing.
    const bool read = !side.readers.empty() || !side.writers.empty();
    if (written && !read) found[name] = "made by a plugin, never touched by a system";
    if (read && !written) found[name] = "read, never written: " + *side.readers.begin();
  }
  for (const auto& [type, q] : queues) {
    // The engine's queues are fed from the window and the devices (none in
    // these headless runs) and are there for whoever wants them.
    const std::string& name = names[type];
    if (name.starts_with(std::string(kMessages) + "eng::")) continue;
    if (q.sent == 0 && !q.readers.empty()) found[name] = "none ever sent, read by " + *q.readers.begin();
    if (q.readers.empty()) found[name] = "sent, never read: " + *q.senders.begin();
  }
  std::string unexplained, stale;
  for (const auto& [name, what] : found) {
    bool allowed = false;
    for (const Allowed& a : kEventDriven) allowed |= a.type == name;
    for (const Allowed& a : kAllowed) allowed |= a.type == name;
    if (!allowed) unexplained += "\n  " + name + ": " + what;
  }
  for (const Allowed& a : kAllowed) {
    EXPECT_GE(a.reason.size(), 20u) << a.type;
    if (!found.contains(std::string(a.type))) stale += "\n  " + std::string(a.type);
  }
  // The parent process shows what this one wrote to standard error.
  if (!unexplained.empty()) std::fprintf(stderr, "types with one side only:%s\n", unexplained.c_str());
  if (!stale.empty()) std::fprintf(stderr, "allowed types that have both sides now:%s\n", stale.c_str());
  EXPECT_TRUE(unexplained.empty()) << "types with one side only:" << unexplained;
  EXPECT_TRUE(stale.empty()) << "allowed types that have both sides now (take them off the list):" << stale;
}

// The seeded matches take their course from the program's state too (what
// earlier apps in the process loaded and left behind), so the check runs in
// a process of its own, started afresh for it.
TEST(AppTypes, EveryTypeTheGameWritesIsReadAndEveryTypeItReadsIsWritten) {
  if (!eng::display_available()) {
    if (base::env_present("TW_REQUIRE_DISPLAY")) FAIL() << "no display under the virtual X server";
    GTEST_SKIP() << "no display for the drawn starts";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        check_every_type_has_both_sides();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace startup
