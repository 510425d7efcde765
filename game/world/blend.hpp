#pragma once
// Blending two bakes for an hour between keyframes: lightmap texels as half
// floats and light-grid records.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace world {

// The nearest half float of a float (ties to even; overflow gives infinity,
// a NaN stays a NaN).
std::uint16_t float_to_half(float f);

// Appends half(A[i] (1 - x) + B[i] x) for each common index i.
void blend_half_texels(std::span<const std::uint16_t> a, std::span<const std::uint16_t> b, float x,
                       std::vector<std::uint16_t>& out);

// A bake's grid record: a 12-byte cell key and eighteen floats.
struct GridRecord {
  std::array<std::uint8_t, 12> key{};
  std::array<float, 18> values{};
};
using LightGrid = std::map<std::array<std::uint8_t, 12>, std::array<float, 18>>;
// For each common index: A[i]'s key with the blended values.
void blend_grid_records(std::span<const GridRecord> a, std::span<const GridRecord> b, float w, LightGrid& out);

}  // namespace world
