#pragma once
// Developer timelines of the night vision and the sun flare: fixed steps
// driven by the app time that switch the goggles or turn the player toward
// the sun, photograph the primary window into a folder and end the program.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"

namespace harness::vision {

// TARNWICK_NVTEST: the screenshot folder, and how many steps have run.
struct NightVisionTest {
  std::string folder;
  std::size_t done = 0;
};

struct NightVisionTestStep {
  enum Kind : std::uint8_t { Shot, On, Off, Exit };
  Kind kind = Shot;
  std::string_view file;  // for Shot
};

// The step to run at app time `t` when `done` steps have run (one a frame):
// none while the next step's time has not passed, or when all have run.
std::optional<NightVisionTestStep> night_vision_test_step(std::size_t done, double t);

// TARNWICK_SUNTEST: the screenshot folder, the shots taken and the sun's
// direction in the engine's axes once read from the map.
struct SunFlareTest {
  std::string folder;
  int shots = 0;
  bool exit_sent = false;
  std::optional<glm::vec3> direction;
};

// The draw world's sun position (the outside game's axes) normalised and
// turned into the engine's axes; (0, 0.4472136, -0.8944272) when there is
// none or it has no length.
glm::vec3 sun_test_direction(std::optional<glm::vec3> sun_fx_position);

// The view angles that face `direction`, turned 15 degrees further once a
// shot is taken.
struct SunTestAngles {
  float yaw = 0.0f, pitch = 0.0f;
};
SunTestAngles sun_test_angles(glm::vec3 direction, int shots);

void night_vision_test(eng::World& world);
void sun_flare_test(eng::World& world);

// Registers each timeline whose variable is set.
void add_vision_dev_timelines(eng::App& app);

// Adds them when the app is built.
struct VisionTimelinesPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::vision
