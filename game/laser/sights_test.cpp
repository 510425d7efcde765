// The lit and night-vision states of a pawn's laser.
#include "game/laser/sights.hpp"

#include <gtest/gtest.h>

namespace laser {
namespace {

TEST(LaserSights, LitAndNightVisionMode) {
  using NV = std::optional<NightVisionRecord>;
  struct Case {
    const char* name;
    SightInputs in;
    SightState want;
  };
  const std::vector<Case> cases = {
      {"no laser", {false, "m4:acog", false, false, NV{{0, true}}, 5}, {false, false}},
      {"lit, no night vision", {false, "m4:irlaser", false, false, std::nullopt, 5}, {true, false}},
      {"dead", {true, "m4:irlaser", false, true, std::nullopt, 5}, {false, false}},
      {"alternate weapon in hand", {false, std::nullopt, false, false, NV{{0, true}}, 5}, {false, false}},
      {"bot with night vision", {false, "m4:irlaser", false, true, std::nullopt, 5}, {true, true}},
      {"bot, scoped", {false, "m4:irlaser", true, true, std::nullopt, 5}, {true, false}},
      {"night vision on", {false, "m4:irlaser", false, false, NV{{1, true}}, 5}, {true, true}},
      {"just switched on", {false, "m4:irlaser", false, false, NV{{4.95f, true}}, 5}, {true, false}},
      {"just switched off", {false, "m4:irlaser", false, false, NV{{4.95f, false}}, 5}, {true, true}},
      {"off", {false, "m4:irlaser", false, false, NV{{1, false}}, 5}, {true, false}},
      {"scoped", {false, "m4:irlaser", true, false, NV{{1, true}}, 5}, {true, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(laser_sight_state(c.in), c.want) << c.name;
}

}  // namespace
}  // namespace laser
