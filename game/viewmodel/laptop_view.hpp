#pragma once
// The laptop hold: while the local player holds the airstrike's (or the
// briefcase bomb's) laptop up, slot 0's view model is moved so that the
// laptop's screen sits in front of the eye and fills a tuned share of the
// view height, eased in and out.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "game/viewmodel/pose.hpp"

namespace viewmodel {

struct LaptopViewTunables {
  float ease = 0.3f;   // seconds to bring it up or down
  float fill = 0.4f;   // share of the view height the screen fills
  float x = 0.0f;      // screen position, -1 left edge to 1 right edge
  float y = 0.05f;     // -1 bottom to 1 top
  float tilt = 20.0f;  // degrees
};
// hands.laptop.view_ease, view_fill, view_x, view_y and view_tilt.
LaptopViewTunables laptop_view_tunables();

// The hold weight after one frame: towards 1 while holding, towards 0
// otherwise, by dt over the ease (at least 0.01 s).
float advance_laptop_hold(float weight, bool holding, float dt, float ease);

// The root pose that puts the screen in front of the eye. `screen_in_root`
// is the screen entity's placement relative to the root, `screen_height`
// its height in its own units, `half_fov` and `aspect` the camera's, and
// `view` this frame's view rotation (so the laptop still sways and bobs).
ViewPose laptop_hold_target(const glm::mat4& screen_in_root, float screen_height, float half_fov, float aspect,
                            const LaptopViewTunables& t, glm::quat view);

// The plain pose blended towards the target by smooth(weight).
ViewPose blend_laptop_hold(const ViewPose& plain, const ViewPose& target, float weight);

}  // namespace viewmodel
