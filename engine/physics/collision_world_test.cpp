#include "engine/physics/collision_world.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

namespace eng::physics {
namespace {

constexpr std::uint32_t kWorld = 0x02, kClip = 0x04, kPanes = 0x08, kTerrain = 0x40;
constexpr BodyEntity id(std::uint32_t i) { return BodyEntity{i, 0}; }
constexpr BodyEntity kFloor = id(1), kWall = id(2), kStep = id(3), kRamp = id(4), kLedge = id(5), kClipBox = id(6),
                     kMeshWall = id(7), kPaneA = id(8), kPaneB = id(9), kPaneC = id(10);

constexpr float kRadius = 0.381f, kSegment = 1.016f, kCentre = 0.889f;

CollisionLayers member(std::uint32_t m) { return CollisionLayers{m, 0}; }

void add_box(CollisionWorld& w, BodyEntity e, glm::vec3 centre, glm::vec3 half, std::uint32_t layer,
             glm::quat rot = {1, 0, 0, 0}) {
  ASSERT_TRUE(w.add(e, BodyDesc{Shape::box(half), Pose{centre, rot}, member(layer)}).has_value());
}

// A small static map: a floor with its top at y = 0, a wall facing -x at
// x = 4.5, a 0.4 m step, a ramp rising towards -x, a 1 m ledge, a clip box,
// a wall of triangles (its own layer) and three thin panes in a row.
class StaticWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    add_box(w, kFloor, {0, -0.5f, 0}, {40, 0.5f, 40}, kWorld);
    add_box(w, kWall, {5, 2, 0}, {0.5f, 2, 5}, kWorld);
    add_box(w, kStep, {0, 0.2f, -5}, {1, 0.2f, 1}, kWorld);
    std::vector<glm::vec3> wedge = {{-3, 0, -1}, {-3, 0, 1}, {-6, 0, -1}, {-6, 0, 1}, {-6, 1.5f, -1}, {-6, 1.5f, 1}};
    ASSERT_TRUE(w.add(kRamp, BodyDesc{*Shape::convex_hull(wedge), Pose{}, member(kWorld)}).has_value());
    add_box(w, kLedge, {-9, 0.5f, 6}, {1, 0.5f, 1}, kWorld);
    add_box(w, kClipBox, {0, 1, 8}, {1, 1, 0.1f}, kClip);
    std::vector<glm::vec3> v = {{-20, 0, -2}, {-20, 0, 2}, {-20, 3, 2}, {-20, 3, -2}};
    std::vector<std::array<std::uint32_t, 3>> t = {{0, 1, 2}, {0, 2, 3}};
    ASSERT_TRUE(w.add(kMeshWall, BodyDesc{*Shape::triangle_mesh(v, t), Pose{}, member(kTerrain)}).has_value());
    add_box(w, kPaneA, {10, 1, 12}, {0.1f, 1, 1}, kPanes);
    add_box(w, kPaneB, {12, 1, 12}, {0.1f, 1, 1}, kPanes);
    add_box(w, kPaneC, {14, 1, 12}, {0.1f, 1, 1}, kPanes);
  }

  Shape standing() const { return Shape::capsule(kRadius, kSegment); }
  Pose feet(glm::vec3 p) const { return Pose{p + glm::vec3(0, kCentre, 0), {}}; }

  CollisionWorld w;
};

TEST_F(StaticWorld, RayHitsWithDistancePointNormalAndFilters) {
  struct Case {
    const char* name;
    Ray ray;
    QueryFilter filter;
    BodyEntity entity;  // null: no hit
    float distance;
    glm::vec3 normal;
  };
  static const BodyEntity wall_only[] = {kWall};
  std::vector<Case> cases = {
      {"down onto floor", {{1, 3, 1}, {0, -1, 0}, 10}, QueryFilter::layers(kWorld), kFloor, 3, {0, 1, 0}},
      {"into wall", {{0, 1, 0}, {1, 0, 0}, 10}, QueryFilter::layers(kWorld), kWall, 4.5f, {-1, 0, 0}},
      {"unnormalised direction", {{0, 1, 0}, {3, 0, 0}, 10}, QueryFilter::layers(kWorld), kWall, 4.5f, {-1, 0, 0}},
      {"too short", {{0, 1, 0}, {1, 0, 0}, 4.4f}, QueryFilter::layers(kWorld), {}, 0, {}},
      {"wall not in mask", {{0, 1, 0}, {1, 0, 0}, 10}, QueryFilter::layers(kClip), {}, 0, {}},
      {"onto step", {{0, 2, -5}, {0, -1, 0}, 5}, QueryFilter::layers(kWorld), kStep, 1.6f, {0, 1, 0}},
      {"ramp slope", {{-4.5f, 3, 0}, {0, -1, 0}, 5}, QueryFilter::layers(kWorld), kRamp, 2.25f, {0.4472136f, 0.8944272f, 0}},
      {"clip box only in its layer", {{0, 1, 6}, {0, 0, 1}, 5}, QueryFilter::layers(kClip | kWorld), kClipBox, 1.9f, {0, 0, -1}},
      {"mesh wall from the front", {{-15, 1, 0}, {-1, 0, 0}, 10}, QueryFilter::layers(kTerrain), kMeshWall, 5, {1, 0, 0}},
      {"mesh wall from behind", {{-25, 1, 0}, {1, 0, 0}, 10}, QueryFilter::layers(kTerrain), kMeshWall, 5, {-1, 0, 0}},
      {"grazing above the step", {{-3, 0.401f, -5}, {1, 0, 0}, 6}, QueryFilter::layers(kWorld), {}, 0, {}},
      {"zero direction", {{0, 1, 0}, {0, 0, 0}, 10}, QueryFilter{}, {}, 0, {}},
  };
  {
    Case c{"excluded wall passes on", {{0, 1, 0}, {1, 0, 0}, 10}, QueryFilter::layers(kWorld), {}, 0, {}};
    c.filter.excluded = wall_only;
    cases.push_back(c);
    Case p{"predicate refuses the floor", {{1, 3, 1}, {0, -1, 0}, 10}, QueryFilter::layers(kWorld), {}, 0, {}};
    p.filter.predicate = [](BodyEntity e) { return e != kFloor; };
    cases.push_back(p);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = w.cast_ray(c.ray, c.filter);
    if (c.entity.is_null()) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->entity, c.entity);
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    EXPECT_NEAR(glm::dot(hit->normal, c.normal), 1.0f, 1e-4f);
    glm::vec3 dir = glm::normalize(c.ray.direction);
    EXPECT_NEAR(glm::length(hit->point - (c.ray.origin + dir * c.distance)), 0.0f, 1e-4f);
  }
}

