// The clouds' noise: one cellular evaluation (27 hashed feature points)
// beside the 27 lattice hashes alone, so the distance work reads against
// the hashing; the detail volume beside a fill of the same bytes from the
// texel centres alone; the whole build once, as the worker runs it, beside
// what a later start does instead: the cache file's bytes checked (header,
// probe texels, checksum) and taken apart into the three textures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "nimbra/cloud_noise/cloud_noise.hpp"

namespace {

using namespace nimbra::cloud_noise;

void BM_WorleyTiled(benchmark::State& state) {
  float x = 0.1f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(worley_tiled({x, 0.37f, 0.61f}, 16, 11));
    x += 0.0007f;
    if (x > 1.0f) x -= 1.0f;
  }
}
BENCHMARK(BM_WorleyTiled);

void BM_TwentySevenLatticeHashes(benchmark::State& state) {
  std::uint32_t c = 0;
  for (auto _ : state) {
    std::uint32_t acc = 0;
    for (std::uint32_t d = 0; d < 27; ++d) acc ^= lattice_hash(11, c + d % 3, (c + d / 3) % 16, d / 9);
    benchmark::DoNotOptimize(acc);
    ++c;
  }
}
BENCHMARK(BM_TwentySevenLatticeHashes);

void BM_DetailVolume(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(build_detail_volume());
}
BENCHMARK(BM_DetailVolume)->Unit(benchmark::kMillisecond);

void BM_DetailSizedFill(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t{4} * kDetailSize * kDetailSize * kDetailSize);
    for (std::uint32_t z = 0; z < kDetailSize; ++z)
      for (std::uint32_t y = 0; y < kDetailSize; ++y)
        for (std::uint32_t x = 0; x < kDetailSize; ++x) {
          const float v = (x + 0.5f) / kDetailSize * ((y + 0.5f) / kDetailSize) * ((z + 0.5f) / kDetailSize);
          out.insert(out.end(), {to_byte(v), to_byte(v), to_byte(v), 255});
        }
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_DetailSizedFill)->Unit(benchmark::kMillisecond);

void BM_WholeBuild(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(build_cloud_noise());
}
BENCHMARK(BM_WholeBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CacheFileRead(benchmark::State& state) {
  static const std::vector<std::uint8_t> file = cloud_noise_file(*build_cloud_noise());
  for (auto _ : state) benchmark::DoNotOptimize(cloud_noise_from_file(file));
}
BENCHMARK(BM_CacheFileRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
