// The draw pass's own producers: the new-style cursor's place, size and
// picture, and the classic cursor it stands in for; and the record of the
// texts a frame shows.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/draw/draw_list.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::draw {
namespace {

struct CursorFixture {
  std::shared_ptr<UiContent> content = std::make_shared<UiContent>();
  UiRecords state;
  CursorFixture() {
    auto menu = std::make_shared<Menu>();
    menu->window.name = "m";
    content->menus["m"] = menu;
    state = ui_records_new(content, {}, {});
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
    if (c.focused) f.state.core.focus_menu = "m";
    else f.state.core.focus_menu.reset();
    f.state.core.cursor_hidden = c.hidden;
    std::vector<DrawCommand> out;
    ASSERT_TRUE(menu_cursor_draw(f.state.core, 500.4f, 300, 1080, out));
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
  dvar_set(f.state.core, f.state.stats, "ui_menustyle", "Classic");
  std::vector<DrawCommand> out;
  EXPECT_FALSE(menu_cursor_draw(f.state.core, 10, 10, 480, out));
  EXPECT_TRUE(out.empty());
}

// A frame's texts are recorded with their boxes whether or not their glyph
// pictures can be shown (a run without a renderer has none): a line by its
// font's measure, without its colour codes; a text drawn letter by letter
// once, as its whole box says, and not again letter by letter.
TEST(ShownTexts, EveryLineIsRecordedWithItsBox) {
  UiContent content;
  Font font;
  font.name = "f";
  font.pixel_height = 10;
  for (char c : std::string("ABC")) {
    drelk::zone::generic::Glyph g;
    g.letter = static_cast<std::uint16_t>(c);
    g.dx = 6;
    font.glyphs.push_back(g);
  }
  content.fonts.push_back(font);
  assets::ImageCache cache;
  assets::ImageAdder add = [](textures::CpuImage) { return std::optional<eng::render::ImageId>{}; };
  ImageSource images{content, cache, add};
  std::vector<DrawCommand> commands;
  commands.push_back(Text{"^1AB^7C", 0, {1, 1, 1, 1}, 100, 50, 2, 0});
  commands.push_back(TextBox{"CAB", 10, 20, 30, 12});
  for (char c : std::string("CAB")) commands.push_back(Text{std::string(1, c), 0, {1, 1, 1, 1}, 10, 32, 1, 0, true});
  commands.push_back(Text{"A", 7, {1, 1, 1, 1}, 0, 0, 1, 0});  // no such font: nothing shown
  DrawList list;
  draw_list_resolve(images, commands, list);
  ASSERT_EQ(list.texts.size(), 2u);
  EXPECT_EQ(list.texts[0].text, "ABC");
  EXPECT_FLOAT_EQ(list.texts[0].x, 100);
  EXPECT_FLOAT_EQ(list.texts[0].w, 36);  // three glyphs of 6 at scale 2
  EXPECT_FLOAT_EQ(list.texts[0].h, 20);
  EXPECT_FLOAT_EQ(list.texts[0].y, 50 - 16);
  EXPECT_EQ(list.texts[1].text, "CAB");
  EXPECT_FLOAT_EQ(list.texts[1].w, 30);
  list.clear();
  EXPECT_TRUE(list.texts.empty());
}

}  // namespace
}  // namespace ui::draw
