#include "game/ui/hud/score_panel.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ui::hud {
namespace {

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
  auto ffa = [](std::vector<std::int32_t> all, std::int32_t own) {
    HudMatchView v;
    v.free_for_all = true;
    v.all_scores = std::move(all);
    v.own_score = own;
    return v;
  };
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
  const Case cases[] = {
      {750, 10, 20, 750}, {0, 10, 20, 20}, {0, 1, 0, 1}, {0, 2, 1, 2}, {-5, -3, -4, 1}, {0, 0, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(score_fill_denominator(c.limit, c.ours, c.theirs), c.want) << c.limit << " " << c.ours;
}

}  // namespace
}  // namespace ui::hud