TEST_F(StaticWorld, SolidRayStartingInsideHitsAtZero) {
  Ray inside{{5, 1, 0}, {-1, 0, 0}, 10, true};
  auto hit = w.cast_ray(inside, QueryFilter::layers(kWorld));
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->entity, kWall);
  EXPECT_EQ(hit->distance, 0.0f);
  EXPECT_EQ(hit->point, inside.origin);
  inside.solid = false;
  hit = w.cast_ray(inside, QueryFilter::layers(kWorld));
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->entity, kWall);
  EXPECT_NEAR(hit->distance, 0.5f, 1e-4f);  // leaves the wall at x = 4.5
}

TEST_F(StaticWorld, MultiHitRaySortedNearestFirst) {
  Ray ray{{8, 1, 12}, {1, 0, 0}, 20};
  auto hits = w.cast_ray_all(ray, QueryFilter::layers(kPanes));
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].entity, kPaneA);
  EXPECT_EQ(hits[1].entity, kPaneB);
  EXPECT_EQ(hits[2].entity, kPaneC);
  EXPECT_NEAR(hits[0].distance, 1.9f, 1e-4f);
  EXPECT_NEAR(hits[2].distance, 5.9f, 1e-4f);
  EXPECT_EQ(w.cast_ray_all(ray, QueryFilter::layers(kPanes), 2).size(), 2u);
  ray.max_distance = 4;
  EXPECT_EQ(w.cast_ray_all(ray, QueryFilter::layers(kPanes)).size(), 2u);
  // Both the panes and the floor, but only the nearest hit of each collider.
  Ray slanted{{8, 1.5f, 12}, glm::normalize(glm::vec3(1, -0.2f, 0)), 30};
  auto mixed = w.cast_ray_all(slanted, QueryFilter::layers(kPanes | kWorld));
  EXPECT_TRUE(std::is_sorted(mixed.begin(), mixed.end(),
                             [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; }));
  EXPECT_EQ(std::count_if(mixed.begin(), mixed.end(), [](const RayHit& h) { return h.entity == kFloor; }), 1);
}

TEST_F(StaticWorld, CapsuleSweepsAgainstFloorWallAndStep) {
  auto filter = QueryFilter::layers(kWorld | kClip);
  // Falling 0.1 m onto the floor.
  auto down = w.cast_shape(standing(), feet({0, 0.1f, 0}), {0, -1, 0}, 1, CastMode::StopAtStart, filter);
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(down->entity, kFloor);
  EXPECT_NEAR(down->distance, 0.1f, 1e-3f);
  EXPECT_NEAR(down->normal_hit.y, 1.0f, 1e-3f);
  EXPECT_NEAR(down->normal_shape.y, -1.0f, 1e-3f);
  EXPECT_NEAR(down->point.y, 0.0f, 1e-3f);
  // Walking into the wall just above the floor.
  auto ahead = w.cast_shape(standing(), feet({0, 0.01f, 0}), {1, 0, 0}, 10, CastMode::StopAtStart, filter);
  ASSERT_TRUE(ahead.has_value());
  EXPECT_EQ(ahead->entity, kWall);
  EXPECT_NEAR(ahead->distance, 4.5f - kRadius, 1e-3f);
  EXPECT_NEAR(ahead->normal_hit.x, -1.0f, 1e-3f);
  EXPECT_NEAR(ahead->point.x, 4.5f, 1e-3f);
  // The step's edge stops the lower cap: the capsule meets the box top edge.
  auto step = w.cast_shape(standing(), feet({0, 0.01f, -2}), {0, 0, -1}, 5, CastMode::StopAtStart, filter);
  ASSERT_TRUE(step.has_value());
  EXPECT_EQ(step->entity, kStep);
  float rise = 0.4f - (0.01f + kRadius);  // edge height relative to the sphere centre
  float expected = 2.0f - std::sqrt(kRadius * kRadius - rise * rise);
  EXPECT_NEAR(step->distance, expected, 2e-3f);
}

TEST_F(StaticWorld, StartContactModes) {
  auto filter = QueryFilter::layers(kWorld);
  Pose resting = feet({0, 0, 0});  // exactly on the floor
  auto stop = w.cast_shape(standing(), resting, {1, 0, 0}, 10, CastMode::StopAtStart, filter);
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->entity, kFloor);
  EXPECT_EQ(stop->distance, 0.0f);
  EXPECT_NEAR(stop->normal_hit.y, 1.0f, 1e-3f);
  // Ignoring the floor it slides along, the sweep reaches the wall.
  auto slide = w.cast_shape(standing(), resting, {1, 0, 0}, 10, CastMode::IgnoreStartContacts, filter);
  ASSERT_TRUE(slide.has_value());
  EXPECT_EQ(slide->entity, kWall);
  EXPECT_NEAR(slide->distance, 4.5f - kRadius, 1e-3f);
  // Moving away from a contact: nothing; moving into it: still a hit at 0.
  EXPECT_FALSE(w.cast_shape(standing(), resting, {0, 1, 0}, 1, CastMode::IgnoreStartContacts, filter));
  auto into = w.cast_shape(standing(), resting, {0, -1, 0}, 1, CastMode::IgnoreStartContacts, filter);
  ASSERT_TRUE(into.has_value());
  EXPECT_EQ(into->entity, kFloor);
  EXPECT_EQ(into->distance, 0.0f);
  // Sunk 1 cm into the floor: the same rules hold.
  Pose sunk = feet({0, -0.01f, 0});
  EXPECT_FALSE(w.cast_shape(standing(), sunk, {0, 1, 0}, 1, CastMode::IgnoreStartContacts, filter));
  auto sunk_stop = w.cast_shape(standing(), sunk, {0, 1, 0}, 1, CastMode::StopAtStart, filter);
  ASSERT_TRUE(sunk_stop.has_value());
  EXPECT_EQ(sunk_stop->distance, 0.0f);
  EXPECT_NEAR(sunk_stop->normal_hit.y, 1.0f, 1e-2f);
}

