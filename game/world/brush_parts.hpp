#pragma once
// Posing the brush models that keep an entity of their own (ScriptBrushPart):
// the campaign moves them from its level scripts, the hub from its targets.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"

namespace world {

// What a brush part should be; unset fields leave the part as it is.
struct BrushPartPose {
  std::optional<std::pair<glm::vec3, glm::quat>> place;  // engine translation and rotation
  std::optional<eng::Visibility> visibility;
  std::optional<bool> solid;  // its collider on or off
};

// Every brush part whose model `pose_of` gives a pose is moved there (its
// scale back to 1), shown or hidden and its collider switched on or off;
// only what differs is written.
void pose_brush_parts(eng::World& world, const std::function<std::optional<BrushPartPose>(std::uint64_t)>& pose_of);

}  // namespace world
