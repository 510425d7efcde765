// The laptop hold: where the screen is brought to, the ease in and out, and
// the blend from the plain view-model pose.
#include "game/viewmodel/laptop_view.hpp"

#include <vector>

#include "game/viewmodel/inspect.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace viewmodel {
namespace {

glm::mat4 pose_matrix(const ViewPose& p) {
  glm::mat4 m = glm::mat4_cast(p.rotation);
  m[3] = glm::vec4(p.translation, 1.0f);
  return m;
}

// The target pose puts the screen at the point that makes it fill the tuned
// share of the view, wherever the screen sits on the view model and at
// whatever scale.
TEST(LaptopView, ScreenFillsItsShareOfTheView) {
  struct Case {
    const char* name;
    glm::mat4 screen;  // relative to the root
    glm::vec3 want;    // where the screen ends up, camera frame
  };
  const glm::mat4 moved = glm::rotate(glm::translate(glm::mat4(1), glm::vec3(0.1f, -0.2f, 0.3f)), 0.7f,
                                      glm::normalize(glm::vec3(1, 2, 0)));
  const Case cases[] = {
      {"identity", glm::mat4(1), {0.0f, 0.0125f, -0.3924f}},
      {"moved and turned", moved, {0.0f, 0.0125f, -0.3924f}},
      {"twice the size", glm::scale(moved, glm::vec3(2)), {0.0f, 0.025f, -0.7848f}},
  };
  const LaptopViewTunables t;
  for (const Case& c : cases) {
    const ViewPose target = laptop_hold_target(c.screen, 0.2f, 0.567232f, 1.777778f, t, glm::quat(1, 0, 0, 0));
    const glm::mat4 placed = pose_matrix(target) * c.screen;
    EXPECT_LT(glm::distance(glm::vec3(placed[3]), c.want), 2e-4f) << c.name;
    // The screen faces the eye, tilted back by the tuned 20 degrees.
    const glm::vec3 normal = glm::normalize(glm::vec3(placed[2]));
    const float tilt = std::acos(glm::dot(normal, -glm::normalize(c.want))) * 180.0f / 3.14159265f;
    EXPECT_NEAR(tilt, 20.0f, 0.1f) << c.name;
  }
  // Off to the right by half the view's half width; the view rotation carries it.
  LaptopViewTunables right = t;
  right.x = 0.5f;
  const glm::quat view = glm::angleAxis(0.1f, glm::vec3(0, 1, 0));
  const ViewPose swayed = laptop_hold_target(glm::mat4(1), 0.2f, 0.567232f, 2.0f, right, view);
  const glm::vec3 at = glm::vec3(pose_matrix(swayed)[3]);
  EXPECT_LT(glm::distance(at, view * glm::vec3(0.5f * 0.63707f * 2.0f * 0.3924f, 0.0125f, -0.3924f)), 2e-4f);
  // A fill tuned to zero keeps the laptop at a finite distance.
  LaptopViewTunables none = t;
  none.fill = 0;
  EXPECT_TRUE(std::isfinite(laptop_hold_target(glm::mat4(1), 0.2f, 0.567232f, 1.0f, none, view).translation.z));
}

TEST(LaptopView, EasesInAndOutOverTheTunedTime) {
  struct Case {
    float ease, dt;
    int frames_up;  // frames from 0 to full weight (the ease is at least 0.01 s)
  };
  for (const Case c : {Case{0.25f, 0.125f, 2}, Case{0.5f, 0.0625f, 8}, Case{0.0f, 0.006f, 2}, Case{-1.0f, 0.006f, 2}}) {
    float w = 0;
    int frames = 0;
    while (w < 1.0f && frames < 100) {
      w = advance_laptop_hold(w, true, c.dt, c.ease);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames_up) << c.ease << " " << c.dt;
    for (int i = 0; i < c.frames_up; ++i) w = advance_laptop_hold(w, false, c.dt, c.ease);
    EXPECT_FLOAT_EQ(w, 0.0f) << c.ease;
  }
}

TEST(LaptopView, BlendFollowsTheSmoothedWeight) {
  ViewPose plain, target;
  plain.translation = {0, 0, 0};
  target.translation = {1, 2, -4};
  plain.rotation = glm::angleAxis(0.2f, glm::vec3(0, 1, 0));
  target.rotation = -glm::angleAxis(1.2f, glm::vec3(0, 1, 0));  // the same turn, the far sign
  struct Case {
    float weight, share;  // share = smooth(weight)
  };
  for (const Case c : {Case{0, 0}, Case{0.25f, 0.15625f}, Case{0.5f, 0.5f}, Case{1, 1}}) {
    const ViewPose b = blend_laptop_hold(plain, target, c.weight);
    EXPECT_LT(glm::distance(b.translation, target.translation * c.share), 1e-5f) << c.weight;
    const glm::quat want = glm::angleAxis(0.2f + 1.0f * c.share, glm::vec3(0, 1, 0));
    EXPECT_GT(std::abs(glm::dot(b.rotation, want)), 0.99999f) << c.weight;
  }
}

// The debug line comes twice a second while the laptop is fully up, and
// carries the bones and the figures the hold was worked out from.
TEST(LaptopView, DebugLineTwiceASecondWithTheHoldsFigures) {
  struct Due {
    const char* what;
    float weight, elapsed, dt;
    bool due;
  };
  const Due dues[] = {
      {"on the half second", 1.0f, 3.5f, 0.016f, true},
      {"just after the second", 1.0f, 4.005f, 0.016f, true},
      {"between", 1.0f, 3.75f, 0.016f, false},
      {"still coming up", 0.9f, 3.5f, 0.016f, false},
  };
  for (const Due& d : dues) EXPECT_EQ(laptop_debug_due(d.weight, d.elapsed, d.dt), d.due) << d.what;

  const LaptopHoldFigures f = laptop_hold_figures(glm::mat4(1), 0.2f, 0.567232f, 1.777778f, LaptopViewTunables{});
  EXPECT_NEAR(f.distance, 0.3924f, 1e-4f);
  EXPECT_NEAR(f.point.y, 0.0125f, 1e-4f);
  const std::vector<DebugBone> bones = {{"j_wrist_le", glm::vec3(0.0254f, 0, -0.254f)}, {"j_gun", std::nullopt}};
  EXPECT_EQ(laptop_debug_line(debug_bone_list(bones, " | "), f),
            "laptop hold: j_wrist_le (1, 0, -10) | j_gun none | screen scale 1.000 height 0.200 | half fov 0.5672 "
            "aspect 1.7778 | distance 0.3924 | point (0.0000, 0.0125, -0.3924)");
}

}  // namespace
}  // namespace viewmodel
