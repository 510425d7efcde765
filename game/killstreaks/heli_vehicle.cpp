/*
 * Builds a named model out of the loaded zones as a small entity tree. The function takes the
 * content and the asset stores from the world, walks the zones in order and stops at the first
 * that has the name, then queues a root and its surface children as commands. The caller has to
 * apply those commands before the entities can be read.
 */
#include "game/killstreaks/heli_vehicle.hpp"

#include <string>

#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/models/zone_model.hpp"

namespace killstreaks {

std::optional<eng::Entity> streak_model_from_zone(eng::World& world, std::string_view name,
                                                  const eng::Transform& transform) {
  auto* content = world.try_resource_mut<content::Content>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* bindposes = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  if (!content || !content->zones || !meshes || !materials || !images || !bindposes) return std::nullopt;
  const std::vector<drelk::Zone>& zones = *content->zones;
  for (std::size_t zi = 0; zi < zones.size(); ++zi) {
    const auto asset = drelk::zone_find_asset(zones[zi], name);
    if (!asset) continue;
    // The first zone that has the name decides.
    const auto* model = drelk::asset_if<drelk::XModelAsset>(&zones[zi].assets[*asset].value);
    if (!model || model->lods.empty()) return std::nullopt;
    const std::size_t first = model->lods[0].first_surf, count = model->lods[0].surf_count;
    eng::Commands cmd = world.commands();
    const eng::Entity root = cmd.spawn(eng::Name{std::string(name)}, transform, eng::Visibility::Inherited).id();
    for (std::size_t k = first; k < first + count; ++k) {
      // k counts surfaces over the whole model, so it also picks the material. With first 4 and
      // count 2 it runs over 4 and 5. A surface past the material list, or with an empty entry,
      // goes on with has_material false and a filler index of 0.
      const bool has_material = k < model->materials.size() && !model->materials[k].empty();
      const std::size_t ref = has_material ? *model->materials[k].index : 0;
      const auto part =
          models::model_surface_parts(*content, zi, *asset, k, has_material, ref,
                                      {*meshes, *materials, *images, *bindposes, ::models::asset_records_of(world)});
      // Only this child is dropped. The root is already queued, so a returned entity does not
      // prove that any surface was built.
      if (!part) continue;
      cmd.spawn(eng::Mesh3d{part->mesh}, eng::MeshMaterial3d{part->material}, eng::Transform{},
                eng::Visibility::Inherited, eng::ChildOf{root});
    }
    return root;
  }
  return std::nullopt;
}

}  // namespace killstreaks
