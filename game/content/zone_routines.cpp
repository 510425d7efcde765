/*
 * Resolves references between zones, finds the images behind materials, and turns lightmaps,
 * reflection probes and packed tangents into engine data. A link is an index into the records of
 * its own zone, so it must be looked up in the list it came from; a leading comma in a name marks
 * a record that stands for one in another zone. Missing or unusable data mostly comes back as an
 * empty optional, while record indices passed in by the caller are asserted.
 */
#include "game/content/zone_routines.hpp"

#include "game/dev/list_filters.hpp"

#include "game/content/content.hpp"
#include "game/textures/texture_cache.hpp"

#include <bit>
#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/panic.hpp"
#include "base/utf8.hpp"

namespace content {

namespace {

// Both indices are asserted, zone first, since the second check already reads that zone.
const drelk::ZoneAsset& record_at(ZoneList zones, std::size_t zone, std::size_t record) {
  TW_ASSERT(zone < zones.size());
  TW_ASSERT(record < zones[zone].assets.size());
  return zones[zone].assets[record];
}

// The linked record as a T, or null when the link is empty, points past the list or leads to
// another type. The empty test has to come first because the index is dereferenced right after it.
template <class T>
const T* linked(std::span<const drelk::ZoneAsset> records, const drelk::AssetLink& link) {
  if (link.empty() || *link.index >= records.size()) return nullptr;
  return ::drelk::asset_if<T>(&records[*link.index].value);
}

// Follows a record named ",foo" to the record "foo" of another zone. Zones are tried in list
// order, and one whose "foo" has another type or is not accepted is passed over. The input
// position comes back unchanged when the record is no reference or nothing fits, so the caller
// always gets a usable position.
template <class T, class Accept>
RecordRef resolve_ref(ZoneList zones, std::size_t zone, std::size_t record, Accept&& accept) {
  const auto* v = ::drelk::asset_if<T>(&record_at(zones, zone, record).value);
  if (v == nullptr || v->name.empty() || v->name[0] != ',') return {zone, record};
  const std::string_view wanted = std::string_view(v->name).substr(1);
  for (std::size_t i = 0; i < zones.size(); ++i) {
    // The reference's own zone is left out; the target is expected elsewhere.
    if (i == zone) continue;
    auto found = drelk::zone_find_asset(zones[i], wanted);
    if (!found) continue;
    if (const auto* t = ::drelk::asset_if<T>(&zones[i].assets[*found].value); t && accept(*t)) return {i, *found};
  }
  return {zone, record};
}

// Drops all leading commas, not just one: ",,a" gives "a", and a name of commas alone gives an
// empty view. The view points into the argument's characters.
std::string_view without_commas(std::string_view name) {
  const std::size_t n = name.find_first_not_of(',');
  return n == std::string_view::npos ? std::string_view() : name.substr(n);
}

// The image name of the material's first texture, when that texture links an image.
std::optional<std::string_view> first_texture_image(std::span<const drelk::ZoneAsset> records,
                                                    const drelk::MaterialAsset& m) {
  return material_texture_image(records, m.textures);
}

}  // namespace

// A model without levels of detail is not accepted as a target, so the search goes on to a later
// zone that has the real geometry.
RecordRef resolve_model_ref(ZoneList zones, std::size_t zone, std::size_t record) {
  return resolve_ref<drelk::XModelAsset>(zones, zone, record, [](const drelk::XModelAsset& m) { return !m.lods.empty(); });
}
RecordRef resolve_model_ref_bake(std::span<const drelk::Zone> zones, std::size_t zone, std::size_t record) {
  return resolve_model_ref(zones, zone, record);
}
// Any material of the wanted name will do, so the first zone holding one wins.
RecordRef resolve_material_ref(ZoneList zones, std::size_t zone, std::size_t record) {
  return resolve_ref<drelk::MaterialAsset>(zones, zone, record, [](const drelk::MaterialAsset&) { return true; });
}

// Returns an owned string, so the result does not depend on the records staying alive.
std::string asset_name_trimmed(std::span<const drelk::ZoneAsset> records, std::size_t index) {
  TW_ASSERT(index < records.size());
  return std::string(without_commas(drelk::asset_name(records[index])));
}

// Semantics outside the listed ones keep their number in the role, so 7 becomes Other with 7 and
// is labelled "Other(7)".
TextureRole TextureRole::of(std::uint8_t semantic) {
  using K = Kind;
  switch (semantic) {
    case 1: return {K::Function, 0};
    case 2: return {K::Color, 0};
    case 5: return {K::Normal, 0};
    case 8: return {K::Specular, 0};
    case 11: return {K::Water, 0};
    default: return {K::Other, semantic};
  }
}

std::string role_label(TextureRole role) {
  switch (role.kind) {
    case TextureRole::Kind::Function: return "Function";
    case TextureRole::Kind::Color: return "Color";
    case TextureRole::Kind::Normal: return "Normal";
    case TextureRole::Kind::Specular: return "Specular";
    case TextureRole::Kind::Water: return "Water";
    case TextureRole::Kind::Other: return fmt::format("Other({})", role.other);
  }
  return {};
}

// Looks at the first texture only, whatever its role; a later texture is not tried when that link
// fails. The view returned points into the image record and lasts no longer than it.
std::optional<std::string_view> material_texture_image(std::span<const drelk::ZoneAsset> records,
                                                       std::span<const drelk::MaterialTexture> textures) {
  if (textures.empty()) return std::nullopt;
  if (const auto* img = linked<drelk::ImageAsset>(records, textures.front().image)) return std::string_view(img->name);
  return std::nullopt;
}

// The first texture with the role decides: if its link leads to no image, the result is empty even
// when a later texture has the same role.
std::optional<std::string> material_texture_image_name(ZoneList zones, std::size_t zone, std::size_t record,
                                                       TextureRole role) {
  const auto* m = drelk::asset_if<drelk::MaterialAsset>(&record_at(zones, zone, record).value);
  if (m == nullptr) return std::nullopt;
  for (const drelk::MaterialTexture& t : m->textures) {
    if (TextureRole::of(t.semantic) != role) continue;
    if (const auto* img = linked<drelk::ImageAsset>(zones[zone].assets, t.image)) return img->name;
    return std::nullopt;
  }
  return std::nullopt;
}

// One label per texture in the same order, such as "Color:wall", with "?" for the name when the
// link leads to no image.
std::vector<std::string> material_texture_labels(std::span<const drelk::ZoneAsset> records,
                                                 std::span<const drelk::MaterialTexture> textures) {
  std::vector<std::string> out;
  out.reserve(textures.size());
  for (const drelk::MaterialTexture& t : textures) {
    const auto* img = linked<drelk::ImageAsset>(records, t.image);
    out.push_back(role_label(TextureRole::of(t.semantic)) + ":" + (img ? img->name : std::string("?")));
  }
  return out;
}

// Adds to an index that may already hold other zones. Keys are lower-cased names and an existing
// key is kept, so the zone indexed first wins. References are skipped, as their images belong to
// the zone that defines them.
void index_material_images(IconImageIndex& index, const drelk::Zone& zone) {
  for (const drelk::ZoneAsset& a : zone.assets) {
    const auto* m = drelk::asset_if<drelk::MaterialAsset>(&a.value);
    if (m == nullptr || m->name.starts_with(",") || m->textures.empty()) continue;
    auto image = first_texture_image(zone.assets, *m);
    if (!image) continue;
    index.try_emplace(base::to_ascii_lower(m->name), std::string(*image));
  }
}

namespace {
// Builds a fresh index from one record list. Unlike index_material_images, a later material of the
// same lower-cased name replaces the earlier one. The filter sees the name before lower-casing, so
// its prefixes match by exact case.
template <class Accept>
IconImageIndex collect_icons(std::span<const drelk::ZoneAsset> records, Accept&& accept) {
  IconImageIndex index;
  for (const drelk::ZoneAsset& a : records) {
    const auto* m = drelk::asset_if<drelk::MaterialAsset>(&a.value);
    if (m == nullptr || m->name.empty() || m->name[0] == ',' || !accept(std::string_view(m->name))) continue;
    auto image = first_texture_image(records, *m);
    if (!image) continue;
    index.insert_or_assign(base::to_ascii_lower(m->name), std::string(*image));
  }
  return index;
}
}  // namespace

IconImageIndex collect_hud_icon_images(std::span<const drelk::ZoneAsset> records) {
  return collect_icons(records, [](std::string_view n) {
    return n.starts_with("hud_icon_") || n.starts_with("killicon") || n.starts_with("scope_overlay");
  });
}

IconImageIndex collect_weapon_icon_images(std::span<const drelk::ZoneAsset> records) {
  return collect_icons(records, [](std::string_view n) { return n.starts_with("weapon_"); });
}

// Empty links are left out, so positions in the result need not match positions in links. An index
// past the records is asserted here, where linked would give null. Repeated links give repeated
// names.
std::vector<std::string> referenced_asset_names(std::span<const drelk::ZoneAsset> records,
                                                std::span<const drelk::AssetLink> links) {
  std::vector<std::string> out;
  for (const drelk::AssetLink& l : links) {
    if (l.empty()) continue;
    TW_ASSERT(*l.index < records.size());
    out.push_back(drelk::asset_name(records[*l.index]));
  }
  return out;
}

// Names are compared whole, a leading comma included. The seen set is not added to, so two records
// sharing an unseen name both stay, in input order.
std::vector<std::size_t> filter_unseen_asset_names(ZoneList zones, std::size_t zone,
                                                   std::span<const std::size_t> records,
                                                   const std::unordered_set<std::string>& seen) {
  std::vector<std::size_t> out;
  for (std::size_t r : records)
    if (!seen.contains(drelk::asset_name(record_at(zones, zone, r)))) out.push_back(r);
  return out;
}

// For each named model in the zone, finds which other zones its referenced materials live in. With
// material_zone holding "foo" under "mp_a", a material ",foo" adds "mp_a" unless own_name is
// "mp_a". A zone is added once per matching material, so the result can hold duplicates.
std::vector<std::string> referenced_material_zones(const drelk::Zone& zone,
                                                   std::span<const std::vector<std::string>> items,
                                                   const std::unordered_map<std::string, std::string>& material_zone,
                                                   std::string_view own_name) {
  std::vector<std::string> out;
  for (const auto& names : items)
    for (const std::string& name : names) {
      auto found = drelk::zone_find_asset(zone, name);
      if (!found) continue;
      const auto* model = drelk::asset_if<drelk::XModelAsset>(&zone.assets[*found].value);
      if (model == nullptr) continue;
      for (const drelk::AssetLink& link : model->materials) {
        const auto* m = linked<drelk::MaterialAsset>(zone.assets, link);
        if (m == nullptr || !m->name.starts_with(",")) continue;
        // The map is keyed by the plain name, so the one leading comma is cut off.
        auto it = material_zone.find(m->name.substr(1));
        if (it != material_zone.end() && it->second != own_name) out.push_back(it->second);
      }
    }
  return out;
}

// Zones come out in the order of names. The first failed load ends the run with its error, and the
// zones read before it are dropped.
base::Result<std::vector<drelk::Zone>> collect_grenmark_zones(
    std::span<const std::string> names, const std::function<base::Result<drelk::Zone>(std::string_view)>& load) {
  std::vector<drelk::Zone> out;
  out.reserve(names.size());
  for (const std::string& n : names) out.push_back(TW_TRY(load(n)));
  return out;
}

namespace {
// An image record can exist without pixel data; treating that as null lets the callers below read
// pixels after one check.
const drelk::ImageAsset* image_with_pixels(std::span<const drelk::ZoneAsset> records, const drelk::AssetLink& link) {
  const auto* img = linked<drelk::ImageAsset>(records, link);
  return img && img->pixels ? img : nullptr;
}
}  // namespace

// The result has one slot per entry, so a lightmap index stays valid for it; an entry that cannot
// be used leaves an empty slot instead of shifting the rest.
std::vector<std::optional<ImageHandle>> primary_lightmap_textures(std::span<const drelk::WorldLightmap> entries,
                                                                  std::span<const drelk::ZoneAsset> records,
                                                                  eng::Assets<eng::Image>& images) {
  std::vector<std::optional<ImageHandle>> out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const drelk::ImageAsset* img = image_with_pixels(records, entries[i].primary);
    if (img == nullptr) {
      out.emplace_back();
      continue;
    }
    if (img->pixels->format != 50) {
      spdlog::warn("primary lightmap {}: format {}, not L8", i, img->pixels->format);
      out.emplace_back();
      continue;
    }
    // One byte per pixel. The product is taken in size_t so that large sides do not overflow a
    // narrower type.
    const std::size_t n = std::size_t{img->width} * img->height;
    if (img->pixels->data.size() < n || n == 0) {
      out.emplace_back();
      continue;
    }
    eng::Image e;
    e.format = eng::ImageFormat::R8Unorm;
    e.width = img->width;
    e.height = img->height;
    // Only the first n bytes are copied; any data after the top image is left behind, as the image
    // declares no further levels.
    e.data.assign(img->pixels->data.begin(), img->pixels->data.begin() + static_cast<std::ptrdiff_t>(n));
    out.emplace_back(images.add(std::move(e)));
  }
  return out;
}

