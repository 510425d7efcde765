#pragma once
// The world builder: the map zone's world surfaces grouped by material,
// lightmap, reflection probe and primary light, each group one world
// material and one mesh, under the root entity "world".
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/world.hpp"
#include "game/world/brush_models.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/models/asset_records.hpp"
#include "game/world/parallax.hpp"
#include "game/world/world_material.hpp"

namespace world {

// Marks world and static-model geometry whose shadow a merged proxy on render layer 2 casts.
struct ShadowViaProxy {};
// The bounding box of a water group's mesh (engine metres).
struct MapWater {
  glm::vec3 min{0}, max{0};
};
// A brush model that keeps an entity of its own so scripts can move it.
struct ScriptBrushPart {
  std::uint64_t brush_model = 0;
};

// The asset stores the builders add to.
struct WorldStores {
  eng::Assets<eng::Mesh>& meshes;
  eng::Assets<eng::StandardMaterial>& materials;
  eng::Assets<WorldMaterial>& world_materials;
  eng::Assets<eng::Image>& images;
  const SharedSurfaceMaps& shared;
  // The app's height maps rebuilt from normal maps (the images' app's); none:
  // a build keeps its own.
  ParallaxHeightMaps* height_maps = nullptr;
  // The app's records beside the mesh and material stores.
  models::AssetRecords records;
};

using OptImage = std::optional<eng::Handle<eng::Image>>;

// Keys of the surface groups: (material asset, lightmap, probe, primary light).
using GroupKey = std::tuple<std::size_t, std::uint8_t, std::uint8_t, std::uint8_t>;
using SurfaceGroups = std::map<GroupKey, std::vector<std::size_t>>;

// A brush-model placement of the build: translation and rotation, or unset.
struct Placement {
  glm::vec3 translation{0};
  glm::quat rotation{1, 0, 0, 0};
};

// The placement of each brush model (entry 0, the world, is the identity).
std::vector<std::optional<Placement>> world_brush_placements(const drelk::Zone& map_zone,
                                                            const drelk::GfxWorldAsset& gfx);
// The brush model each world surface belongs to (0 for the world).
std::vector<std::uint16_t> surface_brush_models(const drelk::GfxWorldAsset& gfx);
// Groups the drawn surfaces of the world (placed brush models included).
SurfaceGroups group_world_surfaces(const drelk::GfxWorldAsset& gfx, std::span<const std::uint16_t> surface_model,
                                   std::span<const std::optional<Placement>> placements, bool world_lights);
// Joins groups of one (material, lightmap, primary light) under the probe
// that covers most of their triangles (the greater probe number on a tie).
SurfaceGroups merge_probe_groups(const drelk::GfxWorldAsset& gfx, SurfaceGroups groups);

// A group's mesh: Harnak vertices converted and shared corners stored once.
eng::Mesh world_group_mesh(const drelk::GfxWorldAsset& gfx, std::span<const std::size_t> surfaces,
                           std::span<const std::uint16_t> surface_model,
                           std::span<const std::optional<Placement>> placements);

// What a build made (for the log and for tests).
struct WorldBuildReport {
  std::size_t world_groups = 0;
  std::size_t triangles = 0;
  std::size_t draws = 0;
  std::size_t materials = 0;
  bool shadow_proxy = false;
};

// How the load lit the map: `rebaked`, its lighting came from a rebake
// (rebaked, live or showcase) instead of its own lightmaps; `sun_live`,
// live lighting relights that rebake and leaves the whole sun to the world
// shader.
struct LoadLighting {
  bool rebaked = false;
  bool sun_live = false;
  bool material_class = true;  // the surfaces use their material classes
  bool harnak_sun = false;     // the base game's sun model (SunModelSwitch)
};

// `sorrel_map`: the map came from the Sorrel install. `brush_owners`: a
// campaign mission or the hub runs (the brush models they move stay apart). `showcase`: a
// showcase climate preset is in force (the sky cube, the rebuilt height
// maps, the showcase world parameters).
// With `prefetch_textures` the groups' material textures are read and decoded
// at once on the task pool before the materials are converted; without, each
// loads as its material is converted (the serial reference of world_bench).
// Either way the materials get the same images.
WorldBuildReport build_world(eng::Commands& commands, content::Content& content, std::span<const OptImage> lightmaps,
                             std::span<const OptImage> probes, WorldStores stores, LoadLighting lighting,
                             bool sorrel_map, BrushModelOwners brush_owners, bool showcase,
                             bool prefetch_textures = true);

}  // namespace world
