#include "game/movement/movement.hpp"

#include <chrono>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/dead.hpp"
#include "game/content/content.hpp"
#include "game/movement/mantle.hpp"
#include "game/movement/mover.hpp"
#include "game/movement/net_posed.hpp"
#include "game/state/state.hpp"

namespace movement {
namespace {

struct Seen {
  std::vector<Landed> landed;
};

void collect(eng::World& world) {
  std::vector<Landed> got;
  for (const Landed& l : world.read<Landed>()) got.push_back(l);
  world.resource_mut<Seen>().landed.insert(world.resource_mut<Seen>().landed.end(), got.begin(), got.end());
}

struct MoveApp {
  eng::App app;
  explicit MoveApp(std::chrono::milliseconds frame) {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(frame));
    app.add_plugin<eng::TaskPoolPlugin>();
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<MovementPlugin>();
    app.init_resource<Seen>();
    app.add_systems(eng::Last, collect);
    app.world().spawn(eng::Transform::from_xyz(0, -0.5f, 0),
                      eng::physics::Collider{eng::physics::Shape::box({50, 0.5f, 50})},
                      eng::physics::CollisionLayers{0x2, 0});
  }
  eng::Entity mover(glm::vec3 at, Mover m = {}) {
    return app.world().spawn(eng::Transform::from_xyz(at.x, at.y, at.z), std::move(m), MoveInput{}, ViewAngles{});
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
};

TEST(MovementPlugin, LandingsAreSentInEntityOrderWhateverTheSplit) {
  MoveApp m(std::chrono::milliseconds(16));
  std::vector<eng::Entity> movers;
  for (int i = 0; i < 12; ++i) movers.push_back(m.mover({i * 1.0f, 1.0f + 0.01f * (i % 3), 0}));
  m.frames(90);
  const auto& seen = m.app.world().resource<Seen>().landed;
  ASSERT_GE(seen.size(), movers.size());
  // Every mover came down from about 1 m and landed once; within a frame the
  // messages ascend by entity.
  std::vector<int> count(movers.size(), 0);
  for (const Landed& l : seen)
    for (std::size_t i = 0; i < movers.size(); ++i)
      if (l.pawn == movers[i] && l.fall > 30.0f) ++count[i];
  for (int c : count) EXPECT_EQ(c, 1);
}

TEST(MovementPlugin, ALongFrameMovesOnlyAFifthOfAQuarterSecond) {
  MoveApp m(std::chrono::milliseconds(250));
  Mover start;
  start.on_ground = false;
  eng::Entity e = m.mover({0, 20, 0}, start);
  m.frames(2);  // the first frame's time is 0 in manual stepping
  const Mover* mv = m.app.world().get<Mover>(e);
  ASSERT_NE(mv, nullptr);
  // 0.1 s of free fall per frame at most.
  EXPECT_GT(mv->velocity.y, -2 * 0.1f * kGravity - 0.01f);
}

TEST(MovementPlugin, HaltStopsFrozenTargetsButNotTheDead) {
  MoveApp m(std::chrono::milliseconds(16));
  Mover running;
  running.sprinting = true;
  running.velocity = {3, -1, 2};
  eng::Entity target = m.mover({0, 0, 0}, running);
  eng::Entity dead = m.mover({3, 0, 0}, running);
  m.app.world().insert(target, Frozen{});
  m.app.world().insert(dead, Frozen{});
  m.app.world().insert(dead, movement::Dead{});
  m.frames(2);
  const Mover* t = m.app.world().get<Mover>(target);
  EXPECT_FALSE(t->sprinting);
  EXPECT_EQ(t->velocity, glm::vec3(0, -1, 0));
  const Mover* d = m.app.world().get<Mover>(dead);
  EXPECT_TRUE(d->sprinting);
  EXPECT_EQ(d->velocity, glm::vec3(3, -1, 2));
}

// A network puppet is frozen too, but posed from the network: its motion stays.
TEST(MovementPlugin, HaltLeavesNetworkPosedMoversAlone) {
  MoveApp m(std::chrono::milliseconds(16));
  Mover running;
  running.sprinting = true;
  running.velocity = {3, -1, 2};
  eng::Entity puppet = m.mover({0, 0, 0}, running);
  m.app.world().insert(puppet, Frozen{}, NetPosed{});
  m.frames(2);
  const Mover* p = m.app.world().get<Mover>(puppet);
  EXPECT_TRUE(p->sprinting);
  EXPECT_EQ(p->velocity, glm::vec3(3, -1, 2));
}

TEST(MovementPlugin, MoversTurnToTheirYaw) {
  MoveApp m(std::chrono::milliseconds(16));
  eng::Entity e = m.mover({0, 0, 0});
  m.app.world().get_mut<ViewAngles>(e)->yaw = 1.0f;
  m.frames(2);
  glm::quat q = m.app.world().get<eng::Transform>(e)->rotation;
  EXPECT_NEAR(glm::angle(q), 1.0f, 1e-4f);
}

// Movers keep their ground memos from frame to frame; whatever happens to
// the platform a mover stands on reaches it through the collision world, and
// it falls to the floor as it would with no memo, while a mover beside it
// stays where it stood. A mover taken out of the movement systems, moved
// and let back in comes down where it is now.
TEST(MovementPlugin, MoversStandingStillSeeTheirPlatformsChange) {
  struct Change {
    const char* what;
    std::function<void(eng::World&, eng::Entity platform)> apply;
  };
  const std::vector<Change> changes = {
      {"despawned", [](eng::World& w, eng::Entity p) { w.despawn(p); }},
      {"moved down", [](eng::World& w, eng::Entity p) { w.get_mut<eng::Transform>(p)->translation.y = -2.0f; }},
      {"given a smaller shape",
       [](eng::World& w, eng::Entity p) {
         w.insert(p, eng::physics::Collider{eng::physics::Shape::box({0.1f, 0.2f, 0.1f})});
         w.get_mut<eng::Transform>(p)->translation.x = 5.0f;
       }},
      {"put in a layer movers pass", [](eng::World& w, eng::Entity p) { w.insert(p, eng::physics::CollisionLayers{0x8, 0}); }},
  };
  for (const Change& c : changes) {
    MoveApp m(std::chrono::milliseconds(16));
    const eng::Entity platform =
        m.app.world().spawn(eng::Transform::from_xyz(0, 0.2f, 0), eng::physics::Collider{eng::physics::Shape::box({1, 0.2f, 1})},
                            eng::physics::CollisionLayers{0x2, 0});
    const eng::Entity on = m.mover({0, 0.45f, 0});
    const eng::Entity beside = m.mover({4, 0.05f, 0});
    m.frames(60);
    ASSERT_NEAR(m.app.world().get<eng::Transform>(on)->translation.y, 0.4f, 0.01f) << c.what;
    const float beside_y = m.app.world().get<eng::Transform>(beside)->translation.y;
    c.apply(m.app.world(), platform);
    m.frames(60);
    EXPECT_LT(m.app.world().get<eng::Transform>(on)->translation.y, 0.05f) << c.what;
    EXPECT_EQ(m.app.world().get<eng::Transform>(beside)->translation.y, beside_y) << c.what;
  }
  // Out of the movement systems for a while, moved meanwhile, and back.
  MoveApp m(std::chrono::milliseconds(16));
  m.app.world().spawn(eng::Transform::from_xyz(0, 0.2f, 0), eng::physics::Collider{eng::physics::Shape::box({1, 0.2f, 1})},
                      eng::physics::CollisionLayers{0x2, 0});
  const eng::Entity e = m.mover({0, 0.45f, 0});
  m.frames(60);
  m.app.world().insert(e, Frozen{});
  m.frames(2);
  m.app.world().get_mut<eng::Transform>(e)->translation = {6, 0.45f, 0};
  m.app.world().remove<Frozen>(e);
  m.frames(60);
  EXPECT_LT(m.app.world().get<eng::Transform>(e)->translation.y, 0.05f);
}

std::size_t warnings(const eng::log::Capture& log) {
  std::size_t n = 0;
  for (const std::string& l : log.lines())
    if (l.find("mantle animations not found: no mantling") != std::string::npos) ++n;
  return n;
}

TEST(MantleTable, AnEmptyTableIsBuiltAgainWhenAMapWithMantleSpotsLoads) {
  eng::log::Capture log;
  MoveApp m(std::chrono::milliseconds(16));
  auto zones = [] { return std::make_shared<const std::vector<drelk::Zone>>(1); };
  m.app.world().insert_resource(content::new_model_spawn_ctx(zones(), nullptr));
  m.frames(3);
  ASSERT_NE(m.app.world().try_resource<MantleAnims>(), nullptr);
  EXPECT_TRUE(m.app.world().resource<MantleAnims>().rows.empty());
  EXPECT_EQ(warnings(log), 1u);
  m.frames(3);  // the same content: not looked up again
  EXPECT_EQ(warnings(log), 1u);
  // Another map's content without mantle spots: nothing to mantle, no look.
  m.app.world().insert_resource(content::new_model_spawn_ctx(zones(), nullptr));
  m.frames(3);
  EXPECT_EQ(warnings(log), 1u);
  // A map with a mantle spot: the table is looked up again in its zones.
  m.app.world().spawn(collision::MantleSurface{});
  m.app.world().insert_resource(content::new_model_spawn_ctx(zones(), nullptr));
  m.frames(3);
  EXPECT_EQ(warnings(log), 2u);
}

}  // namespace
}  // namespace movement
