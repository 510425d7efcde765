/*
 * Checks the table parser, the look-ups and the campaign switch on literal strings, with no
 * install needed. Each test sends text through parse_mission_table or parse_campaign_switch and
 * compares the outcome, error messages included, so rewording a reason in the parser means
 * changing the cases here. The process-wide table is left alone, so the tests share no state and
 * can run in any order.
 */
#include "game/campaign/missions.hpp"

#include <gtest/gtest.h>

namespace campaign {
namespace {

// The first row leaves every optional field empty and the last fills them all. The blank line
// between them must give no error, and the closing carriage return must not end up in the last
// waypoint.
TEST(MissionTable, GoodRowsKeepEveryField) {
  const auto read = parse_mission_table(
      "training_yard\tThe Yard\t1\t\t\t\t\t\n"
      "\n"
      "sp_night\tNight Run\t0\tsmg:silencer=Quiet SMG;pistol:silencer=Quiet Pistol\tflash_grenade\tYou were seen."
      "\t10 20 30 90\tOBJ_REACH=Reach the road=0 0 0/100 0 0;OBJ_HIDE=Hide=5 5 5\r\n");
  // Stops the test before the rows are indexed. The streamed front() is evaluated only when the
  // assertion fails, which is when there is an error to show.
  ASSERT_TRUE(read.errors.empty()) << read.errors.front();
  ASSERT_EQ(read.missions.size(), 2u);
  const Mission& a = read.missions[0];
  EXPECT_EQ(a.level, "training_yard");
  EXPECT_TRUE(a.level_actors);
  EXPECT_FALSE(a.has_start());
  EXPECT_FALSE(a.offhand);
  const Mission& b = read.missions[1];
  EXPECT_EQ(b.title, "Night Run");
  EXPECT_FALSE(b.level_actors);
  ASSERT_EQ(b.start_weapons.size(), 2u);
  EXPECT_EQ(b.start_weapons[1].spec, "pistol:silencer");
  EXPECT_EQ(b.start_weapons[1].display, "Quiet Pistol");
  EXPECT_EQ(b.offhand, "flash_grenade");
  EXPECT_EQ(b.failure_text, "You were seen.");
  // Comparing whole arrays works only for a start that was given: the default holds NaN, which is
  // not equal to itself.
  EXPECT_EQ(b.start, (std::array<float, 4>{10, 20, 30, 90}));
  ASSERT_EQ(b.objectives.size(), 2u);
  EXPECT_EQ(b.objectives[0].key, "OBJ_REACH");
  EXPECT_EQ(b.objectives[0].text, "Reach the road");
  EXPECT_EQ(b.objectives[0].waypoints, (std::vector<Vec3>{{0, 0, 0}, {100, 0, 0}}));
  EXPECT_EQ(b.objectives[1].waypoints.size(), 1u);
}

TEST(MissionTable, BadRowsAreLeftOutWithTheirLine) {
  struct Case {
    const char* row;
    const char* reason;
  };
  // Each row breaks one rule, because parse_row returns at the first one broken and a second would
  // stay hidden. The first case has six tabs and so seven fields, the second eight tabs and nine
  // fields.
  const Case cases[] = {
      {"sp_a\tTitle\t1\t\t\t\t", "7 fields, not 8"},
      {"sp_a\tTitle\t1\t\t\t\t\t\t", "9 fields, not 8"},
      {"\tTitle\t1\t\t\t\t\t", "level \"\" is not a plain map name"},
      {"../sp_a\tTitle\t1\t\t\t\t\t", "level \"../sp_a\" is not a plain map name"},
      {"sp\\a\tTitle\t1\t\t\t\t\t", "level \"sp\\a\" is not a plain map name"},
      {"sp_a\t\t1\t\t\t\t\t", "no title"},
      {"sp_a\tTitle\tyes\t\t\t\t\t", "scripted flag \"yes\" is not 0 or 1"},
      {"sp_a\tTitle\t1\tsmg\t\t\t\t", "start weapon \"smg\" is not spec=display"},
      {"sp_a\tTitle\t1\tsmg=\t\t\t\t", "start weapon \"smg=\" is not spec=display"},
      {"sp_a\tTitle\t1\t\t\t\t1 2 3\t", "start \"1 2 3\" is not x y z yaw"},
      {"sp_a\tTitle\t1\t\t\t\t1 2 3 nan\t", "start \"1 2 3 nan\" is not x y z yaw"},
      {"sp_a\tTitle\t1\t\t\t\t1 2 3 4x\t", "start \"1 2 3 4x\" is not x y z yaw"},
      {"sp_a\tTitle\t1\t\t\t\t\tOBJ=text", "objective \"OBJ=text\" is not key=text=waypoints"},
      {"sp_a\tTitle\t1\t\t\t\t\tOBJ=text=1 2", "waypoint \"1 2\" of objective OBJ is not three numbers"},
      {"sp_a\tTitle\t1\t\t\t\t\tOBJ=text=1 2 3/", "waypoint \"\" of objective OBJ is not three numbers"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("sp_good\tGood\t1\t\t\t\t\t\n") + c.row + "\n";
    const auto read = parse_mission_table(text);
    ASSERT_EQ(read.errors.size(), 1u) << c.row;
    EXPECT_EQ(read.errors[0], std::string("line 2: ") + c.reason) << c.row;
    ASSERT_EQ(read.missions.size(), 1u) << c.row;
    EXPECT_EQ(read.missions[0].level, "sp_good");
  }
}

TEST(MissionTable, ASecondRowOfALevelIsLeftOut) {
  // The names are compared in lower case, but the error quotes the level as its own row spells it.
  const auto read = parse_mission_table("sp_a\tFirst\t1\t\t\t\t\t\nSP_A\tSecond\t1\t\t\t\t\t\n");
  ASSERT_EQ(read.missions.size(), 1u);
  EXPECT_EQ(read.missions[0].title, "First");
  EXPECT_EQ(read.errors, (std::vector<std::string>{"line 2: level SP_A is already in the table"}));
}

TEST(MissionTable, ALongTableKeepsItsOrderAndLeavesOutEveryRepeat) {
  // Every third row repeats an earlier level in another case; the table keeps
  // the first row of each level in file order and names every repeat's line.
  std::string text;
  std::vector<std::string> kept, errors;
  int line = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string level = "sp_" + std::to_string(i);
    text += level + "\tT" + std::to_string(i) + "\t1\t\t\t\t\t\n";
    kept.push_back(level);
    ++line;
    if (i % 3 == 2) {
      const std::string again = "SP_" + std::to_string(i / 2);
      text += again + "\tAgain\t1\t\t\t\t\t\n";
      ++line;
      errors.push_back("line " + std::to_string(line) + ": level " + again + " is already in the table");
    }
  }
  const auto read = parse_mission_table(text);
  ASSERT_EQ(read.missions.size(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(read.missions[i].level, kept[i]);
    EXPECT_EQ(read.missions[i].title, "T" + std::to_string(i));
  }
  // Compares the full list, so a missing, extra or misnumbered error fails, and so does a change
  // in their order.
  EXPECT_EQ(read.errors, errors);
}

TEST(MissionTable, LookupFoldsAsciiCaseAndComparesWholeNames) {
  // One name is the beginning of the other and stands first, so a look-up that compared only
  // beginnings would return "A" for "sp_ab".
  const auto table = parse_mission_table("sp_a\tA\t1\t\t\t\t\t\nsp_ab\tAB\t1\t\t\t\t\t\n").missions;
  EXPECT_EQ(mission_lookup(table, "SP_A")->title, "A");
  EXPECT_EQ(mission_lookup(table, "sp_ab")->title, "AB");
  EXPECT_EQ(mission_lookup(table, "sp_"), nullptr);
  EXPECT_EQ(mission_lookup(table, "sp_abc"), nullptr);
}

TEST(CampaignSwitch, NameAndPose) {
  struct Case {
    const char* value;
    const char* name;
    std::optional<std::array<float, 4>> start;
  };
  // Three or five numbers give no pose, and the "x" drops out to leave exactly four. The last case
  // shows that a pose is kept even when the name is empty.
  const Case cases[] = {
      {"sp_a", "sp_a", std::nullopt},
      {"  Sp_A  ", "Sp_A", std::nullopt},
      {"sp_a,1,2,3", "sp_a", std::nullopt},
      {"sp_a, 1 ,2,3,4", "sp_a", std::array<float, 4>{1, 2, 3, 4}},
      {"sp_a,1,x,2,3,4", "sp_a", std::array<float, 4>{1, 2, 3, 4}},
      {"sp_a,1,2,3,4,5", "sp_a", std::nullopt},
      {",1,2,3,4", "", std::array<float, 4>{1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    const CampaignSwitch sw = parse_campaign_switch(c.value);
    EXPECT_EQ(sw.name, c.name) << c.value;
    EXPECT_EQ(sw.start, c.start) << c.value;
  }
}

TEST(CampaignSwitch, UnknownOrEmptyNamesPlayTheFirstMission) {
  const auto table = parse_mission_table("sp_a\tA\t1\t\t\t\t\t\nsp_b\tB\t1\t\t\t\t\t\n").missions;
  // Picks the second row on purpose: the fallback is the first row, so a look-up that found
  // nothing could not pass here.
  EXPECT_EQ(mission_for_switch(table, parse_campaign_switch("SP_B"))->level, "sp_b");
  EXPECT_EQ(mission_for_switch(table, parse_campaign_switch("nowhere"))->level, "sp_a");
  EXPECT_EQ(mission_for_switch(table, parse_campaign_switch(""))->level, "sp_a");
  // With no rows there is no first mission to fall back on, so even a proper name gives null.
  EXPECT_EQ(mission_for_switch({}, parse_campaign_switch("sp_a")), nullptr);
}

}  // namespace
}  // namespace campaign
