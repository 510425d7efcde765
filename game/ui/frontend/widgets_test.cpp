// The panel kit's composite widgets: the panel grid and its corners, caps
// of three-piece images on narrow rectangles, the XP bar, the rank line's
// icon, the list row's tag and badge, the supply counter and the backdrop
// on windows wider than the canvas.
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/widgets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui::frontend {
namespace {

using testing_support::entries_of;
using testing_support::fixed_font_state;
using testing_support::quads_of;

// Picks solid quads by opacity, which is how the tests tell grid lines or a pill from other fills.
// It works only while the wanted opacity differs from that of the other solids in the list.
std::vector<draw::HudImage> solids_with_alpha(const std::vector<DrawCommand>& list, float alpha) {
  std::vector<draw::HudImage> out;
  for (const auto& q : quads_of(list, "next:solid"))
    if (std::fabs(q.colour[3] - alpha) < 1e-6f) out.push_back(q);
  return out;
}

TEST(NextFramePanel, GridLinesStopShortOfTheEdges) {
  struct Case {
    float w, h;
    // Positions are relative to the panel, which the test places at (100, 200) so that a forgotten
    // origin would show.
    std::vector<float> xs, ys;  // canvas positions of the vertical and horizontal lines
  } cases[] = {
      {33, 33, {}, {}},
      {34, 20, {}, {}},  // x + 32 is not below x + w - 2
      {66, 66, {32}, {32}},
      {100, 40, {32, 64, 96}, {32}},
  };
  UiRecords ui = fixed_font_state();
  for (const Case& k : cases) {
    std::vector<DrawCommand> list;
    NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
    next_draw_frame_panel(c, {100, 200, k.w, k.h}, 20, 1);
    std::vector<float> xs, ys;
    for (const auto& q : solids_with_alpha(list, kGridLine[3])) {
      // Lines are 1 thick, so the longer side tells the direction. Vertical ones must start 2
      // below the top and be 4 shorter than the panel.
      if (q.w < q.h) {
        xs.push_back(q.x - 100);
        EXPECT_FLOAT_EQ(q.y, 202);
        EXPECT_FLOAT_EQ(q.h, k.h - 4);
      } else {
        ys.push_back(q.y - 200);
        EXPECT_FLOAT_EQ(q.x, 102);
      }
    }
    // Exact comparison works because all these positions are whole numbers, which floats hold
    // exactly. It also checks the order and number of lines.
    EXPECT_EQ(xs, k.xs) << k.w;
    EXPECT_EQ(ys, k.ys) << k.h;
  }
}

TEST(NextFramePanel, CornersShrinkToHalfThePanelAndTheGlowLiftsTheFrame) {
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
  // A corner of 200 cannot fit into a height of 60, so it must come down to 30. Top and bottom
  // rows then use up the height, leaving three columns in two rows: 6 quads.
  next_draw_frame_panel(c, {0, 0, 300, 60}, 200, 0.5f);
  const auto frame = quads_of(list, "next:panels/frame_big");
  ASSERT_EQ(frame.size(), 6u);  // no middle row is left
  EXPECT_FLOAT_EQ(frame[0].w, 30);  // half the height
  EXPECT_FLOAT_EQ(frame[0].h, 30);
  // Half glow gives 0.75 + 0.25 * 0.5.
  EXPECT_FLOAT_EQ(frame[0].colour[3], 0.875f);

  list.clear();
  // Here a corner of 42 fits both ways, so all nine pieces remain and the size is used as asked.
  next_draw_frame_panel(c, {0, 0, 300, 200}, 42, 0);
  const auto small = quads_of(list, "next:panels/frame_big");
  ASSERT_EQ(small.size(), 9u);
  EXPECT_FLOAT_EQ(small[0].w, 42);
  EXPECT_FLOAT_EQ(small[0].colour[3], 0.75f);
  EXPECT_TRUE(quads_of(list, "next:ramp").empty());  // no glow, no gradients
}

TEST(NextChevronButton, CapsOfANarrowButtonTakeHalfTheWidthEach) {
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
  // At height 57 the caps want 30 and 80, but a width of 20 allows only 10 each. The empty middle
  // is still emitted, so the count stays at three.
  next_draw_chevron_button(c, {10, 10, 20, 57}, "Go", false);
  const auto parts = quads_of(list, "next:panels/btn_chevron");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_FLOAT_EQ(parts[0].w, 10);
  EXPECT_FLOAT_EQ(parts[1].w, 0);
  EXPECT_FLOAT_EQ(parts[2].w, 10);
  EXPECT_FLOAT_EQ(parts[2].x, 20);
  EXPECT_FLOAT_EQ(parts[0].colour[3], 0.8f);

  list.clear();
  // With 400 units of width both caps reach their full size, and focus raises the opacity and adds
  // the one accent ramp.
  next_draw_chevron_button(c, {10, 10, 400, 57}, "Go", true);
  const auto wide = quads_of(list, "next:panels/btn_chevron");
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_FLOAT_EQ(wide[0].w, 30);
  EXPECT_FLOAT_EQ(wide[2].w, 80);
  EXPECT_FLOAT_EQ(wide[0].colour[3], 1);
  EXPECT_EQ(quads_of(list, "next:ramp").size(), 1u);
}

TEST(NextPlayerCard, XpBarRunsFromTheRankMinimumToTheNext) {
  struct Case {
    std::int32_t first;
    std::optional<std::int32_t> next;
    std::int32_t xp;
    float p;
  } cases[] = {
      {100, 300, 100, 0},     // start of a rank
      {100, 300, 200, 0.5f},  // half way
      {100, 300, 900, 1},     // clamped
      {100, 101, 100, 0},     // a span under 2 divides by 1
      {100, 101, 101, 1},
      {5000, std::nullopt, 5000, 1},  // the last rank is full
  };
  // Plain records are enough here, since the fraction depends only on the two thresholds and the
  // XP. For 900 the raw value is 800 / 200 = 4, which must come back as 1.
  for (const Case& k : cases) {
    RankRecord r;
    r.first_xp = k.first;
    r.next_first_xp = k.next;
    EXPECT_FLOAT_EQ(next_xp_fraction(r, k.xp), k.p) << k.first << " " << k.xp;
  }
}

// A rank table of two ranks; the first has no icon.
std::shared_ptr<UiContent> ranked_content(std::string icon) {
  auto content = std::make_shared<UiContent>();
  StringTable t;
  t.name = "mp/ranktable.csv";
  t.column_count = 7;
  t.row_count = 2;
  // Values run row by row, seven to a row. Each row holds the rank number first, its starting XP
  // in the third column, the name's key in the sixth and the icon in the seventh.
  t.values = {"0", "", "0", "", "", "RANK_PVT", "", "1", "", "1000", "", "", "RANK_CPL", icon};
  content->string_tables[t.name] = t;
  content->localized["RANK_PVT"] = "Private";
  content->localized["RANK_CPL"] = "Corporal";
  return content;
}

TEST(NextPlayerCard, RankLineAndIcon) {
  for (const std::string icon : {"", "rank_cpl"}) {
    UiRecords ui = fixed_font_state(ranked_content(icon));
    // 1500 lies above the second row's 1000, so the card must show Corporal at level 2, the last
    // rank of this table.
    ui.stats.stats[2301] = 1500;
    std::vector<DrawCommand> list;
    NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
    next_draw_player_card(c);
    const auto texts = entries_of<draw::Text>(list);
    // Spaced-out text arrives as one entry per letter, so a lone "C" shows that the rank line was
    // drawn.
    const auto line = std::find_if(texts.begin(), texts.end(), [](const draw::Text& t) { return t.text == "C"; });
    ASSERT_NE(line, texts.end());
    std::string joined;
    for (const auto& t : texts) joined += t.text;
    // The joined letters are in capitals and lack the line's spaces, so the expected string has
    // none either.
    EXPECT_NE(joined.find("CORPORAL\u00B7LV2"), std::string::npos) << joined;
    const auto images = entries_of<draw::Image>(list);
    // Only the icon name differs between the two passes, so an empty one must leave the image out
    // and a set one must draw it.
    const bool has_icon = std::any_of(images.begin(), images.end(), [](const draw::Image& i) { return i.image == "rank_cpl"; });
    EXPECT_EQ(has_icon, !icon.empty());
    // The bar is full at the last rank.
    const auto fills = quads_of(list, "next:solid");
    // The track and the fill share y 108. The track is white, so asking for little red and much
    // green picks the accent fill.
    const auto bar = std::find_if(fills.begin(), fills.end(), [](const draw::HudImage& q) {
      return q.y == 108 && q.colour[1] > 0.8f && q.colour[0] < 0.5f;
    });
    ASSERT_NE(bar, fills.end());
    EXPECT_FLOAT_EQ(bar->w, 220);
  }
}

TEST(NextListRow, TagsBecomeAmberPillsAndNoRowDrawsTheNewBadgeItself) {
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
  // Both spellings are tried, so a badge tied to the label's text in either case would appear as
  // an image. Two focused rows of three pieces each give the six quads checked below.
  for (const char* label : {"Create a Class", "create a class"}) next_draw_list_row(c, {96, 200, 560, 60}, label, true, std::nullopt);
  EXPECT_TRUE(entries_of<draw::Image>(list).empty());
  EXPECT_EQ(quads_of(list, "next:panels/row_focus").size(), 6u);

  list.clear();
  next_draw_list_row(c, {96, 200, 560, 60}, "Supply Drops", false, "3");
  // The row is unfocused, so no accent bar is expected and the pill should be the only fully
  // opaque solid.
  const auto pill = solids_with_alpha(list, 1);
  ASSERT_EQ(pill.size(), 1u);
  EXPECT_FLOAT_EQ(pill[0].w, 30);  // at least 30 wide
  EXPECT_FLOAT_EQ(pill[0].colour[0], kAmber[0]);
  const auto texts = entries_of<draw::Text>(list);
  ASSERT_FALSE(texts.empty());
  // The tag is drawn after the label, so its text comes last in the list.
  EXPECT_EQ(texts.back().text, "3");
  EXPECT_FLOAT_EQ(texts.back().colour[0], kInk[0]);
}

TEST(NextSupplyCounter, ShowsTheCountAndADotOnlyWhenThereAreDrops) {
  UiRecords ui = fixed_font_state();
  for (std::uint32_t drops : {0u, 3u}) {
    // Sets the count through the same guarded access that the counter reads it with.
    ui.core.supply.with([&](::supply::SupplyState& s) { s.unopened_drops = drops; });
    std::vector<DrawCommand> list;
    NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
    next_draw_supply_counter(c, 1164);
    const auto texts = entries_of<draw::Text>(list);
    // The count's style has no letter spacing, and the number arrives as a single text entry.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, std::to_string(drops));
    // The dot is the only plain image this piece emits; the two atlas icons are not counted among
    // these entries, so the size answers whether it was drawn.
    const auto dots = entries_of<draw::Image>(list);
    EXPECT_EQ(dots.size(), drops > 0 ? 1u : 0u);
    if (!dots.empty()) {
      // The image's x is its left edge: the centre, 12 in from the right, less the radius of 5.
      EXPECT_FLOAT_EQ(dots[0].x, 1164 - 12 - 5);
    }
  }
}

TEST(NextBackground, CoversTheWholeWindowBeyondTheCanvas) {
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 2520, 1080);  // 21:9
  next_draw_background(c, 0.3f);
  const auto solids = quads_of(list, "next:solid");
  // Ramps are listed under their own name, so only the two full-window fills count here.
  ASSERT_EQ(solids.size(), 2u);  // the fill and the veil
  for (const auto& q : solids) {
    EXPECT_FLOAT_EQ(q.x, 0);
    EXPECT_FLOAT_EQ(q.w, 2520);
    EXPECT_FLOAT_EQ(q.h, 1080);
  }
  EXPECT_FLOAT_EQ(solids[1].colour[3], 0.3f);
  const auto ramps = quads_of(list, "next:ramp");
  ASSERT_EQ(ramps.size(), 3u);
  // The left shade spans 62% of the visible window, about 1562, not 62% of the 1920-wide canvas.
  EXPECT_NEAR(ramps[0].w, 0.62f * 2520, 1);
  const auto picture = entries_of<draw::Image>(list);
  ASSERT_EQ(picture.size(), 1u);
  // The picture is as wide as the window plus 12 on each side; the 1 allows for rounding. The edge
  // checks below are bounds rather than exact values because the sway moves the picture with time.
  EXPECT_GE(picture[0].w, 2520 + 24 - 1);
  EXPECT_LE(picture[0].x, 0);
  EXPECT_GE(picture[0].x + picture[0].w, 2520);
}

TEST(NextTickRow, AFocusedValueGetsChevronsAndAnUnfocusedOneNone) {
  UiRecords ui = fixed_font_state();
  struct Case {
    bool focused;
    std::optional<std::string_view> value;
    std::size_t lines;  // chevron strokes
  } cases[] = {{true, "On", 4}, {false, "On", 0}, {true, std::nullopt, 2}, {false, std::nullopt, 0}};
  for (const Case& k : cases) {
    std::vector<DrawCommand> list;
    NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
    next_draw_tick_row(c, {96, 200, 560, 50}, "Hide Full", k.value, k.focused);
    std::size_t strokes = 0;
    // The arrow strokes slant and so carry a rotation, which separates them from the upright focus
    // bar made of the same solid.
    for (const auto& q : quads_of(list, "next:solid"))
      if (q.rotation != 0) ++strokes;
    EXPECT_EQ(strokes, k.lines) << k.focused << " " << k.value.has_value();
    // The three-piece plate belongs to unfocused rows; a focused row replaces it with the accent
    // ramp and bar.
    EXPECT_EQ(quads_of(list, "next:panels/row_tick").size(), k.focused ? 0u : 3u);
  }
}

}  // namespace
}  // namespace ui::frontend
