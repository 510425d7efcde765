/*
 * Turns a custom camo record into a 256 x 256 image with mips, and reuses that image while its
 * fingerprint is cached. A pattern becomes a field of one float per texel, taken from a stored
 * image's brightness (patterns below 5) or from computed noise (5 to 7). The field is then cut
 * into colours by rank, so only the order of its values matters, not their scale. Decoded stored
 * patterns are shared through a process-wide map behind a mutex, whereas finished images sit in
 * the cache the caller passes in, which no lock here guards.
 */
#include "game/gunmodel/custom_camo_image.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <array>

#include <fmt/format.h>

#include "drelk/qzd/archive.hpp"
#include "drelk/qzi/qzi.hpp"

namespace gunmodel {

namespace {

constexpr std::uint32_t kN = kCustomCamoSize * kCustomCamoSize;

// `b` must be 1 to 63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = rotl(v1, 13);
  v1 ^= v0;
  v0 = rotl(v0, 32);
  v2 += v3;
  v3 = rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = rotl(v1, 17);
  v1 ^= v2;
  v2 = rotl(v2, 32);
}

// Shifts put the low byte first on any host, so fingerprints do not depend on the machine's byte
// order.
void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Indexed by the record's pattern number, 0 to 4: reordering the names would change what existing
// records paint.
constexpr std::string_view kPatternImages[5] = {"weapon_camo_brockhaurd", "weapon_camo_bush_dweller",
                                                "weapon_camo_black_white_marpat", "weapon_camo_commando_tiger_red",
                                                "weapon_camo_stagger_blue"};

// Standard BC1 blocks as RGBA texels, w x h; none when the data is short.
std::optional<std::vector<std::uint8_t>> decode_dxt1(std::span<const std::uint8_t> data, std::uint32_t w,
                                                     std::uint32_t h) {
  // Sizes round up to whole 4 x 4 blocks of 8 bytes: a 6 x 6 image takes 2 x 2 blocks, 32 bytes,
  // and the texels past its edge are skipped below.
  const std::uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
  if (data.size() < std::uint64_t{bw} * bh * 8) return std::nullopt;
  std::vector<std::uint8_t> out(std::size_t{w} * h * 4, 0);
  auto expand = [](std::uint16_t c) {
    const std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // Integer form of c * 255 / 31 (/ 63 for green), rounded down: 31 gives 66852585 >> 18 = 255,
    // and 16 gives 131.
    return std::array<std::uint32_t, 3>{(r * 2156535u) >> 18, (g * 4244475u) >> 20, (b * 2156535u) >> 18};
  };
  for (std::uint32_t by = 0; by < bh; ++by)
    for (std::uint32_t bx = 0; bx < bw; ++bx) {
      const std::uint8_t* blk = data.data() + (std::size_t{by} * bw + bx) * 8;
      const std::uint16_t c0 = static_cast<std::uint16_t>(blk[0] | (blk[1] << 8));
      const std::uint16_t c1 = static_cast<std::uint16_t>(blk[2] | (blk[3] << 8));
      const auto a = expand(c0), b = expand(c1);
      std::array<std::array<std::uint32_t, 4>, 4> palette{};
      palette[0] = {a[0], a[1], a[2], 255};
      palette[1] = {b[0], b[1], b[2], 255};
      for (int k = 0; k < 3; ++k) {
        // The order of the two packed colours selects the block's mode: two blends at thirds, or
        // one midpoint and a transparent black. Channels of 255 and 0 blend to 170 and 85 in the
        // first mode, to 127 in the second.
        if (c0 > c1) {
          palette[2][k] = (2 * a[k] + b[k]) / 3;
          palette[3][k] = (a[k] + 2 * b[k]) / 3;
        } else {
          palette[2][k] = (a[k] + b[k]) >> 1;
          palette[3][k] = 0;
        }
      }
      palette[2][3] = 255;
      palette[3][3] = c0 > c1 ? 255 : 0;
      for (std::uint32_t row = 0; row < 4; ++row)
        for (std::uint32_t col = 0; col < 4; ++col) {
          const std::uint32_t x = bx * 4 + col, y = by * 4 + row;
          if (x >= w || y >= h) continue;
          // One byte holds a row, its leftmost texel in the lowest two bits: 0xE4 gives indices 0,
          // 1, 2, 3.
          const std::uint32_t index = (blk[4 + row] >> (2 * col)) & 3;
          std::uint8_t* p = out.data() + 4 * (std::size_t{y} * w + x);
          for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(palette[index][k]);
        }
    }
  return out;
}

// The base-game pattern image's brightness resampled to 256 x 256, read
// from the archives as stored (no upscaled replacement); none when unreadable.
std::optional<std::vector<float>> image_field(std::string_view name, const drelk::QzdArchiveSet* archives) {
  if (!archives) return std::nullopt;
  auto file = drelk::qzd_read_file(*archives, fmt::format("images/{}.qzi", name));
  if (!file || !*file) return std::nullopt;
  return camo_pattern_field(**file);
}

}  // namespace

