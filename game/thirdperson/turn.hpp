#pragma once
// Body turning: the legs keep their own heading and follow the aim at a
// limited speed, the spine and neck twist to make up the difference, bend
// with the aim pitch and roll with the lean, and a prone body lies along the
// slope under it. Runs after the skeleton animator, on top of its pose.
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"

namespace models {
struct Skeleton;
}

namespace thirdperson {

// Maps an angle into [-pi, pi).
float wrap_angle(float a);

struct LegsState {
  float legs_yaw = 0;
  bool turning = false;
};
// One frame of the legs of a living pawn; returns the legs' turning speed
// (radians per second; 0 while not turning and always 0 when prone).
float legs_step(LegsState& legs, float target, bool moving, bool prone, float dt);

// The slope targets of a prone body (chest, legs) from the ground heights
// under the root, ahead of it and behind it (none where a ray found none).
struct Tilt {
  float chest = 0, legs = 0;
};
Tilt prone_tilt_targets(std::optional<float> under, std::optional<float> ahead, std::optional<float> behind);

// Turns the named bone in world space (about up, then the right axis, then
// the forward axis) on top of its local rotation; nothing when the bone, its
// parent or the parent's world transform is missing.
void bone_rotate_named(eng::World& world, const models::Skeleton& skeleton, std::string_view name, float up,
                       float pitch, float roll, glm::vec3 right, glm::vec3 forward);

// The post-update system of BodyPoseSet.
void turn_bodies(eng::World& world);

}  // namespace thirdperson
