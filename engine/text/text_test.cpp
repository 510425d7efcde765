/*
 * Checks the text code from font loading down to the packed glyph atlas, using the real bundled
 * font. One Font is loaded once and shared, and each test that needs a face at some size and
 * weight creates its own from it. Expected widths and positions mostly come from measuring with
 * that same face, so few numbers depend on the font's design. The last test drives the shelf
 * packer directly, with rectangles small enough to follow by hand.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/text/atlas.hpp"
#include "engine/text/font.hpp"
#include "engine/text/layout.hpp"

namespace eng::text {
namespace {

// Loaded on first use and kept for the whole run. A failed load is recorded against whichever test
// called first, and an empty Font is shared from then on.
const Font& inter() {
  static const Font f = [] {
    auto r = load_default_font();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda must return a
    // Font.
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
    return r ? *r : Font{};
  }();
  return f;
}

// Gives null when creation fails, after recording the failure in the calling test.
std::unique_ptr<SizedFace> face(float px, float weight = 400) {
  const Variation v[] = {{kWeightAxis, weight}};
  auto r = SizedFace::create(inter(), v, px);
  EXPECT_TRUE(r.has_value());
  return r ? std::move(*r) : nullptr;
}

TEST(Font, LoadsTheBundledVariableFontWithAWeightAxis) {
  ASSERT_TRUE(inter().valid());
  EXPECT_TRUE(inter().has_axis(kWeightAxis));
  EXPECT_EQ(tag_text(kWeightAxis), "wght");
  // This loop alone would pass if no axis matched; the has_axis check above rules that out.
  for (const VariationAxis& a : inter().axes())
    if (a.tag == kWeightAxis) {
      EXPECT_LE(a.minimum, 400);
      EXPECT_GE(a.maximum, 700);
    }
}

TEST(Font, RejectsBytesThatAreNoFont) {
  EXPECT_FALSE(Font::from_bytes({1, 2, 3, 4, 5}).has_value());
  EXPECT_FALSE(Font::from_bytes({}).has_value());
  EXPECT_FALSE(Font::load("/nonexistent/font.ttf").has_value());
  // The font is valid and an empty variation list is accepted elsewhere, so the zero size is what
  // gets refused.
  EXPECT_FALSE(SizedFace::create(inter(), {}, 0.0f).has_value());
}

TEST(Font, WeightAxisChangesTheOutlinesAndAdvances) {
  auto regular = face(32, 400), bold = face(32, 800);
  const std::string text = "Weighty words";
  EXPECT_GT(bold->measure(text), regular->measure(text));
  // An axis the font lacks is ignored; out-of-range values are clamped.
  const Variation odd[] = {{make_tag("zzzz"), 5}, {kWeightAxis, 100000}};
  auto clamped = SizedFace::create(inter(), odd, 32);
  ASSERT_TRUE(clamped.has_value());
  // Equal widths need both requests to end at the same weight, which holds as long as the axis
  // goes no higher than 900.
  auto heaviest = face(32, 900);
  EXPECT_FLOAT_EQ((*clamped)->measure(text), heaviest->measure(text));
}

TEST(Font, MetricsScaleWithSize) {
  auto small = face(10), big = face(40);
  EXPECT_NEAR(big->metrics().ascent, small->metrics().ascent * 4, 0.01f);
  EXPECT_GT(big->metrics().cap_height, 0.5f * 40);
  EXPECT_LT(big->metrics().cap_height, big->metrics().ascent);
  // A whole word gets half a pixel of slack, where the single ascent value above must scale almost
  // exactly.
  EXPECT_NEAR(big->measure("Hello"), small->measure("Hello") * 4, 0.5f);
  EXPECT_EQ(big->measure(""), 0);
}

TEST(Font, SizesByAscenderToDescenderHeight) {
  const float em = inter().em_size_for_height(20);
  auto f = SizedFace::create(inter(), {}, em);
  ASSERT_TRUE(f.has_value());
  EXPECT_NEAR((*f)->metrics().ascent + (*f)->metrics().descent, 20, 0.01f);
  auto box = (*f)->outline_bounds((*f)->glyph_index('H'));
  ASSERT_TRUE(box.has_value());
  // The bounds are min x, min y, max x, max y, so w - y is the height. An H has flat ends on the
  // baseline and at cap height, which makes the two comparable.
  EXPECT_NEAR(box->w - box->y, (*f)->metrics().cap_height, 0.01f);
  // A blank has no outline, so it reports no box at all and not an empty one.
  EXPECT_FALSE((*f)->outline_bounds((*f)->glyph_index(' ')).has_value());
}

TEST(Font, RasterisedGlyphHasCoverageWhereTheOutlineIs) {
  auto f = face(24);
  auto h = f->rasterize(f->glyph_index('H'));
  ASSERT_TRUE(h.has_value());
  EXPECT_GT(h->width, 8);
  EXPECT_NEAR(h->top, f->metrics().cap_height, 1.5f);
  int covered = 0;
  // Counts pixels that are more than half covered, so faint edge pixels alone cannot satisfy the
  // test.
  for (std::uint8_t c : h->coverage) covered += c > 128;
  EXPECT_GT(covered, 20);
  // Rasterising a blank succeeds with an empty bitmap; its advance must survive or words would run
  // together.
  auto blank = f->rasterize(f->glyph_index(' '));
  ASSERT_TRUE(blank.has_value());
  EXPECT_EQ(blank->width, 0);
  EXPECT_GT(blank->advance, 0);
}

// The limits are measured widths plus one pixel, so rounding cannot decide a break. With spaced +
// 1, "alpha  beta" fits with a pixel to spare and "gamma" has to move to the next line.
TEST(Wrap, BreaksAtBlanksAndLineFeeds) {
  auto f = face(16);
  const float one = f->measure("alpha");
  const float two = f->measure("alpha beta");
  const float spaced = f->measure("alpha  beta");
  struct Case {
    std::string text;
    float width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"alpha beta", two + 1, {"alpha beta"}},
      {"alpha beta", one + 1, {"alpha", "beta"}},
      {"alpha beta", 1, {"alpha", "beta"}},  // a word wider than the limit stands alone
      {"", 100, {""}},
      {"a\n\nb", 1000, {"a", "", "b"}},
      {"alpha\n", 1000, {"alpha", ""}},
      // A line that fits is kept as written, runs of blanks included.
      {"Click to play  |  WASD move", 1000, {"Click to play  |  WASD move"}},
      {"  alpha", 1000, {"  alpha"}},
      {"alpha  beta gamma", spaced + 1, {"alpha  beta", "gamma"}},
      // Blanks at a break go, leading blanks of a broken piece too.
      {"alpha   beta", one + 1, {"alpha", "beta"}},
      {"  alpha beta", one + 1, {"alpha", "beta"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_text(*f, c.text, c.width), c.lines) << c.text;
}

TEST(Wrap, ALongTextFillsItsLinesGreedily) {
  auto f = face(16);
  std::string text;
  // Every word is followed by exactly one blank, which lets the lines be joined back into the
  // input below.
  for (int i = 0; i < 2000; ++i) text += i % 7 == 0 ? "alphabet " : "be ";
  const float limit = 300;
  const std::vector<std::string> lines = wrap_text(*f, text, limit);
  ASSERT_GT(lines.size(), 10u);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Wrapping adds up widths word by word while this measures the line in one go, so the two may
    // differ slightly.
    EXPECT_LE(f->measure(lines[i]), limit + 0.5f) << i;
    // The next line's first word would not have fitted.
    if (i + 1 < lines.size()) {
      // On a line of one word find gives npos, and substr then takes the whole line.
      const std::string next = lines[i + 1].substr(0, lines[i + 1].find(' '));
      EXPECT_GT(f->measure(lines[i] + " " + next), limit - 0.5f) << i;
    }
    joined += (i ? " " : "") + lines[i];
  }
  // Nothing may be lost or repeated. The final blank is added back because wrapping drops blanks
  // that no word follows.
  EXPECT_EQ(joined + " ", text);
}

TEST(Layout, AlignsLinesAndStacksThem) {
  auto f = face(20);
  LayoutOptions o;
  o.max_width = 400;
  o.align = TextAlign::Center;
  TextBlock b = layout_text(*f, "Hi\nthere", o);
  ASSERT_EQ(b.lines.size(), 2u);
  // With no align_width the lines are centred in max_width, hence the 400.
  EXPECT_NEAR(b.glyphs.front().pen.x, (400 - b.lines[0].width) / 2, 0.01f);
  EXPECT_NEAR(b.lines[1].baseline - b.lines[0].baseline, f->metrics().line_height, 0.01f);
  EXPECT_NEAR(b.size.y, 2 * f->metrics().line_height, 0.01f);
  o.align = TextAlign::Right;
  b = layout_text(*f, "Hi", o);
  // The pen is the last glyph's start, so its advance is added to reach the line's right edge.
  float end = b.glyphs.back().pen.x + f->advance(b.glyphs.back().glyph);
  EXPECT_NEAR(end, 400, 0.05f);
}

// Starts at 128 by 32 pixels, too small for the 94 characters from '!' to '~' at size 40, so the
// atlas has to grow while glyphs are being added.
TEST(Atlas, PacksEveryGlyphOnceWithoutOverlapAndGrows) {
  GlyphAtlas atlas(face(40), 128, 32);
  std::vector<AtlasGlyph> placed;
  for (char32_t c = U'!'; c <= U'~'; ++c) {
    const AtlasGlyph* g = atlas.glyph(atlas.face().glyph_index(c));
    ASSERT_NE(g, nullptr) << static_cast<char>(c);
    // Copied, so the checks below do not depend on the pointer outliving later insertions.
    placed.push_back(*g);
  }
  EXPECT_GT(atlas.height(), 32);
  const std::uint64_t rev = atlas.revision();
  atlas.glyph(atlas.face().glyph_index('A'));  // already there
  // Looking up a glyph that is already packed must not count as a change.
  EXPECT_EQ(atlas.revision(), rev);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const AtlasGlyph& a = placed[i];
    EXPECT_LE(a.position.x + a.size.x, atlas.width());
    EXPECT_LE(a.position.y + a.size.y, atlas.height());
    for (std::size_t j = i + 1; j < placed.size(); ++j) {
      const AtlasGlyph& b = placed[j];
      // Two rectangles are apart when one ends at or before the start of the other on either axis;
      // touching edges are allowed.
      const bool apart = a.position.x + a.size.x <= b.position.x || b.position.x + b.size.x <= a.position.x ||
                         a.position.y + a.size.y <= b.position.y || b.position.y + b.size.y <= a.position.y;
      EXPECT_TRUE(apart) << i << " " << j;
    }
  }
}

TEST(Atlas, AGlyphWiderThanTheAtlasIsMissingAndTheAtlasKeepsItsSize) {
  GlyphAtlas atlas(face(300), 64, 32);
  // Growing adds height only, so it cannot help a glyph that is too wide; the lookup gives null
  // and the size stays as it was.
  EXPECT_EQ(atlas.glyph(atlas.face().glyph_index('W')), nullptr);
  EXPECT_EQ(atlas.height(), 32);
  EXPECT_EQ(atlas.pixels().size(), 64u * 32u * 4u);
}

TEST(Atlas, StopsAtItsLimitAndKeepsWhatItHas) {
  // Padding of 1 surrounds each item: the first 4 by 4 covers 1 to 5, the next starts at 6 and
  // ends at 10, and the last padding pixel fills the width of 11.
  ShelfPacker p(11, 11, 1);
  EXPECT_EQ(p.place(4, 4), glm::ivec2(1, 1));
  EXPECT_EQ(p.place(4, 4), glm::ivec2(6, 1));
  EXPECT_EQ(p.place(4, 4), glm::ivec2(1, 6));
  EXPECT_FALSE(p.place(10, 1).has_value());  // wider than the image with its padding
  // The refusal just before must leave the open row as it was, so this still lands beside the
  // previous item.
  EXPECT_EQ(p.place(4, 4), glm::ivec2(6, 6));
  EXPECT_FALSE(p.place(1, 1).has_value());  // no room below the second row
  // The third row would start at 11, past the old height; growing makes room without moving
  // earlier items.
  p.grow_height(20);
  EXPECT_EQ(p.place(1, 1), glm::ivec2(1, 11));
}

}  // namespace
}  // namespace eng::text
