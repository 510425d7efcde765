#include "game/ui/draw/placement.hpp"

#include <gtest/gtest.h>

namespace ui::draw {
namespace {

TEST(UiPlacement, AlignmentCodes) {
  // A 1280x720 window: scale 1.5, the 640-wide area is 960 wide, starting at 160.
  const ScreenPlacement p = screen_placement(1280, 720);
  EXPECT_FLOAT_EQ(p.scale, 1.5f);
  EXPECT_FLOAT_EQ(p.x_offset, 160.0f);
  struct Case {
    std::uint8_t horz, vert;
    PlacedRect expected;
  };
  const std::vector<Case> cases = {
      {0, 0, {175, 30, 150, 30}},      // centred area / top
      {1, 1, {15, 30, 150, 30}},       // window left / top
      {2, 2, {655, 390, 150, 30}},     // from the centre
      {3, 3, {1295, 750, 150, 30}},    // from the far edges
      {4, 4, {20, 30, 200, 30}},       // stretched over the window
      {5, 5, {10, 20, 100, 20}},       // already pixels
      {6, 6, {20, 30, 200, 30}},
      {7, 7, {655, 390, 150, 30}},
      {8, 200, {175, 30, 150, 30}},    // unknown codes as 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(ui_place_rect(p, 10, 20, 100, 20, c.horz, c.vert), c.expected) << int(c.horz) << "," << int(c.vert);
}

TEST(UiPlacement, NativeSizeIsTheIdentity) {
  const ScreenPlacement p = screen_placement(640, 480);
  EXPECT_EQ(ui_place_rect(p, 12, 34, 56, 78, 0, 0), (PlacedRect{12, 34, 56, 78}));
  std::vector<DrawCommand> list;
  draw_list_push(list, Fill{{1, 0, 0, 1}, 0, 0, 10, 10});
  draw_list_push(list, Text{"hi", 0, {1, 1, 1, 1}, 5, 5, 1, 0});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<Text>(list[1]));
}

}  // namespace
}  // namespace ui::draw