TEST_F(StaticWorld, SphereOnRampAndThinBoxProbe) {
  auto filter = QueryFilter::layers(kWorld);
  auto ramp = w.cast_shape(Shape::sphere(0.3f), Pose{{-4.5f, 3, 0}, {}}, {0, -1, 0}, 5, CastMode::StopAtStart, filter);
  ASSERT_TRUE(ramp.has_value());
  EXPECT_EQ(ramp->entity, kRamp);
  glm::vec3 n = glm::normalize(glm::vec3(1, 2, 0));
  EXPECT_NEAR(glm::dot(ramp->normal_hit, n), 1.0f, 1e-3f);
  // The sphere touches the slope plane y = 0.5 (x + 3) ... at distance 0.3 along n.
  float centre_y_at_touch = 0.75f + 0.3f / n.y;
  EXPECT_NEAR(ramp->distance, 3.0f - centre_y_at_touch, 2e-3f);

  // A thin tall box probe turned to face +x finds the wall.
  Shape probe = Shape::box({0.00254f, 0.889f, 0.00254f});
  Pose at{{2, 1.5f, 0}, glm::angleAxis(0.3f, glm::vec3(0, 1, 0))};
  auto wall = w.cast_shape(probe, at, {1, 0, 0}, 5, CastMode::StopAtStart, filter);
  ASSERT_TRUE(wall.has_value());
  EXPECT_EQ(wall->entity, kWall);
  EXPECT_NEAR(wall->distance, 2.5f - (0.00254f * std::cos(0.3f) + 0.00254f * std::sin(0.3f)), 1e-3f);
}

TEST_F(StaticWorld, CastsAgainstTrianglesMatchCastsAgainstBoxes) {
  // The same wall face built from triangles gives the same sweep answers.
  CollisionWorld mesh_world;
  std::vector<glm::vec3> v = {{4.5f, 0, -5}, {4.5f, 0, 5}, {4.5f, 4, 5}, {4.5f, 4, -5}};
  std::vector<std::array<std::uint32_t, 3>> t = {{0, 1, 2}, {0, 2, 3}};
  ASSERT_TRUE(mesh_world.add(kWall, BodyDesc{*Shape::triangle_mesh(v, t), Pose{}, member(kWorld)}).has_value());
  for (float z : {-3.0f, 0.0f, 0.7f, 2.9f}) {
    for (glm::vec3 dir : {glm::vec3(1, 0, 0), glm::normalize(glm::vec3(1, 0, 0.4f)), glm::normalize(glm::vec3(1, 0.2f, -0.3f))}) {
      Pose start = feet({1, 0.05f, z});
      auto a = w.cast_shape(standing(), start, dir, 10, CastMode::StopAtStart, QueryFilter::layers(kWorld));
      auto b = mesh_world.cast_shape(standing(), start, dir, 10, CastMode::StopAtStart, QueryFilter::layers(kWorld));
      ASSERT_TRUE(a && b);
      if (a->entity != kWall) continue;  // the floor came first
      EXPECT_NEAR(a->distance, b->distance, 1e-3f);
      EXPECT_NEAR(glm::dot(a->normal_hit, b->normal_hit), 1.0f, 1e-3f);
    }
  }
}

TEST_F(StaticWorld, GrazingSweeps) {
  auto filter = QueryFilter::layers(kWorld);
  // Sliding along the wall face at exactly the touching distance.
  Pose beside = feet({4.5f - kRadius, 0.01f, -3});
  auto stop = w.cast_shape(standing(), beside, {0, 0, 1}, 1.5f, CastMode::StopAtStart, filter);
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->entity, kWall);
  EXPECT_EQ(stop->distance, 0.0f);
  EXPECT_FALSE(w.cast_shape(standing(), beside, {0, 0, 1}, 1.5f, CastMode::IgnoreStartContacts, filter));
  // Passing the wall's vertical edge at (4.5, z = -5) just clear of it and
  // just catching it.
  struct Case {
    float axis_x;
    bool hits;
  };
  for (Case c : {Case{4.5f - kRadius - 0.002f, false}, Case{4.5f - kRadius + 0.002f, true}}) {
    SCOPED_TRACE(c.axis_x);
    auto h = w.cast_shape(standing(), feet({c.axis_x, 0.01f, -8}), {0, 0, 1}, 6, CastMode::StopAtStart, filter);
    EXPECT_EQ(h.has_value(), c.hits);
    if (h) {
      float side = 4.5f - c.axis_x;
      EXPECT_EQ(h->entity, kWall);
      EXPECT_NEAR(h->distance, 3.0f - std::sqrt(kRadius * kRadius - side * side), 2e-3f);
      EXPECT_LT(h->normal_hit.x, -0.9f);  // the edge pushes mostly sideways
      EXPECT_LT(h->normal_hit.z, 0.0f);
    }
  }
}

TEST(MeshSweeps, SlidingOverATriangulatedFloorHitsOnlyWhatRisesFromIt) {
  // A flat floor of 1 m cells, two triangles each, and past x = 3 a mesh
  // ramp rising 5 degrees: a capsule resting on the floor and sliding
  // over it touches each neighbouring triangle's edge in passing, which
  // is no hit; the ramp is.
  CollisionWorld w;
  std::vector<glm::vec3> v;
  std::vector<std::array<std::uint32_t, 3>> t;
  constexpr int kCells = 6;
  for (int i = 0; i <= kCells; ++i)
    for (int j = 0; j <= kCells; ++j) v.push_back({float(i - 3), 0.0f, float(j - 3)});
  auto at = [](int i, int j) { return std::uint32_t(i * (kCells + 1) + j); };
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j) {
      t.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
      t.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  ASSERT_TRUE(w.add(id(1), BodyDesc{*Shape::triangle_mesh(v, t), Pose{}, member(kWorld)}).has_value());
  float rise = std::tan(glm::radians(5.0f)) * 2.0f;
  std::vector<glm::vec3> rv = {{3, 0, -3}, {3, 0, 3}, {5, rise, 3}, {5, rise, -3}};
  std::vector<std::array<std::uint32_t, 3>> rt = {{0, 1, 2}, {0, 2, 3}};
  ASSERT_TRUE(w.add(id(2), BodyDesc{*Shape::triangle_mesh(rv, rt), Pose{}, member(kWorld)}).has_value());

  Shape capsule = Shape::capsule(kRadius, kSegment);
  auto filter = QueryFilter::layers(kWorld);
  for (glm::vec3 dir : {glm::vec3(0, 0, 1), glm::normalize(glm::vec3(0.3f, 0, 1)), glm::normalize(glm::vec3(-1, 0, 0.4f))}) {
    SCOPED_TRACE(dir.x);
    Pose resting{{0.3f, kCentre, -2.2f}, {}};
    EXPECT_FALSE(w.cast_shape(capsule, resting, dir, 2.5f, CastMode::IgnoreStartContacts, filter).has_value());
  }
  // Towards the ramp: the lower cap meets its slope plane, just past its foot.
  auto ramp = w.cast_shape(capsule, Pose{{0.3f, kCentre, 0.2f}, {}}, {1, 0, 0}, 5, CastMode::IgnoreStartContacts, filter);
  ASSERT_TRUE(ramp.has_value());
  EXPECT_EQ(ramp->entity, id(2));
  float reach = 2.7f - kRadius * (1 - std::cos(glm::radians(5.0f))) / std::sin(glm::radians(5.0f));
  EXPECT_NEAR(ramp->distance, reach, 2e-3f);
  EXPECT_NEAR(ramp->normal_hit.y, std::cos(glm::radians(5.0f)), 1e-3f);
}

