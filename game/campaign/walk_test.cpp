/*
 * Tests the actor walk and the brush model systems. The walk tests call goal_walk_step directly
 * with LineNav, a made-up graph that counts its route searches, so no world is needed and time is
 * just a number passed in. The brush tests first check the table and trace text from hand-made
 * level records, then run campaign_brush_models on a real world with a level runner in it. There,
 * queued commands must be applied before the results are read.
 */
#include "game/campaign/walk.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/plugin.hpp"
#include "game/campaign/script.hpp"
#include "game/world/build_world.hpp"

namespace campaign::script {
namespace {

namespace lvl = lsc::level;

// A line of nodes one metre apart along x; a route is every node between.
struct LineNav {
  std::vector<glm::vec3> nodes;
  // Counts route calls, so that a test can tell a kept route from a repeated search.
  int routes = 0;
  // The returned functions hold a pointer to this object, so it must stay alive and in place while
  // they are used.
  WalkNav nav() {
    return {[this](glm::vec3 p) -> std::optional<std::uint32_t> {
              if (nodes.empty()) return std::nullopt;
              std::uint32_t best = 0;
              // Node 0 is the starting candidate and the comparison is strict, so at equal
              // distance the lower node wins.
              for (std::uint32_t i = 1; i < nodes.size(); ++i)
                if (glm::length(nodes[i] - p) < glm::length(nodes[best] - p)) best = i;
              return best;
            },
            [this](std::uint32_t a, std::uint32_t b) {
              ++routes;
              std::vector<std::uint32_t> out;
              // Counts up or down from a and stops only after b has been added, so both ends are
              // in the route: 0 to 4 gives five nodes, and equal ends give one. Breaking before
              // the step also keeps the unsigned index from going below 0.
              for (std::uint32_t i = a;; i = a < b ? i + 1 : i - 1) {
                out.push_back(i);
                if (i == b) break;
              }
              return out;
            },
            [this](std::uint32_t n) { return nodes[n]; }};
  }
};

LineNav line(int n) {
  LineNav l;
  for (int i = 0; i < n; ++i) l.nodes.push_back({float(i), 0, 0});
  return l;
}

TEST(ActorWalk, ArrivalAndWaypoints) {
  // The path and next fields hold the route length and node index expected after one call, not
  // values to start from.
  struct Case {
    const char* name;
    int nodes;
    glm::vec3 at, goal;
    bool arrived;
    std::size_t path;
    std::uint64_t next;
  };
  // Two traces show the two radii. At x 2.7 the last node, at 2, is 0.7 m away, more than 0.6096,
  // so next stays 0. In the shared-node case node 0 is 0.1 m away and is passed at once, but the
  // goal is about 0.906 m away, more than 0.8128, so the actor has not arrived.
  const Case cases[] = {
      // Nearer than 32 units to the goal and on its only node: standing from the first frame.
      {"goal within reach", 1, {0, 0, 0}, {0.5f, 0, 0}, true, 1, 1},
      // 0.7 m from the last node, but 1 m from the goal: it walks on to the goal.
      {"past the last node", 3, {2.7f, 0, 0}, {3.7f, 0, 0}, false, 1, 0},
      {"start and goal share a node", 3, {0.1f, 0, 0}, {0.2f, 0, 0.9f}, false, 1, 1},
      {"along the route", 5, {0, 0, 0}, {4, 0, 0}, false, 5, 1},
      {"far from any node's reach", 5, {-2, 0, 0}, {4, 0, 0}, false, 5, 0},
      // No route, the goal 0.7 m away: nearer than 32 units, so it stands.
      {"no node, goal within reach", 0, {0, 0, 0}, {0.7f, 0, 0}, true, 0, 0},
  };
  for (const Case& c : cases) {
    LineNav l = line(c.nodes);
    Goal g;
    g.goal = c.goal;
    const WalkStep step = goal_walk_step(g, c.at, l.nav(), 10.0f);
    EXPECT_EQ(step.arrived, c.arrived) << c.name;
    EXPECT_EQ(step.forward, c.arrived ? 0.0f : 1.0f) << c.name;
    EXPECT_EQ(g.path.size(), c.path) << c.name;
    EXPECT_EQ(g.next, c.next) << c.name;
    // Planning at 10.0 moves the next try to 11.0 in every case, including the one where no node
    // is found.
    EXPECT_FLOAT_EQ(g.replan_at, 11.0f) << c.name;
  }
}

TEST(ActorWalk, FacesTheWaypointInEngineYaw) {
  // Yaw 0 faces -z; the walker turns toward the waypoint.
  const std::pair<glm::vec3, float> cases[] = {
      {{0, 0, -5}, 0.0f}, {{-5, 0, 0}, 1.5707964f}, {{5, 0, 0}, -1.5707964f}, {{0, 0, 5}, 3.1415927f}};
  for (const auto& [goal, yaw] : cases) {
    // With nearest returning nothing, path stays empty and the waypoint is the goal, so the yaw
    // depends on the goal's direction alone.
    LineNav none;  // no graph nodes: straight at the goal
    Goal g;
    g.goal = goal;
    const WalkStep step = goal_walk_step(g, {0, 0, 0}, none.nav(), 0.0f);
    ASSERT_TRUE(step.yaw);
    // The difference is taken modulo a full turn because the same heading can come out as plus or
    // minus pi: straight back along +z, the negated zero in x makes atan2 return -pi where the
    // table has +pi.
    EXPECT_NEAR(std::remainder(*step.yaw - yaw, 6.2831853f), 0.0f, 1e-5f);
    EXPECT_TRUE(g.path.empty());
  }
}

TEST(ActorWalk, ReplansOnceASecondWhileNoPathIsFound) {
  LineNav l = line(3);
  WalkNav nav = l.nav();
  // Replaces only the route function; nearest still finds nodes, so each planning attempt gets as
  // far as a search that fails.
  nav.route = [&](std::uint32_t, std::uint32_t) {
    ++l.routes;
    return std::vector<std::uint32_t>{};
  };
  Goal g;
  g.goal = {2, 0, 0};
  // Searches run at 0.0, 1.0 and 2.0. The calls at 0.5, 0.99 and 1.5 fall before replan_at, and
  // the one at exactly 1.0 counts because the comparison includes equality.
  for (float now : {0.0f, 0.5f, 0.99f, 1.0f, 1.5f, 2.0f}) goal_walk_step(g, {0, 0, 0}, nav, now);
  EXPECT_EQ(l.routes, 3);
  // A path stays once found: no more planning.
  LineNav ok = line(3);
  Goal h;
  h.goal = {2, 0, 0};
  // Starting at x -3 keeps the walker out of reach of node 0, so the route is still wholly ahead
  // of it at each call; even at 1.0 and 2.0, when replanning would be due, the non-empty path
  // prevents it.
  for (float now : {0.0f, 1.0f, 2.0f}) goal_walk_step(h, {-3, 0, 0}, ok.nav(), now);
  EXPECT_EQ(ok.routes, 1);
}

lvl::LevelEntity brush(std::uint64_t id, std::string model, lvl::Vec3 origin) {
  lvl::LevelEntity e;
  e.id = id;
  e.classname = "script_brushmodel";
  e.model = std::move(model);
  e.origin = origin;
  return e;
}

TEST(BrushModels, TableOfNumberedModels) {
  lvl::LevelState level;
  // Only two numbers come out of seven records. "*12" appears twice and yields one entry, "*+7" is
  // read as 7, and the bare star, the negative number, the trailing letter and the name without a
  // star are all skipped.
  level.entities = {brush(1, "*12", {0, 0, 64}), brush(2, "*+7", {}), brush(3, "*", {}), brush(4, "*-3", {}),
                    brush(5, "*12a", {}), brush(6, "crate", {}), brush(7, "*12", {0, 0, 128})};
  level.entities[1].hidden = true;
  level.entities[1].solid = false;
  const auto table = brush_table(level);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.at(12).origin, (lvl::Vec3{0, 0, 128}));  // the later record wins
  EXPECT_EQ(table.at(7).visibility, eng::Visibility::Hidden);
  EXPECT_FALSE(table.at(7).solid);
  // The trace lists the records of exactly "*N".
  const auto ents = level_brush_entities(level, 12);
  // Both "*12" records are listed, in level order, although the table keeps only the second.
  ASSERT_EQ(ents.size(), 2u);
  EXPECT_EQ(ents[0].id, 1u);
  // The list is empty because the record behind entry 7 is written "*+7", which is not the exact
  // text "*7".
  EXPECT_EQ(brush_trace_line(7, table, 3, level_brush_entities(level, 7)),
            "brush *7: level Some(origin (0, 0, 0), angles (0, 0, 0), hidden, not solid), parts 3, ents []");
  EXPECT_EQ(brush_trace_line(9, table, 0, {}), "brush *9: level None, parts 0, ents []");
}

TEST(BrushModels, PartsFollowTheirRecords) {
  eng::World world;
  world.init_resource<ScriptRunnerState>();
  auto& host = world.resource_mut<ScriptRunnerState>();
  host.runner = std::make_unique<LevelRunner>(0.0f, true);
  lvl::LevelState& level = host.runner->level;
  level.entities = {brush(1, "*12", {0, 0, 64}), brush(2, "*3", {0, 0, 0})};
  // The middle angle turns about the up axis: 90 degrees gives a quaternion y of about 0.707 in
  // size, clear of the 0.5 checked below.
  level.entities[1].angles = {0, 90, 0};
  const eng::physics::Collider box{eng::physics::Shape::box({1, 1, 1})};
  // Two parts share number 12, one with visibility and a collider and one with neither, to show
  // that one record drives all its parts and that the missing components are tolerated.
  const eng::Entity a = world.spawn(world::ScriptBrushPart{12}, eng::Transform{}, eng::Visibility::Inherited, box);
  const eng::Entity b = world.spawn(world::ScriptBrushPart{12}, eng::Transform{});
  const eng::Entity turned = world.spawn(world::ScriptBrushPart{3}, eng::Transform{}, box);
  const eng::Entity other = world.spawn(world::ScriptBrushPart{5}, eng::Transform::from_xyz(1, 2, 3));
  campaign_brush_models(world);
  // The collider switch shows up as an added or removed component, so pending commands are applied
  // before each round of checks.
  world.apply_commands();
  // The level's up axis is z and the engine's is y: 64 units times 0.0254 m is 1.6256 m.
  EXPECT_NEAR(world.get<eng::Transform>(a)->translation.y, 1.6256f, 1e-5f);
  EXPECT_NEAR(world.get<eng::Transform>(b)->translation.y, 1.6256f, 1e-5f);
  EXPECT_GT(std::abs(world.get<eng::Transform>(turned)->rotation.y), 0.5f);  // turned about up
  // No record has number 5, so this part keeps the transform it was spawned with.
  EXPECT_EQ(world.get<eng::Transform>(other)->translation, glm::vec3(1, 2, 3));
  EXPECT_FALSE(world.has<eng::physics::ColliderDisabled>(a));

  // Hidden and not solid: the collider is switched off once, and on again when solid.
  auto& rec = world.resource_mut<ScriptRunnerState>().runner->level.entities[0];
  rec.hidden = true;
  rec.solid = false;
  campaign_brush_models(world);
  world.apply_commands();
  EXPECT_EQ(*world.get<eng::Visibility>(a), eng::Visibility::Hidden);
  EXPECT_TRUE(world.has<eng::physics::ColliderDisabled>(a));
  EXPECT_FALSE(world.has<eng::physics::ColliderDisabled>(b));  // no collider, nothing to switch
  // Only solid is changed back and the record stays hidden, so the last check shows that the
  // collider follows solid and not visibility.
  world.resource_mut<ScriptRunnerState>().runner->level.entities[0].solid = true;
  campaign_brush_models(world);
  world.apply_commands();
  EXPECT_FALSE(world.has<eng::physics::ColliderDisabled>(a));
}

}  // namespace
}  // namespace campaign::script
