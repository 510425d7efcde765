/*
 * Brings the entities of separate brush models in line with poses that a callback gives by model
 * number. Transforms are written at once, while visibility and collider changes are queued as
 * commands and show only after the world applies them.
 */
#include "game/world/brush_parts.hpp"

#include <vector>

#include "engine/physics/plugin.hpp"
#include "game/world/build_world.hpp"

namespace world {

void pose_brush_parts(eng::World& world, const std::function<std::optional<BrushPartPose>(std::uint64_t)>& pose_of) {
  eng::Commands cmds = world.commands();
  for (auto [e, part, tf, vis, collider, disabled] :
       world.query<const ScriptBrushPart, eng::Mut<eng::Transform>, const eng::Visibility*,
                   const eng::physics::Collider*, const eng::physics::ColliderDisabled*>()) {
    const std::optional<BrushPartPose> pose = pose_of(part.brush_model);
    if (!pose) continue;
    // The scale is reset only along with a move, so a part already in place keeps its scale.
    if (pose->place && (tf.translation != pose->place->first || tf.rotation != pose->place->second)) {
      tf.translation = pose->place->first;
      tf.rotation = pose->place->second;
      tf.scale = glm::vec3(1);
    }
    // A part with no visibility component yet gets one.
    if (pose->visibility && (!vis || *vis != *pose->visibility)) cmds.insert(e, *pose->visibility);
    if (pose->solid && collider) {
      if (*pose->solid && disabled) cmds.remove<eng::physics::ColliderDisabled>(e);
      if (!*pose->solid && !disabled) cmds.insert(e, eng::physics::ColliderDisabled{});
    }
  }
}

}  // namespace world
