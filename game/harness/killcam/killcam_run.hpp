#pragma once
// The killcam test (TARNWICK_KILLCAMTEST, a screenshot folder): the local
// player walks and turns from 3 s to 8 s, then an enemy (one aiming down
// its sights with TARNWICK_KILLCAMTEST_ADS, from 12 s) kills it; the replay
// is photographed early, late and after it ended, then the program ends;
// where the killcam is off no replay comes, and the death view is
// photographed again 4 s after the kill before the program ends.
// The spawn opens no class menu (harness::skip_spawn_class_menu); the kill
// waits for a living local player, and one still held at a class menu
// without a window, where nobody answers it, ends the run at once with an
// error saying so; a run with no local pawn ends after the harnesses'
// bounded wait. A kill that has not come kKillWaitSecs
// after it was due (no enemy, none aiming down its sights, a player who
// stays dead) ends the run with an error line and a failing status. Each
// step is logged ("killcam test:").
// TARNWICK_KILLCAMTEST_FINAL asks for the final killcam as at a round end.
// While the test runs the replay logs the killer's weapon and aim
// (killcam::ReplayLog); TARNWICK_KILLCAMTEST_ORBIT puts the replay's camera
// beside the victim (killcam::ReplayOrbit).
#include <string>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::killcam {

// Elapsed seconds the kill may wait past its time before the run gives up.
inline constexpr float kKillWaitSecs = 20.0f;

// Resource: the test's screenshot folder and its variants.
struct KillcamTest {
  std::string folder;
  bool final_killcam = false;
  bool ads = false;
};

void killcam_test_script(eng::World& world);
void killcam_test_walk(eng::World& world);

// Registers the test when TARNWICK_KILLCAMTEST is set at build time, and
// the orbiting replay camera when TARNWICK_KILLCAMTEST_ORBIT is.
struct KillcamRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::killcam
