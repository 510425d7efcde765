#include "game/bake/sky.hpp"

#include <gtest/gtest.h>

#include "game/bake/scene.hpp"

namespace bake {
namespace {

// A placed roof over part of the sky above the origin, under an even sky
// and no sun: the share left open depends on which of the 48 rays reach it.
struct PlacedRoof {
  BakeScene scene;
  SkyCube sky;
  SunLight sun;
  PlacedRoof() {
    const std::vector<std::array<Vec3, 3>> corners = {{Vec3(-5, -40, 12), Vec3(60, -40, 12), Vec3(-5, 60, 30)}};
    SceneTri placed;
    placed.placed = true;
    scene = scene_from_triangles(corners, {placed});
    for (auto& face : sky.faces) face.fill(Vec3(1.0f));
  }
};

TEST(BakeSkyTerm, TexelsAndGridPointsSeedTheirRaysWithTheirOwnSalt) {
  const PlacedRoof f;
  int differs = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    const float grid = grid_sky_term(f.scene, f.sky, f.sun, Vec3(0.0f), i, 1.0f);
    EXPECT_FLOAT_EQ(grid, placed_model_visibility(f.scene, f.sky, f.sun, Vec3(0.0f), false, Vec3(0, 0, 1),
                                                  lowbias32(std::uint32_t(i) ^ 0x7F4Au), 1.0f))
        << i;
    const Vec3 n(0, 0, 1), at(0.0f, 0.0f, -0.1f);
    EXPECT_FLOAT_EQ(texel_sky_visibility(f.scene, f.sky, f.sun, at, n, n, i, 1.0f),
                    placed_model_visibility(f.scene, f.sky, f.sun, Vec3(0.0f), true, n,
                                            lowbias32(std::uint32_t(i) ^ 0x9E37u), 1.0f))
        << i;
    const float texel_salt = placed_model_visibility(f.scene, f.sky, f.sun, Vec3(0.0f), false, Vec3(0, 0, 1),
                                                     lowbias32(std::uint32_t(i) ^ 0x9E37u), 1.0f);
    differs += grid != texel_salt ? 1 : 0;
    EXPECT_GT(grid, 0.0f);
    EXPECT_LT(grid, 1.0f);
  }
  // The roof is met by different rays under the two salts.
  EXPECT_GT(differs, 0);
}

}  // namespace
}  // namespace bake
