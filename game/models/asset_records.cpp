#include "game/models/asset_records.hpp"

#include "engine/core/world.hpp"
#include "game/content/zone_routines.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"

namespace models {

AssetRecords asset_records_of(eng::World& world) {
  return {world.try_resource_mut<mesh_bounds::MeshBoxes>(), world.try_resource_mut<content::MaterialInfos>()};
}

}  // namespace models
