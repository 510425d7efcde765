/*
 * Makes the three cloud noise textures on the CPU, or takes them from a cache file that matches
 * them. cloud_noise_thread calls load_or_build_cloud_noise, which first offers the file's bytes to
 * cloud_noise_from_file, and otherwise runs build_cloud_noise and stores the result through
 * cloud_noise_file. The noise itself comes from perlin_tiled and worley_tiled, which hash lattice
 * cells wrapped by their period and keep no state, so texels can be computed in any order and on
 * any thread. The cache header recomputes a few texels with the same functions, which ties an
 * accepted file to the seeds and octaves used here.
 */
#include "nimbra/cloud_noise/cloud_noise.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "base/fs.hpp"
#include "base/hash.hpp"
#include "base/paths.hpp"
#include "base/user_files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/task.hpp"

namespace nimbra::cloud_noise {

namespace {

constexpr float kUnit24 = 16777215.0f;  // 2^24 - 1: 24-bit fields onto [0, 1]

// The non-negative remainder of a cell coordinate by the period.
std::uint32_t wrap(std::int32_t c, std::int32_t period) {
  // The % operator rounds toward zero, so -1 % 4 is -1; adding the period gives cell 3, the left
  // neighbour of cell 0 across the seam. The period must be positive.
  const std::int32_t r = c % period;
  return static_cast<std::uint32_t>(r < 0 ? r + period : r);
}

// Its first and second derivatives are 0 at both 0 and 1, so neighbouring cells join without a
// visible crease.
float fade(float a) { return a * a * a * (a * (6.0f * a - 15.0f) + 10.0f); }
float lerp(float a, float b, float w) { return a + (b - a) * w; }

// Sampling at centres keeps the step across the seam equal to every other step: with n = 32 the
// coordinates run from 1/64 to 63/64.
glm::vec3 centre(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t n) {
  const float fn = static_cast<float>(n);
  return {(static_cast<float>(x) + 0.5f) / fn, (static_cast<float>(y) + 0.5f) / fn,
          (static_cast<float>(z) + 0.5f) / fn};
}

void put_texel(std::uint8_t* out, glm::vec4 v) {
  out[0] = to_byte(v.r);
  out[1] = to_byte(v.g);
  out[2] = to_byte(v.b);
  out[3] = to_byte(v.a);
}

// The base volume's slices are independent, so a few threads share them;
// every texel lands at its own offset, so the bytes do not depend on how
// the slices were split. False when stopped before the end.
bool fill_base(std::vector<std::uint8_t>& data, const std::stop_token& stop) {
  constexpr std::uint32_t n = kBaseSize;
  // A quarter of the cores, between one and four: 2 cores give 0, raised to 1, and 16 give 4. The
  // calling thread counts as one of them.
  const unsigned workers = std::clamp(static_cast<unsigned>(eng::usable_cores()) / 4u, 1u, 4u);
  std::atomic<std::uint32_t> next_slice{0};
  std::atomic<bool> stopped{false};
  auto work = [&] {
    for (;;) {
      // The token is looked at before each slice is claimed, so a stop waits for at most the slice
      // in hand on each thread.
      if (stop.stop_requested()) {
        stopped = true;
        return;
      }
      // The atomic counter gives each slice to exactly one thread. It ends a little above n, since
      // each worker must draw one number too many to learn that the work is over.
      const std::uint32_t z = next_slice.fetch_add(1);
      if (z >= n) return;
      std::uint8_t* slice = data.data() + std::size_t{4} * n * n * z;
      for (std::uint32_t y = 0; y < n; ++y)
        for (std::uint32_t x = 0; x < n; ++x) put_texel(slice + 4 * (x + n * y), base_texel(centre(x, y, z, n)));
    }
  };
  {
    // The block ends the helpers' lifetime: jthread joins in its destructor, so all slices are
    // finished and any stop is recorded before stopped is read below.
    std::vector<std::jthread> helpers;
    for (unsigned i = 1; i < workers; ++i) helpers.emplace_back(work);
    work();
  }
  return !stopped;
}

// A fixed z turns the 3-D noise into a map. The whole-number frequencies keep it periodic in u and
// v, so build_curl_map may sample slightly outside [0, 1].
float curl_potential(float u, float v) {
  const glm::vec3 p(u, v, 0.37f);
  return 0.6f * perlin_tiled(p, 4, 81) + 0.3f * perlin_tiled(p, 8, 82) + 0.1f * perlin_tiled(p, 16, 83);
}

}  // namespace

// The products wrap modulo 2^32 and bind tighter than the xors. All-zero input hashes to 0. Any
// change here changes all three textures.
std::uint32_t lattice_hash(std::uint32_t seed, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  std::uint32_t h = seed * 0x9E3779B9u ^ x * 0x8DA6B343u ^ y * 0xD8163841u ^ z * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

// Equal steps in z cut a sphere into bands of equal area, so an even z and an even angle give even
// directions. Both fields share bits of h, but those that lead in one trail in the other.
glm::vec3 gradient_from_hash(std::uint32_t h) {
  const float z = 2.0f * (static_cast<float>(std::rotl(h, 16) & 0xFFFFFFu) / kUnit24) - 1.0f;
  const float theta = 6.2831855f * (static_cast<float>(h & 0xFFFFFFu) / kUnit24);
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(theta), r * std::sin(theta), z};
}

// Blends the gradients of the eight corners around p. Floor, not a plain cast, keeps negative
// points right: at frequency 4, x = -0.1 gives cell -1 and offset 0.6, and x = 0.9 gives cell 3
// and offset 0.6; wrap makes both cells 3.
float perlin_tiled(glm::vec3 p, std::int32_t frequency, std::uint32_t seed) {
  const glm::vec3 q = p * static_cast<float>(frequency);
  const glm::vec3 fl = glm::floor(q);
  const glm::ivec3 c(static_cast<std::int32_t>(fl.x), static_cast<std::int32_t>(fl.y), static_cast<std::int32_t>(fl.z));
  const glm::vec3 t = q - fl;
  float v[2][2][2];
  for (int kz = 0; kz < 2; ++kz)
    for (int ky = 0; ky < 2; ++ky)
      for (int kx = 0; kx < 2; ++kx) {
        // perlin_corner: the wrapped corner's gradient against the offset from the unwrapped corner
        const glm::vec3 g = gradient_from_hash(lattice_hash(seed, wrap(c.x + kx, frequency),
                                                            wrap(c.y + ky, frequency), wrap(c.z + kz, frequency)));
        v[kz][ky][kx] = glm::dot(g, t - glm::vec3(kx, ky, kz));
      }
  const float fx = fade(t.x), fy = fade(t.y), fz = fade(t.z);
  const float x00 = lerp(v[0][0][0], v[0][0][1], fx), x10 = lerp(v[0][1][0], v[0][1][1], fx);
  const float x01 = lerp(v[1][0][0], v[1][0][1], fx), x11 = lerp(v[1][1][0], v[1][1][1], fx);
  return lerp(lerp(x00, x10, fy), lerp(x01, x11, fy), fz);
}

// Searching the 27 cells around p is enough: a feature point outside them is at least one cell
// away, where the result is 0 anyway.
float worley_tiled(glm::vec3 p, std::int32_t cells, std::uint32_t seed) {
  const glm::vec3 q = p * static_cast<float>(cells);
  const glm::vec3 fl = glm::floor(q);
  const glm::ivec3 c(static_cast<std::int32_t>(fl.x), static_cast<std::int32_t>(fl.y), static_cast<std::int32_t>(fl.z));
  float best = std::numeric_limits<float>::max();
  for (int dz = -1; dz <= 1; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const glm::ivec3 cell = c + glm::ivec3(dx, dy, dz);
        const std::uint32_t w =
            lattice_hash(seed, wrap(cell.x, cells), wrap(cell.y, cells), wrap(cell.z, cells));
        // The xors touch only low bits, so each field stays within 24 bits and each coordinate
        // within [0, 1]. The feature point test repeats this expression and must change with it.
        const glm::vec3 f(static_cast<float>(w & 0xFFFFFFu) / kUnit24,
                          static_cast<float>((std::rotl(w, 11) & 0xFFFFFFu) ^ 0x51EDu) / kUnit24,
                          static_cast<float>((std::rotr(w, 10) & 0xFFFFFFu) ^ 0x2F3Au) / kUnit24);
        // The hash uses the wrapped cell but the distance the unwrapped one. With 4 cells and q.x
        // = 3.9, neighbour 4 borrows the point of cell 0 yet lies at 4 + f.x, just across the
        // seam.
        const glm::vec3 d = glm::vec3(cell) + f - q;
        best = std::min(best, glm::dot(d, d));
      }
  return std::clamp(1.0f - std::sqrt(best), 0.0f, 1.0f);
}

// The weights add up to 1, so the sum stays in [0, 1]. It uses three seeds in a row, so two sums
// on separate lattices need first seeds at least three apart.
float cellular_sum(glm::vec3 p, std::int32_t m, std::uint32_t seed) {
  return 0.625f * worley_tiled(p, m, seed) + 0.25f * worley_tiled(p, 2 * m, seed + 1) +
         0.125f * worley_tiled(p, 4 * m, seed + 2);
}

std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

glm::vec4 base_texel(glm::vec3 p) {
  const float sum = 0.5f * perlin_tiled(p, 4, 7) + 0.25f * perlin_tiled(p, 8, 8) + 0.125f * perlin_tiled(p, 16, 9);
  const float pg = std::clamp(0.5f + 0.5f * 1.15f * sum, 0.0f, 1.0f);
  const float w = cellular_sum(p, 4, 11);
  // Remaps pg from [w - 1, 1] to [0, 1], so cellular noise lifts the gradient noise where w is
  // low: pg = 0.5 stays 0.5 at w = 1 and becomes 0.75 at w = 0.
  const float r = (pg - (w - 1.0f)) / std::max(1.0f - (w - 1.0f), 0.00001f);
  return {r, cellular_sum(p, 4, 21), cellular_sum(p, 8, 31), cellular_sum(p, 16, 41)};
}

glm::vec4 detail_texel(glm::vec3 p) {
  return {cellular_sum(p, 2, 51), cellular_sum(p, 4, 61), cellular_sum(p, 8, 71), 1.0f};
}

NoiseVolume build_detail_volume() {
  NoiseVolume out{{}, kDetailSize, kDetailSize};
  out.data.reserve(std::size_t{4} * kDetailSize * kDetailSize * kDetailSize);
  for (std::uint32_t z = 0; z < kDetailSize; ++z)
    for (std::uint32_t y = 0; y < kDetailSize; ++y)
      for (std::uint32_t x = 0; x < kDetailSize; ++x) {
        std::uint8_t t[4];
        put_texel(t, detail_texel(centre(x, y, z, kDetailSize)));
        out.data.insert(out.data.end(), t, t + 4);
      }
  return out;
}

NoiseVolume build_curl_map() {
  // The curl of a periodic potential, by central differences half a texel
  // either side, scaled so the largest component reaches the byte range's end.
  constexpr float n = static_cast<float>(kCurlSize);
  // Half a texel at kCurlSize 128. The two samples lie 1/128 apart, hence the factor 128 below;
  // both numbers must follow a change of that size.
  constexpr float e = 1.0f / 256.0f;
  std::vector<glm::vec2> pairs;
  pairs.reserve(std::size_t{kCurlSize} * kCurlSize);
  // The tiny start value keeps the division by m defined even if the potential were flat.
  float m = 0.000001f;
  for (std::uint32_t y = 0; y < kCurlSize; ++y)
    for (std::uint32_t x = 0; x < kCurlSize; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / n, v = (static_cast<float>(y) + 0.5f) / n;
      const float ddx = (curl_potential(u + e, v) - curl_potential(u - e, v)) * 128.0f;
      const float ddy = (curl_potential(u, v + e) - curl_potential(u, v - e)) * 128.0f;
      // The gradient turned by a right angle, which gives a flow without sources or sinks. One
      // scale m serves both components, so directions survive; it is known only after the last
      // texel, hence the second pass.
      pairs.emplace_back(ddy, -ddx);
      m = std::max({m, std::abs(ddx), std::abs(ddy)});
    }
  NoiseVolume out{{}, kCurlSize, 1};
  out.data.reserve(std::size_t{4} * kCurlSize * kCurlSize);
  for (const glm::vec2 c : pairs) {
    // c = (dy, -dx): R = 0.5 + 0.5 dy / M, G = 0.5 - 0.5 dx / M
    const std::uint8_t t[4] = {to_byte(0.5f + 0.5f * c.x / m), to_byte(0.5f + 0.5f * c.y / m), 128, 255};
    out.data.insert(out.data.end(), t, t + 4);
  }
  return out;
}

std::optional<CloudNoise> build_cloud_noise(std::stop_token stop) {
  CloudNoise out;
  out.base = {{}, kBaseSize, kBaseSize};
  // The threads write by offset, so the buffer needs its full 8388608 bytes before they start.
  out.base.data.resize(std::size_t{4} * kBaseSize * kBaseSize * kBaseSize);
  if (!fill_base(out.base.data, stop)) return std::nullopt;

  out.detail = build_detail_volume();
  // The last look at the token: a stop that arrives during the curl map still returns whole
  // textures.
  if (stop.stop_requested()) return std::nullopt;
  out.curl = build_curl_map();
  return out;
}


namespace {

constexpr char kCacheMagic[8] = {'T', 'W', 'C', 'L', 'O', 'U', 'D', 'S'};
// Raising this rejects every earlier file. That is needed after a change that neither sizes nor
// probes show, such as other weights in curl_potential.
constexpr std::uint32_t kCacheFormat = 1;
// Eight texels of 4 bytes: four base, two detail and two of plain noise. The header is then 8 + 4
// + 24 + 32 = 68 bytes, an offset the damage test relies on.
constexpr std::size_t kProbeBytes = 32;
// magic, format, three (size, depth) pairs, the probe texels
constexpr std::size_t kHeaderBytes = sizeof kCacheMagic + 4 + 6 * 4 + kProbeBytes;

std::size_t volume_bytes(std::uint32_t size, std::uint32_t depth) { return std::size_t{4} * size * size * depth; }

// Texels of each noise at fixed places, made as the textures' are: a file
// of noise made by other code (other seeds, other octaves) has other probes.
std::array<std::uint8_t, kProbeBytes> probe_texels() {
  std::array<std::uint8_t, kProbeBytes> out{};
  std::size_t at = 0;
  for (glm::uvec3 t : {glm::uvec3(0, 0, 0), glm::uvec3(37, 90, 5), glm::uvec3(127, 64, 101), glm::uvec3(11, 127, 127)}) {
    put_texel(out.data() + at, base_texel(centre(t.x, t.y, t.z, kBaseSize)));
    at += 4;
  }
  for (glm::uvec3 t : {glm::uvec3(3, 17, 29), glm::uvec3(31, 0, 16)}) {
    put_texel(out.data() + at, detail_texel(centre(t.x, t.y, t.z, kDetailSize)));
    at += 4;
  }
  // The curl map's scale depends on all its texels, so its octaves are probed directly, with the
  // seeds of curl_potential. The shift by 0.5 keeps negative noise from being clamped to 0.
  const glm::vec3 p(0.3f, 0.71f, 0.37f);
  put_texel(out.data() + at, {0.5f + 0.5f * perlin_tiled(p, 4, 81), 0.5f + 0.5f * perlin_tiled(p, 8, 82),
                              0.5f + 0.5f * perlin_tiled(p, 16, 83), 1.0f});
  at += 4;
  put_texel(out.data() + at, {0.5f + 0.5f * perlin_tiled(p, 4, 7), 0.5f + 0.5f * perlin_tiled(p, 8, 8),
                              0.5f + 0.5f * perlin_tiled(p, 16, 9), worley_tiled(p, 4, 11)});
  return out;
}

// Low byte first on every machine: 0x01020304 is stored as 04 03 02 01. get_u32 reads the same
// order.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The caller must make sure that four bytes are there. The widening comes before the shift, so a
// high top byte cannot land in the sign bit of an int.
std::uint32_t get_u32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// The header a file of these textures starts with.
std::vector<std::uint8_t> cache_header() {
  std::vector<std::uint8_t> out(kCacheMagic, kCacheMagic + sizeof kCacheMagic);
  put_u32(out, kCacheFormat);
  for (auto [size, depth] : {std::pair{kBaseSize, kBaseSize}, std::pair{kDetailSize, kDetailSize}, std::pair{kCurlSize, 1u}}) {
    put_u32(out, size);
    put_u32(out, depth);
  }
  const auto probes = probe_texels();
  out.insert(out.end(), probes.begin(), probes.end());
  return out;
}

float seconds_since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - secs);
  return static_cast<float>(secs.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

}  // namespace

std::optional<std::filesystem::path> cloud_noise_cache_path() {
  auto dir = base::user_cache_dir();
  if (!dir) return std::nullopt;
  return *dir / "cloud_noise.bin";
}

// 68 + 8388608 + 131072 + 65536 + 4 = 8585288 bytes.
std::size_t cloud_noise_file_size() {
  return kHeaderBytes + volume_bytes(kBaseSize, kBaseSize) + volume_bytes(kDetailSize, kDetailSize) +
         volume_bytes(kCurlSize, 1) + 4;
}

// The volumes must have the sizes of the constants, since the header states those and not the
// sizes in noise.
std::vector<std::uint8_t> cloud_noise_file(const CloudNoise& noise) {
  std::vector<std::uint8_t> out = cache_header();
  out.reserve(cloud_noise_file_size());
  for (const NoiseVolume* v : {&noise.base, &noise.detail, &noise.curl}) out.insert(out.end(), v->data.begin(), v->data.end());
  // The checksum is computed before put_u32 appends anything, so it covers the header and textures
  // but not itself.
  put_u32(out, base::crc32(out));
  return out;
}

// The length is checked first, which keeps every later index in range; the checksum over the whole
// file comes after the cheaper header comparison.
std::optional<CloudNoise> cloud_noise_from_file(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != cloud_noise_file_size()) return std::nullopt;
  const std::vector<std::uint8_t> header = cache_header();
  if (!std::equal(header.begin(), header.end(), bytes.begin())) return std::nullopt;
  const std::size_t body = bytes.size() - 4;
  if (base::crc32(bytes.first(body)) != get_u32(bytes, body)) return std::nullopt;
  CloudNoise out;
  std::size_t at = kHeaderBytes;
  // Copies the next volume out and moves on: at goes from 68 to 8388676, 8519748 and finally
  // 8585284, where the checksum begins.
  auto take = [&](NoiseVolume& v, std::uint32_t size, std::uint32_t depth) {
    const std::size_t n = volume_bytes(size, depth);
    v = {std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(at + n)),
         size, depth};
    at += n;
  };
  take(out.base, kBaseSize, kBaseSize);
  take(out.detail, kDetailSize, kDetailSize);
  take(out.curl, kCurlSize, 1);
  return out;
}

