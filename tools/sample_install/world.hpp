#pragma once
// What the sample map carries for the world load's later stages (a
// switched-on lamp among its static models), and a generated large map for
// the world load's benchmark.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/error.hpp"

namespace testing::drelk {
struct WorldSpec;
}

namespace sample_install {

inline constexpr const char* kLampModel = "sample_lamp_on";
inline constexpr const char* kLargeMapKey = "mp_bench_large";

// Adds the sample map's lamp (a static model named like a switched-on lamp)
// and a puddle of water on its floor.
void add_world_stage_content(testing::drelk::WorldSpec& spec);

// A flat map of side x side floor tiles over `materials` materials and two
// lightmaps, `brushes` clip brushes and `static_models` placed models.
struct LargeMap {
  std::size_t side = 64;
  std::size_t materials = 16;
  std::size_t brushes = 400;
  std::size_t static_models = 500;
};
std::vector<std::uint8_t> large_map_zone_image(const LargeMap& size);
// Writes it as zone/english/mp_bench_large.ff beside a sample install in `dir`.
base::Result<void> write_large_map(const std::filesystem::path& dir, const LargeMap& size);

}  // namespace sample_install
