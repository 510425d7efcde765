// The new-style emblem editor drawn offscreen through the draw list in a
// small window: the painted chevrons and an empty cell of the grid, the red
// swatch, and a cell painted red by the editor's commands.
#include <gtest/gtest.h>

#include "drelk/generic/menu.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/ui_render_test_support.hpp"

namespace ui {
namespace {

class RecordRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(r.content);
    r.add_window();
    UiRecords state = r.new_state();
    combat_record::combat_command(state, std::vector<std::string>{"combateditemblem"});
    ui_records_insert(r.world(), std::move(state));
  }
  MenuRecords ui() { return menu_records_mut(r.world()); }
  // The pixel under a canvas point (the canvas is 1920 x 1080 scaled by 0.1 here).
  static glm::ivec3 at(const eng::Image& img, float cx, float cy) {
    return testing_support::UiRenderApp::px(img, static_cast<int>(cx * 0.1f), static_cast<int>(cy * 0.1f));
  }
  static constexpr std::uint32_t kW = 192, kH = 108;
  testing_support::UiRenderApp r{kW, kH};
};

// A cell's centre on the canvas.
float cell_x(int column) { return 826 + 40.0f * column + 20; }
float cell_y(int row) { return 236 + 40.0f * row + 20; }

TEST_F(RecordRenderTest, GridSwatchesAndAPaintedCell) {
  ASSERT_EQ(ui().core.open.back().menu->window.name, "next_emblem");
  const eng::Image a = r.menus_frame();
  ASSERT_EQ(a.width, kW);
  const glm::ivec3 gold = at(a, cell_x(2), cell_y(4)), empty = at(a, cell_x(0), cell_y(0));
  EXPECT_GT(gold.r, empty.r + 80) << "the chevron cell is not painted";
  EXPECT_GT(gold.r, gold.b + 60) << "the chevron cell is not gold";
  const glm::ivec3 red = at(a, 1543, 391);  // swatch 4
  EXPECT_GT(red.r, red.g + 80);
  EXPECT_GT(red.r, red.b + 80);
  // Paint the top-left cell with red: the grid shows it at once, before anything is saved.
  auto state = ui();
  combat_record::combat_command(state, std::vector<std::string>{"combatcolor", "4"});
  combat_record::combat_command(state, std::vector<std::string>{"combatpixel", "0"});
  const eng::Image b = r.menus_frame();
  const glm::ivec3 painted = at(b, cell_x(0), cell_y(0));
  EXPECT_GT(painted.r, empty.r + 80);
  EXPECT_GT(painted.r, painted.g + 80);
  EXPECT_EQ(at(b, cell_x(2), cell_y(4)), gold);
}

}  // namespace
}  // namespace ui
