#include "tools/sample_install/yard_cover.hpp"

#include <cstdint>

namespace sample_install {

void add_yard_cover(testing::drelk::ClipMapSpec& c) {
  constexpr std::int32_t kFoliage = 0x2;
  // From the south wall to short of the middle flag, taller than a pawn on
  // the box: the two halves see each other only across the north.
  testing::drelk::ClipBrushSpec b = testing::drelk::clip_brush({-12, -480, 0}, {12, 150, 160});
  b.contents = kFoliage;
  b.axial_materials = {0, 0, 0, 0, 0, 0};
  c.brushes.push_back(b);
  c.leaf_brush_nodes[0].brushes.push_back(static_cast<std::uint16_t>(c.brushes.size() - 1));
}

}  // namespace sample_install
