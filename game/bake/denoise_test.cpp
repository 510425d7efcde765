/*
 * Checks the filter, the directional fit and the page packing on pages of at most nine texels,
 * small enough to work out by hand. flat and grey build the inputs, with neighbouring texels one
 * unit apart to match their texel size of 1. The first test goes through denoise_pass and its
 * pool; the next two call denoise_texel directly for a single result.
 */
#include "game/bake/denoise.hpp"

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/task.hpp"

namespace bake {
namespace {

TexelSample flat(Vec3 p, Vec3 n = Vec3(0, 0, 1)) {
  TexelSample s;
  s.position = p;
  s.normal = s.face_normal = n;
  s.tangent = Vec3(1, 0, 0);
  s.bitangent = Vec3(0, 1, 0);
  s.texel_size = 1.0f;
  return s;
}

TexelGather grey(float v) {
  TexelGather g;
  g.light = Vec3(v);
  return g;
}

TEST(Denoise, AbsentTexelsKeepTheirValueAndFlatNoiseEvensOut) {
  // A 5 x 1 strip: texel 2 absent, the others alternate 1 and 1.5.
  std::vector<std::optional<TexelSample>> texels;
  for (int x = 0; x < 5; ++x) texels.push_back(flat(Vec3(float(x), 0, 0)));
  texels[2].reset();
  std::vector<TexelGather> v = {grey(1), grey(1.5f), grey(7), grey(1.5f), grey(1)};
  eng::TaskPool pool("denoise test", 2);
  denoise_pass(pool, texels, 5, 1, 1, v);
  EXPECT_EQ(v[2].light.x, 7.0f);
  // Each result is a weighted mean of 1 and 1.5, so the ends can only rise and the texels beside
  // them only fall.
  EXPECT_GT(v[0].light.x, 1.0f);
  EXPECT_LT(v[1].light.x, 1.5f);
}

TEST(Denoise, PerpendicularSurfacesDoNotMix) {
  std::vector<std::optional<TexelSample>> texels = {flat(Vec3(0, 0, 0)), flat(Vec3(1, 0, 0), Vec3(1, 0, 0))};
  const std::vector<TexelGather> in = {grey(1), grey(3)};
  TexelGather out;
  // The normals' dot product is 0, so the other texel gets no weight and this texel's own 1
  // remains.
  ASSERT_TRUE(denoise_texel(texels, in, 2, 1, 1, 0, out));
  EXPECT_FLOAT_EQ(out.light.x, 1.0f);
}

TEST(Denoise, CornerTexelsUseOnlyTapsInsideThePage) {
  // 3 x 3 page of equal values: the corner's result is the same value.
  std::vector<std::optional<TexelSample>> texels;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) texels.push_back(flat(Vec3(float(x), float(y), 0)));
  std::vector<TexelGather> v(9, grey(2));
  TexelGather out;
  // Nine of the 25 taps land on the page; dividing by their summed weight keeps the value at 2.
  ASSERT_TRUE(denoise_texel(texels, v, 3, 3, 1, 0, out));
  EXPECT_NEAR(out.light.x, 2.0f, 1e-6f);
}

TEST(DirectionalFit, LightFromAboveIsAmbientAndDarkTexelsAreZero) {
  TexelGather up;
  up.light = Vec3(1.0f);
  // Light spread evenly over the hemisphere has this vector, so the fit finds no directional
  // share.
  for (int c = 0; c < 3; ++c) up.vectors[c] = Vec3(0, 0, 2.0f / 3.0f);
  const DirectionalTexel a = texel_to_directional(up);
  EXPECT_GT(a.ambient.x, 0.95f);
  EXPECT_NEAR(a.direction.z, 1.0f, 1e-4f);

  const DirectionalTexel dark = texel_to_directional(TexelGather{});
  EXPECT_EQ(dark.ambient, Vec3(0.0f));
  EXPECT_EQ(dark.direction, Vec3(0, 0, 1));

  // Light grazing along +x: the direction is raised to n = 0.05 and the
  // directional colour divided by 0.25.
  TexelGather graze;
  graze.light = Vec3(1.0f);
  // The vector points below the surface, which forces the direction to be raised.
  for (int c = 0; c < 3; ++c) graze.vectors[c] = Vec3(1.0f, 0, -0.2f);
  const DirectionalTexel g = texel_to_directional(graze);
  EXPECT_GE(g.direction.z, 0.05f);
  EXPECT_LT(g.direction.z, 0.06f);
  EXPECT_NEAR(glm::length(g.direction), 1.0f, 1e-5f);
  EXPECT_GT(g.directional.x, 0.0f);
}

TEST(PagePacking, DilationFillsThreeTexelsOutAndNoFurther) {
  // A 6 x 1 strip with only texel 0 valid.
  std::vector<std::optional<TexelSample>> texels(6);
  texels[0] = flat(Vec3(0));
  std::vector<TexelGather> g(6);
  g[0] = grey(2.0f);
  for (int c = 0; c < 3; ++c) g[0].vectors[c] = Vec3(0, 0, 2.0f * 2.0f / 3.0f);
  const PackedPage p = page_dilate_pack(texels, 6, 1, g);
  ASSERT_EQ(p.halves.size(), 6u * 8);
  auto ambient_r = [&](int x) { return drelk::half_to_float(p.halves[x * 4]); };
  const float v = ambient_r(0);
  EXPECT_GT(v, 1.5f);
  // Each pass finds a single valid neighbour, so the mean is a plain copy: 1 fills from 0, then 2
  // from 1, then 3 from 2.
  for (int x = 1; x <= 3; ++x) EXPECT_FLOAT_EQ(ambient_r(x), v) << x;
  EXPECT_EQ(ambient_r(4), 0.0f);
  EXPECT_EQ(ambient_r(5), 0.0f);
}

}  // namespace
}  // namespace bake
