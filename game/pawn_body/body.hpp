#pragma once
// What a pawn's third-person body is made of, for every module that looks at
// bodies: the pawn names its body root, the root names its pawn, the held
// world gun is listed on the root, and the legs' gait record per pawn. The
// update systems that build, arm and animate bodies run in BodyAnimSet; the
// post-update turning of spine and legs runs in BodyPoseSet.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/entity.hpp"
#include "game/weapons/stats.hpp"

namespace thirdperson {

// On a pawn: the root entity of its body model (a child of the pawn).
struct Body {
  eng::Entity root;
  friend bool operator==(const Body&, const Body&) = default;
};

// On a body root: the pawn the body belongs to.
struct BodyOwner {
  eng::Entity pawn;
  friend bool operator==(const BodyOwner&, const BodyOwner&) = default;
};

// On a body root: the body is, or is about to be, simulated as a ragdoll;
// the animation leaves it alone.
struct Limp {};

// On a body root: the body wears a Grenmark character rig, whose animations
// are looked up in the Grenmark animation set first.
struct GrenmarkRig {};

// On a body root: the world model of the weapon or grenade in its hand.
struct HeldGun {
  std::vector<eng::Entity> bones;   // bones the model appended to the body's skeleton
  std::vector<eng::Entity> meshes;  // the model's mesh entities
  weapons::WeaponRef weapon;        // the definition it was built for; null when empty
  std::size_t skeleton_len = 0;     // the body's bone count before the model was added
};

// Per pawn: how the legs move, shared by the animation driver and turning.
struct Gait {
  float strafe_angle = 0.0f;  // radians, within +-pi/2, off the straight forward/back line
  bool moving = false;        // the chosen gait is not idle
  float turn_rate = 0.0f;     // legs' turning speed, radians/s, positive turning left
};
struct Gaits {
  std::unordered_map<eng::Entity, Gait> by_pawn;
};

// The body systems of the update schedule (build, arm, animate).
enum class BodyAnimSet : std::uint8_t { Anim };
// Body turning in the post-update schedule, after the skeleton animator.
enum class BodyPoseSet : std::uint8_t { Pose };

}  // namespace thirdperson
