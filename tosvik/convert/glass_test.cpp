// The map's glass pieces: outline, world positions by the piece's frame,
// texture coordinates, the facing, and the pieces that are skipped.
#include <cmath>

#include <gtest/gtest.h>

#include "testing/tosvik/asset_writer.hpp"
#include "tosvik/convert/convert.hpp"

namespace tosvik {
namespace {
namespace tt = testing::tosvik;

TosvikZone glass_zone(const tt::FxWorldSpec& fx, bool with_material) {
  tt::SorrelZoneWriter w;
  std::vector<tt::AssetEntry> entries = {{static_cast<std::uint32_t>(TosvikAssetType::FxWorld)}};
  if (with_material) entries.insert(entries.begin(), {static_cast<std::uint32_t>(TosvikAssetType::Material)});
  auto fields = w.asset_list(entries);
  tt::FxWorldSpec spec = fx;
  if (with_material) {
    tt::MaterialSpec m;
    m.name = "glass_clear";
    tt::write_material(w, m);
    for (auto& d : spec.defs) d.material_pointer = tt::ref(fields[0]);
  }
  tt::write_fx_world(w, spec);
  auto z = tosvik_read_zone(w.image());
  EXPECT_TRUE(z);
  EXPECT_FALSE(z->error) << *z->error;
  return std::move(*z);
}

TEST(SorrelGlass, PiecesFromTheGlassSystem) {
  tt::FxWorldSpec fx;
  fx.name = "maps/mp/mp_gantry.d3dbsp";
  fx.defs = {{.half_thickness = 0.25f, .tex_vecs = {0.5f, 0.0f, 0.0f, 0.25f}}};
  // A quarter turn about z (not normalised: twice the unit quaternion).
  const float h = std::sqrt(0.5f) * 2.0f;
  fx.pieces = {{.frame = {0, 0, h, h}, .origin = {100, 200, 10}, .tex_origin = {1, 2}, .def_index = 0, .vert_count = 3, .fan_count = 2},
               {.def_index = 1, .vert_count = 3},   // no such definition: skipped
               {.def_index = 0, .vert_count = 2},   // two points: skipped
               {.frame = {0, 0, 0, 1}, .origin = {0, 0, 0}, .def_index = 0, .vert_count = 4}};
  fx.geo = {{32, 0}, {0, 64}, {-32, 0}, {9, 9}, {9, 9},  // first piece and its fan data
            {1, 1}, {2, 2}, {3, 3},                      // second
            {4, 4}, {5, 5},                              // third
            {0, 0}, {320, 0}, {320, 320}};               // fourth has one point fewer than it counts
  TosvikZone z = glass_zone(fx, true);
  ConvertedWorld out = tosvik_convert_world(z, nullptr);
  ASSERT_EQ(out.glass.size(), 2u);
  const GlassPiece& a = out.glass[0];
  ASSERT_EQ(a.positions.size(), 3u);
  // (1, 0, 0) turned a quarter about z and scaled by |q|^2 = 4 lands on (0, 4, 0).
  EXPECT_NEAR(a.positions[0][0], 100.0f, 1e-4f);
  EXPECT_NEAR(a.positions[0][1], 204.0f, 1e-4f);
  EXPECT_NEAR(a.positions[0][2], 10.0f, 1e-4f);
  EXPECT_NEAR(a.normal[2], 4.0f, 1e-4f);
  ASSERT_EQ(a.texture_coordinates.size(), 3u);
  EXPECT_FLOAT_EQ(a.texture_coordinates[0][0], 0.5f * 32 + 1);
  EXPECT_FLOAT_EQ(a.texture_coordinates[1][1], 0.25f * 64 + 2);
  EXPECT_FLOAT_EQ(a.half_thickness, 0.25f);
  ASSERT_TRUE(a.material);
  EXPECT_EQ(drelk::asset_name(out.zone.assets.at(*a.material)), "glass_clear");
  EXPECT_FALSE(a.shattered_material);
  const GlassPiece& d = out.glass[1];
  ASSERT_EQ(d.positions.size(), 3u);
  EXPECT_FLOAT_EQ(d.positions[2][0], 10.0f);
  EXPECT_FLOAT_EQ(d.positions[2][1], 10.0f);

  EXPECT_TRUE(tosvik_convert_world(glass_zone(fx, false), nullptr).glass.size() == 2);
  EXPECT_FALSE(tosvik_convert_world(glass_zone(fx, false), nullptr).glass[0].material);
}

TEST(SorrelGlass, OutlineSkipsElementsPastTheBytes) {
  std::vector<std::uint8_t> geo = {1, 0, 2, 0, 0xFF, 0xFF, 0x00, 0x80, 7};
  auto pts = tosvik_glass_outline(geo, 0, 4);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[1], (std::array<float, 2>{-1.0f, -32768.0f}));
  EXPECT_TRUE(tosvik_glass_outline(geo, 5, 3).empty());
}

}  // namespace
}  // namespace tosvik
