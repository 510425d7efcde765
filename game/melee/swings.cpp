/*
 * Hands out, once per caller's handled map, the eye and view direction of swings whose hit time
 * has come.
 */
#include "game/melee/swings.hpp"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/transform.hpp"
#include "game/melee/melee.hpp"
#include "game/movement/mover.hpp"

namespace melee {

std::vector<StruckSwing> struck_swings(eng::World& world, std::unordered_map<eng::Entity, float>& handled, float now) {
  std::vector<StruckSwing> out;
  for (auto [pawn, m, tf, mover, view] : world.query<Melee, eng::Transform, movement::Mover, movement::ViewAngles>()) {
    if (now < m.hit_at) continue;
    auto it = handled.find(pawn);
    // The start time identifies a swing: a later frame of the same swing is skipped, while the
    // pawn's next swing has a new start and passes.
    if (it != handled.end() && it->second == m.started_at) continue;
    handled[pawn] = m.started_at;
    glm::vec3 dir = movement::view_direction(view.yaw, view.pitch);
    const float l = glm::length(dir);
    dir = l > 0.0f && std::isfinite(l) ? dir / l : glm::vec3(0, 0, -1);
    out.push_back({tf.translation + glm::vec3(0, mover.eye_height, 0), dir});
  }
  return out;
}

}  // namespace melee
