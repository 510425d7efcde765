// The drawing kit: the canvas mapping for window shapes, how shapes round
// to pixels and what they skip, ramps and lines, slices, text in styles and
// the prompt row.
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/kit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/ui/frontend/kit_textures.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"

namespace ui::frontend {
namespace {

using testing_support::entries_of;
using testing_support::fixed_font_state;
using testing_support::quads_of;

// The scale is the smaller of w / 1920 and h / 1080, and what is left over on the other axis is
// split evenly. For 2560x1080 that is min(1.333, 1) = 1, leaving 640 pixels and so 320 on each
// side; for 1440x1080 it is 0.75, giving a picture 810 high with 135 pixels above and below.
TEST(NextCanvas, FitsTheDesignCanvasInsideEveryWindowShape) {
  struct Case {
    float w, h, s, ox, oy;
  } cases[] = {
      {1920, 1080, 1, 0, 0},         // 16:9
      {1280, 720, 2.0f / 3, 0, 0},   // 16:9 smaller
      {2560, 1080, 1, 320, 0},       // 21:9: sides free
      {1440, 1080, 0.75f, 0, 135},   // 4:3: top and bottom free
      {640, 480, 1.0f / 3, 0, 60},   // the menus' own size
  };
  // The canvas holds references to these records and to the list, so both must outlive every
  // canvas made from them.
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  for (const Case& c : cases) {
    const NextCanvas canvas = next_canvas(ui.core, ui.stats, ui.content.content, list, c.w, c.h);
    EXPECT_NEAR(canvas.s, c.s, 1e-6) << c.w << "x" << c.h;
    EXPECT_NEAR(canvas.ox, c.ox, 1e-3) << c.w << "x" << c.h;
    EXPECT_NEAR(canvas.oy, c.oy, 1e-3) << c.w << "x" << c.h;
  }
}

TEST(NextKit, SolidsSkipTransparentColoursAndShareTheirEdgesAtEveryScale) {
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
  // Zero alpha and zero width are tried apart, since each alone must be enough to add no command.
  next_draw_solid(c, {0, 0, 10, 10}, {1, 1, 1, 0});
  next_draw_solid(c, {0, 0, 0, 10}, {1, 1, 1, 1});
  EXPECT_TRUE(list.empty());
  next_draw_image(c, {0, 0, 10, 10}, "x", {1, 1, 1, 0});  // images are never skipped
  EXPECT_EQ(list.size(), 1u);

  // The heights keep 16:9, so only the scale changes. At width 1000 the shared edge at 10.3 units
  // falls at about 5.36 pixels, between two whole pixels, and both calls must still settle on the
  // same one.
  for (float w : {1000.0f, 1366.0f, 1920.0f, 2111.0f, 3840.0f}) {
    list.clear();
    NextCanvas k = next_canvas(ui.core, ui.stats, ui.content.content, list, w, w * 9 / 16);
    next_draw_solid(k, {0, 0, 10.3f, 5}, {1, 1, 1, 1});
    next_draw_solid(k, {10.3f, 0, 10, 5}, {1, 1, 1, 1});
    const auto q = quads_of(list, "next:solid");
    ASSERT_EQ(q.size(), 2u);
    // The comparison is exact because even a one-pixel difference would show as a gap or as a
    // doubled strip between neighbouring solids.
    EXPECT_EQ(q[0].x + q[0].w, q[1].x) << "at width " << w;
    EXPECT_EQ(q[0].x, std::round(q[0].x));
  }
}

TEST(NextKit, CanvasAlphaMultipliesAndTranslationMoves) {
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 2560, 1080);
  // Alpha and translation are plain fields read by each drawing call, so setting them after
  // next_canvas affects the commands that follow.
  c.alpha = 0.5f;
  c.dx = -24;
  next_draw_image(c, {100, 10, 20, 20}, "x", {1, 1, 1, 0.8f});
  const auto im = entries_of<draw::Image>(list);
  ASSERT_EQ(im.size(), 1u);
  // The translation is added in canvas units before scaling and the window offset afterwards: 320
  // + (100 - 24) * 1 = 396.
  EXPECT_FLOAT_EQ(im[0].x, 320 + 76);
  EXPECT_FLOAT_EQ(im[0].colour[3], 0.4f);
}

TEST(NextKit, RampsPointTheirOpaqueEndAtTheLargerAlpha) {
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
  // With both ends at zero alpha nothing would be visible, so no command is added.
  next_draw_ramp(c, {0, 0, 100, 20}, {1, 1, 1, 1}, 0, 0, false);
  EXPECT_TRUE(list.empty());
  next_draw_ramp(c, {10, 20, 100, 40}, {1, 1, 1, 1}, 0.4f, 0, false);
  next_draw_ramp(c, {10, 20, 100, 40}, {1, 1, 1, 1}, 0, 0.4f, false);
  next_draw_ramp(c, {10, 20, 100, 40}, {1, 1, 1, 1}, 0, 0.4f, true);
  next_draw_ramp(c, {10, 20, 100, 40}, {1, 1, 1, 1}, 0.4f, 0.1f, true);
  const auto q = quads_of(list, "next:ramp");
  ASSERT_EQ(q.size(), 4u);
  const float pi = std::numbers::pi_v<float>;
  // The ramp image is clear on its left and opaque on its right, so a ramp that is stronger at its
  // start needs a half turn.
  EXPECT_FLOAT_EQ(q[0].rotation, pi);
  EXPECT_FLOAT_EQ(q[1].rotation, 0);
  for (int i : {0, 1}) {
    EXPECT_EQ(q[i].x, 10);
    EXPECT_EQ(q[i].w, 100);
    // The quad's colour carries the larger of the two alphas, whichever end it belongs to; the
    // image supplies the fall-off.
    EXPECT_FLOAT_EQ(q[i].colour[3], 0.4f);
    EXPECT_FLOAT_EQ(q[i].s0, 0);
  }
  // Vertical: same centre, sides exchanged, turned a quarter.
  EXPECT_FLOAT_EQ(q[2].rotation, pi / 2);
  EXPECT_FLOAT_EQ(q[3].rotation, -pi / 2);
  // The quad is turned about its centre, so it is laid out as 40x100 around (60, 40) and covers
  // the wanted 100x40 rectangle only after the quarter turn.
  EXPECT_FLOAT_EQ(q[2].w, 40);
  EXPECT_FLOAT_EQ(q[2].h, 100);
  EXPECT_FLOAT_EQ(q[2].x + q[2].w / 2, 60);
  EXPECT_FLOAT_EQ(q[2].y + q[2].h / 2, 40);
  EXPECT_FLOAT_EQ(q[3].s0, 0.25f);  // starts where the image's curve reaches 0.1 of 0.4
}

TEST(NextKit, LinesChooseTheirAxisAndStayAtLeastOnePixelThick) {
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  NextCanvas half = next_canvas(ui.core, ui.stats, ui.content.content, list, 960, 540);
  // The ends differ by 0.001 in x, which still counts as vertical. The scale here is 0.5, so a
  // thickness of 0.2 would be 0.1 pixels and is raised to 1.
  next_draw_line(half, 100, 100, 100.001f, 300, 0.2f, {1, 1, 1, 1});  // vertical
  next_draw_line(half, 100, 100, 300, 100, 0.2f, {1, 1, 1, 1});       // horizontal
  next_draw_line(half, 0, 0, 30, 40, 2, {1, 1, 1, 1});                // slanted
  const auto q = quads_of(list, "next:solid");
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].w, 1);
  EXPECT_NEAR(q[0].h, 100, 1e-3);
  EXPECT_EQ(q[1].h, 1);
  EXPECT_NEAR(q[1].w, 100, 1e-3);
  // A slanted line is a flat quad of the line's length turned about its midpoint: a 30-40-50
  // triangle at scale 0.5 gives 25 pixels, centred on x = 15 * 0.5 = 7.5.
  EXPECT_NEAR(q[2].w, 25, 1e-4);
  EXPECT_NEAR(q[2].rotation, std::atan2(40.0f, 30.0f), 1e-6);
  EXPECT_NEAR(q[2].x + q[2].w / 2, 7.5, 1e-4);
}

