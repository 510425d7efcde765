/*
 * Replaces the model shown under an entity. The entity's present children are queued for despawn,
 * then the named model is built from the loaded content into the world's asset stores and its
 * skeleton is spawned under the same entity, which also receives the skeleton as a component.
 */
#include "game/modes/models.hpp"

#include <vector>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/image.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_routines.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/zone_model.hpp"

namespace modes {

void set_objective_model(eng::World& world, eng::Entity entity, std::string_view name) {
  // The handles are copied out of the component, so the loop does not walk the entity's own child
  // list while its children are being taken away.
  std::vector<eng::Entity> old;
  if (const auto* children = world.get<eng::Children>(entity)) old = children->list;
  eng::Commands commands = world.commands();
  for (eng::Entity c : old) commands.despawn(c);
  auto* content = world.try_resource_mut<content::Content>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* ibp = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  // The despawns are queued before this check, so returning here still clears the old model
  // instead of leaving it on show.
  if (!content || !meshes || !materials || !images || !ibp) return;
  auto model =
      models::spawn_zone_model(*content, name, {*meshes, *materials, *images, *ibp, models::asset_records_of(world)});
  if (!model) return;
  models::Skeleton skeleton;
  models::spawn_skeleton(commands, skeleton, {std::nullopt, model, entity, std::nullopt, true});
  commands.insert(entity, std::move(skeleton));
}

}  // namespace modes
