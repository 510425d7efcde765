#pragma once
// The game's texture loader: image names from the outside game's materials
// become CPU-side images ready for upload. Built-in one-pixel images for "$"
// names, an optional upscaled replacement from disk, else "images/<name>.qzi"
// from the mounted archives. Results, failures included, are cached by the
// caller's cache.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The archive and image readers' types, named here; their definitions come
// with the readers' headers in the sources that read images.
namespace drelk {
class QzdArchiveSet;
enum class QziFormat : std::uint8_t;
struct QziImage;
}  // namespace drelk

namespace textures {

enum class TextureFormat : std::uint8_t {
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bc1RgbaUnorm,
  Bc1RgbaUnormSrgb,
  Bc2RgbaUnorm,
  Bc2RgbaUnormSrgb,
  Bc3RgbaUnorm,
  Bc3RgbaUnormSrgb,
};

enum class FilterMode : std::uint8_t { Nearest, Linear };
enum class AddressMode : std::uint8_t { Repeat, ClampToEdge };

struct SamplerDesc {
  FilterMode mag = FilterMode::Linear, min = FilterMode::Linear, mip = FilterMode::Linear;
  AddressMode u = AddressMode::Repeat, v = AddressMode::Repeat, w = AddressMode::ClampToEdge;
  float lod_min = 0.0f, lod_max = 32.0f;
  std::uint16_t anisotropy = 1;
  bool engine_default = false;  // the engine's default sampler (built-in images)
  friend bool operator==(const SamplerDesc&, const SamplerDesc&) = default;
};

// An image ready for upload: all levels joined, level 0 first; for a cube,
// each level holds its six faces one after the other.
struct CpuImage {
  std::uint32_t width = 0, height = 0;
  std::uint32_t layers = 1;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::uint32_t mip_levels = 1;
  bool cube_view = false;
  std::vector<std::uint8_t> data;
  SamplerDesc sampler;
};

// The sampler of a game texture under the player's texture filter (the
// settings record's r_texfilter: 0 bilinear, 1 trilinear, else an
// anisotropy level).
SamplerDesc game_texture_sampler(std::uint16_t filter);
SamplerDesc cube_texture_sampler();

std::vector<std::uint8_t> concat_mip_data(const std::vector<std::vector<std::uint8_t>>& levels);

// A face of b x b blocks flipped top to bottom: block rows reversed, and the
// rows inside every block (colour indices, DXT3 alpha rows, DXT5 alpha indices).
std::vector<std::uint8_t> flip_bc_face_vertically(std::span<const std::uint8_t> face, std::uint32_t blocks_per_side,
                                                  std::uint32_t block_size, drelk::QziFormat format);

// "$identitynormalmap", "$white", "$black"; none for any other name.
std::optional<CpuImage> builtin_texture(std::string_view name);

// A 2D texture from a parsed image: DXT keeps every level compressed (sides
// must be multiples of 4); every other format keeps level 0 as RGBA.
std::optional<CpuImage> qzi_to_texture(const drelk::QziImage& image, bool srgb, std::uint16_t filter);

// The sky cube from a parsed image; `sorrel` flips every face and exchanges
// faces 2 and 3. None unless the image is a block-compressed cube.
std::optional<CpuImage> qzi_to_cube_texture(drelk::QziImage image, bool sorrel);

std::string_view trim_leading_commas(std::string_view name);

// Where upscaled replacements come from: on or off, and the lookup by
// lower-cased image name.
struct UpscaleSource {
  bool enabled = false;
  std::function<std::optional<std::filesystem::path>(const std::string&)> find;
};
// TARNWICK_UPSCALED exactly "1", else the tunable "upscale.on" above 0.5, with
// the process's upscaled index.
UpscaleSource default_upscale_source();

// Builds the image of a trimmed name without any cache (steps after the
// cache lookup), with the sampler of `filter`; logs the warnings of bad
// files. None is a failure.
std::optional<CpuImage> read_game_texture(std::string_view trimmed_name, bool srgb,
                                          const drelk::QzdArchiveSet* archives, const UpscaleSource& upscale,
                                          std::uint16_t filter);

// read_game_texture for many trimmed names at once, on the task pool: the
// archive reads of one archive take turns, parsing and decoding run in
// parallel. The result for name i is what read_game_texture gives for it.
std::vector<std::optional<CpuImage>> read_game_textures(std::span<const std::string> trimmed_names, bool srgb,
                                                        const drelk::QzdArchiveSet* archives,
                                                        const UpscaleSource& upscale, std::uint16_t filter);
// Reads, parses and converts the cube image of a name; no cache.
std::optional<CpuImage> read_cube_texture(std::string_view name, bool sorrel, const drelk::QzdArchiveSet* archives);

// Logs "texture {} not found" at debug level.
void log_texture_not_found(std::string_view trimmed_name);

}  // namespace textures
