#pragma once
// The laptop hold: while the local player holds the airstrike's (or the
// briefcase bomb's) laptop up, slot 0's view model is moved so that the
// laptop's screen sits in front of the eye and fills a tuned share of the
// view height, eased in and out.
#include <span>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "game/killstreaks/tunables.hpp"
#include "game/viewmodel/pose.hpp"

namespace viewmodel {

struct LaptopViewTunables {
  float ease = killstreaks::tunable::kHandsLaptopViewEase.default_value;  // seconds to bring it up or down
  float fill = killstreaks::tunable::kHandsLaptopViewFill.default_value;  // share of the view height the screen fills
  float x = killstreaks::tunable::kHandsLaptopViewX.default_value;        // screen position, -1 left edge to 1 right edge
  float y = killstreaks::tunable::kHandsLaptopViewY.default_value;        // -1 bottom to 1 top
  float tilt = killstreaks::tunable::kHandsLaptopViewTilt.default_value;  // degrees
};
// hands.laptop.view_ease, view_fill, view_x, view_y and view_tilt.
LaptopViewTunables laptop_view_tunables();

// The hold weight after one frame: towards 1 while holding, towards 0
// otherwise, by dt over the ease (at least 0.01 s).
float advance_laptop_hold(float weight, bool holding, float dt, float ease);

// The figures the hold is worked out from: the screen's scale relative to
// the root (sy) and height, the camera's half field of view and aspect, the
// distance that makes the screen fill its share and the point it goes to
// (camera frame, metres).
struct LaptopHoldFigures {
  float screen_scale = 0, screen_height = 0, half_fov = 0, aspect = 0, distance = 0;
  glm::vec3 point{0.0f};
};
LaptopHoldFigures laptop_hold_figures(const glm::mat4& screen_in_root, float screen_height, float half_fov,
                                      float aspect, const LaptopViewTunables& t);

// The root pose that puts the screen in front of the eye. `screen_in_root`
// is the screen entity's placement relative to the root, `screen_height`
// its height in its own units, `half_fov` and `aspect` the camera's, and
// `view` this frame's view rotation (so the laptop still sways and bobs).
ViewPose laptop_hold_target(const glm::mat4& screen_in_root, float screen_height, float half_fov, float aspect,
                            const LaptopViewTunables& t, glm::quat view);

// The plain pose blended towards the target by smooth(weight).
ViewPose blend_laptop_hold(const ViewPose& plain, const ViewPose& target, float weight);

// TARNWICK_LAPTOP_DEBUG's line is due twice a second while the laptop is
// fully up: when the fractional part of 2 x elapsed is below 2 x dt.
bool laptop_debug_due(float weight, float elapsed, float dt);
// "laptop hold: " then the bones and the figures, separated by " | ".
// `bones` is the list as debug_bone_list writes it.
std::string laptop_debug_line(const std::string& bones, const LaptopHoldFigures& f);

}  // namespace viewmodel
