#pragma once
// The gun-model builder: one weapon spec and camo selection become an
// entity tree that draws the gun (bones added to the caller's skeleton, one
// mesh per model surface, the suppressor part, camo materials, lens,
// crosshair and reflex-dot markers, hidden tags collapsed). Everything goes
// through the caller's command queue; what lasts between builds is in the
// caches record the caller passes.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/gunmodel/custom_camo_image.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/gunmodel/surfaces.hpp"
#include "game/models/asset_records.hpp"
#include "game/models/model_cache.hpp"
#include "game/models/skeleton.hpp"

namespace gunmodel {

struct GunAttach {
  std::optional<eng::RenderLayers> render_layers;
  eng::Entity root;
  std::optional<eng::Entity> anchor;  // root bones under it at identity (the hands' "tag_weapon")
  // The gun's bones are its own even where the skeleton's names repeat
  // (a body's); the view model's hands share theirs.
  bool own_bones = false;
};

struct GunAssetStores {
  eng::Assets<eng::Mesh>& meshes;
  eng::Assets<eng::StandardMaterial>& materials;
  eng::Assets<eng::Image>& images;
  eng::Assets<eng::SkinnedMeshInverseBindposes>& inverse_bindposes;
  eng::Assets<CamoMaterial>& camo_materials;
  // The app's custom camos (values 300..308) as the build finds them.
  CamoTable custom_camos;
  // The app's records beside the mesh and material stores.
  models::AssetRecords records;
};

// The world's custom camos now (all empty without the resource); a system
// that builds guns declares it reads gunmodel::CustomCamos.
CamoTable custom_camos_of(const eng::World& world);

// Declares on `systems` what building guns touches: all that building a
// zone model writes, the camo materials and their caches, the gun's surface
// marks and the app's custom camos it reads. A first-person build also marks
// a scope's lens (gunmodel::ScopeLens, LensGeom), which its system declares.
eng::SystemConfig& writes_gun_building(eng::SystemConfig& systems);

inline std::uint64_t asset_key(eng::AssetId id) { return (std::uint64_t{id.index} << 32) | id.generation; }

// (spawned standard material, key text) to camo material.
using CamoMaterialCache = std::map<std::pair<std::uint64_t, std::string>, eng::Handle<CamoMaterial>>;

struct GunContentCaches {
  // Its writers fill the caches with what the guns' contents make, the same
  // whichever fills first.
  using writes_commute = void;
  CamoMaterialCache camo_materials;
  CustomCamoImages custom_camo_images;
  std::optional<eng::Handle<eng::Image>> mastery_texture;
  // The new look: the record drawn for each loaded model (by the asset key of
  // its first surface's mesh), and the cache of the dressed copies.
  std::unordered_map<std::uint64_t, std::shared_ptr<const models::ZoneModel>> look_memo;
  models::ModelCache model_cache;
};

struct BuiltGunModel {
  glm::vec3 bounds_min{0}, bounds_max{0};
  std::vector<eng::Entity> parts;
};

// ---- Material tables, keyed by the converted material of a surface ----

using MaterialKey = std::uint64_t;  // asset_key of the converted material
struct CamoEntry {
  std::string image;
  glm::vec3 scale{0};
};
struct ShineEntry {
  std::string image;
  glm::vec4 env{0.5f, 1.0f, 2.0f, 0.625f};
};
struct ReflexEntry {
  std::string dot;
  std::optional<std::string> grain;
  glm::vec2 scale{25.0f, 25.0f};
};
struct CustomEntry {
  glm::vec2 scale{3.0f, 3.0f};
  bool alpha_masked = false;
};

struct GunTables {
  std::unordered_map<MaterialKey, CamoEntry> camo;
  std::unordered_map<MaterialKey, CustomEntry> custom;
  std::unordered_set<MaterialKey> mastery;
  std::unordered_map<MaterialKey, ReflexEntry> reflex;
  std::unordered_map<MaterialKey, LensGeom> lens, crosshair;
  std::unordered_map<MaterialKey, ShineEntry> shine;
};

// The first zone holding the model by exact name, when it is a model with a level of detail.
struct ModelAt {
  std::size_t zone = 0, asset = 0;
  const drelk::XModelAsset* model = nullptr;
};
std::optional<ModelAt> find_model(ZoneList zones, std::string_view name);

// The material asset each of the model's level-0 surfaces names, in surface order.
std::vector<std::size_t> surface_material_assets(const drelk::XModelAsset& model);
// Each of the model's level-0 surfaces with a converting material: (surface index, material asset, converted key).
struct SurfaceMaterial {
  std::size_t surface = 0, material = 0;
  MaterialKey key = 0;
};
std::vector<SurfaceMaterial> model_surface_materials(content::Content& content, const ModelAt& at,
                                                     GunAssetStores stores);

std::unordered_map<MaterialKey, CamoEntry> detail_map_table(content::Content& content, const ModelAt& at,
                                                            GunAssetStores stores);
std::unordered_map<MaterialKey, ShineEntry> shine_table(content::Content& content, const ModelAt& at,
                                                        GunAssetStores stores, bool absolute_env_power);
std::unordered_map<MaterialKey, ReflexEntry> reflex_surface_table(content::Content& content, const ModelAt& at,
                                                                  GunAssetStores stores);
std::unordered_map<MaterialKey, LensGeom> lens_surface_table(content::Content& content, const ModelAt& at,
                                                             std::string_view model_name, GunAssetStores stores,
                                                             bool crosshair);
std::unordered_set<MaterialKey> mastery_finish_materials(content::Content& content, std::string_view model,
                                                         GunAssetStores stores);

// The gun micro-detail vector (grunge, edges, scale, on) from the tunables and TARNWICK_GUNMICRO.
glm::vec4 gun_micro_detail();
// Custom camo scale factors by scale index (clamped to 8).
float custom_camo_scale_factor(std::uint32_t index);

// The program's mastery finish grain: a neutral grey brushed-metal image.
eng::Image mastery_finish_image();
std::optional<eng::Handle<eng::Image>> load_mastery_finish_texture(eng::Assets<eng::Image>& images);

std::optional<BuiltGunModel> build_gun_model(eng::Commands& commands, content::Content& content,
                                             GunContentCaches& caches, GunAssetStores stores,
                                             const GunAttach& attach, models::Skeleton& skeleton,
                                             std::string_view spec, GunCamo camo, std::string_view field,
                                             const SourceCatalogs& catalogs);

}  // namespace gunmodel
