#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/draw/text.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::draw {
namespace {

Font test_font(std::string name = "fonts/normalFont") {
  Font f;
  f.name = std::move(name);
  f.pixel_height = 10;
  for (char c : std::string("abcdefghij ^")) f.glyphs.push_back({0, 0, 1, 1, std::uint16_t(c), 0, 0, 4, 4, 10});
  return f;
}

TEST(UiText, Measure) {
  const Font f = test_font();
  struct Case {
    const char* text;
    float width;
  };
  const std::vector<Case> cases = {
      {"abc", 24},        // 3 x 4 x 2
      {"^1abc", 24},      // a colour code takes no room
      {"^^1a", 16},       // one caret left
      {"ab^", 24},        // a last caret is a glyph
      {"^5", 0},
      {"^1^2a", 8},
      {"xyz", 18},        // missing glyphs: 0.3 x 10 x 2 each
      {"\xe2\x82\xac", 6},  // one missing character, three bytes
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(text_measure_utf8(f, c.text, 2.0f), c.width) << c.text;
}

TEST(UiText, Wrap) {
  const Font f = test_font();  // 4 units a glyph at scale 1
  using Lines = std::vector<std::string>;
  struct Case {
    const char* text;
    float limit;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"abc def", 20, {"abc", "def"}},
      {"abc def", 28, {"abc def"}},
      {"abcdefghij", 8, {"abcdefghij"}},  // a long word stands alone
      {"", 8, {""}},
      {"a\n\nb", 100, {"a", "", "b"}},
      {"a\n", 100, {"a", ""}},
      {"  ab", 100, {"ab"}},  // leading blanks before the first word vanish
      {"ab  cd", 100, {"ab  cd"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ui_wrap_words(f, c.text, c.limit, 1.0f), c.lines) << c.text;
}

TEST(UiText, FontChoiceAndPanelText) {
  auto content = std::make_shared<UiContent>();
  content->fonts = {test_font("fonts/smallFont"), test_font("fonts/NORMALFONT"), test_font("fonts/normalFont"),
                    test_font("fonts/bigFont"), test_font("fonts/extraBigFont"), test_font("fonts/boldFont")};
  UiRecords s = ui_records_new(content, {}, {});
  struct Case {
    std::int32_t font_enum;
    float size;
    std::uint64_t index;
  };
  const std::vector<Case> cases = {
      {0, 12, 0}, {1, 12.01f, 1}, {0, 20, 1}, {7, 34, 3}, {-1, 34.5f, 4}, {0, NAN, 4}, {4, 5, 5}, {2, 100, 3},
      {5, 10, 0},  // no console font loaded
  };
  for (const auto& c : cases)
    EXPECT_EQ(ui_font_for_scale(s.content.content, c.font_enum, c.size), c.index) << c.font_enum << "/" << c.size;

  std::vector<DrawCommand> out;
  const ScreenPlacement p = screen_placement(1280, 960);  // scale 2
  PanelTextContext ctx{s.content.content, p, out, 0};
  // text scale 0.25 at scale 2: 24 pixels, the big font, glyph scale 2.4.
  float w = ui_panel_text(ctx, 100, 50, 5, 0.25f, "abc", {1, 1, 1, 1});
  EXPECT_FLOAT_EQ(w, 3 * 4 * 2.4f / 2);
  ASSERT_EQ(out.size(), 1u);
  const auto& t = std::get<Text>(out[0]);
  EXPECT_EQ(t.font, 3u);
  EXPECT_FLOAT_EQ(t.x, 200 - 3 * 4 * 2.4f) << "anchors above 2 align right";
  EXPECT_FLOAT_EQ(t.y, 100);
  EXPECT_FLOAT_EQ(t.shadow, 2);

  UiRecords none = ui_records_new(nullptr, {}, {});
  PanelTextContext empty{none.content.content, p, out, 0};
  EXPECT_EQ(ui_panel_text(empty, 0, 0, 0, 1, "abc", {1, 1, 1, 1}), 0.0f);
  EXPECT_EQ(out.size(), 1u);
}

}  // namespace
}  // namespace ui::draw
