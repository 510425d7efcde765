#include "game/models/asset_records.hpp"

#include "engine/core/hierarchy.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_routines.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/models/skeleton.hpp"

namespace models {

AssetRecords asset_records_of(eng::World& world) {
  return {world.try_resource_mut<mesh_bounds::MeshBoxes>(), world.try_resource_mut<content::MaterialInfos>()};
}

eng::SystemConfig& writes_model_building(eng::SystemConfig& systems) {
  // A model is built into new entities: what they are made of is inserted;
  // the stores and caches it fills take writes that commute; a holder's
  // skeleton gains the model's bones.
  return systems
      .writes<content::Content, content::MaterialInfos, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>,
              eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>,
              mesh_bounds::MeshBoxes, models::Skeleton>()
      .inserts<eng::ChildOf, eng::Children, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d,
               eng::MeshMaterial3d, eng::Name, eng::NoFrustumCulling, eng::SkinnedMesh, eng::Transform,
               eng::Visibility, models::ModelExtent>();
}

}  // namespace models
