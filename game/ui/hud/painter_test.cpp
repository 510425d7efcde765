#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/hud/painter.hpp"

#include "game/ui/draw/draw_list.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/frontend/font.hpp"
#include "game/ui/state_ops.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace ui::hud {
namespace {

using draw::DrawCommand;
using draw::HudImage;
using draw::Text;

draw::Font font(std::string name, std::uint32_t pixel_height) {
  draw::Font f;
  f.name = std::move(name);
  f.pixel_height = pixel_height;
  for (char c : std::string("abcdefghij 0123456789"))
    f.glyphs.push_back({0, 0, 1, 1, std::uint16_t(c), 0, 0, 5, 4, 10});  // 5 pixels a glyph at scale 1
  return f;
}

struct Fixture {
  std::vector<DrawCommand> items;
  UiRecords state;
  explicit Fixture(std::vector<draw::Font> fonts = {}) {
    auto content = std::make_shared<UiContent>();
    content->fonts = std::move(fonts);
    state.content.content = content;
  }
  HudPainter painter(float w, float h) {
    return HudPainter{items, state.core, state.stats, state.content.content, screen_map(w, h)};
  }
  std::vector<HudImage> images() const {
    std::vector<HudImage> out;
    for (const auto& c : items)
      if (const auto* i = std::get_if<HudImage>(&c)) out.push_back(*i);
    return out;
  }
};

std::vector<draw::Font> menu_fonts() {
  return {font("fonts/normalFont", 16), font("fonts/smallFont", 10),   font("fonts/bigFont", 24),
          font("fonts/extraBigFont", 48), font("fonts/boldFont", 20), font("fonts/consoleFont", 12),
          font("fonts/objectiveFont", 20)};
}

struct Px {
  float x, y, w, h;
  friend bool operator==(const Px&, const Px&) = default;
};
Px px(const HudImage& i) { return {i.x, i.y, i.w, i.h}; }
std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << "(" << p.x << ", " << p.y << ", " << p.w << ", " << p.h << ")";
}

TEST(HudPainter, ScreenMapCentresTheVirtualScreen) {
  const ScreenMap m = screen_map(1920, 1080);
  EXPECT_FLOAT_EQ(m.scale, 2.25f);
  EXPECT_FLOAT_EQ(m.x_offset, (1920 - 640 * 2.25f) / 2);
  const ScreenMap tiny = screen_map(0, -5);  // each side at least one pixel
  EXPECT_FLOAT_EQ(tiny.width, 1);
  EXPECT_FLOAT_EQ(tiny.height, 1);
}

TEST(HudPainter, FillsSnapToWholePixelsAroundTheExactRectangle) {
  struct Case {
    UiRect rect;
    float win_w, win_h;
    Px expect;
  };
  const std::vector<Case> cases = {
      {{10, 10, 0.4f, 0.4f, 1, 1}, 640, 480, {10, 10, 1, 1}},     // a speck becomes one centred pixel
      {{10.3f, 0, 0.4f, 0.4f, 1, 1}, 640, 480, {10, 0, 1, 1}},    // centre 10.5 keeps pixel 10 (halves away)
      {{0, 0, 10, 10, 1, 1}, 960, 720, {0, 0, 15, 15}},           // scale 1.5
      {{1, 1, 1, 1, 1, 1}, 960, 720, {1, 1, 2, 2}},               // 1.5 wide rounds to 2, centred on 2.25
      {{10, 10, 5, 5, 5, 5}, 640, 480, {10, 10, 5, 5}},           // code 5 is already pixels
      {{10, 10, 5, 5, 5, 5}, 1920, 1080, {10, 10, 5, 5}},
      {{0, 0, 640, 480, 4, 4}, 1000, 500, {0, 0, 1000, 500}},     // 4/4 stretches over the view
      {{0, 0, 640, 480, 0, 0}, 1000, 480, {180, 0, 640, 480}},    // 0 is the centred 4:3 area
      {{-10, -20, 10, 20, 3, 3}, 800, 600, {787, 575, 13, 25}},   // 3 from the far edges, scale 1.25
  };
  for (const auto& c : cases) {
    Fixture f;
    HudPainter p = f.painter(c.win_w, c.win_h);
    hud_draw_fill(p, c.rect, {1, 1, 1, 1});
    ASSERT_EQ(f.images().size(), 1u);
    EXPECT_EQ(px(f.images()[0]), c.expect) << c.rect.x << "," << c.rect.y << " in " << c.win_w << "x" << c.win_h;
    EXPECT_EQ(f.images()[0].image, "white");
    EXPECT_TRUE(f.images()[0].flag);
  }
}

