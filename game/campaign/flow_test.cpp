#include "game/campaign/flow.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace campaign {
namespace {

constexpr float kInch = 0.0254f;

// Engine metres of a point in the level's inches.
glm::vec3 at(float x, float y, float z) { return {x * kInch, z * kInch, -y * kInch}; }

Campaign seven_waypoints() {
  Campaign c;
  c.level_actors = false;
  MissionObjective o{"OBJ", "Walk", {}};
  for (int i = 0; i < 7; ++i) o.waypoints.push_back({1000.0f * i, 0, 0});
  c.mission.objectives = {o, MissionObjective{"OBJ2", "Last", {{0, 5000, 0}}}};
  return c;
}

TEST(CampaignObjectives, Waypoints) {
  struct Case {
    const char* name;
    glm::vec3 player;
    std::size_t waypoint;
    std::size_t objective;
  };
  const Case cases[] = {
      {"nowhere near", at(500, 500, 0), 0, 0},
      {"third within reach, corner cut", at(2000 + 219, 0, 0), 3, 0},
      {"just out of reach", at(2000 + 220, 0, 0), 0, 0},
      {"160 below is out", at(2000, 0, -160), 0, 0},
      {"159.9 below counts", at(2000, 0, -159.9f), 3, 0},
      {"the last waypoint ends the objective", at(6000, 0, 0), 0, 1},
  };
  for (const Case& c : cases) {
    Campaign m = seven_waypoints();
    const auto lines = objectives_step(m, c.player, 220, 3);
    EXPECT_EQ(m.waypoint, c.waypoint) << c.name;
    EXPECT_EQ(m.objective, c.objective) << c.name;
    EXPECT_EQ(m.state, MissionState::Playing) << c.name;
    if (c.objective == 1) {
      EXPECT_EQ(lines, (std::vector<std::string>{"campaign: objective 1 done"})) << c.name;
    }
  }
}

TEST(CampaignObjectives, TheLastObjectiveCompletesTheMission) {
  Campaign m = seven_waypoints();
  objectives_step(m, at(6000, 0, 0), 220, 3);
  const auto lines = objectives_step(m, at(0, 5000, 0), 220, 9);
  EXPECT_EQ(lines, (std::vector<std::string>{"campaign: objective 2 done", "campaign: mission complete"}));
  EXPECT_EQ(m.state, MissionState::Complete);
  EXPECT_EQ(m.end_time, 9.0f);
}

TEST(CampaignObjectives, ScriptedMissionsAndEndedOnesDoNotAdvance) {
  Campaign scripted = seven_waypoints();
  scripted.level_actors = true;
  objectives_step(scripted, at(6000, 0, 0), 220, 3);
  EXPECT_EQ(scripted.objective, 0u);
  Campaign failed = seven_waypoints();
  failed.state = MissionState::Failed;
  objectives_step(failed, at(6000, 0, 0), 220, 3);
  EXPECT_EQ(failed.objective, 0u);
  Campaign none;
  none.level_actors = false;
  EXPECT_TRUE(objectives_step(none, at(0, 0, 0), 220, 3).empty());
  EXPECT_EQ(none.state, MissionState::Playing);
}

TEST(CampaignStart, PoseChoice) {
  Mission from_map, own;
  own.start = {1, 2, 3, 45};
  const std::pair<std::array<float, 3>, float> map_start{{10, 20, 30}, 90};
  const CampaignStartOverride over{{7, 8, 9, 10}};
  EXPECT_EQ(mission_start_pose(from_map, nullptr, map_start), (std::array<float, 4>{10, 20, 30, 90}));
  EXPECT_EQ(mission_start_pose(own, nullptr, map_start), (std::array<float, 4>{1, 2, 3, 45}));
  EXPECT_EQ(mission_start_pose(own, &over, map_start), (std::array<float, 4>{7, 8, 9, 10}));
  EXPECT_EQ(mission_start_pose(from_map, nullptr, std::nullopt), (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(CampaignStart, SpawnPoints) {
  const std::vector<std::vector<std::pair<std::string, std::string>>> ents = {
      {{"classname", "Actor_Axis_Rifle"}, {"origin", "100 0 0"}},
      {{"classname", "actor"}, {"origin", "1 1 1"}},
      {{"classname", "actor_ally"}},
      {{"classname", "script_origin"}, {"origin", "5 5 5"}},
      {{"classname", "actor_ally_smg"}, {"origin", "0 -100 8"}},
  };
  const auto points = mission_spawn_points({100, 200, 10, 90}, ents);
  ASSERT_EQ(points.size(), 15u);
  for (std::size_t k = 0; k < 13; ++k) {
    EXPECT_EQ(static_cast<std::size_t>(points[k].kind), k);
    EXPECT_FLOAT_EQ(points[k].position.x, 2.54f);
    EXPECT_FLOAT_EQ(points[k].position.y, 0.254f);
    EXPECT_FLOAT_EQ(points[k].position.z, -5.08f);
    EXPECT_FLOAT_EQ(points[k].yaw, 0.0f);
  }
  EXPECT_EQ(static_cast<int>(points[13].kind), 10);
  EXPECT_FLOAT_EQ(points[13].position.x, 2.54f);
  EXPECT_FLOAT_EQ(points[14].position.z, 2.54f);
  EXPECT_FLOAT_EQ(points[14].yaw, 0.0f);
}

}  // namespace
}  // namespace campaign

namespace campaign {
namespace {

TEST(CampaignHandOver, NextMission) {
  const std::vector<Mission> table = parse_mission_table("sp_a\tA\t1\t\t\t\t\t\nsp_b\tB\t1\t\t\t\t\t\n").missions;
  struct Case {
    const char* name;
    MissionState state;
    std::optional<std::string> next_level;
    const char* want;
  };
  const Case cases[] = {
      {"won, next in the table", MissionState::Complete, "SP_B", "sp_b"},
      {"won, next not in the table", MissionState::Complete, "sp_gone", nullptr},
      {"won without a next level", MissionState::Complete, std::nullopt, nullptr},
      {"still played", MissionState::Playing, "sp_b", nullptr},
      {"failed", MissionState::Failed, "sp_b", "sp_b"},
  };
  for (const Case& c : cases) {
    Campaign m;
    m.state = c.state;
    m.next_level = c.next_level;
    const Mission* got = next_mission(m, table);
    if (c.want) {
      ASSERT_NE(got, nullptr) << c.name;
      EXPECT_EQ(got->level, c.want) << c.name;
    } else {
      EXPECT_EQ(got, nullptr) << c.name;
    }
  }
}

}  // namespace
}  // namespace campaign
