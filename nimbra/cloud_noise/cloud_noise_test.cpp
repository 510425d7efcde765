#include "nimbra/cloud_noise/cloud_noise.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <vector>

#include <glm/geometric.hpp>

#include "base/fs.hpp"
#include "engine/core/log.hpp"
#include "testing/scratch_dir.hpp"

namespace {

using namespace nimbra::cloud_noise;

// Deterministic points spread over the unit cube.
glm::vec3 point(std::uint32_t i) {
  const std::uint32_t h = lattice_hash(99, i, i * 3u, i * 7u);
  return {static_cast<float>(h & 0x3FF) / 1024.0f, static_cast<float>((h >> 10) & 0x3FF) / 1024.0f,
          static_cast<float>((h >> 20) & 0x3FF) / 1024.0f};
}

TEST(CloudNoise, LatticeHashKnownValues) {
  struct Case {
    std::uint32_t seed, x, y, z, want;
  };
  const Case cases[] = {{0, 0, 0, 0, 0u}, {7, 0, 0, 0, 0xB5611DF1u}, {11, 1, 2, 3, 0x6C55CA62u}};
  for (const Case& c : cases) EXPECT_EQ(lattice_hash(c.seed, c.x, c.y, c.z), c.want) << c.seed;
}

TEST(CloudNoise, GradientsAreUnitAndHashZeroPointsDown) {
  const glm::vec3 g0 = gradient_from_hash(0);
  EXPECT_FLOAT_EQ(g0.x, 0.0f);
  EXPECT_FLOAT_EQ(g0.y, 0.0f);
  EXPECT_FLOAT_EQ(g0.z, -1.0f);
  for (std::uint32_t i = 0; i < 200; ++i) EXPECT_NEAR(glm::length(gradient_from_hash(lattice_hash(3, i, 0, 0))), 1.0f, 1e-5f);
}

// Shifting a point by a whole unit along any axis gives the same noise, for
// every frequency and cell count the textures use (2 is the smallest period,
// where both neighbours of a cell wrap onto one lattice cell).
TEST(CloudNoise, BothNoisesRepeatEveryUnitAlongEachAxis) {
  const std::int32_t periods[] = {2, 4, 8, 16, 32, 64};
  const glm::vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}};
  for (std::int32_t f : periods)
    for (std::uint32_t i = 0; i < 40; ++i) {
      const glm::vec3 p = point(i);
      const float pv = perlin_tiled(p, f, 7), wv = worley_tiled(p, f, 11);
      for (const glm::vec3& a : axes) {
        EXPECT_NEAR(perlin_tiled(p + a, f, 7), pv, 2e-4f) << "perlin f=" << f << " i=" << i;
        EXPECT_NEAR(worley_tiled(p + a, f, 11), wv, 2e-4f) << "worley f=" << f << " i=" << i;
      }
    }
}

// Gradient noise is 0 on every lattice point and continuous across cell walls.
TEST(CloudNoise, PerlinVanishesOnLatticePointsAndIsContinuous) {
  for (int x = 0; x < 4; ++x) EXPECT_NEAR(perlin_tiled(glm::vec3(x / 4.0f, 0.25f, 0.5f), 4, 9), 0.0f, 1e-6f);
  const float below = perlin_tiled({0.2499f, 0.3f, 0.6f}, 4, 9), above = perlin_tiled({0.2501f, 0.3f, 0.6f}, 4, 9);
  EXPECT_NEAR(below, above, 1e-3f);
}

