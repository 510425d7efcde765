// Turning weapon and figure previews with the mouse, the requests the draw
// pass records, and a finished preview picture standing in for the fallback.
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/previews.hpp"

#include <gtest/gtest.h>

#include "game/ui/draw/draw_list.hpp"
#include "game/ui/input.hpp"

namespace ui {
namespace {

using Cursor = std::optional<std::pair<float, float>>;

TEST(WeaponPreviewDrag, PressTurnsNothingThenMotionTurnsUntilRelease) {
  WeaponPreviews p;
  p.records = {{1, "ak47:", 0, 0, 50, 50, false, 0, 0, std::nullopt},
               {2, "m4:", 100, 100, 50, 50, true, 0, 0, std::nullopt},
               {3, "mp5:", 100, 100, 50, 50, true, 0, 0, std::nullopt}};
  EXPECT_FALSE(preview_drag(p, Cursor{{10, 10}}, true, true, false).dragging);  // over a hidden one
  auto r = preview_drag(p, Cursor{{120, 120}}, true, true, false);
  EXPECT_TRUE(r.dragging);
  EXPECT_EQ(r.id, 2);  // the first visible one under the cursor
  EXPECT_EQ(p.records[1].yaw, 0);
  preview_drag(p, Cursor{{150, 100}}, true, false, false);
  EXPECT_FLOAT_EQ(p.records[1].yaw, 0.3f);
  EXPECT_FLOAT_EQ(p.records[1].pitch, -0.2f);
  preview_drag(p, Cursor{{150, -900}}, true, false, false);
  EXPECT_FLOAT_EQ(p.records[1].pitch, -0.6f);  // held at the limit
  EXPECT_TRUE(preview_drag(p, std::nullopt, true, false, false).dragging);  // no cursor: unchanged
  EXPECT_FALSE(preview_drag(p, Cursor{{150, 900}}, false, false, true).dragging);
  EXPECT_FALSE(preview_drag(p, Cursor{{150, 900}}, true, false, false).dragging);  // held again without a press
  EXPECT_FLOAT_EQ(p.records[1].pitch, -0.6f);
  EXPECT_EQ(p.records[2].yaw, 0);

  // The screenshot driver's drag turns the first visible preview.
  WeaponPreviews q;
  q.records = {{4, "ak47:", 0, 0, 100, 100, true, 0, 0, std::nullopt}};
  EXPECT_TRUE(preview_drag_first(q, 40));
  EXPECT_FLOAT_EQ(q.records[0].yaw, 0.4f);
  EXPECT_FLOAT_EQ(q.records[0].pitch, 0.12f);
  EXPECT_FALSE(q.dragging);
  WeaponPreviews empty;
  EXPECT_FALSE(preview_drag_first(empty, 40));
}

TEST(FigureDrag, TakesTheMouseOnlyOverAShownFigureWithoutAnAction) {
  Figures f;
  f.entries = {{0, 0, 100, 100, true, 7}};
  EXPECT_FALSE(figure_drag(f, true, 50, 50, true, true, true));  // the focused item acts instead
  EXPECT_FALSE(f.dragging);
  EXPECT_TRUE(figure_drag(f, true, 50, 50, true, true, false));  // the press frame turns from its own point
  EXPECT_EQ(f.entries[0].yaw, 0);
  EXPECT_TRUE(figure_drag(f, true, 80, 150, true, false, false));
  EXPECT_FLOAT_EQ(f.entries[0].yaw, 0.3f);
  EXPECT_FLOAT_EQ(f.entries[0].pitch, 0.6f);  // 1.0 held at 0.6
  EXPECT_TRUE(figure_drag(f, false, 0, 0, true, false, false));  // outside the window: still dragging
  EXPECT_FALSE(figure_drag(f, true, 80, 150, false, false, false));
  EXPECT_FALSE(figure_drag(f, true, 150, 150, true, true, false));  // a press beside it
}

TEST(PreviewCommands, RequestsAreRecordedAndAFinishedPictureIsShown) {
  UiContent content;
  assets::ImageCache cache;
  assets::ImageAdder add = [](textures::CpuImage) { return std::optional<eng::render::ImageId>{eng::render::ImageId{9}}; };
  WeaponPreviews previews;
  draw::ImageSource images{content, cache, add, &previews};
  draw::DrawList list;
  std::vector<draw::DrawCommand> commands = {draw::Preview{"ak47:", "", 10, 20, 30, 40, 300, 2100}};
  draw::draw_list_resolve(images, commands, list);
  EXPECT_TRUE(list.items.empty());  // no picture and no fallback
  ASSERT_EQ(previews.pending.size(), 1u);
  EXPECT_EQ(previews.pending[0].id, 2100);
  EXPECT_EQ(previews.pending[0].camo, 300u);

  previews.records = {{2100, "ak47:", 10, 20, 30, 40, true, 0, 0, eng::render::ImageId{5}}};
  commands = {draw::Preview{"ak47:", "", 10, 20, 30, 40, 300, 2100}, draw::Preview{"m4:", "", 0, 0, 5, 5, 0, 2100}};
  draw::draw_list_resolve(images, commands, list);
  ASSERT_EQ(list.items.size(), 1u);  // the second asks for another spec under the same slot
  EXPECT_EQ(list.items[0].image, eng::render::ImageId{5});
  EXPECT_EQ(list.items[0].w, 30);
  EXPECT_EQ(previews.pending.size(), 3u);
}

}  // namespace
}  // namespace ui
