#pragma once
// The bake's view of a material: whether it blocks and bounces light
// (solid), whether it cuts holes by alpha testing, whether it is two-sided,
// and its colour map decoded to RGBA8 at a small mip level. Classified once
// per (zone, asset) during one scene build.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "drelk/qzi/qzi.hpp"
#include "drelk/zone/zone.hpp"

namespace drelk {
class QzdArchiveSet;
}

namespace bake {

struct RgbaImage {
  std::vector<std::uint8_t> pixels;  // RGBA8, index x + width * y
  std::uint32_t width = 0, height = 0;
};

struct BakeMaterial {
  std::string name;
  std::optional<RgbaImage> texture;
  bool alpha_tested = false;
  float alpha_cutoff = 0.5f;
  bool two_sided = false;
};

struct MaterialAnswer {
  bool solid = false;
  std::uint32_t index = 0;
};

struct MaterialCache {
  std::span<const drelk::Zone> zones;
  const drelk::QzdArchiveSet* archives = nullptr;  // null: no colour maps
  std::vector<BakeMaterial> materials;
  std::unordered_map<std::uint64_t, MaterialAnswer> answers;
};

// Classifies the material at (zone, asset), adding a BakeMaterial when solid.
MaterialAnswer bake_material_albedo(MaterialCache& cache, std::size_t zone, std::size_t asset);

// The solid/alpha/sidedness part of the classification from a state word.
struct StateClass {
  bool solid = true, alpha_tested = false, two_sided = false;
  float cutoff = 0.5f;
};
StateClass classify_state_word(std::uint64_t w);
// Whether a material's name alone rules it out ("sky", "wc_water", ...).
bool name_is_not_solid(std::string_view name);
// The mip level decoded for a material image of that size and level count.
std::size_t material_mip_level(std::uint32_t width, std::uint32_t height, std::size_t levels);

// One face of one mip level of a parsed image as RGBA8.
base::Result<RgbaImage> dxt_decode_rgba8(const drelk::QziImage& image, std::size_t level, std::size_t face);

}  // namespace bake
