/*
 * Converts loaded textures into the renderer's images and registers them as image assets. Both
 * load functions hand the shared texture loaders a callback that runs to_engine_image and adds the
 * result to the assets, which yields the handle. For the sky, material_cube_texture gets the image
 * name from the map zone through sky_cube_image_name and passes it to load_cube_texture.
 */
#include "game/textures/engine_image.hpp"

#include <algorithm>

#include "game/textures/texture_cache.hpp"

namespace textures {
namespace {

eng::ImageFormat engine_format(TextureFormat f) {
  switch (f) {
    case TextureFormat::Rgba8Unorm: return eng::ImageFormat::Rgba8Unorm;
    case TextureFormat::Rgba8UnormSrgb: return eng::ImageFormat::Rgba8Srgb;
    case TextureFormat::Bc1RgbaUnorm: return eng::ImageFormat::Bc1Unorm;
    case TextureFormat::Bc1RgbaUnormSrgb: return eng::ImageFormat::Bc1Srgb;
    case TextureFormat::Bc2RgbaUnorm: return eng::ImageFormat::Bc2Unorm;
    case TextureFormat::Bc2RgbaUnormSrgb: return eng::ImageFormat::Bc2Srgb;
    case TextureFormat::Bc3RgbaUnorm: return eng::ImageFormat::Bc3Unorm;
    case TextureFormat::Bc3RgbaUnormSrgb: return eng::ImageFormat::Bc3Srgb;
  }
  // Reached only for a value that matches no case. With no default label, compilers can warn when
  // a new format lacks a case.
  return eng::ImageFormat::Rgba8Unorm;
}

eng::AddressMode engine_address(AddressMode m) {
  // Modes other than Repeat become ClampToEdge.
  return m == AddressMode::Repeat ? eng::AddressMode::Repeat : eng::AddressMode::ClampToEdge;
}
eng::FilterMode engine_filter(FilterMode m) {
  return m == FilterMode::Nearest ? eng::FilterMode::Nearest : eng::FilterMode::Linear;
}

}  // namespace

eng::Image to_engine_image(const CpuImage& in) {
  eng::Image out;
  out.format = engine_format(in.format);
  out.width = in.width;
  out.height = in.height;
  out.mip_levels = in.mip_levels;
  out.layers = in.layers;
  out.cube = in.cube_view;
  // When the source asks for the engine default, out.sampler keeps the values eng::Image starts
  // with.
  if (!in.sampler.engine_default) {
    out.sampler.address_u = engine_address(in.sampler.u);
    out.sampler.address_v = engine_address(in.sampler.v);
    out.sampler.address_w = engine_address(in.sampler.w);
    out.sampler.mag_filter = engine_filter(in.sampler.mag);
    out.sampler.min_filter = engine_filter(in.sampler.min);
    out.sampler.mipmap_filter = engine_filter(in.sampler.mip);
    out.sampler.anisotropy = static_cast<float>(in.sampler.anisotropy);
  }
  // With a single layer both orders are the same bytes, so the data is copied unchanged.
  if (in.layers <= 1) {
    out.data = in.data;
    return out;
  }
  // Level-major (each level: every layer) to layer-major (each layer: every level).
  std::vector<std::uint64_t> level_bytes;
  std::uint64_t total = 0;
  for (std::uint32_t k = 0; k < in.mip_levels; ++k) {
    // Sizes are for one layer of one level, computed from the converted format. A 4 x 4 Rgba8 cube
    // with 3 levels has 64, 16 and 4 bytes, so 84 x 6 = 504 in total.
    level_bytes.push_back(eng::mip_level_bytes(out.format, in.width, in.height, k));
    total += level_bytes.back() * in.layers;
  }
  // This check must come before the reordering, whose offsets would run past the end of data that
  // is too short.
  if (total != in.data.size()) {
    out.data = in.data;  // the renderer's validation reports the mismatch
    return out;
  }
  out.data.reserve(in.data.size());
  for (std::uint32_t layer = 0; layer < in.layers; ++layer) {
    std::uint64_t level_start = 0;
    for (std::uint32_t k = 0; k < in.mip_levels; ++k) {
      // level_start is where level k begins with all its layers, and the second term steps to this
      // layer. In the 4 x 4 cube, layer 1 of level 1 starts at 384 + 16 = 400.
      const auto* src = in.data.data() + level_start + layer * level_bytes[k];
      out.data.insert(out.data.end(), src, src + level_bytes[k]);
      level_start += level_bytes[k] * in.layers;
    }
  }
  return out;
}

}  // namespace textures

namespace textures {

std::optional<ImageHandle> load_game_texture(GameTextureCache& cache, std::string_view name, bool srgb,
                                             const drelk::QzdArchiveSet* archives, eng::Assets<eng::Image>& images) {
  // The callback holds images by reference, so it must not be kept beyond this call.
  return load_game_texture(cache, name, srgb, archives, [&](CpuImage img) -> std::optional<ImageHandle> {
    return images.add(to_engine_image(img));
  });
}

std::optional<ImageHandle> load_cube_texture(std::string_view name, bool sorrel, const drelk::QzdArchiveSet* archives,
                                             eng::Assets<eng::Image>& images) {
  // The explicit template argument selects the generic loader, not this function again.
  return load_cube_texture<ImageHandle>(name, sorrel, archives, [&](CpuImage img) -> std::optional<ImageHandle> {
    return images.add(to_engine_image(img));
  });
}

}  // namespace textures

namespace textures {

std::optional<std::string> sky_cube_image_name(const drelk::Zone& map_zone) {
  for (const auto& a : map_zone.assets) {
    const auto* world = drelk::asset_if<drelk::GfxWorldAsset>(&a.value);
    if (world == nullptr) continue;
    const auto& link = world->sky_image.index;
    // The first world asset decides: an unset or out-of-range link ends the search without trying
    // later ones. The bounds check must precede the indexing below.
    if (!link || *link >= map_zone.assets.size()) return std::nullopt;
    const auto* image = std::get_if<drelk::ImageAsset>(&map_zone.assets[*link].value);
    // The link may point at an asset of another kind, for which get_if gives null.
    if (image == nullptr) return std::nullopt;
    return image->name;
  }
  return std::nullopt;
}

std::optional<ImageHandle> material_cube_texture(const drelk::Zone& map_zone, bool sorrel,
                                                 const drelk::QzdArchiveSet* archives,
                                                 eng::Assets<eng::Image>& images) {
  auto name = sky_cube_image_name(map_zone);
  // Without a sky image name the loader is not called.
  if (!name) return std::nullopt;
  return load_cube_texture(*name, sorrel, archives, images);
}

}  // namespace textures