TEST(MeshSweeps, ShapesHeldClearOfATrianglesPlaneMissItAndShapesMovingIntoItHit) {
  // One large triangle, its body turned and moved, so the sweeps below are
  // worked out in the triangle's own space: its plane is local y = 0. A
  // capsule lying in that plane reaches kRadius along its normal, one
  // standing across it kRadius + kSegment / 2. Either side of the plane is
  // hit; a sweep that stays clear of the plane or leaves it misses, however
  // close it passes.
  const glm::quat turn = glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(1, 0, 0.5f)));
  const glm::vec3 offset{1, 2, 3};
  CollisionWorld w;
  std::vector<glm::vec3> v = {{-6, 0, -6}, {6, 0, -6}, {0, 0, 8}};
  std::vector<std::array<std::uint32_t, 3>> t = {{0, 1, 2}};
  ASSERT_TRUE(w.add(id(1), BodyDesc{*Shape::triangle_mesh(v, t), Pose{offset, turn}, member(kWorld)}).has_value());
  const Shape capsule = Shape::capsule(kRadius, kSegment);
  const glm::quat lying = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  const glm::vec3 along = glm::normalize(glm::vec3(1, 0, 0.3f));
  struct Case {
    const char* what;
    float height;    // the capsule's centre above the plane, local
    bool lies;       // its axis in the plane
    glm::vec3 dir;   // local
    float max_t;
    float hit;       // the distance of the hit, or < 0 for none
  };
  const float reach_lying = kRadius, reach_standing = kRadius + 0.5f * kSegment;
  const Case cases[] = {
      {"down onto the face, lying", 1.0f, true, {0, -1, 0}, 2.0f, 1.0f - reach_lying},
      {"down onto the face, standing", 2.0f, false, {0, -1, 0}, 2.0f, 2.0f - reach_standing},
      {"up onto the back face", -1.5f, true, {0, 1, 0}, 2.0f, 1.5f - reach_lying},
      {"slanting down", 1.0f, true, glm::normalize(glm::vec3(1, -1, 0)), 3.0f, (1.0f - reach_lying) * std::sqrt(2.0f)},
      {"down, stopping short", 1.0f, true, {0, -1, 0}, 1.0f - reach_lying - 0.05f, -1},
      {"away from the face", reach_lying + 0.003f, true, {0, 1, 0}, 2.0f, -1},
      {"away from the back face", -reach_lying - 0.003f, true, {0, -1, 0}, 2.0f, -1},
      {"along the face 3 mm clear", reach_lying + 0.003f, true, along, 3.0f, -1},
      {"along the face 30 mm clear", reach_lying + 0.03f, true, along, 3.0f, -1},
      {"along the back face 3 mm clear", -reach_standing - 0.003f, false, along, 3.0f, -1},
      {"rising 1 in 50 under the back face", -reach_lying - 0.05f, true, glm::normalize(glm::vec3(1, 0.02f, 0)),
       4.0f, 0.05f * std::sqrt(1.0f + 50.0f * 50.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Pose start{offset + turn * glm::vec3(0.5f, c.height, 0.2f), c.lies ? turn * lying : turn};
    auto h = w.cast_shape(capsule, start, turn * c.dir, c.max_t, CastMode::StopAtStart, QueryFilter::layers(kWorld));
    ASSERT_EQ(h.has_value(), c.hit >= 0.0f);
    if (!h) continue;
    EXPECT_NEAR(h->distance, c.hit, 2e-3f);
    const glm::vec3 facing = turn * glm::vec3(0, c.height > 0.0f ? 1.0f : -1.0f, 0);
    EXPECT_NEAR(glm::dot(h->normal_hit, facing), 1.0f, 1e-3f);
  }
}

TEST(PathsInAFacePlane, WorldQueriesAgreeWithTheSingleShapeTests) {
  // Sizes chosen so that the paths lie exactly in the floor's top plane or
  // side plane: the candidate search must not drop the floor there.
  const Shape floor = Shape::box({4, 0.5f, 4});
  const Pose floor_at{{0, -0.5f, 0}, {}};
  CollisionWorld w;
  ASSERT_TRUE(w.add(id(1), BodyDesc{floor, floor_at, member(kWorld)}).has_value());
  const Shape capsule = Shape::capsule(0.5f, 1.0f);
  struct Sweep {
    const char* name;
    glm::vec3 centre, dir;
  };
  for (const Sweep& c : {Sweep{"resting, sliding", {0, 1, 0}, {1, 0, 0}},
                         Sweep{"hovering within touch, sliding", {0, 1.00005f, 0}, {0, 0, 1}},
                         Sweep{"beside the side face, sinking", {4.5f, 0.5f, 0}, {0, -1, 0}}}) {
    SCOPED_TRACE(c.name);
    auto single = cast_against_shape(capsule, Pose{c.centre, {}}, c.dir, 2, CastMode::StopAtStart, floor, floor_at);
    auto world = w.cast_shape(capsule, Pose{c.centre, {}}, c.dir, 2, CastMode::StopAtStart, QueryFilter{});
    ASSERT_TRUE(single.has_value());
    ASSERT_TRUE(world.has_value());
    EXPECT_EQ(world->distance, single->distance);
    EXPECT_EQ(world->entity, id(1));
  }
  struct Line {
    const char* name;
    glm::vec3 origin, dir;
    float distance;
  };
  for (const Line& c : {Line{"along the top face", {-6, 0, 1}, {1, 0, 0}, 2},
                        Line{"down the side face", {4, 3, 0}, {0, -1, 0}, 3}}) {
    SCOPED_TRACE(c.name);
    Ray ray{c.origin, c.dir, 10};
    auto single = ray_against_shape(floor, floor_at, ray);
    auto world = w.cast_ray(ray);
    ASSERT_TRUE(single.has_value());
    ASSERT_TRUE(world.has_value());
    EXPECT_EQ(world->distance, single->distance);
    EXPECT_NEAR(world->distance, c.distance, 1e-5f);
  }
}

TEST_F(StaticWorld, CompoundColliders) {
  // A table: a top and one leg, placed turned a quarter about y.
  std::vector<std::pair<Pose, Shape>> parts = {{Pose{{0, 1, 0}, {}}, Shape::box({1, 0.05f, 0.5f})},
                                              {Pose{{0.8f, 0.5f, 0}, {}}, Shape::cylinder(0.05f, 0.5f)}};
  const BodyEntity table = id(50);
  Pose at{{20, 0, 20}, glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0))};
  ASSERT_TRUE(w.add(table, BodyDesc{*Shape::compound(parts), at, member(kPanes)}).has_value());
  auto top = w.cast_ray(Ray{{20, 3, 20.9f}, {0, -1, 0}, 5}, QueryFilter::layers(kPanes));
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(top->entity, table);
  EXPECT_NEAR(top->distance, 3 - 1.05f, 1e-4f);
  // The leg stands at local x = 0.8, which the quarter turn puts at world z = 20 - 0.8.
  auto leg = w.cast_ray(Ray{{18, 0.5f, 19.2f}, {1, 0, 0}, 5}, QueryFilter::layers(kPanes));
  ASSERT_TRUE(leg.has_value());
  EXPECT_NEAR(leg->distance, 2 - 0.05f, 1e-4f);
  auto sweep = w.cast_shape(Shape::sphere(0.2f), Pose{{20, 3, 20}, {}}, {0, -1, 0}, 5, CastMode::StopAtStart,
                            QueryFilter::layers(kPanes));
  ASSERT_TRUE(sweep.has_value());
  EXPECT_NEAR(sweep->distance, 3 - 1.05f - 0.2f, 1e-3f);
  EXPECT_TRUE(w.any_overlap(Shape::sphere(0.1f), Pose{{20, 0.5f, 19.2f}, {}}, QueryFilter::layers(kPanes)));
  EXPECT_FALSE(w.any_overlap(Shape::sphere(0.1f), Pose{{20, 0.5f, 20}, {}}, QueryFilter::layers(kPanes)));
}

