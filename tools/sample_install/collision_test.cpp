// The sample map's collision extras read back as written: surface types on
// materials and faces, the terrain's AABB tree, the static models' links and
// collision surfaces.
#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "tools/sample_install/collision.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace sample_install {
namespace {

// Parses the image from map_zone_image in memory, finds its clip map and compares it with what
// add_collision_content appends. The expected numbers are positions and totals, so they depend on
// the order of the appends there: a brush, triangle or tree node put in earlier shifts them. Size
// checks are ASSERTs where later lines index into the array.
TEST(SampleCollision, TheClipMapCarriesItAll) {
  auto zone = drelk::drelk_read_zone(map_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  const drelk::ClipMapAsset* clip = nullptr;
  for (const auto& a : zone->assets)
    if (const auto* c = drelk::asset_if<drelk::ClipMapAsset>(&a.value)) clip = c;
  ASSERT_TRUE(clip);
  ASSERT_GE(clip->materials.size(), 7u);
  EXPECT_EQ((clip->materials[0].surface_flags >> 20) & 0x1F, 5);  // concrete
  EXPECT_EQ(clip->materials[4].surface_flags & 0x8, 0x8);          // the ladder
  ASSERT_GE(clip->brushes.size(), 14u);
  EXPECT_EQ(clip->brushes[1].axial_materials, (std::array<std::int16_t, 6>{1, 1, 1, 1, 1, 1}));
  // Brush 8 is the mantle ledge: floor 0, walls 1 to 4, box 5, brush model 6, ladder 7.
  EXPECT_EQ(clip->brushes[8].contents, 0x1000000);

  // The dirt patch gives 4 x 4 cells x 2 = 32 triangles, the brush model's top 1 x 1 x 2 = 2.
  EXPECT_EQ(clip->tri_indices.size() / 3, 34u);
  ASSERT_EQ(clip->aabb_trees.size(), 4u);
  EXPECT_EQ(clip->aabb_trees[0].child_count, 2);
  EXPECT_EQ(clip->aabb_trees[0].first_child_or_partition, 1);
  // With no children, a node's index names a partition instead: the two dirt leaves take 0 and 1,
  // the metal top 2.
  EXPECT_EQ(clip->aabb_trees[3].first_child_or_partition, 2);
  ASSERT_EQ(clip->partitions.size(), 3u);
  EXPECT_EQ(clip->partitions[1].first_tri, 16);
  EXPECT_EQ(clip->partitions[1].tri_count, 16);
  EXPECT_EQ(clip->submodels[1].first_aabb, 3);
  EXPECT_EQ(clip->submodels[1].aabb_count, 1);

  ASSERT_EQ(clip->static_models.size(), 2u);
  const auto& bags = clip->static_models[0];
  ASSERT_FALSE(bags.model.empty());
  const auto* model = drelk::asset_if<drelk::XModelAsset>(&zone->assets[*bags.model.index].value);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->name, kSandbagsModel);
  EXPECT_EQ(model->contents, 1);
  ASSERT_EQ(model->coll_surfs.size(), 1u);
  // The sandbags collide by their bounds alone.
  EXPECT_TRUE(model->coll_surfs[0].triangles.empty());
  EXPECT_EQ(bags.origin, (drelk::Vec3f{288, 144, 0}));
  const auto* shrub = drelk::asset_if<drelk::XModelAsset>(&zone->assets[*clip->static_models[1].model.index].value);
  ASSERT_TRUE(shrub);
  EXPECT_EQ(shrub->name, kShrubModel);
  ASSERT_EQ(shrub->coll_surfs.size(), 1u);
  ASSERT_EQ(shrub->coll_surfs[0].triangles.size(), 2u);
  // The stored planes give the corners back.
  const auto& t = shrub->coll_surfs[0].triangles[0];
  EXPECT_NEAR(t[0][0], -16, 1e-3f);
  EXPECT_NEAR(t[1][0], 16, 1e-3f);
  EXPECT_NEAR(t[2][2], 48, 1e-3f);
}

}  // namespace
}  // namespace sample_install
