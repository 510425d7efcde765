#pragma once
// What a pawn's third-person body is made of, for every module that looks at
// bodies: the pawn names its body root and the models it is built from, the
// root names its pawn, the held world gun is listed on the root, and the
// legs' gait record per pawn. The third-person body (game/thirdperson/)
// builds, arms and animates bodies in BodyAnimSet and turns spine and legs in
// BodyPoseSet; the killcam, the wardrobe and the campaign read and fill these
// without depending on it. The names keep the third-person body's namespace.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

// On a pawn: the models its body is made of (the campaign fills it from one
// of the level's character scripts); `dressed` is set once the body was
// built from them.
struct BodyModels {
  std::vector<std::string> models;
  bool dressed = false;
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

// Resource: while the headquarters hub runs and the local player is outside
// its armed areas, the key of the level the hub is played on; the bodies then
// play the hub's relaxed animations. Written by the hub's frame, cleared as
// the hub ends.
struct RelaxedHub {
  std::optional<std::string> level;
  friend bool operator==(const RelaxedHub&, const RelaxedHub&) = default;
};

// The body systems of the update schedule (build, arm, animate).
enum class BodyAnimSet : std::uint8_t { Anim };
// Body turning in the post-update schedule, after the skeleton animator.
enum class BodyPoseSet : std::uint8_t { Pose };

}  // namespace thirdperson
