// The travel pads: which pad the player stands on, the destination offered,
// the request taken only on a pad, and the arrival height.
#include "game/hq/base/travel.hpp"

#include <gtest/gtest.h>

namespace hq::base {
namespace {

TEST(TravelPads, StandingOnAPad) {
  const std::pair<glm::vec3, std::optional<std::int64_t>> cases[] = {
      {{17, -1081, 16}, 0},         {{17 + 40, -1081, 16}, 0},  {{17 + 40.5f, -1081, 16}, std::nullopt},
      {{3552, -905, 135.9f}, 2},    {{3552, -905, 136}, std::nullopt}, {{-2750, -2700, -100}, 5},
      {{0, 0, 16}, std::nullopt},
  };
  for (const auto& [at, want] : cases) EXPECT_EQ(travel_pad_at(at), want) << at.x << " " << at.y << " " << at.z;
}

TEST(TravelPads, DestinationWrapsAndRequestsNeedAPad) {
  TravelPadAt at;
  bool request = false;
  EXPECT_FALSE(travel_step(glm::vec3(3552, -905, 16), request, at));
  EXPECT_EQ(at.current, 2);
  EXPECT_EQ(at.destination, 3u);  // the Rifle Range offers the Frag Pit
  EXPECT_STREQ(travel_pads()[3].name, "Frag Pit");
  at.destination = 4;  // scrolled
  EXPECT_FALSE(travel_step(glm::vec3(3552, -905, 16), request, at));
  EXPECT_EQ(at.destination, 4u);  // the same pad keeps the choice
  request = true;
  EXPECT_EQ(travel_step(glm::vec3(3552, -905, 16), request, at), 4u);
  EXPECT_FALSE(request);
  EXPECT_FALSE(travel_step(glm::vec3(-2750, -2700, 16), request, at));
  EXPECT_EQ(at.destination, 0u);  // the Helipad offers the Hangar
  // Off every pad a raised request is discarded.
  request = true;
  EXPECT_FALSE(travel_step(glm::vec3(0, 0, 16), request, at));
  EXPECT_EQ(at.current, -1);
  EXPECT_FALSE(request);
  EXPECT_FALSE(travel_step(std::nullopt, request, at));
}

// The wheel on a pad moves the destination and passes over the pad stood
// on; a step off every pad changes nothing.
TEST(TravelPads, ScrollingPicksAnotherDestination) {
  TravelPadAt at;
  bool request = false;
  const glm::vec3 rifle_range(3552, -905, 16);
  EXPECT_FALSE(travel_step(rifle_range, request, at, -1));
  EXPECT_EQ(at.destination, 1u);  // stepped on: the Frag Pit, then up past the Rifle Range itself
  EXPECT_FALSE(travel_step(rifle_range, request, at, -1));
  EXPECT_EQ(at.destination, 0u);
  EXPECT_FALSE(travel_step(rifle_range, request, at, -1));
  EXPECT_EQ(at.destination, 5u);  // wraps to the Helipad
  EXPECT_FALSE(travel_step(rifle_range, request, at, 1));
  EXPECT_FALSE(travel_step(rifle_range, request, at, 1));
  EXPECT_FALSE(travel_step(rifle_range, request, at, 1));
  EXPECT_EQ(at.destination, 3u);  // down: the Hangar, the Drillyard, then past the Rifle Range
  request = true;
  EXPECT_EQ(travel_step(rifle_range, request, at, 0), 3u);
  at.destination = 3;
  EXPECT_FALSE(travel_step(glm::vec3(0, 0, 16), request, at, 1));
  EXPECT_EQ(at.destination, 3u);
}

TEST(TravelPads, ArrivalPoint) {
  // Pad 1 faces yaw 90: 60 inches along game y.
  const glm::vec3 start = travel_start(1);
  EXPECT_NEAR(start.x, 622 * 0.0254f, 1e-4);
  EXPECT_NEAR(start.z, -(-24 + 60) * 0.0254f, 1e-4);
  EXPECT_FLOAT_EQ(start.y, 2.9464f);
  EXPECT_NEAR(travel_height(2.9464f), 0.0254f, 1e-6);
  EXPECT_FLOAT_EQ(travel_height(std::nullopt), 0.4318f);  // over a gap
}

}  // namespace
}  // namespace hq::base
