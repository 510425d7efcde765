// The variable font's atlases: which atlas answers a size (and at what draw
// scale), the request queue, the per-frame building budget, the atlas sizes,
// the glyph table of a real atlas, and the kit's text choosing it.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/font.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/text/font.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/record_set.hpp"

namespace ui::frontend {
namespace {

constexpr auto R = static_cast<std::uint8_t>(FontWeight::Regular);
constexpr auto S = static_cast<std::uint8_t>(FontWeight::Semi);
constexpr auto D = static_cast<std::uint8_t>(FontWeight::Display);

FontState state_with(std::initializer_list<FontKey> ready) {
  FontState s;
  std::uint64_t i = 0;
  for (const FontKey& k : ready) s.ready[k] = FontAtlasRef{i++, 0.8f * k.second, 0.7f * k.second, k.second, 1};
  return s;
}

TEST(FontLookup, AnswersTheExactAtlasOrTheNearestOfTheWeightScaledToTheSize) {
  struct Case {
    FontWeight weight;
    float size;
    std::uint16_t atlas;
    float scale;
  } cases[] = {
      {FontWeight::Regular, 7.4f, 8, 0.925f},    // below the smallest key size
      {FontWeight::Regular, 250, 200, 1.25f},    // above the largest
      {FontWeight::Regular, 20.3f, 20, 1.015f},  // rounds to a ready size
      {FontWeight::Regular, 30, 20, 1.5f},       // nearest of the weight stands in
      {FontWeight::Semi, 12, 20, 0.6f},          // the only Semi atlas
  };
  for (const Case& c : cases) {
    FontState s = state_with({{R, 8}, {R, 20}, {R, 200}, {S, 20}});
    const auto ref = font_state_lookup(s, c.weight, c.size);
    ASSERT_TRUE(ref) << c.size;
    EXPECT_EQ(ref->pixel_size, c.atlas) << c.size;
    EXPECT_NEAR(ref->draw_scale, c.scale, 1e-5) << c.size;
  }
}

TEST(FontLookup, TiesKeepTheFirstAtlasAndAMissingWeightBorrowsTheFirstReadyOne) {
  FontState s = state_with({{R, 10}, {R, 30}, {S, 40}});
  const auto tie = font_state_lookup(s, FontWeight::Regular, 20);
  ASSERT_TRUE(tie);
  EXPECT_EQ(tie->pixel_size, 10);
  const auto other = font_state_lookup(s, FontWeight::Display, 40);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->pixel_size, 10);  // no Display atlas: the first ready one
  EXPECT_FLOAT_EQ(other->draw_scale, 4);
}

TEST(FontLookup, QueuesEachMissingSizeOnceAndAnswersNoneUntilSomethingIsReady) {
  FontState s;
  EXPECT_FALSE(font_state_lookup(s, FontWeight::Semi, 20));
  EXPECT_FALSE(font_state_lookup(s, FontWeight::Semi, 19.8f));  // the same key size
  EXPECT_FALSE(font_state_lookup(s, FontWeight::Semi, 300));
  EXPECT_EQ(s.queue, (std::vector<FontKey>{{S, 20}, {S, 200}}));

  s = state_with({{R, 20}});
  ASSERT_TRUE(font_state_lookup(s, FontWeight::Regular, 20));
  EXPECT_TRUE(s.queue.empty());  // a ready size queues nothing

  s.failed = true;
  EXPECT_FALSE(font_state_lookup(s, FontWeight::Regular, 20));
}

TEST(FontAtlasSize, FollowsThePixelSize) {
  struct Case {
    int p, w, h;
  } cases[] = {{20, 288, 216}, {40, 528, 396}, {8, 144, 108}, {200, 2048, 2040}};
  for (const Case& c : cases) EXPECT_EQ(font_atlas_dimensions(c.p), (std::pair{c.w, c.h})) << c.p;
  EXPECT_EQ(font_atlas_name(FontWeight::Semi, 20), "next:font_s_20");
  EXPECT_EQ(font_atlas_name(FontWeight::Display, 40), "next:font_d_40");
}

const eng::text::Font& test_font() {
  static const eng::text::Font font = [] {
    auto f = eng::text::load_default_font();
    if (!f) return eng::text::Font{};
    return *f;
  }();
  return font;
}

TEST(FontAtlas, HoldsEveryCharacterInTableOrderInsideItsOwnCell) {
  if (!test_font().valid()) GTEST_SKIP() << "no bundled font";
  const auto atlas = build_font_atlas(test_font(), FontWeight::Semi, 20);
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->font.name, "next:font_s_20");
  EXPECT_EQ(atlas->width, 288);
  EXPECT_EQ(atlas->height, 216);
  EXPECT_FALSE(atlas->full);
  ASSERT_EQ(atlas->font.glyphs.size(), 102u);
  const auto chars = font_atlas_characters();
  for (std::size_t i = 0; i < chars.size(); ++i) EXPECT_EQ(atlas->font.glyphs[i].letter, chars[i]);

