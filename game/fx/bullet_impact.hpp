#pragma once
// A bullet met something (sent by the shot code for the effects and sound).
// kind: 0, 1, 3 flesh; 2 the world; other values a hard object.
#include <cstdint>

#include <glm/vec3.hpp>

namespace fx {
struct BulletImpact {
  glm::vec3 from{0.0f};
  glm::vec3 point{0.0f};
  std::int32_t impact_type = 2;
  std::int32_t kind = 2;
};
}  // namespace fx
