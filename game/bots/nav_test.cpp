// The navigation graph on generated box maps and on the sample map.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/nav.hpp"
#include "game/collision/brush_collision.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/records.hpp"
#include "testing/nav/generated_map.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace bots::nav {
namespace {

namespace ph = eng::physics;
using testing::nav::BoxMap;

constexpr float in(float inches) { return inches * kInch; }

NavGraph build(BoxMap& m, std::vector<glm::vec3> spawns) {
  NavProbe probe{&m.world(), {}, {}};
  return nav_build_graph(probe, spawns);
}

// A floor slab 40 x 40 cells around the origin with its top at y = 0.
void floor(BoxMap& m, float half = 16.0f) { m.box({-half, -0.5f, -half}, {half, 0.0f, half}); }

const NavLink* link_between(const NavGraph& g, std::uint32_t a, std::uint32_t b) {
  for (const NavLink& l : g.nodes[a].links)
    if (l.to == b) return &l;
  return nullptr;
}

TEST(NavFloor, ProbeReachAndRetries) {
  BoxMap m;
  floor(m);
  // 30 in above the floor is found, 120 in above is not (the probe reaches 110 in down).
  auto f = nav_floor_below(m.world(), 0.4f, 0.4f, in(30));
  ASSERT_TRUE(f);
  EXPECT_NEAR(*f, 0.0f, 1e-3f);
  EXPECT_FALSE(nav_floor_below(m.world(), 0.4f, 0.4f, in(120)));
  // A thick ceiling slab over the floor: casts from 38 in and 20 in start
  // inside it, the one from 6 in finds the floor.
  BoxMap roofed;
  floor(roofed);
  roofed.box({-2, in(15), -2}, {2, in(60), 2});
  auto under = nav_floor_below(roofed.world(), 0.0f, 0.0f, 0.0f);
  ASSERT_TRUE(under);
  EXPECT_NEAR(*under, 0.0f, 1e-3f);
}

TEST(NavFloor, SteepnessLimit) {
  struct Case {
    float normal_y;
    bool floor;
  };
  for (Case c : {Case{0.69f, false}, Case{0.71f, true}, Case{1.0f, true}}) {
    BoxMap m;
    m.tilted_box({0, -1.0f, 0}, {3, 1, 3}, std::acos(c.normal_y));
    EXPECT_EQ(nav_floor_below(m.world(), 0.0f, 0.0f, 0.0f).has_value(), c.floor) << c.normal_y;
  }
}

TEST(NavGraphBuild, OpenFloorGridWithLinksBothWays) {
  BoxMap m;
  floor(m, 4.0f);  // 8 m square: cells -4..4 reach the slab's edge
  NavGraph g = build(m, {{0.1f, 0.2f, 0.1f}});
  ASSERT_FALSE(g.nodes.empty());
  for (const NavNode& n : g.nodes) {
    EXPECT_NEAR(n.pos.y, 0.0f, 1e-3f);
    const CellKey c = nav_cell_of(n.pos);
    EXPECT_FLOAT_EQ(n.pos.x, float(c.x) * kCell);
    EXPECT_FLOAT_EQ(n.pos.z, float(c.z) * kCell);
    EXPECT_FALSE(n.crouch_only);
    EXPECT_FLOAT_EQ(n.openness, 1.0f);  // nothing at body height
  }
  // Cells whose centres lie over the slab (|x| <= 4 m): -4..4 in both axes.
  EXPECT_EQ(g.nodes.size(), 81u);
  auto a = nav_node_at_cell(g, 0, 0, 0.0f);
  auto b = nav_node_at_cell(g, 1, 0, 0.0f);
  ASSERT_TRUE(a && b);
  const NavLink* ab = link_between(g, *a, *b);
  ASSERT_NE(ab, nullptr);
  EXPECT_NEAR(ab->cost, kCell, 1e-4f);  // width class 2: no penalty
  EXPECT_NE(link_between(g, *b, *a), nullptr);
  auto reach = nav_reachable_from(g, *a);
  EXPECT_EQ(std::count(reach.begin(), reach.end(), true), 81);
}

TEST(NavGraphBuild, NoLinkThroughAWall) {
  BoxMap m;
  floor(m, 6.0f);
  m.box({2.0f, 0.0f, -6.0f}, {2.3f, 3.0f, 6.0f});  // wall across the whole floor
  NavGraph g = build(m, {{0.0f, 0.1f, 0.0f}, {4.0f, 0.1f, 0.0f}});
  auto left = nav_nearest_node(g, {0.0f, 0.0f, 0.0f});
  auto right = nav_nearest_node(g, {4.0f, 0.0f, 0.0f});
  ASSERT_TRUE(left && right);
  for (std::uint32_t i = 0; i < g.nodes.size(); ++i)
    for (const NavLink& l : g.nodes[i].links) {
      const float x0 = g.nodes[i].pos.x, x1 = g.nodes[l.to].pos.x;
      EXPECT_FALSE((x0 < 2.0f && x1 > 2.3f) || (x1 < 2.0f && x0 > 2.3f)) << i << " -> " << l.to;
    }
  EXPECT_FALSE(nav_reachable_from(g, *left)[*right]);
  // Nothing stands inside the wall or within a body's radius of it.
  for (const NavNode& n : g.nodes) EXPECT_FALSE(n.pos.x > 2.0f - in(14) && n.pos.x < 2.3f + in(14));
  // Width class shrinks next to the wall.
  auto near_wall = nav_node_at_cell(g, 2, 0, 0.0f);  // x = 1.63 m, 0.37 m from the wall
  ASSERT_TRUE(near_wall);
  EXPECT_EQ(g.nodes[*near_wall].width_class, 0);
}

TEST(NavGraphBuild, StepsWalkJumpsCostMore) {
  struct Case {
    float step_in;
    bool linked_up;
    bool jump;
  };
  for (Case c : {Case{17, true, false}, Case{19, true, true}, Case{37, true, true}, Case{40, false, false}}) {
    BoxMap m;
    floor(m, 4.0f);
    m.box({kCell * 0.5f, 0.0f, -4.0f}, {4.0f, in(c.step_in), 4.0f});  // a raised floor from cell 1 on
    NavGraph g = build(m, {{0.0f, 0.1f, 0.0f}});
    auto low = nav_node_at_cell(g, 0, 0, 0.0f);
    ASSERT_TRUE(low);
    auto high = nav_node_at_cell(g, 1, 0, in(c.step_in));
    if (!c.linked_up) {
      EXPECT_TRUE(!high || !link_between(g, *low, *high)) << c.step_in;
      continue;
    }
    ASSERT_TRUE(high) << c.step_in;
    const NavLink* up = link_between(g, *low, *high);
    ASSERT_NE(up, nullptr) << c.step_in;
    EXPECT_EQ(up->jump, c.jump) << c.step_in;
    const float dist = glm::distance(g.nodes[*low].pos, g.nodes[*high].pos);
    EXPECT_NEAR(up->cost, dist + (c.jump ? in(400) : 0.0f), 1e-3f) << c.step_in;
    // The drop back down is an ordinary link.
    const NavLink* down = link_between(g, *high, *low);
    ASSERT_NE(down, nullptr);
    EXPECT_FALSE(down->jump);
  }
}

TEST(NavGraphBuild, CrouchOnlyNodesCostDouble) {
  BoxMap m;
  floor(m, 4.0f);
  // A narrow tunnel at cells x = 2..4: roof at 60 in, side walls 14.5 in
  // from the centre line, so a body fits but only crouched and narrow.
  m.box({kCell * 1.5f, in(60), -1.0f}, {4.0f, in(80), 1.0f});
  m.box({kCell * 1.5f, 0.0f, -1.0f}, {4.0f, in(60), -in(15)});
  m.box({kCell * 1.5f, 0.0f, in(15)}, {4.0f, in(60), 1.0f});
  NavGraph g = build(m, {{0.0f, 0.1f, 0.0f}});
  auto a = nav_node_at_cell(g, 1, 0, 0.0f);
  auto t = nav_node_at_cell(g, 2, 0, 0.0f);
  ASSERT_TRUE(a && t);
  EXPECT_TRUE(g.nodes[*t].crouch_only);
  EXPECT_EQ(g.nodes[*t].width_class, 0);
  const NavLink* l = link_between(g, *a, *t);
  ASSERT_NE(l, nullptr);
  EXPECT_NEAR(l->cost, 2.0f * kCell + in(14), 1e-3f);
}

TEST(NavGraphQueries, CellReuseAndNearest) {
  NavGraph g;
  auto put = [&](glm::vec3 p) {
    const auto i = static_cast<std::uint32_t>(g.nodes.size());
    g.nodes.push_back(NavNode{{}, p});
    g.cells[nav_cell_of(p)].push_back(i);
    return i;
  };
  put({0, 0, 0});
  EXPECT_EQ(nav_node_at_cell(g, 0, 0, in(20)), 0u);  // within 24 in: the same node
  EXPECT_FALSE(nav_node_at_cell(g, 0, 0, in(25)));   // 25 in: a node of its own
  EXPECT_FALSE(nav_node_at_cell(g, 0, 0, in(24)));   // strictly less than 24 in
  // Nearest: 80 in above the only node finds nothing, 30 in above finds it.
  EXPECT_FALSE(nav_nearest_node(g, {0, in(80), 0}));
  EXPECT_EQ(nav_nearest_node(g, {0, in(30), 0}), 0u);
  // Two equal scores in ring 1: the first in ring order wins (x offset -1 first).
  put({-kCell, 0, 0});
  put({kCell, 0, 0});
  EXPECT_EQ(nav_nearest_node(g, {0, in(80), 0}), std::nullopt);
  g.nodes[0].pos.y = 10.0f;  // take the centre node out of reach
  EXPECT_EQ(nav_nearest_node(g, {0, 0, 0}), 1u);
  // Within: height gap under 120 in and the radius included.
  auto within = nav_nodes_within(g, {0, 0, 0}, kCell);
  EXPECT_EQ(within, (std::vector<std::uint32_t>{1, 2}));
  // Cell of a point: halves away from zero, NaN to 0.
  EXPECT_EQ(nav_cell_of({kCell * 0.5f + 1e-4f, 0, -kCell * 1.5f - 1e-4f}), (CellKey{1, -2}));
  EXPECT_EQ(nav_cell_of({NAN, 0, 1e30f}), (CellKey{0, 2147483647}));
}

TEST(NavGraphBuild, GeneratedRoomsAreOneConnectedGraph) {
  auto map = testing::nav::generate_rooms(3, 8.0f);
  NavProbe probe{map.world.get(), {}, {}};
  NavGraph g = nav_build_graph(probe, map.spawns);
  ASSERT_GT(g.nodes.size(), 200u);
  std::set<std::pair<std::int32_t, std::int32_t>> seen_floor;
  auto first = nav_nearest_node(g, map.spawns[0]);
  ASSERT_TRUE(first);
  auto reach = nav_reachable_from(g, *first);
  for (const glm::vec3& s : map.spawns) {
    auto n = nav_nearest_node(g, s);
    ASSERT_TRUE(n);
    EXPECT_TRUE(reach[*n]);
  }
  // Platforms are reached by their stairs, and no node stands in a wall.
  bool high = false;
  for (const NavNode& n : g.nodes) {
    high = high || n.pos.y > in(40);
    EXPECT_FALSE(map.world->any_overlap(ph::Shape::sphere(0.1f), ph::Pose{n.pos + glm::vec3(0, 1.0f, 0)}));
  }
  EXPECT_TRUE(high);
}

TEST(NavGraphBuild, MantleLinkOntoALedge) {
  BoxMap m;
  floor(m, 4.0f);
  // A 40 in ledge on the mantle layer and the world layer.
  const auto e = m.box({1.2f, 0.0f, -4.0f}, {4.0f, in(40), 4.0f}, 0x2 | 0x10);
  NavProbe probe{&m.world(), {e}, {{{1.2f, 0.0f, -4.0f}, {4.0f, in(40), 4.0f}}}};
  NavGraph g = nav_build_graph(probe, std::vector<glm::vec3>{{0.0f, 0.1f, 0.0f}});
  const NavCounts counts = nav_link_counts(g);
  EXPECT_GT(counts.mantles, 0u);
  bool up = false;
  for (const NavNode& n : g.nodes)
    for (const NavLink& l : n.links)
      if (l.mantle) {
        EXPECT_NEAR(g.nodes[l.to].pos.y, in(40), 1e-3f);
        EXPECT_LT(n.pos.y, 0.1f);
        up = true;
        // No second mantle link to the same node.
        EXPECT_EQ(std::count_if(n.links.begin(), n.links.end(), [&](const NavLink& o) { return o.to == l.to; }), 1);
      }
  EXPECT_TRUE(up);
}

// The sample map: its clip map's collision, its spawn points.
class SampleMap : public ::testing::Test {
 protected:
  void SetUp() override {
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    auto zone = drelk::drelk_read_zone(sample_install::map_zone_image());
    ASSERT_TRUE(zone);
    for (const auto& a : zone->assets)
      if (const auto* clip = drelk::asset_if<drelk::ClipMapAsset>(&a.value)) {
        auto commands = app.world().commands();
        collision::build_brush_collision(commands, *clip);
      }
    for (const auto& ent : world::map_entities(*zone))
      if (auto s = content::spawn_point_from_entity(ent)) info.spawn_points.push_back(*s);
    app.world().apply_commands();
    app.update();
  }
  eng::App app;
  world::MapInfo info;
};

TEST_F(SampleMap, GraphCoversTheYardAndJoinsTheSpawns) {
  ASSERT_GE(info.spawn_points.size(), 4u);
  NavSnapshot snap = nav_snapshot_colliders(app.world());
  NavProbe probe{snap.world.get(), snap.mantle_surfaces, snap.mantle_boxes};
  std::vector<glm::vec3> spawns;
  for (const auto& s : info.spawn_points) spawns.push_back(s.position);
  NavGraph g = nav_build_graph(probe, spawns);
  // The yard is 960 in square: about 30 x 30 cells, less the box and the walls' margins.
  EXPECT_GT(g.nodes.size(), 500u);
  EXPECT_LT(g.nodes.size(), 1000u);
  auto first = nav_nearest_node(g, spawns[0]);
  ASSERT_TRUE(first);
  auto reach = nav_reachable_from(g, *first);
  for (const glm::vec3& s : spawns) {
    auto n = nav_nearest_node(g, s);
    ASSERT_TRUE(n);
    EXPECT_TRUE(reach[*n]);
  }
  for (const NavNode& n : g.nodes) {
    EXPECT_LT(std::abs(n.pos.x), in(480 - 14));
    EXPECT_LT(std::abs(n.pos.z), in(480 - 14));
  }
}

TEST_F(SampleMap, BuildRunsOnABackgroundTaskAndIsHandedOver) {
  app.add_plugin<eng::TaskPoolPlugin>();
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
  app.add_systems(eng::Update, {build_nav_graph});
  app.update();
  EXPECT_FALSE(app.world().has_resource<NavGraph>());  // no map information yet
  app.insert_resource(info);
  app.update();
  // The frame that starts the build does not end with a graph.
  EXPECT_FALSE(app.world().has_resource<NavGraph>());
  for (int i = 0; i < 2000 && !app.world().has_resource<NavGraph>(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    app.update();
  }
  ASSERT_TRUE(app.world().has_resource<NavGraph>());
  const auto& g = app.world().resource<NavGraph>();
  EXPECT_GT(g.nodes.size(), 500u);
  const auto& shared = app.world().resource<NavCollision>();
  ASSERT_TRUE(shared.graph && shared.world);
  EXPECT_EQ(shared.graph->nodes.size(), g.nodes.size());
  EXPECT_EQ(shared.graph->generation, g.generation);
  // Leaving the map removes it; the next map builds a graph of a new generation.
  const std::uint64_t old = g.generation;
  nav_clear(app.world());
  app.world().apply_commands();
  EXPECT_FALSE(app.world().has_resource<NavGraph>());
  for (int i = 0; i < 2000 && !app.world().has_resource<NavGraph>(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    app.update();
  }
  ASSERT_TRUE(app.world().has_resource<NavGraph>());
  EXPECT_NE(app.world().resource<NavGraph>().generation, old);
}

}  // namespace
}  // namespace bots::nav
