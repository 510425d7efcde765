#pragma once
// The clouds' three tiling noise textures, made on the CPU: a 128^3 base
// volume (cloud shapes in R, cellular sums in G, B and A), a 32^3 detail
// volume that erodes the edges and a 128 x 128 curl map that swirls them.
// Every lattice wraps with a period equal to its frequency, so each texture
// repeats seamlessly over the unit cube (square). Every build gives the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/channel.hpp"

namespace nimbra::cloud_noise {

// One texture: size x size x depth texels of RGBA 8-bit unorm, x fastest,
// then y, then z. A depth of 1 is a 2-D map.
struct NoiseVolume {
  std::vector<std::uint8_t> data;
  std::uint32_t size = 0;
  std::uint32_t depth = 0;
};

struct CloudNoise {
  NoiseVolume base;
  NoiseVolume detail;
  NoiseVolume curl;
};

constexpr std::uint32_t kBaseSize = 128;
constexpr std::uint32_t kDetailSize = 32;
constexpr std::uint32_t kCurlSize = 128;

std::uint32_t lattice_hash(std::uint32_t seed, std::uint32_t x, std::uint32_t y, std::uint32_t z);
// A unit vector spread evenly over the sphere.
glm::vec3 gradient_from_hash(std::uint32_t h);
// Gradient noise with `frequency` cells per unit, repeating every unit.
float perlin_tiled(glm::vec3 p, std::int32_t frequency, std::uint32_t seed);
// Cellular noise with `cells` per unit, repeating every unit: 1 at a feature
// point, falling to 0 a whole cell away from the nearest.
float worley_tiled(glm::vec3 p, std::int32_t cells, std::uint32_t seed);
// 0.625, 0.25, 0.125 of cellular noise at m, 2m and 4m cells, seeds s, s+1, s+2.
float cellular_sum(glm::vec3 p, std::int32_t m, std::uint32_t seed);
// [0, 1] to 0..255, nearest with halves away from zero.
std::uint8_t to_byte(float v);

// The channel values (before to_byte) of one texel of the base and detail
// volumes at noise coordinate p.
glm::vec4 base_texel(glm::vec3 p);
glm::vec4 detail_texel(glm::vec3 p);

// The two small textures alone (the base volume is most of the work).
NoiseVolume build_detail_volume();
NoiseVolume build_curl_map();

// All three textures (several seconds of one thread's work); none once
// `stop` is requested (never without one).
std::optional<CloudNoise> build_cloud_noise(std::stop_token stop = {});

// The cache file of the three textures, so that a start reads in a moment
// what takes seconds to build: "cloud_noise.bin" in the per-user cache
// folder (none without one). It holds a header (a magic word, the format,
// the textures' sizes and a few probe texels computed afresh at every read,
// so a file of other parameters or of other noise is told apart), the
// textures' bytes, and a CRC-32 of all that.
std::optional<std::filesystem::path> cloud_noise_cache_path();
std::vector<std::uint8_t> cloud_noise_file(const CloudNoise& noise);
// The noise a cache file holds; none unless it is a whole file of these
// textures with the probe texels this build makes and a checksum that
// agrees (a file of other parameters, a damaged or cut file is never used).
std::optional<CloudNoise> cloud_noise_from_file(std::span<const std::uint8_t> bytes);
// The size of every cache file of these textures.
std::size_t cloud_noise_file_size();

// The textures read from the cache file, or built (and the file written)
// when it is missing or unusable; none once `stop` is requested during a
// build. Logs which ("atmos: cloud noise read from ..." or "atmos: cloud
// noise made in ...").
std::optional<CloudNoise> load_or_build_cloud_noise(const std::optional<std::filesystem::path>& cache,
                                                    std::stop_token stop = {});

// The worker's body: reads or builds the textures as load_or_build_cloud_noise
// does and sends the result once.
void cloud_noise_thread(eng::Channel<CloudNoise> sender, std::optional<std::filesystem::path> cache,
                        std::stop_token stop = {});

}  // namespace nimbra::cloud_noise
