// Height maps for parallax: the flatness test and the height field rebuilt
// from a compressed normal map.
#include "game/world/parallax.hpp"

#include <gtest/gtest.h>

#include "base/hash.hpp"

namespace world {
namespace {

// One square floor surface of `side` x `side` inches, made of two triangles.
drelk::GfxWorldAsset floor_of(float side, bool bent = false) {
  drelk::GfxWorldAsset gfx;
  auto v = [](float x, float y, float z) {
    drelk::WorldVertex w;
    w.position = {x, y, z};
    return w;
  };
  gfx.vertices = {v(0, 0, 0), v(side, 0, 0), v(side, side, bent ? side : 0), v(0, side, 0)};
  gfx.indices = {0, 1, 2, 0, 2, 3};
  drelk::WorldSurface s;
  s.tri_count = 2;
  gfx.surfaces = {s};
  return gfx;
}

TEST(Parallax, OnlyLargeFlatGroups) {
  const std::vector<std::size_t> one = {0};
  EXPECT_FALSE(group_is_large_and_flat(floor_of(std::sqrt(5000.0f)), one));
  EXPECT_TRUE(group_is_large_and_flat(floor_of(std::sqrt(7000.0f)), one));
  EXPECT_FALSE(group_is_large_and_flat(floor_of(200, true), one));  // one corner lifted: not flat
}

TEST(Parallax, HeightFieldSizesAndLevels) {
  struct Row {
    std::uint32_t w, h, W, H, levels;
  } const rows[] = {{4, 4, 4, 4, 3}, {512, 256, 256, 128, 9}, {8, 4, 8, 4, 4}};
  for (const Row& r : rows) {
    // Flat normals: alpha and green at the encoding's zero slope.
    std::vector<std::uint8_t> blocks(std::size_t{r.w / 4} * (r.h / 4) * 16, 0);
    for (std::size_t b = 0; b < blocks.size(); b += 16) {
      blocks[b] = blocks[b + 1] = 130;
      blocks[b + 8] = blocks[b + 10] = 0x00;
      blocks[b + 9] = blocks[b + 11] = 0x04;  // green 32 of 63 in both endpoints
    }
    auto f = height_from_bc3_normals(blocks, r.w, r.h);
    ASSERT_TRUE(f) << r.w << "x" << r.h;
    EXPECT_EQ(f->width, r.W);
    EXPECT_EQ(f->height, r.H);
    EXPECT_EQ(f->levels, r.levels);
    // A field without slopes has no range: every value maps to 0.
    for (std::uint8_t b : f->data) ASSERT_EQ(b, 0);
    const eng::Image img = height_image(*f);
    EXPECT_TRUE(img.validate()) << img.validate().error().to_string();
  }
  EXPECT_FALSE(height_from_bc3_normals(std::vector<std::uint8_t>(16), 6, 4));
  EXPECT_FALSE(height_from_bc3_normals(std::vector<std::uint8_t>(8), 4, 4));  // too short
  EXPECT_EQ(normalize_to_range(std::vector<float>{0, 5, 10, 20}, 5, 10), (std::vector<float>{0, 0, 0.5f, 1}));
}


// A sloped field over 2 x 2 blocks of texels: the bytes the world's height
// maps were first made with (the block sums come from the parallax grid's
// routine, whose order of addition gives them bit for bit).
TEST(Parallax, SlopedFieldKeepsItsBytes) {
  const std::uint32_t w = 512, h = 256;
  std::vector<std::uint8_t> blocks(std::size_t{w / 4} * (h / 4) * 16);
  std::uint32_t state = 12345;
  for (std::uint8_t& b : blocks) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  auto f = height_from_bc3_normals(blocks, w, h);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->width, 256u);
  EXPECT_EQ(f->height, 128u);
  EXPECT_EQ(base::fnv1a64(f->data), 10117650181179879281ull);
}

}  // namespace
}  // namespace world
