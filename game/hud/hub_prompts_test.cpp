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

TEST(HubPrompts, NearestBoardWithin400Inches) {
  const hq::base::BestTimesBoard boards[] = {{"HOUSE BEST TIMES", 700, -150, 100, {"1.  0:42.7", "2.  --"}},
                                             {"OBSTACLE COURSE BEST TIMES", 300, -2170, 90, {"1.  --"}}};
  EXPECT_EQ(hub_board_text(boards, {650, -150, 0}), "HOUSE BEST TIMES\n1.  0:42.7\n2.  --");
  EXPECT_EQ(hub_board_text(boards, {300, -1800, 0}), "OBSTACLE COURSE BEST TIMES\n1.  --");
  EXPECT_EQ(hub_board_text(boards, {0, -1000, 0}), std::nullopt);
}

}  // namespace
}  // namespace hud