  const auto& blank = atlas->font.glyphs[0];
  EXPECT_EQ(blank.pixel_width, 0);
  EXPECT_EQ(blank.pixel_height, 0);
  EXPECT_EQ(blank.s0 + blank.t0 + blank.s1 + blank.t1, 0);
  EXPECT_GT(blank.dx, 0);

  // Cells stay inside the image and never overlap; each holds coverage.
  struct Cell {
    int x0, y0, x1, y1;
  };
  std::vector<Cell> cells;
  for (const auto& g : atlas->font.glyphs) {
    if (g.pixel_width == 0) continue;
    const Cell c{static_cast<int>(std::lround(g.s0 * 288)), static_cast<int>(std::lround(g.t0 * 216)),
                 static_cast<int>(std::lround(g.s1 * 288)), static_cast<int>(std::lround(g.t1 * 216))};
    EXPECT_EQ(c.x1 - c.x0, g.pixel_width);
    EXPECT_EQ(c.y1 - c.y0, g.pixel_height);
    EXPECT_GE(c.x0, 1);
    EXPECT_GE(c.y0, 1);
    EXPECT_LE(c.x1, 288);
    EXPECT_LE(c.y1, 216);
    int alpha = 0;
    for (int y = c.y0; y < c.y1; ++y)
      for (int x = c.x0; x < c.x1; ++x) alpha += atlas->rgba[(static_cast<std::size_t>(y) * 288 + x) * 4 + 3];
    EXPECT_GT(alpha, 0) << "glyph " << g.letter;
    for (const Cell& o : cells)
      EXPECT_TRUE(c.x1 <= o.x0 || o.x1 <= c.x0 || c.y1 <= o.y0 || o.y1 <= c.y0) << "glyph " << g.letter;
    cells.push_back(c);
  }
  EXPECT_GT(atlas->ascent, 10);
  EXPECT_LT(atlas->ascent, 20);
  EXPECT_GT(atlas->cap_height, 8);
  EXPECT_LT(atlas->cap_height, atlas->ascent);
  // Capitals sit above the baseline: their cell tops lie upward.
  EXPECT_LT(atlas->font.glyphs['H' - 32].y0, -8);
}

TEST(FontAtlas, TheDisplayWeightIsBolderThanRegular) {
  if (!test_font().valid()) GTEST_SKIP() << "no bundled font";
  auto coverage = [](const BuiltAtlas& a) {
    long long sum = 0;
    for (std::size_t i = 3; i < a.rgba.size(); i += 4) sum += a.rgba[i];
    return sum;
  };
  const auto regular = build_font_atlas(test_font(), FontWeight::Regular, 40);
  const auto display = build_font_atlas(test_font(), FontWeight::Display, 40);
  ASSERT_TRUE(regular && display);
  EXPECT_GT(coverage(*display), coverage(*regular) * 11 / 10);
}

struct Step {
  FontState state;
  std::vector<drelk::zone::generic::Font> added;
  std::vector<std::string> images;
  void run(const std::optional<eng::text::Font>& font, std::size_t font_count = 4) {
    font_atlas_step(state, font, font_count, added, [&](BuiltAtlas& a) { images.push_back(a.font.name); });
  }
};

TEST(FontAtlasStep, SeedsThreeAtlasesOnlyWhenNothingIsAskedFor) {
  if (!test_font().valid()) GTEST_SKIP() << "no bundled font";
  Step step;
  step.run(test_font());
  EXPECT_EQ(step.images, (std::vector<std::string>{"next:font_r_20", "next:font_s_20", "next:font_d_40"}));
  {
    FontState& s = step.state;
    ASSERT_EQ(s.ready.size(), 3u);
    EXPECT_EQ(s.ready.at({S, 20}).index, 5u);  // counted on from the content's own fonts
    EXPECT_EQ(s.ready.at({D, 40}).pixel_size, 40);
  }
  step.run(test_font());
  EXPECT_EQ(step.images.size(), 3u);  // nothing more to do

  Step asked;  // text already queued a size: that is built instead of the seeds
  asked.state.queue = {{R, 12}};
  asked.run(test_font());
  EXPECT_EQ(asked.images, (std::vector<std::string>{"next:font_r_12"}));
}

TEST(FontAtlasStep, BuildsAtMostSixAFrameAndKeepsTheRestQueued) {
  if (!test_font().valid()) GTEST_SKIP() << "no bundled font";
  Step step;
  {
    FontState& s = step.state;
    for (std::uint16_t p = 10; p < 20; ++p) s.queue.push_back({R, p});
  }
  step.run(test_font());
  EXPECT_EQ(step.added.size(), 6u);
  EXPECT_EQ(step.state.queue.size(), 4u);
  step.run(test_font());
  EXPECT_EQ(step.added.size(), 10u);
  for (std::size_t i = 0; i < step.added.size(); ++i)
    EXPECT_EQ(step.added[i].name, "next:font_r_" + std::to_string(10 + i));
}

