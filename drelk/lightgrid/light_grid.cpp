/*
 * Supplies the fixed table of sample directions and unpacks the row-coded light grid into single
 * points. Each row start leads to a header followed by runs, and every position in a run takes the
 * next entry. Bounds are tested before each read, so damaged data ends or skips a row.
 */
#include "drelk/lightgrid/light_grid.hpp"

namespace drelk {

const std::array<std::array<float, 3>, 56>& light_grid_directions() {
  static const auto dirs = [] {
    std::array<float, 4> level{};
    // The four levels are -1, about -0.333, about 0.333 and 1.
    for (int i = 0; i < 4; ++i) level[i] = static_cast<float>(i) * 0.6666667f - 1.0f;
    std::array<std::array<float, 3>, 56> out{};
    std::size_t n = 0;
    for (int z = 0; z < 4; ++z)
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          // Dropping the 8 inner points of the 64 leaves exactly the 56 that fit in out.
          bool on_surface = x == 0 || x == 3 || y == 0 || y == 3 || z == 0 || z == 3;
          if (on_surface) out[n++] = {level[x], level[y], level[z]};
        }
    return out;
  }();
  return dirs;
}

std::vector<LightGridPoint> decode_light_grid(const LightGridRows& g) {
  std::vector<LightGridPoint> points;
  if (g.row_axis >= 2 || g.col_axis >= 2 || g.row_axis == g.col_axis) return points;
  points.reserve(g.entries.size());
  const auto& d = g.raw_row_data;
  const std::size_t size = d.size();
  auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8)); };
  for (std::size_t r = 0; r < g.row_data_start.size(); ++r) {
    const std::uint16_t s = g.row_data_start[r];
    // 0xFFFF marks a row without data; r still advances, so later rows keep their coordinate.
    if (s == 0xFFFF) continue;
    // Starts count units of 4 bytes.
    const std::size_t o = 4 * static_cast<std::size_t>(s);
    if (o + 12 >= size) continue;
    const std::uint16_t col_start = u16(o), col_count = u16(o + 2), z_start = u16(o + 4), z_count = u16(o + 6);
    std::uint64_t e = static_cast<std::uint64_t>(d[o + 8]) | (static_cast<std::uint64_t>(d[o + 9]) << 8) |
                      (static_cast<std::uint64_t>(d[o + 10]) << 16) | (static_cast<std::uint64_t>(d[o + 11]) << 24);
    if (col_count == 0) continue;
    std::uint32_t m = 0;
    std::size_t p = o + 12;
    while (p + 1 < size) {
      const std::uint8_t c = d[p];
      if (c == 0) break;
      const std::uint8_t h = d[p + 1];
      std::size_t next = p + 2;
      // A run with height 0 is a gap: it is two bytes long, moves the column on and uses no entry.
      if (h != 0) {
        if (p + 2 >= size) break;
        std::uint32_t z0 = d[p + 2];
        next = p + 3;
        if (z_count >= 256) {
          if (p + 3 < size) z0 |= static_cast<std::uint32_t>(d[p + 3]) << 8;
          next = p + 4;
        }
        for (std::uint32_t k = 0; k < c; ++k)
          for (std::uint32_t j = 0; j < h; ++j, ++e) {
            // The 64-bit e keeps counting past the entries, so it cannot wrap round to a valid
            // index.
            if (e >= g.entries.size()) continue;
            LightGridPoint pt;
            pt.coord[g.row_axis] = static_cast<std::uint32_t>(g.mins[g.row_axis]) + static_cast<std::uint32_t>(r);
            pt.coord[g.col_axis] = static_cast<std::uint32_t>(col_start) + m + k;
            pt.coord[2] = static_cast<std::uint32_t>(z_start) + z0 + j;
            pt.entry = g.entries[e];
            points.push_back(pt);
          }
      }
      m += c;
      if (m >= col_count || next >= size) break;
      p = next;
    }
  }
  return points;
}

}  // namespace drelk