TEST(NextKit, SlicesNarrowerThanTheirCornersLoseTheirMiddle) {
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
  // Two corners of 84 need 168 units but only 100 are there, so each shrinks to 50 and the middle
  // column vanishes. The height of 300 still leaves room for a middle row.
  next_draw_nine_slice(c, {0, 0, 100, 300}, "p", 569, 256, 84, 1, {1, 1, 1, 1});
  auto nine = quads_of(list, "p");
  ASSERT_EQ(nine.size(), 6u);  // two columns of three rows
  EXPECT_FLOAT_EQ(nine[0].w, 50);
  // The corner's height shrinks along with its width, so corners stay square although the height
  // alone would not require it.
  EXPECT_FLOAT_EQ(nine[0].h, 50);
  EXPECT_FLOAT_EQ(nine[1].x, 50);
  // The texture coordinates still span the full 84 source pixels, so a shrunk corner is squeezed
  // and not cropped.
  EXPECT_FLOAT_EQ(nine[1].s0, 1 - 84.0f / 569);

  list.clear();
  next_draw_three_slice(c, {0, 0, 40, 64}, "t", 256, 64, 32, 32, {1, 1, 1, 1});
  auto three = quads_of(list, "t");
  // Unlike the nine-slice, the three-slice keeps its middle quad at zero width, so the right cap
  // is always at index 2 here.
  ASSERT_EQ(three.size(), 3u);
  EXPECT_FLOAT_EQ(three[0].w, 20);
  EXPECT_FLOAT_EQ(three[1].w, 0);
  EXPECT_FLOAT_EQ(three[2].x, 20);
  EXPECT_FLOAT_EQ(three[2].s0, 0.875f);
}

