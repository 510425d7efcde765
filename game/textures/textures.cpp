/*
 * Turns a texture name into pixel data with a format, mip levels and a sampler, leaving caching
 * and the engine's handles to the callers. A name starting with $ is answered by the built-in 1x1
 * images alone; other names try an upscaled file, if that is on, and then the archives. Cubes take
 * their own path through the archives, with an optional reorientation of their compressed faces.
 * The batch readers run the single reader on many threads, and a failure comes back as an empty
 * optional.
 */
#include "game/textures/textures.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/utf8.hpp"
#include "drelk/qzd/archive.hpp"
#include "drelk/qzi/qzi.hpp"
#include "game/dev/dev.hpp"
#include "game/textures/texture_requests.hpp"
#include "game/textures/tunables.hpp"
#include "game/tune/store.hpp"

namespace textures {
namespace {

// The default takes in every format besides the first two, so callers check that the image is
// block compressed before they use the result.
TextureFormat bc_format(drelk::QziFormat f, bool srgb) {
  switch (f) {
    case drelk::QziFormat::Dxt1: return srgb ? TextureFormat::Bc1RgbaUnormSrgb : TextureFormat::Bc1RgbaUnorm;
    case drelk::QziFormat::Dxt3: return srgb ? TextureFormat::Bc2RgbaUnormSrgb : TextureFormat::Bc2RgbaUnorm;
    default: return srgb ? TextureFormat::Bc3RgbaUnormSrgb : TextureFormat::Bc3RgbaUnorm;
  }
}

bool is_cube_or_volume(const drelk::QziImage& img) { return img.is_cube() || img.depth > 1; }

// Reverses the order of `count` fields of `bits` bits packed little-endian in `bytes`.
void reverse_rows(std::uint8_t* bytes, int byte_count, int bits, int count) {
  // The bytes are gathered into one 64-bit number, so byte_count may be at most 8 and bits must
  // stay below 64. With 6 bytes and 12 bits, fields 0, 1, 2, 3 come out as 3, 2, 1, 0.
  std::uint64_t v = 0;
  for (int i = 0; i < byte_count; ++i) v |= std::uint64_t{bytes[i]} << (8 * i);
  const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
  std::uint64_t out = 0;
  for (int r = 0; r < count; ++r) out |= ((v >> (bits * r)) & mask) << (bits * (count - 1 - r));
  for (int i = 0; i < byte_count; ++i) bytes[i] = static_cast<std::uint8_t>(out >> (8 * i));
}

}  // namespace

SamplerDesc game_texture_sampler(std::uint16_t filter) {
  SamplerDesc s;
  // Filter 0 picks the nearest mip level and anisotropy 1, the lowest value given out; 1 blends
  // mip levels with the same anisotropy, and 16 blends them with anisotropy 16.
  s.mip = filter == 0 ? FilterMode::Nearest : FilterMode::Linear;
  s.anisotropy = std::max<std::uint16_t>(filter, 1);
  return s;
}

SamplerDesc cube_texture_sampler() {
  SamplerDesc s;
  s.u = s.v = s.w = AddressMode::ClampToEdge;
  s.anisotropy = 1;
  return s;
}

// Levels are packed in order with no padding. A cube's level already holds its six faces, so the
// result has all faces of level 0 before those of level 1.
std::vector<std::uint8_t> concat_mip_data(const std::vector<std::vector<std::uint8_t>>& levels) {
  std::size_t total = 0;
  for (const auto& l : levels) total += l.size();
  std::vector<std::uint8_t> out;
  out.reserve(total);
  for (const auto& l : levels) out.insert(out.end(), l.begin(), l.end());
  return out;
}

std::vector<std::uint8_t> flip_bc_face_vertically(std::span<const std::uint8_t> face, std::uint32_t blocks_per_side,
                                                  std::uint32_t block_size, drelk::QziFormat format) {
  const std::size_t row = std::size_t{blocks_per_side} * block_size;
  std::vector<std::uint8_t> out(face.begin(), face.end());
  // A face too short for its block rows is returned as it came, since the loop would read past its
  // end.
  if (face.size() < row * blocks_per_side || block_size < 8) return out;
  for (std::uint32_t r = 0; r < blocks_per_side; ++r) {
    const std::uint8_t* src = face.data() + std::size_t{blocks_per_side - 1 - r} * row;
    std::uint8_t* dst = out.data() + std::size_t{r} * row;
    std::copy(src, src + row, dst);
    for (std::uint32_t b = 0; b < blocks_per_side; ++b) {
      std::uint8_t* block = dst + std::size_t{b} * block_size;
      // Reversing the block rows is not enough, because each 4x4 block also stores its own texel
      // rows from the top. The colour part ends in one index byte per row; Dxt3 has 16 bits of
      // alpha per row in its first 8 bytes, and Dxt5 has 12 bits per row after its two alpha end
      // points. The end points themselves belong to the whole block and stay put.
      std::reverse(block + block_size - 4, block + block_size);  // colour index rows
      if (format == drelk::QziFormat::Dxt3) reverse_rows(block, 8, 16, 4);
      if (format == drelk::QziFormat::Dxt5) reverse_rows(block + 2, 6, 12, 4);
    }
  }
  return out;
}

std::optional<CpuImage> builtin_texture(std::string_view name) {
  std::array<std::uint8_t, 4> px;
  if (name == "$identitynormalmap") px = {127, 127, 255, 255};
  else if (name == "$white") px = {255, 255, 255, 255};
  else if (name == "$black") px = {0, 0, 0, 255};
  else return std::nullopt;
  CpuImage img;
  img.width = img.height = 1;
  img.format = TextureFormat::Rgba8Unorm;  // linear whatever the colour space asked
  img.data.assign(px.begin(), px.end());
  img.sampler.engine_default = true;
  return img;
}

std::optional<CpuImage> qzi_to_texture(const drelk::QziImage& image, bool srgb, std::uint16_t filter) {
  if (image.levels.empty() || image.width == 0 || image.height == 0) return std::nullopt;
  CpuImage out;
  out.width = image.width;
  out.height = image.height;
  out.sampler = game_texture_sampler(filter);
  if (drelk::qzi_is_block_compressed(image.format)) {
    // Block data is passed on without decoding, so both sides must be whole blocks: 64 x 30 is
    // refused because 30 leaves 2 over.
    if (image.width % 4 != 0 || image.height % 4 != 0) return std::nullopt;
    out.format = bc_format(image.format, srgb);
    out.data = concat_mip_data(image.levels);
    out.mip_levels = static_cast<std::uint32_t>(image.levels.size());
    return out;
  }
  // Other formats are decoded to RGBA from level 0 alone; any smaller levels in the image are not
  // used.
  auto rgba = drelk::qzi_level_to_rgba(image, 0);
  if (!rgba || rgba->size() != std::size_t{image.width} * image.height * 4) return std::nullopt;
  out.format = srgb ? TextureFormat::Rgba8UnormSrgb : TextureFormat::Rgba8Unorm;
  out.data = std::move(*rgba);
  return out;
}

std::optional<CpuImage> qzi_to_cube_texture(drelk::QziImage image, bool sorrel) {
  const bool bc = drelk::qzi_is_block_compressed(image.format);
  if (sorrel && bc) {
    const std::uint32_t block = image.format == drelk::QziFormat::Dxt1 ? 8 : 16;
    for (std::size_t k = 0; k < image.levels.size(); ++k) {
      // Shifting a 32-bit width by 32 or more is undefined, hence the test on k, and small levels
      // stop at one texel. For a Dxt1 cube 64 wide, level 3 has side 8, so 2 x 2 blocks of 8 bytes
      // make 32 bytes per face, and the level needs 192 to be reordered.
      const std::uint32_t side = std::max<std::uint32_t>(k < 32 ? image.width >> k : 0, 1);
      const std::uint32_t b = (side + 3) / 4;
      const std::size_t face = std::size_t{b} * b * block;
      auto& level = image.levels[k];
      if (level.size() < 6 * face) continue;
      std::vector<std::vector<std::uint8_t>> faces;
      for (int f = 0; f < 6; ++f)
        faces.push_back(flip_bc_face_vertically(std::span(level).subspan(f * face, face), b, block, image.format));
      std::swap(faces[2], faces[3]);
      for (int f = 0; f < 6; ++f) std::copy(faces[f].begin(), faces[f].end(), level.begin() + f * face);
    }
  }
  // Only block-compressed cubes get through, and they are marked sRGB whatever the caller's use,
  // as there is no colour-space argument here.
  if (!image.is_cube() || !bc || image.levels.empty()) return std::nullopt;
  CpuImage out;
  out.width = image.width;
  out.height = image.height;
  out.layers = 6;
  out.format = bc_format(image.format, true);
  out.data = concat_mip_data(image.levels);
  out.mip_levels = static_cast<std::uint32_t>(image.levels.size());
  out.cube_view = true;
  out.sampler = cube_texture_sampler();
  return out;
}

void log_texture_not_found(std::string_view trimmed_name) { spdlog::debug("texture {} not found", trimmed_name); }

// The result is a view into the caller's text, which must outlive it; a name of commas alone
// becomes empty. The cached loaders use the trimmed name as key, so ",a" and "a" share an entry.
std::string_view trim_leading_commas(std::string_view name) {
  while (name.starts_with(',')) name.remove_prefix(1);
  return name;
}

UpscaleSource default_upscale_source() {
  UpscaleSource s;
  const auto env = base::env_text("TARNWICK_UPSCALED");
  // Either switch is enough: a variable set to something other than "1" does not override the
  // tunable.
  s.enabled = (env && *env == "1") || tune::get(tunable::kUpscaleOn) > 0.5f;
  if (s.enabled)
    s.find = [](const std::string& lower) -> std::optional<std::filesystem::path> {
      const auto& index = dev::upscaled_index();
      auto it = index.find(lower);
      if (it == index.end()) return std::nullopt;
      return it->second;
    };
  return s;
}

std::optional<CpuImage> read_game_texture(std::string_view name, bool srgb, const drelk::QzdArchiveSet* archives,
                                          const UpscaleSource& upscale, std::uint16_t filter) {
  if (name.starts_with('$')) return builtin_texture(name);
  if (upscale.enabled && upscale.find) {
    // The lookup uses the lower-case name, while the archive path below keeps the name as given.
    // An upscaled file that cannot be read, parsed or converted, or that is a cube or volume,
    // falls through to the archives.
    if (auto path = upscale.find(base::utf8_lower(name))) {
      auto bytes = base::read_file(*path);
      if (!bytes) {
        spdlog::warn("upscaled {}: {}", path->string(), bytes.error().to_string());
      } else if (auto img = drelk::parse_qzi(*bytes); !img) {
        spdlog::warn("upscaled {}: {}", path->string(), img.error().to_string());
      } else if (!is_cube_or_volume(*img)) {
        if (auto tex = qzi_to_texture(*img, srgb, filter)) return tex;
      }
    }
  }
  if (archives == nullptr) return std::nullopt;
  auto file = drelk::qzd_read_file(*archives, fmt::format("images/{}.qzi", name));
  if (!file || !*file) return std::nullopt;
  auto img = drelk::parse_qzi(**file);
  if (!img) {
    spdlog::warn("bad qzi {}: {}", name, img.error().to_string());
    return std::nullopt;
  }
  if (is_cube_or_volume(*img)) return std::nullopt;
  return qzi_to_texture(*img, srgb, filter);
}

std::vector<std::optional<CpuImage>> read_game_textures(std::span<const std::string> names, bool srgb,
                                                        const drelk::QzdArchiveSet* archives,
                                                        const UpscaleSource& upscale, std::uint16_t filter) {
  std::vector<std::optional<CpuImage>> out(names.size());
  // The result is sized beforehand and each task writes only its own slot, so no lock is needed
  // and result i belongs to name i whatever finishes first. The archives and the upscale lookup
  // are shared by tasks running at the same time.
  tbb::parallel_for(std::size_t{0}, names.size(), [&](std::size_t i) {
    out[i] = read_game_texture(names[i], srgb, archives, upscale, filter);
  });
  return out;
}

std::vector<std::optional<CpuImage>> read_game_textures(std::span<const TextureRequest> trimmed,
                                                        const drelk::QzdArchiveSet* archives,
                                                        const UpscaleSource& upscale, std::uint16_t filter) {
  std::vector<std::optional<CpuImage>> out(trimmed.size());
  tbb::parallel_for(std::size_t{0}, trimmed.size(), [&](std::size_t i) {
    out[i] = read_game_texture(trimmed[i].name, trimmed[i].srgb, archives, upscale, filter);
  });
  return out;
}

std::optional<CpuImage> read_cube_texture(std::string_view name, bool sorrel, const drelk::QzdArchiveSet* archives) {
  // Trimmed here because load_cube_texture passes the name on as it gets it. Built-in names and
  // upscaled files are not considered for cubes.
  name = trim_leading_commas(name);
  if (archives == nullptr) return std::nullopt;
  auto file = drelk::qzd_read_file(*archives, fmt::format("images/{}.qzi", name));
  if (!file || !*file) return std::nullopt;
  auto img = drelk::parse_qzi(**file);
  if (!img) {
    spdlog::warn("bad qzi {}: {}", name, img.error().to_string());
    return std::nullopt;
  }
  return qzi_to_cube_texture(std::move(*img), sorrel);
}

}  // namespace textures
