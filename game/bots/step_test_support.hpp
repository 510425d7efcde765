#pragma once
// The bot step tests' shared fixtures: a bot walked frame by frame over a
// collision world, and a grid of nav nodes.
#include <cstdint>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/bots/brain.hpp"
#include "game/movement/mover.hpp"
#include "game/weapons/state.hpp"

namespace bots::testing_support {

constexpr float kDt = 1.0f / 30.0f;

struct Walker {
  Bot bot;
  TeamContext team;
  movement::Mover mover;
  weapons::WeaponState weapon;
  glm::vec3 feet{0.0f};
  glm::vec2 view{0.0f};
  float now = 1.0f;
  BotRng rng{3};
  std::uint32_t searches = 0;  // this frame's, as the brain counts them
  nav::PathJob job;            // the route search, as the app holds it

  BotView view_of(const eng::physics::CollisionWorld& physics, const nav::NavGraph* graph) {
    BotView v;
    v.pawn = eng::Entity{1, 0};
    v.physics = &physics;
    v.graph = graph;
    v.team = &team;
    v.feet = feet;
    v.eye = feet + glm::vec3(0.0f, 1.524f, 0.0f);
    v.mover = &mover;
    v.view = view;
    v.weapon = &weapon;
    v.now = now;
    v.searches = &searches;
    v.route_job = &job;
    return v;
  }
  // One frame: the step, an instant turn to the command and a walk at
  // 4 m/s along the movement keys.
  BotCommand frame(const eng::physics::CollisionWorld& physics, const nav::NavGraph* graph, bool pinned = false) {
    searches = 0;
    BotCommand cmd;
    bot_step(cmd, bot, view_of(physics, graph), rng);
    if (cmd.look_mode != LookMode::Keep) view = {cmd.yaw, cmd.pitch};
    if (!pinned) {
      glm::vec3 dir = movement::yaw_forward(view.x) * cmd.move_axes.x + movement::yaw_right(view.x) * cmd.move_axes.y;
      if (glm::length(dir) > 0.0f) feet += glm::normalize(dir) * 4.0f * kDt;
    }
    now += kDt;
    return cmd;
  }
};

// w x h nodes 1 m apart on the floor (x east, z north towards -z), 4-way links.
inline nav::NavGraph grid_of(int w, int h) {
  nav::NavGraph g;
  for (int z = 0; z < h; ++z)
    for (int x = 0; x < w; ++x) {
      nav::NavNode n;
      n.pos = glm::vec3(float(x), 0.0f, -float(z));
      g.nodes.push_back(n);
    }
  const auto id = [w](int x, int z) { return std::uint32_t(z * w + x); };
  for (int z = 0; z < h; ++z)
    for (int x = 0; x < w; ++x)
      for (auto [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, nz = z + dz;
        if (nx < 0 || nz < 0 || nx >= w || nz >= h) continue;
        g.nodes[id(x, z)].links.push_back({id(nx, nz), 1.0f, false, false});
      }
  for (std::uint32_t i = 0; i < g.nodes.size(); ++i) g.cells[nav::nav_cell_of(g.nodes[i].pos)].push_back(i);
  return g;
}

}  // namespace bots::testing_support
