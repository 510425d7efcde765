/*
 * Checks shape building and the queries that take shapes directly, without a world: a ray or a
 * moving shape against one posed shape, and two posed shapes for overlap. The expected distances,
 * points and normals are worked out from the geometry, so each case compares a query with an exact
 * answer. The tests share only the tolerance and the cube corners and can run in any order.
 */
#include "engine/physics/shape.hpp"

#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "engine/physics/collision_world.hpp"

namespace eng::physics {
namespace {

constexpr float kEps = 1e-4f;

// The three low bits of i pick the signs of x, y and z, so each corner appears once: i = 5 (binary
// 101) gives (h, -h, h).
std::vector<glm::vec3> cube_points(float h) {
  std::vector<glm::vec3> pts;
  for (int i = 0; i < 8; ++i) pts.emplace_back(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
  return pts;
}

TEST(ShapeBuild, HullRejectsFlatAndTooFewPoints) {
  // Five points are enough in number, but all lie at y = 0, so they enclose no volume.
  std::vector<glm::vec3> flat = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0.5f, 0, 0.5f}};
  EXPECT_FALSE(Shape::convex_hull(flat).has_value());
  std::vector<glm::vec3> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  EXPECT_FALSE(Shape::convex_hull(three).has_value());
  auto cube = Shape::convex_hull(cube_points(1.0f));
  ASSERT_TRUE(cube.has_value());
  EXPECT_EQ(cube->kind(), ShapeKind::ConvexHull);
  EXPECT_TRUE(cube->is_convex());
}

TEST(ShapeBuild, MeshDropsBadTrianglesAndFailsWhenNoneLeft) {
  std::vector<glm::vec3> v = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  // Valid indices are 0 to 2: the first triangle names vertex 3, the second uses vertex 0 twice
  // and has no area.
  std::vector<std::array<std::uint32_t, 3>> bad = {{0, 1, 3}, {0, 0, 1}};
  EXPECT_FALSE(Shape::triangle_mesh(v, bad).has_value());
  std::vector<std::array<std::uint32_t, 3>> good = {{0, 1, 3}, {0, 2, 1}};
  auto mesh = Shape::triangle_mesh(v, good);
  ASSERT_TRUE(mesh.has_value());
  EXPECT_FALSE(mesh->is_convex());
}

// Each convex shape, hit from outside along +x from x = -5: the entry
// distance and normal must match the shape's exact surface.
struct RayCase {
  const char* name;
  Shape shape;
  glm::vec3 origin;
  glm::vec3 dir;
  float distance;  // < 0: no hit
  glm::vec3 normal;
};

TEST(SingleShapeRay, ExactEntryOnEveryConvexShape) {
  Shape hull = *Shape::convex_hull(cube_points(1.0f));
  // Distances are 5 minus the shape's extent towards the origin. The capsule's second argument is
  // the full length of its straight part (top at 2 / 2 + 0.5 = 1.5, so 3.5), the cylinder's is
  // half its height (top at 1, so 4).
  std::vector<RayCase> cases = {
      {"box", Shape::box({1, 2, 3}), {-5, 0, 0}, {1, 0, 0}, 4.0f, {-1, 0, 0}},
      {"box top", Shape::box({1, 2, 3}), {0, 5, 0}, {0, -1, 0}, 3.0f, {0, 1, 0}},
      {"sphere", Shape::sphere(0.5f), {-5, 0, 0}, {1, 0, 0}, 4.5f, {-1, 0, 0}},
      {"capsule side", Shape::capsule(0.5f, 2.0f), {-5, 0.8f, 0}, {1, 0, 0}, 4.5f, {-1, 0, 0}},
      {"capsule cap", Shape::capsule(0.5f, 2.0f), {0, 5, 0}, {0, -1, 0}, 3.5f, {0, 1, 0}},
      {"cylinder side", Shape::cylinder(0.5f, 1.0f), {-5, 0.9f, 0}, {1, 0, 0}, 4.5f, {-1, 0, 0}},
      {"cylinder top", Shape::cylinder(0.5f, 1.0f), {0.4f, 5, 0}, {0, -1, 0}, 4.0f, {0, 1, 0}},
      {"cylinder miss above", Shape::cylinder(0.5f, 1.0f), {-5, 1.01f, 0}, {1, 0, 0}, -1.0f, {}},
      {"hull", hull, {-5, 0.3f, 0.2f}, {1, 0, 0}, 4.0f, {-1, 0, 0}},
      {"hull diagonal miss", hull, {-5, 2.5f, 0}, {1, 0, 0}, -1.0f, {}},
      {"ray pointing away", Shape::sphere(1.0f), {-5, 0, 0}, {-1, 0, 0}, -1.0f, {}},
      {"grazing box face plane", Shape::box({1, 1, 1}), {-5, 1.0f, 0}, {1, 0, 0}, 4.0f, {-1, 0, 0}},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = ray_against_shape(c.shape, Pose{}, Ray{c.origin, c.dir, 100.0f, true});
    // The continue keeps a case that must miss away from the checks below, which dereference the
    // hit.
    if (c.distance < 0.0f) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, c.distance, kEps);
    // For unit vectors the dot product is 1 only when both point the same way.
    EXPECT_NEAR(glm::dot(hit->normal, c.normal), 1.0f, kEps);
    EXPECT_NEAR(glm::length(hit->point - (c.origin + c.dir * c.distance)), 0.0f, kEps);
  }
}

