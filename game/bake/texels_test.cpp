#include "game/bake/texels.hpp"

#include <gtest/gtest.h>

namespace bake {
namespace {

constexpr std::uint32_t kUp = 0x00FF7F7Fu | (63u << 24);    // +z
constexpr std::uint32_t kDown = 0x00007F7Fu | (63u << 24);  // -z
constexpr std::uint32_t kAlongX = 0x007F7FFFu | (63u << 24);

drelk::WorldVertex vertex(float x, float y, float z, float u, float v, std::uint32_t normal) {
  drelk::WorldVertex w{};
  w.position = {x, y, z};
  w.lmap_coord = {u, v};
  w.normal = normal;
  w.tangent = kAlongX;
  w.binormal_sign = 1.0f;
  return w;
}

// One surface: a quad of two triangles covering lightmap [u0,u1] x [v0,v1]
// of page `page`, 64 x 64 world units, at height z.
void add_quad(drelk::GfxWorldAsset& w, std::uint8_t page, float u0, float v0, float u1, float v1, float z,
              std::uint32_t normal) {
  const auto first = static_cast<std::int32_t>(w.vertices.size());
  w.vertices.push_back(vertex(0, 0, z, u0, v0, normal));
  w.vertices.push_back(vertex(64, 0, z, u1, v0, normal));
  w.vertices.push_back(vertex(64, 64, z, u1, v1, normal));
  w.vertices.push_back(vertex(0, 64, z, u0, v1, normal));
  drelk::WorldSurface s{};
  s.material.index = 0;
  s.first_vertex = first;
  s.base_index = static_cast<std::int32_t>(w.indices.size());
  s.tri_count = 2;
  s.lightmap_index = page;
  for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) w.indices.push_back(i);
  w.surfaces.push_back(s);
}

TEST(TexelAtlas, QuadCoversItsTexelsAndABorderOfUnderAQuarterTexel) {
  drelk::GfxWorldAsset w;
  add_quad(w, 0, 0.25f, 0.25f, 0.75f, 0.75f, 0, kUp);  // texels 2..5 of an 8 x 8 page
  const TexelAtlas a = build_texel_atlas(w, 0, 8, 8);
  ASSERT_EQ(a.texels.size(), 64u);
  // Inside: 4 x 4 texels at distance 0; the ring around at 0.5 texel; corners
  // of the ring at sqrt(0.5) < 0.75; nothing further.
  EXPECT_EQ(a.covered(), 36u);
  for (std::size_t y = 0; y < 8; ++y)
    for (std::size_t x = 0; x < 8; ++x) {
      const auto& t = a.texels[y * 8 + x];
      const bool inner = x >= 2 && x < 6 && y >= 2 && y < 6;
      const bool ring = x >= 1 && x < 7 && y >= 1 && y < 7;
      EXPECT_EQ(t.has_value(), ring) << x << "," << y;
      if (!t) continue;
      if (inner) EXPECT_EQ(t->distance, 0.0f);
      else EXPECT_GT(t->distance, 0.0f);
      EXPECT_NEAR(t->normal.z, 1.0f, 1e-5f);
      EXPECT_NEAR(t->face_normal.z, 1.0f, 1e-5f);
      EXPECT_NEAR(t->tangent.x, 1.0f, 1e-5f);
      EXPECT_NEAR(t->bitangent.y, 1.0f, 1e-5f);
      EXPECT_NEAR(t->texel_size, 16.0f, 1e-3f);  // 64 units over 4 texels
    }
  // Texel (3, 3): centre at 3.5 texels = world (3.5 - 2) * 16 = 24.
  EXPECT_NEAR(a.texels[3 * 8 + 3]->position.x, 24.0f, 1e-3f);
  EXPECT_TRUE(build_texel_atlas(w, 1, 8, 8).covered() == 0);  // another page
}

TEST(TexelAtlas, OverlappingSurfacesKeepTheFirstAndListOppositeFacesAsExtras) {
  drelk::GfxWorldAsset same;
  add_quad(same, 0, 0, 0, 1, 1, 0, kUp);
  add_quad(same, 0, 0, 0, 1, 1, 10, kUp);
  const TexelAtlas a = build_texel_atlas(same, 0, 4, 4);
  EXPECT_EQ(a.covered(), 16u);
  EXPECT_TRUE(a.extras.empty());
  for (const auto& t : a.texels) EXPECT_EQ(t->surface, 0u);

  drelk::GfxWorldAsset apart;
  add_quad(apart, 0, 0, 0, 1, 1, 0, kUp);
  add_quad(apart, 0, 0, 0, 1, 1, 10, kDown);
  const TexelAtlas b = build_texel_atlas(apart, 0, 4, 4);
  // Every texel once, and the four on the second surface's diagonal once
  // more (its second triangle meets them too).
  EXPECT_EQ(b.extras.size(), 20u);
  for (const auto& [i, s] : b.extras) EXPECT_EQ(s.surface, 1u);
}

TEST(TexelAtlas, BadRangesAndDegenerateTrianglesAreSkipped) {
  drelk::GfxWorldAsset w;
  add_quad(w, 0, 0, 0, 1, 1, 0, kUp);
  w.surfaces[0].tri_count = 3;  // runs past the index list
  EXPECT_EQ(build_texel_atlas(w, 0, 4, 4).covered(), 0u);
  drelk::GfxWorldAsset line;
  add_quad(line, 0, 0, 0.5f, 1, 0.5f, 0, kUp);  // zero area in lightmap space
  EXPECT_EQ(build_texel_atlas(line, 0, 4, 4).covered(), 0u);
  drelk::GfxWorldAsset no_material;
  add_quad(no_material, 0, 0, 0, 1, 1, 0, kUp);
  no_material.surfaces[0].material.index.reset();
  EXPECT_EQ(build_texel_atlas(no_material, 0, 4, 4).covered(), 0u);
}

TEST(TexelAtlas, ClosestEdgePointsClampToTheSegments) {
  const std::array<glm::vec2, 3> c = {glm::vec2(0, 0), glm::vec2(4, 0), glm::vec2(0, 4)};
  const auto q = closest_points_on_edges({{{0, 1}, {1, 2}, {2, 0}}}, glm::vec2(6, -1), c);
  EXPECT_EQ(q[0], glm::vec2(4, 0));
  EXPECT_EQ(q[1], glm::vec2(4, 0));
  EXPECT_EQ(q[2], glm::vec2(0, 0));
}

}  // namespace
}  // namespace bake