TEST(CloudNoise, WorleyIsOneAtAFeaturePointAndStaysInRange) {
  // The feature point of cell (1, 2, 3) with 4 cells per unit.
  const std::uint32_t w = lattice_hash(11, 1, 2, 3);
  const glm::vec3 f(static_cast<float>(w & 0xFFFFFFu) / 16777215.0f,
                    static_cast<float>((std::rotl(w, 11) & 0xFFFFFFu) ^ 0x51EDu) / 16777215.0f,
                    static_cast<float>((std::rotr(w, 10) & 0xFFFFFFu) ^ 0x2F3Au) / 16777215.0f);
  const glm::vec3 at = (glm::vec3(1, 2, 3) + f) / 4.0f;
  EXPECT_NEAR(worley_tiled(at, 4, 11), 1.0f, 1e-3f);
  for (std::uint32_t i = 0; i < 500; ++i) {
    const float v = worley_tiled(point(i), 8, 5);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

TEST(CloudNoise, ToByteRoundsHalvesUpAndClamps) {
  struct Case {
    float v;
    int want;
  };
  const Case cases[] = {{-0.5f, 0}, {0.0f, 0}, {0.5f, 128}, {1.0f / 255.0f * 0.5f, 1}, {1.0f, 255}, {7.0f, 255}};
  for (const Case& c : cases) EXPECT_EQ(to_byte(c.v), c.want) << c.v;
}

// The base volume's channels stay in [0, 1] without clamping, and the
// coverage mix the clouds read (0.7 G + 0.3 B) is spread as their coverage
// ramp expects: mean near 0.48, about four in five texels in [0.37, 0.60].
TEST(CloudNoise, BaseChannelsInRangeAndCoverageSpread) {
  constexpr std::uint32_t n = kBaseSize, step = 4;
  double sum = 0;
  int inside = 0, count = 0;
  for (std::uint32_t z = 1; z < n; z += step)
    for (std::uint32_t y = 2; y < n; y += step)
      for (std::uint32_t x = 3; x < n; x += step) {
        const glm::vec4 t = base_texel({(x + 0.5f) / n, (y + 0.5f) / n, (z + 0.5f) / n});
        for (int c = 0; c < 4; ++c) {
          ASSERT_GE(t[c], 0.0f);
          ASSERT_LE(t[c], 1.0f);
        }
        const float cover = 0.7f * to_byte(t.g) / 255.0f + 0.3f * to_byte(t.b) / 255.0f;
        sum += cover;
        inside += cover >= 0.37f && cover <= 0.60f;
        ++count;
      }
  EXPECT_NEAR(sum / count, 0.48, 0.02);
  EXPECT_NEAR(static_cast<double>(inside) / count, 0.80, 0.06);
}

TEST(CloudNoise, DetailAndCurlFixedChannelsExtremesAndMeans) {
  const NoiseVolume detail = build_detail_volume();
  ASSERT_EQ(detail.data.size(), 131072u);
  EXPECT_EQ(detail.size, 32u);
  EXPECT_EQ(detail.depth, 32u);
  for (std::size_t i = 3; i < detail.data.size(); i += 4) ASSERT_EQ(detail.data[i], 255);
  // Texel (5, 6, 7) sits at 4 (x + 32 (y + 32 z)).
  const glm::vec4 want = detail_texel({5.5f / 32, 6.5f / 32, 7.5f / 32});
  const std::size_t at = 4 * (5 + 32 * (6 + 32 * 7));
  for (int c = 0; c < 3; ++c) EXPECT_EQ(detail.data[at + c], to_byte(want[c]));

  const NoiseVolume curl = build_curl_map();
  ASSERT_EQ(curl.data.size(), 65536u);
  EXPECT_EQ(curl.size, 128u);
  EXPECT_EQ(curl.depth, 1u);
  double mean_r = 0, mean_g = 0;
  bool extreme = false;
  for (std::size_t i = 0; i < curl.data.size(); i += 4) {
    ASSERT_EQ(curl.data[i + 2], 128);
    ASSERT_EQ(curl.data[i + 3], 255);
    mean_r += curl.data[i];
    mean_g += curl.data[i + 1];
    for (int c = 0; c < 2; ++c) extreme |= curl.data[i + c] == 0 || curl.data[i + c] == 255;
  }
  EXPECT_TRUE(extreme);
  EXPECT_NEAR(mean_r / 16384, 127.5, 4.0);
  EXPECT_NEAR(mean_g / 16384, 127.5, 4.0);
  // The flow wraps: the texel past the right edge is the first of the row.
  const auto at_xy = [&](int x, int y) { return curl.data[4 * (x + 128 * y)]; };
  EXPECT_NEAR(at_xy(127, 40), at_xy(0, 40), 40);
}

// The whole build: sizes, and the bytes of scattered texels equal to the
// texel functions at their centres (the split of the base volume over
// threads must not move any texel).
TEST(CloudNoise, FullBuildPlacesEveryTexelWhereItsCoordinateSays) {
  const CloudNoise noise = *build_cloud_noise();
  ASSERT_EQ(noise.base.data.size(), 8388608u);
  EXPECT_EQ(noise.base.size, 128u);
  EXPECT_EQ(noise.base.depth, 128u);
  EXPECT_EQ(noise.detail.data.size(), 131072u);
  EXPECT_EQ(noise.curl.data.size(), 65536u);
  for (std::uint32_t i = 0; i < 64; ++i) {
    const std::uint32_t h = lattice_hash(5, i, 0, 0);
    const std::uint32_t x = h & 127, y = (h >> 7) & 127, z = (h >> 14) & 127;
    const glm::vec4 t = base_texel({(x + 0.5f) / 128, (y + 0.5f) / 128, (z + 0.5f) / 128});
    const std::size_t at = 4 * (x + 128 * (y + 128 * std::size_t{z}));
    for (int c = 0; c < 4; ++c) ASSERT_EQ(noise.base.data[at + c], to_byte(t[c])) << x << "," << y << "," << z;
  }
}

TEST(CloudNoise, StoppedBuildGivesNothing) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(build_cloud_noise(stop.get_token()).has_value());
}

// Textures of the right sizes with patterned bytes: the file keeps any bytes.
CloudNoise patterned_noise() {
  CloudNoise n;
  auto fill = [](NoiseVolume& v, std::uint32_t size, std::uint32_t depth, std::uint32_t salt) {
    v = {std::vector<std::uint8_t>(std::size_t{4} * size * size * depth), size, depth};
    for (std::size_t i = 0; i < v.data.size(); ++i) v.data[i] = static_cast<std::uint8_t>(lattice_hash(salt, std::uint32_t(i), 0, 0));
  };
  fill(n.base, kBaseSize, kBaseSize, 1);
  fill(n.detail, kDetailSize, kDetailSize, 2);
  fill(n.curl, kCurlSize, 1, 3);
  return n;
}

bool same(const CloudNoise& a, const CloudNoise& b) {
  return a.base.data == b.base.data && a.base.size == b.base.size && a.base.depth == b.base.depth &&
         a.detail.data == b.detail.data && a.detail.depth == b.detail.depth && a.curl.data == b.curl.data &&
         a.curl.depth == b.curl.depth;
}

// A cache file gives back the textures it was made of, and nothing at all
// once any part of it is not as written: a byte of the header (the format,
// a size, a probe texel), of the textures or of the checksum changed, or the
// file cut short or grown.
TEST(CloudNoiseCache, AFileGivesItsTexturesBackAndADamagedOneNothing) {
  const CloudNoise noise = patterned_noise();
  const std::vector<std::uint8_t> file = cloud_noise_file(noise);
  ASSERT_EQ(file.size(), cloud_noise_file_size());
  const auto back = cloud_noise_from_file(file);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(same(*back, noise));
  struct Damage {
    const char* what;
    std::size_t at;
  };
  for (const Damage& d : {Damage{"magic", 0}, Damage{"format", 8}, Damage{"base size", 12}, Damage{"curl depth", 32},
                          Damage{"a probe texel", 40}, Damage{"the last probe", 67}, Damage{"the first texel", 68},
                          Damage{"a detail texel", 68 + 8388608 + 17}, Damage{"the last curl texel", file.size() - 5},
                          Damage{"the checksum", file.size() - 1}}) {
    std::vector<std::uint8_t> bad = file;
    bad[d.at] ^= 0x10;
    EXPECT_FALSE(cloud_noise_from_file(bad).has_value()) << d.what;
  }
  std::vector<std::uint8_t> cut(file.begin(), file.end() - 1);
  EXPECT_FALSE(cloud_noise_from_file(cut).has_value());
  std::vector<std::uint8_t> grown = file;
  grown.push_back(0);
  EXPECT_FALSE(cloud_noise_from_file(grown).has_value());
  EXPECT_FALSE(cloud_noise_from_file({}).has_value());
}

// A start reads the textures from the cache file when it holds them whole,
// and logs that it read them; a damaged file is never used, but made again
// (here the build is stopped, so nothing comes back).
TEST(CloudNoiseCache, ReadWhenSoundAndNeverTrustedWhenDamaged) {
  testing::ScratchDir dir("cloud-cache");
  const std::filesystem::path cache = dir.path() / "cache" / "cloud_noise.bin";
  const CloudNoise noise = patterned_noise();
  std::filesystem::create_directories(cache.parent_path());
  ASSERT_TRUE(base::atomic_write_file(cache, cloud_noise_file(noise)));
  std::stop_source stopped;
  stopped.request_stop();
  {
    eng::log::Capture log;
    const auto got = load_or_build_cloud_noise(cache, stopped.get_token());
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(same(*got, noise));
    EXPECT_TRUE(log.contains("atmos: cloud noise read from " + cache.string()));
  }
  std::vector<std::uint8_t> bad = cloud_noise_file(noise);
  bad[100] ^= 1;
  ASSERT_TRUE(base::atomic_write_file(cache, bad));
  {
    eng::log::Capture log;
    EXPECT_FALSE(load_or_build_cloud_noise(cache, stopped.get_token()).has_value());
    EXPECT_TRUE(log.contains("atmos: cloud noise cache " + cache.string() + " is not a whole file of these textures"));
  }
  // A folder in the file's place is no file of the textures either.
  std::filesystem::remove(cache);
  std::filesystem::create_directories(cache);
  EXPECT_FALSE(load_or_build_cloud_noise(cache, stopped.get_token()).has_value());
}

// The whole build kept and read back gives the same bytes.
TEST(CloudNoiseCache, TheBuiltTexturesComeBackFromTheirFile) {
  testing::ScratchDir dir("cloud-cache");
  const std::filesystem::path cache = dir.path() / "kept" / "cloud_noise.bin";
  const auto built = load_or_build_cloud_noise(cache);
  ASSERT_TRUE(built.has_value());
  ASSERT_TRUE(std::filesystem::is_regular_file(cache));
  eng::log::Capture log;
  const auto read = load_or_build_cloud_noise(cache);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(same(*read, *built));
  EXPECT_TRUE(log.contains("atmos: cloud noise read from"));
}

}  // namespace