TEST(SingleShapeRay, StartingInsideSolidAndNot) {
  Shape box = Shape::box({1, 1, 1});
  // A quarter turn about y maps the cube onto itself, so it still spans x = 9 to 11, but a normal
  // left in the box's own frame would come out wrong.
  Pose at{{10, 0, 0}, glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0))};
  Ray solid{{10.2f, 0, 0}, {1, 0, 0}, 50.0f, true};
  auto h = ray_against_shape(box, at, solid);
  ASSERT_TRUE(h.has_value());
  // Compared exactly: a solid ray starting inside reports 0 and its own origin, with no rounding.
  EXPECT_EQ(h->distance, 0.0f);
  EXPECT_EQ(h->point, solid.origin);
  EXPECT_NEAR(glm::dot(h->normal, glm::vec3(-1, 0, 0)), 1.0f, kEps);

  Ray hollow = solid;
  hollow.solid = false;
  h = ray_against_shape(box, at, hollow);
  ASSERT_TRUE(h.has_value());
  EXPECT_NEAR(h->distance, 0.8f, kEps);  // leaves through the face at x = 11
  // The exit face points along +x, but the reported normal faces back along the ray.
  EXPECT_NEAR(glm::dot(h->normal, glm::vec3(-1, 0, 0)), 1.0f, kEps);

  // The exit is 0.8 away, beyond the new limit.
  hollow.max_distance = 0.5f;
  EXPECT_FALSE(ray_against_shape(box, at, hollow).has_value());
}

TEST(SingleShapeRay, MeshHitsBothSidesWithNormalFacingTheRay) {
  std::vector<glm::vec3> v = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  // Both triangles are wound to face +y, so the upward ray below meets their back side.
  std::vector<std::array<std::uint32_t, 3>> t = {{0, 2, 1}, {0, 3, 2}};
  Shape quad = *Shape::triangle_mesh(v, t);
  Pose at{{0, 2, 0}, {}};
  auto down = ray_against_shape(quad, at, Ray{{0.3f, 5, 0.2f}, {0, -1, 0}, 10, true});
  ASSERT_TRUE(down.has_value());
  EXPECT_NEAR(down->distance, 3.0f, kEps);
  EXPECT_NEAR(down->normal.y, 1.0f, kEps);
  auto up = ray_against_shape(quad, at, Ray{{0.3f, 0, 0.2f}, {0, 1, 0}, 10, true});
  ASSERT_TRUE(up.has_value());
  EXPECT_NEAR(up->distance, 2.0f, kEps);
  EXPECT_NEAR(up->normal.y, -1.0f, kEps);
  // The quad is 3 away, so 2.9 ends just short of it.
  EXPECT_FALSE(ray_against_shape(quad, at, Ray{{0.3f, 5, 0.2f}, {0, -1, 0}, 2.9f, true}).has_value());
}

TEST(SingleShapeCast, SphereOntoBoxAndRotatedTarget) {
  Shape ball = Shape::sphere(0.5f);
  Shape box = Shape::box({1, 1, 1});
  // The direction has length 2, yet the distance is in world units: 5 - 0.5 - 1 = 3.5, not half of
  // it.
  auto h = cast_against_shape(ball, Pose{{0, 5, 0}, {}}, {0, -2, 0}, 10, CastMode::StopAtStart, box, Pose{});
  ASSERT_TRUE(h.has_value());
  EXPECT_NEAR(h->distance, 3.5f, 1e-3f);
  EXPECT_NEAR(h->normal_hit.y, 1.0f, 1e-3f);
  EXPECT_NEAR(h->normal_shape.y, -1.0f, 1e-3f);
  EXPECT_NEAR(h->point.y, 1.0f, 1e-3f);
  // The box turned 45 degrees about z presents an edge at height sqrt(2).
  Pose turned{{0, 0, 0}, glm::angleAxis(glm::quarter_pi<float>(), glm::vec3(0, 0, 1))};
  h = cast_against_shape(ball, Pose{{0, 5, 0}, {}}, {0, -1, 0}, 10, CastMode::StopAtStart, box, turned);
  ASSERT_TRUE(h.has_value());
  EXPECT_NEAR(h->distance, 5.0f - std::sqrt(2.0f) - 0.5f, 2e-3f);
  // Too short a cast, and a cast that passes beside the box, find nothing.
  EXPECT_FALSE(cast_against_shape(ball, Pose{{0, 5, 0}, {}}, {0, -1, 0}, 3.4f, CastMode::StopAtStart, box, Pose{}));
  // At x = 1.6 the ball's side is at 1.1, clear of the box side at 1.
  EXPECT_FALSE(cast_against_shape(ball, Pose{{1.6f, 5, 0}, {}}, {0, -1, 0}, 10, CastMode::StopAtStart, box, Pose{}));
}

TEST(SingleShapeOverlap, TouchingIsNotOverlapping) {
  Shape a = Shape::box({1, 1, 1});
  EXPECT_TRUE(shapes_overlap(a, Pose{{1.9f, 0, 0}, {}}, a, Pose{}));
  EXPECT_FALSE(shapes_overlap(a, Pose{{2.0f, 0, 0}, {}}, a, Pose{}));
  EXPECT_FALSE(shapes_overlap(a, Pose{{2.1f, 0, 0}, {}}, a, Pose{}));
  // The capsule reaches down to 1.7 - 0.5 - 0.3 = 0.9, below the box top at 1.
  EXPECT_TRUE(shapes_overlap(Shape::capsule(0.3f, 1.0f), Pose{{0, 1.7f, 0}, {}}, a, Pose{}));
}

}  // namespace
}  // namespace eng::physics