TEST(NextText, FontChoiceFollowsThePixelSize) {
  UiRecords ui = fixed_font_state();
  const NextTextStyle style{30, 0, 1, false};
  auto at_half = next_font_for(ui.core, ui.content.content, style, 0.5f);
  auto at_one = next_font_for(ui.core, ui.content.content, style, 1);
  ASSERT_TRUE(at_half && at_one);
  // The choice uses size times scale: 30 * 0.5 = 15 pixels picks the normal font, drawn at 15 / 16
  // of its own size, while the same style at scale 1 moves to the big font.
  EXPECT_EQ(ui.content.content->fonts[at_half->index].name, "fonts/normalFont");
  EXPECT_FLOAT_EQ(at_half->scale, 15.0f / 16);
  EXPECT_EQ(ui.content.content->fonts[at_one->index].name, "fonts/bigFont");
  // A size with no font of its name uses the first font.
  auto tiny = next_font_for(ui.core, ui.content.content, {10, 0, 0, false}, 1);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->index, 0u);
  UiRecords no_fonts;
  no_fonts.content.content = std::make_shared<UiContent>();
  // An empty font list is the case that yields no font, so callers must test the result before
  // using it.
  EXPECT_FALSE(next_font_for(no_fonts.core, no_fonts.content.content, style, 1));
}

TEST(NextText, TrackingSplitsTheLineAndAddsToItsWidth) {
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
  // Size 20 at scale 1 uses the normal font at 1.25: 12.5 units per glyph.
  EXPECT_FLOAT_EQ(next_text_size(c, {20, 0.1f, 0, false}, "ab"), 25 + 2);
  // Tracking is a fraction of the size and goes between glyphs only: 0.1 * 20 adds 2 units to "ab"
  // and nothing to a single letter.
  EXPECT_FLOAT_EQ(next_text_size(c, {20, 0.1f, 0, false}, "a"), 12.5f);
  // This tracking comes to 0.01 units, too little to matter, so the text stays in one command.
  next_draw_text(c, 0, 0, {20, 0.0005f, 0, false}, "a b", kText, Align::Left);
  EXPECT_EQ(entries_of<draw::Text>(list).size(), 1u);
  list.clear();
  next_draw_text(c, 0, 0, {20, 0.01f, 0, false}, "a b", kText, Align::Left);
  const auto t = entries_of<draw::Text>(list);
  // Once split, each visible glyph has its own command; the space adds none but still advances the
  // position, which is why "b" sits two steps along.
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text, "a");
  EXPECT_EQ(t[1].text, "b");
  EXPECT_FLOAT_EQ(t[1].x, std::round(2 * (12.5f + 0.2f)));
  // Upper case applies to what is drawn and measured.
  list.clear();
  next_draw_text(c, 0, 0, {20, 0, 0, true}, "back", kText, Align::Left);
  EXPECT_EQ(entries_of<draw::Text>(list).at(0).text, "BACK");
}

TEST(NextText, AlignmentAndBaseline) {
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
  for (const char* text : {"a", "longer text"}) {
    list.clear();
    // For right alignment x is the right edge, and the returned width leads back to the left one.
    // The half-pixel tolerance allows for the text position being rounded.
    const float w = next_draw_text(c, 1824, 100, {20, 0, 0, false}, text, kText, Align::Right);
    const auto t = entries_of<draw::Text>(list);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(t[0].x + w, 1824, 0.5f) << text;
    // The given y is the top of the line, and the baseline lies (size + ascent) / 2 below it: (20
    // + 14) / 2 + 100 = 117.
    EXPECT_EQ(t[0].y, std::round((20 + 14) / 2.0f + 100));  // ascent 0.7 px with the bitmap fonts
  }
}

TEST(NextText, WrappedParagraphs) {
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
  const NextTextStyle st{20, 0, 0, false};  // 12.5 units per character
  struct Case {
    const char* text;
    float width;
    std::size_t lines;
  } cases[] = {{"overlongword", 50, 1}, {"ab cd", 100, 1}, {"ab cd ef", 70, 2}, {"", 100, 1}, {"ab  cd", 1000, 1}};
  // A word wider than the limit is not broken, so "overlongword" at 150 units stays on one line.
  // "ab cd ef" needs 100 of the 70 allowed and breaks after "ab cd" at 62.5. Empty text still
  // takes the height of one line.
  for (const Case& k : cases) {
    list.clear();
    const float h = next_draw_wrapped_text(c, 0, 0, k.width, st, k.text, kText, 1.3f);
    EXPECT_FLOAT_EQ(h, 1.3f * 20 * static_cast<float>(k.lines)) << k.text;
  }
  list.clear();
  next_draw_wrapped_text(c, 10, 100, 70, st, "ab cd ef", kText, 1.5f);
  const auto t = entries_of<draw::Text>(list);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text, "ab cd");
  EXPECT_EQ(t[1].text, "ef");
  EXPECT_EQ(t[1].y - t[0].y, 30);
}

