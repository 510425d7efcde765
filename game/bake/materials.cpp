/*
 * Decides whether a zone's material blocks light and, if so, keeps its colour map as plain RGBA.
 * bake_material_albedo follows a placeholder to the zone that defines it, looks in the cache, then
 * judges by name and state word before it decodes a texture. The shared state is MaterialCache:
 * answers hold indexes into materials, to which entries are appended and not removed here. A
 * texture that cannot be read is no error; the material is kept without one.
 */
#include "game/bake/materials.hpp"

#include <fmt/format.h>

#include "base/bytes.hpp"
#include "drelk/qzd/archive.hpp"
#include "drelk/qzi/bc.hpp"

namespace bake {
namespace {

// Zone in the upper 32 bits, asset in the lower: (2, 5) gives 0x200000005.
std::uint64_t key_of(std::size_t zone, std::size_t asset) { return (std::uint64_t(zone) << 32) | std::uint64_t(asset); }

std::string_view strip_commas(std::string_view s) {
  while (!s.empty() && s.front() == ',') s.remove_prefix(1);
  return s;
}

std::optional<RgbaImage> colour_map(const MaterialCache& cache, std::size_t zone, const drelk::MaterialAsset& m) {
  if (m.textures.empty() || !cache.archives) return std::nullopt;
  const drelk::MaterialTexture* tex = &m.textures.front();
  for (const auto& t : m.textures)
    if (t.semantic == 1) {
      tex = &t;
      break;
    }
  // Image indexes count in the material's own zone, so zone must be the resolved one, not the
  // placeholder's.
  const auto& assets = cache.zones[zone].assets;
  if (!tex->image.index || *tex->image.index >= assets.size()) return std::nullopt;
  const auto* image = drelk::asset_if<drelk::ImageAsset>(&assets[*tex->image.index].value);
  if (!image) return std::nullopt;
  const std::string_view name = strip_commas(image->name);
  if (!name.empty() && name.front() == '$') return std::nullopt;
  auto bytes = drelk::qzd_read_file(*cache.archives, fmt::format("images/{}.qzi", name));
  if (!bytes || !*bytes) return std::nullopt;
  auto parsed = drelk::parse_qzi(**bytes);
  if (!parsed) return std::nullopt;
  const std::size_t level = material_mip_level(parsed->width, parsed->height, parsed->levels.size());
  auto rgba = dxt_decode_rgba8(*parsed, level, 0);
  if (!rgba) return std::nullopt;
  return *std::move(rgba);
}

}  // namespace

bool name_is_not_solid(std::string_view name) {
  return name.find("sky") != std::string_view::npos || name.starts_with("wc_water") ||
         name.find("effect") != std::string_view::npos || name.find("falloff") != std::string_view::npos;
}

StateClass classify_state_word(std::uint64_t w) {
  StateClass c;
  // The first mask tests bits 4 and 5 of the second state word. A low byte of 0x12 excuses the
  // 0x700 bits: 0x112 stays solid, 0x111 does not.
  if ((w & 0x3000000000ull) != 0 || ((w & 0x700) != 0 && (w & 0xFF) != 0x12)) {
    c.solid = false;
    return c;
  }
  c.alpha_tested = (w & 0x800) == 0 && (w & 0x3000) != 0;
  // 0x1000 tests at 0.01, 0x2000 at 0.5; with 0x800 also set the cutoff is filled in but
  // alpha_tested stays false.
  c.cutoff = (w & 0x3000) == 0x1000 ? 0.01f : 0.5f;
  c.two_sided = (w & 0xC000) == 0x4000;
  return c;
}

std::size_t material_mip_level(std::uint32_t width, std::uint32_t height, std::size_t levels) {
  if (levels == 0) return 0;
  const std::uint32_t m = std::max(width, height);
  // 1024 x 512 with 11 levels goes 1024, 512, 256 and gives level 2; with two levels the last, 1,
  // is taken. A shift by 32 or more is undefined, so it counts as 0.
  for (std::size_t i = 0; i + 1 < levels; ++i)
    if ((i >= 32 ? 0u : (m >> i)) <= 256) return i;
  return levels - 1;
}

MaterialAnswer bake_material_albedo(MaterialCache& cache, std::size_t zone, std::size_t asset) {
  // A placeholder (",name") stands for the material another zone defines.
  if (zone < cache.zones.size() && asset < cache.zones[zone].assets.size()) {
    const auto& value = cache.zones[zone].assets[asset].value;
    if (drelk::asset_if<drelk::MaterialAsset>(&value)) {
      const std::string& listed = drelk::asset_name(value);
      if (!listed.empty() && listed.front() == ',') {
        for (std::size_t z = 0; z < cache.zones.size(); ++z) {
          if (z == zone) continue;
          auto found = drelk::zone_find_asset(cache.zones[z], std::string_view(listed).substr(1));
          if (found && drelk::asset_if<drelk::MaterialAsset>(&cache.zones[z].assets[*found].value)) {
            zone = z;
            asset = *found;
            break;
          }
        }
      }
    }
  }
  // Keyed after the redirect, so placeholders in several zones share one entry in materials.
  const std::uint64_t key = key_of(zone, asset);
  if (auto it = cache.answers.find(key); it != cache.answers.end()) return it->second;
  MaterialAnswer answer;
  const drelk::MaterialAsset* m = nullptr;
  if (zone < cache.zones.size() && asset < cache.zones[zone].assets.size())
    m = drelk::asset_if<drelk::MaterialAsset>(&cache.zones[zone].assets[asset].value);
  if (m && !name_is_not_solid(m->name)) {
    std::uint64_t word = 0;
    bool found = false;
    // The first of these slots with a usable entry decides. Failing that, the first state pair is
    // used, and with no pairs at all the word stays 0, which classifies as solid and one-sided.
    for (std::size_t slot : {7u, 8u, 4u, 5u}) {
      const std::uint8_t idx = m->state_bits_entry[slot];
      if (idx != 255 && idx < m->state_bits.size()) {
        word = std::uint64_t(m->state_bits[idx].first) | (std::uint64_t(m->state_bits[idx].second) << 32);
        found = true;
        break;
      }
    }
    if (!found && !m->state_bits.empty())
      word = std::uint64_t(m->state_bits[0].first) | (std::uint64_t(m->state_bits[0].second) << 32);
    const StateClass c = classify_state_word(word);
    if (c.solid) {
      BakeMaterial bm{m->name, colour_map(cache, zone, *m), c.alpha_tested, c.cutoff, c.two_sided};
      cache.materials.push_back(std::move(bm));
      answer = {true, static_cast<std::uint32_t>(cache.materials.size() - 1)};
    }
  }
  // Refusals are stored too, so a material that is not solid is judged once.
  cache.answers.emplace(key, answer);
  return answer;
}

base::Result<RgbaImage> dxt_decode_rgba8(const drelk::QziImage& image, std::size_t level, std::size_t face) {
  if (level >= image.levels.size()) return base::fail("image level missing");
  const auto& bytes = image.levels[level];
  const std::size_t faces = image.is_cube() ? 6 : 1;
  // A cube level holds its six faces back to back in equal parts: 600 bytes make 100 per face.
  const std::size_t face_size = bytes.size() / faces;
  if (face >= faces) return base::fail("image face missing");
  const std::span<const std::uint8_t> data(bytes.data() + face * face_size, face_size);
  const std::uint32_t w = std::max<std::uint32_t>(level >= 32 ? 0 : image.width >> level, 1);
  const std::uint32_t h = std::max<std::uint32_t>(level >= 32 ? 0 : image.height >> level, 1);
  RgbaImage out;
  out.width = w;
  out.height = h;
  std::optional<drelk::BcFormat> bc;
  switch (image.format) {
    case drelk::QziFormat::Dxt1: bc = drelk::BcFormat::Bc1; break;
    case drelk::QziFormat::Dxt3: bc = drelk::BcFormat::Bc2; break;
    case drelk::QziFormat::Dxt5: bc = drelk::BcFormat::Bc3; break;
    default: break;
  }
  if (!bc) {
    // The slice is wrapped as a one-level image of the already reduced size, so the decoder is
    // asked for level 0.
    drelk::QziImage single;
    single.width = w;
    single.height = h;
    single.format = image.format;
    single.levels = {std::vector<std::uint8_t>(data.begin(), data.end())};
    auto rgba = drelk::qzi_level_to_rgba(single, 0);
    if (!rgba || rgba->size() < std::size_t(w) * h * 4) return base::fail("image format not decodable");
    rgba->resize(std::size_t(w) * h * 4);
    out.pixels = *std::move(rgba);
    return out;
  }
  // Blocks cover 4 x 4 pixels and round up: 10 x 6 needs 3 x 2 = 6 blocks, 48 bytes for Bc1.
  // Surplus bytes after them are ignored.
  const std::size_t need = std::size_t((w + 3) / 4) * ((h + 3) / 4) * drelk::bc_block_bytes(*bc);
  if (face_size < need) return base::fail("image level too short");
  auto rgba = drelk::bc_decode_to_rgba(*bc, w, h, data.first(need));
  if (!rgba) return std::unexpected(rgba.error());
  out.pixels = *std::move(rgba);
  return out;
}

}  // namespace bake
