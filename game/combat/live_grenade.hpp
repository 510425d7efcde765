#pragma once
// A thrown or dropped grenade in flight or at rest (component on the grenade
// entity, which carries its Transform and Visibility).
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"

namespace combat {

struct LiveGrenade {
  eng::Entity thrower;
  glm::vec3 velocity{0.0f};  // m/s
  float explode_at = 0.0f;   // fuse end; for a smoking smoke grenade, when it goes
  glm::vec3 spin{0.0f};      // rad/s about x, y, z
  std::uint8_t release = 0;
  std::uint8_t kind = 0;  // GrenadeKind
  bool resting = false;
  bool went_off = false;
  friend bool operator==(const LiveGrenade&, const LiveGrenade&) = default;
};

}  // namespace combat
