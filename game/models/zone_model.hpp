#pragma once
// Zone models by name, prepared once per loaded content: bones, inverse
// bind poses, the LOD 0 surfaces as skinned meshes with their materials, the
// box and extent, and the muzzle flash points. Nothing is spawned here.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/models/asset_records.hpp"
#include "game/models/bone_poses.hpp"

namespace models {

struct ModelPart {
  eng::Handle<eng::Mesh> mesh;  // skinned
  eng::Handle<eng::StandardMaterial> material;
  bool is_sky = false;
};

struct ZoneModel {
  std::string name;  // as requested
  std::vector<ModelBone> bones;
  std::vector<ModelPart> parts;
  eng::Handle<eng::SkinnedMeshInverseBindposes> inverse_bindposes;
  glm::vec3 bounds_min{0}, bounds_max{0};
  // The gun-shape points, every LOD 0 vertex; only with a "tag_flash" bone.
  std::shared_ptr<const std::vector<glm::vec3>> flash_points;
  glm::vec3 extent{0};
};

// The asset stores model preparation adds to, with the records beside them.
struct ModelAssets {
  eng::Assets<eng::Mesh>& meshes;
  eng::Assets<eng::StandardMaterial>& materials;
  eng::Assets<eng::Image>& images;
  eng::Assets<eng::SkinnedMeshInverseBindposes>& inverse_bindposes;
  AssetRecords records;
};

// The first model of the loaded zones whose name matches ignoring ASCII
// case, prepared and cached under the name as given. A missing model (or one
// without LODs) logs "model {} not found" once and stays none.
std::shared_ptr<const ZoneModel> spawn_zone_model(content::Content& content, std::string_view name, ModelAssets assets);
std::shared_ptr<const ZoneModel> zone_model_by_owned_name(content::Content& content, std::string name,
                                                          ModelAssets assets);

// One surface of a model as a shared (unskinned) mesh, cached per surface in
// the record; tangents unless TARNWICK_PROPMATS is "0", vertex colours for
// effect and falloff techniques.
std::optional<eng::Handle<eng::Mesh>> build_model_meshes(content::Content& content, std::size_t zone, std::size_t asset,
                                                         std::size_t surface, eng::Assets<eng::Mesh>& meshes,
                                                         mesh_bounds::MeshBoxes* boxes);

// (mesh, material, is_sky) of a surface of a known model, when the mesh
// exists and the surface has a material that converts.
std::optional<ModelPart> model_surface_parts(content::Content& content, std::size_t zone, std::size_t asset,
                                             std::size_t surface, bool has_material, std::size_t material_ref,
                                             ModelAssets assets);

}  // namespace models
