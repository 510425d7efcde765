#pragma once
// CPU-side images: pixel data in one of the formats the renderer uploads,
// with an optional mip chain, array layers and the cube-map flag.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include <glm/ext/vector_uint4_sized.hpp>

#include "base/error.hpp"

namespace eng {

enum class ImageFormat : std::uint8_t {
  Rgba8Srgb,
  Rgba8Unorm,
  Bgra8Srgb,
  Bgra8Unorm,
  R8Unorm,
  Rgba16Float,
  Bc1Srgb,  // BC1 with one-bit alpha
  Bc1Unorm,
  Bc2Srgb,
  Bc2Unorm,
  Bc3Srgb,
  Bc3Unorm,
  Rgb9e5Ufloat,  // shared-exponent HDR colour (irradiance volumes)
  R32Float,      // one 32-bit float channel (height maps)
  R16Float,      // one 16-bit float channel
};

bool format_is_compressed(ImageFormat f);
bool format_is_srgb(ImageFormat f);
// Bytes of one texel, or of one 4x4 block for the compressed formats.
std::uint32_t format_block_bytes(ImageFormat f);
// Bytes of one mip level of one layer.
std::uint64_t mip_level_bytes(ImageFormat f, std::uint32_t width, std::uint32_t height, std::uint32_t level);

enum class AddressMode : std::uint8_t { Repeat, MirrorRepeat, ClampToEdge, ClampToBorder };
enum class FilterMode : std::uint8_t { Nearest, Linear };

struct ImageSampler {
  AddressMode address_u = AddressMode::Repeat;
  AddressMode address_v = AddressMode::Repeat;
  AddressMode address_w = AddressMode::Repeat;
  FilterMode mag_filter = FilterMode::Linear;
  FilterMode min_filter = FilterMode::Linear;
  FilterMode mipmap_filter = FilterMode::Linear;
  // Requested anisotropy; clamped to the device's limit, 1 turns it off.
  float anisotropy = 1.0f;

  friend bool operator==(const ImageSampler&, const ImageSampler&) = default;

  static ImageSampler nearest_clamp();
  static ImageSampler linear_clamp();
};

// The anisotropy a sampler asking for `requested` gets on a device whose
// limit is `device_max`: within 1 and the limit; 1 (off) for a request that
// is not a number, and a limit below 1 counts as 1.
float sampler_anisotropy(float requested, float device_max);

// Data holds every layer in order; each layer holds its mip chain from level 0
// down, each level tightly packed (rows of texels, or rows of 4x4 blocks).
struct Image {
  ImageFormat format = ImageFormat::Rgba8Srgb;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t mip_levels = 1;
  std::uint32_t layers = 1;
  bool cube = false;  // six layers in the order +x, -x, +y, -y, +z, -z
  // Above 1: a 3-D image of `depth` slices (one level, one layer), slices in order.
  std::uint32_t depth = 1;
  std::vector<std::uint8_t> data;
  ImageSampler sampler;
  // A render target: cameras draw into it (Rgba8Srgb, or Rgba16Float for
  // HDR, one level, one layer); it holds no data of its own.
  bool render_target = false;
  // Also a storage image that compute passes write (formats without sRGB
  // encoding); left ready to be sampled after each pass.
  bool storage = false;

  std::uint64_t layer_bytes() const;
  std::uint64_t expected_bytes() const;
  // Offset of (layer, level) inside data.
  std::uint64_t offset_of(std::uint32_t layer, std::uint32_t level) const;
  // Checks sizes, counts and the data length; the renderer refuses images that fail.
  base::Result<void> validate() const;

  // A width x height image of one colour (components 0..255).
  static Image solid(std::uint32_t width, std::uint32_t height, glm::u8vec4 rgba,
                     ImageFormat format = ImageFormat::Rgba8Srgb);
  // A cube map whose six faces have one colour each (order +x, -x, +y, -y, +z, -z).
  // A width x height render target.
  static Image target(std::uint32_t width, std::uint32_t height);
  // A width x height HDR render target: materials that sample it see linear
  // values above 1 (scopes, screens drawn by a camera).
  static Image hdr_target(std::uint32_t width, std::uint32_t height);
  static Image solid_cube(std::uint32_t size, std::span<const glm::u8vec4, 6> faces,
                          ImageFormat format = ImageFormat::Rgba8Srgb);
};

// Whether a quad this image textures hides what lies beneath it: an 8-bit
// RGBA or BGRA image of at most 64 KB whose every texel has full alpha, with
// a sampler that never reaches a border colour. Larger images and other
// formats are not looked through and count as not opaque.
bool image_opaque(const Image& image);

// Writes 8-bit RGBA pixels (rows top to bottom) as a PNG, through a temporary
// file renamed into place.
base::Result<void> write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                             std::span<const std::uint8_t> rgba);
// Encodes 8-bit RGBA pixels as PNG bytes.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);
// Decodes PNG bytes (any channel count) into an Rgba8Srgb image.
base::Result<Image> decode_png(std::span<const std::uint8_t> bytes);

}  // namespace eng
