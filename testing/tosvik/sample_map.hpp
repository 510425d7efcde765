#pragma once
// A small Sorrel map and shared zone made from the writers: the map zone
// holds a world (a floor and a box), its entities with spawn points, a level
// script, a ComWorld sun and materials that name the shared zone's ones by
// reference; the shared "common_mp" zone defines them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing::tosvik {

inline constexpr const char* kSampleSorrelMap = "mp_gantry";
inline constexpr const char* kSampleSorrelMaterial = "sorrel/gantry_concrete";

std::vector<std::uint8_t> sample_sorrel_map_zone();
std::vector<std::uint8_t> sample_sorrel_common_zone();
std::string sample_sorrel_entities();

// Writes a zone image as zone/english/<name>.ff (a signed fastfile) under `install`.
bool write_sorrel_zone_file(const std::filesystem::path& install, std::string_view name,
                            const std::vector<std::uint8_t>& image);
// The small Sorrel install: the shared zone and the sample map.
bool write_sample_sorrel_install(const std::filesystem::path& install);

}  // namespace testing::tosvik
