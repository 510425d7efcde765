// Kill-streak choice in the stats and the Find Match request queue.
#include "game/ui/state_ops.hpp"
#include "game/ui/streaks.hpp"
#include "game/ui/record_set.hpp"

#include <gtest/gtest.h>

namespace ui {
namespace {

// Covers name matching first, then follows one set of records through an add, a removal and an
// unknown name, so the later checks depend on the earlier toggles.
TEST(StreakChoice, NamesTogglesAndTheThreeKept) {
  // The spellings exercise lowercasing, trimming, the mapping of spaces and hyphens to
  // underscores, and the comparison without underscores.
  for (const char* name : {"care_package", "Care Package", "CARE-PACKAGE", "carepackage", "  care package "})
    EXPECT_EQ(streak_kind_from_name(name), 1) << name;
  EXPECT_EQ(streak_kind_from_name("nuke"), 255);
  UiRecords s = ui_records_new(nullptr, {}, {});
  EXPECT_EQ(streak_choices_from_stats(s.stats), (std::vector<std::uint8_t>{0, 2, 4}));
  auto toggle = [&](std::string name) {
    std::vector<std::string> t{"StreakToggle", std::move(name)};
    return streak_toggle_command(s.stats, t);
  };
  EXPECT_TRUE(toggle("care package"));  // helicopter makes room
  // Slots store the kind plus one, so kinds 0, 1 and 2 read back as 1, 2 and 3.
  EXPECT_EQ(stat_get(s.stats, 6950), 1);
  EXPECT_EQ(stat_get(s.stats, 6951), 2);
  EXPECT_EQ(stat_get(s.stats, 6952), 3);
  EXPECT_EQ(stat_get(s.stats, 6953), 1);
  EXPECT_TRUE(toggle("uav"));  // chosen: removed
  EXPECT_EQ(streak_choices_from_stats(s.stats), (std::vector<std::uint8_t>{1, 2}));
  // Two kinds remain, so the third slot must be cleared; its old 3 would otherwise bring kind 2
  // back as a repeat.
  EXPECT_EQ(stat_get(s.stats, 6952), 0);
  // The earlier toggles raised the flag, so it is lowered here to show that an unknown name writes
  // nothing.
  s.stats.changed = false;
  EXPECT_TRUE(toggle("nuke"));
  EXPECT_FALSE(s.stats.changed);
  // One letter too many must make the command unhandled, even with a valid streak name behind it.
  EXPECT_FALSE(streak_toggle_command(s.stats, std::vector<std::string>{"streaktoggles", "uav"}));
}

// Writes raw stat values past the command, to reach stored states that toggling would not produce,
// such as repeats and values outside 1 to 5.
TEST(StreakChoice, ReadsTheStoredChoiceSkippingRepeatsAndBadValues) {
  struct Case {
    std::vector<std::pair<std::int32_t, std::int32_t>> stats;
    std::vector<std::uint8_t> choice;
  } cases[] = {
      {{}, {0, 2, 4}},                                          // a fresh profile: the default
      {{{6953, 0}, {6950, 2}}, {0, 2, 4}},                      // no choice made yet
      {{{6953, 1}, {6950, 5}, {6951, 5}, {6952, 1}}, {0, 4}},   // the repeat is skipped
      {{{6953, 1}, {6950, 0}, {6951, 7}, {6952, 3}}, {2}},      // 0 and 7 are skipped
      {{{6953, 1}}, {}},                                        // a choice of none, not the default
      {{{6953, 1}, {6950, 4}, {6951, 1}, {6952, 3}}, {0, 2, 3}},  // ascending
  };
  for (const Case& k : cases) {
    // Fresh records for each case keep one case's stats from leaking into the next.
    UiRecords s = ui_records_new(nullptr, {}, {});
    for (const auto& [stat, value] : k.stats) s.stats.stats[stat] = value;
    EXPECT_EQ(streak_choices_from_stats(s.stats), k.choice);
  }
  // Sentry Gun over a full default choice drops Helicopter.
  UiRecords s = ui_records_new(nullptr, {}, {});
  std::vector<std::string> t{"streakToggle", "sentry_gun"};
  // Kind 3 is lower than 4 but still has to displace it: {0, 2, 4} loses its last entry before 3
  // is added.
  ASSERT_TRUE(streak_toggle_command(s.stats, t));
  EXPECT_EQ(streak_choices_from_stats(s.stats), (std::vector<std::uint8_t>{0, 2, 3}));
  // A fresh profile toggling UAV keeps Airstrike and Helicopter.
  UiRecords fresh = ui_records_new(nullptr, {}, {});
  std::vector<std::string> uav{"streakToggle", "uav"};
  ASSERT_TRUE(streak_toggle_command(fresh.stats, uav));
  // Removing kind 0 from the default leaves {2, 4}, stored as 3 and 5 with the last slot empty.
  EXPECT_EQ(stat_get(fresh.stats, 6950), 3);
  EXPECT_EQ(stat_get(fresh.stats, 6951), 5);
  EXPECT_EQ(stat_get(fresh.stats, 6952), 0);
  // The first toggle turns the implied default into a stored choice, so the marker must now be
  // set.
  EXPECT_EQ(stat_get(fresh.stats, 6953), 1);
}

// Seven words are sent while idle and one while searching, but seven requests result, because the
// unknown word queues nothing.
TEST(Matchmaking, RequestsAreQueuedInOrder) {
  UiRecords state;
  using K = MatchmakingRequest::Kind;
  for (const auto& t : std::vector<std::vector<std::string>>{
           {"mmfind"}, {"MMFIND"}, {"mmjoin", "+3"}, {"mmjoin"}, {"mmjoin", "-1"}, {"mmping"}, {"mmnothing"}})
    matchmaking_ui_command(state.find_match.matchmaking, t);
  // With a search running the same "mmfind" word must queue a Cancel, which is the last entry
  // expected below.
  state.find_match.matchmaking.searching = true;
  matchmaking_ui_command(state.find_match.matchmaking, std::vector<std::string>{"mmfind"});
  const auto& requests = state.find_match.matchmaking.requests;
  // The value an index keeps when no usable number was given, as with a bare "mmjoin" or "-1".
  const std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(requests, (std::vector<MatchmakingRequest>{
                          {K::Find, none}, {K::Find, none}, {K::Join, 3}, {K::Join, none}, {K::Join, none},
                          {K::Ping, none}, {K::Cancel, none}}));
}

}  // namespace
}  // namespace ui