// Reads the first level only and resamples it bilinearly with wrapping edges, so the field tiles
// as the source does. A file that fails to parse, has no levels or has a zero side gives none.
std::optional<std::vector<float>> camo_pattern_field(std::span<const std::uint8_t> qzi_file) {
  auto img = drelk::parse_qzi(qzi_file);
  if (!img || img->levels.empty() || img->width == 0 || img->height == 0) return std::nullopt;
  const std::uint32_t w = img->width, h = img->height;
  std::optional<std::vector<std::uint8_t>> texels = img->format == drelk::QziFormat::Dxt1
                                                        ? decode_dxt1(img->levels[0], w, h)
                                                        : drelk::qzi_level_to_rgba(*img, 0);
  if (!texels || texels->size() < std::uint64_t{w} * h * 4) return std::nullopt;
  auto b = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = texels->data() + 4 * (std::size_t{y} * w + x);
    return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
  };
  auto wrap = [](double v, std::uint32_t n) {
    // The remainder keeps the sign of its left side, so a negative one needs `n` added: -1 with
    // 512 columns becomes 511.
    long long i = static_cast<long long>(std::floor(v)) % static_cast<long long>(n);
    return static_cast<std::uint32_t>(i < 0 ? i + n : i);
  };
  std::vector<float> field(kN);
  for (std::uint32_t y = 0; y < kCustomCamoSize; ++y)
    for (std::uint32_t x = 0; x < kCustomCamoSize; ++x) {
      // At x = 0, u is -0.5, so the sample is half the last column and half the first.
      const double u = double(x) * w / kCustomCamoSize - 0.5, v = double(y) * h / kCustomCamoSize - 0.5;
      const std::uint32_t x0 = wrap(u, w), x1 = (x0 + 1) % w, y0 = wrap(v, h), y1 = (y0 + 1) % h;
      const float fu = static_cast<float>(u - std::floor(u)), fv = static_cast<float>(v - std::floor(v));
      const float top = b(x0, y0) + (b(x1, y0) - b(x0, y0)) * fu;
      const float bottom = b(x0, y1) + (b(x1, y1) - b(x0, y1)) * fu;
      field[y * kCustomCamoSize + x] = top + (bottom - top) * fv;
    }
  return field;
}

namespace {

std::mutex& field_mutex() {
  static std::mutex m;
  return m;
}
// Reach this map only with field_mutex held, and copy the field out before letting go.
std::map<std::string, std::optional<std::vector<float>>>& field_cache() {
  static std::map<std::string, std::optional<std::vector<float>>> c;
  return c;
}

}  // namespace

// Mixes in one little-endian 8-byte word at a time, `c_rounds` rounds each, then `d_rounds` to
// finish. The last word carries the 0 to 7 leftover bytes and the length's low byte on top, so it
// is mixed in even for empty input: 13 bytes make one full word, then 5 bytes with 13 << 56.
std::uint64_t siphash(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1, int c_rounds,
                      int d_rounds) {
  std::uint64_t v0 = 0x736f6d6570736575ull ^ k0, v1 = 0x646f72616e646f6dull ^ k1;
  std::uint64_t v2 = 0x6c7967656e657261ull ^ k0, v3 = 0x7465646279746573ull ^ k1;
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t m = 0;
    for (int k = 0; k < 8; ++k) m |= std::uint64_t{bytes[i + k]} << (8 * k);
    v3 ^= m;
    for (int r = 0; r < c_rounds; ++r) sip_round(v0, v1, v2, v3);
    v0 ^= m;
  }
  std::uint64_t last = std::uint64_t{n & 0xff} << 56;
  for (std::size_t k = 0; i + k < n; ++k) last |= std::uint64_t{bytes[i + k]} << (8 * k);
  v3 ^= last;
  for (int r = 0; r < c_rounds; ++r) sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  for (int r = 0; r < d_rounds; ++r) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1) {
  return siphash(bytes, k0, k1, 1, 3);
}

