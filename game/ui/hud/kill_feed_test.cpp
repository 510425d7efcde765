/*
 * Tests the row fade, the layout and width of painted rows, the classic stacking, the filling in
 * of arguments and the split-screen plate. Most cases paint through a PanelFixture and read back
 * the texts and images it recorded, in paint order. The expected widths rest on the fixture's
 * fixed glyph sizes, and the classic positions on the default tunables.
 */
#include "game/ui/hud/kill_feed.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "game/ui/hud/panel_test_support.hpp"
#include "game/ui/record_set.hpp"

namespace ui::hud {
namespace {

TEST(KillFeedAgeing, RowFadesInHoldsAndFadesOut) {
  struct Case {
    float age, alpha;
  };
  // Ages 0.125 and 4.75 lie halfway along the two slopes, 0.25 and 4.5 are the corners where full
  // alpha begins and ends, and -1 and 6 need the clamp.
  const Case cases[] = {
      {-1.0f, 0.0f}, {0.0f, 0.0f},  {0.125f, 0.5f}, {0.25f, 1.0f}, {2.0f, 1.0f},
      {4.5f, 1.0f},  {4.75f, 0.5f}, {5.0f, 0.0f},   {6.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(kill_feed_row_alpha(c.age), c.alpha) << "age " << c.age;
}

TEST(KillFeedAgeing, InfiniteAgeIsGone) {
  // The fade-in slope is plus infinity and the fade-out slope minus infinity; the minimum clamps
  // to exactly 0, so no tolerance is needed.
  EXPECT_EQ(kill_feed_row_alpha(std::numeric_limits<float>::infinity()), 0.0f);
}

using testing_support::PanelFixture;

// The icon's width scale of 2 makes it twice as wide as it is high.
std::vector<NoticePart> kill_row(std::string killer, std::string victim) {
  return {{NoticePart::Text{std::move(killer), {0.4f, 0.7f, 1}}}, {NoticePart::Icon{"killiconheadshot", 2}},
          {NoticePart::Text{std::move(victim), {1, 0.3f, 0.2f}}}};
}
NoticePart text_part(std::string text) { return {NoticePart::Text{std::move(text), {1, 1, 1}}}; }

TEST(KillFeedRows, IconSizeAndRowWidthInBothTextPaths) {
  for (float hd : {1.0f, 0.0f}) {
    PanelFixture f;
    f.tune("killfeed.hd", hd);
    auto p = f.painter();
    const float width = hud_kill_feed(p, kill_row("ab", "cd"), 6, -64, 11, 1);
    const auto icons = f.images_named("killiconheadshot");
    ASSERT_EQ(icons.size(), 1u) << hd;
    EXPECT_FLOAT_EQ(icons[0].w, 27.5f);
    EXPECT_FLOAT_EQ(icons[0].h, 13.75f);
    // Two 2-letter texts (label: objective font 20 px, 5 px a glyph; text: small font 10 px) and the icon, 3 apart.
    const float text_w = hd > 0.5f ? 2 * 5 * 11.0f / 20 : 2 * 5 * 11.0f / 10;
    // With labels this is 5.5 + 3 + 27.5 + 3 + 5.5 + 3 = 47.5; with plain text the two names are
    // 11 wide each and the row 58.5.
    EXPECT_FLOAT_EQ(width, text_w + 3 + 27.5f + 3 + text_w + 3) << hd;
    EXPECT_FLOAT_EQ(icons[0].x, 6 + text_w + 3) << hd;
    // The icon stands on the row's line: bottom-aligned, 2 units below it.
    EXPECT_FLOAT_EQ(icons[0].y + icons[0].h, 480 - 64 + 2) << hd;

    // A row at alpha 0 must measure the same as a visible one, since the sprite-sheet look sizes
    // its plate that way. A fixture of its own keeps the visible row's draws out of the checks.
    PanelFixture hidden;
    hidden.tune("killfeed.hd", hd);
    auto q = hidden.painter();
    EXPECT_FLOAT_EQ(hud_kill_feed(q, kill_row("ab", "cd"), 0, -38, 11, 0), width) << hd;
    EXPECT_TRUE(hidden.images().empty()) << hd;
    for (const auto& t : hidden.texts()) EXPECT_LE(t.colour[3], 0.0001f) << hd;
  }
}

TEST(KillFeedRows, ClassicStepStacksNewestLowestAndFades) {
  PanelFixture f;
  auto p = f.painter();
  // Rows are given oldest first, as the step expects them; at 14.5 their ages are 4.5, 3.5 and
  // 0.1.
  const std::vector<Notice> rows = {
      {.parts = {text_part("old")}, .time = 10.0f},
      {.parts = {text_part("mid")}, .time = 11.0f},
      {.parts = {text_part("new")}, .time = 14.4f},
  };
  hud_kill_feed_step(p, rows, 14.5f, true);
  ASSERT_EQ(f.text_strings(), (std::vector<std::string>{"new", "mid", "old"}));
  const auto texts = f.texts();
  // Each older row is painted 15 units higher, so y falls from one text to the next.
  EXPECT_FLOAT_EQ(texts[1].y - texts[0].y, -15);
  EXPECT_FLOAT_EQ(texts[2].y - texts[1].y, -15);
  // The subtraction 14.5 - 14.4 rounds in float, hence the tolerance.
  EXPECT_NEAR(texts[0].colour[3], 0.4f, 1e-5);  // 0.1 s old: fading in
  EXPECT_FLOAT_EQ(texts[1].colour[3], 1);       // 3.5 s
  EXPECT_FLOAT_EQ(texts[2].colour[3], 1);       // 4.5 s: still fully visible
  EXPECT_FLOAT_EQ(texts[0].x, 6);
}

TEST(KillFeedRows, LocalisedSegmentsTakeTheirArguments) {
  PanelFixture f;
  f.localize("MP_CALLED_IN", "&&1 called in an airstrike, &&1!");
  auto p = f.painter();
  // The first text uses "&&1" twice and has no "&&2", so its second argument is dropped. The
  // second key has no text and takes the fallback.
  const std::vector<NoticePart> row = {{NoticePart::Localized{{"Ann", "unused"}, "MP_CALLED_IN", "&&1 called"}},
                                       {NoticePart::Localized{{"x", "y"}, "MP_MISSING", "&&1 by &&2"}}};
  hud_kill_feed(p, row, 6, -64, 11, 1);
  EXPECT_EQ(f.text_strings(), (std::vector<std::string>{"Ann called in an airstrike, Ann!", "x by y"}));
  for (const auto& t : f.texts()) {
    EXPECT_FLOAT_EQ(t.colour[0], 1);
    EXPECT_FLOAT_EQ(t.colour[1], 1);
    EXPECT_FLOAT_EQ(t.colour[2], 1);
  }
}

TEST(KillFeedRows, SplitScreenPlayerPlate) {
  PanelFixture f;
  const auto items =
      hud_ammo_icon_text(f.state.core, f.state.stats, f.state.content.content, screen_map(640, 480), "PLAYER 2");
  std::vector<draw::HudImage> images;
  std::vector<draw::Text> texts;
  for (const auto& c : items) {
    if (const auto* i = std::get_if<draw::HudImage>(&c)) images.push_back(*i);
    if (const auto* t = std::get_if<draw::Text>(&c)) texts.push_back(*t);
  }
  // Fills arrive as images, so the plate and its accent bar make two.
  ASSERT_EQ(images.size(), 2u);
  EXPECT_FLOAT_EQ(images[0].x, 640 - 112);
  EXPECT_FLOAT_EQ(images[0].w, 104);
  EXPECT_FLOAT_EQ(images[1].w, 2);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "PLAYER 2");
}

}  // namespace
}  // namespace ui::hud
