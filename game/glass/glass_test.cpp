#include "game/glass/glass.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/transform.hpp"

namespace glass {
namespace {

// A 1 m square pane in the engine's x/y plane at z = 0 (Harnak: x/z plane at y = 0).
world::GlassPane square_piece(float thickness) {
  world::GlassPane p;
  const float s = 1.0f / 0.0254f;
  p.outline = {{-s / 2, 0, 0}, {s / 2, 0, 0}, {s / 2, 0, s}, {-s / 2, 0, s}};
  p.texture_coordinates = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  p.normal = {0, -1, 0};  // engine +z
  p.thickness = thickness;
  return p;
}

Pane pane_of(const world::GlassPane& piece) {
  const PaneShape s = pane_shape(piece);
  Pane p;
  p.polygon = s.corners;
  p.normal = s.normal;
  p.centre = s.centre;
  p.radius = s.radius;
  return p;
}

TEST(GlassShape, SquareFanAndSlab) {
  const PaneShape s = pane_shape(square_piece(0.0f));
  EXPECT_EQ(s.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_NEAR(s.normal.z, 1.0f, 1e-6f);
  EXPECT_NEAR(s.centre.y, 0.5f, 1e-5f);
  EXPECT_NEAR(s.radius, std::sqrt(0.5f), 1e-5f);
  // Thickness 0 still gives a slab 2 x 0.5 inches thick.
  ASSERT_EQ(s.slab.size(), 8u);
  EXPECT_NEAR(s.slab[0].z - s.slab[1].z, 0.0254f, 1e-6f);
  EXPECT_NEAR(pane_shape(square_piece(2.0f)).slab[0].z, 2.0f * 0.0254f, 1e-6f);
}

TEST(GlassHits, ShotReachPlaneAndOutline) {
  const Pane pane = pane_of(square_piece(0.0f));
  struct Case {
    glm::vec3 from, to;
    bool breaks;
  };
  const float inch = 0.0254f;
  for (const Case& c : {
           Case{{0, 0.5f, 1}, {0, 0.5f, 1 * inch}, true},    // ends 1 inch short: the reach goes 2 inches past
           Case{{0, 0.5f, 1}, {0, 0.5f, 3 * inch}, false},   // ends 3 inches short
           Case{{0, 0.5f, 1}, {0, 0.5f, -1}, true},          // straight through
           Case{{-2, 0.5f, 0}, {2, 0.5f, 0}, false},         // within the pane's plane
           Case{{0.45f, 0.9f, 1}, {0.45f, 0.9f, -1}, true},  // near a corner, inside
           Case{{0.6f, 0.5f, 1}, {0.6f, 0.5f, -1}, false},   // beside the pane
       }) {
    const glm::vec3 d = c.to - c.from;
    const float len = glm::length(d);
    EXPECT_EQ(pane_hit(pane, c.from, d / len, len + 2 * inch).has_value(), c.breaks)
        << c.from.x << "," << c.from.y << "," << c.from.z << " -> " << c.to.z;
  }
}

TEST(GlassHits, BlastReachAndMeleeReach) {
  Pane pane;
  pane.centre = {0, 0, 0};
  pane.radius = 0.5f;
  EXPECT_TRUE(blast_reaches(pane, {2.7f, 0, 0}, 100.0f));   // limit 0.25 + 2.54
  EXPECT_FALSE(blast_reaches(pane, {3.0f, 0, 0}, 100.0f));
  const Pane square = pane_of(square_piece(0.0f));
  EXPECT_FALSE(pane_hit(square, {0, 0.5f, 1.7f}, {0, 0, -1}, 1.6764f).has_value());
  EXPECT_TRUE(pane_hit(square, {0, 0.5f, 1.6f}, {0, 0, -1}, 1.6764f).has_value());
}

TEST(GlassShards, SizesSeedsAndReproducibleBreaks) {
  struct Case {
    float radius, size;
  };
  for (const Case c : {Case{0.1f, 0.04f}, Case{0.8f, 0.2f}, Case{2.0f, 0.3f}})
    EXPECT_FLOAT_EQ(shard_size(c.radius), c.size);
  const Pane pane = pane_of(square_piece(0.0f));
  const auto a = shard_specs(pane, 7, {0, 0.5f, 0}, {0, 0, -1}, 10.0f);
  const auto b = shard_specs(pane, 7, {0, 0.5f, 0}, {0, 0, -1}, 10.0f);
  const auto other = shard_specs(pane, 8, {0, 0.5f, 0}, {0, 0, -1}, 10.0f);
  ASSERT_EQ(a.size(), 14u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position);
    EXPECT_EQ(a[i].shard.velocity, b[i].shard.velocity);
    EXPECT_EQ(a[i].corners, b[i].corners);
    EXPECT_FLOAT_EQ(a[i].shard.expires_at, 12.5f);
    // 60 to 200 inches per second along the direction, plus a push of at most 1.524 m/s.
    EXPECT_LT(a[i].shard.velocity.z, -60 * 0.0254f + 1.524f + 1e-4f);
  }
  EXPECT_NE(a[0].position, other[0].position);
  EXPECT_EQ(shard_seed(10.0f, 7), 0x41200000u ^ (7u * 2654435761u));
  // A pane with fewer than two corners has no plane axes and gives no shards.
  Pane point;
  point.polygon = {{0, 0, 0}};
  EXPECT_TRUE(shard_specs(point, 1, {}, {0, 0, -1}, 1.0f).empty());
}

TEST(GlassShards, FallAndExpire) {
  Shard s;
  s.expires_at = 12.5f;
  eng::Transform tf;
  float now = 10.0f;
  for (int i = 0; i < 100; ++i) {
    now += 0.01f;
    ASSERT_TRUE(shard_step(s, tf, 0.01f, now));
  }
  EXPECT_NEAR(s.velocity.y, -20.32f, 1e-3f);
  EXPECT_TRUE(shard_step(s, tf, 0.0f, 12.5f));   // still there at 12.5
  EXPECT_FALSE(shard_step(s, tf, 0.01f, 12.51f));  // gone in the first frame after
}

}  // namespace
}  // namespace glass
