#pragma once
// The fly camera: F8 (developer tools), TARNWICK_FLYCAM or another tool
// switches the main camera from the player's view to free flight with mouse
// and keyboard or a pad; while it flies the interface is hidden, and
// `Flycam::flying` tells the HUD, the chat and the scope (and, through
// splitscreen::InputContext, the players' input) to stand aside.
#include <optional>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"

namespace flycam {

struct Pose {
  glm::vec3 position{0};
  float yaw = 0, pitch = 0;  // radians
};

struct Flycam {
  std::optional<Pose> start;  // where the next flight begins
  glm::vec3 position{0};
  float yaw = 0;
  float pitch = 0;  // positive looks up, within -1.55..1.55
  float speed = 6.0f;  // metres per second, within 0.5..200
  bool on = false;
  bool active = false;
  bool handed = false;  // the map editor owns it
  // A flight is under way: set as it begins, cleared as it ends and when
  // the map editor takes the camera back (the flight's end follows).
  bool flying = false;
};

// A flight is under way (false without the fly camera).
bool flycam_flying(const eng::World& world);

// Root UI nodes that stay visible while flying.
struct KeepUi {};

// TARNWICK_FLYCAM: "x, y, z, yaw, pitch" in the outside game's inches and
// degrees (z up); exactly five numbers give the start pose in engine units.
std::optional<Pose> parse_flycam_start(std::string_view text);

// The pure parts of a flight step.
float speed_after_steps(float speed, float steps);
glm::quat flycam_rotation(float yaw, float pitch);
// Forward, right and up axes of the inputs to a motion of length at most 1.
glm::vec3 flycam_motion(float yaw, float pitch, float forward, float right, float up);

// While the fly camera is on, hides the screen's top-level nodes (those
// without KeepUi) and shows them again when it is off. Systems that set a
// node's visibility themselves run after it.
void flycam_hide_ui(eng::World& world);
// Moves the flown camera (PostUpdate); what poses the frame's cameras and
// bodies from it, or records them, runs after it.
void flycam_fly(eng::World& world);

struct FlycamPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace flycam
