#pragma once
// Unattended captures for scripted runs: the screenshot tour
// (TARNWICK_SHOT: four fixed views or a list of viewpoints, one PNG each,
// then the frame rate and the end of the program) and the frame run
// (TARNWICK_FRAMES: consecutive frames as numbered PNGs, then the end).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"

namespace harness {

struct ShotDir {
  std::string folder;
};
struct FramesDir {
  std::string folder;
};

// TARNWICK_SHOT_LATE in seconds (0 when unset or not a number): the tour's
// clock is the app time minus it.
float shot_late();

// A viewpoint of TARNWICK_SHOT_VIEWS: the outside game's inches and degrees.
struct Viewpoint {
  float x = 0, y = 0, z = 0, yaw = 0, pitch = 0;
};
// Pieces split at ";", numbers at ","; a piece counts only with exactly five numbers.
std::vector<Viewpoint> parse_viewpoints(std::string_view text);

// One shot of the fixed tour: time, yaw offset and pitch (seconds, degrees).
struct TourShot {
  float time, yaw_offset, pitch;
};
const TourShot& tour_shot(bool night, std::size_t index);

// TARNWICK_FRAMES_COUNT: digits with an optional "+", else 30.
std::uint64_t frames_count(std::optional<std::string_view> text);
// "frame" + the index with at least three digits + ".png".
std::string frame_file_name(std::uint64_t index);

// TARNWICK_SHOT_PITCH: a finite decimal number of degrees, else none (the
// table's pitches).
std::optional<float> shot_pitch(std::optional<std::string_view> text);

// Where the fixed tour turns the view: degrees added to the base yaw, and the pitch.
struct TourAim {
  float yaw_offset = 0, pitch = 0;
};

// What the tour does in one frame, decided from the time and its state.
struct TourStep {
  std::optional<std::string> capture;  // file name in the folder
  std::optional<std::size_t> view;     // the viewpoint steered to this frame
  std::optional<TourAim> aim;          // fixed tour: from half a second before each shot
  bool exit = false;
};
struct TourState {
  std::uint64_t shots = 0;
};
// `e` is the elapsed time minus TARNWICK_SHOT_LATE; `viewpoints` none for the
// fixed tour, whose pitches `pitch` replaces when given.
TourStep tour_step(TourState& state, float e, const std::optional<std::vector<Viewpoint>>& viewpoints,
                   std::optional<float> pitch = std::nullopt);

// The viewpoint held at tour time `e` among `n`: viewpoint k from
// 5 + 1.5k to 6.5 + 1.5k (the first from the start, the last to the end).
std::optional<std::size_t> viewpoint_index(float e, std::size_t n);
// Where a viewpoint puts the local pawn: the engine's metres and the view
// angles in radians (the outside game's yaw less 90 degrees).
struct ViewpointPose {
  glm::vec3 translation{0};
  float yaw = 0, pitch = 0;
};
ViewpointPose viewpoint_pose(const Viewpoint& view);

// The bones the dummy pose report gives, in its order.
inline constexpr const char* kPoseBones[] = {"j_mainroot", "pelvis",   "j_head",   "j_wrist_ri",
                                             "j_wrist_le", "tag_weapon_right", "j_ankle_ri"};
// The pose report's line for each named pawn with a posed body: its bones'
// positions relative to the pawn (inches, engine axes) and the gun's forward
// axis in the pawn's own frame.
std::vector<std::string> dummy_pose_lines(const eng::World& world);

struct AutoShotPlugin : eng::Plugin {
  void build(eng::App& app) override;
};
struct FramesPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness
