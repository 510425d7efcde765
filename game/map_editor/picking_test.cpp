#include "game/map_editor/picking.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace map_editor {
namespace {

TEST(EditorPicking, CursorRayNeedsTheMapSideOfTheWindow) {
  const glm::vec2 window(1000, 500);
  const glm::quat none(1, 0, 0, 0);
  EXPECT_FALSE(cursor_ray(std::nullopt, window, false, 1.0f, {}, none));
  EXPECT_FALSE(cursor_ray(glm::vec2(329, 250), window, false, 1.0f, {}, none));  // over the panel
  EXPECT_FALSE(cursor_ray(glm::vec2(1000, 250), window, false, 1.0f, {}, none));
  // Pad mode looks through the centre, wherever the cursor is.
  const auto centre = cursor_ray(glm::vec2(10, 10), window, true, 1.0f, {1, 2, 3}, none);
  ASSERT_TRUE(centre);
  EXPECT_EQ(centre->origin, glm::vec3(1, 2, 3));
  EXPECT_NEAR(centre->direction.z, -1.0f, 1e-6f);
  // The right edge at mid height leans right by tan(f/2) * aspect.
  const auto edge = cursor_ray(glm::vec2(999.999f, 250), window, false, 1.0f, {}, none);
  ASSERT_TRUE(edge);
  EXPECT_NEAR(edge->direction.x / -edge->direction.z, std::tan(0.5f) * 2.0f, 1e-3f);
  EXPECT_NEAR(edge->direction.y, 0.0f, 1e-6f);
}

TEST(EditorPicking, BoxesUnderTheRay) {
  const glm::vec3 lo(-1, 0, -1), hi(1, 2, 1);
  const glm::mat4 at = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -10));
  struct Case {
    glm::vec3 origin, direction;
    glm::mat4 m;
    std::optional<float> distance;
  };
  const glm::mat4 big = glm::scale(at, glm::vec3(2.0f));
  const Case cases[] = {
      {{0, 1, 0}, {0, 0, -1}, at, 9.0f},          // the near face
      {{0, 1, 0}, {0, 0, -1}, big, 8.0f},         // scaled boxes count in world units
      {{0, 1, 0}, {0, 0, 1}, at, std::nullopt},   // behind the origin
      {{0, 3, 0}, {0, 0, -1}, at, std::nullopt},  // parallel, outside the slab
      {{0, 1, -10}, {0, 0, -1}, at, 0.0f},        // inside
  };
  for (const auto& c : cases) {
    const auto d = ray_hits_object_box(c.origin, c.direction, c.m, lo, hi);
    ASSERT_EQ(d.has_value(), c.distance.has_value());
    if (d) {
      EXPECT_NEAR(*d, *c.distance, 1e-4f);
    }
  }
}

TEST(EditorPicking, GridAndRestingPose) {
  const glm::vec3 g = snap_to_grid({0.61f, 3.0f, -0.21f});
  EXPECT_NEAR(g.x, 0.8128f, 1e-5f);
  EXPECT_NEAR(g.z, -0.4064f, 1e-5f);
  EXPECT_EQ(g.y, 3.0f);
  // A model whose lowest point is 0.5 below its origin stands on the point.
  auto [pos, rot] = resting_transform({1, 2, 3}, {0, 1, 0}, -0.5f, 2.0f, false, 0.0f);
  EXPECT_EQ(pos, glm::vec3(1, 3, 3));
  EXPECT_NEAR(rot.w, 1.0f, 1e-6f);
  // Tilting follows a slope steeper than y 0.3 only when asked.
  const glm::vec3 slope = glm::normalize(glm::vec3(1, 1, 0));
  auto [tp, tr] = resting_transform({0, 0, 0}, slope, 0.0f, 1.0f, true, 0.0f);
  const glm::vec3 up = tr * glm::vec3(0, 1, 0);
  EXPECT_NEAR(up.x, slope.x, 1e-5f);
  EXPECT_NEAR(up.y, slope.y, 1e-5f);
  auto [fp, fr] = resting_transform({0, 0, 0}, slope, 0.0f, 1.0f, false, 0.0f);
  EXPECT_NEAR((fr * glm::vec3(0, 1, 0)).y, 1.0f, 1e-6f);
  const glm::vec3 steep = glm::normalize(glm::vec3(1, 0.3f, 0));
  auto [sp, sr] = resting_transform({0, 0, 0}, steep, 0.0f, 1.0f, true, 0.0f);
  EXPECT_NEAR((sr * glm::vec3(0, 1, 0)).y, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace map_editor
