#pragma once
// Kill-streak objects on guests. They exist only in the host's simulation:
// the host lists them at the end of every snapshot's extra bytes and each
// guest keeps one mirror entity per listed object, eased towards the listed
// pose, with its model, a collider where players can bump into it, the
// helicopters' rotor sound and the visible shots of a firing one. A mirror
// entity goes as soon as the host stops listing its object.
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/netplay/snapshot.hpp"

namespace netplay::streaks {

// The component of a guest's mirror entity: the pose last received.
struct Mirrored {
  glm::quat target_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 target_position{0.0f};
  glm::vec3 scale{1.0f};
  float next_shot = 0.0f;  // app clock seconds
  std::uint16_t id = 0;
  MirrorKind kind = MirrorKind::Cobra;
  bool firing = false;
};

// "Cobra", "Hind", "Courier", "CrateAllies", "CrateAxis", "Sentry", "CourierAxis".
std::string_view mirror_kind_name(MirrorKind kind);

// A rotation split into yaw about y, pitch about x and roll about z (built
// back in that order), and the rotation of three such angles.
glm::vec3 mirror_angles(const glm::quat& rotation);
glm::quat mirror_rotation(float yaw, float pitch, float roll);

// Host: the records of this frame's streak objects, in listing order.
std::vector<MirrorRecord> streak_mirrors_build(const eng::World& world);

// One frame of easing a mirror entity's transform towards its target: a
// jump when it is more than 20 m away, else K = min(dt x 15, 1) of the way.
void ease_mirror(eng::Transform& transform, const Mirrored& mirror, float dt);

// Guest system: mirrors follow each new snapshot; every frame they ease and
// the firing ones shoot.
void streak_mirror_apply(eng::World& world);

}  // namespace netplay::streaks