// Counts how often each pixel of the frame is covered, per colour.
std::map<std::pair<int, int>, int> coverage(const std::vector<HudImage>& images, float red) {
  std::map<std::pair<int, int>, int> out;
  for (const auto& i : images) {
    if (i.colour[0] != red) continue;
    for (int y = int(i.y); y < int(i.y + i.h); ++y)
      for (int x = int(i.x); x < int(i.x + i.w); ++x) ++out[{x, y}];
  }
  return out;
}

TEST(HudPainter, FramesClampTheirBorderAndCoverEachPixelOnce) {
  struct Case {
    UiRect rect;
    float thickness;
    int border_pixels, interior_pixels;
    std::size_t pushes;
  };
  const std::vector<Case> cases = {
      {{0, 0, 10, 4, 5, 5}, 3, 40, 0, 2},      // border clamped to 2 (half of 4): two strips, no interior
      {{0, 0, 20, 10, 5, 5}, 2, 20 * 10 - 16 * 6, 16 * 6, 5},
      {{0, 0, 20, 10, 5, 5}, 0, 0, 200, 1},    // no thickness: the interior alone
      {{0, 0, 20, 10, 5, 5}, 0.2f, 20 * 10 - 18 * 8, 18 * 8, 5},  // a thin border is still one pixel
      {{0, 0, 3, 3, 5, 5}, 9, 9 - 1, 1, 5},    // clamped to 1: a one-pixel hole in the middle
      {{0, 0, 1, 1, 5, 5}, 4, 1, 0, 1},        // upper bound never below 1; one strip covers the pixel
      {{0, 0, 6, 1, 5, 5}, 1, 6, 0, 1},        // one pixel high: the bottom strip would lie on the top one
      {{0, 0, 1, 6, 5, 5}, 1, 6, 0, 3},        // one pixel wide: no second side strip
  };
  for (const auto& c : cases) {
    Fixture f;
    // Thickness counts in virtual units: at 640x480 one unit is one pixel, and code 5 leaves the rectangle alone.
    HudPainter p = f.painter(640, 480);
    hud_draw_frame(p, c.rect, {0.5f, 0, 0, 1}, c.thickness, {1, 0, 0, 1});
    const auto images = f.images();
    EXPECT_EQ(images.size(), c.pushes) << c.rect.w << "x" << c.rect.h << " t" << c.thickness;
    const auto border = coverage(images, 1), inside = coverage(images, 0.5f);
    EXPECT_EQ(int(border.size()), c.border_pixels) << c.rect.w << "x" << c.rect.h << " t" << c.thickness;
    EXPECT_EQ(int(inside.size()), c.interior_pixels) << c.rect.w << "x" << c.rect.h << " t" << c.thickness;
    auto all = border;
    for (const auto& [k, n] : inside) all[k] += n;
    for (const auto& [k, n] : all) EXPECT_EQ(n, 1) << "pixel " << k.first << "," << k.second << " covered twice";
  }
}

TEST(HudPainter, FrameThicknessScalesWithTheView) {
  Fixture f;
  HudPainter p = f.painter(1280, 960);  // scale 2
  hud_draw_frame(p, {0, 0, 20, 10, 1, 1}, {0, 0, 0, 0}, 1.4f, {1, 1, 1, 1});
  const auto images = f.images();
  ASSERT_EQ(images.size(), 4u);  // invisible fill: strips only
  EXPECT_EQ(px(images[0]), (Px{0, 0, 40, 3}));  // 2.8 pixels round to 3
  EXPECT_EQ(px(images[2]), (Px{0, 3, 3, 14}));
}

