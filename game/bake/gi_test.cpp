/*
 * Checks the point clustering, the light kernels and the page resizing on small hand-made data.
 * Most tests fill points, links and sky directly, so the expected values follow by hand; only the
 * texel fan test traces rays, against a scene of no triangles or one. Exact comparisons are used
 * where the arithmetic is exact, tolerances where directions or sums are rounded or sampled.
 */
#include "game/bake/gi.hpp"

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "game/bake/gi_solve.hpp"
#include "game/world/blend.hpp"

namespace bake {
namespace {

// Derives cell and face from the position and normal as surface_hit does, so that changing the
// normal afterwards leaves the key as it was.
RayHit hit_at(Vec3 p, Vec3 n) {
  RayHit h;
  h.kind = RayKind::Surface;
  h.position = p;
  h.normal = n;
  h.cell = gi_cell_of(p);
  h.face = dominant_face(n);
  h.albedo = Vec3(0.5f);
  return h;
}

TEST(GiPoints, HitsClusterByCellAndDominantAxis) {
  std::vector<GiPoint> points;
  GiPointKeys keys;
  EXPECT_EQ(gather_hit(points, keys, RayHit{}), kLinkSky);
  RayHit blocked;
  blocked.kind = RayKind::Blocked;
  EXPECT_EQ(gather_hit(points, keys, blocked), kLinkBlocked);
  EXPECT_EQ(gather_hit(points, keys, hit_at(Vec3(0.05f, 1, 1), Vec3(0, 0, 1))), 0u);
  EXPECT_EQ(gather_hit(points, keys, hit_at(Vec3(23.95f, 1, 1), Vec3(0, 0, 1))), 0u);  // same cell, same face
  EXPECT_EQ(gather_hit(points, keys, hit_at(Vec3(24.05f, 1, 1), Vec3(0, 0, 1))), 1u);  // next cell
  EXPECT_EQ(gather_hit(points, keys, hit_at(Vec3(1, 1, 1), Vec3(1, 0, 0))), 2u);       // another face
  finalise_points(points, 0);
  // The mean of 0.05 and 23.95, the two hits that shared cell 0.
  EXPECT_NEAR(points[0].position.x, 12.0f, 1e-4f);
  EXPECT_EQ(points[0].hits, 2u);
  // A finalised point takes links but no more hits.
  EXPECT_EQ(gather_hit(points, keys, hit_at(Vec3(20, 1, 1), Vec3(0, 0, 1))), 0u);
  EXPECT_EQ(points[0].hits, 2u);
  EXPECT_NEAR(points[0].position.x, 12.0f, 1e-4f);
}

TEST(GiPoints, FacesAndCancellingNormals) {
  // Equal x and y go to x, so the code is 0 and not 2.
  EXPECT_EQ(dominant_face(Vec3(0.6f, 0.6f, 0.5f)), 0);
  EXPECT_EQ(dominant_face(Vec3(0.0f, -0.7f, 0.5f)), 3);
  EXPECT_EQ(dominant_face(Vec3(0.1f, 0.2f, -0.9f)), 5);
  // -0.5 / 24 floors to -1, and 47.9 / 24 is just under 2 and floors to 1.
  EXPECT_EQ(gi_cell_of(Vec3(-0.5f, 47.9f, NAN)), (std::array<std::int32_t, 3>{-1, 1, 0}));
  std::vector<GiPoint> points;
  GiPointKeys keys;
  RayHit a = hit_at(Vec3(1, 1, 1), Vec3(0, 0, 1)), b = a;
  // Only the normal is turned; b keeps the face of a, so both hits land in one point and their
  // normals sum to zero.
  b.normal = Vec3(0, 0, -1);
  gather_hit(points, keys, a);
  gather_hit(points, keys, b);
  finalise_points(points, 0);
  EXPECT_EQ(points[0].normal, Vec3(0, 0, 1));
}

TEST(GiPoints, TexelFanUnderOpenSkyAndInsideABox) {
  TexelAtlas atlas;
  atlas.width = 1;
  atlas.height = 1;
  TexelSample s;
  s.normal = s.face_normal = Vec3(0, 0, 1);
  atlas.texels = {s};
  const BakeScene open = scene_from_triangles(std::vector<std::array<Vec3, 3>>{});
  auto fan = texel_ray_gather(atlas, open, 0);
  ASSERT_TRUE(fan);
  for (const auto& r : *fan) EXPECT_EQ(r.kind, RayKind::Sky);
  // A one-sided lid 4 units above, facing up: every ray meets its back.
  const BakeScene lid = scene_from_triangles(
      std::vector<std::array<Vec3, 3>>{{Vec3(-100, -100, 4), Vec3(100, -100, 4), Vec3(0, 100, 4)}});
  // The lid is 4 units up, within the 8 units that count as inside, so far more than 31 rays are
  // flagged and the fan is dropped.
  EXPECT_FALSE(texel_ray_gather(atlas, lid, 0));
  atlas.texels[0].reset();
  EXPECT_FALSE(texel_ray_gather(atlas, open, 0));
}

TEST(GiKernels, SkyPointsGatherTheSkyAndBouncesStayBelowTheCap) {
  GiSolution s;
  GiPoint p;
  p.normal = Vec3(0, 0, 1);
  p.albedo = Vec3(0.9f);
  s.points = {p, p};
  s.point_links.assign(64, kLinkSky);
  for (int k = 0; k < 32; ++k) s.point_links[32 + k] = 0;  // point 1 sees point 0 everywhere
  for (auto& f : s.sky) f.fill(Vec3(1.0f));
  EXPECT_NEAR(point_sky_gather(s, 0).x, 1.0f, 1e-6f);
  // Point 1 links only to a point, and this gather counts sky links alone, however bright that
  // point is.
  EXPECT_EQ(point_sky_gather(s, 1), Vec3(0.0f));
  const std::vector<Vec3> prev = {Vec3(1.0f), Vec3(0.0f)}, direct = {Vec3(0.0f), Vec3(0.0f)};
  // All 32 links read prev[0] = 1, so the mean is 1 and the result is the capped albedo itself.
  EXPECT_NEAR(point_bounce(s, prev, direct, 2.0f, 1).x, 0.95f, 1e-6f);  // albedo 0.9 x 2 capped at 0.95
  EXPECT_EQ(point_bounce(s, prev, direct, 1.0f, 0), Vec3(0.0f));          // only sky links
}

TEST(GiKernels, GridFinishAndLinkGatherOfAnEvenSky) {
  GiSolution s;
  for (auto& f : s.sky) f.fill(Vec3(1.0f));
  s.grid_links.assign(48, kLinkSky);
  s.grid_valid = {true};
  // An empty point_light is enough here because every link is sky and none indexes it.
  const auto g = grid_link_gather(s, {}, Vec3(1.0f), 0, Vec3(0.0f), 1.0f);
  ASSERT_TRUE(g);
  // The tolerance is wide because 48 directions only approximate the average of the clamped
  // cosine.
  for (const auto& f : *g) EXPECT_NEAR(f.x, 1.0f, 0.15f);  // about a quarter of 48 over 12
  s.grid_valid = {false};
  EXPECT_FALSE(grid_link_gather(s, {}, Vec3(1.0f), 0, Vec3(0.0f), 1.0f));
  std::array<Vec3, 6> sums;
  sums.fill(Vec3(12.0f));
  // (12 / 12 + 1) * 2 = 4: the floor is added before the scale, so it is scaled too.
  EXPECT_EQ(grid_finish(sums, Vec3(1.0f), 2.0f)[3], Vec3(4.0f));
}


// A solved page fitted to its image's size: kept bit for bit at its own
// size, otherwise resampled bilinearly within each layer.
TEST(GiPages, FittingResamplesBilinearly) {
  // 4 x 4, layer 0 channel c of texel (x, y) = x + 4y + 16c, layer 1 the same plus 100.
  HalfPage page{4, 4, std::vector<std::uint16_t>(4 * 4 * 8)};
  for (std::uint32_t layer = 0; layer < 2; ++layer)
    for (std::uint32_t i = 0; i < 16; ++i)
      for (std::uint32_t c = 0; c < 4; ++c)
        page.halves[(layer * 16 + i) * 4 + c] = world::float_to_half(float(i + 16 * c + 100 * layer));
  // The largest value stored is 15 + 48 + 100 = 163; half floats hold such whole numbers, and the
  // .5 means below, exactly, so EXPECT_EQ is fair.
  const auto same = gi_fit_page(page, std::pair(4u, 4u));
  ASSERT_TRUE(same);
  EXPECT_EQ(same->halves, page.halves);
  const auto half = gi_fit_page(page, std::pair(2u, 2u));
  ASSERT_TRUE(half);
  ASSERT_EQ(half->halves.size(), 2u * 2 * 8);
  for (std::uint32_t layer = 0; layer < 2; ++layer)
    for (std::uint32_t y = 0; y < 2; ++y)
      for (std::uint32_t x = 0; x < 2; ++x) {
        // The mean of the 2 x 2 source block under the target texel.
        const float i = float(2 * x + 8 * y) + 2.5f;
        for (std::uint32_t c = 0; c < 4; ++c)
          EXPECT_EQ(drelk::half_to_float(half->halves[((layer * 2 + y) * 2 + x) * 4 + c]), i + 16 * c + 100 * layer)
              << "layer " << layer << " texel " << x << ", " << y << " channel " << c;
      }
  // Enlarged 2 x 1 -> 4 x 1: columns at source 0, 0.25, 0.75 and 1.
  HalfPage two{2, 1, std::vector<std::uint16_t>(2 * 8, 0)};
  two.halves[0] = world::float_to_half(0.0f);
  // Index 4 is channel 0 of the second texel, as each texel has four channels.
  two.halves[4] = world::float_to_half(8.0f);
  const auto wide = gi_fit_page(two, std::pair(4u, 1u));
  ASSERT_TRUE(wide);
  // Column 1 takes a quarter of 8, column 2 three quarters. The outer columns would fall at -0.25
  // and 1.25 and are clamped to the end texels.
  for (const auto& [x, v] : {std::pair(0u, 0.0f), std::pair(1u, 2.0f), std::pair(2u, 6.0f), std::pair(3u, 8.0f)})
    EXPECT_EQ(drelk::half_to_float(wide->halves[x * 4]), v) << "column " << x;
}

}  // namespace
}  // namespace bake
