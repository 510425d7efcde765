/*
 * Checks the score panel from its bare figures up to the items it draws. The figure, timer and
 * fill helpers are run over tables of cases. The draw tests set tunables, dvars and a match view
 * on a PanelFixture, take a painter from it, run hud_score_panel once or twice and look up the
 * recorded items by image name or text. Many checks go by index, so they also pin the order in
 * which rows, bars and texts are drawn.
 */
#include "drelk/generic/menu.hpp"
#include "game/ui/hud/score_panel.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "game/ui/hud/panel_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/record_set.hpp"

namespace ui::hud {
namespace {

// The third case sets side 1 with on_side false: the side must then be ignored, so the allies' 12
// still comes first.
TEST(ScorePanelFigures, TeamsAndFreeForAll) {
  struct Case {
    const char* what;
    HudMatchView view;
    ScoreFigures want;
  };
  auto teams = [](bool on_side, std::uint8_t side) {
    HudMatchView v;
    v.on_side = on_side;
    v.side = side;
    v.team_scores[0] = 12;
    v.team_scores[1] = 30;
    return v;
  };
  // Leaves on_side false and the team scores at 0, so a wrong pick of the team branch would show
  // up in the figures.
  auto ffa = [](std::vector<std::int32_t> all, std::int32_t own) {
    HudMatchView v;
    v.free_for_all = true;
    v.all_scores = std::move(all);
    v.own_score = own;
    return v;
  };
  // The own score is left out by value: with {5, 9, 7, 3} and own 7 the rest are 5, 9 and 3,
  // giving 9. The negative case guards against a search that starts from 0, which would answer 0
  // instead of -2.
  const Case cases[] = {
      {"allies player", teams(true, 0), {12, 30, "US", "THEM"}},
      {"axis player", teams(true, 1), {30, 12, "US", "THEM"}},
      {"no side sees the allies first", teams(false, 1), {12, 30, "US", "THEM"}},
      {"leader is the best other score", ffa({5, 9, 7, 3}, 7), {7, 9, "YOU", "LEADER"}},
      {"player leads: the best of the others", ffa({5, 9, 2}, 9), {9, 5, "YOU", "LEADER"}},
      {"everyone equal shows the own score", ffa({4, 4, 4}, 4), {4, 4, "YOU", "LEADER"}},
      {"no scores at all", ffa({}, 3), {3, 0, "YOU", "LEADER"}},
      {"negative scores", ffa({-2, -5}, -5), {-5, -2, "YOU", "LEADER"}},
  };
  for (const Case& c : cases) EXPECT_EQ(score_panel_figures(c.view), c.want) << c.what;
}

TEST(ScorePanelTimer, WholeSecondsRoundedUp) {
  struct Case {
    float seconds;
    const char* text;
  };
  // 59.5 rounds up to 60 and must carry into the minutes as 1:00. 3e10 does not fit 32 bits and
  // saturates at 2147483647, which is 35791394 * 60 + 7.
  const Case cases[] = {
      {245.0f, "4:05"}, {0.2f, "0:01"}, {0.0f, "0:00"}, {-3.0f, "0:00"},
      {59.5f, "1:00"},  {600.0f, "10:00"}, {3e10f, "35791394:07"},
  };
  for (const Case& c : cases) EXPECT_EQ(score_timer_text(score_timer_seconds(c.seconds)), c.text) << c.seconds;
}

TEST(ScorePanelFill, DenominatorFromLimitOrScores) {
  struct Case {
    float limit;
    std::int32_t ours, theirs;
    float want;
  };
  // A limit of -5 counts as no limit, and the larger of -3 and -4 is below 2, so the result is 1.
  // The denominator thus stays positive and can be divided by.
  const Case cases[] = {
      {750, 10, 20, 750}, {0, 10, 20, 20}, {0, 1, 0, 1}, {0, 2, 1, 2}, {-5, -3, -4, 1}, {0, 0, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(score_fill_denominator(c.limit, c.ours, c.theirs), c.want) << c.limit << " " << c.ours;
}

using testing_support::PanelFixture;

// The player is on the allies, so the allies' score is the first row and the axis score the
// second.
HudMatchView team_view(std::int32_t allies, std::int32_t axis, float seconds) {
  HudMatchView v;
  v.on_side = true;
  v.side = 0;
  v.team_scores[0] = allies;
  v.team_scores[1] = axis;
  v.seconds_left = seconds;
  return v;
}

TEST(ScorePanelDraw, ClassicDefaultsBottomLeftWithBarsAndTimer) {
  PanelFixture f;
  dvar_set(f.state.core, f.state.stats, "ui_scorelimit", "100");
  auto p = f.painter();
  hud_score_panel(p, team_view(25, 50, 245), true);
  // Panel 110 x 39.5, its bottom edge 325 above the bottom: top at 480 - 325 - 39.5.
  const float top = 480 - 325 - 39.5f;
  // Items 0 to 2 belong to the first row and 3 to 5 to the second, so the fills are items 1 and 4.
  const auto whites = f.images_named("white");
  // Per row: background, fill, accent strip.
  ASSERT_EQ(whites.size(), 6u);
  EXPECT_FLOAT_EQ(whites[0].x, 2);
  EXPECT_FLOAT_EQ(whites[0].y, top);
  EXPECT_FLOAT_EQ(whites[0].w, 110);
  EXPECT_FLOAT_EQ(whites[0].h, 11);
  EXPECT_FLOAT_EQ(whites[1].w, 0.25f * 110);  // 25 of 100
  EXPECT_FLOAT_EQ(whites[4].w, 0.5f * 110);   // 50 of 100
  // A row is 11 high and the gap after it 2.5, which puts the second row 13.5 below the first.
  EXPECT_FLOAT_EQ(whites[3].y, top + 13.5f);  // second row
  EXPECT_FLOAT_EQ(whites[1].colour[0], 0.35f);
  EXPECT_FLOAT_EQ(whites[4].colour[0], 0.95f);
  // In a team game the classic look writes the bare scores, without the US and THEM labels.
  EXPECT_EQ(f.text_strings(), (std::vector<std::string>{"25", "50", "4:05"}));
}

TEST(ScorePanelDraw, TimerWarningAndHiddenTimer) {
  struct Case {
    float seconds;
    std::optional<std::string> text;
    bool warning;
  };
  // 30 and 31 sit on both sides of the warning threshold. Without a time limit just the two scores
  // are written, hence 2 texts instead of 3.
  const Case cases[] = {{30, "0:30", true}, {31, "0:31", false}, {0.2f, "0:01", true},
                        {std::numeric_limits<float>::infinity(), std::nullopt, false}};
  for (const Case& c : cases) {
    // A fresh fixture for each case keeps earlier texts from shifting the timer away from index 2.
    PanelFixture f;
    auto p = f.painter();
    hud_score_panel(p, team_view(0, 0, c.seconds), true);
    const auto strings = f.text_strings();
    ASSERT_EQ(strings.size(), c.text ? 3u : 2u) << c.seconds;
    if (!c.text) continue;
    EXPECT_EQ(strings[2], *c.text);
    EXPECT_FLOAT_EQ(f.texts()[2].colour[0], c.warning ? 0.95f : 1.0f) << c.seconds;
  }
}

TEST(ScorePanelDraw, FreeForAllLabelsAndTopAlignment) {
  PanelFixture f;
  // With score.v at 1 the offset counts from the top, so the first bar lies exactly at score.y.
  f.tune("score.v", 1);
  f.tune("score.y", 40);
  HudMatchView v;
  v.free_for_all = true;
  v.own_score = 3;
  v.all_scores = {3, 3};
  auto p = f.painter();
  hud_score_panel(p, v, true);
  EXPECT_EQ(f.text_strings(), (std::vector<std::string>{"YOU", "3", "LEADER", "3"}));
  EXPECT_FLOAT_EQ(f.images_named("white")[0].y, 40);
  // No limit: bars fill against the larger score (3 of 3).
  EXPECT_FLOAT_EQ(f.images_named("white")[1].w, 110);
}

TEST(ScorePanelDraw, SwitchedOffAndSpriteSheetStyle) {
  PanelFixture off;
  off.tune("score.enabled", 0);
  auto p = off.painter();
  hud_score_panel(p, team_view(1, 2, 60), true);
  EXPECT_TRUE(off.items.empty());
  // The sprite-sheet style ignores score.enabled: its plates, labels and numbers.
  auto q = off.painter();
  hud_score_panel(q, team_view(1, 2, 60), false);
  // The first draw added nothing, so the counts here come from the second draw alone.
  EXPECT_EQ(off.images_named("hudm:elements").size(), 2u);  // the score panel and the timer plate
  EXPECT_FALSE(off.images_named("hudm:glyphs").empty());
  // The numbers are glyph images in this style, which leaves just the labels among the texts.
  EXPECT_EQ(off.text_strings(), (std::vector<std::string>{"US", "THEM"}));
}

TEST(ScorePanelDraw, TeamIconsWhenSwitchedOn) {
  PanelFixture f;
  f.tune("score.icons", 1);
  dvar_set(f.state.core, f.state.stats, "g_TeamIcon_Allies", "faction_allies");
  dvar_set(f.state.core, f.state.stats, "g_TeamIcon_Axis", "faction_axis");
  HudMatchView v = team_view(1, 2, 60);
  // Side 1 makes the axis the player's own side, so its icon must come first although the allies
  // are stored first.
  v.side = 1;
  auto p = f.painter();
  hud_score_panel(p, v, true);
  const auto images = f.images();
  ASSERT_FALSE(images.empty());
  EXPECT_EQ(images[0].image, "faction_axis");
  EXPECT_FLOAT_EQ(f.images_named("white")[0].x, 2 + 11 + 2.5f);  // the bar starts after the icon
  EXPECT_EQ(f.images_named("faction_allies").size(), 1u);
}

}  // namespace
}  // namespace ui::hud
