#pragma once
// Writes a world's sparse light grid (rows along x, columns along y, one
// contiguous run of z per column) from a list of points, and colour-table
// entries with one colour per side of the sample cube.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "drelk/zone/kinds.hpp"

namespace testing::drelk {

struct LightGridPointSpec {
  std::array<std::uint32_t, 3> coord{};  // grid coordinates x, y, z
  std::uint16_t colour = 0;              // index into the colour table
};

// The grid holding `points` (each x, y column's z values must be contiguous)
// within the bounds, with the given colour table.
::drelk::WorldLightGrid light_grid_of(std::span<const LightGridPointSpec> points, std::array<std::uint16_t, 3> mins,
                                      std::array<std::uint16_t, 3> maxs,
                                      std::vector<std::array<std::array<std::uint8_t, 3>, 56>> colours);

// A colour entry whose directions on each side of the cube (+X, -X, +Y, -Y,
// +Z, -Z) hold that side's bytes; the cube's edges and corners hold `edge`.
std::array<std::array<std::uint8_t, 3>, 56> light_grid_colour(const std::array<std::array<std::uint8_t, 3>, 6>& sides,
                                                              std::array<std::uint8_t, 3> edge = {0, 0, 0});

}  // namespace testing::drelk