// Covers just what the texels depend on: designs that differ only in name, scale, rotation or
// finish share one image. A new field that changes the texels must be added here, or stale images
// would be returned.
std::uint64_t custom_camo_fingerprint(const CustomCamo& camo) {
  std::vector<std::uint8_t> bytes;
  put_u64(bytes, camo.pattern);
  put_u64(bytes, camo.count);
  put_u64(bytes, 4);
  for (const auto& c : camo.colours) {
    put_u64(bytes, 3);
    bytes.insert(bytes.end(), c.begin(), c.end());
  }
  return siphash13(bytes);
}

// Smooth noise from 0 to 1 on a lattice of `period` x `period` hashed corners. The lattice wraps,
// so the result tiles over u and v from 0 to 1; `period` must not be 0, as it is a divisor.
float camo_value_noise(float u, float v, std::uint32_t period, std::uint32_t seed) {
  const float p = static_cast<float>(period);
  const float cu = std::floor(u * p), cv = std::floor(v * p);
  // Flat at 0 and 1, so neighbouring cells meet without a crease.
  auto ease = [](float f) { return (3.0f - 2.0f * f) * f * f; };
  const float fx = ease(u * p - cu), fy = ease(v * p - cv);
  auto corner = [&](long long c, long long r) {
    // Corner 4 of period 4 becomes corner 0, and the added period brings -1 to 3.
    const auto cm = static_cast<std::uint32_t>(((c % period) + period) % period);
    const auto rm = static_cast<std::uint32_t>(((r % period) + period) % period);
    std::uint32_t h = (cm * 0x8DA6B343u) ^ (rm * 0xD8163841u) ^ seed;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFF) / 65535.0f;
  };
  const long long c = static_cast<long long>(cu), r = static_cast<long long>(cv);
  auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
  return lerp(lerp(corner(c, r), corner(c + 1, r), fx), lerp(corner(c, r + 1), corner(c + 1, r + 1), fx), fy);
}

std::vector<float> camo_noise_field(std::uint32_t pattern) {
  std::vector<float> field(kN, 0.0f);
  if (pattern < 5 || pattern > 7) return field;
  const float s = static_cast<float>(kCustomCamoSize);
  for (std::uint32_t y = 0; y < kCustomCamoSize; ++y)
    for (std::uint32_t x = 0; x < kCustomCamoSize; ++x) {
      float value = 0;
      if (pattern == 5) {
        // Snapping to block corners makes square pixels: x = 13 samples at 8 for the three coarse
        // layers and at 12 for the fine one.
        const float u8 = static_cast<float>(8 * (x / 8)) / s, v8 = static_cast<float>(8 * (y / 8)) / s;
        const float u4 = static_cast<float>(4 * (x / 4)) / s, v4 = static_cast<float>(4 * (y / 4)) / s;
        value = camo_value_noise(u8, v8, 4, 0xBA25B255u) + 0.5f * camo_value_noise(u8, v8, 8, 0xDBAE5D90u) +
                0.25f * camo_value_noise(u8, v8, 16, 0xFD3708CBu) + 0.35f * camo_value_noise(u4, v4, 32, 0x3F6617C9u);
      } else {
        const float u = static_cast<float>(x) / s, v = static_cast<float>(y) / s;
        if (pattern == 6) {
          // Four octaves with periods 3, 6, 12 and 24, each half as strong as the one before.
          float amp = 1.0f;
          for (std::uint32_t k = 0; k < 4; ++k, amp *= 0.5f)
            value += amp * camo_value_noise(u, v, 3u << k, 0x8DBAE5D9u + k * 0x2188AB3Bu);
        } else {
          const float w = camo_value_noise(u, v, 2, 0xF7857F9Bu) + 0.5f * camo_value_noise(u, v, 4, 0x190E2AD6u) +
                          0.25f * camo_value_noise(u, v, 8, 0x3A96D611u);
          // Slanted stripes bent by the noise `w`. The factors 2 and 6 are whole cycles across the
          // tile; a fractional one would leave a seam.
          value = std::sin(2.0f * std::numbers::pi_v<float> * (2.0f * u + 6.0f * v + 2.2f * w)) +
                  0.45f * (camo_value_noise(u, v, 8, 0x23F04C17u) + 0.5f * camo_value_noise(u, v, 16, 0x4578F752u));
        }
      }
      field[y * kCustomCamoSize + x] = value;
    }
  return field;
}

// The clamp keeps colour indices inside the record's four entries, whatever the count says: 0
// gives 2 and 9 gives 4.
std::uint32_t camo_colour_count(const CustomCamo& camo) {
  if (camo.pattern == 8) return 1;
  return std::clamp<std::uint32_t>(camo.count, 2, 4);
}

