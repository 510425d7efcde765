// The sample install's main menu drawn offscreen through the draw list and
// the engine's UI: its pixels show the menu's background, its items'
// rectangles in their colours, the text of its buttons and the cursor; the
// same list shown as image nodes (as in a match) gives the same picture.
#include <gtest/gtest.h>

#include "drelk/generic/menu.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/ui_render_test_support.hpp"
#include "tools/sample_install/ui.hpp"

namespace ui {
namespace {

class MenuRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(r.content);
    UiRecords state = r.new_state();
    menu_open(state, "main");
    // The main menu's own picture, without the button list it opens over itself.
    menu_close(state, "main_text");
    ui_records_insert(w(), std::move(state));
  }
  eng::World& w() { return r.world(); }
  eng::Image frame() { return r.frame(); }
  static glm::ivec3 px(const eng::Image& img, int x, int y) { return testing_support::UiRenderApp::px(img, x, y); }
  static void expect_near(glm::ivec3 got, const std::uint8_t (&want)[3], const char* what) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 2) << what << " channel " << c;
  }
  // The main menu's pixels: background, start button, title bar, button text.
  void expect_main_menu(const eng::Image& img) {
    ASSERT_EQ(img.width, 640u);
    expect_near(px(img, 5, 5), sample_install::kMainBackground, "background");
    expect_near(px(img, 600, 470), sample_install::kMainBackground, "background");
    const auto& r = sample_install::kMainStartRect;
    expect_near(px(img, int(r[0]) + 2, int(r[1]) + 2), sample_install::kButtonBackground, "start button");
    expect_near(px(img, int(r[0] + r[2]) - 3, int(r[1] + r[3]) - 3), sample_install::kButtonBackground, "start button");
    expect_near(px(img, int(r[0]) - 3, int(r[1]) + 10), sample_install::kMainBackground, "left of the button");
    const std::uint8_t orange[3] = {255, 158, 51};
    expect_near(px(img, 300, 125), orange, "title bar");
    // The button's label is drawn in white glyphs inside the button.
    int bright = 0;
    for (int y = int(r[1]); y < int(r[1] + r[3]); ++y)
      for (int x = int(r[0]); x < int(r[0] + r[2]); ++x)
        if (px(img, x, y).r > 200 && px(img, x, y).b > 200) ++bright;
    EXPECT_GT(bright, 30) << "no text in the start button";
  }

  testing_support::UiRenderApp r{640, 480};
};

TEST_F(MenuRenderTest, TheMainMenuAsSprites) {
  frontend_menu_draw(w());
  ASSERT_FALSE(w().resource<draw::DrawList>().items.empty());
  draw::draw_list_to_sprites(w());
  eng::Image img = frame();
  expect_main_menu(img);

  // A later frame with fewer items reuses the pool and hides the rest.
  const std::size_t pooled = w().resource<draw::SpritePool>().sprites.size();
  w().resource_mut<draw::DrawList>().items.resize(3);
  draw::draw_list_to_sprites(w());
  EXPECT_EQ(w().resource<draw::SpritePool>().sprites.size(), pooled);
  img = frame();
  const auto& r = sample_install::kMainStartRect;
  expect_near(px(img, int(r[0]) + 2, int(r[1]) + 2), sample_install::kMainBackground, "hidden start button");
}

TEST_F(MenuRenderTest, TheCursorIsDrawnWhereThePointerIs) {
  // No window here: the cursor is given through a window entity.
  r.add_window(glm::vec2(400, 300));
  frontend_menu_draw(w());
  draw::draw_list_to_sprites(w());
  eng::Image img = frame();
  // The arrow's tip lies at the pointer, white inside a dark edge.
  EXPECT_GT(px(img, 403, 308).r, 200);
  expect_near(px(img, 395, 290), sample_install::kMainBackground, "above and left of the arrow");
}

TEST_F(MenuRenderTest, TheSameListAsImageNodes) {
  frontend_menu_draw(w());
  draw::draw_list_to_nodes(w());
  expect_main_menu(frame());
  const auto& pool = w().resource<draw::NodePool>();
  EXPECT_TRUE(pool.roots[1]);
  EXPECT_FALSE(pool.roots[0]);  // nothing on the lower layer
  EXPECT_EQ(pool.nodes[1].size(), w().resource<draw::DrawList>().items.size());
}

}  // namespace
}  // namespace ui
