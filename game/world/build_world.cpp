/*
 * Builds the drawable world from the first zone of the loaded content. Each surface is assigned to
 * a brush model, placed, and grouped by material, lightmap, probe and light; groups of separately
 * kept brush models are split off, and the rest are merged across probes. A spawner then turns
 * each group into a material, a mesh and an entity, sharing materials through a cache and
 * gathering opaque world triangles into one shadow caster. The caster must come last, once all
 * groups have added their triangles.
 */
#include "game/world/build_world.hpp"

#include <cmath>
#include <set>
#include <unordered_map>


#include "base/env.hpp"
#include "base/panic.hpp"
#include "drelk/qzd/archive.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "game/content/material.hpp"
#include "game/content/zone_routines.hpp"
#include "game/models/model_mesh.hpp"
#include "game/models/units.hpp"
#include "game/textures/engine_image.hpp"
#include "game/textures/texture_cache.hpp"
#include "game/textures/tunables.hpp"
#include "game/tune/store.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/parallax.hpp"
#include "game/world/records.hpp"
#include "game/world/tunables.hpp"

namespace world {
namespace {

// The world cannot be built without this asset, so a missing zone or asset stops the program
// instead of returning null.
const drelk::GfxWorldAsset& gfx_world_of(const content::Content& content) {
  if (content.zone_count() == 0) base::panic("gfxworld");
  const auto* gfx = first_asset<drelk::GfxWorldAsset>(content.zone(0));
  if (gfx == nullptr) base::panic("gfxworld");
  return *gfx;
}

// A packed unit vector in engine axes, rotated and normalised; none when it has no length.
std::optional<glm::vec3> unpack(std::uint32_t p, const glm::quat& r) {
  // The low three bytes are the components, with 127 as zero, and the top byte scales them. With a
  // top byte of 63 the scale is 255 / 32385 = 1/127, so a component byte of 254 gives exactly 1.
  const float b0 = float(p & 0xFF), b1 = float((p >> 8) & 0xFF), b2 = float((p >> 16) & 0xFF), b3 = float(p >> 24);
  const float s = (b3 + 192.0f) / 32385.0f;
  const glm::vec3 h((b0 - 127.0f) * s, (b1 - 127.0f) * s, (b2 - 127.0f) * s);
  const glm::vec3 v = r * models::game_dir_to_engine(h.x, h.y, h.z);
  const float len = glm::length(v);
  const float inv = 1.0f / len;
  // Testing the inverse as well catches lengths so small that it overflows and lengths that are
  // infinite or NaN.
  if (len == 0.0f || !std::isfinite(inv) || !(inv > 0.0f)) return std::nullopt;
  return v * inv;
}

// A plain 2.2 power, not the piecewise sRGB curve: 128 gives about 0.22 and 255 gives 1.
float srgb_byte(std::uint8_t b) { return std::pow(static_cast<float>(b) / 255.0f, 2.2f); }

// Null both for an index past the assets and for an asset that is no material, so callers need one
// test only.
const drelk::MaterialAsset* material_at(const drelk::Zone& zone, std::size_t index) {
  if (index >= zone.assets.size()) return nullptr;
  return drelk::asset_if<drelk::MaterialAsset>(&zone.assets[index].value);
}

// Gives an empty string when there is no material or its technique set does not resolve, which
// matches none of the name prefixes tested later.
std::string technique_name(const drelk::Zone& zone, const drelk::MaterialAsset* m) {
  if (m == nullptr || !m->technique_set.index || *m->technique_set.index >= zone.assets.size()) return {};
  return drelk::asset_name(zone.assets[*m->technique_set.index]);
}

// Leading commas are trimmed first, so ",$name" counts too. The map lookups below do not load
// images with such names.
bool dollar_image(std::string_view name) { return textures::trim_leading_commas(name).starts_with("$"); }

}  // namespace

std::vector<std::optional<Placement>> world_brush_placements(const drelk::Zone& map_zone,
                                                            const drelk::GfxWorldAsset& gfx) {
  // Indexed by brush-model number. An empty slot means that nothing places the model, and its
  // surfaces are then left out of the groups.
  std::vector<std::optional<Placement>> table(gfx.models.size());
  if (table.empty()) return table;
  // Model 0 is the world itself and stays at the identity; the empty-table return above keeps this
  // access in range.
  table[0] = Placement{};
  for (const auto& e : map_entities(map_zone)) {
    // The same exclusions as brush_model_is_kept, but applied to entities of any class name that
    // carry a brush model.
    if (e.contains("script_gameobjectname")) continue;
    if (e.contains("script_exploder") || e.contains("script_prefab_exploder")) {
      const auto name = drelk::ent_get(e, "targetname");
      if (name && (*name == "exploder" || *name == "exploderchunk")) continue;
    }
    const auto model = drelk::ent_get(e, "model");
    if (!model) continue;
    const auto m = brush_model_number(*model);
    // The first entity to name a model wins; later ones are skipped, as are model 0 and numbers
    // past the table.
    if (!m || *m == 0 || *m >= table.size() || table[*m]) continue;
    Placement p;
    // Without an origin the translation keeps its default, yet the angles still apply.
    if (auto o = drelk::ent_origin(e)) p.translation = models::game_pos_to_engine(*o);
    const auto a = drelk::ent_angles(e);
    p.rotation = models::angles_to_quat(a[0], a[1], a[2]);
    table[*m] = p;
  }
  if (const auto* clip = first_asset<drelk::ClipMapAsset>(map_zone)) {
    for (const auto& d : dyn_entity_brush_placements(*clip)) {
      // Dynamic entities only fill slots that no map entity has claimed.
      if (d.brush_model >= table.size() || table[d.brush_model]) continue;
      table[d.brush_model] = Placement{d.position, d.rotation};
    }
  }
  return table;
}

std::vector<std::uint16_t> surface_brush_models(const drelk::GfxWorldAsset& gfx) {
  // Surfaces that no model claims stay with model 0, the world.
  std::vector<std::uint16_t> out(gfx.surfaces.size(), 0);
  for (std::size_t i = 0; i < gfx.models.size(); ++i) {
    const auto& m = gfx.models[i];
    if (m.surface_count == 0 || m.first_surface >= out.size()) continue;
    // The sum is made in size_t so it cannot wrap in a narrower type, then cut to the surface
    // count: first 10 and count 5 among 12 surfaces covers 10 and 11.
    const std::size_t end = std::min<std::size_t>(out.size(), std::size_t{m.first_surface} + m.surface_count);
    // Where ranges overlap, the later model takes the surface.
    for (std::size_t s = m.first_surface; s < end; ++s) out[s] = static_cast<std::uint16_t>(i);
  }
  return out;
}

SurfaceGroups group_world_surfaces(const drelk::GfxWorldAsset& gfx, std::span<const std::uint16_t> surface_model,
                                   std::span<const std::optional<Placement>> placements, bool world_lights) {
  SurfaceGroups groups;
  for (std::size_t s = 0; s < gfx.surfaces.size(); ++s) {
    const auto& surf = gfx.surfaces[s];
    if (!surf.material.index) continue;
    // A surface beyond the owner list counts as part of the world model.
    const std::size_t m = s < surface_model.size() ? surface_model[s] : 0;
    // This also drops the surfaces of separately kept models that have no placement, since the
    // split happens after grouping.
    if (m >= placements.size() || !placements[m]) continue;
    // With world lights off every surface gets light 0, so light indices no longer split groups.
    const std::uint8_t light = world_lights ? surf.primary_light_index : 0;
    groups[{*surf.material.index, surf.lightmap_index, surf.reflection_probe_index, light}].push_back(s);
  }
  return groups;
}

SurfaceGroups merge_probe_groups(const drelk::GfxWorldAsset& gfx, SurfaceGroups groups) {
  // One merged group: triangle totals by probe, which decide the winner, and the surfaces of all
  // its probes.
  struct Merge {
    std::map<std::uint8_t, std::uint64_t> triangles;
    std::vector<std::size_t> surfaces;
  };
  std::map<std::tuple<std::size_t, std::uint8_t, std::uint8_t>, Merge> merged;
  for (auto& [key, list] : groups) {
    auto& [material, lightmap, probe, light] = key;
    // The key without its probe, so groups that differ only in probe meet here.
    Merge& m = merged[{material, lightmap, light}];
    std::uint64_t tris = 0;
    for (std::size_t s : list) tris += gfx.surfaces[s].tri_count;
    // Weighs a probe by triangles, not by surfaces, so one large surface can outweigh many small
    // ones.
    m.triangles[probe] += tris;
    m.surfaces.insert(m.surfaces.end(), list.begin(), list.end());
  }
  SurfaceGroups out;
  for (auto& [key, m] : merged) {
    std::pair<std::uint64_t, std::uint8_t> best{0, 0};
    bool any = false;
    for (const auto& [probe, tris] : m.triangles) {
      // Pairs compare by triangle count first and probe index second. With 300 triangles on probe
      // 2 and 120 on probe 5 the whole group uses probe 2; at 300 each it uses probe 5.
      const std::pair<std::uint64_t, std::uint8_t> c{tris, probe};
      if (!any || c > best) best = c;
      any = true;
    }
    auto& [material, lightmap, light] = key;
    out[{material, lightmap, best.second, light}] = std::move(m.surfaces);
  }
  return out;
}

eng::Mesh world_group_mesh(const drelk::GfxWorldAsset& gfx, std::span<const std::size_t> surfaces,
                           std::span<const std::uint16_t> surface_model,
                           std::span<const std::optional<Placement>> placements) {
  eng::Mesh mesh;
  std::vector<std::uint32_t> indices;
  // Maps a world vertex to its slot in this mesh. Vertices are shared across all the surfaces of
  // the call, so one used twice is stored once, with the placement of the surface that reached it
  // first.
  std::unordered_map<std::size_t, std::uint32_t> seen;
  for (std::size_t s : surfaces) {
    const auto& surf = gfx.surfaces[s];
    // Stays at the identity when the surface has no owner or the owner has no placement; empty
    // spans therefore give a mesh in the model's own frame.
    Placement place;
    if (s < surface_model.size() && surface_model[s] < placements.size() && placements[surface_model[s]])
      place = *placements[surface_model[s]];
    // Negative offsets are raised to 0 before the cast, which would otherwise turn them into huge
    // values.
    const std::size_t base = static_cast<std::size_t>(std::max(surf.base_index, 0));
    const std::size_t first = static_cast<std::size_t>(std::max(surf.first_vertex, 0));
    const std::size_t n = 3 * std::size_t{surf.tri_count};
    // Skips the whole surface if its index range runs past the buffer: base 6 with 2 triangles
    // needs at least 12 indices.
    if (base + n > gfx.indices.size()) continue;
    for (std::size_t t = 0; t < n; t += 3) {
      // Stored indices count from the surface's first vertex, so 4 with a first vertex of 100
      // means vertex 104.
      const std::size_t v[3] = {first + gfx.indices[base + t], first + gfx.indices[base + t + 1],
                                first + gfx.indices[base + t + 2]};
      // All three corners are checked before any is added, so a bad triangle leaves no stray
      // vertices behind.
      if (v[0] >= gfx.vertices.size() || v[1] >= gfx.vertices.size() || v[2] >= gfx.vertices.size()) continue;
      for (std::size_t k : v) {
        // The size is read before the push below, so it is the slot the new vertex will take.
        // Every attribute array must grow by one in the same block, or slots and attributes drift
        // apart.
        auto [it, added] = seen.try_emplace(k, static_cast<std::uint32_t>(mesh.positions.size()));
        if (added) {
          const drelk::WorldVertex& wv = gfx.vertices[k];
          mesh.positions.push_back(place.rotation * models::game_pos_to_engine(wv.position) + place.translation);
          // A normal without length becomes zero, while such a tangent falls back to the x axis.
          mesh.normals.push_back(unpack(wv.normal, place.rotation).value_or(glm::vec3(0)));
          const glm::vec3 t3 = unpack(wv.tangent, place.rotation).value_or(glm::vec3(1, 0, 0));
          // The fourth component holds the handedness; a sign of 0 counts as positive.
          mesh.tangents.emplace_back(t3, wv.binormal_sign < 0 ? -1.0f : 1.0f);
          mesh.uv0.emplace_back(wv.tex_coord[0], wv.tex_coord[1]);
          mesh.uv1.emplace_back(wv.lmap_coord[0], wv.lmap_coord[1]);
          // Colour bytes are blue, green, red, alpha.
          mesh.colors.emplace_back(srgb_byte(wv.color[2]), srgb_byte(wv.color[1]), srgb_byte(wv.color[0]),
                                   static_cast<float>(wv.color[3]) / 255.0f);
        }
        indices.push_back(it->second);
      }
    }
  }
  mesh.indices = std::move(indices);
  return mesh;
}

namespace {

// The surface groups of the world model, and those of the brush models that
// keep entities of their own, by (group key, brush model).
struct SplitGroups {
  SurfaceGroups world;
  // The brush model is part of the key because two models may share a material yet need separate
  // meshes under separate parents.
  std::map<std::pair<GroupKey, std::uint16_t>, std::vector<std::size_t>> brush;
};

SplitGroups split_brush_model_groups(const SurfaceGroups& all, std::span<const std::uint16_t> surface_model,
                                     const BrushModelSet& separate) {
  SplitGroups out;
  for (const auto& [key, list] : all) {
    for (std::size_t s : list) {
      // No range test is needed: the owner list is as long as the surface list from which these
      // indices come.
      const std::uint16_t m = surface_model[s];
      if (separate.contains(m)) out.brush[{key, m}].push_back(s);
      else out.world[key].push_back(s);
    }
  }
  return out;
}

// The log line of the group counts; the number of groups.
std::size_t log_group_counts(const SurfaceGroups& world_groups) {
  // Sets count distinct values, so these totals show how many groups exist only because of the
  // lightmap or the probe.
  std::set<std::pair<std::size_t, std::uint8_t>> pairs;
  std::set<std::size_t> mats;
  for (const auto& [key, list] : world_groups) {
    pairs.insert({std::get<0>(key), std::get<1>(key)});
    mats.insert(std::get<0>(key));
  }
  eng::log::info_to("tarnwick::world", "world groups: {} (material, lightmap, probe), {} (material, lightmap), {} materials",
                    world_groups.size(), pairs.size(), mats.size());
  return world_groups.size();
}

// The world's root entity and one child entity per separate brush model.
struct WorldEntities {
  eng::Entity root;
  std::unordered_map<std::uint16_t, eng::Entity> brush_models;
};

WorldEntities spawn_root_and_brush_models(eng::Commands& commands, const BrushModelSet& separate,
                                          std::span<const std::optional<Placement>> placements) {
  WorldEntities out;
  out.root = commands.spawn(eng::Name{"world"}, eng::Transform{}, eng::Visibility::Inherited).id();
  for (std::uint64_t m : separate) {
    // A separate model without a placement still gets an entity, at the identity.
    Placement p = m < placements.size() && placements[m] ? *placements[m] : Placement{};
    eng::Transform tf;
    tf.translation = p.translation;
    tf.rotation = p.rotation;
    // The ids are kept so that the group entities spawned later can be made children of their
    // brush model.
    out.brush_models[static_cast<std::uint16_t>(m)] =
        commands
            .spawn(eng::Name{fmt::format("brush model *{}", m)}, ScriptBrushPart{m}, tf, eng::Visibility::Inherited,
                   eng::ChildOf{out.root})
            .id();
  }
  return out;
}

// What every group's material and mesh are made from, and what the groups
// add up to: the materials made once per group key, the opaque world
// triangles the shadow proxy gathers, the report's counts.
class GroupSpawner {
 public:
  // Mostly references and spans, so the caller's groups, placements, entities and report must
  // outlive the spawner.
  struct Inputs {
    eng::Commands& commands;
    content::Content& content;
    const drelk::Zone& zone;
    const drelk::GfxWorldAsset& gfx;
    std::span<const OptImage> lightmaps;
    std::span<const OptImage> probes;
    WorldStores& stores;
    LoadLighting lighting;
    bool sorrel_map = false;
    bool showcase = false;
    bool engine_lightmap = false;
    OptImage sky;
    std::span<const OptImage> primary_maps;
    std::span<const drelk::ComPrimaryLight> primary_lights;
    std::span<const std::uint16_t> surface_model;
    std::span<const std::optional<Placement>> placements;
    const WorldEntities& entities;
    WorldBuildReport& report;
  };