TEST_F(StaticWorld, CastFiltersByLayerAndExclusion) {
  Pose start = feet({0, 0.01f, 5});
  auto clip = w.cast_shape(standing(), start, {0, 0, 1}, 5, CastMode::StopAtStart, QueryFilter::layers(kClip));
  ASSERT_TRUE(clip.has_value());
  EXPECT_EQ(clip->entity, kClipBox);
  EXPECT_NEAR(clip->distance, 7.9f - 5 - kRadius, 1e-3f);
  EXPECT_FALSE(w.cast_shape(standing(), start, {0, 0, 1}, 5, CastMode::StopAtStart, QueryFilter::layers(kPanes)));
  static const BodyEntity skip[] = {kClipBox};
  QueryFilter f = QueryFilter::layers(kClip);
  f.excluded = skip;
  EXPECT_FALSE(w.cast_shape(standing(), start, {0, 0, 1}, 5, CastMode::StopAtStart, f));
  // A non-convex shape cannot be swept.
  EXPECT_FALSE(w.cast_shape(*Shape::compound(std::vector<std::pair<Pose, Shape>>{{Pose{}, Shape::sphere(1)}}),
                            start, {0, 0, 1}, 5, CastMode::StopAtStart, QueryFilter{}));
}

TEST_F(StaticWorld, OverlapQueries) {
  auto filter = QueryFilter::layers(kWorld);
  // Standing on the floor touches it but overlaps nothing.
  EXPECT_FALSE(w.any_overlap(standing(), feet({0, 0, 0}), filter));
  EXPECT_TRUE(w.any_overlap(standing(), feet({0, -0.01f, 0}), filter));
  // Into the wall and the floor at once.
  auto both = w.overlap_shape(standing(), feet({4.3f, -0.05f, 0}), filter);
  std::sort(both.begin(), both.end());
  EXPECT_EQ(both, (std::vector<BodyEntity>{kFloor, kWall}));
  EXPECT_TRUE(w.overlap_shape(standing(), feet({4.3f, -0.05f, 0}), QueryFilter::layers(kPanes)).empty());
  // A crouch box over the ledge clears it; lowered into it, it does not.
  Shape crouch = Shape::box({0.381f, 0.635f, 0.381f});
  EXPECT_FALSE(w.any_overlap(crouch, Pose{{-9, 1.0f + 0.64f, 6}, {}}, filter));
  EXPECT_TRUE(w.any_overlap(crouch, Pose{{-9, 1.0f + 0.6f, 6}, {}}, filter));
  // Bounds and points.
  auto boxed = w.overlap_aabb({9, 0.5f, 11}, {12.5f, 1.5f, 13}, QueryFilter::layers(kPanes));
  std::sort(boxed.begin(), boxed.end());
  EXPECT_EQ(boxed, (std::vector<BodyEntity>{kPaneA, kPaneB}));
  // The ramp's hull ends at x = -3: its bounds do not reach a box 2 cm past it.
  EXPECT_TRUE(w.overlap_aabb({-2.98f, 0.1f, -0.5f}, {-2.5f, 0.5f, 0.5f}, filter).empty());
  EXPECT_EQ(w.overlap_aabb({-3.0f, 0.1f, -0.5f}, {-2.5f, 0.5f, 0.5f}, filter), std::vector<BodyEntity>{kRamp});
  EXPECT_EQ(w.point_inside({5, 1, 0}, filter), std::vector<BodyEntity>{kWall});
  EXPECT_TRUE(w.point_inside({3, 1, 0}, filter).empty());
  EXPECT_TRUE(w.point_inside({-20, 1, 0}, QueryFilter{}).empty());  // meshes have no inside
}

TEST_F(StaticWorld, DisableMoveReplaceAndRemove) {
  Ray ray{{0, 1, 0}, {1, 0, 0}, 10};
  auto filter = QueryFilter::layers(kWorld);
  ASSERT_TRUE(w.set_enabled(kWall, false));
  EXPECT_FALSE(w.enabled(kWall));
  EXPECT_FALSE(w.cast_ray(ray, filter).has_value());
  EXPECT_FALSE(w.any_overlap(standing(), feet({4.6f, 0.1f, 0}), filter));
  ASSERT_TRUE(w.set_enabled(kWall, true));
  EXPECT_EQ(w.cast_ray(ray, filter)->entity, kWall);

  std::uint64_t writes = w.pose_writes();
  EXPECT_TRUE(w.set_pose(kWall, *w.pose(kWall)));
  EXPECT_EQ(w.pose_writes(), writes);  // an equal pose is not written
  EXPECT_TRUE(w.set_pose(kWall, Pose{{7, 2, 0}, {}}));
  EXPECT_EQ(w.pose_writes(), writes + 1);
  EXPECT_NEAR(w.cast_ray(ray, filter)->distance, 6.5f, 1e-4f);

  ASSERT_TRUE(w.set_layers(kWall, member(kPanes)));
  EXPECT_FALSE(w.cast_ray(ray, filter).has_value());
  EXPECT_EQ(w.cast_ray(ray, QueryFilter::layers(kPanes))->entity, kWall);

  ASSERT_TRUE(w.add(kWall, BodyDesc{Shape::sphere(1), Pose{{3, 1, 0}, {}}, member(kWorld)}).has_value());
  EXPECT_NEAR(w.cast_ray(ray, filter)->distance, 2.0f, 1e-4f);
  EXPECT_TRUE(w.remove(kWall));
  EXPECT_FALSE(w.remove(kWall));
  EXPECT_FALSE(w.cast_ray(ray, filter).has_value());
  EXPECT_FALSE(w.set_pose(kWall, Pose{}));
}