// The token matters only to the build, so a good cache file is returned even after a stop. Without
// a cache path the textures are built and not kept.
std::optional<CloudNoise> load_or_build_cloud_noise(const std::optional<std::filesystem::path>& cache,
                                                    std::stop_token stop) {
  const auto start = std::chrono::steady_clock::now();
  if (cache) {
    auto read = base::read_user_file(*cache, cloud_noise_file_size());
    if (read && *read) {
      const auto& text = **read;
      const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
      if (auto noise = cloud_noise_from_file(bytes)) {
        eng::log::info_to("nimbra::clouds", "atmos: cloud noise read from {} in {:.1f} s", cache->string(),
                          seconds_since(start));
        return noise;
      }
    }
    // Reached when reading failed or the contents were rejected. An empty optional goes on to the
    // build without this message.
    if (!read || *read)
      eng::log::info_to("nimbra::clouds", "atmos: cloud noise cache {} is not a whole file of these textures; making them again",
                        cache->string());
  }
  std::optional<CloudNoise> noise = build_cloud_noise(stop);
  if (!noise) return std::nullopt;  // the app went away first
  eng::log::info_to("nimbra::clouds", "atmos: cloud noise made in {:.1f} s", seconds_since(start));
  if (cache) {
    // Both steps share one result, so a failure of either is logged once. It costs only the next
    // start's time; the textures are still returned.
    auto written = base::create_folders(cache->parent_path());
    if (written) written = base::atomic_write_file(*cache, cloud_noise_file(*noise));
    if (!written)
      eng::log::info_to("nimbra::clouds", "atmos: cloud noise not kept for the next start: {}", written.error().to_string());
  }
  return noise;
}

// Takes its arguments by value, so the worker owns them for as long as it runs. After a stopped
// build it ends without sending.
void cloud_noise_thread(eng::Channel<CloudNoise> sender, std::optional<std::filesystem::path> cache,
                        std::stop_token stop) {
  std::optional<CloudNoise> noise = load_or_build_cloud_noise(cache, stop);
  if (!noise) return;
  (void)sender.send(std::move(*noise));  // refused once the receiving end is gone
}

}  // namespace nimbra::cloud_noise
