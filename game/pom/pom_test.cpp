// The parallax slope grid: block sums divided by the block side, and the
// grid size chosen for an image.
#include "game/pom/pom.hpp"

#include <gtest/gtest.h>

namespace pom {
namespace {

TEST(PomHeightGrid, BlocksAndSizes) {
  // n = 1 keeps the source; n = 2 turns four slopes of 1 into a rise of 2 per cell.
  const std::vector<float> src = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 4 wide, 3 rows
  EXPECT_EQ(pom_height_grid(src, 4, 1, 4, 3), src);
  const std::vector<float> ones(16, 1.0f);
  EXPECT_EQ(pom_height_grid(ones, 4, 2, 2, 2), (std::vector<float>{2, 2, 2, 2}));
  // Blocks are taken row by row from the source's own width, not the grid's.
  EXPECT_EQ(pom_height_grid(src, 4, 2, 1, 1), (std::vector<float>{(1 + 2 + 5 + 6) / 2.0f}));
  EXPECT_EQ(pom_height_grid(src, 4, 2, 2, 1), (std::vector<float>{(1 + 2 + 5 + 6) / 2.0f, (3 + 4 + 7 + 8) / 2.0f}));

  struct Case {
    std::size_t w, h;
    GridSize want;
  };
  const Case cases[] = {{1024, 512, {4, 256, 128}}, {256, 256, {1, 256, 256}}, {100, 30, {1, 100, 30}},
                        {600, 4000, {15, 40, 266}}, {1, 1, {1, 1, 1}}};
  for (const Case& c : cases) EXPECT_EQ(pom_grid_size(c.w, c.h), c.want) << c.w << "x" << c.h;
}

}  // namespace
}  // namespace pom
