/*
 * Tests the scene's ray queries on small scenes made from bare triangles, without any map data.
 * Random soups compare the hierarchy's answers with a plain loop over scene_tri_test, so they
 * check the traversal but not the triangle test itself. The hand-made floor triangle then pins
 * down the triangle test's edges, facing, alpha cutoff and albedo. The last tests cover layout
 * removal and normal unpacking, which need no scene.
 */
#include "game/bake/scene.hpp"

#include <random>

#include <gtest/gtest.h>

namespace bake {
namespace {

using Tri = std::array<Vec3, 3>;

// Random triangles in a 100-unit cube, sizes 1 to 20.
std::vector<Tri> soup(std::uint32_t seed, int n) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(-50.0f, 50.0f), off(-10.0f, 10.0f);
  std::vector<Tri> out;
  for (int i = 0; i < n; ++i) {
    const Vec3 c(pos(rng), pos(rng), pos(rng));
    // The order in which arguments draw from rng is up to the compiler, so a soup may differ
    // between builds. The test only compares two answers on the same soup.
    out.push_back({c + Vec3(off(rng), off(rng), off(rng)), c + Vec3(off(rng), off(rng), off(rng)),
                   c + Vec3(off(rng), off(rng), off(rng))});
  }
  return out;
}

// The nearest accepted t over every triangle, without the hierarchy.
float brute_nearest(const BakeScene& s, const SceneRay& r, std::uint32_t& tri) {
  float best = std::numeric_limits<float>::infinity();
  for (std::uint32_t i = 0; i < s.triangles.size(); ++i) {
    const float t = scene_tri_test(s, r, i);
    // Strictly less, so the first of several equal hits is kept; tri stays untouched when nothing
    // is hit.
    if (t < best) best = t, tri = i;
  }
  return best;
}

TEST(BakeScene, ClosestHitAndVisibilityMatchBruteForceOnRandomSoups) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    const auto tris = soup(seed, 700);
    const BakeScene scene = scene_from_triangles(tris);
    std::mt19937 rng(seed * 77);
    std::uniform_real_distribution<float> pos(-70.0f, 70.0f), dir(-1.0f, 1.0f), len(5.0f, 200.0f);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
      const Vec3 o(pos(rng), pos(rng), pos(rng));
      Vec3 d(dir(rng), dir(rng), dir(rng));
      // Normalising a near-zero vector would blow up its rounding error or give NaN.
      if (glm::length(d) < 1e-3f) continue;
      d = glm::normalize(d);
      const SceneHit h = scene_closest_hit(scene, o, d, 100000.0f);
      std::uint32_t bt = 0;
      const float want = brute_nearest(scene, make_ray(o, d, 0.0f, 100000.0f), bt);
      if (std::isinf(want)) {
        EXPECT_EQ(h.facing, Facing::None) << "seed " << seed << " ray " << i;
      } else {
        ASSERT_NE(h.facing, Facing::None) << "seed " << seed << " ray " << i;
        // Distances are compared, not triangle indices, since two triangles can tie. The tolerance
        // grows with distance: 0.1 at 100 units.
        EXPECT_NEAR(h.t, want, 1e-3f * std::max(1.0f, want));
        ++hits;
      }
      const float tmax = len(rng);
      const SceneRay seg = make_ray(o, d, 0.0f, tmax);
      // Both rays share origin, direction and tmin, so the segment is blocked exactly when the
      // nearest hit lies before tmax. With no hit at all, want is infinite and the segment is
      // clear.
      EXPECT_EQ(scene_visible(scene, seg), !(want < tmax)) << "seed " << seed << " ray " << i;
    }
    // Guards against a run where nearly every ray misses and the comparison proves little.
    EXPECT_GT(hits, 200);
  }
}

TEST(BakeScene, TriangleTestEdgeCases) {
  // A right triangle covering x + y <= 0. The rays at (0, 0) meet its long edge, where b1 = b2 =
  // 0.5 and the sum of 1 still counts as inside; (9, 9) gives 0.95 twice and is out.
  const Tri floor = {Vec3(-10, -10, 0), Vec3(10, -10, 0), Vec3(-10, 10, 0)};
  // The three points lie on one line, so the cross product is zero.
  const Tri degenerate = {Vec3(0, 0, 5), Vec3(1, 1, 5), Vec3(2, 2, 5)};
  const BakeScene scene = scene_from_triangles(std::vector<Tri>{floor, degenerate});
  ASSERT_EQ(scene.triangles.size(), 1u);  // the degenerate one is left out
  struct Case {
    const char* what;
    Vec3 o, d;
    float tmin, tmax;
    bool hit;
  };
  const Case cases[] = {
      {"straight down", {0, 0, 10}, {0, 0, -1}, 0, 100, true},
      {"parallel to the plane", {0, 0, 0}, {1, 0, 0}, 0, 100, false},
      {"hit exactly at tmax", {0, 0, 10}, {0, 0, -1}, 0, 10, false},
      {"hit exactly at tmin", {0, 0, 10}, {0, 0, -1}, 10, 100, false},
      {"beyond tmax", {0, 0, 10}, {0, 0, -1}, 0, 9.5f, false},
      {"outside the triangle", {9, 9, 10}, {0, 0, -1}, 0, 100, false},
  };
  for (const auto& c : cases) {
    // A miss is reported as infinity, so a finite result means a hit.
    const bool got = std::isfinite(scene_tri_test(scene, make_ray(c.o, c.d, c.tmin, c.tmax), 0));
    EXPECT_EQ(got, c.hit) << c.what;
    EXPECT_EQ(scene_visible(scene, make_ray(c.o, c.d, c.tmin, c.tmax)), !c.hit) << c.what;
  }
}