TEST(FontAtlasStep, WithoutTheFontFileNothingIsEverBuiltOrAnswered) {
  Step step;
  step.run(std::nullopt);
  EXPECT_TRUE(step.added.empty());
  {
    FontState& s = step.state;
    EXPECT_TRUE(s.failed);
    EXPECT_FALSE(font_state_lookup(s, FontWeight::Regular, 20));
    EXPECT_TRUE(s.queue.empty());
  }
}

TEST(LentFonts, TheKitDrawsWithAReadyAtlasAndOtherwiseWithTheBitmapFonts) {
  auto content = std::make_shared<UiContent>();
  UiRecords ui = testing_support::fixed_font_state(content);
  drelk::zone::generic::Font atlas = testing_support::fixed_font("next:font_s_20", 20, 12);
  content->fonts.push_back(atlas);  // index 2
  std::vector<draw::DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
  const NextTextStyle style{30, 0, 1, false};
  FontAtlases fonts;
  const LentFonts lent(ui.core, &fonts);

  ASSERT_TRUE(next_font_for(ui.core, ui.content.content, style, 1));
  EXPECT_EQ(next_font_for(ui.core, ui.content.content, style, 1)->index, 1u);  // bigFont: no atlas yet
  EXPECT_EQ(fonts.state.queue, (std::vector<FontKey>{{S, 30}}));
  fonts.state.ready[{S, 20}] = FontAtlasRef{2, 16, 14, 20, 1};
  const auto f = next_font_for(ui.core, ui.content.content, style, 1);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->index, 2u);
  EXPECT_FLOAT_EQ(f->scale, 1.5f);
  EXPECT_FLOAT_EQ(f->ascent, 24);
  EXPECT_FLOAT_EQ(next_text_size(c, style, "ab"), 36);

  // An atlas index that this content does not hold as an atlas is not used.
  fonts.state.ready[{S, 20}].index = 0;
  EXPECT_EQ(next_font_for(ui.core, ui.content.content, style, 1)->index, 1u);
}

// Atlases are reachable only while lent: a state painted from without a
// lender (or a copy of a lent one) takes the bitmap fonts and asks for
// nothing, and a lender nested in another puts the outer one's back.
TEST(LentFonts, OnlyTheLentAtlasesAnswerAndOnlyWhileTheyAreLent) {
  auto content = std::make_shared<UiContent>();
  UiRecords ui = testing_support::fixed_font_state(content);
  content->fonts.push_back(testing_support::fixed_font("next:font_s_20", 20, 12));  // index 2
  const NextTextStyle style{20, 0, 1, false};
  FontAtlases outer, inner;
  outer.state.ready[{S, 20}] = FontAtlasRef{2, 16, 14, 20, 1};

  EXPECT_NE(next_font_for(ui.core, ui.content.content, style, 1)->index, 2u);
  {
    const LentFonts lent(ui.core, &outer);
    EXPECT_EQ(next_font_for(ui.core, ui.content.content, style, 1)->index, 2u);
    const UiRecords copy = ui;
    EXPECT_NE(next_font_for(copy.core, copy.content.content, style, 1)->index, 2u);
    {
      const LentFonts again(ui.core, &inner);
      EXPECT_NE(next_font_for(ui.core, ui.content.content, style, 1)->index, 2u);
      EXPECT_EQ(inner.state.queue, (std::vector<FontKey>{{S, 20}}));
    }
    EXPECT_EQ(next_font_for(ui.core, ui.content.content, style, 1)->index, 2u);
  }
  EXPECT_NE(next_font_for(ui.core, ui.content.content, style, 1)->index, 2u);
  EXPECT_TRUE(outer.state.queue.empty());
}

// A painting system lends to the world's core record: the atlases reach the
// painters that read it, and the lender puts back what was there when it ends.
TEST(LentFonts, ALenderLendsToTheWorldsRecordsAndPutsThemBack) {
  auto content = std::make_shared<UiContent>();
  eng::World world;
  ui_records_insert(world, testing_support::fixed_font_state(content));
  content->fonts.push_back(testing_support::fixed_font("next:font_s_20", 20, 12));  // index 2
  const NextTextStyle style{20, 0, 1, false};
  FontAtlases fonts;
  fonts.state.ready[{S, 20}] = FontAtlasRef{2, 16, 14, 20, 1};
  {
    const LentFonts lent(world.resource<MenuCore>(), &fonts);
    EXPECT_EQ(next_font_for(world.resource<MenuCore>(), content, style, 1)->index, 2u);
  }
  EXPECT_NE(next_font_for(world.resource<MenuCore>(), content, style, 1)->index, 2u);
}

}  // namespace
}  // namespace ui::frontend
