/*
 * Checks the harness's aim, first through look_at alone and then through the whole crate test in
 * an app of 100 ms frames. The second test spawns one player, updates until stage 1, then stands
 * in for the physics by writing the crate's GlobalTransform itself. Once stage 2 is reached, the
 * player's view angles must match what look_at gives for the landing place.
 */
#include "game/harness/streaks/crate_harness.hpp"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "game/combat/combat.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"

namespace harness::streaks::crate {
namespace {

TEST(CrateTest, LookAt) {
  constexpr float kPi = std::numbers::pi_v<float>;
  struct Case {
    glm::vec3 from, to;
    float yaw, pitch;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, -5}, 0.0f, 0.0f},            // straight ahead (-Z)
      {{0, 0, 0}, {-3, 0, 0}, kPi / 2, 0.0f},         // to the left (-X)
      {{1, 1, 1}, {1, 2, 1}, kPi, kPi / 2},           // straight up: no heading
      {{2, 0, 2}, {2, 0, 2}, -kPi, 0.0f},             // the same point: atan2(-0, -0)
  };
  for (const Case& c : cases) {
    const auto [yaw, pitch] = look_at(c.from, c.to);
    // Signs are dropped because atan2 gives pi or -pi for the same backward heading, depending on
    // the signs of its zeros.
    EXPECT_NEAR(std::abs(yaw), std::abs(c.yaw), 1e-5f);
    EXPECT_NEAR(pitch, c.pitch, 1e-5f);
  }
}

// The landed shot looks at where the crate came down, not where it was dropped.
TEST(CrateTest, TheLandedShotLooksAtTheLandedCrate) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  app.init_state<GameState>(GameState::InGame);
  build_crate_test(app, (std::filesystem::temp_directory_path() / "tw_crate_test_shots").string());
  eng::World& w = app.world();
  combat::Pawn pawn;
  pawn.name = "player";
  const eng::Entity player = w.spawn(pawn, movement::LocalPlayer{}, eng::Transform{}, movement::Mover{},
                                     movement::ViewAngles{}, combat::Health{});
  const auto& test = w.resource<CrateTest>();
  // At most 100 updates, 10 s of match time, so a harness that never drops a crate fails the
  // assertion below instead of hanging.
  for (int i = 0; i < 100 && test.stage == 0; ++i) app.update();
  ASSERT_EQ(test.stage, 1u);
  ASSERT_TRUE(test.crate);
  // The crate came down 3 m to the side of the drop point, on the ground.
  const glm::vec3 landed = test.landing + glm::vec3(3.0f, -12.7f, 0.0f);
  w.insert(*test.crate, eng::GlobalTransform::from(eng::Transform::from_translation(landed)));
  for (int i = 0; i < 100 && test.stage == 1; ++i) {
    app.update();
    // Written again after each update, so that the next one starts from the landed place whatever
    // the app's systems did to the transform.
    w.insert(*test.crate, eng::GlobalTransform::from(eng::Transform::from_translation(landed)));
  }
  ASSERT_EQ(test.stage, 2u);
  const glm::vec3 eye = w.get<eng::Transform>(player)->translation +
                        glm::vec3(0, w.get<movement::Mover>(player)->eye_height, 0);
  const auto [yaw, pitch] = look_at(eye, landed);
  EXPECT_NEAR(w.get<movement::ViewAngles>(player)->yaw, yaw, 1e-4f);
  EXPECT_NEAR(w.get<movement::ViewAngles>(player)->pitch, pitch, 1e-4f);
}

}  // namespace
}  // namespace harness::streaks::crate
