/*
 * Draws the static models placed in zone 0 with few entities. Every instance is first taken apart
 * into surfaces, which are gathered into batches that share a material, a grid cell and a cull
 * step. Once all are gathered, each batch picks its final material, is merged into one mesh and is
 * spawned under a common root, while its opaque parts are also collected for a single
 * shadow-casting mesh. The gathering has to be complete before the spawning starts, since the
 * material choice looks up where each material came from and the shadow mesh needs the parts of
 * all batches. Surfaces that fail are counted by model and logged at the end.
 */
#include "game/world/static_models.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_map>


#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "game/content/material.hpp"
#include "game/content/zone_routines.hpp"
#include "game/models/model_mesh.hpp"
#include "game/models/units.hpp"
#include "game/models/zone_model.hpp"
#include "game/model_material/model_material.hpp"
#include "game/textures/engine_image.hpp"
#include "game/textures/texture_cache.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/layout_removal.hpp"
#include "game/world/surface_detail.hpp"

namespace world {
namespace {

// Casting a float outside the int32 range is undefined, so the limits are tested first. As a float
// 2147483647 rounds to 2147483648, hence >= catches the first value that no longer fits. NaN gives
// 0.
std::int32_t saturate_i32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Two surfaces share a batch only when every field here is equal. world_lit belongs to the key
// because standard and world materials live in separate stores, where the same index and
// generation can name different materials. A field added here must join both tuples, or batches
// that differ in it would fall together.
struct BatchKey {
  bool world_lit = false;
  eng::AssetId material;
  glm::ivec3 cell{0};
  std::uint32_t cull = 0;
  friend bool operator<(const BatchKey& a, const BatchKey& b) {
    return std::tuple(a.world_lit, a.material.index, a.material.generation, a.cell.x, a.cell.y, a.cell.z, a.cull) <
           std::tuple(b.world_lit, b.material.index, b.material.generation, b.cell.x, b.cell.y, b.cell.z, b.cull);
  }
};

// gather_surface fills exactly one of the two handles, following the key's world_lit;
// give_material relies on this when it dereferences standard. The parts carry engine-space
// placements, not yet applied to their meshes.
struct Batch {
  std::optional<eng::Handle<eng::StandardMaterial>> standard;
  std::optional<WorldMaterialHandle> world_lit;
  std::vector<StaticPart> parts;
};

struct NotDrawn {
  std::uint64_t instances = 0, surfaces = 0;
  std::string reason;
};

// Packs the whole id into one number, so that a reused index with a new generation stays distinct:
// generation 2, index 5 gives 0x200000005.
std::uint64_t asset_key(eng::AssetId id) { return (std::uint64_t(id.generation) << 32) | id.index; }

}  // namespace

// Only the exact text "0" switches the materials off; an absent value, an empty one or "00" leaves
// them on.
bool static_prop_materials_on(std::optional<std::string_view> value) { return !(value && *value == "0"); }

// The first test that holds wins, so the order matters. A wet map's batch with a known origin and
// a stored material gets Detail, not Prop, while the prop-material switch is on. A foliage value
// of "0" comes after the wet test and so only stops the upgrade of alpha-masked materials.
StaticMaterialChoice static_batch_material_choice(const StaticMaterialInputs& in) {
  if (in.world_lit) return StaticMaterialChoice::WorldLit;
  if (in.prop_materials && in.has_origin && in.in_store) return StaticMaterialChoice::Detail;
  if (in.wet) return StaticMaterialChoice::Prop;
  if (in.foliage_world && *in.foliage_world == "0") return StaticMaterialChoice::Standard;
  if (in.in_store && in.alpha_mask) return StaticMaterialChoice::Prop;
  return StaticMaterialChoice::Standard;
}

std::pair<std::optional<eng::Handle<eng::Image>>, std::optional<eng::Handle<eng::Image>>> model_surface_textures(
    content::Content& content, std::size_t zone, std::size_t material, eng::Assets<eng::Image>& images) {
  // The reference may lead to another zone's material, so the texture names are looked up under
  // the resolved pair, not the one passed in.
  const auto [z, m] = content::resolve_material_ref(*content.zones, zone, material);
  auto load = [&](content::TextureRole::Kind kind, bool srgb) -> std::optional<eng::Handle<eng::Image>> {
    const auto name = content::material_texture_image_name(*content.zones, z, m, content::TextureRole{kind, 0});
    // A name that starts with "$" once its leading commas are gone is not loaded as a texture; the
    // caller gets no handle for it, just as for a missing name.
    if (!name || textures::trim_leading_commas(*name).starts_with("$")) return std::nullopt;
    return textures::load_game_texture(content.texture_cache, *name, srgb, content.archives.get(), images);
  };
  // The normal map is loaded as linear data, since its bytes are directions and not colours; the
  // specular map is read as sRGB.
  return {load(content::TextureRole::Kind::Normal, false), load(content::TextureRole::Kind::Specular, true)};
}

WorldMaterialHandle zone_surface_detail_material(content::Content& content, std::size_t zone, std::size_t material,
                                                 const eng::StandardMaterial& base,
                                                 const std::optional<DetailProbe>& probe,
                                                 const std::optional<eng::Handle<eng::Image>>& cube,
                                                 eng::Assets<eng::Image>& images,
                                                 eng::Assets<WorldMaterial>& materials,
                                                 const SharedSurfaceMaps& shared, bool sorrel_map,
                                                 bool material_class) {
  const auto [normal, specular] = model_surface_textures(content, zone, material, images);
  // Resolved again here for the surface type bits, which stay 0 when the pair is out of range or
  // names an asset that is not a material.
  const auto [rz, rm] = content::resolve_material_ref(*content.zones, zone, material);
  std::uint32_t bits = 0;
  if (rz < content.zone_count() && rm < content.zone(rz).assets.size())
    if (const auto* zm = drelk::asset_if<drelk::MaterialAsset>(&content.zone(rz).assets[rm].value))
      bits = zm->surface_type_bits;
  return surface_detail_material(base, normal, specular, bits, probe, cube, materials, shared, sorrel_map,
                                 material_class);
}

// Turns a cull distance in inches into whole steps of 16 metres, rounded up so that a model is not
// culled before its distance. For d = 1000 this is 25.4 m, or 1.5875 steps, hence 2. The negated
// test sends NaN to 0 along with zero and negative distances, and 0 means no culling in
// static_cull_range.
std::uint32_t static_cull_step(float d) {
  if (!(d > 0)) return 0;
  const double steps = std::ceil(static_cast<double>(d) * 0.0254 * 0.0625);
  if (steps >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(steps);
}

// Rounds down rather than towards zero: with c = 10, x = -0.5 falls in cell -1 and x = 0.5 in cell
// 0, where truncation would make cell 0 twice as wide. Quotients too large for an int32 end in the
// outermost cells.
glm::ivec3 static_cell(glm::vec3 p, float c) {
  return {saturate_i32(std::floor(p.x / c)), saturate_i32(std::floor(p.y / c)), saturate_i32(std::floor(p.z / c))};
}

// Bakes each part's placement into its vertices and joins them all in one mesh. It is all or
// nothing: a single unsuitable part gives no mesh, and the caller must then draw the parts
// separately.
std::optional<eng::Mesh> merge_part_meshes(std::span<const StaticPart> parts, const eng::Assets<eng::Mesh>& meshes) {
  // Every part needs positions, normals and first texture coordinates; the
  // other attributes come along only when every part has them.
  bool all_t = true, all_uv1 = true, all_c = true;
  // This pass settles which optional attributes survive before anything is written, because an
  // attribute array must match the positions in length across the whole merged mesh.
  for (const StaticPart& part : parts) {
    const eng::Mesh* m = meshes.get(part.mesh.id());
    // A mesh with joints is refused, since its vertices follow a skeleton and cannot be fixed in
    // place by one placement.
    if (m == nullptr || m->positions.empty() || !m->joints.empty()) return std::nullopt;
    const std::size_t n = m->positions.size();
    if (m->normals.size() != n || m->uv0.size() != n) return std::nullopt;
    all_t = all_t && m->tangents.size() == n;
    all_uv1 = all_uv1 && m->uv1.size() == n;
    all_c = all_c && m->colors.size() == n;
  }
  eng::Mesh out;
  std::vector<std::uint32_t> indices;
  for (const StaticPart& part : parts) {
    const eng::Mesh* m = meshes.get(part.mesh.id());
    // Taken before this part's positions are appended, so its indices shift past the earlier
    // parts: after a part of 4 vertices, index 0 becomes 4.
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    // Normals take the inverse scale before the rotation, the inverse transpose of the placement,
    // so that they stay perpendicular to the surface even if the scale differs by axis.
    const glm::mat3 normal_m = glm::mat3_cast(part.rotation) * glm::mat3(glm::scale(glm::mat4(1), 1.0f / part.scale));
    for (const glm::vec3& p : m->positions) out.positions.push_back(part.rotation * (p * part.scale) + part.translation);
    for (const glm::vec3& n : m->normals) {
      const glm::vec3 v = normal_m * n;
      const float len = glm::length(v);
      // A zero-length normal is kept as it is, because dividing by its length would give NaN.
      out.normals.push_back(len > 0 ? v / len : v);
    }
    // Tangents lie in the surface and are only rotated; w, the handedness of the bitangent, is
    // carried over unchanged.
    if (all_t)
      for (const glm::vec4& t : m->tangents) out.tangents.emplace_back(part.rotation * glm::vec3(t), t.w);
    out.uv0.insert(out.uv0.end(), m->uv0.begin(), m->uv0.end());
    if (all_uv1) out.uv1.insert(out.uv1.end(), m->uv1.begin(), m->uv1.end());
    if (all_c) out.colors.insert(out.colors.end(), m->colors.begin(), m->colors.end());
    if (const auto* i16 = std::get_if<std::vector<std::uint16_t>>(&m->indices)) {
      for (auto i : *i16) indices.push_back(base + i);
    } else if (const auto* i32 = std::get_if<std::vector<std::uint32_t>>(&m->indices)) {
      for (auto i : *i32) indices.push_back(base + i);
    } else {
      // A part without an index list draws its vertices in order, so it gets the sequence 0, 1, 2
      // and so on, shifted by base.
      for (std::uint32_t i = 0; i < m->positions.size(); ++i) indices.push_back(base + i);
    }
  }
  // Reached only with an empty span, since a part without positions was already refused above.
  if (out.positions.empty()) return std::nullopt;
  out.indices = std::move(indices);
  return out;
}

StaticModelSwitches StaticModelSwitches::from_env() {
  StaticModelSwitches s;
  // A value that does not parse as a number leaves the default cell size in place.
  if (const auto v = base::env_text("TARNWICK_BATCHCELL"))
    if (auto f = base::parse_f32(*v)) s.batch_cell = *f;
  s.batch_log = base::env_text("TARNWICK_BATCHLOG");
  s.no_batch = base::env_present("TARNWICK_NOBATCH");
  const auto propmats = base::env_text("TARNWICK_PROPMATS");
  s.prop_materials = static_prop_materials_on(propmats ? std::optional<std::string_view>(*propmats) : std::nullopt);
  s.foliage_world = base::env_text("TARNWICK_FOLIAGEWORLD");
  return s;
}

// The mean of the places where the models stand, whatever their size, used to find the nearest
// probe before any mesh is merged. The divisor is at least 1, so no parts give the origin.
glm::vec3 static_parts_centre(std::span<const StaticPart> parts) {
  glm::vec3 mass(0.0f);
  for (const StaticPart& part : parts) mass += part.translation;
  mass /= static_cast<float>(std::max<std::size_t>(parts.size(), 1));
  return mass;
}

// The middle of the bounding box, not the mean of the vertices, so a dense cluster of vertices
// does not pull it aside. Without positions the limits would still hold their extreme start
// values, hence the zero.
glm::vec3 static_bounds_centre(std::span<const glm::vec3> positions) {
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  for (const auto& p : positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
  return positions.empty() ? glm::vec3(0) : (lo + hi) * 0.5f;
}

// The fade-out starts at the end of the last step and takes 16 metres more: cull 2 draws fully up
// to 32 m and is gone at 48 m. No value means that the entity gets no range at all.
std::optional<eng::VisibilityRange> static_cull_range(std::uint32_t cull) {
  if (cull == 0) return std::nullopt;
  const float end = 16.0f * static_cast<float>(cull);
  return eng::VisibilityRange{{0.0f, 0.0f}, {end, end + 16.0f}, true};
}

// A material whose technique name ends in "shadowcaster" may fail without a report. An empty name,
// as when no technique set was found, is reported.
bool static_failure_reported(std::string_view technique) {
  return !(technique.size() > 11 && technique.ends_with("shadowcaster"));
}

namespace {

// What gathering the instances leaves for the later steps.
struct Gathered {
  // Ordered by key, so the batches are spawned and their shadow parts collected in key order.
  std::map<BatchKey, Batch> batches;
  // An empty entry is an answer too: it marks a zone material already found to have no falloff, so
  // the test runs once per material.
  std::map<std::pair<std::size_t, std::size_t>, std::optional<WorldMaterialHandle>> material_cache;
  // Keyed by the model's name, or by its index as text when no model was found.
  std::map<std::string, NotDrawn> not_drawn;
  std::set<BatchKey> logged;  // the batches TARNWICK_BATCHLOG traces
  // The (zone, material) each material handle was first placed from.
  std::map<std::pair<bool, std::uint64_t>, std::pair<std::size_t, std::size_t>> material_origin;

  // The first reason given for a key stands; later failures under the same key add only to the
  // counts.
  void record(const std::string& key, const char* reason, std::uint64_t inst, std::uint64_t surf) {
    auto [it, added] = not_drawn.try_emplace(key);
    if (added) it->second.reason = reason;
    it->second.instances += inst;
    it->second.surfaces += surf;
  }
};

// Converts an instance's axes and origin to engine space. The mesh is left unset, as one placement
// serves all the surfaces of the model and gather_surface fills in the mesh on a copy.
StaticPart placement(const drelk::StaticModelInstance& inst) {
  std::array<float, 9> axis{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) axis[r * 3 + c] = inst.axis[r][c];
  StaticPart placed;
  placed.rotation = models::game_axis_to_quat(axis);
  placed.translation = models::game_pos_to_engine(inst.origin);
  placed.scale = glm::vec3(inst.scale);
  return placed;
}

// One surface of a placed model into its batch: its material converted (and
// made world-lit once per zone material when it has a falloff), its mesh
// built; a surface that fails is recorded as not drawn.
void gather_surface(Gathered& g, content::Content& content, WorldStores& stores, const drelk::XModelAsset& model,
                    std::size_t mz, std::size_t ma, std::size_t j, const StaticPart& placed, glm::ivec3 cell,
                    std::uint32_t cull, const std::optional<std::string>& batchlog) {
  // Materials are matched to surfaces by position, so a surface past the end of the list, or with
  // an empty reference, cannot be drawn.
  if (j >= model.materials.size() || !model.materials[j].index) {
    g.record(model.name, "no material id", 0, 1);
    return;
  }
  const std::size_t mat_index = *model.materials[j].index;
  const auto converted = content::convert_zone_material(content, mz, mat_index, stores.materials, stores.images,
                                                        stores.records.materials);
  const drelk::Zone& mzone = content.zone(mz);
  const auto* zm = mat_index < mzone.assets.size() ? drelk::asset_if<drelk::MaterialAsset>(&mzone.assets[mat_index].value)
                                                    : nullptr;
  // Stays empty when the material or its technique set cannot be found in this zone; the falloff
  // test and the failure report below both accept that.
  std::string tech;
  if (zm && zm->technique_set.index && *zm->technique_set.index < mzone.assets.size())
    tech = drelk::asset_name(mzone.assets[*zm->technique_set.index]);
  if (!converted.material) {
    if (static_failure_reported(tech)) g.record(model.name, "material failed", 0, 1);
    return;
  }
  auto mesh = models::build_model_meshes(content, mz, ma, j, stores.meshes, stores.records.boxes);
  if (!mesh) {
    g.record(model.name, "mesh failed", 0, 1);
    return;
  }
  // Keyed by the zone material and not by the converted handle, because the falloff is read from
  // the zone's own record.
  auto [cit, miss] = g.material_cache.try_emplace({mz, mat_index});
  if (miss) {
    WorldParams params;
    material_falloff_params(zm, tech, params);
    const eng::StandardMaterial* stored = stores.materials.get(converted.material->id());
    // Only a nonzero z makes the material world-lit; otherwise the cache entry stays empty and the
    // surface keeps its standard material.
    if (stored && params.falloff_parms.z != 0.0f) {
      WorldLighting ext;
      ext.params = params;
      cit->second = stores.world_materials.add(make_world_material(*stored, ext, stores.shared));
    }
  }
  BatchKey key;
  key.world_lit = cit->second.has_value();
  key.material = key.world_lit ? cit->second->id() : converted.material->id();
  key.cell = cell;
  key.cull = cull;
  // The setting is a substring of the model name. An empty one would match every name, so it is
  // ruled out first.
  if (batchlog && !batchlog->empty() && model.name.find(*batchlog) != std::string::npos) {
    eng::log::info_to("tarnwick::world", "batchlog: {} surf {} -> cell [{}, {}, {}] cull {} material AssetId({}, {})", model.name, j,
                 cell.x, cell.y, cell.z, cull, key.material.index, key.material.generation);
    g.logged.insert(key);
  }
  // Several zone materials can share one converted handle. try_emplace keeps the first, and
  // upgrade later builds the detail material from that one.
  g.material_origin.try_emplace({key.world_lit, asset_key(key.material)}, mz, mat_index);
  Batch& b = g.batches[key];
  if (key.world_lit) b.world_lit = cit->second;
  else b.standard = converted.material;
  StaticPart part = placed;
  part.mesh = *mesh;
  b.parts.push_back(part);
}

// One instance's first level of detail, surface by surface, unless the
// layout removes it; an instance without model or level is recorded.
void gather_instance(Gathered& g, content::Content& content, WorldStores& stores,
                     const drelk::StaticModelInstance& inst, const LayoutRemovals& removals,
                     const StaticModelSwitches& switches) {
  // An instance that refers to no model is passed over without being counted as not drawn.
  if (!inst.model.index) return;
  const auto [mz, ma] = content::resolve_model_ref(*content.zones, 0, *inst.model.index);
  const drelk::XModelAsset* model = mz < content.zone_count() && ma < content.zone(mz).assets.size()
                                        ? drelk::asset_if<drelk::XModelAsset>(&content.zone(mz).assets[ma].value)
                                        : nullptr;
  if (model == nullptr) {
    g.record(std::to_string(*inst.model.index), "no model", 1, 0);
    return;
  }
  if (model->lods.empty()) {
    g.record(model->name, "no lod", 1, 0);
    return;
  }
  // Removal is decided on the origin in the map's own units, before placement converts it. A
  // removed model is intended to be absent and is not recorded as a failure.
  if (layout_removes_model(removals, model->name, inst.origin)) return;
  const StaticPart placed = placement(inst);
  const std::uint32_t cull = static_cull_step(inst.cull_dist);
  // The cell comes from the instance's origin, so all surfaces of a model share it, even where its
  // geometry reaches into a neighbouring cell.
  const glm::ivec3 cell = static_cell(placed.translation, switches.batch_cell);
  const auto& lod = model->lods[0];
  for (std::size_t j = lod.first_surf; j < std::size_t{lod.first_surf} + lod.surf_count; ++j)
    gather_surface(g, content, stores, *model, mz, ma, j, placed, cell, cull, switches.batch_log);
}

void give_material(eng::EntityCommands& ec, const Batch& b) {
  if (b.world_lit) ec.insert(eng::ExtendedMaterial3d{*b.world_lit});
  else ec.insert(eng::MeshMaterial3d{*b.standard});
}

eng::Transform part_transform(const StaticPart& part) {
  eng::Transform tf;
  tf.translation = part.translation;
  tf.rotation = part.rotation;
  tf.scale = part.scale;
  return tf;
}

// TARNWICK_NOBATCH: every part its own entity with its batch's material.
void spawn_unbatched(eng::Commands& commands, eng::Entity root, const std::map<BatchKey, Batch>& batches,
                     StaticModelsReport& report) {
  // This path ends before the later steps: the parts get no upgraded material, no cull range and
  // no shadow proxy.
  for (const auto& [key, b] : batches)
    for (const StaticPart& part : b.parts) {
      auto ec = commands.spawn(eng::Mesh3d{part.mesh}, part_transform(part), eng::ChildOf{root});
      give_material(ec, b);
      ++report.entities;
    }
}

// The upgraded materials of the batches: the detail world materials of
// standard batches (the prop-material switch) and the props' world material
// for wet or alpha-masked ones, each made once per material and probe.
struct BatchMaterials {
  // The references are borrowed from spawn_static_models, so this object must not outlive that
  // call.
  content::Content& content;
  WorldStores& stores;
  std::span<const MapProbe> probes;
  const Gathered& gathered;
  std::optional<eng::Handle<eng::Image>> cube{};
  bool wet = false, propmats = true, sorrel_map = false, material_class = false;
  std::optional<std::string> foliage_world{};  // TARNWICK_FOLIAGEWORLD
  // The keys pair the packed material id with the probe index, or -1 for no probe. The same
  // material near two probes therefore gets two world materials, as each reflects its own probe.
  std::map<std::pair<std::uint64_t, std::int64_t>, WorldMaterialHandle> detail_cache{}, prop_cache{};

  // Gives the material to use in place of the batch's own, or nothing when the batch should keep
  // what it has.
  std::optional<WorldMaterialHandle> upgrade(const Batch& b, std::optional<std::size_t> probe) {
    StaticMaterialInputs in;
    in.world_lit = b.world_lit.has_value();
    // Has to return before the lines below, which dereference standard, a handle that a world-lit
    // batch does not have.
    if (in.world_lit) return b.world_lit;
    const eng::StandardMaterial* sm = stores.materials.get(b.standard->id());
    const auto origin = gathered.material_origin.find({false, asset_key(b.standard->id())});
    in.prop_materials = propmats;
    in.has_origin = origin != gathered.material_origin.end();
    in.in_store = sm != nullptr;
    in.alpha_mask = sm && sm->alpha_mode.kind == eng::AlphaModeKind::Mask;
    in.wet = wet;
    // The foliage switch counts only for a batch that reaches its test.
    if (!((in.prop_materials && in.has_origin && in.in_store) || in.wet) && foliage_world)
      in.foliage_world = *foliage_world;
    const std::pair<std::uint64_t, std::int64_t> ck{asset_key(b.standard->id()),
                                                    probe ? static_cast<std::int64_t>(*probe) : -1};
    switch (static_batch_material_choice(in)) {
      case StaticMaterialChoice::Detail: {
        auto it = detail_cache.find(ck);
        if (it == detail_cache.end()) {
          // Detail is chosen only with an origin and a stored material, so both origin and sm can
          // be dereferenced here.
          const auto [zi, mi] = origin->second;
          std::optional<DetailProbe> dp;
          if (probe) dp = DetailProbe{probes[*probe].texture, probes[*probe].last_mip};
          it = detail_cache
                   .emplace(ck, zone_surface_detail_material(content, zi, mi, *sm, dp, cube, stores.images,
                                                             stores.world_materials, stores.shared, sorrel_map,
                                                             material_class))
                   .first;
        }
        return it->second;
      }
      case StaticMaterialChoice::Prop: {
        // On a wet map this case is also reached with a material that is not in the store, so sm
        // is passed on as a pointer that may be null.
        auto it = prop_cache.find(ck);
        if (it == prop_cache.end())
          it = prop_cache
                   .emplace(ck, model_material::model_material_add(sm, cube, probe ? &probes[*probe] : nullptr,
                                                          stores.world_materials, stores.shared))
                   .first;
        return it->second;
      }
      // World-lit batches have already returned above; the case is listed so that the switch
      // covers every choice.
      case StaticMaterialChoice::WorldLit:
      case StaticMaterialChoice::Standard:
        break;
    }
    return std::nullopt;
  }
};

// One batch: its upgraded material for the probe nearest its parts, its
// opaque parts added to the shadow proxy, its parts merged into one mesh
// about its centre (one entity per part when they cannot be merged).
void spawn_batch(eng::Commands& commands, eng::Entity root, const BatchKey& key, const Batch& b,
                 BatchMaterials& materials, std::vector<StaticPart>& proxy_parts, StaticModelsReport& report) {
  WorldStores& stores = materials.stores;
  // The probe is searched for only when a wet or detail material could use it; otherwise the batch
  // is treated as having none.
  std::optional<std::size_t> probe;
  if (!materials.probes.empty() && (materials.wet || materials.propmats))
    probe = model_material::nearest_probe(materials.probes, static_parts_centre(b.parts));
  const std::optional<WorldMaterialHandle> upgraded = materials.upgrade(b, probe);
  bool marked = false;
  if (b.standard) {
    const eng::StandardMaterial* sm = stores.materials.get(b.standard->id());
    // Only opaque materials qualify, because the proxy keeps no texture coordinates and could not
    // cut holes for masked ones. World-lit batches have no standard material and never join it.
    if (sm && sm->alpha_mode.kind == eng::AlphaModeKind::Opaque) {
      proxy_parts.insert(proxy_parts.end(), b.parts.begin(), b.parts.end());
      marked = true;
    }
  }
  // Merged only after the parts went to the proxy, which takes the separate placed parts whether
  // or not this merge succeeds.
  std::optional<eng::Mesh> merged = merge_part_meshes(b.parts, stores.meshes);
  if (materials.gathered.logged.contains(key)) {
    std::string alpha = "None";
    if (b.standard)
      if (const auto* sm = stores.materials.get(b.standard->id()))
        alpha = fmt::format("Some({})", static_cast<int>(sm->alpha_mode.kind));
    eng::log::info_to("tarnwick::world", "batchlog: batch of {} parts, alpha {}, merged {}", b.parts.size(), alpha,
                 merged ? "Some(..)" : "None");
  }
  // Shared by the merged and the unmerged path, so that both give their entities the same
  // material, shadow and range components.
  auto finish = [&](eng::EntityCommands ec) {
    if (upgraded) ec.insert(eng::ExtendedMaterial3d{*upgraded});
    else give_material(ec, b);
    // The proxy casts for these parts, so the entity itself must not, or its geometry would be
    // drawn into the shadow maps twice.
    if (marked) ec.insert(ShadowViaProxy{}, eng::NotShadowCaster{});
    // Models with a cull distance go across the 16 metres past their step.
    if (const auto range = static_cull_range(key.cull)) ec.insert(*range);
    ++report.entities;
  };
  if (!merged) {
    for (const StaticPart& part : b.parts)
      finish(commands.spawn(eng::Name{"static model"}, eng::Mesh3d{part.mesh}, part_transform(part), eng::ChildOf{root}));
    return;
  }
  // Moves the vertices about the batch's centre and gives the entity that centre as its
  // translation, so nothing shifts on screen: bounds from 100 to 110 become -5 to 5 at 105. The
  // entity then stands where its geometry is, not at the map's origin.
  const glm::vec3 centre = static_bounds_centre(merged->positions);
  for (auto& p : merged->positions) p -= centre;
  auto h = models::add_mesh_with_bounds(stores.meshes, stores.records.boxes, std::move(*merged));
  finish(commands.spawn(eng::Name{"static models batch"}, eng::Mesh3d{h}, eng::Transform::from_translation(centre),
                        eng::ChildOf{root}));
}

// The opaque batches cast their shadows through one unlit mesh of their
// positions on render layer 2.
void spawn_shadow_proxy(eng::Commands& commands, eng::Entity root, std::span<const StaticPart> proxy_parts,
                        WorldStores& stores) {
  if (proxy_parts.empty()) return;
  auto proxy = merge_part_meshes(proxy_parts, stores.meshes);
  if (!proxy) return;
  eng::Mesh caster;
  // Only what an unlit caster needs is taken over; texture coordinates, tangents and colours are
  // dropped with the merged mesh.
  caster.positions = std::move(proxy->positions);
  caster.normals = std::move(proxy->normals);
  caster.indices = std::move(proxy->indices);
  auto h = models::add_mesh_with_bounds(stores.meshes, stores.records.boxes, std::move(caster));
  eng::StandardMaterial m;
  m.unlit = true;
  // Both sides of each triangle are drawn, so the shadow does not depend on which way a face
  // points to the light.
  m.cull_mode = eng::CullMode::None;
  // The merged vertices already hold their final places, so the transform stays the identity.
  commands.spawn(eng::Name{"static models shadow caster"}, eng::Mesh3d{h},
                 eng::MeshMaterial3d{stores.materials.add(std::move(m))}, eng::Transform{}, eng::RenderLayers::layer(2),
                 eng::ChildOf{root});
}

}  // namespace

StaticModelsReport spawn_static_models(eng::Commands& commands, content::Content& content, WorldStores stores,
                                       std::span<const MapProbe> probes, bool sorrel_map, bool material_class,
                                       const tune::ShowcasePreset* preset, const LayoutRemovals& removals,
                                       const StaticModelSwitches& switches) {
  StaticModelsReport report;
  // Spawned before the zone is checked, so a zone without a world still leaves an empty root
  // behind.
  const eng::Entity root =
      commands.spawn(eng::Name{"static models"}, eng::Transform{}, eng::Visibility::Inherited).id();
  const drelk::Zone& zone = content.zone(0);
  const auto* gfx = first_asset<drelk::GfxWorldAsset>(zone);
  if (gfx == nullptr) return report;
  // A copy, so that the loop does not walk a list inside content while gather_instance holds
  // content as mutable.
  const std::vector<drelk::StaticModelInstance> instances = gfx->static_models;
  // Counts every instance in the zone, including those the layout removes or that fail to draw.
  report.instances = instances.size();
  Gathered gathered;
  for (const auto& inst : instances) gather_instance(gathered, content, stores, inst, removals, switches);

  if (switches.no_batch) {
    spawn_unbatched(commands, root, gathered.batches, report);
    eng::log::info_to("tarnwick::world", "static models: {} placed, {} surfaces unbatched", report.instances, report.entities);
    return report;
  }

  // The sky's cube and the probes come with a preset or the prop materials.
  BatchMaterials materials{.content = content, .stores = stores, .probes = probes, .gathered = gathered};
  // A showcase preset is wet when it rains or snows (lying snow too).
  materials.wet = preset && (preset->rain > 0.0f || preset->snow);
  // These settings must be in place before the first spawn_batch, as the materials made from them
  // are cached and reused.
  materials.propmats = switches.prop_materials;
  materials.foliage_world = switches.foliage_world;
  materials.sorrel_map = sorrel_map;
  materials.material_class = material_class;
  if (preset || materials.propmats)
    materials.cube = textures::material_cube_texture(zone, sorrel_map, content.archives.get(), stores.images);

  std::vector<StaticPart> proxy_parts;
  for (const auto& [key, b] : gathered.batches) spawn_batch(commands, root, key, b, materials, proxy_parts, report);
  // Has to follow the loop, which fills proxy_parts batch by batch.
  spawn_shadow_proxy(commands, root, proxy_parts, stores);

  // The batch count includes each part of a batch that could not be merged, but neither the root
  // nor the shadow caster.
  eng::log::info_to("tarnwick::world", "static models: {} placed, drawn in {} batches", report.instances, report.entities);
  for (const auto& [key, nd] : gathered.not_drawn) {
    eng::log::log_to(eng::log::Level::Warn, "tarnwick::world", "static model {}: {} surfaces not drawn ({}){}", key, nd.surfaces, nd.reason,
                 nd.instances > 0 ? fmt::format(", {} placed not drawn", nd.instances) : std::string());
  }
  return report;
}

}  // namespace world
