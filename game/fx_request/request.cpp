/*
 * Builds the frame an effect plays in from a direction and a spin, and appends named plays to the
 * PlayRequests resource when the world has one.
 */
#include "game/fx_request/request.hpp"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/world.hpp"

namespace fx {

WorldPlacement effect_transform(glm::vec3 origin, glm::vec3 direction, float spin) {
  glm::vec3 f(0, 1, 0);
  if (const float l = glm::length(direction); l > 1e-12f && std::isfinite(l)) f = direction / l;
  // The reference axis switches to x near the vertical, where crossing y with f would leave almost
  // nothing to normalize.
  const glm::vec3 r = std::abs(f.y) >= 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  const glm::vec3 t = glm::normalize(glm::cross(r, f));
  const glm::vec3 b = glm::cross(f, t);
  const float c = std::cos(spin), s = std::sin(spin);
  return {origin, f, c * t + s * b, c * b - s * t};
}

void request_play(eng::World& world, std::string_view name, const FxPlacement& placement, std::uint8_t view,
                  std::uint8_t slot) {
  if (auto* requests = world.try_resource_mut<PlayRequests>())
    requests->plays.push_back({std::string(name), placement, view, slot});
}

}  // namespace fx
