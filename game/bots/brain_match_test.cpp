// A short match of bots in a small walled yard: the whole brain runs against
// the real movement, weapons and combat systems, driving the pawns only
// through their inputs.
#include <array>
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/bots.hpp"
#include "game/bots/draws.hpp"
#include "game/bots/nav.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/dead.hpp"
#include "game/movement/mover.hpp"
#include "game/state/state.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/records.hpp"

namespace bots {
namespace {

struct Tally {
  std::size_t shots = 0, hits = 0, kills = 0;
  float moved = 0.0f;
};
void tally(eng::World& world) {
  std::size_t s = 0, h = 0, k = 0;
  for (const weapons::ShotFired& shot : world.read<weapons::ShotFired>()) {
    ++s;
    if (shot.hit_body) ++h;
  }
  for (const combat::Killed& kill : world.read<combat::Killed>()) {
    (void)kill;
    ++k;
  }
  auto& t = world.resource_mut<Tally>();
  t.shots += s;
  t.hits += h;
  t.kills += k;
}

void wall(eng::World& world, glm::vec3 centre, glm::vec3 half) {
  world.spawn(eng::Transform::from_xyz(centre.x, centre.y, centre.z),
              eng::physics::Collider{eng::physics::Shape::box(half)},
              eng::physics::CollisionLayers{collision::bits(collision::Layer::World), 0});
}

// The plugins a match of bots needs, stepped 60 frames a second.
void add_bot_match(eng::App& app) {
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::microseconds(16667)));
  app.add_plugin<eng::TaskPoolPlugin>();
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin<eng::physics::PhysicsPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_plugin<movement::MovementPlugin>();
  app.add_plugin<weapons::WeaponsPlugin>();
  app.add_plugin<combat::CombatPlugin>();
  app.add_plugin<BotsPlugin>();
}

TEST(BotMatch, BotsFindEachOtherAndKill) {
  eng::App app;
  add_bot_match(app);
  app.init_resource<Tally>();
  app.add_systems(eng::Last, tally);
  eng::World& world = app.world();
  // A 40 by 40 m yard split by a wall with one opening at its east end:
  // the teams start out of each other's sight and must go round.
  wall(world, {0, -0.5f, 0}, {20, 0.5f, 20});
  wall(world, {0, 1.5f, 20.5f}, {20, 1.5f, 0.5f});
  wall(world, {0, 1.5f, -20.5f}, {20, 1.5f, 0.5f});
  wall(world, {20.5f, 1.5f, 0}, {0.5f, 1.5f, 20});
  wall(world, {-20.5f, 1.5f, 0}, {0.5f, 1.5f, 20});
  wall(world, {-4, 1.5f, 0}, {16, 1.5f, 0.5f});
  using K = content::SpawnKind;
  std::vector<content::SpawnPoint> spawns = {
      {{-12, 0, 14}, 3.14f, K::Tdm}, {{12, 0, 14}, 3.14f, K::Tdm}, {{-12, 0, -14}, 0.0f, K::Tdm},
      {{12, 0, -14}, 0.0f, K::Tdm},  {{0, 0, 15}, 3.14f, K::Tdm},  {{0, 0, -15}, 0.0f, K::Tdm}};
  world.insert_resource(world::MapInfo{spawns});

  BotRng rng(42);
  const glm::vec3 starts[4] = {{-14, 0, 14}, {-10, 0, 14}, {-14, 0, -14}, {-10, 0, -14}};
  std::vector<eng::Entity> pawns;
  for (int i = 0; i < 4; ++i) {
    eng::Commands c = world.commands();
    auto team = i < 2 ? combat::Team::Allies : combat::Team::Axis;
    eng::Entity e = combat::spawn_pawn(c, fmt::format("bot{}", i), team,
                                       {starts[i].x, starts[i].y, starts[i].z, i < 2 ? 0.0f : 3.14f});
    world.apply_commands();
    Bot b;
    b.skill = 0.8f;
    b.aim_profile = aim_profile_for_skill_spread(b.skill, 1.0f, rng);
    b.role = i % 2 ? Role::Rusher : Role::Flanker;
    world.insert(e, b);
    world.insert(e, weapons::WeaponInput{});
    pawns.push_back(e);
  }
  std::vector<glm::vec3> first;
  for (eng::Entity e : pawns) first.push_back(world.get<eng::Transform>(e)->translation);
  int frames = 0;
  for (; frames < 60 * 60 && world.resource<Tally>().kills == 0; ++frames) app.update();

  const Tally& t = world.resource<Tally>();
  EXPECT_GT(t.shots, 0u);
  EXPECT_GT(t.hits, 0u);
  EXPECT_GE(t.kills, 1u) << frames << " frames, " << t.shots << " shots, " << t.hits << " hits";
  std::size_t moved = 0;
  for (std::size_t i = 0; i < pawns.size(); ++i)
    if (glm::distance(world.get<eng::Transform>(pawns[i])->translation, first[i]) > 2.0f) ++moved;
  EXPECT_GT(moved, 0u) << frames << " frames";
}

