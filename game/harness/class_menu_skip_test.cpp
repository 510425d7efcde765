/*
 * Checks which harness switches mark an app as skipping the spawn's class menu. Both tests set
 * environment switches through scoped guards, run plugin builds on a fresh app and then look for
 * marker resources; no frame is run, so only what a plugin decides while it is built counts. The
 * first test goes through a table of switches and ends with a run that has none set. The second
 * varies the pad script, because there the script's steps decide as well as the switch.
 */
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "game/harness/atmos/harness.hpp"
#include "game/harness/autoshot.hpp"
#include "game/harness/clutter/clutter_scene.hpp"
#include "game/harness/explosives/equip_run.hpp"
#include "game/harness/first_person/live_hands_ab.hpp"
#include "game/harness/first_person/scripted.hpp"
#include "game/harness/fx/fx_scenes.hpp"
#include "game/harness/grenades/grenade_run.hpp"
#include "game/harness/hud/hitmarker_run.hpp"
#include "game/harness/hud/hud_shot.hpp"
#include "game/harness/hud/hud_test_sequence.hpp"
#include "game/harness/killcam/killcam_run.hpp"
#include "game/harness/laser/laser_run.hpp"
#include "game/harness/lean/lean_run.hpp"
#include "game/harness/movement_checks.hpp"
#include "game/harness/pad_harness.hpp"
#include "game/harness/perf/shadow_run.hpp"
#include "game/harness/perks/last_stand_run.hpp"
#include "game/harness/pickup_run.hpp"
#include "game/harness/ragdoll/ragdoll_harness.hpp"
#include "game/harness/scope/scope_run.hpp"
#include "game/harness/split_swap_run.hpp"
#include "game/harness/streaks/hand_shots.hpp"
#include "game/harness/streaks/streak_harness.hpp"
#include "game/harness/thirdperson/harness.hpp"
#include "game/harness/vision/dev_timelines.hpp"
#include "game/harness/vmtest.hpp"
#include "game/ui/hud/hint.hpp"
#include "game/ui/ingame.hpp"
#include "testing/scoped_env.hpp"

