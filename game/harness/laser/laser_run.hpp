#pragma once
// The scripted laser test (TARNWICK_LASERTEST): night vision on, a hip
// burst, an aimed burst, the pistol, third person, night vision off, with
// screenshots into the folder the variable names, two close-ups of the
// laser unit through the view-model camera, a line per shot on how far it
// landed from the laser dot, then the end. TARNWICK_LASERTEST_BOT also puts
// the nearest bot in front of the player.
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "engine/core/app.hpp"

namespace harness::laser {

struct LaserTest {
  std::string folder;
  bool on = true;
};

struct LaserTestStep {
  float time;
  const char* name;
};
std::span<const LaserTestStep> laser_test_steps();

// The held inputs at clock time `t`: the view pitch (radians) while held, aim and trigger.
struct LaserTestHold {
  std::optional<float> pitch;
  bool aim = false, fire = false;
};
LaserTestHold laser_test_hold(float t);
// Whether the view-model camera looks at the laser unit at `t`.
bool laser_test_close_up(float t);

// "laser test: a shot landed {} units from the dot ({} units away)".
std::string shot_line(float inches_from_dot, float shot_inches);

// Registers the test when TARNWICK_LASERTEST is set at build time.
struct LaserRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::laser
