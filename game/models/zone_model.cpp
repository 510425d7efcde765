/*
 * Prepares zone models for the engine along two paths. Lookup by name turns a whole model into a
 * shared record with bones, inverse bind poses and skinned LOD 0 parts, while the surface
 * functions build single unskinned meshes. Both paths keep their results in `content`, misses
 * included, so a failed lookup is not repeated. Asset references are indexes into a zone's list
 * and have meaning only together with that zone.
 */
#include "game/models/zone_model.hpp"

#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/panic.hpp"
#include "game/content/material.hpp"
#include "game/content/zone_routines.hpp"
#include "game/models/model_mesh.hpp"

namespace models {

namespace {

bool prop_tangents_on() {
  // Read once, at the first call, so later changes to the variable have no effect. An unset
  // variable counts as on.
  static const bool on = [] {
    auto v = base::env_text("TARNWICK_PROPMATS");
    return !(v && *v == "0");
  }();
  return on;
}

std::shared_ptr<const ZoneModel> prepare(content::Content& content, std::size_t zi, const drelk::XModelAsset& m,
                                         std::string_view name, ModelAssets assets) {
  const std::size_t bone_count = m.num_bones;
  std::vector<glm::mat4> mats;
  bone_model_matrices(m, 0, bone_count, mats);
  auto out = std::make_shared<ZoneModel>();
  out->name = std::string(name);
  bone_pose_records(m, mats, bone_count, 0, bone_count, out->bones);
  // Leaves before anything is added to the asset stores, and guarantees that `lods[0]` exists
  // below. The caller reports the null as a missing model.
  if (m.lods.empty()) return nullptr;
  eng::SkinnedMeshInverseBindposes ibp;
  // The inverse takes a vertex from model space into the bone's space. One matrix per bone, in
  // bone order, since joint indexes select them. A bone at x = 0.254 gets a translation of -0.254.
  for (const auto& mat : mats) ibp.matrices.push_back(glm::inverse(mat));
  out->inverse_bindposes = assets.inverse_bindposes.add(std::move(ibp));

  const std::size_t first = m.lods[0].first_surf, count = m.lods[0].surf_count;
  if (first + count > m.surfaces.size())
    spdlog::warn("model {}: LOD 0 names surfaces {}..{} of {}", m.name, first, first + count, m.surfaces.size());
  // Surfaces that give no mesh keep an empty slot, so `meshes[i]` is still surface `first + i`
  // when materials are looked up.
  std::vector<std::optional<eng::Mesh>> meshes;
  for (std::size_t k = first; k < first + count; ++k) meshes.push_back(surface_to_mesh(m, k, true));

  constexpr float kMax = std::numeric_limits<float>::max();
  // Starts inverted so that the first vertex sets both corners.
  glm::vec3 lo(kMax), hi(-kMax);
  for (const auto& mesh : meshes)
    if (mesh)
      for (const auto& p : mesh->positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
  // Without vertices the swapped corners give a box from -kMax to kMax, which spans everything
  // instead of being inverted.
  out->bounds_min = glm::min(lo, hi);
  out->bounds_max = glm::max(lo, hi);
  // From the running box itself: with no vertex it is inverted, so the extent is 0.
  for (int a = 0; a < 3; ++a) {
    const float e = hi[a] - lo[a];
    out->extent[a] = (e > 0.0f) ? e : 0.0f;  // also when not a number
  }
  bool flash = false;
  for (const auto& b : out->bones) flash = flash || b.name == "tag_flash";
  if (flash) {
    // Copied here because the parts loop moves the meshes away. Surfaces that end up without a
    // part still count: three surfaces of three vertices give nine points even if one is drawn.
    std::vector<glm::vec3> points;
    for (const auto& mesh : meshes)
      if (mesh) points.insert(points.end(), mesh->positions.begin(), mesh->positions.end());
    out->flash_points = std::make_shared<const std::vector<glm::vec3>>(std::move(points));
  }
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    const std::size_t k = first + i;
    // Materials are listed per surface of the whole model, so the index is k and not the position
    // within the LOD.
    if (!meshes[i] || k >= m.materials.size() || m.materials[k].empty()) continue;
    const std::size_t ref = *m.materials[k].index;
    if (ref >= content.zone(zi).assets.size()) continue;
    auto conv =
        content::convert_zone_material(content, zi, ref, assets.materials, assets.images, assets.records.materials);
    // The mesh is stored only after its material has converted, so a skipped surface leaves no
    // unused mesh behind.
    if (!conv.material) continue;
    out->parts.push_back({add_mesh_with_bounds(assets.meshes, assets.records.boxes, std::move(*meshes[i])),
                          *conv.material, conv.is_sky});
  }
  return out;
}

}  // namespace

std::shared_ptr<const ZoneModel> spawn_zone_model(content::Content& content, std::string_view name,
                                                  ModelAssets assets) {
  // The cache key keeps the letter case although the search ignores it, so "test_gun" and
  // "TEST_GUN" give two separate records of one model.
  const std::string key(name);
  if (auto it = content.model_cache.find(key); it != content.model_cache.end()) return it->second;
  std::shared_ptr<const ZoneModel> result;
  bool found = false;
  for (std::size_t zi = 0; zi < content.zone_count() && !found; ++zi) {
    for (const auto& a : content.zone(zi).assets) {
      const auto* m = drelk::asset_if<drelk::XModelAsset>(&a.value);
      if (m == nullptr || !base::iequals(m->name, name)) continue;
      // The first match ends the search even when preparing it gives null. A model of the same
      // name in a later zone is not tried.
      found = true;
      result = prepare(content, zi, *m, name, assets);
      break;
    }
  }
  if (!result) spdlog::warn("model {} not found", name);
  // A null is cached too, which keeps the search and the warning to one per spelling.
  content.model_cache.emplace(key, result);
  return result;
}

std::shared_ptr<const ZoneModel> zone_model_by_owned_name(content::Content& content, std::string name,
                                                          ModelAssets assets) {
  return spawn_zone_model(content, name, assets);
}

std::optional<eng::Handle<eng::Mesh>> build_model_meshes(content::Content& content, std::size_t zone, std::size_t asset,
                                                         std::size_t surface, eng::Assets<eng::Mesh>& meshes,
                                                         mesh_bounds::MeshBoxes* boxes) {
  const auto key = std::make_tuple(zone, asset, surface);
  // The cached value may itself be none, for a surface that gave no mesh or an asset that is not a
  // model.
  if (auto it = content.mesh_cache.find(key); it != content.mesh_cache.end()) return it->second;
  // A bad zone or asset index is a caller's error and panics, while a bad surface index gives
  // none.
  if (zone >= content.zone_count() || asset >= content.zone(zone).assets.size())
    base::panic("build_model_meshes: asset outside the loaded zones");
  std::optional<eng::Handle<eng::Mesh>> result;
  if (const auto* m = drelk::asset_if<drelk::XModelAsset>(&content.zone(zone).assets[asset].value)) {
    if (auto mesh = surface_to_mesh(*m, surface, false)) {
      const auto& s = m->surfaces[surface];
      // Tangents are per vertex, so they are added only if the mesh kept the surface's vertex
      // count.
      if (prop_tangents_on() && mesh->positions.size() == s.vertices.size())
        mesh->tangents = content::unpack_vertex_tangents(s.vertices);
      if (surface < m->materials.size() && !m->materials[surface].empty() &&
          *m->materials[surface].index < content.zone(zone).assets.size()) {
        // The material may resolve to another zone. Its technique set index must then be read
        // against that zone, `zm`, and not the model's.
        const auto [mz, ma] = content::resolve_material_ref(*content.zones, zone, *m->materials[surface].index);
        const auto& zm = content.zone(mz);
        if (const auto* mat = drelk::asset_if<drelk::MaterialAsset>(&zm.assets[ma].value);
            mat && !mat->technique_set.empty() && *mat->technique_set.index < zm.assets.size()) {
          const std::string& t = drelk::asset_name(zm.assets[*mat->technique_set.index]);
          if (t.find("effect") != std::string::npos || t.find("falloff") != std::string::npos) {
            mesh->colors.reserve(s.vertices.size());
            // The first three colour bytes are taken in reverse order and raised to 2.2 to make
            // them linear, while the fourth is just scaled. A byte of 128 becomes about 0.22 as a
            // colour and 0.50 as alpha.
            for (const auto& v : s.vertices)
              mesh->colors.emplace_back(std::pow(v.color[2] / 255.0f, 2.2f), std::pow(v.color[1] / 255.0f, 2.2f),
                                        std::pow(v.color[0] / 255.0f, 2.2f), v.color[3] / 255.0f);
          }
        }
      }
      result = add_mesh_with_bounds(meshes, boxes, std::move(*mesh));
    }
  }
  content.mesh_cache.emplace(key, result);
  return result;
}

std::optional<ModelPart> model_surface_parts(content::Content& content, std::size_t zone, std::size_t asset,
                                             std::size_t surface, bool has_material, std::size_t material_ref,
                                             ModelAssets assets) {
  // The mesh is built and cached before the material is checked, so it stays in the cache even
  // when no part is returned.
  auto mesh = build_model_meshes(content, zone, asset, surface, assets.meshes, assets.records.boxes);
  if (!mesh || !has_material || material_ref >= content.zone(zone).assets.size()) return std::nullopt;
  auto conv = content::convert_zone_material(content, zone, material_ref, assets.materials, assets.images,
                                             assets.records.materials);
  if (!conv.material) return std::nullopt;
  return ModelPart{*mesh, *conv.material, conv.is_sky};
}

}  // namespace models