TEST(HudPainter, InvisibleColoursPushNothing) {
  Fixture f(menu_fonts());
  HudPainter p = f.painter(640, 480);
  hud_draw_fill(p, {0, 0, 10, 10, 1, 1}, {1, 1, 1, 0});
  hud_draw_fill(p, {0, 0, 10, 10, 1, 1}, {1, 1, 1, -0.5f});
  hud_draw_frame(p, {0, 0, 10, 10, 1, 1}, {1, 1, 1, 0}, 1, {1, 1, 1, 0});
  hud_draw_image(p, "x", {0, 0, 10, 10, 1, 1}, {1, 1, 1, 0}, std::nullopt, 0, true);
  const float text_width = hud_draw_text(p, "abc", 0, 0, 1, 1, 16, 0, {1, 1, 1, 0}, 0, false);
  const float label_width = hud_draw_label(p, "abc", 0, 0, 1, 1, 16, 0, {1, 1, 1, 0}, 0, false);
  EXPECT_TRUE(f.items.empty());
  EXPECT_FLOAT_EQ(text_width, 15);  // measured all the same: normalFont at its own size
  EXPECT_FLOAT_EQ(label_width, 0);
}

// In a match the draw list's lower layer lies under everything: only the
// HUD's backdrops go there. Its fills, frames and other images lie with its
// texts in the upper layer, so a panel drawn later (the scoreboard's title
// band) covers what came before it (a name tag's text) and is covered by
// what comes after.
TEST(HudPainter, OnlyBackdropsLieUnderTheTexts) {
  Fixture f;
  HudPainter p = f.painter(640, 480);
  hud_draw_fill(p, {0, 0, 10, 10, 1, 1}, {1, 1, 1, 1});
  hud_draw_frame(p, {0, 0, 20, 20, 1, 1}, {1, 1, 1, 1}, 2, {1, 1, 1, 1});
  hud_draw_image(p, "faction_128_usmc", {0, 0, 8, 8, 1, 1}, {1, 1, 1, 1}, std::nullopt, 0, true);
  hud_draw_image(p, "overlay_low_health", {0, 0, 640, 480, 4, 4}, {1, 1, 1, 1}, std::nullopt, 0, false);
  const auto images = f.images();
  ASSERT_EQ(images.size(), 8u);  // fill, interior and four edges, two images
  const std::uint8_t text_layer = draw::DrawItem{}.layer;
  for (std::size_t i = 0; i + 1 < images.size(); ++i) EXPECT_EQ(images[i].layer, text_layer) << images[i].image << i;
  EXPECT_EQ(images.back().layer, 0);
}

TEST(HudPainter, ImagesAreMappedNotSnappedAndKeepTheirPart) {
  Fixture f;
  HudPainter p = f.painter(960, 720);
  hud_draw_image(p, "compass", {1, 1, 1, 1, 1, 1}, {1, 0, 0, 0.5f}, SubRect{0.25f, 0, 0.75f, 1}, 0.5f, false);
  const auto images = f.images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(px(images[0]), (Px{1.5f, 1.5f, 1.5f, 1.5f}));
  EXPECT_EQ(images[0].image, "compass");
  EXPECT_EQ(images[0].has_tex, 1u);
  EXPECT_FLOAT_EQ(images[0].s0, 0.25f);
  EXPECT_FLOAT_EQ(images[0].s1, 0.75f);
  EXPECT_FLOAT_EQ(images[0].rotation, 0.5f);
  EXPECT_FALSE(images[0].flag);
  EXPECT_EQ(images[0].layer, 0);  // a backdrop: under everything
}

TEST(HudPainter, TextFontsByNumberAndPixelSize) {
  struct Case {
    std::uint32_t font;
    float size;
    std::uint8_t vert;
    float win_h;
    const char* expect;
  };
  const std::vector<Case> cases = {
      {2, 40, 1, 480, "fonts/bigFont"},       {3, 40, 1, 480, "fonts/smallFont"},
      {4, 10, 1, 480, "fonts/boldFont"},      {5, 10, 1, 480, "fonts/consoleFont"},
      {6, 10, 1, 480, "fonts/objectiveFont"}, {0, 12, 1, 480, "fonts/smallFont"},
      {1, 12.5f, 1, 480, "fonts/normalFont"}, {0, 10, 1, 960, "fonts/normalFont"},  // 20 pixels at scale 2
      {7, 34, 1, 480, "fonts/bigFont"},       {0, 17.5f, 1, 960, "fonts/extraBigFont"},
      {0, 17.5f, 5, 960, "fonts/normalFont"},  // code 5: the size is already in pixels
      {0, 10, 4, 1440, "fonts/bigFont"},       // code 4: height / 480 = 3, 30 pixels
  };
  for (const auto& c : cases) {
    Fixture f(menu_fonts());
    HudPainter p = f.painter(640, c.win_h);
    hud_draw_text(p, "ab", 0, 0, 1, c.vert, c.size, c.font, {1, 1, 1, 1}, 0, false);
    ASSERT_EQ(f.items.size(), 1u);
    const auto& t = std::get<Text>(f.items[0]);
    EXPECT_EQ(f.state.content.content->fonts[t.font].name, c.expect) << c.font << " " << c.size;
  }
}

