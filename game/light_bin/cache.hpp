#pragma once
// Where a map's rebaked lighting lives and its file "light.bin": the bake
// folders (shipped beside the executable, or made on this machine in the
// per-user bake cache), the bake profile's name, and the compressed file of
// lightmap pages and light-grid points with its writer and reader.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace light_bin {

inline constexpr std::uint32_t kLightBinVersion = 2;

// The hours of a map's time-of-day keyframe bakes, each under the profile
// "tod-" and its name: the showcase rebake makes them, and a map whose clock
// moves blends the two around the hour.
struct TodKeyframe {
  const char* name;
  float hour;
};
inline constexpr std::array<TodKeyframe, 7> kTodKeyframes = {{
    {"h06", 6.0f}, {"h08", 8.0f}, {"h12", 12.0f}, {"h16", 16.0f}, {"h18", 18.0f}, {"h19_5", 19.5f}, {"h21", 21.0f},
}};
// "tod-" and the keyframe's name.
inline std::string tod_profile(const TodKeyframe& k) { return std::string("tod-") + k.name; }

struct LightmapPage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint16_t> texels;  // width * height * 8 halves: layer 0 texels, then layer 1
};
struct GridPoint {
  std::array<float, 3> position{};  // the point's cell in the map's light grid (x, y, z)
  std::array<float, 18> colours{};  // +X, -X, +Y, -Y, +Z, -Z, RGB each
};
// The point's cell: each coordinate truncated to a whole number within 0 to
// 2^24 (a map's light grid is far smaller), one that is not a number as 0,
// so a damaged file's position converts to a cell without fault.
std::array<std::uint32_t, 3> grid_point_cell(const GridPoint& point);
struct BakedLighting {
  std::vector<std::optional<LightmapPage>> pages;
  std::vector<GridPoint> grid;
};

std::optional<std::filesystem::path> bake_dir_beside_exe();
// The per-user bake cache: the folder "bake_dir.txt" in the per-user data
// folder names (trimmed), else "bake" there.
std::optional<std::filesystem::path> bake_cache_dir();
// "v2", or "v2-" and the profile.
std::string variant_folder_name(const std::optional<std::string>& profile);
// The map's bake folder to read or write; none without a bake cache or when
// the map name is not one plain file-name component.
std::optional<std::filesystem::path> light_bin_path(std::string_view map, const std::optional<std::string>& profile);
// The shipped bake folder of a map, when "light.bin" exists there.
std::optional<std::filesystem::path> shipped_light_bin_folder(std::string_view map, const std::optional<std::string>& profile);
std::optional<std::string> bake_profile_from_env();
// Whether some map under the folder has a bake of the built-in profile.
bool bake_dir_has_light_bin(const std::optional<std::filesystem::path>& folder);

// The change stamp of a map's lighting sources: the fastfile's size, and its
// modification time in seconds XOR the layout lights' hash.
std::pair<std::uint64_t, std::uint64_t> map_light_stamp(const std::filesystem::path& fastfile, std::uint64_t lights_hash);

// One channel of one layer of a page as codes, and their zig-zag Paeth residuals.
std::vector<std::int32_t> light_plane_quantize(std::span<const std::uint16_t> halves, int layer, int channel,
                                               std::uint32_t width, std::uint32_t height);
std::vector<std::uint16_t> light_plane_residuals(std::span<const std::int32_t> codes, std::uint32_t width);

struct PageOut {
  std::uint32_t width = 0, height = 0;  // width 0: an empty page
  std::span<const std::uint16_t> halves;
};
struct GridOut {
  std::array<std::int32_t, 3> cell{};  // stored as three f32
  std::array<float, 18> colours{};
};
// The inflated content of "light.bin".
std::vector<std::uint8_t> light_bin_encode(std::pair<std::uint64_t, std::uint64_t> stamp, std::span<const PageOut> pages,
                                           std::span<const GridOut> grid);
// Raw deflate at level 9.
base::Result<std::vector<std::uint8_t>> deflate_raw(std::span<const std::uint8_t> data);
// Writes folder/"light.bin" through "light.bin.tmp".
base::Result<void> light_bin_write(const std::filesystem::path& folder, std::span<const std::uint8_t> content);

// Parses inflated content; none on any fault. Grid positions stored as
// three i32 cell numbers (the form of earlier bakes) read as well.
std::optional<BakedLighting> light_bin_decode(std::span<const std::uint8_t> data, std::uint64_t size, std::uint64_t stamp,
                                              bool accept_stale_stamp);
std::optional<BakedLighting> light_bin_read(const std::filesystem::path& folder, std::uint64_t source_size,
                                            std::uint64_t source_stamp);

}  // namespace light_bin
