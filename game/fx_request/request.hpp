#pragma once
// Effects asked for by the code below the effects runtime (grenades,
// explosives): where an effect plays, and the hook through which a named
// effect is queued. The runtime's plugin (fx::FxPlugin) fills the hook with
// its own queueing; without it, or without an effects state, a request plays
// nothing.
//
//   fx::request_play(world, def.effect, fx::effect_transform(p, {0, 1, 0}, 0.0f));
#include <cstdint>
#include <string_view>
#include <variant>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"

namespace eng {
class World;
}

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
WorldPlacement effect_transform(glm::vec3 origin, glm::vec3 direction, float spin);

// On every effect-sprite batch entity (drawn with the effect-sprite
// material): the sprites it holds this frame (0: nothing to draw).
struct FxBatch {
  std::uint32_t quads = 0;
};

// Resource: queues one play of a named effect now, as fx_queue_play does
// (the effects runtime sets it).
struct PlayHook {
  void (*play)(eng::World& world, std::string_view name, const FxPlacement& placement, std::uint8_t view,
               std::uint8_t slot) = nullptr;
};

// One play of a named effect through the hook (nothing without one); `view`
// and `slot` as in fx::FxRequest.
void request_play(eng::World& world, std::string_view name, const FxPlacement& placement, std::uint8_t view = 0,
                  std::uint8_t slot = 0);

}  // namespace fx
