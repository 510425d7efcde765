#include "game/bots/route_cost.hpp"

#include <gtest/gtest.h>

namespace bots {
namespace {

nav::NavGraph line_graph(std::initializer_list<glm::vec3> points) {
  nav::NavGraph g;
  for (glm::vec3 p : points) {
    nav::NavNode n;
    n.pos = p;
    g.nodes.push_back(n);
  }
  return g;
}

TEST(RouteCost, TermsByRoleMatesStuckNodesAndClaymores) {
  nav::NavGraph g = line_graph({{0, 0, 0}, {6, 0, 0}, {6.1f, 0, 0}, {-6, 0, 0}, {0, 0, 0}});
  tactical::TacticalMap map;
  map.traffic = {1.0f, 0.0f, 0.0f, 0.0f, 0.5f};
  NavTrouble trouble;
  trouble.counts[3] = 7;
  TeamContext team;
  team.tactical = &map;
  team.trouble = &trouble;
  RouteCostContext ctx;
  ctx.team = &team;
  ctx.graph = &g;
  ctx.caution = 0.0f;
  struct Case {
    Role role;
    float rusher_scale;
    std::uint32_t node;
    float cost;
  } cases[] = {
      {Role::Anchor, 1.5f, 0, 0.0f},           // busiest route: no pull
      {Role::Anchor, 1.5f, 1, 0.4064f},        // quiet node: the full pull
      {Role::Rusher, 0.75f, 1, 0.3048f},
      {Role::Flanker, 1.5f, 0, 1.016f},        // flankers keep off busy routes
      {Role::Flanker, 1.5f, 1, 0.0f},
      {Role::Flanker, 1.5f, 3, 30.48f},        // 7 stuck reports count as 4
  };
  for (const Case& c : cases) {
    ctx.role = c.role;
    ctx.rusher_scale = c.rusher_scale;
    EXPECT_NEAR(nav_node_extra_cost(ctx, c.node), c.cost, 1e-4f) << int(c.role) << " " << c.node;
  }
  // A claymore at the origin facing +x: 6 m in front costs, 6.1 m, behind
  // it or at its own position does not.
  ctx.role = Role::Flanker;
  AvoidCone cone{eng::Entity{9, 0}, {0, 0, 0}, {1, 0, 0}};
  ctx.avoid_cones = std::span(&cone, 1);
  EXPECT_NEAR(nav_node_extra_cost(ctx, 1), 101.6f, 1e-3f);
  EXPECT_NEAR(nav_node_extra_cost(ctx, 2), 0.0f, 1e-4f);
  EXPECT_NEAR(nav_node_extra_cost(ctx, 3), 30.48f, 1e-3f);
  EXPECT_NEAR(nav_node_extra_cost(ctx, 4), 0.5f * 1.016f, 1e-4f);
  // Team mates' routes: two mates, one the mate ahead.
  ctx.avoid_cones = {};
  MateCells cells;
  cells[route_cell_of(g.nodes[1].pos)] = {2, true};
  ctx.mate_cells = &cells;
  EXPECT_NEAR(nav_node_extra_cost(ctx, 1), 1.6256f, 1e-4f);
}

}  // namespace
}  // namespace bots
