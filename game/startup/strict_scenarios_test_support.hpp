#pragma once
// For the strict whole-app test: what a start or a scenario is (its
// arguments, switches, frames and what it is there for) and the scenarios
// that press keys, drive a harness or prepare files of their own.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "game/bake/bake.hpp"
#include "game/bots/spectate.hpp"
#include "game/bugreport/bugreport.hpp"
#include "game/cinematic/cinematic.hpp"
#include "game/gi_live/gi_live.hpp"
#include "game/map_editor/editor.hpp"
#include "game/map_editor/map_editor.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/ragdoll/ragdoll.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/bug_report_view.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/record_set.hpp"
#include "game/weapons/scope_aim.hpp"
#include "testing/scoped_env.hpp"

namespace startup::testing_support {

using namespace std::chrono_literals;
using Env = ::testing::ScopedEnv;

// The starts the app is built for: a bot match, a split-screen match under
// the split-screen harness (it writes the local players' devices as its pads
// appear), the menus, the hub, a campaign mission, a bot match of each
// objective mode, domination in split screen and bot matches with an
// optional game's gun.
struct AppStart {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  // Frames of `step` run with recording on: `frames` of them, or, for a
  // harness that ends the program itself when its script is done, until it
  // does (`frames` at most).
  bool until_exit = false;
  int frames = 6;
  std::chrono::milliseconds step = 16ms;
  // One of recorded_scenarios(), not a start.
  bool scenario = false;
  // Starts in the front end, as a player's start without switches does: the
  // test's own switches would otherwise take the program straight into a
  // match on the default map.
  bool front_end = false;
  // A scenario's own presses, before each of its frames (the frame's number).
  std::function<void(eng::App&, int)> before_frame = nullptr;
  // With the window and the renderer: one of drawn_starts().
  bool drawn = false;
  // What the start is there for: its frames end once it is reached
  // (`frames` at most), and it fails if they never reach it.
  std::function<bool(eng::World&)> reached = nullptr;
};


// The settings page scenario's presses: the graphics page opened at frame
// 10, E pressed at frame 15 (the key the pages switch on), let go after.
inline void switch_settings_page(eng::App& app, int frame) {
  eng::World& world = app.world();
  auto* keys = world.try_resource_mut<eng::ButtonInput<eng::KeyCode>>();
  auto menus = ui::try_menu_records_mut(world);
  if (!keys || !menus) return;
  if (keys->pressed(eng::KeyCode::KeyE)) {
    keys->release(eng::KeyCode::KeyE);
    keys->clear();
  }
  if (frame == 10) ui::menu_open(*menus, "options_graphics");
  if (frame == 15) keys->press(eng::KeyCode::KeyE);
}

// Writes `text` as the layout of `map` into the folder `dir`, which it returns.
inline std::string write_layout(const std::string& dir, const std::string& map, const char* text) {
  std::filesystem::create_directories(dir);
  std::ofstream(std::filesystem::path(dir) / (map + ".txt")) << text;
  return dir;
}

// The map editor scenario's layout for the yard: a lamp and two figures,
// one holding the sample rifle, placed as the match starts.
inline constexpr const char* kEditedYardLayout =
    "@light 0 0 40 0 0 0 1 1\n"
    "@actor:marine_yard_assault/sample_rifle:/at_ease 40 0 0 0 0 0 1 1\n"
    "@actor:woodland_recon/auto/patrol -40 0 0 0 0 0 1 1\n";

// The map editor scenario's use of the editor, its match started from the
// first frame: opened at frame 5, a figure added to the layout at 6 (the
// editor places it again), closed at 16.
inline void use_map_editor(eng::App& app, int frame) {
  eng::World& world = app.world();
  if (!world.has_resource<map_editor::Editor>()) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  if (frame == 5) map_editor::map_editor_toggle(world, true, now);
  if (frame == 6) {
    auto& editor = world.resource_mut<map_editor::Editor>();
    auto& objects = world.resource_mut<layout::Layout>().objects;
    map_editor::map_editor_snapshot(editor, objects);
    map_editor::LayoutObject figure;
    figure.name = "@actor:marine_yard_assault/sample_rifle:/at_ease";
    figure.position = glm::vec3(1, 0, 1);
    objects.push_back(std::move(figure));
    editor.layout_changed = true;
  }
  if (frame == 16) map_editor::map_editor_toggle(world, false, now);
}

// The bug report scenario: in a bot match, once it has its one main camera,
// F10 opens a report; the picture is delivered as the renderer would
// (headless, there are no render assets to keep it, so the dialog shows
// none); once the dialog is up a letter is typed into it and Enter saves
// it; F10 opens a second one, typed into as well and discarded with Escape.
// The frames of F10 and of Enter run in `folder`, where the report's folder
// is made and the saved report written. Eleven frames, the first F10 in the
// second.
inline AppStart bug_report_scenario(const std::string& folder) {
  AppStart start{"bug_report", {"--map", "mp_drillyard", "--bots", "2"}, {{"TARNWICK_SEED", "67"}}, false, 20, 50ms};
  struct Run {
    std::optional<std::filesystem::path> cwd;
    int opened = 0;
  };
  auto run = std::make_shared<Run>();
  start.before_frame = [folder, run](eng::App& app, int) {
    if (run->cwd) std::filesystem::current_path(*run->cwd);
    run->cwd.reset();
    eng::World& world = app.world();
    auto* keys = world.try_resource_mut<eng::ButtonInput<eng::KeyCode>>();
    const auto* report = world.try_resource<bugreport::BugReport>();
    const auto* view = world.try_resource<ui::BugReportView>();
    const auto* game = world.try_resource<eng::State<GameState>>();
    if (!keys || !report || !view || !game || game->get() != GameState::InGame) return;
    if (keys->pressed(eng::KeyCode::F10)) {
      keys->release(eng::KeyCode::F10);
      keys->clear();
    }
    const auto in_folder = [&] {
      run->cwd = std::filesystem::current_path();
      std::filesystem::create_directories(folder);
      std::filesystem::current_path(folder);
    };
    const auto press = [&](eng::KeyCode key) {
      world.send(eng::KeyboardInput{key, 0, eng::ButtonState::Pressed, false});
    };
    switch (report->state) {
      case bugreport::BugReportState::Closed:
        if (run->opened == 2 || world.count<player::MainCamera>() != 1) break;
        in_folder();
        keys->press(eng::KeyCode::F10);
        ++run->opened;
        break;
      case bugreport::BugReportState::Capturing:
        world.send(eng::ScreenshotCaptured{std::filesystem::path(report->stem).replace_extension("png"),
                                           eng::Image::solid(4, 4, {10, 20, 30, 0})});
        break;
      case bugreport::BugReportState::Prompt:
        if (!view->dialog) break;
        if (view->dialog->description.empty()) {
          press(eng::KeyCode::KeyA);
          world.send(eng::TextInput{"a"});
        } else if (run->opened == 1) {
          in_folder();
          press(eng::KeyCode::Enter);
        } else {
          press(eng::KeyCode::Escape);
        }
        break;
    }
  };
  start.reached = [run](eng::World& world) {
    return run->opened == 2 && world.resource<bugreport::BugReport>().state == bugreport::BugReportState::Closed;
  };
  return start;
}

// Each frame of the live lighting scenario, once the map's live lighting is
// up and nothing is installed yet, waits for the worker's first answer, so
// that the frame installing it is the same on a loaded machine as on an idle
// one. A worker that ended without answering (its trace failed) lets go of
// its end of the requests: the wait ends then too, and the scenario fails on
// what it did not reach.
inline void wait_for_live_answer(eng::App& app, int) {
  const auto* gi = app.world().try_resource<gi_live::GiLive>();
  if (!gi || gi->pending || gi->last_install > 0.0f) return;
  while (gi->link->results.size() == 0 && gi->link->requests.use_count() > 1)
    std::this_thread::sleep_for(1ms);
}
// The live lighting scenario: `map` baked quickly into `user` (the user
// folder the bake cache is in), then a match on it with live lighting asked
// for, in 50 ms frames until the first answer is installed (the load
// screen's settle holds the game clock first).
inline AppStart live_lighting_scenario(const std::string& name, const std::string& map, const std::string& user) {
  {
    const Env user_folder("LOCALAPPDATA", user.c_str());
    bake::BakeSettings quick;
    quick.samples = 16;
    quick.bounces = 1;
    const auto baked = bake::bake_map(map, quick);
    EXPECT_TRUE(baked) << map << ": " << (baked ? "" : baked.error().to_string());
  }
  AppStart start{name,
                 {"--map", map, "--bots", "0"},
                 {{"LOCALAPPDATA", user}, {"TARNWICK_MAPLIGHTING", "live"}, {"TARNWICK_SEED", "67"}},
                 false,
                 400,
                 50ms};
  start.before_frame = wait_for_live_answer;
  start.reached = [](eng::World& world) {
    const auto* gi = world.try_resource<gi_live::GiLive>();
    return gi && gi->last_install > 0.0f;
  };
  return start;
}

// A queue of videos played in the front end: the sample's logo, its load
// movie and a video the sample lacks, queued before the first frame as the
// intro's start-up queues its videos (the intro queues itself only with no
// other switch set, and the strict test sets several). The logo plays to
// its end, the load movie is skipped with Space once it shows a frame, the
// missing one starts nothing, and the queue ends empty with nothing playing.
inline AppStart video_queue_scenario() {
  auto queued = std::make_shared<bool>(false);
  AppStart start{"cinematic_queue", {}, {}, false, 200, 50ms, false, true};
  start.before_frame = [queued](eng::App& app, int frame) {
    eng::World& world = app.world();
    if (frame == 0) {
      world.resource_mut<cinematic::Queue>().names = {"QZ_logo", "sp_yard_load", "wrenfall_intro"};
      *queued = true;
    }
    auto& keys = world.resource_mut<eng::ButtonInput<eng::KeyCode>>();
    if (keys.pressed(eng::KeyCode::Space)) {
      keys.release(eng::KeyCode::Space);
      keys.clear();
    }
    const auto* video = world.try_resource<cinematic::Cinematic>();
    if (video && video->name == "sp_yard_load" && video->shown_frame) keys.press(eng::KeyCode::Space);
  };
  start.reached = [queued](eng::World& world) {
    const auto& queue = world.resource<cinematic::Queue>();
    return *queued && queue.names.empty() && !queue.playing && !world.has_resource<cinematic::Cinematic>();
  };
  return start;
}

// The ragdoll test with its grenade blast, on a match with one bot: at 8 s
// of game time the bot is put before the player and killed by a blast, the
// player turned to it; the frames end once the kill is recorded (the
// screenshots and the test's end follow over seconds more).
inline AppStart ragdoll_scenario(const std::string& shots) {
  AppStart start{"ragdoll_test",
                 {"--map", "mp_drillyard", "--bots", "1"},
                 {{"TARNWICK_RAGDOLLTEST", shots}, {"TARNWICK_RAGDOLLTEST_BLAST", "1"}, {"TARNWICK_SEED", "67"}},
                 false,
                 400,
                 50ms};
  start.reached = [](eng::World& world) {
    const auto* recent = world.try_resource<ragdoll::Recent>();
    if (!recent) return false;
    for (const auto& [victim, kill] : recent->kills)
      if (world.is_alive(kill.killer) && world.has<movement::LocalPlayer>(kill.killer)) return true;
    return false;
  };
  return start;
}

// A scoped rifle aimed down its sights in a bot-less match, headless: the
// first-person script aims from 2 s of its clock (its clock runs once the
// match has settled), and the frames end once the scope's view is up along
// the gun, so the scope's camera, its aim on the lens, the blur and the
// hidden crosshair have run with the scope up.
inline AppStart scoped_scenario(const std::string& plain_install) {
  AppStart start{"scoped_rifle",
                 {"--map", "mp_drillyard", "--bots", "0"},
                 {{"HARNAK_PATH", plain_install},
                  {"TARNWICK_LOADOUT", "sample_sniper"},
                  {"TARNWICK_FP_MOVE", "ads"},
                  {"TARNWICK_FP_ADS_AT", "2"},
                  {"TARNWICK_SEED", "67"}},
                 false,
                 300,
                 50ms};
  start.reached = [](eng::World& world) {
    const auto* aim = world.try_resource<weapons::ScopeAim>();
    return aim && aim->aimed;
  };
  return start;
}

// A match of two bots watched by the spectator, who follows the first bot:
// once a bot is followed, V turns the camera to the third person (over the
// bot's shoulder, the wall cast against), V again back, F leaves it for
// the free camera, which W then flies forward. A key is let go in the frame
// after its press, W held until the camera has moved.
inline AppStart spectator_scenario() {
  AppStart start{"spectator",
                 {"--map", "mp_drillyard", "--bots", "2", "--spectate", "rusher"},
                 {{"TARNWICK_SEED", "67"}},
                 false,
                 300,
                 50ms};
  struct Run {
    int step = 0;
    int at = 0;
    glm::vec3 flown_from{0};
  };
  auto run = std::make_shared<Run>();
  start.before_frame = [run](eng::App& app, int frame) {
    eng::World& world = app.world();
    auto* keys = world.try_resource_mut<eng::ButtonInput<eng::KeyCode>>();
    const auto* s = world.try_resource<bots::spectate::Spectator>();
    if (!keys || !s) return;
    // V and F are let go in the frame after their press; W stays held.
    for (const eng::KeyCode k : {eng::KeyCode::KeyV, eng::KeyCode::KeyF})
      if (keys->pressed(k)) {
        keys->release(k);
        keys->clear();
      }
    // Each step waits for the last one to show and a few frames more.
    if (frame < run->at) return;
    switch (run->step) {
      case 0:
        if (!s->followed) return;
        keys->press(eng::KeyCode::KeyV);
        break;
      case 1:
        if (!s->third_person) return;
        keys->press(eng::KeyCode::KeyV);
        break;
      case 2:
        if (s->third_person) return;
        keys->press(eng::KeyCode::KeyF);
        break;
      case 3:
        if (s->followed) return;
        run->flown_from = s->free_position;
        keys->press(eng::KeyCode::KeyW);
        break;
      default:
        return;
    }
    ++run->step;
    run->at = frame + 5;
  };
  start.reached = [run](eng::World& world) {
    const auto* s = world.try_resource<bots::spectate::Spectator>();
    return run->step == 4 && s && !s->followed && s->free_position != run->flown_from;
  };
  return start;
}

}  // namespace startup::testing_support
