#pragma once
// Effects asked for by the code below the effects runtime (grenades,
// explosives): where an effect plays, and the list of named effects asked
// for this frame. The runtime's plugin (fx::FxPlugin) puts the list in the
// world and queues what it holds early in the frame's reaction phase; without
// it, or without an effects state, a request plays nothing.
//
//   fx::request_play(world, def.effect, fx::effect_transform(p, {0, 1, 0}, 0.0f));
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"

namespace fx {

// A world frame (metres, engine axes): forward is the effect's direction,
// left and up complete a right-handed frame with it.
struct WorldPlacement {
  glm::vec3 origin{0.0f};
  glm::vec3 forward{1.0f, 0.0f, 0.0f};
  glm::vec3 left{0.0f, 0.0f, -1.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  friend bool operator==(const WorldPlacement&, const WorldPlacement&) = default;
};
// Follows the entity's global transform.
struct AttachedPlacement {
  eng::Entity entity;
  friend bool operator==(const AttachedPlacement&, const AttachedPlacement&) = default;
};
using FxPlacement = std::variant<WorldPlacement, AttachedPlacement>;

// `World` placement at `origin` facing `direction` ((0, 1, 0) when it has no
// length), turned by `spin` radians about it.
inline WorldPlacement effect_transform(glm::vec3 origin, glm::vec3 direction, float spin) {
  glm::vec3 f(0, 1, 0);
  if (const float l = glm::length(direction); l > 1e-12f && std::isfinite(l)) f = direction / l;
  const glm::vec3 r = std::abs(f.y) >= 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  const glm::vec3 t = glm::normalize(glm::cross(r, f));
  const glm::vec3 b = glm::cross(f, t);
  const float c = std::cos(spin), s = std::sin(spin);
  return {origin, f, c * t + s * b, c * b - s * t};
}

// On every effect-sprite batch entity (drawn with the effect-sprite
// material): the sprites it holds this frame (0: nothing to draw).
struct FxBatch {
  std::uint32_t quads = 0;
};

// One play of a named effect, asked for by the code below the runtime.
struct PlayRequest {
  std::string name;
  FxPlacement placement = WorldPlacement{};
  std::uint8_t view = 0;  // as in fx::FxRequest
  std::uint8_t slot = 0;
  friend bool operator==(const PlayRequest&, const PlayRequest&) = default;
};
// Resource: the plays asked for since the runtime last took them, oldest
// first (the effects runtime puts it in the world and empties it).
struct PlayRequests {
  std::vector<PlayRequest> plays;
};

// One play of a named effect onto the world's PlayRequests (nothing without
// one); `view` and `slot` as in fx::FxRequest.
inline void request_play(eng::World& world, std::string_view name, const FxPlacement& placement, std::uint8_t view = 0,
                  std::uint8_t slot = 0) {
  if (auto* requests = world.try_resource_mut<PlayRequests>())
    requests->plays.push_back({std::string(name), placement, view, slot});
}

}  // namespace fx
