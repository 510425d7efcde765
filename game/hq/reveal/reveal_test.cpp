// The supply crate's call-in hold, its placing, rise and sink, the reveal's
// timing of cards, sounds and the end, and the camera pulled in by a wall.
#include "game/hq/reveal/reveal.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace hq::reveal {
namespace {

TEST(SupplyReveal, CallInHold) {
  struct Frame {
    float dt;
    std::uint32_t unopened;
    bool held, blocked, fires;
    float hold_after;
  };
  // Held 0.5 s, released (reset), then held to 0.6 s; no drop or a menu open: nothing.
  const Frame frames[] = {{0.25f, 1, true, false, false, 0.25f}, {0.25f, 1, true, false, false, 0.5f},
                          {0.05f, 1, false, false, false, 0.0f}, {0.3f, 1, true, false, false, 0.3f},
                          {0.3f, 1, true, false, true, 0.0f},    {0.7f, 0, true, false, false, 0.0f},
                          {0.7f, 2, true, true, false, 0.0f}};
  float hold = 0;
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    const Frame& f = frames[i];
    EXPECT_EQ(hold_step(hold, f.dt, f.unopened, f.held, f.blocked), f.fires) << i;
    EXPECT_NEAR(hold, f.hold_after, 1e-6f) << i;
  }
}

TEST(SupplyReveal, CratePlacedAheadRisesAndSinks) {
  // View yaw 0 looks along -z: the crate rests 2.286 m that way, facing back.
  const CratePlace p = crate_place({1, 2, 3}, 0);
  EXPECT_NEAR(p.rest.x, 1, 1e-5f);
  EXPECT_NEAR(p.rest.y, 2, 1e-5f);
  EXPECT_NEAR(p.rest.z, 3 - 2.286f, 1e-5f);
  EXPECT_NEAR(p.facing.z, 1, 1e-5f);
  EXPECT_NEAR(p.yaw, 1.5707963f, 1e-6f);
  EXPECT_NEAR(rising_translation(p.rest, 0).y, 2 - 0.8636f, 1e-5f);
  EXPECT_NEAR(rising_translation(p.rest, 0.5f).y, 2 - 0.8636f / 8, 1e-5f);
  EXPECT_NEAR(rising_translation(p.rest, 1).y, 2, 1e-5f);
  EXPECT_NEAR(sinking_translation(p.rest, 0.5f).y, 2 - 0.8636f / 4, 1e-5f);
  // At rest once landed, still after the tremble.
  EXPECT_NEAR(glm::dot(rising_rotation(p.yaw, 1, 0.3f), crate_turn(p.yaw)), 1, 1e-6f);
  EXPECT_NEAR(std::abs(glm::dot(tremble_rotation(p.yaw, 1.2f), crate_turn(p.yaw))), 1, 1e-6f);
  EXPECT_LT(std::abs(glm::dot(tremble_rotation(p.yaw, 1.0f), crate_turn(p.yaw))), 0.99999f);
}

TEST(SupplyReveal, ThreeRewardsTiming) {
  const Reward rewards[] = {{false, "a", true, 0}, {true, "b", false, 3}, {false, "c", false, 1}};
  struct Step {
    float u;
    std::size_t shown;
    std::vector<std::string_view> sounds;
    bool complete;
  };
  const Step steps[] = {
      {1.59f, 0, {}, false},
      {1.61f, 1, {}, false},
      {2.29f, 1, {}, false},
      {2.31f, 1, {"mp_hit_alert"}, false},
      {2.61f, 2, {}, false},
      {3.31f, 2, {"mp_level_up"}, false},
      {3.61f, 3, {}, false},
      {4.31f, 3, {"mp_challenge_complete"}, false},
      {4.79f, 3, {}, false},
      {4.81f, 3, {}, true},
  };
  unsigned announced = 0;
  for (const Step& s : steps) {
    const auto entries = entries_at(rewards, s.u);
    ASSERT_EQ(entries.size(), 3u);
    std::size_t shown = 0;
    for (const auto& e : entries) shown += e.shown;
    EXPECT_EQ(shown, s.shown) << s.u;
    EXPECT_EQ(announce(rewards, s.u, announced), s.sounds) << s.u;
    EXPECT_EQ(reveal_complete(s.u, 3), s.complete) << s.u;
  }
  EXPECT_EQ(announced, 3u);
  EXPECT_NEAR(entries_at(rewards, 2.0f)[1].age, -0.6f, 1e-5f);
}

TEST(SupplyReveal, CameraPulledInByAWall) {
  const glm::vec3 rest(0, 0, 0), facing(0, 0, 1);
  const CameraPose clear = reveal_camera_target(rest, facing, 0, {});
  EXPECT_NEAR(clear.position.z, 2.413f, 1e-5f);
  EXPECT_NEAR(clear.position.y, 1.1684f, 1e-5f);
  const CameraPose later = reveal_camera_target(rest, facing, 8, {});
  EXPECT_NEAR(later.position.z, 2.413f * 0.88f, 1e-5f);
  // A wall 1 m from the focus: 0.8476 m out; one right at it: never nearer than 0.762 m.
  const std::pair<float, float> walls[] = {{1.0f, 0.8476f}, {0.1f, 0.762f}};
  for (const auto& [hit, out] : walls) {
    const CameraPose pulled = reveal_camera_target(rest, facing, 0, [&](glm::vec3, glm::vec3, float) { return hit; });
    EXPECT_NEAR(glm::distance(pulled.position, glm::vec3(0, 1.016f, 0)), out, 1e-4f) << hit;
  }
  // It looks at the focus.
  const glm::vec3 ahead = clear.rotation * glm::vec3(0, 0, -1);
  EXPECT_LT(ahead.z, -0.9f);
}

}  // namespace
}  // namespace hq::reveal