TEST(BakeScene, FacingDependsOnSideAndSidedness) {
  const Tri floor = {Vec3(-10, -10, 0), Vec3(10, -10, 0), Vec3(-10, 10, 0)};  // normal +z
  for (bool two_sided : {false, true}) {
    std::vector<BakeMaterial> mats = {BakeMaterial{"m", std::nullopt, false, 0.5f, two_sided}};
    const BakeScene s = scene_from_triangles(std::vector<Tri>{floor}, {}, mats);
    EXPECT_EQ(scene_closest_hit(s, {0, 0, 5}, {0, 0, -1}, 100000).facing, Facing::Front);
    // From below, the ray runs along the +z normal, so only the material's sidedness can make this
    // Front.
    EXPECT_EQ(scene_closest_hit(s, {0, 0, -5}, {0, 0, 1}, 100000).facing, two_sided ? Facing::Front : Facing::Back);
    const SceneHit h = scene_closest_hit(s, {0, 0, 5}, {0, 0, -1}, 100000);
    EXPECT_GT(h.t, 0.0f);
  }
}

TEST(BakeScene, AlphaTestedTexelsLetRaysThroughBelowTheCutoff) {
  const Tri floor = {Vec3(-10, -10, 0), Vec3(10, -10, 0), Vec3(-10, 10, 0)};
  RgbaImage tex;
  tex.width = tex.height = 1;
  tex.pixels = {255, 255, 255, 102};  // alpha 0.4
  // The test is whether the cutoff exceeds the alpha: 0.5 > 0.4 lets the ray through, 0.01 does
  // not. With a single texel, the triangle's texture coordinates don't matter.
  for (auto [cutoff, blocks] : {std::pair{0.5f, false}, std::pair{0.01f, true}}) {
    std::vector<BakeMaterial> mats = {BakeMaterial{"m", tex, true, cutoff, false}};
    const BakeScene s = scene_from_triangles(std::vector<Tri>{floor}, {}, mats);
    EXPECT_EQ(scene_closest_hit(s, {0, 0, 5}, {0, 0, -1}, 100000).facing != Facing::None, blocks) << cutoff;
  }
}

TEST(BakeScene, TexelLookupWrapsAndDecodesSrgb) {
  RgbaImage tex;
  tex.width = tex.height = 4;
  tex.pixels.assign(64, 0);
  const std::size_t at = (1 + 4 * 3) * 4;  // column 1, row 3
  tex.pixels[at] = 255;
  tex.pixels[at + 1] = 10;
  tex.pixels[at + 3] = 51;
  // u wraps to 0.25, times 4 is column 1; v = -0.25 wraps to 0.75, times 4 is row 3. Byte 10 falls
  // on the straight part of the sRGB curve, hence the division by 12.92.
  const Rgba s = material_texel_sample(tex, 1.25f, -0.25f);
  EXPECT_FLOAT_EQ(s.r, 1.0f);
  EXPECT_NEAR(s.g, 10.0f / 255.0f / 12.92f, 1e-6f);
  EXPECT_FLOAT_EQ(s.a, 0.2f);
}

TEST(BakeScene, UntexturedAlbedoIsGreyTimesTintThenSaturatedAndClamped) {
  const Tri floor = {Vec3(-10, -10, 0), Vec3(10, -10, 0), Vec3(-10, 10, 0)};
  SceneTri t;
  t.colour = Vec3(1.0f, 0.5f, 0.25f);
  // No texture, so the base is 0.35 in each channel: 0.35 * 0.5 = 0.175 for green.
  BakeScene s = scene_from_triangles(std::vector<Tri>{floor}, {t});
  const SceneHit h = scene_closest_hit(s, {0, 0, 5}, {0, 0, -1}, 100000);
  Vec3 a = scene_hit_albedo(s, h);
  EXPECT_NEAR(a.x, 0.35f, 1e-6f);
  EXPECT_NEAR(a.y, 0.175f, 1e-6f);
  EXPECT_NEAR(a.z, 0.0875f, 1e-6f);
  // Saturation is read at each query, so changing it needs no rebuild.
  s.albedo_saturation = 0.0f;  // all grey at the luminance
  a = scene_hit_albedo(s, h);
  EXPECT_NEAR(a.x, a.z, 1e-6f);
}

TEST(BakeScene, LayoutRemovalNeedsTheSameNameWithinTwoUnits) {
  BakeLayout layout;
  layout.removed = {{",,crate", Vec3(100, 0, 0)}};
  EXPECT_TRUE(layout_removes_model_at(layout, "crate", Vec3(101.9f, 0, 0)));
  // The limit is exclusive: exactly 2 units away no longer matches.
  EXPECT_FALSE(layout_removes_model_at(layout, "crate", Vec3(102.0f, 0, 0)));
  EXPECT_FALSE(layout_removes_model_at(layout, "Crate", Vec3(100, 0, 0)));
  EXPECT_FALSE(layout_removes_model_at(BakeLayout{}, "crate", Vec3(100, 0, 0)));
}

TEST(BakeScene, PackedUnitVectorsDecodeOrBecomeZero) {
  EXPECT_EQ(unpack_unit(0x007F7F7Fu), Vec3(0.0f));  // every component 127: zero length
  // Scale byte 63 means 1/127, so z decodes to 128/127 and is brought back to 1 by the
  // normalisation.
  const Vec3 up = unpack_unit(0x00FF7F7Fu | (63u << 24));
  EXPECT_NEAR(up.z, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace bake
