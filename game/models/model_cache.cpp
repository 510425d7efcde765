/*
 * Looks a model up by name, builds its plain form on a miss, and then tries to replace each part
 * with one that has tangents and a normal-mapped material copy. A part that cannot be dressed
 * keeps its base mesh and material, so a bad image or material costs only the extra detail.
 * Decoded images are shared between surfaces through the cache, and the block decoder below works
 * on plain bytes without it.
 */
#include "game/models/model_cache.hpp"

#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"

#include "base/panic.hpp"
#include "drelk/qzd/archive.hpp"
#include "drelk/qzi/qzi.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/render/image.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_routines.hpp"
#include "game/models/model_mesh.hpp"

namespace models {
namespace {


std::uint8_t unit_to_byte(float v) {
  const float scaled = std::round(v * 255.0f);  // halves away from zero
  return static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

// Every failure, from absent archives to an unsupported format, ends as none, which the caller
// stores under the image name. The result is a linear format because the bytes are vector
// components, not colours.
std::optional<eng::Handle<eng::Image>> load_qzi_image(std::string_view image, const content::Content& zones,
                                                      eng::Assets<eng::Image>& images) {
  if (!zones.archives) return std::nullopt;
  auto bytes = drelk::qzd_read_file(*zones.archives, "images/" + std::string(image) + ".qzi");
  if (!bytes || !*bytes) return std::nullopt;
  auto qzi = drelk::parse_qzi(**bytes);
  if (!qzi || qzi->format != drelk::QziFormat::Dxt5 || qzi->levels.empty()) return std::nullopt;
  auto rgba = decode_dxt5_normal(qzi->levels[0], qzi->width, qzi->height);
  if (!rgba) return std::nullopt;
  eng::Image out;
  out.format = eng::ImageFormat::Rgba8Unorm;
  out.width = qzi->width;
  out.height = qzi->height;
  out.data = std::move(*rgba);
  return images.add(std::move(out));
}

// `zone` is the zone holding the model, whose asset list the material references index; `surface`
// counts from the start of the model's surfaces, not from its first lod.
struct Surface {
  const drelk::XModelAsset* model;
  std::size_t zone, surface;
};

// The surface's normal-map image name, when its material has one.
std::optional<const drelk::MaterialAsset*> surface_material(const content::Content& zones, const Surface& s) {
  const auto& m = *s.model;
  // None means there is no usable reference, and a null pointer means the reference led to no
  // material; the caller keeps the base part for both.
  if (s.surface >= m.materials.size() || m.materials[s.surface].empty()) return std::nullopt;
  const std::size_t ref = *m.materials[s.surface].index;
  if (ref >= zones.zone(s.zone).assets.size()) return std::nullopt;
  const auto [mz, ma] = content::resolve_material_ref(*zones.zones, s.zone, ref);
  if (mz >= zones.zone_count() || ma >= zones.zone(mz).assets.size()) return nullptr;
  return drelk::asset_if<drelk::MaterialAsset>(&zones.zone(mz).assets[ma].value);
}

// The technique index is relative to `zone`, so this must be the zone that owns `mat`, not the
// model's. A missing technique gives an empty name, which matches no search.
std::string technique_name(const content::Content& zones, std::size_t zone, const drelk::MaterialAsset& mat) {
  if (mat.technique_set.empty() || *mat.technique_set.index >= zones.zone(zone).assets.size()) return {};
  return drelk::asset_name(zones.zone(zone).assets[*mat.technique_set.index]);
}

// Finds the zone that owns a material record.
std::size_t owning_zone(const content::Content& zones, const drelk::MaterialAsset* mat, std::size_t fallback) {
  // Compares addresses, not names, so a material of the same name in another zone is not mistaken
  // for this one.
  for (std::size_t zi = 0; zi < zones.zone_count(); ++zi)
    for (const auto& a : zones.zone(zi).assets)
      if (drelk::asset_if<drelk::MaterialAsset>(&a.value) == mat) return zi;
  return fallback;
}

// Dressed pair, the base pair, or none for a dropped surface.
std::optional<ModelPart> dress_surface(ModelCache& cache, content::Content& zones, const Surface& s,
                                       const ModelPart& base, ModelAssets assets) {
  auto found = surface_material(zones, s);
  if (!found) return base;
  const drelk::MaterialAsset* mat = *found;
  if (!mat) return base;
  const std::size_t mz = owning_zone(zones, mat, s.zone);
  // Tested before the normal map is looked for, so such a surface is dropped even when it has
  // none.
  if (technique_name(zones, mz, *mat).find("cornea") != std::string::npos) return std::nullopt;
  const drelk::MaterialTexture* normal = nullptr;
  for (const auto& t : mat->textures)
    if (!t.image.empty() && t.semantic == 2 && t.name_start == 'n' && t.name_end == 'p') {
      normal = &t;
      break;
    }
  if (!normal || *normal->image.index >= zones.zone(mz).assets.size()) return base;
  const std::string image = drelk::asset_name(zones.zone(mz).assets[*normal->image.index]);
  // try_emplace leaves an empty entry for a new name, so a failed load is remembered as well as a
  // good one.
  auto [entry, fresh] = cache.normal_maps.try_emplace(image);
  if (fresh) entry->second = load_qzi_image(image, zones, assets.images);
  if (!entry->second) return base;
  const eng::StandardMaterial* base_material = assets.materials.get(base.material);
  if (!base_material) return base;
  auto mesh = surface_to_mesh(*s.model, s.surface, true);
  if (!mesh) return base;
  const auto& vertices = s.model->surfaces[s.surface].vertices;
  // Tangents are matched to vertices by index, so the mesh must still have one position per stored
  // vertex, in the same order.
  if (mesh->positions.size() != vertices.size()) base::panic("character mesh lost its vertices before its tangents");
  mesh->tangents = content::unpack_vertex_tangents(vertices);
  ModelPart out = base;
  out.mesh = add_mesh_with_bounds(assets.meshes, assets.records.boxes, std::move(*mesh));
  // Copied by value, so other parts using the base material keep their look.
  eng::StandardMaterial copy = *base_material;
  copy.normal_map_texture = *entry->second;
  out.material = assets.materials.add(std::move(copy));
  // Side records are keyed by material id, and the copy has a new one.
  content::copy_material_info(assets.records.materials, base.material.id(), out.material.id());
  return out;
}

}  // namespace

// Scales both channels to slopes x and y, then normalises (x, y, 1). Alpha and green 255 give
// slopes of 2, so w is 1/3 and the pixel is 213, 213, 170; alpha 130 gives an x slope of zero,
// stored as 128.
std::array<std::uint8_t, 4> normal_from_alpha_green(std::uint8_t alpha, std::uint8_t green) {
  const float x = static_cast<float>(alpha) / 255.0f * 4.08f - 2.08f;
  const float y = static_cast<float>(green) / 255.0f * 4.064516f - 2.064516f;
  const float w = 1.0f / std::sqrt(x * x + y * y + 1.0f);
  return {unit_to_byte(x * w * 0.5f + 0.5f), unit_to_byte(y * w * 0.5f + 0.5f), unit_to_byte(w * 0.5f + 0.5f), 255};
}

std::optional<std::vector<std::uint8_t>> decode_dxt5_normal(std::span<const std::uint8_t> blocks, std::uint32_t width,
                                                            std::uint32_t height) {
  if (width == 0 || height == 0 || width % 4 != 0 || height % 4 != 0) return std::nullopt;
  const std::uint64_t bx = width / 4, by = height / 4;
  // Bounds every block read below. An 8 by 4 image needs 2 blocks, 32 bytes; in 64 bits the
  // product cannot wrap for any 32-bit size.
  if (blocks.size() < bx * by * 16) return std::nullopt;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
  for (std::uint64_t j = 0; j < by; ++j)
    for (std::uint64_t i = 0; i < bx; ++i) {
      const std::uint8_t* b = blocks.data() + (j * bx + i) * 16;
      const int a0 = b[0], a1 = b[1];
      std::array<int, 8> ap{a0, a1};
      // The order of the endpoints picks the palette. 255 then 0 gives six blends between them,
      // index 7 being 255 / 7 = 36; 10 then 20 gives four blends, index 2 being 12, and leaves 6
      // and 7 for exact 0 and 255.
      if (a0 > a1) {
        for (int k = 1; k <= 6; ++k) ap[k + 1] = ((7 - k) * a0 + k * a1) / 7;
      } else {
        for (int k = 1; k <= 4; ++k) ap[k + 1] = ((5 - k) * a0 + k * a1) / 5;
        ap[6] = 0;
        ap[7] = 255;
      }
      std::uint64_t abits = 0;
      for (int k = 0; k < 6; ++k) abits |= std::uint64_t(b[2 + k]) << (8 * k);
      const auto green = [&](int at) {
        const int c = b[at] | (b[at + 1] << 8);
        // Widens the 6-bit green of a 5-6-5 colour to 8 bits with rounding: 32 becomes 130.
        return (((c >> 5) & 63) * 255 + 31) / 63;
      };
      const int g0 = green(8), g1 = green(10);
      // DXT5 colour blocks have four colours whatever the order of their endpoints, unlike the
      // alpha above.
      const std::array<int, 4> gp{g0, g1, (2 * g0 + g1) / 3, (g0 + 2 * g1) / 3};
      std::uint32_t gbits = b[12] | (b[13] << 8) | (b[14] << 16) | (std::uint32_t(b[15]) << 24);
      for (int p = 0; p < 16; ++p) {
        const auto px = normal_from_alpha_green(static_cast<std::uint8_t>(ap[(abits >> (3 * p)) & 7]),
                                                static_cast<std::uint8_t>(gp[(gbits >> (2 * p)) & 3]));
        // Pixels run row by row inside a block: pixel 6 of the second block in the top row lands
        // at x = 6, y = 1.
        const std::uint64_t x = i * 4 + p % 4, y = j * 4 + p / 4;
        std::copy(px.begin(), px.end(), out.begin() + static_cast<std::ptrdiff_t>((y * width + x) * 4));
      }
    }
  return out;
}

std::shared_ptr<const ZoneModel> build_zone_model(ModelCache& cache, content::Content& zones,
                                                          std::string_view name, const ZoneModel& base,
                                                          ModelAssets assets) {
  for (std::size_t zi = 0; zi < zones.zone_count(); ++zi)
    for (const auto& a : zones.zone(zi).assets) {
      const auto* m = drelk::asset_if<drelk::XModelAsset>(&a.value);
      if (!m || !base::iequals(m->name, name)) continue;
      if (m->lods.empty()) return nullptr;
      const std::size_t first = m->lods[0].first_surf, count = m->lods[0].surf_count;
      // Parts are paired with the first lod's surfaces by position, so the counts must agree. A
      // base that has already lost a cornea part is refused here.
      if (count != base.parts.size() || first + count > m->surfaces.size()) return nullptr;
      auto out = std::make_shared<ZoneModel>(base);
      out->parts.clear();
      for (std::size_t k = 0; k < count; ++k)
        if (auto part = dress_surface(cache, zones, {m, zi, first + k}, base.parts[k], assets)) out->parts.push_back(*part);
      return out;
    }
  // Reached only when no zone has the name; the first match decides, even if it fails above.
  return nullptr;
}

std::shared_ptr<const ZoneModel> model_cache_get_or_build(ModelCache& cache, content::Content& zones,
                                                                  std::string_view name, ModelAssets assets) {
  // The key is the exact spelling, while the zone search ignores case, so two spellings make two
  // entries.
  if (auto it = cache.models.find(std::string(name)); it != cache.models.end()) return it->second;
  auto model = spawn_zone_model(zones, name, assets);
  // Nothing is stored for a model that fails to build, so a later call tries again.
  if (!model) return nullptr;
  if (auto dressed = build_zone_model(cache, zones, name, *model, assets)) model = std::move(dressed);
  // Stores the plain model when dressing failed, so that is not repeated.
  cache.models.emplace(std::string(name), model);
  return model;
}

}  // namespace models
