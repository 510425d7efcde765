// The hub, the pad's aim, the first-person view, the bipod, the map editor
// and the harness's runs name the plugins whose resources they read as
// always there: an app built without one stops when it is finished, naming
// both, instead of running with probes, sight lines and placements that
// silently meet nothing.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bipod/bipod.hpp"
#include "game/first_person/first_person.hpp"
#include "game/gamepad/assist/assist.hpp"
#include "game/harness/atmos/harness.hpp"
#include "game/harness/clutter/clutter_scene.hpp"
#include "game/harness/collision/plugin.hpp"
#include "game/harness/cover_runs.hpp"
#include "game/harness/first_person/live_hands_ab.hpp"
#include "game/harness/fx/fx_scenes.hpp"
#include "game/harness/laser/laser_run.hpp"
#include "game/harness/lean/lean_run.hpp"
#include "game/harness/movement_checks.hpp"
#include "game/harness/split_swap_run.hpp"
#include "game/harness/streaks/streak_harness.hpp"
#include "game/harness/thirdperson/harness.hpp"
#include "game/hq/hub.hpp"
#include "game/map_editor/map_editor.hpp"
#include "game/settings_engine/settings_engine.hpp"

namespace {

// Walks a table of plugin and missing need, and for each row builds an app in a death test's child
// process, adds the plugin without that need and calls finish. The row passes when the child dies
// with a message naming both plugins. A plugin with two needs has a row for each, which adds the
// other need first.
TEST(PluginNeeds, APluginRefusesAnAppWithoutThePluginItNeeds) {
  // The threadsafe style runs the test binary afresh for each child instead of carrying on from a
  // bare fork, so threads already running in the parent cannot upset it. The child goes through
  // this test again up to its own row.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    // Both names go unescaped into the expected pattern, so they must be free of regex characters.
    const char* plugin;
    const char* needed;
    // Adds the plugin and its other needs, but never the one named in needed.
    std::function<void(eng::App&)> add;
  };
  const std::vector<Case> cases = {
      {"BipodPlugin", "PhysicsPlugin", [](eng::App& a) { a.add_plugin<bipod::BipodPlugin>(); }},
      {"AssistPlugin", "PhysicsPlugin", [](eng::App& a) { a.add_plugin<gamepad::assist::AssistPlugin>(); }},
      {"HqPlugin", "PhysicsPlugin", [](eng::App& a) { a.add_plugin<hq::HqPlugin>(); }},
      {"MapEditorPlugin", "PhysicsPlugin", [](eng::App& a) { a.add_plugin<map_editor::MapEditorPlugin>(); }},
      {"FirstPersonPlugin", "PhysicsPlugin",
       [](eng::App& a) {
         // Settings are supplied so that physics is the need left out.
         a.add_plugin<settings_engine::SettingsEnginePlugin>();
         a.add_plugin<first_person::FirstPersonPlugin>();
       }},
      {"FirstPersonPlugin", "SettingsEnginePlugin",
       [](eng::App& a) {
         // The reverse of the row before: physics is there and the settings engine is left out.
         a.add_plugin<eng::physics::PhysicsPlugin>();
         a.add_plugin<first_person::FirstPersonPlugin>();
       }},
      {"LaserRunPlugin", "PhysicsPlugin", [](eng::App& a) { a.add_plugin<harness::laser::LaserRunPlugin>(); }},
      {"AnimTestPlugin", "PhysicsPlugin", [](eng::App& a) { a.add_plugin<harness::thirdperson::AnimTestPlugin>(); }},
      {"ClutterSceneRunPlugin", "PhysicsPlugin",
       [](eng::App& a) { a.add_plugin<harness::clutter::ClutterSceneRunPlugin>(); }},
      {"StreakHarnessPlugin", "PhysicsPlugin",
       [](eng::App& a) { a.add_plugin<harness::streaks::StreakHarnessPlugin>(); }},
      {"RayTestPlugin", "PhysicsPlugin", [](eng::App& a) { a.add_plugin<harness::collision::RayTestPlugin>(); }},
      {"FxScenesPlugin", "PhysicsPlugin", [](eng::App& a) { a.add_plugin<harness::fx::FxScenesPlugin>(); }},
      {"CoverRunsPlugin", "PhysicsPlugin", [](eng::App& a) { a.add_plugin<harness::CoverRunsPlugin>(); }},
      {"AtmosTestPlugin", "PhysicsPlugin", [](eng::App& a) { a.add_plugin<harness::atmos::AtmosTestPlugin>(); }},
      {"LeanRunPlugin", "PhysicsPlugin", [](eng::App& a) { a.add_plugin<harness::lean::LeanRunPlugin>(); }},
      {"SplitSwapRunPlugin", "PhysicsPlugin", [](eng::App& a) { a.add_plugin<harness::SplitSwapRunPlugin>(); }},
      {"MoveTestPlugin", "PhysicsPlugin", [](eng::App& a) { a.add_plugin<harness::MoveTestPlugin>(); }},
      {"LiveHandsAbPlugin", "PhysicsPlugin",
       [](eng::App& a) { a.add_plugin<harness::first_person::LiveHandsAbPlugin>(); }},
  };
  for (const Case& c : cases) {
    // Names the row in a failure, which tells the two FirstPersonPlugin rows apart.
    SCOPED_TRACE(std::string(c.plugin) + " without " + c.needed);
    // The app is made inside the statement, so it exists only in the child. Were finish to return,
    // the child would outlive the statement and the row would fail. The ".*" before each name
    // leaves room for a prefix such as a namespace: the first row matches "app: plugin
    // bipod::BipodPlugin needs plugin eng::physics::PhysicsPlugin, which was not added".
    EXPECT_DEATH(
        {
          eng::App app;
          c.add(app);
          app.finish();
        },
        std::string("app: plugin .*") + c.plugin + " needs plugin .*" + c.needed + ", which was not added");
  }
}

}  // namespace