namespace {

// Gives every plugin type the same function signature, so that the table can hold them side by
// side. The plugin is a temporary that is gone when the call returns, so what its build registers
// must not refer back to it.
template <class P>
void build(eng::App& app) {
  P{}.build(app);
}

// Every harness that drives, photographs or measures the local player from
// its spawn: on an install with the class menu the spawn must open none (it
// would hold the player and cover the pictures), and the controls hint stays
// out of its pictures. Each app is built with its one switch set and every
// other switch of the table unset; with none set, no harness skips the menu.
TEST(HarnessClassMenu, EveryHarnessOfTheMatchFromTheSpawnSkipsTheSpawnsClassMenu) {
  // One row ties one switch to the plugin that reads it. A plugin with several switches has a row
  // for each, as the effects scenes do, because each switch alone must skip the menu.
  struct Case {
    const char* name;   // the harness's switch
    const char* value;  // its value while the app is built
    std::function<void(eng::App&)> plugin;
  };
  // A new harness that starts from the spawn needs its row here: the row has its switch tested,
  // and also has that switch cleared while the other rows are checked.
  const std::vector<Case> cases = {
      {"TARNWICK_GRENADETEST", "/tmp/g", build<harness::grenades::GrenadeRunPlugin>},
      {"TARNWICK_HITMARKERTEST", "/tmp/h", build<harness::hud::HitmarkerRunPlugin>},
      {"TARNWICK_HUDSHOT", "/tmp/h.png", build<harness::hud::HudShotPlugin>},
      {"TARNWICK_HUDTEST", "/tmp/h", build<harness::hud::HudTestPlugin>},
      {"TARNWICK_SCOPETEST", "/tmp/s", build<harness::scope::ScopeRunPlugin>},
      {"TARNWICK_VMTEST", "/tmp/v", build<harness::ViewModelTestPlugin>},
      {"TARNWICK_STREAKTEST", "/tmp/s", build<harness::streaks::StreakHarnessPlugin>},
      {"TARNWICK_CRATETEST", "/tmp/c", build<harness::streaks::StreakHarnessPlugin>},
      {"TARNWICK_HANDSHOT", "/tmp/h", build<harness::streaks::hands::HandShotsPlugin>},
      {"TARNWICK_MOCAPSHOT", "/tmp/m", build<harness::streaks::hands::HandShotsPlugin>},
      {"TARNWICK_EQUIPTEST", "/tmp/e", build<harness::explosives::EquipRunPlugin>},
      {"TARNWICK_CLUTTERTEST", "/tmp/c", build<harness::clutter::ClutterSceneRunPlugin>},
      {"TARNWICK_RAGDOLLTEST", "/tmp/r", build<harness::ragdoll::RagdollHarnessPlugin>},
      {"TARNWICK_LASTSTANDTEST", "/tmp/l", build<harness::perks::LastStandRunPlugin>},
      {"TARNWICK_FXAT", "/tmp/f", build<harness::fx::FxScenesPlugin>},
      {"TARNWICK_FXPLAY", "/tmp/f", build<harness::fx::FxScenesPlugin>},
      {"TARNWICK_FXTEST", "/tmp/f", build<harness::fx::FxScenesPlugin>},
      {"TARNWICK_FXBURST", "/tmp/f", build<harness::fx::FxScenesPlugin>},
      {"TARNWICK_NVTEST", "/tmp/n", build<harness::vision::VisionTimelinesPlugin>},
      {"TARNWICK_SUNTEST", "/tmp/s", build<harness::vision::VisionTimelinesPlugin>},
      {"TARNWICK_ATMOSTEST", "/tmp/a", build<harness::atmos::AtmosTestPlugin>},
      {"TARNWICK_SHADOWTEST", "/tmp/s", build<harness::perf::ShadowTestPlugin>},
      {"TARNWICK_TPANIM", "1", build<harness::thirdperson::AnimTestPlugin>},
      {"TARNWICK_LIVEHANDS_AB", "/tmp/l", build<harness::first_person::LiveHandsAbPlugin>},
      {"TARNWICK_FP_MOVE", "1", build<harness::first_person::ScriptedRunsPlugin>},
      {"TARNWICK_FP_STRIP", "/tmp/s", build<harness::first_person::ScriptedRunsPlugin>},
      {"TARNWICK_LEANTEST", "1", build<harness::lean::LeanRunPlugin>},
      {"TARNWICK_PICKUPTEST", "1", build<harness::PickupRunPlugin>},
      {"TARNWICK_SPLITSWAPTEST", "1", build<harness::SplitSwapRunPlugin>},
      {"TARNWICK_WALK", "1", build<harness::MoveTestPlugin>},
      {"TARNWICK_MOVETEST", "1", build<harness::MoveTestPlugin>},
      {"TARNWICK_COVER_TEST", "/tmp/c", build<harness::MoveTestPlugin>},
      {"TARNWICK_PADTEST", "/tmp/p", build<harness::PadTestPlugin>},
      {"TARNWICK_LASERTEST", "/tmp/l", build<harness::laser::LaserRunPlugin>},
      {"TARNWICK_KILLCAMTEST", "/tmp/k", build<harness::killcam::KillcamRunPlugin>},
      {"TARNWICK_SHOT", "/tmp/s", build<harness::AutoShotPlugin>},
  };
  // Builds every plugin of the table into one new app with at most one switch set, and reports
  // whether the two marker resources are there. A null `set` leaves all the switches cleared.
  const auto build_with = [&](const char* set, const char* value) {
    eng::App app;
    std::vector<std::unique_ptr<::testing::ScopedEnv>> env;
    // Clears the switches first, so that values from the shell that started the tests cannot reach
    // the plugins. The guards sit behind pointers, so the vector can grow without moving them.
    for (const Case& c : cases) env.push_back(std::make_unique<::testing::ScopedEnv>(c.name, nullptr));
    // Has to follow the clearing loop, which has just unset this same name.
    if (set) env.push_back(std::make_unique<::testing::ScopedEnv>(set, value));
    for (const Case& c : cases) c.plugin(app);
    // The answers are taken as plain bools while the app still exists, as it goes away with this
    // call.
    return std::pair(app.world().has_resource<::ui::ingame::SpawnClassMenuSkipped>(),
                     app.world().has_resource<::ui::hud::hints::PhotographedRun>());
  };
  for (const Case& c : cases) {
    const auto [skipped, photographed] = build_with(c.name, c.value);
    EXPECT_TRUE(skipped) << c.name << ": the spawn still opens the class menu";
    EXPECT_TRUE(photographed) << c.name << ": the controls hint stays in its pictures";
  }
  // The counterpart of the loop above: it would fail if a plugin skipped the menu whether or not
  // its switch was set.
  const auto [skipped, photographed] = build_with(nullptr, nullptr);
  EXPECT_FALSE(skipped) << "no harness switched on, yet the class menu is skipped";
  EXPECT_FALSE(photographed);
}

// The late-join scenario of the pad test stays in the spawn's class menu
// until its side spawns nobody more, then answers it by pad: a script that
// waits for that, or for the class menu itself, keeps the menu.
TEST(HarnessClassMenu, APadScriptThatJoinsLateKeepsTheSpawnsClassMenu) {
  // Each pair holds a pad script and whether the menu should be skipped. Waiting for `late` or
  // `class` keeps the menu; an empty script, plain input and waits for other events such as `kill`
  // or `planted` do not.
  for (const auto& [steps, skipped] : std::vector<std::pair<const char*, bool>>{
           {"", true}, {"rt,wait:1", true}, {"until:late,down,a,until:watching", false},
           {"until:class,down,a,until:kill", false}, {"until:kill,until:planted", true}}) {
    // Both guards live for one turn of the loop, so a script does not carry over into the next.
    // The app is declared after them and so is destroyed while the switches are still set.
    const ::testing::ScopedEnv on("TARNWICK_PADTEST", "/tmp/p");
    const ::testing::ScopedEnv script("TARNWICK_PADSTEPS", steps);
    eng::App app;
    harness::PadTestPlugin{}.build(app);
    // An expectation, not an assertion, so the remaining scripts are still tried after a mismatch,
    // and the message tells which one failed.
    EXPECT_EQ(app.world().has_resource<::ui::ingame::SpawnClassMenuSkipped>(), skipped) << "steps \"" << steps << "\"";
  }
}

}  // namespace
