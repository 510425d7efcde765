#pragma once
// The effects test scenes, switched on by their environment variables
// (TARNWICK_FXAT, TARNWICK_FXPLAY, TARNWICK_FXBURST, TARNWICK_FXTEST):
// chosen effects or the local player's own fire at fixed moments,
// screenshots at fixed delays.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "game/movement/mover.hpp"

namespace harness::fx {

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
// The view angles the pose puts on the player (radians).
movement::ViewAngles at_view_angles(const AtViewPose& pose);
// The direction through a point of the screen (fractions of width and height from the top left).
glm::vec3 screen_ray(const glm::mat4& camera, glm::vec2 screen, float fov_y, float aspect);
// The one-place scene's capture delays (seconds) and file names ("0100ms.png").
const std::vector<double>& at_capture_delays();
std::string at_capture_name(double delay_s);

// The rifle-burst scene (TARNWICK_FXBURST): a burst of ten shots from 6 s,
// the view turned, moved and pitched down after it, a second burst.
struct BurstScene {
  std::string folder;
  std::uint32_t shots = 0, second_shots = 0;  // shots of the first and second burst
  bool started = false, second_started = false;  // ten shots of that burst seen
  double start = 0, second_start = 0;
  std::size_t stage = 0;  // timed captures taken
  std::optional<float> first_yaw;  // radians, the view's yaw when the burst started
};
// What the drive asks of the player this frame.
struct BurstDrive {
  bool fire = false;
  std::optional<float> pitch;   // degrees down
  float yaw_turn = 0.0f;        // degrees added to the first yaw, once started
  bool move = false;            // walk along the first facing at 2.54 m/s
  bool exit = false;
};
BurstDrive burst_drive(const BurstScene& scene, double now);
// Counts `fired` new shots of the local player and gives the captures due
// this frame, in order.
std::vector<std::string> burst_capture_step(BurstScene& scene, std::uint32_t fired, double now);

// The weapon-effects scene (TARNWICK_FXTEST): four phases of first- and
// third-person fire, each photographed at fixed frames and delays after its shot.
struct FireCapture {
  std::uint32_t frames = 0;  // frames after the shot, at least
  double delay = 0;          // seconds after the shot, at least
  std::string name;
};
struct FirePhase {
  double at = 0;                // seconds of elapsed time
  std::optional<float> pitch;   // degrees down; none: aim at the target
  bool third_person = false;
  double burst = 0;             // seconds the trigger is held; 0: until the shot is seen
  std::vector<FireCapture> captures;
};
const std::vector<FirePhase>& fire_phases();
const std::vector<FireCapture>& fire_kill_captures();
struct FireScene {
  std::string folder;
  std::optional<std::size_t> phase;  // the last phase whose time has come
  std::vector<FireCapture> pending;
  bool shot = false;  // the clock runs from the shot (or the kill)
  double shot_time = 0;
  std::uint64_t frames = 0;
};
struct FireDrive {
  const FirePhase* aim = nullptr;  // the phase whose view and aim apply (from 0.4 s before it)
  bool fire = false;
  bool exit = false;
};
// Starts a phase whose time has come (its captures pending, the shot flag
// cleared) and says what the player does this frame.
FireDrive fire_drive(FireScene& scene, double now);
// One frame of the capture clock: `fired` when the local player shot this
// frame, `killed` when it killed. Gives the captures due, in list order.
std::vector<FireCapture> fire_capture_step(FireScene& scene, bool fired, bool killed, double now);

// Adds the scenes whose switches are set.
void add_test_harness(eng::App& app);
// Adds them when the app is built.
struct FxScenesPlugin : eng::Plugin {
  void build(eng::App& app) override;
};
// The part of it for the two fire scenes; true when either was added.
bool add_fire_scenes(eng::App& app);

}  // namespace harness::fx