// Keeps one slot per entry like the primary maps, but with four bytes per pixel. Another format
// leaves an empty slot without a warning; data that is too short is logged.
std::vector<std::optional<ImageHandle>> secondary_lightmap_textures(std::span<const drelk::WorldLightmap> entries,
                                                                    std::span<const drelk::ZoneAsset> records,
                                                                    eng::Assets<eng::Image>& images) {
  std::vector<std::optional<ImageHandle>> out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const drelk::ImageAsset* img = image_with_pixels(records, entries[i].secondary);
    if (img == nullptr || img->pixels->format != 21) {
      out.emplace_back();
      continue;
    }
    const std::size_t expected = std::size_t{img->width} * img->height * 4;
    if (img->pixels->data.size() < expected) {
      spdlog::warn("lightmap {}: {} bytes, expected {}", i, img->pixels->data.size(), expected);
      out.emplace_back();
      continue;
    }
    if (expected == 0) {
      out.emplace_back();
      continue;
    }
    eng::Image e;
    e.format = eng::ImageFormat::Bgra8Unorm;
    e.width = img->width;
    e.height = img->height;
    e.data.assign(img->pixels->data.begin(), img->pixels->data.begin() + static_cast<std::ptrdiff_t>(expected));
    out.emplace_back(images.add(std::move(e)));
  }
  return out;
}

