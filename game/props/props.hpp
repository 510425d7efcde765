#pragma once
// The map's decorative models ("script_model" entities) as drawable props:
// by default every surface of every prop goes into a batch by material and
// 32-metre cell, and each batch is drawn as one merged mesh; with
// TARNWICK_SKINNEDPROPS each prop is a full model with its skeleton.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "drelk/entity/entity.hpp"
#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/world/records.hpp"
#include "game/model_material/model_material.hpp"
#include "game/models/asset_records.hpp"
#include "game/world/world_material.hpp"

namespace content {
struct Content;
}

namespace props {

// Marker on the root of a prop spawned with its skeleton.
struct MapProp {};

// One placed model surface: its mesh and the prop's transform.
struct Instance {
  eng::Handle<eng::Mesh> mesh;
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 translation{0.0f};
  glm::vec3 scale{1.0f};
};

// A map entity accepted as a prop: its model name and transform.
struct PropPlacement {
  std::string model;
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 translation{0.0f};
  float scale = 1.0f;
};
// The entity as a prop, or none when it is not one. `campaign` is whether a
// campaign mission runs; `removed` asks the map layout whether it removes
// this model at this origin (Harnak units).
using LayoutRemoves = std::function<bool(std::string_view model, const std::array<float, 3>& origin)>;
std::optional<PropPlacement> prop_from_entity(const drelk::MapEntity& e, bool campaign, const LayoutRemoves& removed);

// The batch cell of an engine position: floor(v / 32 m) per axis, saturating,
// not-a-number as 0.
glm::ivec3 prop_cell(glm::vec3 translation);


// The instances' meshes merged in world space into one mesh; none when a
// mesh is missing, lacks positions, normals or first texture coordinates,
// or the result has no indices.
std::optional<eng::Mesh> xmodel_surface_mesh(std::span<const Instance> instances, const eng::Assets<eng::Mesh>& meshes);


// The (zone, material) under which the content's material cache holds this
// standard material (the first such entry in the cache's order), or none.
std::optional<std::pair<std::size_t, std::size_t>> material_ref_of_handle(const content::Content& content,
                                                                          eng::AssetId material);

// The map props' environment switches, read as the props' plugin is built
// (a resource inserted before it is kept).
struct PropsSwitches {
  bool wet = false;      // TARNWICK_WETPROPS is "1": wet props while a showcase preset runs
  bool skinned = false;  // TARNWICK_SKINNEDPROPS present: props spawned as zone models, not editor models
  bool materials = true;  // TARNWICK_PROPMATS not "0": surface detail materials on the batches
  static PropsSwitches from_env();
};

// The surfaces of one material in one cell, in the order they were read.
struct PropBatch {
  eng::Handle<eng::StandardMaterial> material;
  std::vector<Instance> instances;
};
struct PropStores {
  eng::Assets<eng::Mesh>& meshes;
  eng::Assets<eng::StandardMaterial>& materials;
  eng::Assets<eng::Image>& images;
  eng::Assets<world::WorldMaterial>* world_materials;  // none: every batch keeps its standard material
  models::AssetRecords records;                        // beside the mesh store
};
// Which world materials the batches get: wet-prop materials (before all
// else), or the zone material's surface detail material; `cube` is the
// map's cube map for either.
struct PropMaterialSetup {
  bool wet = false;
  bool detail = false;
  std::optional<eng::Handle<eng::Image>> cube;
  world::SharedSurfaceMaps shared;  // the images every world surface reads
  bool sorrel_map = false;          // the map came from the Sorrel install
  bool material_class = true;       // the surfaces use their material classes
};
// Spawns each batch below `root`, merged into one "map props batch" entity
// or, when its meshes do not merge, one "map prop" per instance, with the
// batch's material for the probe nearest its centre. Returns the number of
// entities spawned.
std::size_t spawn_prop_batches(eng::Commands& commands, eng::Entity root, content::Content& content,
                               PropStores stores, std::span<const PropBatch> batches,
                               std::span<const world::MapProbe> probes, const PropMaterialSetup& setup);

// "props: 312 map props (57 batches), 3 models not found"
std::string props_report(std::size_t placed, std::size_t batches, std::size_t missing);

void spawn_map_props(eng::World& world);

struct PropsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace props
