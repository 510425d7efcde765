#pragma once
// The laser's ray: where a lit infrared laser starts and points (on the
// pawn, for the fire system), how far it reaches into the world (the first
// surface it meets, never the pawn's own hit locations), the laser's
// tunables and the infrared-laser attachment test.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/collision/layers.hpp"
#include "game/loadout/irlaser.hpp"

namespace eng::physics {
class SpatialQuery;
}

namespace laser {

struct LaserRay {
  glm::vec3 origin{0};
  glm::vec3 direction{0};  // unit, or zero
};

// "lasergun." + name through the tunables, else the default.
float lasergun_tune(std::string_view name, float default_value);
// weapon_has_irlaser: game/loadout/irlaser.hpp.

inline constexpr float kLaserRange = 38.1f;  // metres (1500 inches)
inline constexpr std::uint32_t kLaserMask = collision::kMaskWorldShotClipHitbox;

struct LaserReach {
  float length = kLaserRange;
  bool hit = false;
};
// Casts from the emitter along the direction: the first collider of the
// laser's layers other than the hit locations of `own_pawn`.
LaserReach laser_reach(const eng::physics::SpatialQuery& spatial, glm::vec3 origin, glm::vec3 direction,
                       eng::Entity own_pawn,
                       const std::function<std::optional<eng::Entity>(eng::Entity)>& hitbox_owner);
// The beam's brightness at its far end.
float laser_end_brightness(float length, float end_floor);

}  // namespace laser