// Bytes of a cube map with a full mip chain, four bytes per pixel and six faces. Width 4 has
// levels of side 4, 2 and 1: (16 + 4 + 1) * 4 = 84 bytes a face, 504 in all, with levels set to 3.
// Width 0 counts as one level of side 1. The levels pointer may be null.
std::uint64_t reflection_probe_bytes(std::uint32_t width, std::uint32_t* levels) {
  const std::uint32_t s = std::max<std::uint32_t>(width, 1);
  const auto n = static_cast<std::uint32_t>(std::bit_width(s));  // floor(log2(s)) + 1
  std::uint64_t sum = 0;
  for (std::uint32_t k = 0; k < n; ++k) {
    // The square is taken in 64 bits, so wide probes do not overflow.
    const std::uint64_t side = std::max<std::uint32_t>(width >> k, 1);
    sum += side * side * 4;
  }
  if (levels) *levels = n;
  return 6 * sum;
}

std::vector<std::optional<ImageHandle>> reflection_probe_textures(std::span<const drelk::ReflectionProbe> entries,
                                                                  std::span<const drelk::ZoneAsset> records,
                                                                  eng::Assets<eng::Image>& images) {
  std::vector<std::optional<ImageHandle>> out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const drelk::ImageAsset* img = image_with_pixels(records, entries[i].image);
    // Width 0 is turned away here because reflection_probe_bytes would still report a size for it.
    if (img == nullptr || img->pixels->format != 21 || img->width == 0) {
      out.emplace_back();
      continue;
    }
    std::uint32_t levels = 0;
    const std::uint64_t expected = reflection_probe_bytes(img->width, &levels);
    if (img->pixels->data.size() < expected) {
      spdlog::warn("reflection probe {}: {} bytes, expected {}", i, img->pixels->data.size(), expected);
      out.emplace_back();
      continue;
    }
    eng::Image e;
    e.format = eng::ImageFormat::Bgra8Unorm;
    // Faces are square, so only the width is used and the record's height is not consulted.
    e.width = e.height = img->width;
    e.layers = 6;
    e.mip_levels = levels;
    e.cube = true;
    // The bytes are copied in their stored order, with the size covering every face and level
    // declared above; anything beyond is cut off.
    e.data.assign(img->pixels->data.begin(), img->pixels->data.begin() + static_cast<std::ptrdiff_t>(expected));
    out.emplace_back(images.add(std::move(e)));
  }
  return out;
}

