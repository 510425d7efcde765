/*
 * Checks target choice and knife chance as plain functions, without a world.
 */
#include "game/bots/melee.hpp"

#include <gtest/gtest.h>

namespace bots {
namespace {

TEST(Melee, WhoIsAheadAndHowLikelyTheKnifeIs) {
  struct Case {
    glm::vec3 enemy;
    bool visible;
    bool found;
  } cases[] = {
      {{0, 0, -2}, true, true},        // straight ahead
      {{1.3f, 0, -1.5f}, true, false}, // about 40 degrees off
      {{0, 1.2f, -2}, true, false},    // on a balcony
      {{0, 0, -2}, false, false},      // not in sight
      {{0, 0, 2}, true, false},        // behind
  };
  // Each case gets its own map with a single threat, so the result depends on that enemy alone.
  // The balcony one fails because 1.2 is above the 1.143 height limit.
  for (const Case& c : cases) {
    std::unordered_map<eng::Entity, ThreatMemory> threats;
    ThreatMemory t;
    t.pos = c.enemy;
    t.visible = c.visible;
    t.spotted = 1;
    threats[eng::Entity{3, 0}] = t;
    auto d = nearest_enemy_ahead(threats, glm::vec3(0.0f), {0, 0, -1});
    EXPECT_EQ(d.has_value(), c.found) << c.enemy.x << "," << c.enemy.y << "," << c.enemy.z;
  }
  // Far with full skill is 0.15 + 0.25, near is 0.55 + 0.35, and an unready gun ignores skill.
  EXPECT_NEAR(melee_chance(2.0f, true, 1.0f), 0.4f, 1e-6f);
  EXPECT_NEAR(melee_chance(1.5f, true, 1.0f), 0.9f, 1e-6f);
  EXPECT_NEAR(melee_chance(2.5f, false, 0.0f), 0.9f, 1e-6f);
}

}  // namespace
}  // namespace bots
