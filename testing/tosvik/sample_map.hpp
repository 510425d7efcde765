#pragma once
// A small Sorrel map and shared zone made from the writers: the map zone
// holds a world (a floor and a box), its entities with spawn points, a level
// script, a ComWorld sun and materials that name the shared zone's ones by
// reference; the shared "common_mp" zone defines them.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing::tosvik {

inline constexpr const char* kSampleSorrelMap = "mp_gantry";
inline constexpr const char* kSampleSorrelMaterial = "sorrel/gantry_concrete";
// The yard's floor and its containers and crates have shared materials of
// their own, each with a colour image of two tones.
inline constexpr const char* kSampleSorrelFloorMaterial = "sorrel/gantry_asphalt";
inline constexpr const char* kSampleSorrelCrateMaterial = "sorrel/gantry_container";

// The yard's colour images as the install's archive carries them (the zone
// holds only small copies): name, size and RGBA texels.
struct SorrelColourImage {
  std::string name;
  std::uint16_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};
std::vector<SorrelColourImage> sample_sorrel_colour_images();

std::vector<std::uint8_t> sample_sorrel_map_zone();
std::vector<std::uint8_t> sample_sorrel_common_zone();
std::string sample_sorrel_entities();

// The sample install's map of the same name and kinds of asset, laid out to
// play on: the floor with walls round it, the box with its pane of glass in
// the middle, two long containers and crates and low walls for cover, each
// drawn on every face that shows and solid; its entities add the minimap's
// corners (the walls' outer edges) to the sample map's.
struct SorrelBox {
  std::array<float, 3> mins{}, maxs{};
};
inline constexpr float kSampleSorrelYardHalf = 512, kSampleSorrelYardWall = 16, kSampleSorrelYardWallTop = 192;
const std::vector<SorrelBox>& sample_sorrel_yard_boxes();  // the floor first, then the walls, then the cover
std::vector<std::uint8_t> sample_sorrel_yard_zone();
std::string sample_sorrel_yard_entities();

// Writes a zone image as zone/english/<name>.ff (a signed fastfile) under `install`.
bool write_sorrel_zone_file(const std::filesystem::path& install, std::string_view name,
                            const std::vector<std::uint8_t>& image);
// The small Sorrel install: the shared zone and the sample map (the yard).
bool write_sample_sorrel_install(const std::filesystem::path& install);

}  // namespace testing::tosvik