TEST_F(StaticWorld, TreeMaintenanceKeepsAnswers) {
  for (std::uint32_t i = 100; i < 400; ++i) add_box(w, id(i), {float(i % 20) * 2.0f - 20, 5, float(i / 20) * 2.0f - 20}, {0.5f, 0.5f, 0.5f}, kPanes);
  w.maintain_tree();
  for (std::uint32_t i = 100; i < 200; ++i) w.set_pose(id(i), Pose{w.pose(id(i))->position + glm::vec3(0.1f, 0, 0), {}});
  w.maintain_tree();
  auto hit = w.cast_ray(Ray{{-20 + 0.1f, 10, -20 + 10}, {0, -1, 0}, 10}, QueryFilter::layers(kPanes));
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);
}

// The walk that stops at the nearest hit found so far, and the one that
// stops at the first, against every collider asked one by one: among a
// field of boxes (some moved, so the tree is not freshly built) a ray's
// nearest hit is the nearest of all it crosses, a sweep's is the nearest
// of every single-collider sweep, and ray_blocked says whether there is one.
TEST_F(StaticWorld, NearestHitsAreTheNearestOfAllAndBlockedAgrees) {
  for (std::uint32_t i = 100; i < 400; ++i)
    add_box(w, id(i), {float(i % 20) * 2.0f - 20, 0.5f + float(i % 3), float(i / 20) * 2.0f - 20}, {0.4f, 0.4f, 0.4f},
            kPanes);
  w.maintain_tree();
  for (std::uint32_t i = 100; i < 400; i += 3) w.set_pose(id(i), Pose{w.pose(id(i))->position + glm::vec3(0.7f, 0, 0.3f), {}});
  std::uint32_t seed = 777;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  const auto filter = QueryFilter::layers(kWorld | kClip | kPanes | kTerrain);
  int hits = 0, misses = 0;
  for (int q = 0; q < 400; ++q) {
    const glm::vec3 o(next() * 40 - 20, next() * 3 + 0.05f, next() * 40 - 20);
    const glm::vec3 d = glm::normalize(glm::vec3(next() * 2 - 1, next() * 0.6f - 0.3f, next() * 2 - 1));
    const float len = 2.0f + next() * 30.0f;
    const Ray ray{o, d, len};
    const auto nearest = w.cast_ray(ray, filter);
    const auto all = w.cast_ray_all(ray, filter);
    ASSERT_EQ(nearest.has_value(), !all.empty());
    EXPECT_EQ(w.ray_blocked(ray, filter), nearest.has_value());
    // The blocker named is one of the colliders on the ray, and blocks it on its own.
    const auto blocker = w.ray_blocker(ray, filter);
    ASSERT_EQ(blocker.has_value(), nearest.has_value());
    for (const RayHit& h : all) EXPECT_TRUE(w.ray_blocked_by(h.entity, ray, filter));
    if (blocker) {
      EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const RayHit& h) { return h.entity == *blocker; }));
    }
    if (nearest) {
      EXPECT_FLOAT_EQ(nearest->distance, all.front().distance);
      ++hits;
    } else {
      ++misses;
    }
  }
  EXPECT_GT(hits, 50);
  EXPECT_GT(misses, 20);
  // Sweeps: the nearest against the nearest of each collider on its own.
  std::vector<BodyEntity> bodies = {kFloor, kWall, kStep, kRamp, kLedge, kClipBox, kMeshWall, kPaneA, kPaneB, kPaneC};
  for (std::uint32_t i = 100; i < 400; ++i) bodies.push_back(id(i));
  int swept = 0;
  for (int q = 0; q < 60; ++q) {
    const glm::vec3 o(next() * 36 - 18, next() * 2 + 0.3f, next() * 36 - 18);
    const glm::vec3 d = glm::normalize(glm::vec3(next() * 2 - 1, next() * 0.2f - 0.1f, next() * 2 - 1));
    const auto got = w.cast_shape(standing(), feet(o), d, 12, CastMode::IgnoreStartContacts, filter);
    std::optional<float> best;
    for (BodyEntity b : bodies) {
      QueryFilter only = filter;
      only.predicate = [b](BodyEntity e) { return e == b; };
      if (auto h = w.cast_shape(standing(), feet(o), d, 12, CastMode::IgnoreStartContacts, only))
        if (!best || h->distance < *best) best = h->distance;
    }
    ASSERT_EQ(got.has_value(), best.has_value());
    if (got) {
      EXPECT_FLOAT_EQ(got->distance, *best);
      ++swept;
    }
  }
  EXPECT_GT(swept, 10);
}

// One collider asked alone: it blocks only a ray that reaches it, only while
// it is in the world and only for a filter that takes it.
TEST_F(StaticWorld, RayBlockedByOneColliderAsTheWalkWouldCountIt) {
  add_box(w, id(500), {0, 1, -5}, {1, 1, 0.2f}, kPanes);
  const QueryFilter panes = QueryFilter::layers(kPanes);
  const Ray through{{0, 1, 0}, {0, 0, -1}, 10};
  const Ray short_of{{0, 1, 0}, {0, 0, -1}, 4.5f};
  const Ray beside{{5, 1, 0}, {0, 0, -1}, 10};
  EXPECT_TRUE(w.ray_blocked_by(id(500), through, panes));
  EXPECT_EQ(w.ray_blocker(through, panes), id(500));
  EXPECT_FALSE(w.ray_blocked_by(id(500), short_of, panes));
  EXPECT_FALSE(w.ray_blocked_by(id(500), beside, panes));
  EXPECT_FALSE(w.ray_blocked_by(id(500), through, QueryFilter::layers(kWorld)));
  EXPECT_FALSE(w.ray_blocked_by(id(501), through, panes));  // no such collider
  w.set_enabled(id(500), false);
  EXPECT_FALSE(w.ray_blocked_by(id(500), through, panes));
  EXPECT_FALSE(w.ray_blocker(through, panes).has_value());
  w.set_enabled(id(500), true);
  EXPECT_TRUE(w.ray_blocked_by(id(500), through, panes));
  w.set_pose(id(500), Pose{{3, 1, -5}, {}});
  EXPECT_FALSE(w.ray_blocked_by(id(500), through, panes));
}