// Whom each bot keeps in mind: five bots on a ring facing its centre, each
// in every other's view, scan at once and make a memory of every pawn they
// perceive, which is every living enemy: in a team match the other team's
// living pawns; in a free-for-all every other living pawn, two pawns with
// one pawn id being none of each other's. A dead pawn is no one's enemy and
// its own bot perceives the living ones.
TEST(BotMatch, EachBotPerceivesItsLivingEnemies) {
  struct Case {
    const char* what;
    bool ffa;
    std::array<std::vector<int>, 5> enemies;  // by bot: the pawns it keeps in mind
  };
  // Pawns 0-2 are allies and 3-4 axis; 4 is dead; 1 and 2 share a pawn id.
  const Case cases[] = {
      {"team match", false, {{{3}, {3}, {3}, {0, 1, 2}, {0, 1, 2}}}},
      {"free-for-all", true, {{{1, 2, 3}, {0, 3}, {0, 3}, {0, 1, 2}, {0, 1, 2, 3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::App app;
    add_bot_match(app);
    eng::World& world = app.world();
    world.insert_resource(combat::MatchRules{c.ffa ? combat::kModeFreeForAll : std::uint8_t(0), false});
    wall(world, {0, -0.5f, 0}, {20, 0.5f, 20});
    world.insert_resource(world::MapInfo{{{{-15, 0, 15}, 0.0f, content::SpawnKind::Tdm},
                                          {{15, 0, -15}, 0.0f, content::SpawnKind::Tdm}}});
    BotRng rng(42);
    std::vector<eng::Entity> pawns;
    for (int i = 0; i < 5; ++i) {
      const float a = 2.0f * 3.14159265f * float(i) / 5.0f;
      const glm::vec3 at{5.0f * std::sin(a), 0.0f, 5.0f * std::cos(a)};
      eng::Commands cmds = world.commands();
      // Facing the centre: the view looks along -z turned by yaw.
      const eng::Entity e = combat::spawn_pawn(cmds, fmt::format("bot{}", i), i < 3 ? combat::Team::Allies : combat::Team::Axis,
                                               {at.x, at.y, at.z, a});
      world.apply_commands();
      Bot b;
      b.skill = 0.5f;
      b.aim_profile = aim_profile_for_skill_spread(b.skill, 1.0f, rng);
      world.insert(e, b);
      world.insert(e, weapons::WeaponInput{});
      pawns.push_back(e);
    }
    world.get_mut<combat::Pawn>(pawns[2])->id = world.get<combat::Pawn>(pawns[1])->id;
    app.update();
    world.insert(pawns[4], movement::Dead{std::nullopt, 1e6f, false});
    for (int frame = 0; frame < 6; ++frame) app.update();
    for (std::size_t i = 0; i < pawns.size(); ++i) {
      std::vector<int> kept;
      for (std::size_t j = 0; j < pawns.size(); ++j)
        if (world.get<Bot>(pawns[i])->threats.contains(pawns[j])) kept.push_back(int(j));
      EXPECT_EQ(kept, c.enemies[i]) << "bot " << i;
    }
  }
}

// An open floor of w x w graph nodes 1 m apart from `corner`, every link
// costing 3 m: the straight-line estimate is weak, so a search from corner
// to corner opens most of the nodes and takes the route job several turns.
nav::NavGraph flat_graph(int w, glm::vec3 corner) {
  nav::NavGraph g;
  for (int i = 0; i < w * w; ++i) g.nodes.push_back(nav::NavNode{{}, corner + glm::vec3(i % w, 0, i / w)});
  for (int i = 0; i < w * w; ++i) {
    const int x = i % w, z = i / w;
    const int dx[] = {1, -1, 0, 0}, dz[] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
      const int nx = x + dx[k], nz = z + dz[k];
      if (nx < 0 || nz < 0 || nx >= w || nz >= w) continue;
      g.nodes[std::size_t(i)].links.push_back({std::uint32_t(nz * w + nx), 3.0f, false, false});
    }
  }
  for (std::uint32_t i = 0; i < g.nodes.size(); ++i) g.cells[nav::nav_cell_of(g.nodes[i].pos)].push_back(i);
  return g;
}

// Two apps stepping their bots in turns, one frame each: each app's bot
// searches its own graph, and neither app's turn at the route search drops
// the other's search half done, so both bots get their route.
TEST(RecordsPerApp, EachAppsBotsFinishTheirOwnRouteSearch) {
  constexpr int kSide = 80;
  const glm::vec3 corner{-40, 0, -40};
  const glm::vec3 far_corner = corner + glm::vec3(kSide - 1, 0, kSide - 1);
  std::array<std::unique_ptr<eng::App>, 2> apps;
  std::array<eng::Entity, 2> bots{};
  for (std::size_t i = 0; i < 2; ++i) {
    apps[i] = std::make_unique<eng::App>();
    add_bot_match(*apps[i]);
    eng::World& world = apps[i]->world();
    wall(world, {0, -0.5f, 0}, {45, 0.5f, 45});
    world.insert_resource(world::MapInfo{std::vector<content::SpawnPoint>{{corner, 0.0f, content::SpawnKind::Tdm}}});
    world.insert_resource(flat_graph(kSide, corner));
    eng::Commands c = world.commands();
    bots[i] = combat::spawn_pawn(c, "bot", combat::Team::Allies, {corner.x, corner.y, corner.z, 0.0f});
    world.apply_commands();
    Bot b;
    b.behaviour = Behaviour::Hunt;
    b.destination = far_corner;
    b.replan_pending = true;
    b.next_think_at = 1e9f;  // no new behaviour choice while the test runs
    b.spawn_pos = corner;
    b.last_pos = corner;  // where it stands: no new life, which would drop the destination
    world.insert(bots[i], b);
    world.insert(bots[i], weapons::WeaponInput{});
  }
  ASSERT_EQ(bots[0], bots[1]);
  std::array<int, 2> frames{};
  for (int round = 0; round < 30; ++round)
    for (std::size_t i = 0; i < 2; ++i)
      if (apps[i]->world().get<Bot>(bots[i])->route.empty()) {
        apps[i]->update();
        ++frames[i];
      }
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "app 0" : "app 1");
    const Bot& bot = *apps[i]->world().get<Bot>(bots[i]);
    ASSERT_FALSE(bot.route.empty()) << frames[i] << " frames";
    const auto& graph = apps[i]->world().resource<nav::NavGraph>();
    EXPECT_EQ(graph.nodes[bot.route.back()].pos, far_corner);
    EXPECT_GT(frames[i], 2) << "the route took no more than two turns: the test shows nothing";
  }
}

}  // namespace
}  // namespace bots
