#pragma once
// The app's records kept beside its asset stores, keyed by those stores'
// ids: the boxes of the meshes the builders add and the side records of the
// materials they convert. Builders are handed them with the stores, so none
// needs the world and a second app's builds go to its own records.
namespace eng {
class SystemConfig;
class World;
}
namespace content {
struct MaterialInfos;
}
namespace mesh_bounds {
struct MeshBoxes;
}

namespace models {

// Either may be missing (an app without the feature that reads it); nothing
// is recorded there then.
struct AssetRecords {
  mesh_bounds::MeshBoxes* boxes = nullptr;
  content::MaterialInfos* materials = nullptr;
};
// The world's records. A system that builds with them declares that it
// writes mesh_bounds::MeshBoxes and content::MaterialInfos.
AssetRecords asset_records_of(eng::World& world);

// Declares on `systems` what building zone models and their skeletons
// writes: the content the zones are read from, the asset stores with these
// records, and the components of the bones and mesh parts it spawns.
eng::SystemConfig& writes_model_building(eng::SystemConfig& systems);

}  // namespace models
