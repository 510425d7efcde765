#pragma once
// Where a fire light is now (fixed at a point or following an entity), and
// the id filter the camouflage menus apply to their lists.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"

namespace eng {
class World;
}

namespace content {

struct FireLightSource {
  std::variant<eng::Entity, glm::vec3> at;  // an entity, or a point in engine metres
  std::uint32_t value = 0;                  // carried through unchanged
};

// The point and value; none for an entity that is gone (or reused) or has no world transform.
std::optional<std::pair<glm::vec3, std::uint32_t>> fire_light_point(const eng::World& world,
                                                                     const FireLightSource& source);

// True when `id` is not in `excluded` and is not 55.
bool id_not_excluded(std::span<const std::uint32_t> excluded, std::uint32_t id);

}  // namespace content