  // The height-map reference binds either to the store handed in or to this object's own member;
  // in the second case the maps live only as long as the spawner.
  explicit GroupSpawner(Inputs in)
      : in_(in), height_maps_(in.stores.height_maps ? *in.stores.height_maps : own_height_maps_) {}

  // One group: its material (made on the first group of its key), its mesh
  // and its entity under the root or its brush model.
  void spawn(const GroupKey& key, const std::vector<std::size_t>& surfaces, std::optional<std::uint16_t> brush);

  // The opaque world triangles as one unlit caster on the shadow layer.
  void spawn_shadow_proxy();

 private:
  using CachedMaterial = std::pair<WorldMaterialHandle, bool>;  // handle, alpha mode is opaque

  OptImage load(std::string_view name, bool srgb) {
    return textures::load_game_texture(in_.content.texture_cache, name, srgb, in_.content.archives.get(),
                                       in_.stores.images);
  }
  // An image missing from the store counts as having no mip levels.
  std::uint32_t mip_count(const eng::Handle<eng::Image>& h) const {
    const eng::Image* img = in_.stores.images.get(h.id());
    return img ? img->mip_levels : 0;
  }
  // The group key's world material, made from the converted standard one
  // with its maps and world parameters.
  CachedMaterial make_material(const GroupKey& key, const std::vector<std::size_t>& surfaces,
                               const content::ConvertedMaterial& converted, const OptImage& lightmap,
                               const OptImage& probe);
  // The group's mesh goes into the shadow proxy's triangles.
  void add_to_shadow_proxy(const eng::Mesh& mesh);

