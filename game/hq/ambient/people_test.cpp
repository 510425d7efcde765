// The recruits' lanes and laps, their stepping through transitions and
// jumps, and the workers' idle choice.
#include "game/hq/ambient/people.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace hq::ambient {
namespace {

std::string lane_fixture() {
  // Lane 1 along +x: node 3 says prone, node 4 stand; a link 10 inches
  // beside the first leg halfway, one 50 inches off and one behind its start.
  return R"(
{ "targetname" "obstacle_lane_node1" "target" "n2" "origin" "0 0 0" }
{ "targetname" "n2" "target" "n3" "origin" "200 0 0" }
{ "targetname" "n3" "target" "n4" "origin" "400 0 0" "script_noteworthy" "prone" }
{ "targetname" "n4" "target" "n5" "origin" "600 0 0" "script_noteworthy" "stand" }
{ "targetname" "n5" "origin" "800 0 0" }
{ "classname" "node_negotiation_begin" "target" "l1e" "origin" "100 10 0" }
{ "targetname" "l1e" "origin" "120 10 0" }
{ "classname" "node_negotiation_begin" "target" "l2e" "origin" "100 50 0" }
{ "targetname" "l2e" "origin" "120 50 0" }
{ "classname" "node_negotiation_begin" "target" "l3e" "origin" "-20 0 0" }
{ "targetname" "l3e" "origin" "0 0 0" }
{ "classname" "node_negotiation_begin" "target" "nowhere" "origin" "0 0 0" }
{ "targetname" "obstacle_lane_node2" "target" "m2" "origin" "0 0 0" }
{ "targetname" "m2" "origin" "1 0 0" }
{ "targetname" "obstacle_lane_node3" "target" "obstacle_lane_node3" "origin" "0 0 0" }
)";
}

TEST(RecruitLanes, RouteWithLinksAndGaits) {
  const auto entities = drelk::parse_entity_string(lane_fixture());
  const auto links = collect_negotiation_links(entities);
  ASSERT_EQ(links.size(), 3u);
  const auto nodes = lane_nodes(entities, 1);
  ASSERT_TRUE(nodes);
  const auto route = recruit_route(*nodes, links);
  // n2 is preceded by the near link's two points; the lap closes at node 1.
  const std::pair<float, std::uint8_t> want[] = {
      {100, Jog}, {120, Jump}, {200, Jog}, {400, Jog}, {600, Crawl}, {800, Jog}, {0, Jog}};
  ASSERT_EQ(route.size(), std::size(want));
  for (std::size_t i = 0; i < route.size(); ++i) {
    EXPECT_NEAR(route[i].position.x, want[i].first * 0.0254f, 1e-4f) << i;
    EXPECT_EQ(route[i].gait, want[i].second) << i;
  }
  EXPECT_FALSE(lane_nodes(entities, 2));  // two nodes only
  EXPECT_FALSE(lane_nodes(entities, 4));  // no lane
}

TEST(RecruitLanes, ChainIsCutAt33Nodes) {
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "{ \"targetname\" \"" + (i == 0 ? std::string("obstacle_lane_node3") : "k" + std::to_string(i)) +
            "\" \"target\" \"k" + std::to_string(i + 1) + "\" \"origin\" \"" + std::to_string(i * 10) + " 0 0\" }\n";
  const auto nodes = lane_nodes(drelk::parse_entity_string(text), 3);
  ASSERT_TRUE(nodes);
  EXPECT_EQ(nodes->size(), 33u);
}

// Clips of known length: 1 s each, the jog with 100 inches of root motion.
std::optional<ClipFacts> facts(std::string_view key) {
  if (key == "pb_sprint") return std::nullopt;
  ClipFacts f;
  f.duration = 1;
  if (key == "combat_jog") f.root_speed = 100;
  return f;
}

