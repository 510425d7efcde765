/*
 * Builds a gun's entities from a weapon spec and picks the material of each of its surfaces.
 * build_gun_model resolves the spec to a model, then fills tables that say which surfaces take a
 * camo, a finish, a shine, a lens or a reflex dot, and then spawns the meshes and consults the
 * tables mesh by mesh. The tables are keyed by the id of the converted material, so they must be
 * made from the same loaded model as the keys looked up later. Extended materials are cached
 * across builds in GunContentCaches.
 */
#include "game/gunmodel/builder.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/random.hpp"
#include "base/env.hpp"
#include "engine/core/schedule.hpp"
#include "game/content/material.hpp"
#include "game/content/zone_routines.hpp"
#include "game/gunmodel/camo_table.hpp"
#include "game/gunmodel/custom_camo_image.hpp"
#include "game/gunmodel/grenmark_camo.hpp"
#include "game/gunmodel/shape.hpp"
#include "game/grenmark/tables.hpp"
#include "game/gunmodel/tunables.hpp"
#include "game/models/zone_model.hpp"
#include "game/textures/engine_image.hpp"
#include "game/textures/texture_cache.hpp"
#include "game/tune/store.hpp"

namespace gunmodel {

namespace {

constexpr std::uint8_t kSpecularCategory = 3;
constexpr std::uint8_t kOtherCategory = 5;
// Tested together with kOtherCategory: a texture must match both to count as the surface's own
// camo image in grenmark_camo_table.
constexpr std::uint8_t kGrenmarkCamoSemantic = 19;

// The link's index counts within the given zone, so pass the zone that defines the material, not
// the one that holds the model. Null for an empty link, an index out of range or an asset that is
// not an image; otherwise the pointer reaches into the zone and lives no longer than it.
const std::string* linked_image_name(const drelk::Zone& zone, const drelk::AssetLink& link) {
  if (link.empty() || *link.index >= zone.assets.size()) return nullptr;
  const auto* image = std::get_if<drelk::ImageAsset>(&zone.assets[*link.index].value);
  return image ? &image->name : nullptr;
}

const drelk::MaterialConstant* constant_named(const drelk::MaterialAsset& m, std::string_view name) {
  for (const drelk::MaterialConstant& c : m.constants)
    if (c.name == name) return &c;
  return nullptr;
}

// The material asset behind a surface, followed to its defining zone.
const drelk::MaterialAsset* defining_material(ZoneList zones, const ModelAt& at, std::size_t material,
                                              std::size_t* zone_out = nullptr) {
  // A zone index past the end means the reference did not resolve. zone_out stays untouched then,
  // so callers test the returned pointer before they use their zone index.
  auto [mz, ma] = content::resolve_material_ref(zones, at.zone, material);
  if (mz >= zones.size()) return nullptr;
  if (zone_out) *zone_out = mz;
  return zone_material(zones[mz], ma);
}

// Callers pass srgb true for colour images (camo, reflex dot, grain) and false for specular
// images, whose values must be read as linear.
std::optional<eng::Handle<eng::Image>> load_texture(content::Content& content, std::string_view name, bool srgb,
                                                    eng::Assets<eng::Image>& images) {
  return textures::load_game_texture(content.texture_cache, name, srgb, content.archives.get(), images);
}

}  // namespace

// The first zone with an asset of this name decides: if that asset is not a model, or has no lods,
// the search ends with nothing and later zones are not tried. A result therefore has at least one
// lod, which the surface walks below rely on, and its model pointer reaches into the zones.
std::optional<ModelAt> find_model(ZoneList zones, std::string_view name) {
  for (std::size_t z = 0; z < zones.size(); ++z) {
    auto i = drelk::zone_find_asset(zones[z], name);
    if (!i) continue;
    const auto* m = drelk::asset_if<drelk::XModelAsset>(&zones[z].assets[*i].value);
    if (!m || m->lods.empty()) return std::nullopt;
    return ModelAt{z, *i, m};
  }
  return std::nullopt;
}

// Indexes, in the model's own zone, of the materials on the first lod's surfaces; shared materials
// appear once per surface. The walk is cut at the end of the material list: first_surf 2 and
// surf_count 3 with 4 materials reads entries 2 and 3.
std::vector<std::size_t> surface_material_assets(const drelk::XModelAsset& m) {
  std::vector<std::size_t> out;
  if (m.lods.empty()) return out;
  const std::size_t first = m.lods[0].first_surf, count = m.lods[0].surf_count;
  for (std::size_t k = first; k < first + count && k < m.materials.size(); ++k)
    if (!m.materials[k].empty()) out.push_back(*m.materials[k].index);
  return out;
}

// Reads lods[0] unchecked, so the model must have a lod, as find_model guarantees. Converting goes
// through the caller's stores and records, and the resulting material id becomes the key by which
// the tables and the spawned parts meet. Surfaces whose link is empty or out of range, or whose
// material does not convert, are left out.
std::vector<SurfaceMaterial> model_surface_materials(content::Content& content, const ModelAt& at,
                                                     GunAssetStores stores) {
  std::vector<SurfaceMaterial> out;
  const drelk::XModelAsset& m = *at.model;
  const std::size_t first = m.lods[0].first_surf, count = m.lods[0].surf_count;
  for (std::size_t k = first; k < first + count && k < m.materials.size(); ++k) {
    const drelk::AssetLink& l = m.materials[k];
    if (l.empty() || *l.index >= content.zone(at.zone).assets.size()) continue;
    auto conv = content::convert_zone_material(content, at.zone, *l.index, stores.materials, stores.images,
                                               stores.records.materials);
    if (!conv.material) continue;
    // k counts over the whole model's surfaces, not from the start of the lod, because
    // lens_geometry is later asked for that surface.
    out.push_back({k, *l.index, asset_key(conv.material->id())});
  }
  return out;
}

// A surface enters the table when its material has both a detail texture and a "detailScale"
// constant with a resolvable image. Two surfaces with one material share a key, and emplace keeps
// the first.
std::unordered_map<MaterialKey, CamoEntry> detail_map_table(content::Content& content, const ModelAt& at,
                                                            GunAssetStores stores) {
  std::unordered_map<MaterialKey, CamoEntry> out;
  const ZoneList zones(*content.zones);
  for (const SurfaceMaterial& s : model_surface_materials(content, at, stores)) {
    std::size_t mz = 0;
    const drelk::MaterialAsset* m = defining_material(zones, at, s.material, &mz);
    if (!m) continue;
    const drelk::MaterialTexture* detail = nullptr;
    for (const drelk::MaterialTexture& t : m->textures)
      if (t.name_hash == kDetailMapHash) {
        detail = &t;
        break;
      }
    const drelk::MaterialConstant* scale = constant_named(*m, "detailScale");
    if (!detail || !scale) continue;
    const std::string* image = linked_image_name(zones[mz], detail->image);
    if (!image) continue;
    // The third scale value is carried along because apply_table_camo reads it: above 1.5 the camo
    // is treated as gold.
    out.emplace(s.key, CamoEntry{*image, {scale->literal[0], scale->literal[1], scale->literal[2]}});
  }
  return out;
}

// Surfaces with a usable specular image, with the env parameters to draw it by. absolute_env_power
// drops the sign of the third parameter, so -2 becomes 2; the caller asks for it on Sorrel and
// Ostvald guns.
std::unordered_map<MaterialKey, ShineEntry> shine_table(content::Content& content, const ModelAt& at,
                                                        GunAssetStores stores, bool absolute_env_power) {
  std::unordered_map<MaterialKey, ShineEntry> out;
  const ZoneList zones(*content.zones);
  for (const SurfaceMaterial& s : model_surface_materials(content, at, stores)) {
    std::size_t mz = 0;
    const drelk::MaterialAsset* m = defining_material(zones, at, s.material, &mz);
    if (!m) continue;
    const drelk::MaterialTexture* spec = nullptr;
    for (const drelk::MaterialTexture& t : m->textures)
      if (static_cast<std::uint8_t>(t.category) == kSpecularCategory) {
        spec = &t;
        break;
      }
    if (!spec) continue;
    const std::string* image = linked_image_name(zones[mz], spec->image);
    if (!image) continue;
    // Leading commas are stripped for the '$' test alone: ",$x" is skipped like "$x", while an
    // accepted name is stored with its commas.
    std::string_view trimmed = *image;
    while (trimmed.starts_with(',')) trimmed.remove_prefix(1);
    if (trimmed.starts_with('$')) continue;
    // These env values stand when the material has no "envMapParms"; apply_custom falls back to
    // the same four numbers.
    ShineEntry e{*image, {0.5f, 1.0f, 2.0f, 0.625f}};
    if (const drelk::MaterialConstant* c = constant_named(*m, "envMapParms"))
      e.env = {c->literal[0], c->literal[1], c->literal[2], c->literal[3]};
    if (absolute_env_power) e.env.z = std::fabs(e.env.z);
    out.emplace(s.key, std::move(e));
  }
  return out;
}

std::unordered_map<MaterialKey, ReflexEntry> reflex_surface_table(content::Content& content, const ModelAt& at,
                                                                  GunAssetStores stores) {
  std::unordered_map<MaterialKey, ReflexEntry> out;
  const ZoneList zones(*content.zones);
  for (const SurfaceMaterial& s : model_surface_materials(content, at, stores)) {
    std::size_t mz = 0;
    const drelk::MaterialAsset* m = defining_material(zones, at, s.material, &mz);
    if (!m) continue;
    const drelk::AssetLink& tl = m->technique_set;
    if (tl.empty() || *tl.index >= zones[mz].assets.size()) continue;
    // The name of the technique set is what marks a reflex sight; the material's own name is not
    // looked at.
    if (!drelk::asset_name(zones[mz].assets[*tl.index]).ends_with("reflexsight")) continue;
    const drelk::MaterialTexture* dot = nullptr;
    const drelk::MaterialTexture* grain = nullptr;
    // The dot is the first texture that is not the detail map and the grain is the first that is,
    // whatever order they come in. Without a dot image the surface is dropped, but a missing grain
    // just leaves the field empty.
    for (const drelk::MaterialTexture& t : m->textures) {
      if (t.name_hash != kDetailMapHash && !dot) dot = &t;
      if (t.name_hash == kDetailMapHash && !grain) grain = &t;
    }
    const std::string* dot_name = dot ? linked_image_name(zones[mz], dot->image) : nullptr;
    if (!dot_name) continue;
    ReflexEntry e{*dot_name, std::nullopt, {25.0f, 25.0f}};
    if (grain)
      if (const std::string* g = linked_image_name(zones[mz], grain->image)) e.grain = *g;
    if (const drelk::MaterialConstant* c = constant_named(*m, "detailScale")) e.scale = {c->literal[0], c->literal[1]};
    out.emplace(s.key, std::move(e));
  }
  return out;
}

// The crosshair flag is handed to the material test and changes which surfaces match. If two
// surfaces share a material, the geometry kept is that of the first.
std::unordered_map<MaterialKey, LensGeom> lens_surface_table(content::Content& content, const ModelAt& at,
                                                             std::string_view model_name, GunAssetStores stores,
                                                             bool crosshair) {
  std::unordered_map<MaterialKey, LensGeom> out;
  const ZoneList zones(*content.zones);
  for (const SurfaceMaterial& s : model_surface_materials(content, at, stores)) {
    auto [mz, ma] = content::resolve_material_ref(zones, at.zone, s.material);
    if (mz >= zones.size() || !lens_material_match(zones[mz], ma, model_name, crosshair)) continue;
    out.emplace(s.key, lens_geometry(*at.model, s.surface));
  }
  return out;
}

// Takes a model name and looks it up itself, unlike the table builders above; an unknown model
// gives an empty set.
std::unordered_set<MaterialKey> mastery_finish_materials(content::Content& content, std::string_view model,
                                                         GunAssetStores stores) {
  std::unordered_set<MaterialKey> out;
  auto at = find_model(*content.zones, model);
  if (!at) return out;
  const ZoneList zones(*content.zones);
  for (const SurfaceMaterial& s : model_surface_materials(content, *at, stores)) {
    auto [mz, ma] = content::resolve_material_ref(zones, at->zone, s.material);
    if (mz < zones.size() && material_takes_mastery_finish(zones[mz], ma)) out.insert(s.key);
  }
  return out;
}

// The fourth value is the switch: 0 with the old look or when TARNWICK_GUNMICRO is exactly "0",
// else 1. The first three are filled in either case.
glm::vec4 gun_micro_detail() {
  const bool off = !gun_look_improved() || base::env_text("TARNWICK_GUNMICRO") == std::optional<std::string>("0");
  return {tune::get(tunable::kGunmicroGrunge), tune::get(tunable::kGunmicroEdges),
          tune::get(tunable::kGunmicroScale), off ? 0.0f : 1.0f};
}

// Index 4 is the neutral 1.0; an index above 8 is held at the last factor, 2.5.
float custom_camo_scale_factor(std::uint32_t index) {
  constexpr float kFactors[9] = {0.4f, 0.55f, 0.7f, 0.85f, 1.0f, 1.25f, 1.5f, 2.0f, 2.5f};
  return kFactors[std::min<std::uint32_t>(index, 8)];
}

eng::Image mastery_finish_image() {
  // Horizontal streaks of varying brightness around 183 with fine grain:
  // neutral grey, so the shader's metal factors give the colour.
  constexpr std::uint32_t kSize = 512;
  eng::Image img = eng::Image::solid(kSize, kSize, {183, 183, 183, 255});
  const auto hash = base::lowbias32;
  for (std::uint32_t y = 0; y < kSize; ++y) {
    // Hashed from the row alone, so all pixels of a row share it and the streaks run horizontally.
    // Both noise terms lie between -0.5 and 0.5.
    const float streak = static_cast<float>(hash(y * 7919u) & 255) / 255.0f - 0.5f;
    for (std::uint32_t x = 0; x < kSize; ++x) {
      const float grain = static_cast<float>(hash(y * kSize + x) & 255) / 255.0f - 0.5f;
      // The streak adds up to 11 either way and the grain up to 5, so values stay between 167 and
      // 199.
      const float v = 183.0f + 22.0f * streak + 10.0f * grain;
      const auto b = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
      // Four bytes a pixel; the loop writes three and leaves the alpha of 255 from the solid fill.
      std::uint8_t* p = img.data.data() + 4 * (y * kSize + x);
      p[0] = p[1] = p[2] = b;
    }
  }
  return img;
}

// Adds a new image on each call. apply_mastery keeps the handle in the caches so that guns share
// one.
std::optional<eng::Handle<eng::Image>> load_mastery_finish_texture(eng::Assets<eng::Image>& images) {
  return images.add(mastery_finish_image());
}

namespace {

// What the apply functions share during one build_gun_model call. It holds references to the
// caller's content, caches and commands, so it must not outlive that call.
struct BuildState {
  content::Content& content;
  GunContentCaches& caches;
  GunAssetStores stores;
  eng::Commands& commands;
  GunTables tables;
  WeaponSource source = WeaponSource::Harnak;
  MasteryFinish finish = MasteryFinish::None;
  // Null when the gun wears no custom camo; apply_custom then declines at once.
  std::shared_ptr<const CustomCamo> custom;
  GunCamo camo;
  bool improved = true;
  // The custom camos as the build found them.
  CamoTable custom_camos{};
};

// The cache key pairs the spawned material with a text naming the look. make runs on a miss alone,
// so a later call with the same pair gets the stored material whatever make would return by then.
// Nothing is returned when the spawned material is not in the store.
std::optional<eng::Handle<CamoMaterial>> cached_or_built(BuildState& st, eng::AssetId spawned, std::string key,
                                                         const std::function<CamoDetail()>& make) {
  auto cache_key = std::pair{asset_key(spawned), std::move(key)};
  if (auto it = st.caches.camo_materials.find(cache_key); it != st.caches.camo_materials.end()) return it->second;
  const eng::StandardMaterial* base = st.stores.materials.get(spawned);
  if (!base) return std::nullopt;
  CamoDetail d = make();
  eng::StandardMaterial copy = *base;
  if (cache_key.second.starts_with(kCustomCamoKeyPrefix)) {
    const float finish = static_cast<float>(st.custom ? st.custom->finish : 0);
    // Finish 0 gives a roughness of 0.85, 1 gives 0.575 and 2 gives 0.3.
    copy.perceptual_roughness = 0.85f - 0.275f * finish;
    copy.metallic = 0.0f;
  } else if (cache_key.second == "tarnwick/gold-v2" || cache_key.second == "tarnwick/platinum-v2") {
    // White and fully metallic, so that the surface's own tint does not colour the finish. The two
    // names tested here must match the texts apply_mastery passes, or the copy keeps the surface's
    // own values.
    copy.base_color = {1, 1, 1, 1};
    copy.perceptual_roughness = cache_key.second.starts_with("tarnwick/gold") ? 0.23f : 0.26f;
    copy.metallic = 1.0f;
  }
  // Set after make, so the surface's own colour texture replaces whatever colour make put in.
  if (base->base_color_texture.asset.valid()) d.color = base->base_color_texture.asset;
  auto handle = st.stores.camo_materials.add(make_camo_material(std::move(copy), d));
  // Adding a custom camo when 64 or more are cached first drops those whose design is no longer in
  // the table. It is a trigger and not a hard limit: entries of current designs stay, however
  // many. It runs before the emplace, so the new entry cannot be dropped by its own arrival.
  if (cache_key.second.starts_with(kCustomCamoKeyPrefix) && custom_camo_cache_count(st.caches.camo_materials) >= 64) {
    const std::vector<std::uint64_t> keep = custom_camo_fingerprints(st.custom_camos);
    std::erase_if(st.caches.camo_materials, [&](const auto& entry) {
      // Keys that are not custom camos yield no fingerprint and are kept.
      auto fp = custom_camo_key_fingerprint(entry.first.second);
      return fp && std::find(keep.begin(), keep.end(), *fp) == keep.end();
    });
  }
  st.caches.camo_materials.emplace(std::move(cache_key), handle);
  return handle;
}

// The surface's specular image loaded linear, and its env parameters.
std::optional<eng::Handle<eng::Image>> shine_image(BuildState& st, MaterialKey key) {
  auto it = st.tables.shine.find(key);
  if (it == st.tables.shine.end()) return std::nullopt;
  return load_texture(st.content, it->second.image, false, st.stores.images);
}

bool no_shine() { return base::env_present("TARNWICK_NOSHINE"); }

// True means the mesh got its material; false, whether the surface does not qualify or the
// material could not be made, lets the caller try the next kind. apply_mastery and
// apply_table_camo answer the same way.
bool apply_custom(BuildState& st, eng::Entity mesh, MaterialKey key, eng::AssetId spawned) {
  auto entry = st.tables.custom.find(key);
  if (!st.custom || entry == st.tables.custom.end()) return false;
  const CustomCamo& c = *st.custom;
  // The masked flag is part of the text because it changes the detail's scale below: one design on
  // one material may need both forms.
  std::string text = fmt::format("{}{:x}/{}", kCustomCamoKeyPrefix, custom_camo_material_fingerprint(c),
                                 entry->second.alpha_masked ? "true" : "false");
  auto handle = cached_or_built(st, spawned, std::move(text), [&] {
    CamoDetail d;
    const CustomEntry& e = entry->second;
    d.scale = {e.scale.x, e.scale.y, e.alpha_masked ? 7.0f : 6.0f, 1.0f};
    auto spec = shine_image(st, key);
    auto shine = st.tables.shine.find(key);
    d.env = spec && shine != st.tables.shine.end() ? shine->second.env : glm::vec4(0.5f, 1.0f, 2.0f, 0.625f);
    // The first value turns the reflection on; it needs a loaded specular image and no
    // TARNWICK_NOSHINE.
    d.shine = {spec && !no_shine() ? 1.0f : 0.0f, 0, 0, 3000.0f};
    const float r = static_cast<float>(c.rotation) * std::numbers::pi_v<float> / 180.0f;
    const float f = custom_camo_scale_factor(c.scale);
    // The rotation and the pattern size share the first two values, as cosine and sine divided by
    // the factor. A rotation of 90 degrees at scale index 6 (factor 1.5) gives about 0 and 0.667.
    d.look = {std::cos(r) / f, std::sin(r) / f, 0.5f * static_cast<float>(c.finish), st.improved ? 1.6f : 1.0f};
    d.micro = gun_micro_detail();
    d.detail = build_custom_camo_image(c, st.stores.images, st.caches.custom_camo_images, st.custom_camos,
                                       st.content.archives.get());
    d.specular = spec;
    return d;
  });
  if (!handle) return false;
  // The plain material component is taken off in the same step, so the mesh does not carry two
  // materials.
  st.commands.entity(mesh).remove<eng::MeshMaterial3d>().insert(eng::ExtendedMaterial3d{*handle});
  return true;
}

bool apply_mastery(BuildState& st, eng::Entity mesh, MaterialKey key, eng::AssetId spawned) {
  if (st.finish == MasteryFinish::None || !st.tables.mastery.contains(key)) return false;
  // Made for the first gun that needs it and then shared by both finishes: gold and platinum
  // differ in their scale, roughness and key, not in the image.
  if (!st.caches.mastery_texture) st.caches.mastery_texture = load_mastery_finish_texture(st.stores.images);
  if (!st.caches.mastery_texture) return false;
  const bool gold = st.finish == MasteryFinish::Gold;
  auto handle = cached_or_built(st, spawned, gold ? "tarnwick/gold-v2" : "tarnwick/platinum-v2", [&] {
    CamoDetail d;
    d.scale = {3.0f, 3.0f, gold ? 4.0f : 3.0f, 1.0f};
    d.env = {3.0f, 4.5f, 5.0f, 0.625f};
    d.shine = {no_shine() ? 0.0f : 1.0f, 0, 0, 3000.0f};
    d.look = {1.0f, 1.0f, 0.0f, 1.4f};
    d.micro = gun_micro_detail();
    d.detail = st.caches.mastery_texture;
    d.specular = shine_image(st, key);
    return d;
  });
  if (!handle) return false;
  st.commands.entity(mesh).remove<eng::MeshMaterial3d>().insert(eng::ExtendedMaterial3d{*handle});
  return true;
}

// Also serves surfaces without a camo that have a shine entry; their key text is empty, so they
// share one material per spawned material. With neither entry the mesh keeps its plain material.
bool apply_table_camo(BuildState& st, eng::Entity mesh, MaterialKey key, eng::AssetId spawned) {
  auto camo = st.tables.camo.find(key);
  auto shine = st.tables.shine.find(key);
  const bool has_camo = camo != st.tables.camo.end();
  if (!has_camo && shine == st.tables.shine.end()) return false;
  auto handle = cached_or_built(st, spawned, has_camo ? camo->second.image : std::string(), [&] {
    CamoDetail d;
    // Gold is recognised by the third scale value: grenmark_camo_table writes 2 for its gold image
    // and 1 otherwise, and detail_map_table passes on the material's own number.
    const bool gold = has_camo && camo->second.scale.z > 1.5f;
    auto spec = shine_image(st, key);
    if (has_camo) {
      const glm::vec3 e = camo->second.scale;
      d.scale = {e.x, e.y, e.z, 1.0f};
      d.detail = load_texture(st.content, camo->second.image, true, st.stores.images);
    }
    if (gold)
      d.env = {4.0f, 4.0f, 6.0f, 0.625f};
    else if (shine != st.tables.shine.end())
      d.env = shine->second.env;
    // Gold shines even where the surface has no specular image, as it brings its own,
    // "camo_gold_spec", below.
    const float k = gold ? 1.0f : (spec ? 1.0f : 0.0f);
    d.shine = {no_shine() ? 0.0f : k, 0, 0, 3000.0f};
    d.look = st.improved ? glm::vec4(1.35f, 1.35f, 0.6f, 1.6f) : glm::vec4(1.0f, 1.0f, 0.0f, 1.0f);
    d.micro = gun_micro_detail();
    d.specular = gold ? load_texture(st.content, "camo_gold_spec", false, st.stores.images) : spec;
    return d;
  });
  if (!handle) return false;
  st.commands.entity(mesh).remove<eng::MeshMaterial3d>().insert(eng::ExtendedMaterial3d{*handle});
  return true;
}

// Inserts the lens or reflex components; true when the mesh's handling ends here.
bool apply_sight(BuildState& st, eng::Entity mesh, MaterialKey key, bool suppressor_part) {
  // The crosshair marker does not end the handling: the same mesh may still become a lens, a
  // reflex sight or a camo surface.
  if (st.tables.crosshair.contains(key)) st.commands.entity(mesh).insert(ScopeCrosshair{});
  if (auto lens = st.tables.lens.find(key); lens != st.tables.lens.end()) {
    st.commands.entity(mesh).insert(ScopeLens{}, lens->second);
    return true;
  }
  if (auto reflex = st.tables.reflex.find(key); reflex != st.tables.reflex.end()) {
    auto dot = load_texture(st.content, reflex->second.dot, true, st.stores.images);
    // A dot image that does not load gives false for a main surface, so the mesh still goes on to
    // the camo materials.
    if (!dot) return suppressor_part;
    ReflexDot r;
    r.dot = *dot;
    if (reflex->second.grain) r.grain = load_texture(st.content, *reflex->second.grain, true, st.stores.images);
    r.dot_scale = reflex->second.scale;
    // The reticle's shape, colour and size are packed in the camo value itself, so they hold even
    // when its camo id was reset to 0.
    r.shape = st.camo.reticle_shape();
    r.colour = st.camo.reticle_colour();
    r.size = st.camo.reticle_size();
    st.commands.entity(mesh).insert(std::move(r));
    return true;
  }
  return false;
}

// The caller derives row from the camo id: 103 gives row 3 and an id below 100 gives row 0. The
// table is empty when the Grenmark tables are not there or do not list the weapon.
std::unordered_map<MaterialKey, CamoEntry> grenmark_camo_table(content::Content& content, const ModelAt& at,
                                                               std::string_view weapon, std::size_t row,
                                                               GunAssetStores stores) {
  std::unordered_map<MaterialKey, CamoEntry> out;
  const grenmark::GrenmarkTables* tables = grenmark::grenmark_tables();
  if (!tables) return out;
  const grenmark::GrenmarkGun* entry = grenmark::grenmark_prefixed_catalog_entry(*tables, weapon);
  if (!entry) return out;
  GrenmarkCamoTables camo_tables{&tables->weapon_option_rows, tables->camo_zero_row, tables->camo_option_rows};
  const ZoneList zones(*content.zones);
  for (const SurfaceMaterial& s : model_surface_materials(content, at, stores)) {
    std::size_t mz = 0;
    const drelk::MaterialAsset* m = defining_material(zones, at, s.material, &mz);
    if (!m) continue;
    const std::string* own = nullptr;
    for (const drelk::MaterialTexture& t : m->textures)
      if (static_cast<std::uint8_t>(t.category) == kOtherCategory && t.semantic == kGrenmarkCamoSemantic) {
        own = linked_image_name(zones[mz], t.image);
        break;
      }
    auto image = grenmark_camo_image(camo_tables, entry->reference_name, m->name, row,
                                     own ? std::optional<std::string_view>(*own) : std::nullopt);
    // Surfaces that resolve to a "weapon_camo_" image get no entry, so they are drawn without a
    // table camo.
    if (!image || image->starts_with("weapon_camo_")) continue;
    glm::vec2 cd{1.0f, 1.0f};
    if (const drelk::MaterialConstant* c = constant_named(*m, "colorDetail")) cd = {c->literal[0], c->literal[1]};
    // The third value is the gold mark that apply_table_camo tests against 1.5. The first two come
    // from "colorDetail", or are 1 without it.
    out.emplace(s.key, CamoEntry{*image, {cd.x, cd.y, *image == "camo_gold_c" ? 2.0f : 1.0f}});
  }
  return out;
}

}  // namespace

// A world without the resource gives an empty table rather than an error.
CamoTable custom_camos_of(const eng::World& world) {
  const auto* camos = world.try_resource<const CustomCamos>();
  return camos ? camos->snapshot() : CamoTable{};
}

// Adds the gun's own access to that of model building. MeshMaterial3d is listed as written because
// the apply functions remove it from meshes.
eng::SystemConfig& writes_gun_building(eng::SystemConfig& systems) {
  return models::writes_model_building(systems)
      // A camo change gives a built gun's parts another material.
      .writes<eng::Assets<CamoMaterial>, GunContentCaches, eng::MeshMaterial3d>()
      .inserts<eng::ExtendedMaterial3d, GunShape, GunSurface, ReflexDot>()
      .reads<CustomCamos>();
}

// Failures are all found in steps 1 to 8, before a command is issued or the skeleton is changed,
// so an empty result leaves no half-built gun behind. Asset stores and caches may have grown by
// then.
std::optional<BuiltGunModel> build_gun_model(eng::Commands& commands, content::Content& content,
                                             GunContentCaches& caches, GunAssetStores stores,
                                             const GunAttach& attach, models::Skeleton& skeleton,
                                             std::string_view spec_text, GunCamo camo, std::string_view field,
                                             const SourceCatalogs& catalogs) {
  if (!content.zones) return std::nullopt;
  const ZoneList zones(*content.zones);
  // 1-2: the spec and the custom camo slot.
  const WeaponSpec spec = split_weapon_spec(spec_text);
  // Kept apart from camo, which goes on unchanged to the reticle. A custom value whose slot holds
  // no design falls back to id 0, and the gun is built without it.
  std::uint32_t camo_id = camo.camo_id();
  CamoTable custom_camos = stores.custom_camos;
  std::shared_ptr<const CustomCamo> custom;
  if (is_custom_camo_value(camo_id)) {
    custom = custom_camo_at(custom_camos, camo_id);
    if (!custom) camo_id = 0;
  }
  // 3-4: source, variant, finish, model and hidden tags.
  auto source = resolve_gun_model(catalogs, zones, spec, camo_id, field, custom != nullptr);
  if (!source) return std::nullopt;
  const bool first_person = field == "gunXModel";
  // 5: the model record.
  models::ModelAssets model_assets{stores.meshes, stores.materials, stores.images, stores.inverse_bindposes,
                                   stores.records};
  auto record = models::spawn_zone_model(content, source->model, model_assets);
  auto at = find_model(zones, source->model);
  if (!record || !at) return std::nullopt;
  const bool improved = gun_look_improved();
  // The record drawn: with the new look a copy whose surfaces are dressed
  // again (normal maps with tangents), made once per loaded model and kept
  // only when it has every surface; the tables stay keyed by the loaded one.
  std::shared_ptr<const models::ZoneModel> drawn = record;
  if (improved && !record->parts.empty()) {
    // Keyed by the first part's mesh, which stands for the loaded model. If the copy fails or
    // lacks a part, the loaded record itself is stored, so the attempt is not repeated for each
    // build.
    auto [memo, fresh] = caches.look_memo.try_emplace(asset_key(record->parts[0].mesh.id()));
    if (fresh) {
      auto copy = models::build_zone_model(caches.model_cache, content, source->model, *record, model_assets);
      memo->second = copy && copy->parts.size() == record->parts.size() ? std::move(copy) : record;
    }
    drawn = memo->second;
  }

  // custom_camos is moved from here; later code must read it through st.
  BuildState st{content, caches, stores, commands, {}, source->source, source->finish, custom, camo,
                improved, std::move(custom_camos)};
  // 6: the tables.
  if (source->source == WeaponSource::Grenmark)
    st.tables.camo = grenmark_camo_table(content, *at, spec.weapon, camo_id >= 100 ? camo_id - 100 : 0, stores);
  else if (source->source != WeaponSource::Ostvald)
    st.tables.camo = detail_map_table(content, *at, stores);
  if (custom) {
    if (source->source == WeaponSource::Grenmark) {
      // Row 1 serves to find the surfaces that take a camo and their scale; the image it names is
      // not used.
      for (auto& [k, e] : grenmark_camo_table(content, *at, spec.weapon, 1, stores))
        st.tables.custom.emplace(k, CustomEntry{glm::vec2(e.scale.x, e.scale.y), true});
    } else if (source->source == WeaponSource::Harnak) {
      // The surfaces are those that accept a mastery finish. The scale comes from the surface's
      // detail map entry, or is 3 by 3 where there is none, so step 6's camo table must be filled
      // first.
      for (MaterialKey k : mastery_finish_materials(content, source->model, stores)) {
        auto d = st.tables.camo.find(k);
        st.tables.custom.emplace(k, CustomEntry{d != st.tables.camo.end() ? glm::vec2(d->second.scale) : glm::vec2(3.0f),
                                                false});
      }
    } else {
      for (const SurfaceMaterial& s : model_surface_materials(content, *at, stores)) {
        auto [mz, ma] = content::resolve_material_ref(zones, at->zone, s.material);
        if (mz < zones.size() && material_takes_camo(zones[mz], ma)) st.tables.custom.emplace(s.key, CustomEntry{});
      }
    }
  }
  if (source->finish != MasteryFinish::None) st.tables.mastery = mastery_finish_materials(content, source->model, stores);
  st.tables.reflex = reflex_surface_table(content, *at, stores);
  // Other views get no lens or crosshair entries, so those surfaces are treated like the rest of
  // the gun.
  if (first_person) {
    st.tables.lens = lens_surface_table(content, *at, source->model, stores, false);
    st.tables.crosshair = lens_surface_table(content, *at, source->model, stores, true);
  }
  st.tables.shine = shine_table(content, *at, stores,
                                source->source == WeaponSource::Sorrel || source->source == WeaponSource::Ostvald);

  // 7: the suppressor part's model and keep set.
  std::shared_ptr<const models::ZoneModel> extra;
  // Keys of the suppressor model's surfaces to show; the rest of that model is despawned in step
  // 10.
  std::unordered_set<MaterialKey> keep;
  if (source->source == WeaponSource::Harnak && !source->grenade_launcher && has_attachment(spec, "silencer")) {
    // The resolver's answer is preferred; failing that the name is formed, so a weapon "abc" is
    // looked up as "abc_silencer_mp" in the same variant and field.
    std::optional<std::string> x = source->unsilenced;
    if (!x)
      if (auto s = weapon_model_name(zones, std::string(spec.weapon) + "_silencer_mp", source->variant, field))
        x = s->model;
    std::optional<ModelAt> xat = x ? find_model(zones, *x) : std::nullopt;
    if (xat) {
      // X's surface materials whose names none of the main model's surfaces use.
      std::unordered_set<std::string> main_names;
      // Compared by name because the two models may come from different zones, where equal indexes
      // mean different assets.
      zone_asset_names_into(main_names, zones[at->zone], surface_material_assets(*at->model));
      const std::vector<SurfaceMaterial> x_surfaces = model_surface_materials(content, *xat, stores);
      std::vector<std::size_t> x_materials;
      for (const SurfaceMaterial& s : x_surfaces) x_materials.push_back(s.material);
      const std::vector<std::size_t> unseen =
          content::filter_unseen_asset_names(zones, xat->zone, x_materials, main_names);
      for (const SurfaceMaterial& s : x_surfaces)
        if (std::find(unseen.begin(), unseen.end(), s.material) != unseen.end()) keep.insert(s.key);
      extra = models::spawn_zone_model(content, *x, model_assets);
    }
  }
  // 8: bounds.
  BuiltGunModel out{record->bounds_min, record->bounds_max, {}};
  // A box whose minimum exceeds its maximum is empty and must not enter the union.
  if (extra && extra->bounds_min.x <= extra->bounds_max.x) {
    out.bounds_min = glm::min(out.bounds_min, extra->bounds_min);
    out.bounds_max = glm::max(out.bounds_max, extra->bounds_max);
  }
  if (out.bounds_max.x < out.bounds_min.x || record->parts.empty()) return std::nullopt;

  // 9: the main bone tree and meshes.
  models::SkeletonSpawnRequest req;
  if (attach.render_layers) req.render_layers = std::vector<std::uint64_t>{attach.render_layers->mask};
  req.model = drawn;
  req.parent = attach.root;
  req.root_parent = attach.anchor;
  // With own_bones the reuse starts past the bones already there, so in a skeleton of 60 it starts
  // at 60 and a body's bones are not taken for the gun's. Otherwise it starts at 0. Step 13
  // searches from the same point.
  req.reuse_from = attach.own_bones ? skeleton.bones.size() : 0;
  std::vector<eng::Entity> meshes = models::spawn_skeleton(commands, skeleton, req);
  if (record->flash_points) commands.entity(attach.root).insert(GunShape{record->flash_points});
  out.parts = meshes;

  // 10: the suppressor part.
  if (extra) {
    // The request is otherwise unchanged, so the suppressor uses the same parent and the same bone
    // range, which by now includes the gun's own bones.
    req.model = extra;
    std::vector<eng::Entity> xmeshes = models::spawn_skeleton(commands, skeleton, req);
    // Meshes and parts are paired by index; the double bound guards against lists of different
    // length.
    for (std::size_t i = 0; i < xmeshes.size() && i < extra->parts.size(); ++i) {
      const MaterialKey key = asset_key(extra->parts[i].material.id());
      if (!keep.contains(key)) {
        // spawn_skeleton takes a whole model, so the surfaces it shares with the main one are
        // spawned first and removed here; otherwise they would be drawn twice.
        commands.despawn(xmeshes[i]);
        continue;
      }
      commands.entity(xmeshes[i]).insert(GunSurface{});
      out.parts.push_back(xmeshes[i]);
      // The result is ignored: suppressor surfaces get sight components but no custom, mastery or
      // table camo.
      apply_sight(st, xmeshes[i], key, true);
    }
  }

  // 11: the main meshes' markers and materials.
  for (std::size_t i = 0; i < meshes.size() && i < record->parts.size() && i < drawn->parts.size(); ++i) {
    // Two ids for one surface: spawned is the material the mesh really carries, to be copied by
    // cached_or_built, while key is the loaded record's, under which the tables were filled. With
    // the old look they are the same.
    const eng::AssetId spawned = drawn->parts[i].material.id();
    const MaterialKey key = asset_key(record->parts[i].material.id());
    commands.entity(meshes[i]).insert(GunSurface{});
    if (apply_sight(st, meshes[i], key, false)) continue;
    // The order sets the priority: custom camo, then mastery finish, then table camo or shine. A
    // kind that declines or fails passes the mesh on.
    if (!apply_custom(st, meshes[i], key, spawned) && !apply_mastery(st, meshes[i], key, spawned))
      apply_table_camo(st, meshes[i], key, spawned);
  }

  // 12: the Dragunov's lens disc.
  if (first_person && source->model.starts_with("viewmodel_dragunov"))
    if (auto gun = models::skeleton_bone_entity(skeleton, "j_gun")) {
      eng::StandardMaterial glass;
      glass.base_color = {0.02f, 0.025f, 0.03f, 1.0f};
      glass.perceptual_roughness = 0.1f;
      glass.metallic = 0.0f;
      // Both this and the cull mode are set so that the flat disc shows from either side.
      glass.double_sided = true;
      glass.cull_mode = eng::CullMode::None;
      if (base::env_present("TARNWICK_LENSDEBUG")) {
        glass.base_color = {1.0f, 0.0f, 0.0f, 1.0f};
        glass.unlit = true;
      }
      eng::Transform tf;
      tf.translation = {-0.07747f, 0.11049f, 0.0f};
      // The order is w, x, y, z: a turn of -90 degrees about the y axis.
      tf.rotation = glm::quat(0.70710677f, 0.0f, -0.70710677f, 0.0f);
      // Carries the same ScopeLens and LensGeom pair that apply_sight gives a lens surface. The
      // radius appears in both the mesh and the geometry, so change the two together.
      auto disc = commands.spawn(
          eng::Name{"lens disc"}, eng::Mesh3d{lens_disc_mesh(stores.meshes, stores.records.boxes, 0.0127f)},
          eng::MeshMaterial3d{stores.materials.add(std::move(glass))}, ScopeLens{},
          LensGeom{std::nullopt, glm::vec3(0), 0.0127f}, eng::NotShadowCaster{}, tf, eng::ChildOf{*gun});
      // The disc does not pass through spawn_skeleton, so the request's render layers do not reach
      // it and are added here.
      if (attach.render_layers) disc.insert(*attach.render_layers);
      out.parts.push_back(disc);
    }

  // 13: hidden tags.
  for (const std::string& tag : source->hidden) {
    // Starts at the gun's bone range and stops at the first match, ignoring ASCII case; a tag with
    // no such bone is passed over.
    for (std::size_t k = req.reuse_from; k < skeleton.bones.size(); ++k) {
      const models::SkeletonBone& bone = skeleton.bones[k];
      if (!base::iequals(bone.name, tag)) continue;
      // Starting from the rest pose keeps the bone's place; the zero scale collapses it and
      // whatever hangs from it.
      eng::Transform tf = bone.rest;
      tf.scale = glm::vec3(0);
      commands.entity(bone.entity).insert(tf);
      // By index: a body's bone of the same name stays shown.
      if (skeleton.hidden.size() < skeleton.bones.size()) skeleton.hidden.resize(skeleton.bones.size(), 0);
      // The flags run parallel to the bones, and the resize above fills new ones with 0, so the
      // other bones stay shown.
      skeleton.hidden[k] = 1;
      break;
    }
  }
  return out;
}

}  // namespace gunmodel
