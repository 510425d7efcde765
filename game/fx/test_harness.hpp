#pragma once
// The effects test scenes, switched on by their environment variables
// (TARNWICK_FXAT, TARNWICK_FXPLAY): chosen effects at fixed moments,
// screenshots at fixed delays.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"

namespace fx::test {

// A flier of a scene: moves to `target` at `speed` m/s and is despawned on
// arrival, or (until_arrival false) moves by `target` as a velocity.
struct FlyTo {
  glm::vec3 target{0.0f};
  float speed = 0.0f;
  bool until_arrival = true;
};
struct Flying {};

// The player's pose from "x y z yaw pitch" in the outside game's units.
struct AtViewPose {
  glm::vec3 position{0.0f};
  float yaw = 0.0f, pitch = 0.0f;  // degrees, the game's view angles
};
std::optional<AtViewPose> at_view_pose(std::string_view text);
// The direction through a point of the screen (fractions of width and height from the top left).
glm::vec3 screen_ray(const glm::mat4& camera, glm::vec2 screen, float fov_y, float aspect);
// The one-place scene's capture delays (seconds) and file names ("0100ms.png").
const std::vector<double>& at_capture_delays();
std::string at_capture_name(double delay_s);

// Adds the scenes whose switches are set.
void add_test_harness(eng::App& app);

}  // namespace fx::test