TEST(RecruitStep, TransitionsAtProneAndJumpLegs) {
  RunnerMotion r;
  r.route = {{{1, 0, 0}, Jog}, {{2, 0, 0}, Crawl}, {{3, 0, 0}, Jog}, {{4, 0, 0}, Jump}, {{5, 0, 0}, Jog}};
  struct Arrival {
    std::string_view transition;
    float factor;
  };
  // Reaching each point and the transition it starts towards the next.
  const Arrival want[] = {{"pb_crouch2prone", 0.0f}, {"pb_prone2crouchrun", 0.4f}, {"", 0}, {"pb_runjump_land", 0.8f}};
  float now = 0;
  for (const Arrival& a : want) {
    const auto index = r.index;
    std::optional<RunnerStep> arrival;
    for (int frame = 0; frame < 10000 && r.index == index; ++frame, now += 0.05f) {
      r.transition_active = false;  // each leg is run at full pace here
      const RunnerStep step = recruit_step(r, now, 0.05f, 0, false, facts, {}, 0.5f);
      if (r.index != index) arrival = step;
    }
    ASSERT_TRUE(arrival) << index;
    EXPECT_FALSE(arrival->position);  // the arrival frame leaves the pose
    if (a.transition.empty()) {
      EXPECT_FALSE(arrival->anim) << index;
      continue;
    }
    ASSERT_TRUE(arrival->anim) << index;
    EXPECT_EQ(arrival->anim->key, a.transition);
    EXPECT_FLOAT_EQ(r.transition_factor, a.factor);
    EXPECT_NEAR(r.transition_until, now - 0.05f + 0.85f, 1e-3f);
  }
}

TEST(RecruitStep, JumpArcRestAndLap) {
  RunnerMotion r;
  r.route = {{{1, 0, 0}, Jump}};
  r.leg_start = {0, 0, 0};
  r.speed = 3.81f;  // the jump's fallback pace: half the leg in this frame
  r.t = 0.5f - 3.81f * 0.1f / 1.0f;
  const RunnerStep mid = recruit_step(r, 0, 0.1f, 0, false, facts, [](glm::vec3) { return 5.0f; }, 0);
  ASSERT_TRUE(mid.position);
  EXPECT_NEAR(mid.position->y, 0.762f, 1e-3f);  // no ground probe on a jump
  EXPECT_NEAR(mid.position->x, 0.5f, 1e-3f);
  // The end of the lap: back to the start, resting 4 to 8 s.
  r.t = 0.99f;
  recruit_step(r, 10, 0.1f, 0, false, facts, {}, 0.5f);
  EXPECT_EQ(r.index, 0u);
  EXPECT_FLOAT_EQ(r.start, 16);
  const RunnerStep resting = recruit_step(r, 12, 0.1f, 0, true, facts, {}, 0);
  ASSERT_TRUE(resting.anim);
  EXPECT_EQ(resting.anim->key, "");
  EXPECT_EQ(r.speed, 0.0f);
}

TEST(RecruitStep, PaceFollowsRootMotionUpToTheCap) {
  RunnerMotion r;
  r.route = {{{100, 0, 0}, Jog}, {{200, 0, 0}, Sprint}};
  for (int i = 0; i < 40; ++i) recruit_step(r, 0, 0.1f, 0, false, facts, {}, 0);
  EXPECT_NEAR(r.speed, 2.54f, 1e-3f);  // 100 in/s of root motion
  RunnerMotion s;
  s.route = {{{200, 0, 0}, Sprint}};
  for (int i = 0; i < 40; ++i) recruit_step(s, 0, 0.1f, 0, false, facts, {}, 0);
  EXPECT_NEAR(s.speed, 6.35f, 1e-3f);  // no sprint clip: the fallback pace
}

TEST(WorkerIdles, ChoiceOfClipAndRepeats) {
  struct Case {
    std::size_t count;
    float pick, index, repeat;
    std::size_t clip;
    std::uint32_t repeats;
  };
  const Case cases[] = {
      {1, 0.0f, 0.0f, 0.0f, 0, 2}, {1, 0.0f, 0.0f, 0.9f, 0, 3}, {2, 0.34f, 0.0f, 0.0f, 1, 1},
      {2, 0.35f, 0.0f, 0.2f, 0, 2}, {3, 0.1f, 0.99f, 0.0f, 2, 1}, {3, 0.1f, 0.0f, 0.0f, 1, 1},
  };
  for (const Case& c : cases) {
    const IdleChoice got = worker_idle_choice(c.count, c.pick, c.index, c.repeat);
    EXPECT_EQ(got.clip, c.clip) << c.count << " " << c.pick;
    EXPECT_EQ(got.repeats, c.repeats) << c.count << " " << c.pick;
  }
}

}  // namespace
}  // namespace hq::ambient
