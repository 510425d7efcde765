#pragma once
// The map's static-model instances as engine geometry: every drawn surface
// sorted into a batch by material, 32-metre cell and cull-distance step, each
// batch merged into one mesh under the root "static models".
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/tune/map_look.hpp"
#include "game/world/build_world.hpp"
#include "game/world/layout_removal.hpp"
#include "game/world/records.hpp"
#include "game/world/surface_detail.hpp"

namespace world {

// One placed surface.
struct StaticPart {
  eng::Handle<eng::Mesh> mesh;
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 translation{0};
  glm::vec3 scale{1};
};

// The cull step of a cull distance in inches (ceil(metres / 16); 0 for none).
std::uint32_t static_cull_step(float cull_distance);
// The batch cell of an engine position for a cell size in metres.
glm::ivec3 static_cell(glm::vec3 position, float cell_size);
// The mean of the parts' places (the origin for none): where a batch looks
// for its nearest probe.
glm::vec3 static_parts_centre(std::span<const StaticPart> parts);
// The middle of the positions' bounding box (the origin for none): the
// place of a merged batch, its mesh about it.
glm::vec3 static_bounds_centre(std::span<const glm::vec3> positions);
// The visibility range of a cull step: shown to 16 metres a step, fading
// out over the next 16; none for no cull distance.
std::optional<eng::VisibilityRange> static_cull_range(std::uint32_t cull_step);
// Whether a surface whose material fails to convert is reported as not
// drawn: not with a shadow-caster technique set, which draws nothing here.
bool static_failure_reported(std::string_view technique);

// The parts' meshes in one mesh in the root's frame, with tangents, second
// texture coordinates and vertex colours when every part has them; none when
// a mesh is missing or lacks positions, normals or first texture coordinates.
std::optional<eng::Mesh> merge_part_meshes(std::span<const StaticPart> parts, const eng::Assets<eng::Mesh>& meshes);

// Which material a batch of static models draws with.
enum class StaticMaterialChoice : std::uint8_t {
  WorldLit,  // its own world material (a falloff material)
  Detail,    // a detail world material made for the batch's probe
  Prop,      // the props' world material for the batch's probe
  Standard,  // its converted standard material
};
struct StaticMaterialInputs {
  bool world_lit = false;
  bool prop_materials = true;  // TARNWICK_PROPMATS
  bool has_origin = false;     // the material's first (zone, material) is known
  bool in_store = false;       // the standard material is in its store
  bool alpha_mask = false;     // ... and its alpha mode is mask
  bool wet = false;            // a showcase preset with rain is active
  std::optional<std::string_view> foliage_world;  // TARNWICK_FOLIAGEWORLD
};
StaticMaterialChoice static_batch_material_choice(const StaticMaterialInputs& in);
// The prop-material switch: on unless exactly "0".
bool static_prop_materials_on(std::optional<std::string_view> value);

// The normal and specular maps of a zone material, loaded; none for a map the
// material lacks or a built-in ("$") image.
std::pair<std::optional<eng::Handle<eng::Image>>, std::optional<eng::Handle<eng::Image>>> model_surface_textures(
    content::Content& content, std::size_t zone, std::size_t material, eng::Assets<eng::Image>& images);
// The surface detail material of a model surface whose standard material
// `base` was converted from the zone material (zone, material): that
// material's normal and specular maps and surface-type bits (0 when the
// reference leads to no material), the probe and the cube; `sorrel_map`: the
// map came from the Sorrel install.
WorldMaterialHandle zone_surface_detail_material(content::Content& content, std::size_t zone, std::size_t material,
                                                 const eng::StandardMaterial& base,
                                                 const std::optional<DetailProbe>& probe,
                                                 const std::optional<eng::Handle<eng::Image>>& cube,
                                                 eng::Assets<eng::Image>& images,
                                                 eng::Assets<WorldMaterial>& materials,
                                                 const SharedSurfaceMaps& shared, bool sorrel_map,
                                                 bool material_class);

struct StaticModelsReport {
  std::size_t instances = 0;
  std::size_t entities = 0;  // batches, or parts when a merge failed or batching is off
};

// The static models' environment switches, read as the world plugin is
// built (a resource inserted before it is kept) and handed to each load.
struct StaticModelSwitches {
  float batch_cell = 32.0f;              // TARNWICK_BATCHCELL: a batch cell's side
  std::optional<std::string> batch_log;  // TARNWICK_BATCHLOG: models whose name holds it log their batching
  bool no_batch = false;                 // TARNWICK_NOBATCH present: every part drawn alone
  bool prop_materials = true;            // TARNWICK_PROPMATS not "0": detail world materials
  std::optional<std::string> foliage_world;  // TARNWICK_FOLIAGEWORLD
  static StaticModelSwitches from_env();
};

// Every static model of the map but those the layout removes, with `preset`
// in force (null: none; a preset brings the sky's cube, and wet materials
// when it rains).
StaticModelsReport spawn_static_models(eng::Commands& commands, content::Content& content, WorldStores stores,
                                       std::span<const MapProbe> probes, bool sorrel_map, bool material_class,
                                       const tune::ShowcasePreset* preset, const LayoutRemovals& removals,
                                       const StaticModelSwitches& switches);

}  // namespace world
