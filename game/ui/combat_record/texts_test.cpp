// The combat record's shared texts: ratios with zero and negative counts,
// time played, challenge descriptions and unlock levels, goal labels.
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/combat_record/texts.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/record_set.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::combat_record {
namespace {

// A denominator below 1 is never divided by: the result then depends only on whether the numerator
// is at least 1.
TEST(CombatRecordTexts, Ratios) {
  struct Case {
    std::int32_t n, d;
    const char* want;
  };
  // The negative denominator takes the same path as zero, and the INT_MAX and INT_MIN rows check
  // that the full 32-bit range is printed or clamped without overflow.
  const Case cases[] = {{7, 0, "--"},     {1, 0, "--"},   {0, 0, "0.00"},  {-3, 0, "0.00"}, {10, 4, "2.50"},
                        {7, 2, "3.50"},   {-3, 2, "0.00"}, {1, 3, "0.33"}, {2, 3, "0.67"},  {5, -1, "--"},
                        {INT_MAX, 1, "2147483647.00"},     {INT_MIN, 1, "0.00"}, {INT_MAX, INT_MAX, "1.00"}};
  for (const Case& c : cases) EXPECT_EQ(ratio_text(c.n, c.d), c.want) << c.n << " / " << c.d;
}

// INT_MAX shows that hours grow without a limit: 596523 hours are 2147482800 seconds, and the 847
// left over are 14 minutes and 7 seconds. Negative input, down to INT_MIN, is shown as zero.
TEST(CombatRecordTexts, TimePlayed) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {3725, "1h 02m 05s"}, {0, "0h 00m 00s"}, {-5, "0h 00m 00s"}, {59, "0h 00m 59s"},
      {86399, "23h 59m 59s"}, {INT_MAX, "596523h 14m 07s"}, {INT_MIN, "0h 00m 00s"}};
  for (const auto& [s, want] : cases) EXPECT_EQ(time_played_text(s), want) << s;
}

// The goal keeps the space that stood before the bracket, so the expected texts end in a blank
// wherever a "(" was found.
TEST(CombatRecordTexts, GoalLabelsCut) {
  struct Case {
    const char* label;
    bool last;
    const char* goal;
    const char* inner;
  };
  // The two labels with several brackets differ only in which "(" is used. With the first one, the
  // inner ")" stays in the count, because closing marks are removed from the end alone.
  const Case cases[] = {
      {"Get 150 kills and 150 headshots with this weapon (12/150 kills, 3/150 headshots).", true,
       "Get 150 kills and 150 headshots ", "12/150 kills, 3/150 headshots"},
      {"Earn Gold and get 500 total kills with this weapon (499/500).", false, "Earn Gold and get 500 total kills ",
       "499/500"},
      {"Get 150 kills with this weapon", false, "Get 150 kills", ""},
      {"A (b) (c).", false, "A ", "b) (c"},
      {"A (b) (c).", true, "A (b) ", "c"},
  };
  for (const Case& c : cases) {
    const auto [goal, inner] = split_goal_label(c.label, c.last);
    EXPECT_EQ(goal, c.goal) << c.label;
    EXPECT_EQ(inner, c.inner) << c.label;
  }
}

// Builds the content for the description and unlock tests. Stat 700 stands in two tier tables,
// first without a description key and then with one, so the lookup has to go on to the second
// table.
UiRecords state() {
  auto content = std::make_shared<UiContent>();
  // Tier tables: progress stat in cell 3, description key in cell 9.
  content->string_tables["mp/challengetable_tier1.csv"] =
      testing::drelk::string_table_csv("mp/challengeTable_tier1.csv", "0,,100,700,5,,,,,\n0,,101,701,5,,,,,CH_KILLS\n");
  content->string_tables["mp/challengetable_tier2.csv"] =
      testing::drelk::string_table_csv("mp/challengeTable_tier2.csv", "0,,102,700,5,,,,,CH_PCT\n");
  content->string_tables["mp/challengetable_tier3.csv"] =
      testing::drelk::string_table_csv("mp/challengeTable_tier3.csv", "0,,103,702,5,,,,,CH_MARKS\n");
  // Challenges are in cell 10 and the level in cell 14. ch_c is listed in two rows, the first with
  // the level "x", so a lookup that skipped unreadable levels would wrongly find 12.
  content->string_tables["mp/ranktable.csv"] = testing::drelk::string_table_csv(
      "mp/rankTable.csv", "0,,,,,,,,,,tier_1_a ; ch_b,,,,5\n1,,,,,,,,,,ch_c,,,,x\n2,,,,,,,,,,ch_c ; ch_d,,,,12\n");
  content->localized["CH_KILLS"] = "Kill &&1 enemies";
  content->localized["CH_PCT"] = "Win %s rounds, &&1 times";
  // Only the first mark has an argument: "&&10" and "&&2" stay as written.
  content->localized["CH_MARKS"] = "Hit &&1 of &&10 marks, &&2 left";
  return ui_records_new(content, {}, {});
}

TEST(CombatRecordTexts, ChallengeDescriptions) {
  const UiRecords s = state();
  challenges::ChallengeTier tier;
  tier.target = 25;
  tier.progress_stat = 701;
  // The stat 701 has a description in the first table, yet the name prefix wins for marksman and
  // expert challenges; only ch_other reaches the tables.
  EXPECT_EQ(challenge_description(*s.content.content, "ch_marksman_m16", tier), "Get 25 kills with this weapon");
  EXPECT_EQ(challenge_description(*s.content.content, "ch_expert_m16", tier), "Get 25 headshots with this weapon");
  EXPECT_EQ(challenge_description(*s.content.content, "ch_other", tier), "Kill 25 enemies");
  tier.progress_stat = 700;  // the first table's row has no description: the next table's
  EXPECT_EQ(challenge_description(*s.content.content, "ch_other", tier), "Win 25 rounds, 25 times");
  // Only "&&1" is replaced; a plain text replacement would also have changed the start of "&&10"
  // into "250".
  tier.progress_stat = 702;
  EXPECT_EQ(challenge_description(*s.content.content, "ch_other", tier), "Hit 25 of &&10 marks, &&2 left");
  // No table has the stat 999, so the plain target text is used.
  tier.progress_stat = 999;
  EXPECT_EQ(challenge_description(*s.content.content, "ch_other", tier), "Target: 25");
  // The bare prefix, with no weapon after it, still takes the marksman text.
  EXPECT_EQ(challenge_description(*s.content.content, "ch_marksman_", tier), "Get 25 kills with this weapon");
}

TEST(CombatRecordTexts, UnlockLevelFromTheRankTable) {
  const UiRecords s = state();
  struct Case {
    const char* tier_key;
    const char* name;
    std::optional<std::int32_t> want;
  };
  // The first case matches by tier key and the second by full name, both in the same row; the
  // blanks around ";" must be trimmed for either to match. ch_e is in no row at all.
  const Case cases[] = {{"tier_1_a", "ch_x", 5},    {"tier_9", "ch_b", 5},
                        {"tier_9", "ch_c", std::nullopt},  // the first row naming it has no number
                        {"tier_9", "ch_d", 12},     {"tier_9", "ch_e", std::nullopt}};
  for (const Case& c : cases) {
    challenges::Challenge ch;
    ch.tier_key = c.tier_key;
    ch.full_name = c.name;
    EXPECT_EQ(challenge_unlock_level(*s.content.content, ch), c.want) << c.name;
  }
}

}  // namespace
}  // namespace ui::combat_record