TEST(HudPainter, TextPlacementAnchorShadowAndWidth) {
  Fixture f(menu_fonts());
  HudPainter p = f.painter(1280, 960);  // scale 2, offset 0
  // 10 virtual units at scale 2: 20 pixels, normalFont (16 native) at 1.25: 6.25 pixels a glyph.
  const float w = hud_draw_text(p, "abcd", 0, 10, 2, 1, 10, 0, {1, 1, 1, 1}, 0.5f, true);
  EXPECT_FLOAT_EQ(w, 25.0f / 2);
  const auto& t = std::get<Text>(f.items.at(0));
  EXPECT_FLOAT_EQ(t.x, 640 - 12.5f);
  EXPECT_FLOAT_EQ(t.y, 20);
  EXPECT_FLOAT_EQ(t.scale, 1.25f);
  EXPECT_FLOAT_EQ(t.shadow, 2);
  // Width in the units of the horizontal code: pixels for 5, 640ths of the width for 4.
  EXPECT_FLOAT_EQ(hud_draw_text(p, "abcd", 0, 0, 5, 1, 10, 0, {1, 1, 1, 1}, 0, false), 25.0f);
  EXPECT_FLOAT_EQ(hud_draw_text(p, "abcd", 0, 0, 4, 1, 10, 0, {1, 1, 1, 1}, 0, false), 25.0f / 2);
  // An empty text is measured, never pushed.
  const std::size_t before = f.items.size();
  EXPECT_FLOAT_EQ(hud_draw_text(p, "", 0, 0, 1, 1, 10, 0, {1, 1, 1, 1}, 0, false), 0);
  EXPECT_EQ(f.items.size(), before);
}

TEST(HudPainter, TextWithoutFontsDrawsNothing) {
  Fixture f;
  HudPainter p = f.painter(640, 480);
  EXPECT_FLOAT_EQ(hud_draw_text(p, "abc", 0, 0, 1, 1, 10, 0, {1, 1, 1, 1}, 0, true), 0);
  EXPECT_FLOAT_EQ(hud_draw_label(p, "abc", 0, 0, 1, 1, 10, 0, {1, 1, 1, 1}, 0, true), 0);
  EXPECT_FLOAT_EQ(hud_draw_notice(p, "abc"), 0);
  EXPECT_TRUE(f.items.empty());
}

TEST(HudPainter, LabelsUseTheObjectiveFontCentredAndSnapped) {
  Fixture f(menu_fonts());
  HudPainter p = f.painter(960, 720);  // scale 1.5
  // 10 units: 15 pixels; objectiveFont (20 native) at 0.75: 3.75 pixels a glyph; height 10.5.
  const float w = hud_draw_label(p, "abc", 10, 20, 1, 1, 10, 3, {1, 1, 1, 1}, 1, true);
  EXPECT_FLOAT_EQ(w, 11.25f / 1.5f);
  const auto& t = std::get<Text>(f.items.at(0));
  EXPECT_EQ(f.state.content.content->fonts[t.font].name, "fonts/objectiveFont");
  EXPECT_FLOAT_EQ(t.x, 4);   // 15 - 11.25 = 3.75
  EXPECT_FLOAT_EQ(t.y, 35);  // 30 + 5.25 = 35.25
  EXPECT_FLOAT_EQ(t.shadow, 1);  // max(0.6 x 1.5, 1)
  // Without an objective font the first font serves.
  Fixture g({font("fonts/normalFont", 10)});
  HudPainter q = g.painter(640, 480);
  hud_draw_label(q, "a", 0, 0, 1, 1, 10, 0, {1, 1, 1, 1}, 0, false);
  EXPECT_EQ(std::get<Text>(g.items.at(0)).font, 0u);
}

