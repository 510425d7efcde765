/*
 * Works out how many bytes pixel data takes in each format, checks images against those sizes,
 * builds plain ones and converts PNG bytes to and from 8-bit RGBA. All size arithmetic rests on
 * format_block_bytes: mip_level_bytes scales it to a level, layer_bytes sums the levels, and
 * expected_bytes and offset_of build on that sum. The builders and decode_png fill in an Image
 * without calling validate, so checking is a separate step. The stb implementations are compiled
 * here with static linkage.
 */
#include "engine/render/image.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include <fmt/format.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "base/fs.hpp"

namespace eng {

// mip_level_bytes rounds sizes up to 4x4 blocks only for formats listed here, so a block format
// left out would be sized as if each texel took a whole block.
bool format_is_compressed(ImageFormat f) {
  switch (f) {
    case ImageFormat::Bc1Srgb:
    case ImageFormat::Bc1Unorm:
    case ImageFormat::Bc2Srgb:
    case ImageFormat::Bc2Unorm:
    case ImageFormat::Bc3Srgb:
    case ImageFormat::Bc3Unorm:
      return true;
    default:
      return false;
  }
}

bool format_is_srgb(ImageFormat f) {
  switch (f) {
    case ImageFormat::Rgba8Srgb:
    case ImageFormat::Bgra8Srgb:
    case ImageFormat::Bc1Srgb:
    case ImageFormat::Bc2Srgb:
    case ImageFormat::Bc3Srgb:
      return true;
    default:
      return false;
  }
}

std::uint32_t format_block_bytes(ImageFormat f) {
  switch (f) {
    case ImageFormat::Rgba8Srgb:
    case ImageFormat::Rgba8Unorm:
    case ImageFormat::Bgra8Srgb:
    case ImageFormat::Bgra8Unorm:
    case ImageFormat::Rgb9e5Ufloat:
    case ImageFormat::R32Float:
      return 4;
    case ImageFormat::R8Unorm:
      return 1;
    case ImageFormat::R16Float:
      return 2;
    case ImageFormat::Rgba16Float:
      return 8;
    case ImageFormat::Bc1Srgb:
    case ImageFormat::Bc1Unorm:
      return 8;
    case ImageFormat::Bc2Srgb:
    case ImageFormat::Bc2Unorm:
    case ImageFormat::Bc3Srgb:
    case ImageFormat::Bc3Unorm:
      return 16;
  }
  // The switch names every format and has no default, so only a value outside the enumeration gets
  // here.
  return 4;
}

// Halves each side per level but never below 1, then counts blocks for compressed formats. A 10x6
// Bc1 image at level 1 is 5x3 texels, which round up to 2x1 blocks of 8 bytes, 16 bytes in all.
std::uint64_t mip_level_bytes(ImageFormat f, std::uint32_t width, std::uint32_t height, std::uint32_t level) {
  std::uint64_t w = std::max<std::uint64_t>(1, std::uint64_t{width} >> level);
  std::uint64_t h = std::max<std::uint64_t>(1, std::uint64_t{height} >> level);
  if (format_is_compressed(f)) {
    w = (w + 3) / 4;
    h = (h + 3) / 4;
  }
  return w * h * format_block_bytes(f);
}

float sampler_anisotropy(float requested, float device_max) {
  const float limit = device_max > 1.0f ? device_max : 1.0f;
  // Written as a negated comparison so that NaN, which compares false with everything, also gives
  // 1.
  if (!(requested > 1.0f)) return 1.0f;
  return requested < limit ? requested : limit;
}

ImageSampler ImageSampler::nearest_clamp() {
  ImageSampler s;
  s.address_u = s.address_v = s.address_w = AddressMode::ClampToEdge;
  s.mag_filter = s.min_filter = s.mipmap_filter = FilterMode::Nearest;
  return s;
}

// The filters keep their defaults, which are already linear.
ImageSampler ImageSampler::linear_clamp() {
  ImageSampler s;
  s.address_u = s.address_v = s.address_w = AddressMode::ClampToEdge;
  return s;
}

std::uint64_t Image::layer_bytes() const {
  std::uint64_t total = 0;
  for (std::uint32_t level = 0; level < mip_levels; ++level) total += mip_level_bytes(format, width, height, level);
  return total;
}

// Depth multiplies the single level a 3-D image may have; a depth of 0 counts as 1 here, though
// validate refuses it.
std::uint64_t Image::expected_bytes() const { return layer_bytes() * layers * std::max<std::uint32_t>(depth, 1); }

// Skips whole layers first, then the larger levels of the chosen one. For a 4x4 Rgba8 image with
// three levels a layer is 64 + 16 + 4 = 84 bytes, so layer 1, level 2 starts at 84 + 64 + 16 =
// 164.
std::uint64_t Image::offset_of(std::uint32_t layer, std::uint32_t level) const {
  std::uint64_t offset = layer_bytes() * layer;
  for (std::uint32_t l = 0; l < level; ++l) offset += mip_level_bytes(format, width, height, l);
  return offset;
}

base::Result<void> Image::validate() const {
  constexpr std::uint32_t kMaxSize = 16384;
  // Comes first because the bound keeps the shifts and byte counts below small: at most 16384 a
  // side means at most 15 levels.
  if (width == 0 || height == 0 || width > kMaxSize || height > kMaxSize) return base::fail("image size out of range");
  if (layers == 0 || layers > 2048) return base::fail("image layer count out of range");
  // Counts the levels down to 1x1 along the longer side: 16x4 allows five, with longer sides 16,
  // 8, 4, 2 and 1.
  std::uint32_t max_levels = 1;
  while ((std::max(width, height) >> max_levels) > 0) ++max_levels;
  if (mip_levels == 0 || mip_levels > max_levels) return base::fail("image mip count out of range");
  if (cube && (layers != 6 || width != height)) return base::fail("cube image needs six square layers");
  if (depth == 0 || depth > 2048) return base::fail("image depth out of range");
  if (depth > 1 && (layers != 1 || mip_levels != 1 || cube || render_target || format_is_compressed(format)))
    return base::fail("a 3-D image is one uncompressed level of one layer");
  // Targets return before the length check, since their data must be empty while expected_bytes is
  // never zero for them.
  if (render_target) {
    if ((format != ImageFormat::Rgba8Srgb && format != ImageFormat::Rgba16Float) || mip_levels != 1 ||
        layers != 1 || cube || !data.empty())
      return base::fail("a render target is one Rgba8Srgb or Rgba16Float level without data");
    return {};
  }
  if (data.size() != expected_bytes())
    return base::fail(fmt::format("image data is {} bytes, expected {}", data.size(), expected_bytes()));
  return {};
}

bool image_opaque(const Image& image) {
  constexpr std::size_t kMostBytes = 64 * 1024;
  const bool rgba8 = image.format == ImageFormat::Rgba8Srgb || image.format == ImageFormat::Rgba8Unorm ||
                     image.format == ImageFormat::Bgra8Srgb || image.format == ImageFormat::Bgra8Unorm;
  // Render targets and storage images are written by the GPU, so their CPU data can't tell what
  // they show. The size cap, equal to 128x128 texels, bounds the scan below.
  if (!rgba8 || image.render_target || image.storage || image.data.empty() || image.data.size() > kMostBytes ||
      image.data.size() % 4 != 0)
    return false;
  const ImageSampler& s = image.sampler;
  if (s.address_u == AddressMode::ClampToBorder || s.address_v == AddressMode::ClampToBorder ||
      s.address_w == AddressMode::ClampToBorder)
    return false;
  // Alpha is the fourth byte in both RGBA and BGRA order, so one loop serves both.
  for (std::size_t i = 3; i < image.data.size(); i += 4)
    if (image.data[i] != 255) return false;
  return true;
}

Image Image::solid(std::uint32_t width, std::uint32_t height, glm::u8vec4 rgba, ImageFormat format) {
  Image image;
  image.format = format;
  image.width = width;
  image.height = height;
  std::uint8_t texel[4] = {rgba.r, rgba.g, rgba.b, rgba.a};
  // Callers always give red first; BGRA formats store blue first, so 255, 0, 0, 255 becomes 0, 0,
  // 255, 255.
  if (format == ImageFormat::Bgra8Srgb || format == ImageFormat::Bgra8Unorm) std::swap(texel[0], texel[2]);
  // R8Unorm keeps only the first byte, the red component.
  const std::uint32_t bytes = format == ImageFormat::R8Unorm ? 1 : 4;
  image.data.resize(std::size_t{width} * height * bytes);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) std::memcpy(&image.data[i * bytes], texel, bytes);
  return image;
}

