#include "game/pickups/pickup.hpp"

#include <gtest/gtest.h>

namespace pickups {
namespace {

TEST(Pickups, PruningKeepsTheFifteenNearest) {
  std::vector<glm::vec3> lying;
  for (int i = 0; i < 16; ++i) lying.push_back({float(i), 0, 0});
  const std::vector<glm::vec3> pawns = {{0, 0, 0}};
  // Sixteen lying, a seventeenth about to drop: the farthest one goes.
  EXPECT_EQ(prune_dropped_weapons(lying, pawns), std::vector<std::size_t>{15});
  // Fifteen lying: none goes.
  lying.pop_back();
  EXPECT_TRUE(prune_dropped_weapons(lying, pawns).empty());
  // Nearest to any pawn counts; equal distances go in list order.
  std::vector<glm::vec3> two_groups;
  for (int i = 0; i < 9; ++i) two_groups.push_back({float(-i), 0, 0});
  for (int i = 0; i < 9; ++i) two_groups.push_back({100.0f + float(i), 0, 0});
  const std::vector<glm::vec3> both = {{0, 0, 0}, {100, 0, 0}};
  EXPECT_EQ(prune_dropped_weapons(two_groups, both), (std::vector<std::size_t>{8, 17, 7}));
  // No pawns: every distance is the same, the first ones go.
  EXPECT_EQ(prune_dropped_weapons(two_groups, {}), (std::vector<std::size_t>{0, 1, 2}));
}

TEST(Pickups, SwapScoreAndReach) {
  const glm::vec3 eye(0, 1.524f, 0), ahead(0, 0, -1);
  struct Case {
    glm::vec3 at;
    std::optional<float> score;
  };
  const Case cases[] = {
      {{0, 1.524f, -2}, 2 / 0.0254f},             // straight ahead at 2 m: about 78.7
      {{2, 1.524f, 0}, 2 / 0.0254f + 128},        // 90 degrees aside: about 206.7
      {{0, 1.524f, -3.25f}, 3.25f / 0.0254f},     // still in reach
      {{0, 1.524f, -3.26f}, std::nullopt},        // just out of reach
      {{0, 1.524f, 0}, std::nullopt},             // at the eye
  };
  for (const Case& c : cases) {
    auto s = pickup_score(eye, ahead, c.at);
    ASSERT_EQ(s.has_value(), c.score.has_value()) << c.at.z;
    if (s) {
      EXPECT_NEAR(*s, *c.score, 1e-3f);
    }
  }
}

TEST(Pickups, DrainingAmmunition) {
  EXPECT_EQ(scavenge_take(120, 115, 30, 60), 5u);  // five short of the maximum
  EXPECT_EQ(scavenge_take(120, 130, 30, 60), 0u);  // already above it
  EXPECT_EQ(scavenge_take(120, 0, 30, 60), 90u);
  const glm::vec3 feet(0, 0, 0);
  const float in = 0.0254f;
  EXPECT_TRUE(over_pickup(feet, {36 * in, 0, -36 * in}));
  EXPECT_FALSE(over_pickup(feet, {37 * in, 0, 0}));
  EXPECT_TRUE(over_pickup(feet, {0, 17 * in, 0}));   // lying a little above the feet
  EXPECT_FALSE(over_pickup(feet, {0, 19 * in, 0}));
  EXPECT_TRUE(over_pickup(feet, {0, -87 * in, 0}));  // far below, on a lower floor's edge
  EXPECT_FALSE(over_pickup(feet, {0, -89 * in, 0}));
}

TEST(Pickups, BoxesSpecsAndToss) {
  EXPECT_FLOAT_EQ(pickup_box_half_length(4), 0.1524f);  // pistol: a 12-inch box
  EXPECT_FLOAT_EQ(pickup_box_half_length(2), 0.3048f);  // sub-machine gun: 24 inches
  EXPECT_FLOAT_EQ(pickup_box_half_length(0), 0.4572f);  // anything else: 36 inches
  EXPECT_EQ(spec_weapon_name("m16_mp:acog+silencer"), "m16_mp");
  EXPECT_EQ(spec_weapon_name("beretta_mp"), "beretta_mp");
  // Facing -z with no spread: 10 in/s forward and 10 in/s up on top of the pawn's motion.
  const glm::vec3 v = drop_velocity({1, 0, 0}, 0.0f, 0, 0, 0);
  EXPECT_NEAR(v.x, 1.0f, 1e-6f);
  EXPECT_NEAR(v.y, 0.254f, 1e-6f);
  EXPECT_NEAR(v.z, -0.254f, 1e-6f);
  const glm::vec3 w = drop_velocity({0, 0, 0}, 0.0f, -1, -1, 0.5f);
  EXPECT_NEAR(w.x, -2.54f, 1e-5f);
  EXPECT_NEAR(w.y, 0.127f, 1e-6f);
}

}  // namespace
}  // namespace pickups
