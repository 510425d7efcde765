/*
 * Drives the bots' cover behaviour through a small app stepped by hand, 20 ms of game time per
 * update. A fixture builds the yard with its one cover spot; the tests send damage, step frames
 * and then look at the bot's components and inputs. Component changes are queued within an update,
 * so the frame counts between checks matter.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/cover/bots.hpp"
#include "game/cover/cover.hpp"
#include "game/movement/mover.hpp"
#include "game/state/state.hpp"
#include "game/weapons/state.hpp"

namespace cover {
namespace {

// A wall whose face is at z = -10, a bot in front of it and a shooter behind.
struct BotYard {
  eng::App app;
  eng::Entity bot, shooter;
  CoverPoint spot{{0, 0, -10 + 16 * kInch}, {0, 0, 1}, true};
  BotYard() {
    app.insert_resource(combat::MatchRules{6, false});  // the third-person mode: cover on
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(20)));
    app.add_plugin<eng::TaskPoolPlugin>();
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_message<combat::Damage>();
    app.add_plugin<CoverPlugin>();
    eng::World& w = app.world();
    w.spawn(eng::Transform::from_xyz(0, -0.5f, 0), eng::physics::Collider{eng::physics::Shape::box({30, 0.5f, 30})},
            eng::physics::CollisionLayers{0x2, 0});
    w.spawn(eng::Transform::from_xyz(0, 1.25f, -10.15f),
            eng::physics::Collider{eng::physics::Shape::box({3, 1.25f, 0.15f})}, eng::physics::CollisionLayers{0x2, 0});
    // No navigation graph exists here, so cover_map_build sees an unchanged (empty) generation and
    // returns before scanning, and this hand-placed spot stays in the map.
    w.resource_mut<bots::CoverMap>().spots = {spot};
    bot = w.spawn(eng::Transform::from_xyz(0, 0, -5), ::bots::Bot{}, movement::MoveInput{}, weapons::WeaponInput{});
    shooter = w.spawn(eng::Transform::from_xyz(0, 0, -20));
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
  void shoot() {
    app.world().send(combat::Damage{bot, "ak47_mp", shooter, 20.0f, combat::HitLocation::Torso});
    frames(1);
  }
};

TEST(BotCover, ShotBotRunsToShieldingCoverHoldsItAndDeathEndsIt) {
  BotYard y;
  y.shoot();
  ASSERT_TRUE(y.app.world().has<bots::BotCover>(y.bot));
  // The frame of the hit only queues BotCover; the run inputs are written from the next frame on.
  y.frames(1);
  const auto* in = y.app.world().get<movement::MoveInput>(y.bot);
  EXPECT_TRUE(in->sprint);
  EXPECT_NEAR(in->forward, 1.0f, 1e-4f);  // facing -z, the spot is straight ahead
  // Arrival needs a flat distance below 16 in, so the bot is put right on the spot. The first
  // frame then marks the arrival and the second runs the hold branch, which sets the stance.
  y.app.world().get_mut<eng::Transform>(y.bot)->translation = y.spot.pos;
  y.frames(2);
  ASSERT_TRUE(y.app.world().get<bots::BotCover>(y.bot)->in_cover);
  EXPECT_TRUE(y.app.world().has<InCover>(y.bot));
  EXPECT_EQ(y.app.world().get<movement::MoveInput>(y.bot)->stance, 0);  // high cover: standing

  y.app.world().insert(y.bot, movement::Dead{});
  y.frames(1);
  EXPECT_FALSE(y.app.world().has<bots::BotCover>(y.bot));
  EXPECT_FALSE(y.app.world().has<InCover>(y.bot));
}

TEST(BotCover, NoArrivalCoolsDown) {
  BotYard y;
  y.shoot();
  ASSERT_TRUE(y.app.world().has<bots::BotCover>(y.bot));
  // The 6 s arrival deadline is still far off; the limit of 1.2 s without movement is what ends
  // this run.
  y.frames(70);  // 1.4 s without moving
  EXPECT_FALSE(y.app.world().has<bots::BotCover>(y.bot));
  y.shoot();  // within the 7 s cooldown
  EXPECT_FALSE(y.app.world().has<bots::BotCover>(y.bot));
}

TEST(BotCover, HoldTimesDifferByEntity) {
  // 20 modulo 20 is 0, so nothing is added to the 3 s; 7 gives 4.05 s.
  EXPECT_FLOAT_EQ(bots::bot_hold_seconds(eng::Entity{20, 0}), 3.0f);
  EXPECT_FLOAT_EQ(bots::bot_hold_seconds(eng::Entity{7, 0}), 3.0f + 0.15f * 7);
}

}  // namespace
}  // namespace cover