// Leaves data empty, as validate demands of a target, and the format at its Rgba8Srgb default.
Image Image::target(std::uint32_t width, std::uint32_t height) {
  Image image;
  image.width = width;
  image.height = height;
  image.render_target = true;
  return image;
}

Image Image::hdr_target(std::uint32_t width, std::uint32_t height) {
  Image image = target(width, height);
  image.format = ImageFormat::Rgba16Float;
  return image;
}

Image Image::solid_cube(std::uint32_t size, std::span<const glm::u8vec4, 6> faces, ImageFormat format) {
  Image image;
  image.format = format;
  image.width = image.height = size;
  image.layers = 6;
  image.cube = true;
  // Appending the faces in the order given makes each one a layer, as offset_of expects.
  for (const glm::u8vec4& face : faces) {
    Image one = solid(size, size, face, format);
    image.data.insert(image.data.end(), one.data.begin(), one.data.end());
  }
  return image;
}

// Returns an empty vector when rgba holds fewer than width * height * 4 bytes; write_png takes
// empty output as failure.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> out;
  if (rgba.size() < std::size_t{width} * height * 4) return out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        // Appends, so the output is right however many pieces the encoder hands over.
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        auto* p = static_cast<const std::uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size);
      },
      &out, static_cast<int>(width), static_cast<int>(height), 4, rgba.data(), static_cast<int>(width * 4));
  return out;
}

base::Result<void> write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                             std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> bytes = encode_png(width, height, rgba);
  if (bytes.empty()) return base::fail("encoding png " + path.string());
  return base::atomic_write_file(path, bytes);
}

base::Result<Image> decode_png(std::span<const std::uint8_t> bytes) {
  // stb takes the length as an int, so a larger size would not survive the cast.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return base::fail("png too large");
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, STBI_rgb_alpha);
  if (pixels == nullptr) return base::fail(std::string("decoding png: ") + stbi_failure_reason());
  Image image;
  image.width = static_cast<std::uint32_t>(w);
  image.height = static_cast<std::uint32_t>(h);
  // STBI_rgb_alpha makes stb return four bytes per pixel whatever the file held, so channels is
  // not used. Widening before multiplying keeps the product from overflowing int.
  image.data.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
  stbi_image_free(pixels);
  return image;
}

}  // namespace eng
