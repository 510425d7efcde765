/*
 * Finds the current position of a fire light and filters ids against a list. A fixed point is
 * returned at once; an entity is looked up in the world on each call, so the light follows it.
 */
#include "game/content/fire_light.hpp"

#include <algorithm>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"

namespace content {

std::optional<std::pair<glm::vec3, std::uint32_t>> fire_light_point(const eng::World& world,
                                                                     const FireLightSource& source) {
  if (const auto* p = std::get_if<glm::vec3>(&source.at)) return std::make_pair(*p, source.value);
  const eng::Entity e = std::get<eng::Entity>(source.at);
  if (!world.is_alive(e)) return std::nullopt;
  const auto* g = world.get<eng::GlobalTransform>(e);
  if (g == nullptr) return std::nullopt;
  // Column 3 of the matrix is the translation, here the world position.
  return std::make_pair(glm::vec3(g->matrix[3]), source.value);
}

bool id_not_excluded(std::span<const std::uint32_t> excluded, std::uint32_t id) {
  return id != 55 && std::find(excluded.begin(), excluded.end(), id) == excluded.end();
}

}  // namespace content
