#pragma once
// The map's light grid: a sparse 3-D grid of entries packed row by row into
// a run-length coded byte stream, and the 56 fixed sample directions.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace drelk {

struct LightGridEntry {
  std::uint16_t colors_index = 0;
  std::uint8_t primary_light_index = 0;
  std::uint8_t needs_trace = 0;
  friend bool operator==(const LightGridEntry&, const LightGridEntry&) = default;
};

struct LightGridPoint {
  std::array<std::uint32_t, 3> coord{};  // grid coordinates on x, y, z
  LightGridEntry entry;
  friend bool operator==(const LightGridPoint&, const LightGridPoint&) = default;
};

struct LightGridRows {
  std::span<const std::uint16_t> row_data_start;
  std::span<const std::uint8_t> raw_row_data;
  std::span<const LightGridEntry> entries;
  std::uint32_t row_axis = 0;
  std::uint32_t col_axis = 1;
  std::array<std::uint16_t, 3> mins{};
};

// The sample directions in the order of a colour set's 56 samples.
const std::array<std::array<float, 3>, 56>& light_grid_directions();

// Unpacks the rows into points; never fails (bad rows are cut or skipped).
std::vector<LightGridPoint> decode_light_grid(const LightGridRows& grid);

}  // namespace drelk
