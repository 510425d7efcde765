// The fly camera's start pose, speed steps and motion.
#include "game/flycam/flycam.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/player/order_set.hpp"
#include "game/state/current_map.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/mover.hpp"
#include "game/player/camera.hpp"
#include "game/player/main_camera.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/weapons/state.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/state/state.hpp"

namespace flycam {
namespace {

TEST(Flycam, StartPoseFromFiveNumbers) {
  auto p = parse_flycam_start("100, 200, 50, 90, 0");
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->position.x, 2.54f, 1e-5f);
  EXPECT_NEAR(p->position.y, 1.27f, 1e-5f);
  EXPECT_NEAR(p->position.z, -5.08f, 1e-5f);
  EXPECT_NEAR(p->yaw, 0.0f, 1e-6f);
  EXPECT_EQ(p->pitch, 0.0f);
  EXPECT_FALSE(parse_flycam_start("1,2,3,4"));
  EXPECT_TRUE(parse_flycam_start("1,x,2,3,4,5"));  // pieces that are not numbers are skipped
}

TEST(Flycam, SpeedStepsAndDiagonals) {
  EXPECT_NEAR(speed_after_steps(6.0f, 10), 55.88f, 0.01f);
  EXPECT_EQ(speed_after_steps(150.0f, 5), 200.0f);
  EXPECT_EQ(speed_after_steps(1.0f, -20), 0.5f);
  // W and D together: length 1, not 1.41.
  EXPECT_NEAR(glm::length(flycam_motion(0.3f, 0.2f, 1, 1, 0)), 1.0f, 1e-5f);
  // Forward follows the view, pitch included; up is the world's.
  const glm::vec3 f = flycam_motion(0, 0.5f, 1, 0, 0);
  EXPECT_NEAR(f.y, std::sin(0.5f), 1e-5f);
  EXPECT_NEAR(f.z, -std::cos(0.5f), 1e-5f);
  EXPECT_EQ(flycam_motion(1, 1, 0, 0, 0.5f), glm::vec3(0, 0.5f, 0));
}

// The systems in an app: TARNWICK_FLYCAM starts a flight after the map
// changed, keys fly the main camera at the set speed, leaving the match
// ends the flight; the local players' input context follows the flight.
TEST(FlycamApp, StartsFromTheVariableFliesAndEndsWithTheMatch) {
  ::setenv("TARNWICK_FLYCAM", "100, 200, 50, 90, 0", 1);
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_plugin<FlycamPlugin>();
  app.init_resource<eng::ButtonInput<eng::KeyCode>>();
  app.init_resource<splitscreen::InputContext>();
  // The player cameras place the slot's camera at its pawn's eye every
  // frame; while flying the flight's pose is the one drawn.
  app.add_systems(eng::PostUpdate, player::update_player_camera).in_set(player::PlayerOrder::UpdatePlayerCamera);
  auto& w = app.world();
  const eng::Entity cam =
      w.spawn(eng::Transform::from_xyz(0, 1, 0), player::MainCamera{}, splitscreen::SlotCamera{0}, eng::PerspectiveProjection{});
  w.spawn(combat::Pawn{}, eng::Transform{}, movement::Mover{}, movement::ViewAngles{}, weapons::WeaponState{},
          splitscreen::LocalSlot{0});
  state::set_current_map("mp_flycam_test");
  for (int i = 0; i < 32; ++i) app.update();  // the real clock passes 3 s
  const auto& fc = w.resource<const Flycam>();
  ASSERT_TRUE(fc.active);
  EXPECT_TRUE(fc.flying);
  app.update();  // the input context takes the flight in the frame after it began
  EXPECT_TRUE(w.resource<const splitscreen::InputContext>().flycam_flying);
  const glm::vec3 start = w.get<eng::Transform>(cam)->translation;
  EXPECT_NEAR(start.x, 2.54f, 1e-4f);
  EXPECT_NEAR(start.z, -5.08f, 1e-4f);
  // W and D for one frame of 0.1 s: 0.6 m along the diagonal, not 0.85.
  auto& keys = w.resource_mut<eng::ButtonInput<eng::KeyCode>>();
  keys.press(eng::KeyCode::KeyW);
  keys.press(eng::KeyCode::KeyD);
  app.update();
  EXPECT_NEAR(glm::length(w.get<eng::Transform>(cam)->translation - start), 0.6f, 1e-3f);
  // Leaving the match switches it off; the next flight step ends it.
  w.resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
  app.update();
  EXPECT_FALSE(w.resource<const Flycam>().on);
  EXPECT_FALSE(flycam_flying(w));
  app.update();
  EXPECT_FALSE(w.resource<const splitscreen::InputContext>().flycam_flying);
  ::unsetenv("TARNWICK_FLYCAM");
}

}  // namespace
}  // namespace flycam
