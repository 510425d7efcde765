// The match summary: the record's life over a match, the figures it shows
// (K/D, XP sources, the rank bar), when the summary closes, and what the
// painter draws for challenges and results.
#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/summary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "game/ui/frontend/frontend_test_support.hpp"

namespace ui::frontend {
namespace {

using testing_support::entries_of;
using testing_support::fixed_font_state;

// Takes one record through the writers in the order a match calls them: before any match, through
// a normal one, then into a suppressed one.
TEST(MatchSummaryRecord, LivesFromMatchStartToItsEnd) {
  MatchSummaryRecord record;
  // Before the first match: no record, and the writers make none.
  summary_add_xp(record, SummaryXp::Combat, 100);
  summary_add_challenge(record, "Marksman", 100);
  summary_end_match(record, 1, 9, 3, 2, "Team Deathmatch");
  EXPECT_FALSE(record.summary);

  summary_begin_match(record, "mp_drillyard", 500, false);
  summary_add_xp(record, SummaryXp::Combat, 100);
  summary_add_xp(record, SummaryXp::Combat, 50);
  summary_add_xp(record, SummaryXp::Bonus, 30);
  summary_add_xp(record, SummaryXp::Other, 7);
  summary_add_challenge(record, "Marksman", 100);
  summary_add_challenge(record, "Hat Trick", 50);
  summary_end_match(record, 1, 9, 3, 2, "Team Deathmatch");
  // A second end (the match state stays ended for several frames) keeps the first figures.
  summary_end_match(record, 0, 1, 1, 1, "Free-for-all");
  // A reference into the record, not a copy, so the checks after the second summary_begin_match
  // see the new contents through the same name.
  const std::optional<MatchSummary>& s = record.summary;
  ASSERT_TRUE(s);
  EXPECT_EQ(s->map, "mp_drillyard");
  EXPECT_EQ(s->xp_before, 500u);
  EXPECT_EQ(s->combat_xp, 150u);
  EXPECT_EQ(s->bonus_xp, 30u);
  EXPECT_EQ(s->other_xp, 7u);
  // Comes from the two challenges alone, 100 + 50. The summary_add_xp calls above leave this sum
  // untouched.
  EXPECT_EQ(s->challenge_xp, 150u);
  EXPECT_EQ(s->challenges, (std::vector<SummaryChallenge>{{"Marksman", 100}, {"Hat Trick", 50}}));
  EXPECT_EQ(s->result, 1);
  EXPECT_EQ(s->kills, 9u);
  EXPECT_EQ(s->mode, "Team Deathmatch");
  // Ending the match does not stop the recording; that happens when the system opens the summary.
  EXPECT_TRUE(s->recording && s->pending);

  // A campaign mission clears the record and nothing is written into it.
  summary_begin_match(record, "sp_mission", 900, true);
  summary_add_xp(record, SummaryXp::Combat, 100);
  summary_add_challenge(record, "Marksman", 100);
  summary_end_match(record, 1, 9, 3, 2, "Team Deathmatch");
  ASSERT_TRUE(s);
  // Compares every member, which also proves that the suppressed call stored neither its map name
  // nor its 900 XP.
  EXPECT_EQ(*s, MatchSummary{});
}

TEST(MatchSummaryRecord, TestRecordAddsUpToItsXp) {
  struct Case {
    std::int32_t current;
    std::uint32_t before;
  } cases[] = {{5000, 3550}, {1451, 1}, {1450, 0}, {0, 0}, {-20, 0}};
  for (const Case& c : cases) {
    const MatchSummary s = summary_test_record(c.current);
    EXPECT_EQ(s.xp_before, c.before) << c.current;
    // The total is the same for each profile, 900 + 300 + 250, because only xp_before depends on
    // the argument.
    EXPECT_EQ(summary_total_xp(s), 1450u);
    EXPECT_TRUE(s.pending && s.recording);
    EXPECT_EQ(s.result, 1);
  }
}

TEST(MatchSummaryFigures, KillsOverDeaths) {
  struct Case {
    std::uint32_t kills, deaths;
    const char* text;
  } cases[] = {{5, 0, "5.00"}, {0, 0, "0.00"}, {18, 7, "2.57"}, {1, 3, "0.33"}, {7, 7, "1.00"}};
  for (const Case& c : cases) EXPECT_EQ(summary_kd_text(c.kills, c.deaths), c.text) << c.kills << "/" << c.deaths;
}

TEST(MatchSummaryFigures, SourceRowsAndTheBonusLine) {
  struct Case {
    std::uint8_t result;
    // One point of other XP is the least that brings in the fourth row, and zero must leave it
    // out.
    std::uint32_t other;
    std::size_t rows;
    std::string_view bonus;
  } cases[] = {{1, 0, 3, "For the win and the time played"},
               {2, 1, 4, "For the draw and the time played"},
               {0, 0, 3, "For the time played"}};
  for (const Case& c : cases) {
    MatchSummary s;
    s.result = c.result;
    s.other_xp = c.other;
    s.bonus_xp = 40;
    const auto rows = summary_source_rows(s);
    ASSERT_EQ(rows.size(), c.rows);
    // The bonus row is found by its index, so this also fixes the row order, with or without a
    // fourth row.
    EXPECT_EQ(rows[2].name, "Match bonus");
    EXPECT_EQ(rows[2].description, c.bonus);
    EXPECT_EQ(rows[2].xp, 40u);
    if (c.rows == 4) {
      EXPECT_EQ(rows[3].name, "Other");
    }
  }
}

TEST(MatchSummaryFigures, RankBar) {
  // The last two numbers are the rank's first XP and the next rank's. Corporal therefore spans
  // 2000 XP, while the top rank has no next value and falls back to a span of 1.
  const RankRecord private_rank{1, "Private", "", 0, 1000};
  const RankRecord corporal{2, "Corporal", "", 1000, 3000};
  const RankRecord top{55, "Commander", "", 900000, std::nullopt};
  struct Case {
    RankRecord before, now;
    std::uint32_t xp_before;
    std::int32_t xp_now;
    bool promoted;
    double start, end;
    // The text counts from the present XP to the next rank: 3000 - 2000 leaves 1000, and after the
    // promotion 3000 - 1200 leaves 1800. The fractions work the same way, (1500 - 1000) / 2000 =
    // 0.25.
    const char* below;
  } cases[] = {
      // Within one rank the bar starts where the player stood.
      {corporal, corporal, 1500, 2000, false, 0.25, 0.5, "1000 XP to Level 3"},
      // A promotion draws the bar from empty.
      {private_rank, corporal, 800, 1200, true, 0.0, 0.1, "1800 XP to Level 3"},
      // The last rank has a span of 1: the bar is full.
      {top, top, 900100, 900200, false, 100, 200, "Top rank"},
  };
  for (const Case& c : cases) {
    const SummaryRankBar bar = summary_rank_bar(c.before, c.now, c.xp_before, c.xp_now);
    EXPECT_EQ(bar.promoted, c.promoted) << c.below;
    EXPECT_DOUBLE_EQ(bar.start, c.start) << c.below;
    EXPECT_DOUBLE_EQ(bar.end, c.end) << c.below;
    EXPECT_EQ(bar.below, c.below);
  }
}

TEST(MatchSummarySystem, ClosesOnKeysAfterAMomentAndByItself) {
  struct Case {
    double elapsed;
    bool confirm;
    // The same key press is tried before and after the 0.4 s limit, and the cases without a press
    // lie on both sides of 20 s. None sits exactly on a limit.
    SummaryStep step;
  } cases[] = {
      {0.3, true, SummaryStep::None},  {0.5, true, SummaryStep::Close},  {10, false, SummaryStep::None},
      {3.5, false, SummaryStep::None}, {20.5, false, SummaryStep::Close},
  };
  for (const Case& c : cases) {
    SummaryInput in;
    in.elapsed = c.elapsed;
    in.confirm_pressed = c.confirm;
    EXPECT_EQ(summary_step(in), c.step) << c.elapsed << " " << c.confirm;
  }
}

// The same painting in two forms: texts keeps one string per text command so that rows can be
// counted, letters is a single string to search for words.
struct Painted {
  std::vector<std::string> texts;
  std::string letters;
};

Painted painted_texts(const MatchSummary& s) {
  MatchSummaryRecord record;
  record.summary = s;
  UiRecords ui = fixed_font_state();
  // shown_ms stays 0 in the record, so moving the clock's start back by 100 s puts every fade and
  // count at its end, and the countdown at 0.
  ui.core.created = std::chrono::steady_clock::now() - std::chrono::seconds(100);  // long after opening
  const auto menu = std::make_shared<const Menu>(build_next_summary_menu());
  OpenMenu entry;
  entry.name = "next_summary";
  // The painter checks the name inside this menu, not the entry's own, and draws nothing when the
  // pointer is null.
  entry.menu = menu;
  std::vector<draw::DrawCommand> list;
  draw_next_match_summary(ui.core, ui.stats, ui.content.content, record, entry, 1920, 1080, list);
  Painted out;
  for (const auto& t : entries_of<draw::Text>(list)) out.texts.push_back(t.text);
  out.letters = testing_support::joined_letters(list);
  return out;
}

TEST(MatchSummaryPainter, ChallengesAndResult) {
  MatchSummary none;
  none.result = 0;
  none.kills = 5;
  Painted p = painted_texts(none);
  // Captures p by reference, so after p is assigned again below, the same helper searches the
  // second painting.
  auto has = [&](std::string_view t) { return testing_support::drew_letters(p.letters, t); };
  EXPECT_TRUE(has("None this match."));
  EXPECT_TRUE(has("DEFEAT"));
  // Five kills with deaths left at 0, so this also covers the division by at least 1.
  EXPECT_TRUE(has("5.00"));
  EXPECT_FALSE(has("Other"));

  MatchSummary eight;
  eight.result = 1;
  eight.other_xp = 1;
  // One more than the painter's seven rows, numbered from 0, so "Challenge 7" is the one that must
  // be missing.
  for (int i = 0; i < 8; ++i) eight.challenges.push_back({"Challenge " + std::to_string(i), 10});
  p = painted_texts(eight);
  const auto shown =
      std::count_if(p.texts.begin(), p.texts.end(), [](const std::string& t) { return t.starts_with("Challenge "); });
  // The space in the searched prefix matters: the heading "Challenges completed" and the
  // "Challenges" source row do not match it and are not counted.
  EXPECT_EQ(shown, 7);
  EXPECT_FALSE(has("Challenge 7"));
  EXPECT_FALSE(has("None this match."));
  EXPECT_TRUE(has("VICTORY"));
  EXPECT_TRUE(has("Other"));
  EXPECT_TRUE(has("Continuing in 0"));

  // Another menu, or no record, draws nothing.
  const MatchSummaryRecord none_yet;
  UiRecords ui = fixed_font_state();
  OpenMenu entry;
  entry.name = "next_summary";
  entry.menu = std::make_shared<const Menu>(build_next_summary_menu());
  std::vector<draw::DrawCommand> list;
  draw_next_match_summary(ui.core, ui.stats, ui.content.content, none_yet, entry, 1920, 1080, list);
  EXPECT_TRUE(list.empty());
}

}  // namespace
// The one Continue button sits at the bottom right: x 224, y 437.33, 160 by
// 19.56 on the virtual screen, centred (1464, 984, 360 by 44 on the canvas).
TEST(MatchSummaryMenu, TheContinueButtonsPlace) {
  const Menu menu = build_next_summary_menu();
  ASSERT_EQ(menu.items.size(), 1u);
  // The canvas is scaled by 480 / 1080, with x measured from its middle: (1464 - 960) * 4 / 9 =
  // 224, 984 * 4 / 9 = 437.33, and the 360 by 44 size becomes 160 by 19.56.
  const auto& r = menu.items[0].window.rect;
  EXPECT_EQ(menu.items[0].window.name, "summary_continue");
  EXPECT_NEAR(r.x, 224.0f, 1e-3f);
  EXPECT_NEAR(r.y, 437.33334f, 1e-3f);
  EXPECT_NEAR(r.w, 160.0f, 1e-3f);
  EXPECT_NEAR(r.h, 19.555555f, 1e-3f);
  EXPECT_EQ(r.horz_align, 2);
  EXPECT_EQ(r.vert_align, 1);
}

}  // namespace ui::frontend