// Unpacks one tangent per vertex, in order, as a unit vector with the handedness sign in w.
std::vector<glm::vec4> unpack_vertex_tangents(std::span<const drelk::PackedVertex> vertices) {
  std::vector<glm::vec4> out(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const std::uint32_t p = vertices[i].tangent;
    const float b0 = float(p & 0xFF), b1 = float((p >> 8) & 0xFF), b2 = float((p >> 16) & 0xFF),
                b3 = float(p >> 24);
    // The top byte scales the other three. At 63 the scale is 255 / 32385 = 1/127, so the bytes
    // 254, 127, 127 give (1, 0, 0).
    const float scale = (b3 + 192.0f) / 32385.0f;
    // Outside axes (x, y, z) become (x, z, -y).
    float x = (b0 - 127.0f) * scale, y = (b2 - 127.0f) * scale, z = -(b1 - 127.0f) * scale;
    const float len = std::sqrt(x * x + y * y + z * z);
    const float inv = 1.0f / len;
    // Three bytes of 127 give a zero vector, which has no direction; the x axis stands in so that
    // no infinity or NaN reaches the mesh.
    if (len == 0.0f || !std::isfinite(inv) || !(inv > 0.0f)) {
      x = 1.0f, y = 0.0f, z = 0.0f;
    } else {
      x *= inv, y *= inv, z *= inv;
    }
    // A binormal sign of exactly zero counts as positive, so w is always 1 or -1.
    out[i] = {x, y, z, vertices[i].binormal_sign < 0.0f ? -1.0f : 1.0f};
  }
  return out;
}

