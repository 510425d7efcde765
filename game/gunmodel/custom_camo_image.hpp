#pragma once
// A custom camo design's image: 256 x 256 texels, each one of the design's
// colours, laid out by the pattern's brightness field (a base-game camo
// image or a tiling noise field) with every colour covering an equal share.
// Cached process-wide by the design's image fingerprint.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"
#include "game/gunmodel/camo_table.hpp"

namespace drelk {
class QzdArchiveSet;
}

namespace gunmodel {

inline constexpr std::uint32_t kCustomCamoSize = 256;

// SipHash-1-3 with zero keys over the pattern, the colour count and the colours.
std::uint64_t custom_camo_fingerprint(const CustomCamo& camo);
std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);
// SipHash with c compression and d finalisation rounds.
std::uint64_t siphash(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1, int c_rounds,
                      int d_rounds);

// Tiling value noise of period `period` at (u, v) in [0, 1).
float camo_value_noise(float u, float v, std::uint32_t period, std::uint32_t seed);
// The brightness field of a noise pattern (5, 6, 7); zeros for the others.
std::vector<float> camo_noise_field(std::uint32_t pattern);
// The colour count a design uses: 1 for the solid pattern, else 2 to 4.
std::uint32_t camo_colour_count(const CustomCamo& camo);
// Texels (RGBA, rows from the top) of a field coloured by rank.
std::vector<std::uint8_t> camo_colour_by_rank(std::span<const float> field, const CustomCamo& camo);
// The brightness field of a pattern image (a qzi file's bytes): its first
// level's texels (DXT1 blocks decoded here, other layouts converted) resampled
// to 256 x 256 with wrap-around; none when the file cannot be read as such.
std::optional<std::vector<float>> camo_pattern_field(std::span<const std::uint8_t> qzi_file);
// The whole image with its nine mip levels.
eng::Image custom_camo_image(const CustomCamo& camo, const drelk::QzdArchiveSet* archives);

// The images built for custom camos, by the camo's fingerprint: handles into
// the image store of the world that keeps the map (GunContentCaches).
using CustomCamoImages = std::unordered_map<std::uint64_t, eng::Handle<eng::Image>>;

// The camo's image from `cache`, else built into `images` and kept there
// (past 24 entries, those of camos no longer in `table` go).
eng::Handle<eng::Image> build_custom_camo_image(const CustomCamo& camo, eng::Assets<eng::Image>& images,
                                                CustomCamoImages& cache, const CamoTable& table,
                                                const drelk::QzdArchiveSet* archives = nullptr);

}  // namespace gunmodel