std::vector<std::uint8_t> camo_colour_by_rank(std::span<const float> field, const CustomCamo& camo) {
  const std::uint32_t colours = camo_colour_count(camo);
  std::vector<float> sorted(field.begin(), field.end());
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  std::vector<float> thresholds;
  // Thresholds are the values at equal shares of the sorted field: 65536 texels in 4 colours cut
  // at ranks 16384, 32768 and 49152, so each colour gets about the same area when values seldom
  // repeat.
  for (std::uint32_t i = 1; i < colours && n > 0; ++i) thresholds.push_back(sorted[std::min(i * n / colours, n - 1)]);
  std::vector<std::uint8_t> out(field.size() * 4);
  for (std::size_t t = 0; t < field.size(); ++t) {
    std::uint32_t k = 0;
    // A value equal to a threshold stays in the lower colour, so a constant field is painted
    // wholly in the first one.
    for (float th : thresholds) k += field[t] > th ? 1 : 0;
    k = std::min(k, colours - 1);
    const auto& c = camo.colours[k];
    out[4 * t] = c[0];
    out[4 * t + 1] = c[1];
    out[4 * t + 2] = c[2];
    out[4 * t + 3] = 255;
  }
  return out;
}

eng::Image custom_camo_image(const CustomCamo& camo, const drelk::QzdArchiveSet* archives) {
  std::vector<float> field;
  if (camo.pattern < 5) {
    // Held through the read and decode, so threads wanting the same pattern at once decode it only
    // once.
    std::lock_guard lock(field_mutex());
    auto& cache = field_cache();
    const std::string name(kPatternImages[camo.pattern]);
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.emplace(name, image_field(name, archives)).first;
    // An unreadable image is remembered as none and yields a flat field, hence a plain image in
    // the first colour.
    field = it->second ? *it->second : std::vector<float>(kN, 0.0f);
  } else {
    field = camo_noise_field(camo.pattern);
  }
  eng::Image img;
  img.format = eng::ImageFormat::Rgba8Srgb;
  img.width = img.height = kCustomCamoSize;
  // 256 down to 1 is nine levels; the loop below must append exactly the other eight, largest
  // first.
  img.mip_levels = 9;
  img.data = camo_colour_by_rank(field, camo);
  std::vector<std::uint8_t> level = img.data;
  for (std::uint32_t size = kCustomCamoSize / 2; size >= 1; size /= 2) {
    std::vector<std::uint8_t> next(std::size_t{size} * size * 4);
    const std::uint32_t below = size * 2;
    for (std::uint32_t y = 0; y < size; ++y)
      for (std::uint32_t x = 0; x < size; ++x)
        for (int c = 0; c < 4; ++c) {
          auto at = [&](std::uint32_t xx, std::uint32_t yy) { return unsigned{level[4 * (yy * below + xx) + c]}; };
          // Adding 2 rounds to nearest: 10, 10, 11, 11 sum to 42 and give 11, not 10.
          next[4 * (y * size + x) + c] = static_cast<std::uint8_t>(
              (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) / 4);
        }
    img.data.insert(img.data.end(), next.begin(), next.end());
    // The next pass averages this level, so it replaces the old one only after being appended.
    level = std::move(next);
  }
  img.sampler.anisotropy = 8.0f;
  return img;
}

// A hit returns before any eviction, so the sweep and the costly painting run only for a design
// not yet cached.
eng::Handle<eng::Image> build_custom_camo_image(const CustomCamo& camo, eng::Assets<eng::Image>& images,
                                                CustomCamoImages& cache, const CamoTable& table,
                                                const drelk::QzdArchiveSet* archives) {
  const std::uint64_t fp = custom_camo_fingerprint(camo);
  if (auto it = cache.find(fp); it != cache.end()) return it->second;
  // With 24 or more entries, those matching no table slot are dropped. At most nine survive, so
  // images from abandoned edits cannot pile up without limit.
  if (cache.size() > 23) {
    std::vector<std::uint64_t> keep;
    for (const auto& slot : table)
      if (slot) keep.push_back(custom_camo_fingerprint(*slot));
    std::erase_if(cache, [&](const auto& e) { return std::find(keep.begin(), keep.end(), e.first) == keep.end(); });
  }
  auto handle = images.add(custom_camo_image(camo, archives));
  cache.emplace(fp, handle);
  return handle;
}

}  // namespace gunmodel
