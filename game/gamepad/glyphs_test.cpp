// Button glyphs: which glyphs are cut from the sheets and which are drawn,
// the cut's size and that it takes only its own rectangle, a broken sheet or
// a rectangle outside the sheet falling back to drawn glyphs, the drawn
// button base, and the UI nodes a glyph spawns.
#include "game/gamepad/glyphs.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/hierarchy.hpp"
#include "engine/ui/node.hpp"

namespace gamepad::glyphs {
namespace {

// A 1254 x 1254 sheet, black, with every table rectangle of `family` filled in `colour`.
Pixels sheet_of(PadFamily family, std::array<std::uint8_t, 4> colour, std::uint32_t height = 1254) {
  Pixels s{1254, height, std::vector<std::uint8_t>(std::size_t(1254) * height * 4, 0)};
  for (std::uint8_t b = 0; b < kPadButtonCount; ++b) {
    auto name = glyph_sheet_name(family, static_cast<PadButton>(b));
    if (!name) continue;
    auto r = glyph_sheet_rect(family, *name);
    if (!r) continue;
    for (std::uint32_t y = r->y; y < std::min(r->y + r->h, height); ++y)
      for (std::uint32_t x = r->x; x < r->x + r->w; ++x)
        for (int c = 0; c < 4; ++c) s.rgba[(std::size_t(y) * 1254 + x) * 4 + c] = colour[c];
  }
  return s;
}

TEST(ButtonGlyphs, SheetCutsAndDrawnGlyphs) {
  for (PadFamily family : {PadFamily::Xbox, PadFamily::PlayStation}) {
    const Pixels sheet = sheet_of(family, {200, 40, 30, 255});
    for (std::uint8_t b = 0; b < kPadButtonCount; ++b) {
      const auto button = static_cast<PadButton>(b);
      SCOPED_TRACE(testing::Message() << int(family) << " button " << int(b));
      const GlyphPicture pic = glyph_picture(family, button, &sheet);
      ASSERT_EQ(pic.drawn, button == PadButton::DPad) << "only the whole D-pad is drawn";
      ASSERT_EQ(pic.pixels.height, 96u);
      ASSERT_EQ(pic.pixels.rgba.size(), std::size_t(pic.pixels.width) * 96 * 4);
      if (pic.drawn) continue;
      const SheetRect r = *glyph_sheet_rect(family, *glyph_sheet_name(family, button));
      EXPECT_EQ(pic.pixels.width, std::lround(r.w * 96.0 / r.h));
      EXPECT_FALSE(pic.label);
      // The cut takes its own rectangle only: no black from around it bleeds in at the edges.
      for (std::size_t i = 0; i < pic.pixels.rgba.size(); i += 4) {
        ASSERT_EQ(pic.pixels.rgba[i], 200) << i / 4;
        ASSERT_EQ(pic.pixels.rgba[i + 3], 255) << i / 4;
      }
    }
  }
  const Pixels xbox = sheet_of(PadFamily::Xbox, {9, 9, 9, 255});
  EXPECT_EQ(glyph_picture(PadFamily::Xbox, PadButton::South, &xbox).pixels.width, 103u);
}

// The program's own sheets: every rectangle of the table holds a drawn glyph
// whose edges stay clear (a cut shows its button and nothing of a
// neighbour's), the two families differ, and the glyph table built at start
// takes the sheets' cuts, unlabelled, for every button but the whole D-pad.
TEST(ButtonGlyphs, TheBuiltInSheetsCarryEveryGlyph) {
  std::vector<std::vector<std::uint8_t>> sheets;
  for (PadFamily family : {PadFamily::Xbox, PadFamily::PlayStation}) {
    const Pixels sheet = builtin_glyph_sheet(family);
    ASSERT_EQ(sheet.width, 1254u);
    ASSERT_EQ(sheet.height, 1254u);
    ASSERT_EQ(sheet.rgba.size(), std::size_t(1254) * 1254 * 4);
    auto alpha = [&](std::uint32_t x, std::uint32_t y) { return sheet.rgba[(std::size_t(y) * 1254 + x) * 4 + 3]; };
    for (std::uint8_t b = 0; b < kPadButtonCount; ++b) {
      const auto button = static_cast<PadButton>(b);
      SCOPED_TRACE(testing::Message() << int(family) << " button " << int(b));
      EXPECT_EQ(glyph_picture(family, button, &sheet).drawn, button == PadButton::DPad);
      const auto name = glyph_sheet_name(family, button);
      if (!name) continue;
      const SheetRect r = *glyph_sheet_rect(family, *name);
      std::size_t drawn = 0, edge = 0;
      for (std::uint32_t y = r.y; y < r.y + r.h; ++y)
        for (std::uint32_t x = r.x; x < r.x + r.w; ++x) {
          const bool at_edge = x < r.x + 4 || y < r.y + 4 || x >= r.x + r.w - 4 || y >= r.y + r.h - 4;
          (at_edge ? edge : drawn) += alpha(x, y) > 0;
        }
      EXPECT_GT(drawn, std::size_t(r.w) * r.h / 4) << *name;
      EXPECT_EQ(edge, 0u) << *name;
    }
    sheets.push_back(sheet.rgba);
  }
  EXPECT_NE(sheets[0], sheets[1]);

  eng::World world;
  build_button_glyphs(world);
  const ButtonGlyphs& glyphs = world.resource<ButtonGlyphs>();
  EXPECT_EQ(glyphs.glyphs.size(), 38u);
  for (PadFamily family : {PadFamily::Xbox, PadFamily::PlayStation})
    for (std::uint8_t b = 0; b < kPadButtonCount; ++b) {
      const Glyph* g = glyphs.find(family, static_cast<PadButton>(b));
      ASSERT_TRUE(g);
      EXPECT_FALSE(g->label) << int(family) << " " << int(b);  // drawn, lettered stand-ins would have one
    }
  EXPECT_FLOAT_EQ(glyphs.find(PadFamily::Xbox, PadButton::South)->aspect, 103.0f / 96.0f);
  EXPECT_FLOAT_EQ(glyphs.find(PadFamily::Xbox, PadButton::LeftBumper)->aspect, 129.0f / 96.0f);  // not the drawn 163
  EXPECT_FLOAT_EQ(glyphs.find(PadFamily::PlayStation, PadButton::DPad)->aspect, 1.0f);
}

TEST(ButtonGlyphs, TheStickAndItsClickShareAPictureButNotTheirDrawing) {
  const Pixels sheet = sheet_of(PadFamily::PlayStation, {1, 2, 3, 255});
  const auto stick = glyph_picture(PadFamily::PlayStation, PadButton::LeftStick, &sheet);
  const auto click = glyph_picture(PadFamily::PlayStation, PadButton::LeftStickClick, &sheet);
  EXPECT_EQ(stick.pixels.rgba, click.pixels.rgba);
  struct Case {
    PadFamily family;
    PadButton button;
    std::string_view label;
    std::uint32_t width;
  } cases[] = {
      {PadFamily::PlayStation, PadButton::LeftStick, "L", 96},
      {PadFamily::PlayStation, PadButton::LeftStickClick, "L3", 96},
      {PadFamily::Xbox, PadButton::RightStickClick, "RS", 96},
      {PadFamily::Xbox, PadButton::West, "X", 96},
      {PadFamily::Xbox, PadButton::LeftBumper, "LB", 163},
      {PadFamily::PlayStation, PadButton::RightTrigger, "R2", 120},
      {PadFamily::PlayStation, PadButton::Start, "OPTIONS", 192},
      {PadFamily::PlayStation, PadButton::South, "", 96},
      {PadFamily::Xbox, PadButton::Start, "", 96},
      {PadFamily::Xbox, PadButton::DPadLeft, "", 96},
  };
  for (const Case& c : cases) {
    const auto pic = glyph_picture(c.family, c.button, nullptr);
    EXPECT_TRUE(pic.drawn);
    EXPECT_EQ(pic.pixels.width, c.width) << c.label;
    EXPECT_EQ(pic.label ? pic.label->text : "", c.label);
  }
  EXPECT_NE(glyph_picture(PadFamily::PlayStation, PadButton::LeftStick, nullptr).pixels.rgba,
            glyph_picture(PadFamily::PlayStation, PadButton::LeftStickClick, nullptr).pixels.rgba);
}

TEST(ButtonGlyphs, BrokenSheetsAndRectanglesOutsideFallBackToDrawing) {
  const std::vector<std::uint8_t> junk = {0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_FALSE(decode_glyph_sheet(junk));
  EXPECT_FALSE(decode_glyph_sheet({}));
  // A sheet cut short at 900 rows: the D-pad arrows (rows from 906) reach outside it.
  const Pixels short_sheet = sheet_of(PadFamily::Xbox, {5, 5, 5, 255}, 900);
  EXPECT_TRUE(glyph_picture(PadFamily::Xbox, PadButton::DPadUp, &short_sheet).drawn);
  EXPECT_FALSE(glyph_picture(PadFamily::Xbox, PadButton::Start, &short_sheet).drawn);
}

TEST(ButtonGlyphs, TheDrawnButtonBase) {
  FloatCanvas c(96);
  paint_button_disc(c);
  auto at = [&](int col, int row) { return c.px[std::size_t(row) * 96 + col]; };
  // The centre: the dark disc at 0.92 over the light one.
  EXPECT_NEAR(at(48, 48).r, 0.09f * 0.92f + 0.78f * 0.08f, 1e-4);
  EXPECT_NEAR(at(48, 48).a, 1.0f, 1e-5);
  // The rim, 0.88 out: light only.
  EXPECT_NEAR(at(48 + 42, 48).r, 0.78f, 1e-4);
  // The corner: untouched.
  EXPECT_EQ(at(0, 0).a, 0.0f);
}

TEST(ButtonGlyphs, SpawnedNodesFollowAspectAndLabelScale) {
  eng::World world;
  ButtonGlyphs glyphs;
  glyphs.glyphs[glyph_key(PadFamily::Xbox, PadButton::North)] = {{}, 1.7f, GlyphLabel{"Y", {1, 1, 1, 1}, 0.62f}};
  const eng::Entity parent = world.spawn(eng::Node{});
  EXPECT_TRUE(spawn_button_glyph(world, glyphs, parent, PadFamily::Xbox, PadButton::North, 26));
  EXPECT_FALSE(spawn_button_glyph(world, glyphs, parent, PadFamily::PlayStation, PadButton::North, 26));  // missing
  const auto* kids = world.get<eng::Children>(parent);
  ASSERT_TRUE(kids);
  ASSERT_EQ(kids->list.size(), 1u);
  const eng::Node* n = world.get<eng::Node>(kids->list[0]);
  EXPECT_EQ(n->width, eng::Val::px(1.7f * 26));
  EXPECT_EQ(n->height, eng::Val::px(26));
  const auto* label = world.get<eng::Children>(kids->list[0]);
  ASSERT_TRUE(label);
  EXPECT_EQ(world.get<eng::Text>(label->list[0])->text, "Y");
  EXPECT_EQ(world.get<eng::TextFont>(label->list[0])->size, std::round(26 * 0.62f));
}

}  // namespace
}  // namespace gamepad::glyphs
