// The draw pass's own producers: the new-style cursor's place, size and
// picture, and the classic cursor it stands in for.
#include "game/ui/draw/draw_list.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/ui/menu.hpp"

namespace ui::draw {
namespace {

struct CursorFixture {
  std::shared_ptr<UiContent> content = std::make_shared<UiContent>();
  UiState state;
  CursorFixture() {
    auto menu = std::make_shared<Menu>();
    menu->window.name = "m";
    content->menus["m"] = menu;
    state = ui_state_new(content, {}, {});
    menu_open(state, "m");
  }
};

TEST(MenuCursor, NewStyleArrowAndHand) {
  CursorFixture f;
  struct Case {
    bool focused, hidden;
    const char* image;
    float w, hx, hy;
  };
  const Case cases[] = {{false, false, "next:cursors/arrow", 177, 37, 28},
                        {true, false, "next:cursors/hand", 165, 70, 27},
                        {true, true, "next:cursors/arrow", 177, 37, 28}};
  const float k = 1080.0f * 26 / 1080 / 230;  // the arrow is 26 pixels tall in a 1080-high window
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    if (c.focused) f.state.focus_menu = "m";
    else f.state.focus_menu.reset();
    f.state.cursor_hidden = c.hidden;
    std::vector<DrawCommand> out;
    ASSERT_TRUE(menu_cursor_draw(f.state, 500.4f, 300, 1080, out));
    ASSERT_EQ(out.size(), 1u);
    const auto& im = std::get<Image>(out[0]);
    EXPECT_EQ(im.image, c.image);
    EXPECT_EQ(im.x, std::round(500.4f - c.hx * k));
    EXPECT_EQ(im.y, std::round(300 - c.hy * k));
    EXPECT_FLOAT_EQ(im.w, c.w * k);
  }
  EXPECT_NEAR(230 * k, 26, 1e-4);
}

TEST(MenuCursor, ClassicStyleDrawsTheMenusCursor) {
  CursorFixture f;
  dvar_set(f.state, "ui_menustyle", "Classic");
  std::vector<DrawCommand> out;
  EXPECT_FALSE(menu_cursor_draw(f.state, 10, 10, 480, out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace ui::draw
