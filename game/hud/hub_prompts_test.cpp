// The hub's use prompt at stations and pads, and the best-time board shown near it.
#include "game/hud/hub_prompts.hpp"

#include <gtest/gtest.h>

namespace hud {
namespace {

TEST(HubPrompts, StationBeforePadAndNothingElsewhere) {
  struct Case {
    std::int32_t station;
    std::int64_t pad;
    std::uint32_t destination;
    std::optional<std::string> text;
  };
  // Station numbers are rows of the hub's table, so 6 is the last and 7 falls just past the end
  // and gives nothing. The second case has a valid station and a valid pad together, and the
  // station's text must win.
  const Case cases[] = {
      {1, -1, 0, "Press F to view your Combat Record"},
      {6, 2, 3, "Press F to pick a class to shoot with"},
      {-1, 2, 3, "Press F to travel to the Frag Pit"},
      {-1, 5, 6, "Press F to travel to the Hangar"},
      {-1, -1, 0, std::nullopt},
      {7, -1, 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(hub_use_prompt_text(c.station, c.pad, c.destination), c.text) << c.station << " " << c.pad;
}

TEST(HubPrompts, SupplyCratePromptsAndRewardLines) {
  EXPECT_EQ(hub_reveal_prompt(2, true, 0), "Press F to open the Supply Drop");
  EXPECT_EQ(hub_reveal_prompt(2, false, 0), std::nullopt);
  EXPECT_EQ(hub_reveal_prompt(4, false, 0), "Press F to close the Supply Drop");
  EXPECT_EQ(hub_reveal_prompt(0, false, 0.5f), "Calling in a Supply Drop 50%");
  EXPECT_EQ(hub_reveal_prompt(3, false, 0), std::nullopt);
  // The third entry isn't shown yet, so it must leave neither a line nor a trailing break. The
  // name function returns the bare key, which keeps the catalogues out of this test.
  const hq::reveal::RevealEntry entries[] = {{false, "m4/red", true, true, 1}, {true, "ghost", false, true, 0},
                                             {false, "ak/blue", false, false, -0.5f}};
  EXPECT_EQ(hub_reward_lines(entries, [](const auto& e) { return e.key; }), "m4/red  NEW\nghost");
}

TEST(HubPrompts, NearestBoardWithin400Inches) {
  const hq::base::BestTimesBoard boards[] = {{"HOUSE BEST TIMES", 700, -150, 100, {"1.  0:42.7", "2.  --"}},
                                             {"OBSTACLE COURSE BEST TIMES", 300, -2170, 90, {"1.  --"}}};
  // This point is 50 inches from the first board. The next is 370 from the second, just inside the
  // limit, and the last is over 1100 from both, so no text comes back.
  EXPECT_EQ(hub_board_text(boards, {650, -150, 0}), "HOUSE BEST TIMES\n1.  0:42.7\n2.  --");
  EXPECT_EQ(hub_board_text(boards, {300, -1800, 0}), "OBSTACLE COURSE BEST TIMES\n1.  --");
  EXPECT_EQ(hub_board_text(boards, {0, -1000, 0}), std::nullopt);
}

}  // namespace
}  // namespace hud
