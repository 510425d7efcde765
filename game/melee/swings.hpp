#pragma once
// The knife swings that strike this frame, each handed out once: the
// systems that react to swings (clutter, glass) keep, per pawn, the start
// time of the last swing they handled.
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"

namespace melee {

struct StruckSwing {
  glm::vec3 eye{0.0f};
  glm::vec3 dir{0.0f, 0.0f, -1.0f};  // unit; (0, 0, -1) when the view gives none
};
std::vector<StruckSwing> struck_swings(eng::World& world, std::unordered_map<eng::Entity, float>& handled, float now);

}  // namespace melee