// The tree counts the performance report reads: colliders per body kind,
// and the ones moved since the last maintenance, each counted once.
TEST(ColliderTreeCounts, TotalsByKindAndMovesPerStep) {
  CollisionWorld w;
  const CollisionLayers layers{1, ~0u};
  const BodyKind kinds[] = {BodyKind::Dynamic, BodyKind::Kinematic, BodyKind::Static, BodyKind::QueryOnly};
  for (std::uint32_t i = 0; i < 4; ++i)
    for (std::uint32_t k = 0; k <= i; ++k)
      ASSERT_TRUE(w.add(id(100 + 10 * i + k), BodyDesc{Shape::sphere(0.5f), Pose{{float(k) * 3, 5, float(i) * 3}, {}},
                                                          layers, kinds[i]})
                      .has_value());
  using Counts = std::array<std::uint64_t, 4>;
  auto totals = [&] {
    Counts c{};
    for (std::size_t i = 0; i < 4; ++i) c[i] = w.tree_counts().total[i];
    return c;
  };
  EXPECT_EQ(totals(), (Counts{1, 2, 3, 4}));
  w.maintain_tree();
  EXPECT_EQ(w.tree_counts().moved, (Counts{0, 0, 0, 0}));

  // Two moves of one static collider count once; an equal pose is no move.
  w.set_pose(id(120), Pose{{0, 6, 6}, {}});
  w.set_pose(id(120), Pose{{0, 7, 6}, {}});
  w.set_pose(id(121), *w.pose(id(121)));
  w.set_pose(id(110), Pose{{0, 6, 3}, {}});
  w.set_pose(id(130), Pose{{0, 6, 9}, {}});
  EXPECT_EQ(w.tree_counts().moved, (Counts{0, 1, 1, 1}));
  w.maintain_tree();
  EXPECT_EQ(w.tree_counts().moved, (Counts{0, 0, 0, 0}));

  // A falling body moves in the step; a disabled collider leaves its tree.
  w.step(1.0f / 60.0f);
  EXPECT_EQ(w.tree_counts().moved, (Counts{1, 0, 0, 0}));
  w.set_enabled(id(131), false);
  EXPECT_TRUE(w.remove(id(122)));
  EXPECT_EQ(totals(), (Counts{1, 2, 2, 3}));
  w.set_enabled(id(131), true);
  EXPECT_EQ(totals(), (Counts{1, 2, 2, 4}));
}

// The upkeep the report reads beside them: changes gather over steps until
// their share of the leaves reaches 15% (a partial reinsertion) or 45% (a
// whole rebuild); below that nothing is done and they keep gathering.
TEST(ColliderTreeCounts, RebuildsAndReinsertionsFollowTheThresholds) {
  CollisionWorld w;
  const CollisionLayers layers{1, ~0u};
  for (std::uint32_t i = 0; i < 100; ++i)
    ASSERT_TRUE(w.add(id(1000 + i), BodyDesc{Shape::sphere(0.4f), Pose{{float(i % 10), 0, float(i / 10)}, {}}, layers,
                                             BodyKind::Static})
                    .has_value());
  auto move = [&](std::uint32_t from, std::uint32_t n) {
    for (std::uint32_t i = from; i < from + n; ++i)
      w.set_pose(id(1000 + i), Pose{w.pose(id(1000 + i))->position + glm::vec3(0, 0.1f, 0), {}});
  };
  struct Step {
    std::uint32_t moved;
    std::uint64_t rebuilds, reinsertions;
  };
  w.maintain_tree();  // every leaf new: rebuilt whole
  EXPECT_EQ(w.tree_counts().rebuilds, 1u);
  std::uint32_t from = 0;
  for (const Step& s : {Step{20, 1, 1}, Step{50, 2, 1}, Step{10, 2, 1}, Step{10, 2, 2}, Step{14, 2, 2}}) {
    move(from % 50, s.moved);
    from += s.moved;
    w.maintain_tree();
    EXPECT_EQ(w.tree_counts().rebuilds, s.rebuilds) << s.moved << " moved";
    EXPECT_EQ(w.tree_counts().reinsertions, s.reinsertions) << s.moved << " moved";
  }
}

TEST(ChangeCounts, GrowOnlyForChangesAQueryWithTheMaskCanSee) {
  static constexpr BodyEntity kGround = id(1), kOther = id(2), kBoth = id(3), kNew = id(4);
  struct Case {
    const char* what;
    std::uint32_t mask;
    std::function<void(CollisionWorld&)> change;
    bool grows;
  };
  const std::vector<Case> cases = {
      {"a collider of the mask added", kWorld, [](CollisionWorld& w) { add_box(w, kNew, {0, 5, 0}, {1, 1, 1}, kWorld); }, true},
      {"a collider of another layer added", kWorld,
       [](CollisionWorld& w) { add_box(w, kNew, {0, 5, 0}, {1, 1, 1}, kPanes); }, false},
      {"a collider of the mask moved", kWorld, [](CollisionWorld& w) { w.set_pose(kGround, Pose{{0, -0.6f, 0}}); }, true},
      {"a collider of the mask set where it is", kWorld,
       [](CollisionWorld& w) { w.set_pose(kGround, Pose{{0, -0.5f, 0}}); }, false},
      {"a collider of another layer moved", kWorld, [](CollisionWorld& w) { w.set_pose(kOther, Pose{{3, 1, 0}}); }, false},
      {"a collider of two layers moved, asked for its other layer", kPanes,
       [](CollisionWorld& w) { w.set_pose(kBoth, Pose{{-3, 1, 0}}); }, true},
      {"a collider of another layer moved, asked for both", kWorld | kPanes,
       [](CollisionWorld& w) { w.set_pose(kOther, Pose{{3, 1, 0}}); }, true},
      {"a collider of the mask switched off", kWorld, [](CollisionWorld& w) { w.set_enabled(kGround, false); }, true},
      {"a collider of another layer switched off", kWorld, [](CollisionWorld& w) { w.set_enabled(kOther, false); }, false},
      {"a collider of the mask removed", kWorld, [](CollisionWorld& w) { w.remove(kGround); }, true},
      {"a collider taken out of the mask's layer", kWorld, [](CollisionWorld& w) { w.set_layers(kGround, member(kClip)); },
       true},
      {"a collider brought into the mask's layer", kWorld, [](CollisionWorld& w) { w.set_layers(kOther, member(kWorld)); },
       true},
      {"a collider moved between two other layers", kWorld,
       [](CollisionWorld& w) { w.set_layers(kOther, member(kClip)); }, false},
      {"the tree rebuilt after moves of another layer", kWorld,
       [](CollisionWorld& w) {
         w.set_tree_settings(TreeSettings{true, 0.1f, 0.2f, true});
         w.set_pose(kOther, Pose{{3, 1, 0}});
         w.maintain_tree();
       },
       true},
      {"a step of the simulation", kWorld, [](CollisionWorld& w) { w.step(1.0f / 60.0f); }, true},
  };
  for (const Case& c : cases) {
    CollisionWorld w;
    add_box(w, kGround, {0, -0.5f, 0}, {10, 0.5f, 10}, kWorld);
    add_box(w, kOther, {2, 1, 0}, {0.5f, 0.5f, 0.5f}, kPanes);
    add_box(w, kBoth, {-2, 1, 0}, {0.5f, 0.5f, 0.5f}, kWorld | kPanes);
    w.maintain_tree();
    const std::uint64_t before = w.change_count(c.mask);
    c.change(w);
    EXPECT_EQ(w.change_count(c.mask) > before, c.grows) << c.what;
    EXPECT_GE(w.change_count(c.mask), before) << c.what;
  }
}

