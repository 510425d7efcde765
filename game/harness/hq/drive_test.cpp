// The hub's driver: its obstacle walk and its aim at the base's targets
// (its fire goes through the player's input: the hub's filter's test).
#include "game/harness/hq/drive.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drelk/entity/entity.hpp"

namespace harness::hq {
namespace {

using Ent = drelk::MapEntity;

// Brush model 1 is a 64-inch cube from the origin; 2 a thin board.
std::vector<::hq::base::Box> boxes() { return {::hq::base::Box{}, ::hq::base::Box{{0, 0, 0}, {64, 64, 64}}, ::hq::base::Box{{-2, -16, 0}, {2, 16, 48}}}; }

// A target board at x with its hinge entity.
std::vector<Ent> target(const char* kind, const char* name, float x) {
  const std::string hinge = std::string("hinge_") + name + std::to_string(static_cast<int>(x));
  Ent board{{"classname", "script_brushmodel"}, {"model", "*2"}, {"script_noteworthy", kind},
            {"targetname", name}, {"target", hinge}, {"origin", std::to_string(x) + " 0 0"}};
  Ent pivot{{"classname", "script_origin"}, {"targetname", hinge}, {"origin", std::to_string(x) + " 0 0"}};
  return {board, pivot};
}

TEST(HubDriver, ObstacleWalkAndAim) {
  const std::pair<float, const char*> walk[] = {{8, "obstacle_course_start"},  {9.6f, "start_course"},
                                                {11.1f, "obstacleTraining_mantle"}, {15.6f, "obstacle_course_end"},
                                                {17.1f, "obstacle_course_start"}, {100, "obstacle_course_start"}};
  for (const auto& [t, want] : walk) EXPECT_STREQ(obstacle_trigger_at(t), want) << t;
  const glm::vec3 spot = trigger_spot(::hq::base::Box{{0, 0, 10}, {64, 32, 20}});
  EXPECT_NEAR(spot.x, 32 * 0.0254f, 1e-6);
  EXPECT_NEAR(spot.y, 10 * 0.0254f, 1e-6);
  EXPECT_NEAR(spot.z, -16 * 0.0254f, 1e-6);
  EXPECT_EQ(drive_mode_from("obstacle"), DriveMode::Obstacle);
  EXPECT_EQ(drive_mode_from("deck"), DriveMode::Deck);
  EXPECT_EQ(drive_mode_from("1"), DriveMode::Range);

  std::vector<Ent> ents;
  for (auto& e : target("rifle_target_dummy", "r", 100)) ents.push_back(e);
  for (auto& e : target("rifle_target_dummy", "r", 200)) ents.push_back(e);
  for (auto& e : target("deck_target", "friendly", 50)) ents.push_back(e);
  ::hq::base::Base b = ::hq::base::base_from_entities(ents, boxes(), true);
  for (auto& t : b.targets) t.raise = 1;
  const auto aim = hqrun_aim_point(b, DriveMode::Range, {0, 1.5f, 0});
  ASSERT_TRUE(aim);
  EXPECT_NEAR(aim->x, 2.54f, 1e-4);  // the nearer dummy
  EXPECT_NEAR(aim->y, 24 * 0.0254f + 0.2032f, 1e-4);
  EXPECT_FALSE(hqrun_aim_point(b, DriveMode::Deck, {0, 1.5f, 0}));  // only a friendly: nothing to aim at
  const auto [yaw, pitch] = look_at_angles({0, 0, 0}, {0, 0, -1});
  EXPECT_NEAR(yaw, 0, 1e-6);
  EXPECT_NEAR(pitch, 0, 1e-6);
  EXPECT_NEAR(look_at_angles({0, 0, 0}, {-1, 0, 0}).first, 1.5707964f, 1e-6);
  EXPECT_EQ(drive_run_text(b), "idle");
}

}  // namespace
}  // namespace harness::hq
