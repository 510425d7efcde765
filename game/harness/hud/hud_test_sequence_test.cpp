#include "game/harness/hud/hud_test_sequence.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/core/schedule.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/mover.hpp"
#include "game/weapons/state.hpp"

namespace harness::hud {
namespace {

TEST(HudTestSequence, StageTimes) {
  EXPECT_FLOAT_EQ(hud_test_stage_time(0), 5.0f);
  EXPECT_FLOAT_EQ(hud_test_stage_time(4), 6.4f);
  EXPECT_TRUE(std::isinf(hud_test_stage_time(5)));
}

// The first stage aims the player as a menu figure aims: from the eyes,
// 1.524 m above the feet, at the chest of a pawn, 1.143 m above its feet,
// so a pawn standing 10 m ahead on the same floor is looked at slightly
// downwards, not at the horizon.
TEST(HudTestSequence, TheFirstShotAimsFromTheEyesAtTheChest) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(125)));
  app.add_systems(eng::Update, hud_test_sequence);
  eng::World& w = app.world();
  const eng::Entity me = w.spawn(movement::LocalPlayer{}, combat::Pawn{"me", 0, 0, 0, 1, combat::Team::Axis},
                                 eng::Transform::from_xyz(0, 0, 0), movement::ViewAngles{}, weapons::WeaponInput{});
  w.spawn(combat::Pawn{"ally", 0, 0, 0, 2, combat::Team::Allies}, eng::Transform::from_xyz(0, 0, -10));
  while (w.resource<eng::Time>().elapsed_secs() < 5.0f) app.update();
  app.update();
  const auto* view = w.get<movement::ViewAngles>(me);
  ASSERT_TRUE(view);
  EXPECT_NEAR(view->yaw, 0.0f, 1e-5f);
  EXPECT_NEAR(view->pitch, std::atan2(1.143f - 1.524f, 10.0f), 1e-4f);
  EXPECT_TRUE(w.get<weapons::WeaponInput>(me)->fire);
}

}  // namespace
}  // namespace harness::hud
