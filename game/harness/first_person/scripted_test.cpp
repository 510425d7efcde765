#include "game/harness/first_person/scripted.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/window/window.hpp"
#include "game/movement/mover.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/state.hpp"
#include "testing/scoped_env.hpp"

namespace harness::first_person {
namespace {

bool holds(const HeldInputs& h, eng::KeyCode k) {
  return std::find(h.keys.begin(), h.keys.end(), std::pair{k, true}) != h.keys.end();
}
bool drives(const HeldInputs& h, eng::KeyCode k) {
  return std::find_if(h.keys.begin(), h.keys.end(), [&](const auto& d) { return d.first == k; }) != h.keys.end();
}

TEST(ScriptedKeys, ScriptsAndWords) {
  // "adscourse" never falls through to "course".
  EXPECT_EQ(scripted_inputs("adscourse", 6.0f, 2.5f).right_mouse, std::optional(true));
  EXPECT_FALSE(holds(scripted_inputs("adscourse", 4.5f, 2.5f), eng::KeyCode::KeyD));
  EXPECT_TRUE(holds(scripted_inputs("course", 4.5f, 2.5f), eng::KeyCode::KeyD));
  EXPECT_TRUE(holds(scripted_inputs("third", 2.02f, 2.5f), eng::KeyCode::F5));
  EXPECT_FALSE(holds(scripted_inputs("third", 2.1f, 2.5f), eng::KeyCode::F5));
  // Aims and fires from 2.5 s without moving.
  const HeldInputs still = scripted_inputs("ads fire still", 3.0f, 2.5f);
  EXPECT_EQ(still.right_mouse, std::optional(true));
  EXPECT_EQ(still.left_mouse, std::optional(true));
  EXPECT_FALSE(holds(still, eng::KeyCode::KeyW));
  EXPECT_FALSE(scripted_inputs("ads", 2.4f, 2.5f).right_mouse);
  // Nothing named: walks forward from 2.6 s; jumps every 2 s with "jump".
  EXPECT_TRUE(holds(scripted_inputs("", 2.7f, 2.5f), eng::KeyCode::KeyW));
  EXPECT_TRUE(holds(scripted_inputs("jump", 4.02f, 2.5f), eng::KeyCode::Space));
  EXPECT_FALSE(holds(scripted_inputs("jump", 4.1f, 2.5f), eng::KeyCode::Space));
}

// Each script drives only the keys and buttons it names; the others stay as
// the person at the keyboard holds them.
TEST(ScriptedKeys, EachScriptDrivesOnlyTheKeysItNames) {
  using K = eng::KeyCode;
  struct Case {
    const char* script;
    float t;
    std::vector<K> driven;
    bool left, right;  // whether the script drives the mouse buttons
  };
  const Case cases[] = {
      {"third", 3.0f, {K::F5}, false, false},
      {"course", 3.0f, {K::KeyW, K::KeyD, K::ShiftLeft, K::Space}, false, false},
      {"adscourse", 3.0f, {K::KeyW, K::ShiftLeft}, false, true},
      {"ads fire still", 3.0f, {}, true, true},
      {"ads", 2.0f, {}, false, false},  // before the aim time
      {"crouch", 3.0f, {K::KeyC, K::KeyW}, false, false},
      {"prone sprint jump", 3.0f, {K::ControlLeft, K::KeyW, K::ShiftLeft, K::Space}, false, false},
      {"", 2.5f, {}, false, false},
  };
  for (const Case& c : cases) {
    const HeldInputs h = scripted_inputs(c.script, c.t, 2.5f);
    for (K k : {K::KeyW, K::KeyD, K::KeyC, K::Space, K::ShiftLeft, K::ControlLeft, K::F5})
      EXPECT_EQ(drives(h, k), std::find(c.driven.begin(), c.driven.end(), k) != c.driven.end())
          << c.script << " key " << static_cast<int>(k);
    EXPECT_EQ(h.left_mouse.has_value(), c.left) << c.script;
    EXPECT_EQ(h.right_mouse.has_value(), c.right) << c.script;
  }
}

// Under "third" the developer still walks, jumps and fires: the run leaves
// the keys and buttons it does not name as they are held.
TEST(ScriptedKeys, ThirdPersonLeavesThePersonsKeys) {
  testing::ScopedEnv move("TARNWICK_FP_MOVE", "third");
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(125)));
  app.insert_resource(eng::ButtonInput<eng::KeyCode>{});
  app.insert_resource(eng::ButtonInput<eng::MouseButton>{});
  app.init_resource<ScriptedRunClock>();
  app.add_systems(eng::PreUpdate, scripted_keys);
  app.world().spawn(splitscreen::LocalSlot{}, movement::Mover{});
  app.world().resource_mut<eng::ButtonInput<eng::KeyCode>>().press(eng::KeyCode::KeyW);
  app.world().resource_mut<eng::ButtonInput<eng::KeyCode>>().press(eng::KeyCode::Space);
  app.world().resource_mut<eng::ButtonInput<eng::MouseButton>>().press(eng::MouseButton::left());
  for (int i = 0; i < 32; ++i) app.update();  // 4 s: past the F5 press
  const auto& keys = app.world().resource<eng::ButtonInput<eng::KeyCode>>();
  EXPECT_TRUE(keys.pressed(eng::KeyCode::KeyW));
  EXPECT_TRUE(keys.pressed(eng::KeyCode::Space));
  EXPECT_FALSE(keys.pressed(eng::KeyCode::F5));
  EXPECT_TRUE(app.world().resource<eng::ButtonInput<eng::MouseButton>>().pressed(eng::MouseButton::left()));
}

