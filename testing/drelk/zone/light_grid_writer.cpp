/*
 * Packs light grid points into compressed row bytes plus one flat entry list, and spreads six side
 * colours over the 56 directions of a grid colour. Rows run along x, columns along y, and each
 * column holds one unbroken run of z. Row bytes store only the row's first entry index, so entries
 * must be appended in the order the columns are written.
 */
#include "testing/drelk/zone/light_grid_writer.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "base/bytes.hpp"
#include "drelk/lightgrid/light_grid.hpp"

namespace testing::drelk {

::drelk::WorldLightGrid light_grid_of(std::span<const LightGridPointSpec> points, std::array<std::uint16_t, 3> mins,
                                      std::array<std::uint16_t, 3> maxs,
                                      std::vector<std::array<std::array<std::uint8_t, 3>, 56>> colours) {
  ::drelk::WorldLightGrid g;
  g.mins = mins;
  g.maxs = maxs;
  g.row_axis = 0;
  g.col_axis = 1;
  g.colors = std::move(colours);
  // Rows by x, then columns by y holding their z values in order.
  std::map<std::uint32_t, std::map<std::uint32_t, std::map<std::uint32_t, std::uint16_t>>> rows;
  // The maps sort the points; a later point at the same coordinates replaces the earlier one.
  for (const auto& p : points) rows[p.coord[0]][p.coord[1]][p.coord[2]] = p.colour;
  base::ByteWriter w;
  // Rows without points keep 0xFFFF.
  g.row_data_start.assign(static_cast<std::size_t>(maxs[0] - mins[0] + 1), 0xFFFF);
  for (const auto& [x, columns] : rows) {
    if (x < mins[0] || x > maxs[0]) throw std::invalid_argument("light grid point outside the rows");
    // Row starts are stored in 4-byte units, so 18 bytes are padded to 20 and stored as 5.
    w.align(4);
    g.row_data_start[x - mins[0]] = static_cast<std::uint16_t>(w.size() / 4);
    std::uint32_t z_lo = UINT32_MAX, z_hi = 0;
    for (const auto& [y, zs] : columns) {
      z_lo = std::min(z_lo, zs.begin()->first);
      z_hi = std::max(z_hi, zs.rbegin()->first);
    }
    const std::uint32_t col_start = columns.begin()->first;
    const std::uint32_t col_count = columns.rbegin()->first - col_start + 1;
    const std::uint32_t z_count = z_hi - z_lo + 1;
    w.u16(static_cast<std::uint16_t>(col_start)).u16(static_cast<std::uint16_t>(col_count));
    w.u16(static_cast<std::uint16_t>(z_lo)).u16(static_cast<std::uint16_t>(z_count));
    w.u32(static_cast<std::uint32_t>(g.entries.size()));
    std::uint32_t next_col = col_start;
    for (const auto& [y, zs] : columns) {
      // After column 4, a next column of 7 writes a skip of 2.
      if (y > next_col) w.u8(static_cast<std::uint8_t>(y - next_col)).u8(0);  // empty columns
      const std::uint32_t first = zs.begin()->first, count = static_cast<std::uint32_t>(zs.size());
      // Keys are unique, so z values 3, 4, 6 span 4 but count 3, and throw.
      if (zs.rbegin()->first - first + 1 != count) throw std::invalid_argument("light grid column with a gap in z");
      w.u8(1).u8(static_cast<std::uint8_t>(count));
      // The offset's width follows the whole row's z span, not this column's offset.
      if (z_count >= 256) w.u16(static_cast<std::uint16_t>(first - z_lo));
      else w.u8(static_cast<std::uint8_t>(first - z_lo));
      for (const auto& [z, colour] : zs) g.entries.push_back({colour, 0, 0});
      next_col = y + 1;
    }
    w.u8(0).u8(0);
  }
  w.u8(0).u8(0).u8(0).u8(0);
  g.raw_row_data = w.take();
  return g;
}

std::array<std::array<std::uint8_t, 3>, 56> light_grid_colour(const std::array<std::array<std::uint8_t, 3>, 6>& sides,
                                                              std::array<std::uint8_t, 3> edge) {
  std::array<std::array<std::uint8_t, 3>, 56> out{};
  const auto& dirs = ::drelk::light_grid_directions();
  for (std::size_t d = 0; d < dirs.size(); ++d) {
    out[d] = edge;
    for (int e = 0; e < 6; ++e) {
      // Even e is the positive side, odd the negative: 3 means -y.
      const int axis = e / 2;
      const float sign = e % 2 == 0 ? 1.0f : -1.0f;
      bool middle = std::abs(dirs[d][axis] - sign) < 0.001f;
      // A direction near a cube edge or corner, such as (1, 1, 0), keeps the edge colour.
      for (int o = 0; o < 3; ++o)
        if (o != axis && !(std::abs(dirs[d][o]) < 0.5f)) middle = false;
      if (middle) out[d] = sides[e];
    }
  }
  return out;
}

}  // namespace testing::drelk
