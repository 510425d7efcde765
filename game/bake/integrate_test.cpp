/*
 * Pins the light integration to answers that can be worked out by hand, using tiny scenes made
 * from a constant sky, an upward-facing texel and a flat floor. The tests climb from page set-up
 * and probe filling, through one bounce ray and one texel's gather and direct light, to whole
 * bounce passes. Tolerances appear where sampling or rounding enters; the comparison between two
 * pools is exact.
 */
#include "game/bake/integrate.hpp"

#include <gtest/gtest.h>

#include "engine/core/task.hpp"

namespace bake {
namespace {

using Tri = std::array<Vec3, 3>;

// Faces and ground hold the same radiance, so an expected value does not depend on which way a ray
// happens to leave.
SkyCube even_sky(float v) {
  SkyCube s;
  for (auto& f : s.faces) f.fill(Vec3(v));
  s.ground = Vec3(v);
  return s;
}

TexelSample up_at(Vec3 p) {
  TexelSample s;
  s.position = p;
  s.normal = s.face_normal = Vec3(0, 0, 1);
  s.tangent = Vec3(1, 0, 0);
  s.bitangent = Vec3(0, 1, 0);
  s.texel_size = 4.0f;
  return s;
}

// A 200-unit floor at z = 0 facing up.
BakeScene floor_scene() {
  // Both triangles run anticlockwise seen from above, which makes +z the front; swapping two
  // corners would turn the floor over and upset the back-face check.
  return scene_from_triangles(std::vector<Tri>{{Vec3(-100, -100, 0), Vec3(100, -100, 0), Vec3(100, 100, 0)},
                                               {Vec3(-100, -100, 0), Vec3(100, 100, 0), Vec3(-100, 100, 0)}});
}

TEST(BakeIntegrate, TexelMapBorrowsTheNearestTexelWithinFour) {
  TexelAtlas atlas;
  atlas.width = 6;
  atlas.height = 1;
  atlas.texels.resize(6);
  atlas.texels[0] = up_at(Vec3(0));
  const BakePage page = page_from_atlas(atlas);
  // Texel 0 is the one filled texel. Texels 1 to 4 lie at most 4 away and borrow it; texel 5 is 5
  // away and gets -1.
  EXPECT_EQ(page.texel_map, (std::vector<std::int32_t>{0, 0, 0, 0, 0, -1}));
  const BakePage empty = page_from_atlas(TexelAtlas{});
  EXPECT_TRUE(empty.texel_map.empty());
  EXPECT_TRUE(empty.terms.sun.empty());
}

TEST(BakeIntegrate, InvalidProbesTakeTheirValidNeighboursOrKeepTheirValue) {
  ProbeGrid grid;
  // Three cells in a row along x and one far off with no neighbours. With probes 0 and 2 valid,
  // probe 1 becomes (1 + 3) / 2 = 2, and probe 3 keeps its 5.
  grid.cells = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {9, 9, 9}};
  for (std::size_t i = 0; i < grid.cells.size(); ++i) grid.cell_map[grid.cells[i]] = i;
  grid.probes.assign(4, ProbeFaces{});
  grid.probes[3][0].first = Vec3(5.0f);  // the value before this pass
  std::vector<ProbeResult> r(4);
  r[0].valid = r[2].valid = true;
  r[0].faces[0].first = Vec3(1.0f);
  r[2].faces[0].first = Vec3(3.0f);
  const auto filled = probe_fill_from_neighbours(r, grid);
  EXPECT_EQ(filled[1][0].first, Vec3(2.0f));
  EXPECT_EQ(filled[3][0].first, Vec3(5.0f));
  r[1].valid = false;
  r[0].valid = false;  // x = 0: its x - 1 neighbour is itself, invalid; x + 1 invalid too
  // Probe 0 still carries a measured 1.0, but being invalid it falls back to the grid's earlier
  // value, which is 0.
  EXPECT_EQ(probe_fill_from_neighbours(r, grid)[0][0].first, Vec3(0.0f));
}

TEST(BakeIntegrate, BounceRayOfSkyFloorAndSun) {
  const SkyCube sky = even_sky(0.5f);
  BakeLights lights;
  lights.sun.direction = glm::normalize(Vec3(0, 0, 1));
  lights.sun.colour = Vec3(2.0f);
  const BakeScene scene = floor_scene();
  const SceneContext ctx{scene, sky, lights};
  const ProbeGrid grid;
  // Up into the sky.
  BounceHit h = trace_bounce_ray(ctx, {}, grid, Vec3(0, 0, 10), Vec3(0, 0, 1));
  EXPECT_EQ(h.kind, HitKind::Lit);
  EXPECT_TRUE(std::isinf(h.distance));
  EXPECT_EQ(h.sky, Vec3(0.5f));
  // Down onto the grey floor: no grid, so half the ground sky, plus the sun.
  h = trace_bounce_ray(ctx, {}, grid, Vec3(0, 0, 10), Vec3(0, 0, -1));
  EXPECT_NEAR(h.distance, 10.0f, 1e-4f);
  // Ground sky 0.5, halved to 0.25, times the floor's 0.35 gives 0.0875. The sun stands straight
  // overhead, so its cosine is 1 and it gives 0.35 x 2 = 0.7, kept apart in other.
  EXPECT_NEAR(h.sky.x, 0.35f * 0.25f, 1e-5f);
  EXPECT_NEAR(h.other.x, 0.35f * 2.0f, 1e-5f);
  // From below: the back of a one-sided floor.
  h = trace_bounce_ray(ctx, {}, grid, Vec3(0, 0, -10), Vec3(0, 0, 1));
  EXPECT_EQ(h.kind, HitKind::BackFace);
}

TEST(BakeIntegrate, GatherUnderAnEvenSkyGivesItsRadianceAlongTheNormal) {
  const SkyCube sky = even_sky(1.0f);
  const BakeLights lights;
  const BakeScene scene = scene_from_triangles(std::vector<Tri>{});
  const SceneContext ctx{scene, sky, lights};
  const ProbeGrid grid;
  const TexelGather g = gather_texel(ctx, {}, grid, up_at(Vec3(0)), 3, 64, 1.0f, 0.6f, KeptLight{});
  EXPECT_NEAR(g.light.x, 1.0f, 1e-4f);
  // 2/3 is the mean cosine over a cosine-weighted hemisphere; the sideways parts cancel, up to the
  // noise of a finite set of rays.
  EXPECT_NEAR(g.vectors[0].z, 2.0f / 3.0f, 0.02f);
  EXPECT_NEAR(g.vectors[0].x, 0.0f, 0.05f);
  // A face normal turned away sheds every sample: only the kept light stays.
  TexelSample away = up_at(Vec3(0));
  away.face_normal = Vec3(0, 0, -1);
  const TexelGather k = gather_texel(ctx, {}, grid, away, 3, 64, 1.0f, 0.6f, KeptLight{Vec3(0.25f), Vec3(0, 0, 1)});
  EXPECT_FLOAT_EQ(k.light.x, 0.25f);
  EXPECT_FLOAT_EQ(k.vectors[1].z, 0.25f);
}

TEST(BakeIntegrate, DirectSunIsShadowedAndLampsFallOff) {
  const SkyCube sky = even_sky(0.0f);
  BakeLights lights;
  lights.sun.direction = Vec3(0, 0, 1);
  lights.sun.colour = Vec3(1.0f);
  BakeLamp lamp;
  lamp.position = Vec3(0, 0, 50);
  lamp.colour = Vec3(1.0f);
  lamp.radius = 100.0f;
  lights.lamps = {lamp};
  // A roof over x < 0 only.
  const BakeScene scene = scene_from_triangles(std::vector<Tri>{{Vec3(-100, -100, 200), Vec3(-100, 100, 200), Vec3(-10, -100, 200)},
                                                                {Vec3(-10, -100, 200), Vec3(-100, 100, 200), Vec3(-10, 100, 200)}});
  const SceneContext ctx{scene, sky, lights};
  const auto [open_sun, open_lamp] = texel_direct_light(ctx, up_at(Vec3(50, 0, 0)), 0);
  const auto [roof_sun, roof_lamp] = texel_direct_light(ctx, up_at(Vec3(-50, 0, 0)), 0);
  EXPECT_FLOAT_EQ(open_sun.x, 1.0f);
  EXPECT_FLOAT_EQ(roof_sun.x, 0.0f);
  // The lamp at 50 x sqrt(2) - 0.1 of 100 units: linear falloff, cosine 1/sqrt(2).
  const float d = glm::length(Vec3(0, 0, 50) - Vec3(50, 0, 0.1f));
  // The 0.1 is the lift of the ray's start off the surface. d is about 70.64, so falloff 0.2936
  // times cosine 0.7064 gives about 0.2074.
  EXPECT_NEAR(open_lamp.x, (1.0f - d / 100.0f) * (49.9f / d), 1e-4f);
  const auto [far_sun, far_lamp] = texel_direct_light(ctx, up_at(Vec3(150, 0, 0)), 0);
  EXPECT_EQ(far_lamp, Vec3(0.0f));
}

TEST(BakeIntegrate, BouncePassesAreReproducible) {
  // A floor with a page of 4 x 4 texels under an even sky.
  const SkyCube sky = even_sky(1.0f);
  const BakeLights lights;
  const BakeScene scene = floor_scene();
  const SceneContext ctx{scene, sky, lights};
  TexelAtlas atlas;
  atlas.width = atlas.height = 4;
  for (int i = 0; i < 16; ++i) atlas.texels.push_back(up_at(Vec3(float(i % 4) * 10.0f, float(i / 4) * 10.0f, 0.0f)));
  std::vector<BakePage> a = {page_from_atlas(atlas)}, b = a;
  ProbeGrid ga, gb;
  eng::TaskPool two("bake test 2", 2), three("bake test 3", 3);
  bake_bounces(two, ctx, a, ga, 16, 2, true);
  bake_bounces(three, ctx, b, gb, 16, 2, true);
  for (int i = 0; i < 16; ++i) {
    // Compared exactly: float sums depend on their order, so the result must not hinge on how a
    // pool splits the work.
    EXPECT_EQ(a[0].terms.bounce_sky[i], b[0].terms.bounce_sky[i]);
    EXPECT_NEAR(a[0].terms.bounce_sky[i].x, 1.0f, 1e-4f);  // open sky overhead
  }
  EXPECT_TRUE(a[0].dropped.empty());
}

}  // namespace
}  // namespace bake