  Inputs in_;
  // World and brush groups with an equal key share an entry. Choices that depend on surfaces, such
  // as the flatness test for parallax, are thus settled by the first group of that key.
  std::map<GroupKey, CachedMaterial> material_cache_;
  std::optional<std::string> matlog_ = base::env_text("TARNWICK_MATLOG");
  // The value "1" forces this on; with any other value, or none, the tunable decides.
  bool upscaled_ = [] {
    if (const auto v = base::env_text("TARNWICK_UPSCALED"); v && *v == "1") return true;
    return tune::get(textures::tunable::kUpscaleOn) > 0.5f;
  }();
  // Positions and indices of all gathered meshes in one pair of buffers, emptied when the proxy is
  // made.
  std::vector<glm::vec3> proxy_positions_;
  std::vector<std::uint32_t> proxy_indices_;
  // The app's rebuilt height maps, or this build's own when it was handed none.
  ParallaxHeightMaps own_height_maps_;
  ParallaxHeightMaps& height_maps_;
};

GroupSpawner::CachedMaterial GroupSpawner::make_material(const GroupKey& key, const std::vector<std::size_t>& surfaces,
                                                         const content::ConvertedMaterial& converted,
                                                         const OptImage& lightmap, const OptImage& probe) {
  const auto [m, l, p, q] = key;
  const drelk::MaterialAsset* zm = material_at(in_.zone, m);
  const std::string tech = technique_name(in_.zone, zm);
  const eng::StandardMaterial* stored = in_.stores.materials.get(converted.material->id());
  // A copy, so changes made for this group do not reach the stored standard material, which other
  // groups may use.
  eng::StandardMaterial base = stored ? *stored : eng::StandardMaterial{};
  const eng::AlphaModeKind alpha = stored ? base.alpha_mode.kind : eng::AlphaModeKind::Opaque;
  auto name_of = [&](content::TextureRole::Kind k) {
    return content::material_texture_image_name(*in_.content.zones, 0, m, content::TextureRole{k, 0});
  };
  OptImage normal;
  // The normal map's name names derived images only when that map itself was kept.
  std::optional<std::string> kept_normal_name;
  if (auto n = name_of(content::TextureRole::Kind::Normal); n && !dollar_image(*n)) {
    // Loaded as linear data, since a normal map holds directions and not colours.
    normal = load(*n, false);
    if (normal) kept_normal_name = std::string(textures::trim_leading_commas(*n));
  }
  const auto colour_name = name_of(content::TextureRole::Kind::Color);
  // Only for a material left without a normal map: colour image "wall" leads to "wall.gen_n".
  if (upscaled_ && !normal && colour_name)
    normal = load(std::string(textures::trim_leading_commas(*colour_name)) + ".gen_n", false);
  // The height map and its parallax scale: an upscaled ".height" image, or
  // in showcase mode one rebuilt from the normal map.
  OptImage height;
  float parallax = 0.0f;
  const bool opaque = alpha == eng::AlphaModeKind::Opaque;
  // Opaque, large and flat groups only, and only while the parallax tunable is above 0, so other
  // groups never look for a height image.
  if (upscaled_ && normal && opaque && std::max(tune::get(tunable::kUpscaleParallax), 0.0f) > 0.0f &&
      group_is_large_and_flat(in_.gfx, surfaces)) {
    // The height image follows the map that was really used: a kept normal "brick_n" leads to
    // "brick_n.height", a generated one to the colour image's name.
    std::optional<std::string> base_name = kept_normal_name;
    if (!base_name && colour_name) base_name = std::string(textures::trim_leading_commas(*colour_name));
    // The scale is set only once the image has loaded; otherwise it stays 0.
    if (base_name)
      if ((height = load(*base_name + ".height", false))) parallax = std::max(tune::get(tunable::kUpscaleParallax), 0.0f);
  }
  // Runs only if no height image was found above. It leaves the parallax scale at 0, and
  // TARNWICK_POM set to "0" turns it off.
  if (!height && normal && opaque && in_.showcase) {
    const auto pom = base::env_text("TARNWICK_POM");
    if (auto n = name_of(content::TextureRole::Kind::Normal); n && !(pom && *pom == "0"))
      height = rebuilt_height_map(height_maps_, std::string(textures::trim_leading_commas(*n)),
                                  in_.content.archives.get(), in_.stores.images);
  }
  OptImage specular;
  // Unlike the normal and height maps, this one is loaded as sRGB.
  if (auto n = name_of(content::TextureRole::Kind::Specular); n && !dollar_image(*n)) specular = load(*n, true);

  WorldParamsInputs wp;
  wp.showcase = in_.showcase;
  wp.zone = &in_.zone;
  wp.material = zm;
  wp.technique_set = tech;
  // The flags report what was loaded, not what the material names, so a failed load counts as no
  // map.
  wp.normal_map = normal.has_value();
  wp.specular_map = specular.has_value();
  wp.lightmap = lightmap.has_value();
  wp.probe_cube = probe.has_value();
  wp.probe_mips = probe ? mip_count(*probe) : 0;
  wp.sky_cube = in_.sky.has_value();
  wp.probe_index = p;
  wp.primary_light = q;
  wp.lightmap_index = l;
  wp.primary_light_maps = in_.primary_maps;
  wp.gfx_world = &in_.gfx;
  wp.primary_lights = in_.primary_lights;
  wp.alpha_mode = alpha;
  wp.parallax_scale = parallax;
  wp.lighting_flag = in_.lighting.rebaked;
  wp.sun_live = in_.lighting.sun_live;
  wp.sorrel_map = in_.sorrel_map;
  wp.material_class = in_.lighting.material_class;
  wp.harnak_sun = in_.lighting.harnak_sun;
  // Extra textures go through the same loader, and so the same texture cache, as the maps above.
  wp.load_texture = [this](std::string_view name, bool srgb) { return load(name, srgb); };
  wp.mip_count = [this](const eng::Handle<eng::Image>& h) { return mip_count(h); };
  FilledWorldParams filled = fill_world_params(wp);

  WorldLighting ext;
  ext.params = filled.params;
  if (normal) ext.normal_map = *normal;
  if (specular) ext.specular_map = *specular;
  if (lightmap) ext.lightmap = *lightmap;
  // The group's own probe comes first, and the sky cube stands in only when there is none.
  if (probe) ext.reflection_probe = *probe;
  else if (in_.sky) ext.reflection_probe = *in_.sky;
  if (filled.detail_map) ext.detail_map = *filled.detail_map;
  if (filled.primary_map) ext.primary_map = *filled.primary_map;
  if (height) ext.height_map = *height;
  // Materials are kept per lightmap (it is part of the group key), so the
  // standard part carries the group's lightmap as the engine's lightmap:
  // whole texture, plain sampling.
  if (lightmap && in_.engine_lightmap) base.lightmap_texture = *lightmap;
  // The base material is moved away here, so every change to it has to come before this line.
  WorldMaterialHandle h = in_.stores.world_materials.add(make_world_material(std::move(base), ext, in_.stores.shared));
  ++in_.report.materials;
  return {h, alpha == eng::AlphaModeKind::Opaque};
}

void GroupSpawner::add_to_shadow_proxy(const eng::Mesh& mesh) {
  // Taken before the append, so the mesh's indices can be shifted past what is already there:
  // after 100 positions, index 0 becomes 100.
  const auto offset = static_cast<std::uint32_t>(proxy_positions_.size());
  proxy_positions_.insert(proxy_positions_.end(), mesh.positions.begin(), mesh.positions.end());
  // Expects 32-bit indices, which world_group_mesh always stores; std::get throws for any other
  // kind.
  for (std::uint32_t i : std::get<std::vector<std::uint32_t>>(mesh.indices)) proxy_indices_.push_back(i + offset);
}

void GroupSpawner::spawn(const GroupKey& key, const std::vector<std::size_t>& surfaces,
                         std::optional<std::uint16_t> brush) {
  const auto [m, l, p, q] = key;
  const drelk::MaterialAsset* zm = material_at(in_.zone, m);
  const std::string mat_name = zm ? zm->name : std::string();
  const std::string tech = technique_name(in_.zone, zm);
  const bool water = tech.starts_with("wc_water");
  // The standard material first: a group it cannot make, the sky's and
  // the showcase's hidden ones are not drawn.
  const content::ConvertedMaterial converted = content::convert_zone_material(
      in_.content, 0, m, in_.stores.materials, in_.stores.images, in_.stores.records.materials);
  // One bad material costs only its own group, and the warning says how many surfaces are missing.
  if (!converted.material) {
    eng::log::log_to(eng::log::Level::Warn, "tarnwick::world", "world material {} not drawn: ({}), {} surfaces", mat_name,
                     tech, surfaces.size());
    return;
  }
  // Leaves before the mesh is made, so the sky adds neither to the counts nor to the shadow proxy.
  if (converted.is_sky) return;
  if (in_.showcase && (mat_name.find("water_mud_murkiness") != std::string::npos ||
                       mat_name.find("hdrportal") != std::string::npos))
    return;
  // An index past the list means no lightmap.
  const OptImage lightmap = l < in_.lightmaps.size() ? in_.lightmaps[l] : OptImage{};
  // Probe 0 also counts as none, so such groups can fall back to the sky cube.
  const OptImage probe = p > 0 && p < in_.probes.size() ? in_.probes[p] : OptImage{};
  if (matlog_ && !matlog_->empty() && mat_name.find(*matlog_) != std::string::npos)
    eng::log::info_to("tarnwick::world", "matlog world: {} lightmap {} ({}) probe {} ({}), {} surfaces", mat_name, l,
                      lightmap.has_value(), p, probe.has_value(), surfaces.size());
  // Looked up first so that make_material, which loads textures and counts the material, runs only
  // on a miss.
  auto cached = material_cache_.find(key);
  if (cached == material_cache_.end())
    cached = material_cache_.emplace(key, make_material(key, surfaces, converted, lightmap, probe)).first;
  const WorldMaterialHandle material = cached->second.first;
  const WorldMaterial* wm = in_.stores.world_materials.get(material.id());
  const eng::AlphaModeKind alpha = wm ? wm->standard.alpha_mode.kind : eng::AlphaModeKind::Opaque;

  // The mesh: brush-model groups keep the model's own frame.
  static const std::vector<std::optional<Placement>> kIdentity;
  // A brush group is built without placements because its parent entity already carries the
  // transform; using both would apply it twice.
  eng::Mesh mesh = brush ? world_group_mesh(in_.gfx, surfaces, {}, kIdentity)
                         : world_group_mesh(in_.gfx, surfaces, in_.surface_model, in_.placements);
  const std::size_t index_count = mesh.index_count();
  // Happens when every surface or triangle was rejected. The material has been made and counted by
  // then, but no draw is.
  if (index_count == 0) return;
  in_.report.triangles += index_count / 3;
  in_.report.draws += 1;
  std::optional<MapWater> water_box;
  if (water) {
    // Starts from a real vertex, which exists because the mesh has indices. The box is in the
    // mesh's frame, so for a brush group it is relative to the model.
    MapWater b{mesh.positions[0], mesh.positions[0]};
    for (const auto& v : mesh.positions) b.min = glm::min(b.min, v), b.max = glm::max(b.max, v);
    water_box = b;
  }
  // Must precede the move of the mesh below. Brush groups stay out, since their entities can move
  // and the proxy's triangles are fixed.
  if (!brush && alpha == eng::AlphaModeKind::Opaque) add_to_shadow_proxy(mesh);
  auto mesh_handle = in_.stores.meshes.add(std::move(mesh));
  eng::Entity parent = in_.entities.root;
  if (brush) {
    // Stays with the root if the brush model has no entity.
    if (auto it = in_.entities.brush_models.find(*brush); it != in_.entities.brush_models.end()) parent = it->second;
  }
  auto ec = in_.commands.spawn(eng::Name{mat_name}, eng::Mesh3d{mesh_handle}, eng::ExtendedMaterial3d{material},
                               eng::ChildOf{parent});
  if (water_box) ec.insert(*water_box);
  // Opaque groups cast through the proxy instead. Masked ones keep casting for themselves, as the
  // untextured proxy would fill their holes. Blended ones are in neither set and cast no shadow.
  if (!brush && alpha != eng::AlphaModeKind::Mask) ec.insert(ShadowViaProxy{}, eng::NotShadowCaster{});
}

void GroupSpawner::spawn_shadow_proxy() {
  // With no opaque world triangles there is no proxy, and the report's flag is not set here.
  if (proxy_indices_.empty()) return;
  eng::Mesh proxy;
  proxy.positions = std::move(proxy_positions_);
  // Placeholder normals, one per position; the material is unlit, so they do not shade anything.
  proxy.normals.assign(proxy.positions.size(), glm::vec3(0, 1, 0));
  proxy.indices = std::move(proxy_indices_);
  auto h = models::add_mesh_with_bounds(in_.stores.meshes, in_.stores.records.boxes, std::move(proxy));
  eng::StandardMaterial caster;
  caster.unlit = true;
  // Both faces are drawn, so triangles cast whichever way they face the light.
  caster.cull_mode = eng::CullMode::None;
  auto mh = in_.stores.materials.add(std::move(caster));
  in_.commands.spawn(eng::Name{"world shadow caster"}, eng::Mesh3d{h}, eng::MeshMaterial3d{mh},
                     eng::RenderLayers::layer(2), eng::ChildOf{in_.entities.root});
  in_.report.shadow_proxy = true;
}

}  // namespace

WorldBuildReport build_world(eng::Commands& commands, content::Content& content, std::span<const OptImage> lightmaps,
                             std::span<const OptImage> probes, WorldStores stores, LoadLighting lighting,
                             bool sorrel_map, BrushModelOwners brush_owners, bool showcase, bool prefetch_textures) {
  // Filled in through a reference by the spawner, so it is complete only after the proxy has been
  // spawned.
  WorldBuildReport report;
  const drelk::Zone& zone = content.zone(0);
  const drelk::GfxWorldAsset& gfx = gfx_world_of(content);
  // The engine's own lightmap term beside the world material's lightmap slot.
  const bool engine_lightmap = lighting.harnak_sun || base::env_present("TARNWICK_ENGINELIGHTMAP");

  // The sky cube (showcase only).
  OptImage sky;
  if (showcase) sky = textures::material_cube_texture(zone, sorrel_map, content.archives.get(), stores.images);
  // Placements, surface owners, the separate brush models.
  const auto placements = world_brush_placements(zone, gfx);
  const auto surface_model = surface_brush_models(gfx);
  // Chosen before grouping, because these models need their own entities and must stay out of the
  // merged world groups.
  const BrushModelSet separate = static_brush_models(*content.zones, brush_owners);
  // World lights and their visibility maps.
  const bool lights_on = world_lights_enabled();
  std::vector<OptImage> primary_maps;
  if (lights_on) primary_maps = content::primary_lightmap_textures(gfx.lightmaps, zone.assets, stores.images);
  // Stays empty when the zone has no such asset; lights are then still part of the group key if
  // enabled.
  std::span<const drelk::ComPrimaryLight> primary_lights;
  if (const auto* com = first_asset<drelk::ComWorldAsset>(zone)) primary_lights = com->lights;

  // Grouping, split off the separate brush models, then the probe merge.
  SplitGroups groups =
      split_brush_model_groups(group_world_surfaces(gfx, surface_model, placements, lights_on), surface_model, separate);
  // Merging after the split keeps the triangles of separate brush models from swaying the probe
  // choice. Brush groups keep their own probes, and the switch keeps the world's apart too.
  if (!base::env_present("TARNWICK_PROBESPLIT")) groups.world = merge_probe_groups(gfx, std::move(groups.world));
  report.world_groups = log_group_counts(groups.world);

  // Must run before any group is spawned, since the groups take these entities as parents.
  const WorldEntities entities = spawn_root_and_brush_models(commands, separate, placements);
  GroupSpawner spawner({.commands = commands,
                        .content = content,
                        .zone = zone,
                        .gfx = gfx,
                        .lightmaps = lightmaps,
                        .probes = probes,
                        .stores = stores,
                        .lighting = lighting,
                        .sorrel_map = sorrel_map,
                        .showcase = showcase,
                        .engine_lightmap = engine_lightmap,
                        .sky = sky,
                        .primary_maps = primary_maps,
                        .primary_lights = primary_lights,
                        .surface_model = surface_model,
                        .placements = placements,
                        .entities = entities,
                        .report = report});
  if (prefetch_textures) {
    // Every group's textures are read and decoded at once, in parallel;
    // the conversions below then find them cached.
    std::vector<std::size_t> group_materials;
    // A material shared by several groups is listed once for each of them.
    for (const auto& [key, list] : groups.world) group_materials.push_back(std::get<0>(key));
    for (const auto& [bk, list] : groups.brush) group_materials.push_back(std::get<0>(bk.first));
    content::prefetch_material_textures(content, 0, group_materials, stores.images);
  }
  // World groups go first, so where a brush group has the same key it reuses the material made for
  // the world group.
  for (const auto& [key, list] : groups.world) spawner.spawn(key, list, std::nullopt);
  for (const auto& [bk, list] : groups.brush) spawner.spawn(bk.first, list, bk.second);
  // Comes after both loops, because it moves the gathered triangles out and later ones would be
  // missing.
  spawner.spawn_shadow_proxy();

  eng::log::info_to("tarnwick::world", "world geometry: {} triangles in {} draws", report.triangles, report.draws);
  // Without a world model no surface is placed, so nothing of the world is drawn: say so.
  if (gfx.models.empty())
    eng::log::log_to(eng::log::Level::Warn, "tarnwick::world", "world geometry: the world asset has no models; nothing drawn");
  return report;
}

}  // namespace world