TEST(NextPrompts, PadGlyphsAndKeyCaps) {
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
  // The canvas refers to the core instead of copying it, so changing these flags after the canvas
  // is made still changes the next prompt.
  ui.core.cursor_hidden = true;  // a pad in use
  ui.core.pad_playstation = true;
  const Prompt l2{6, "Zoom"};
  // This style must match the one prompts use for their labels, or the expected widths below no
  // longer hold.
  const float label = next_text_size(c, {20, 0.01f, 1, false}, "Zoom");
  EXPECT_FLOAT_EQ(next_prompt_width(c, l2), 34 + 10 + label);
  next_draw_button_prompt(c, 1824, 1006, std::span(&l2, 1));
  const auto glyph = entries_of<draw::Image>(list);
  ASSERT_EQ(glyph.size(), 1u);
  EXPECT_EQ(glyph[0].image, "next:buttons2/playstation_l2");
  EXPECT_FLOAT_EQ(glyph[0].w, 20.1875f);
  const auto texts = entries_of<draw::Text>(list);
  ASSERT_FALSE(texts.empty());
  // The label is tracked and so split into letters; the first text command is its "Z", placed 10
  // units after the glyph's right edge.
  EXPECT_NEAR(texts[0].x, glyph[0].x + 20.1875f + 10, 0.5f);
  // A kind the table lacks is drawn as the confirm glyph.
  list.clear();
  const Prompt odd{42, "X"};
  next_draw_button_prompt(c, 1824, 1006, std::span(&odd, 1));
  EXPECT_EQ(entries_of<draw::Image>(list).at(0).image, "next:buttons2/playstation_cross");

  ui.core.cursor_hidden = false;  // the keyboard
  list.clear();
  const Prompt space{9, "Jump"};
  next_draw_button_prompt(c, 1824, 1006, std::span(&space, 1));
  bool cap = false;
  // The label "Jump" has no "S", so a match can only come from the key cap.
  for (const auto& t : entries_of<draw::Text>(list)) cap = cap || t.text == "S";  // the cap is tracked per letter
  EXPECT_TRUE(cap);
  EXPECT_EQ(quads_of(list, "next:solid").size(), 5u);  // fill and four edges
}

TEST(NextKitTextures, ShapesInTheAlphaChannel) {
  // Pixels are four bytes each, row by row, with alpha last.
  auto alpha = [](const KitTexture& t, std::uint32_t x, std::uint32_t y) {
    return t.rgba[(std::size_t(y) * t.width + x) * 4 + 3];
  };
  const auto all = build_next_kit_textures();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].name, "next:ramp");
  const KitTexture& ramp = all[0];
  EXPECT_EQ(alpha(ramp, 0, 0), 0);
  EXPECT_EQ(alpha(ramp, 255, 3), 254);
  // Halfway along, the alpha is 56 and not about 127, so the ramp rises along a curve that stays
  // low at first.
  EXPECT_EQ(alpha(ramp, 128, 1), 56);
  const auto disc = *next_kit_texture("next:disc");
  const auto glow = *next_kit_texture("next:glow");
  const auto tri = *next_kit_texture("next:tri");
  // The images are 128 wide, so the centre lies between texels 63 and 64, and all four around it
  // must agree for the shape to be symmetrical.
  for (auto [x, y] : {std::pair{63u, 63u}, {64u, 63u}, {63u, 64u}, {64u, 64u}}) {
    EXPECT_EQ(alpha(disc, x, y), 255);
    EXPECT_EQ(alpha(glow, x, y), 247);
  }
  for (auto [x, y] : {std::pair{0u, 0u}, {127u, 0u}, {0u, 127u}, {127u, 127u}}) {
    EXPECT_EQ(alpha(disc, x, y), 0);
    EXPECT_EQ(alpha(glow, x, y), 0);
  }
  EXPECT_EQ(alpha(tri, 0, 0), 0);
  EXPECT_EQ(alpha(tri, 127, 127), 255);
  // This texel is fully transparent yet white: the shape is in the alpha alone, so the draw colour
  // sets the tint and filtering mixes no dark colour into the edges.
  EXPECT_EQ(tri.rgba[0], 255);  // white everywhere
  // An unknown name gives an empty result, so only names known to exist may be dereferenced
  // directly as above.
  EXPECT_FALSE(next_kit_texture("next:square"));
}

}  // namespace
}  // namespace ui::frontend