// Casts down onto the corners of a floor of equal tiles touch four tiles at
// once: the hit kept is the first of them the tree offers. Boxes of another
// layer move every frame and the tree's upkeep takes leaves out and puts
// them back, tiles among them. While the tiles' change count stays the
// same, every cast gives the answer it gave the frame before, bit for bit.
TEST(ChangeCounts, AnUnchangedCountMeansUnchangedAnswersWhileTheTreeIsKeptUp) {
  CollisionWorld w;
  std::uint32_t next = 1;
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < 4; ++z) add_box(w, id(next++), {x + 0.5f, -0.5f, z + 0.5f}, {0.5f, 0.5f, 0.5f}, kWorld);
  std::vector<BodyEntity> movers;
  for (int k = 0; k < 40; ++k) {
    movers.push_back(id(next++));
    add_box(w, movers.back(), {float(k % 8) * 0.5f, 2, float(k / 8) * 0.5f}, {0.1f, 0.1f, 0.1f}, kPanes);
  }
  w.maintain_tree();
  const Shape capsule = Shape::capsule(0.3f, 1.0f);
  auto casts = [&] {
    std::vector<std::optional<ShapeHit>> hits;
    for (int x = 1; x < 4; ++x)
      for (int z = 1; z < 4; ++z)
        for (CastMode mode : {CastMode::StopAtStart, CastMode::SlideFromStart})
          hits.push_back(w.cast_shape(capsule, Pose{{float(x), 0.81f, float(z)}}, {0, -1, 0}, 0.1f, mode,
                                      QueryFilter::layers(kWorld)));
    return hits;
  };
  auto same = [](const std::optional<ShapeHit>& a, const std::optional<ShapeHit>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->entity == b->entity && std::memcmp(&a->distance, &b->distance, sizeof(float)) == 0 &&
                  std::memcmp(&a->point, &b->point, sizeof(glm::vec3)) == 0 &&
                  std::memcmp(&a->normal_hit, &b->normal_hit, sizeof(glm::vec3)) == 0);
  };
  std::vector<std::optional<ShapeHit>> last = casts();
  std::uint64_t last_count = w.change_count(kWorld);
  bool tiles_reordered = false;
  for (int frame = 0; frame < 400; ++frame) {
    for (std::size_t k = frame % 3; k < movers.size(); k += 3)
      w.set_pose(movers[k], Pose{{float(k % 8) * 0.5f + 0.01f * float(frame % 11), 2, float(k / 8) * 0.5f}});
    w.maintain_tree();
    const std::vector<std::optional<ShapeHit>> now = casts();
    const std::uint64_t count = w.change_count(kWorld);
    for (std::size_t i = 0; i < now.size(); ++i) {
      ASSERT_TRUE(now[i].has_value()) << "cast " << i;
      if (count == last_count) {
        EXPECT_TRUE(same(now[i], last[i])) << "frame " << frame << ", cast " << i;
      } else if (now[i]->entity != last[i]->entity) {
        tiles_reordered = true;
      }
    }
    last = now;
    last_count = count;
  }
  // The upkeep did put the tiles in another order: the test saw what the
  // count has to follow.
  EXPECT_TRUE(tiles_reordered);
}

TEST_F(StaticWorld, ParallelQueriesMatchSerialOnes) {
  struct Query {
    glm::vec3 origin, dir;
  };
  std::vector<Query> queries;
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 600; ++i) {
    glm::vec3 o(next() * 30 - 15, next() * 3 + 0.05f, next() * 30 - 15);
    glm::vec3 d(next() * 2 - 1, next() * 2 - 1.2f, next() * 2 - 1);
    queries.push_back({o, d});
  }
  struct Answer {
    std::optional<RayHit> ray;
    std::optional<ShapeHit> cast;
    bool overlap;
  };
  auto filter = QueryFilter::layers(kWorld | kClip | kPanes | kTerrain);
  auto answer = [&](const Query& q) {
    return Answer{w.cast_ray(Ray{q.origin, q.dir, 20}, filter),
                  w.cast_shape(standing(), feet(q.origin), q.dir, 8, CastMode::IgnoreStartContacts, filter),
                  w.any_overlap(Shape::sphere(0.5f), Pose{q.origin, {}}, filter)};
  };
  std::vector<Answer> serial;
  for (const Query& q : queries) serial.push_back(answer(q));
  constexpr int kThreads = 6;
  std::vector<std::vector<Answer>> parallel(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        // Each thread walks the queries from a different start.
        for (std::size_t i = 0; i < queries.size(); ++i)
          parallel[t].push_back(answer(queries[(i + t * 97) % queries.size()]));
      });
  }
  int hits = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < queries.size(); ++i) {
      const Answer& s = serial[(i + t * 97) % queries.size()];
      const Answer& p = parallel[t][i];
      ASSERT_EQ(s.ray.has_value(), p.ray.has_value());
      if (s.ray) {
        EXPECT_EQ(s.ray->entity, p.ray->entity);
        EXPECT_EQ(s.ray->distance, p.ray->distance);
        ++hits;
      }
      ASSERT_EQ(s.cast.has_value(), p.cast.has_value());
      if (s.cast) {
        EXPECT_EQ(s.cast->entity, p.cast->entity);
        EXPECT_EQ(s.cast->distance, p.cast->distance);
      }
      EXPECT_EQ(s.overlap, p.overlap);
    }
  }
  EXPECT_GT(hits, 0);
}

}  // namespace
}  // namespace eng::physics