// Commas are stripped from the records' names but not from the wanted one, so pass it without a
// leading comma, in exact case. The first material that matches settles the result, even when it
// yields no image.
std::optional<ImageHandle> load_material_image_by_name(Content& ctx, std::string_view material,
                                                       eng::Assets<eng::Image>& images) {
  if (!ctx.zones) return std::nullopt;
  for (const drelk::Zone& zone : *ctx.zones)
    for (const drelk::ZoneAsset& a : zone.assets) {
      const auto* m = drelk::asset_if<drelk::MaterialAsset>(&a.value);
      if (m == nullptr || without_commas(m->name) != material) continue;
      for (const drelk::MaterialTexture& t : m->textures) {
        // Textures with an empty link are passed over; the first one that has a link is the one
        // loaded.
        if (t.image.empty()) continue;
        const auto* img = linked<drelk::ImageAsset>(zone.assets, t.image);
        if (img == nullptr) return std::nullopt;
        return textures::load_game_texture(ctx.texture_cache, img->name, true, ctx.archives.get(), images);
      }
      return std::nullopt;
    }
  return std::nullopt;
}

// Gives the target the same side record as the source, replacing one it already has. Null infos or
// an unknown source changes nothing.
void copy_material_info(MaterialInfos* infos, eng::AssetId source, eng::AssetId target) {
  if (!infos) return;
  auto it = infos->table.find(source);
  if (it == infos->table.end()) return;
  // Copied out first, so the insertion does not read from an entry of the table it is changing.
  MaterialInfo copy = it->second;
  infos->table.insert_or_assign(target, std::move(copy));
}

// Fields are the name, the key, then five integers; further fields are ignored. Fewer than seven
// fields, an empty key or integers that do not parse give no row. The key is lower-cased for
// lookup while the name keeps its case and may be empty.
std::optional<AttributeRow> parse_attribute_row(std::span<const std::string> fields) {
  if (fields.size() < 7 || fields[1].empty()) return std::nullopt;
  AttributeRow row;
  auto values = dev::attribute_row_ints(fields.subspan(2, 5));
  if (!values) return std::nullopt;
  for (std::size_t i = 0; i < 5; ++i) row.values[i] = (*values)[i];
  row.name = fields[0];
  row.key = base::to_ascii_lower(fields[1]);
  return row;
}

}  // namespace content