TEST(ScriptedRuns, StripFieldsAndTildes) {
  const StripPlan only = parse_strip("shots");
  EXPECT_EQ(only.folder, "shots");
  EXPECT_FLOAT_EQ(only.start, 3.0f);
  EXPECT_EQ(only.count, 24u);
  EXPECT_FLOAT_EQ(only.interval, 0.05f);
  const StripPlan full = parse_strip("out,1.5,-3,x");
  EXPECT_FLOAT_EQ(full.start, 1.5f);
  EXPECT_EQ(full.count, 0u);
  EXPECT_FLOAT_EQ(full.interval, 0.05f);
  EXPECT_EQ(f32_skip_tilde("~~90"), std::optional<float>(90.0f));
  EXPECT_EQ(f32_skip_tilde("-12.5"), std::optional<float>(-12.5f));
  EXPECT_FALSE(f32_skip_tilde("~"));
  EXPECT_FALSE(f32_skip_tilde("fast"));
}

// Two apps in one process, each running the key script: each app's run
// clock starts when its own local pawn appears, so a later app's script
// waits its two seconds from its own pawn, not from the first app's.
// The film strip's plan is the app's own: each app built in the same process
// takes the switch as it was while it was built.
TEST(RecordsPerApp, EachAppFilmsTheStripItWasBuiltWith) {
  struct Case {
    const char* strip;  // TARNWICK_FP_STRIP while the app is built; null: unset
    const char* folder;  // the plan's folder; null: no strip filmed
    std::uint64_t count;
  };
  const Case cases[] = {{"first,1,2", "first", 2}, {"second,1,5", "second", 5}, {nullptr, nullptr, 0}, {"third", "third", 24}};
  for (const Case& c : cases) {
    eng::App app;
    {
      ::testing::ScopedEnv strip("TARNWICK_FP_STRIP", c.strip);
      ScriptedRunsPlugin{}.build(app);
    }
    const auto* plan = app.world().try_resource<StripPlan>();
    ASSERT_EQ(plan != nullptr, c.folder != nullptr) << (c.strip ? c.strip : "(unset)");
    if (!plan) continue;
    EXPECT_EQ(plan->folder, c.folder);
    EXPECT_EQ(plan->count, c.count) << c.strip;
  }
}

TEST(RecordsPerApp, EachAppsScriptedRunStartsAtItsOwnPawn) {
  testing::ScopedEnv move("TARNWICK_FP_MOVE", "ads fire still");
  testing::ScopedEnv ads_at("TARNWICK_FP_ADS_AT", nullptr);
  auto script_app = [] {
    auto app = std::make_unique<eng::App>();
    app->insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(125)));
    app->insert_resource(eng::ButtonInput<eng::KeyCode>{});
    app->insert_resource(eng::ButtonInput<eng::MouseButton>{});
    app->init_resource<ScriptedRunClock>();
    app->add_systems(eng::PreUpdate, scripted_keys);
    return app;
  };
  auto run_for = [](eng::App& app, int frames) {
    for (int i = 0; i < frames; ++i) app.update();
  };
  auto firing = [](eng::App& app) {
    return app.world().resource<eng::ButtonInput<eng::MouseButton>>().pressed(eng::MouseButton::left());
  };
  auto pawn = [](eng::App& app) { app.world().spawn(splitscreen::LocalSlot{}, movement::Mover{}); };
  std::unique_ptr<eng::App> first = script_app();
  pawn(*first);
  run_for(*first, 32);  // 4 s
  EXPECT_TRUE(firing(*first));
  std::unique_ptr<eng::App> second = script_app();
  run_for(*second, 24);  // 3 s without a pawn
  pawn(*second);
  run_for(*second, 8);  // 1 s with it
  EXPECT_FALSE(firing(*second)) << "one second into the second app's run";
  run_for(*second, 14);  // 2.75 s with it
  EXPECT_TRUE(firing(*second));
}

// The scripted run's keys say what they press: the key and mouse input and
// the window's cursor they write are declared, so the order checks see them
// against the pads' and the menus' writers of the same input.
TEST(ScriptedRunsPlugin, TheScriptedKeysDeclareWhatTheyPress) {
  ::testing::ScopedEnv move("TARNWICK_FP_MOVE", "ads fire");
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  app.init_resource<eng::ButtonInput<eng::KeyCode>>();
  app.init_resource<eng::ButtonInput<eng::MouseButton>>();
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_plugin<ScriptedRunsPlugin>();
  app.world().spawn(eng::Window{}, eng::PrimaryWindow{});
  app.world().spawn(splitscreen::LocalSlot{0}, movement::Mover{});
  app.world().set_access_recording(true);
  // The script presses from 2 s after the pawn is there and aims and fires from 2.5 s.
  for (int frame = 0; frame < 40; ++frame) app.update();
  ASSERT_TRUE(app.world().resource<eng::ButtonInput<eng::KeyCode>>().pressed(eng::KeyCode::KeyW));
  ASSERT_TRUE(app.world().resource<eng::ButtonInput<eng::MouseButton>>().pressed(eng::MouseButton::left()));
  const eng::TypeId pressed[] = {eng::type_id<eng::ButtonInput<eng::KeyCode>>(),
                                 eng::type_id<eng::ButtonInput<eng::MouseButton>>(), eng::type_id<eng::Window>()};
  std::string undeclared;
  for (const eng::UndeclaredAccess& a : app.world().schedules().undeclared_access(pressed))
    undeclared += "\n  " + a.describe();
  EXPECT_TRUE(undeclared.empty()) << undeclared;
}

}  // namespace
}  // namespace harness::first_person
