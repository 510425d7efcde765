#pragma once
// A bullet met something (sent by the shot code for the effects and sound).
// kind: 0 and 3 flesh, 1 a head; 2 the world; other values a hard object.
// The impact effect faces along the normal ((0, 1, 0) when it has none).
#include <cstdint>

#include <glm/vec3.hpp>

namespace fx {
struct BulletImpact {
  glm::vec3 from{0.0f};
  glm::vec3 point{0.0f};
  std::int32_t impact_type = 2;
  std::int32_t kind = 2;
  glm::vec3 normal{0.0f};
};
}  // namespace fx