// With the front end's variable font ready, a label takes the atlas of its
// own weight at that atlas's scale (the objective font only without one).
TEST(HudPainter, LabelsTakeTheVariableFontsAtlasOfTheirWeight) {
  auto fonts = menu_fonts();
  fonts.push_back(font("next:font_D_15", 15));  // index 7
  fonts.push_back(font("next:font_R_15", 15));  // index 8
  frontend::FontAtlases atlases;
  atlases.state.ready[{2, 15}] = frontend::FontAtlasRef{7, 12, 10, 15, 1};
  atlases.state.ready[{0, 15}] = frontend::FontAtlasRef{8, 11, 9, 15, 1};
  struct Case {
    const char* what;
    std::uint8_t weight;
    std::string font;
  };
  const Case cases[] = {
      {"display", 2, "next:font_D_15"},
      {"regular", 0, "next:font_R_15"},
      {"semi: the first ready atlas stands in", 1, "next:font_R_15"},
  };
  for (const Case& c : cases) {
    Fixture f(fonts);
    const frontend::LentFonts lent(f.state.core, &atlases);
    HudPainter p = f.painter(960, 720);  // scale 1.5: 10 units are 15 pixels
    hud_draw_label(p, "abc", 10, 20, 1, 1, 10, c.weight, {1, 1, 1, 1}, 0, false);
    ASSERT_EQ(f.items.size(), 1u) << c.what;
    const auto& t = std::get<Text>(f.items[0]);
    EXPECT_EQ(f.state.content.content->fonts[t.font].name, c.font) << c.what;
    EXPECT_FLOAT_EQ(t.scale, 1.0f) << c.what;
  }
}

TEST(HudPainter, NoticeSitsBelowTheCentre) {
  Fixture f(menu_fonts());
  HudPainter p = f.painter(640, 480);
  hud_draw_notice(p, "ab");
  const auto& t = std::get<Text>(f.items.at(0));
  const float size = 0.58f * 16.4988f;
  EXPECT_FLOAT_EQ(t.y, std::round(240 + 171.9984f - 0.38f * size + 0.35f * size));
  EXPECT_FLOAT_EQ(t.colour[0], 169.0f / 255);
  EXPECT_FLOAT_EQ(t.colour[3], 1);
  EXPECT_LT(t.x, 320);  // centred on the middle
}

TEST(HudPainter, StatIndexParsing) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  const std::vector<Case> cases = {
      {"2350", 2350}, {"+7", 7}, {"-12", -12}, {"", 0}, {"-", std::nullopt}, {"+", std::nullopt},
      {"12a", std::nullopt}, {" 1", std::nullopt}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt}, {"99999999999999999999", std::nullopt}, {"1.5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_stat_index(c.text), c.value) << c.text;
}

TEST(HudPainter, PlayerStatByName) {
  Fixture f;
  auto content = std::make_shared<UiContent>();
  StringTable table;
  table.name = "mp/playerStatsTable.csv";
  table.column_count = 2;
  table.values = {"2350", "rank", "2326", "plevel", "x", "broken", "", "blank"};
  table.row_count = 4;
  content->string_tables["mp/playerstatstable.csv"] = table;
  f.state.content.content = content;
  f.state.stats.stats = {{2350, 17}, {0, 99}};
  EXPECT_EQ(player_stat_value(f.state.stats, f.state.content.content, "rank"), 17);
  EXPECT_EQ(player_stat_value(f.state.stats, f.state.content.content, "RANK"),
            17);  // names compare without letter case
  EXPECT_EQ(player_stat_value(f.state.stats, f.state.content.content, "plevel"), 0);  // no such stat stored
  EXPECT_EQ(player_stat_value(f.state.stats, f.state.content.content, "broken"), 0);
  EXPECT_EQ(player_stat_value(f.state.stats, f.state.content.content, "blank"), 0);  // no index: not stat 0
  EXPECT_EQ(player_stat_value(f.state.stats, f.state.content.content, "missing"), 0);
}

TEST(HudPainter, ColourReadersFallBackToTheirDefaults) {
  static constexpr tune::Tunable kRed{"hud_painter_test_unset_red", 0.1f, 0, 1, ""};
  static constexpr tune::Tunable kGreen{"hud_painter_test_unset_green", 0.2f, 0, 1, ""};
  static constexpr tune::Tunable kBlue{"hud_painter_test_unset_blue", 0.3f, 0, 1, ""};
  EXPECT_EQ(hud_colour({kRed, kGreen, kBlue}), (Rgb{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(hud_colour(tunable::kScoreOursColour), (Rgb{0.35f, 0.9f, 0.95f}));
}

}  // namespace
}  // namespace ui::hud
