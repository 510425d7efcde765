#include "game/terrain/terrain_index.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"
#include "game/content/content.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace terrain {
namespace {

// A leaf box from mins to maxs (inches) with a material of the surface type.
struct Leaf {
  drelk::Vec3f mins, maxs;
  std::int32_t surface;
};

drelk::ClipMapAsset clip_of(std::initializer_list<Leaf> leaves) {
  drelk::ClipMapAsset clip;
  // An inner node first: only leaves are indexed.
  clip.aabb_trees.push_back({{0, 0, 0}, {1e6f, 1e6f, 1e6f}, 0, 1, 1});
  for (const Leaf& l : leaves) {
    clip.materials.push_back({"m", l.surface << 20, 1});
    drelk::ClipAabbTree n;
    for (int k = 0; k < 3; ++k) {
      n.origin[k] = (l.mins[k] + l.maxs[k]) / 2;
      n.half_size[k] = (l.maxs[k] - l.mins[k]) / 2;
    }
    n.material_index = static_cast<std::uint16_t>(clip.materials.size() - 1);
    clip.aabb_trees.push_back(n);
  }
  return clip;
}

TEST(TerrainIndex, CellsOfCoordinates) {
  EXPECT_EQ(cell_of(-1), -1);
  EXPECT_EQ(cell_of(0), 0);
  EXPECT_EQ(cell_of(255.9f), 0);
  EXPECT_EQ(cell_of(256), 1);
  EXPECT_EQ(cell_of(std::nanf("")), 0);
  EXPECT_EQ(cell_of(1e30f), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(cell_of(-1e30f), std::numeric_limits<std::int32_t>::min());
}

TEST(TerrainIndex, PointsFindTheSmallestBoxWithinTwoInches) {
  // A big dirt box, a small metal box inside it, and an equal-volume pair.
  const TerrainIndex index = build_index(clip_of({{{10, 0, 0}, {200, 200, 10}, 6},
                                                  {{50, 50, 0}, {60, 60, 10}, 13},
                                                  {{100, 0, 20}, {110, 10, 30}, 21},
                                                  {{105, 0, 20}, {115, 10, 30}, 2},
                                                  {{0, 300, 0}, {10, 310, 0}, 0},
                                                  {{0, 400, 0}, {10, 410, 0}, 29}}));
  EXPECT_EQ(index.boxes.size(), 6u);
  struct Case {
    glm::vec3 point;
    std::optional<std::string_view> name;
  };
  const Case cases[] = {
      {{20, 20, 5}, "dirt"},
      {{55, 55, 5}, "metal"},          // the smaller box wins
      {{107, 5, 25}, "wood"},          // equal volumes: the earlier in the list
      {{8, 20, 5}, "dirt"},            // 2 inches outside still counts
      {{7.99f, 20, 5}, std::nullopt},  // 2.01 does not
      {{20, 20, 12}, "dirt"},
      {{20, 20, 12.1f}, std::nullopt},
      {{5, 305, 1}, "default"},        // a flat box of surface 0
      {{5, 405, 0}, std::nullopt},     // surface 29 names nothing
      {{500, 500, 0}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(index_surface_at(index, c.point), c.name) << c.point.x << " " << c.point.y << " " << c.point.z;
  // Just across a cell border from a box that ends at it: no answer, even
  // within the margin, since the box does not touch that cell.
  const TerrainIndex edge = build_index(clip_of({{{0, 0, 0}, {255, 10, 10}, 6}}));
  EXPECT_EQ(index_surface_at(edge, {255.5f, 5, 5}), "dirt");
  EXPECT_EQ(index_surface_at(edge, {256.5f, 5, 5}), std::nullopt);
}

TEST(TerrainIndex, LeavesSpanningTooManyCellsAreLeftOut) {
  const float c = kCellInches;
  const TerrainIndex index =
      build_index(clip_of({{{0, 0, 0}, {8 * c - 1, 8 * c - 1, 8 * c - 1}, 6}, {{0, 0, 0}, {8 * c - 1, 8 * c - 1, 9 * c - 1}, 13}}));
  ASSERT_EQ(index.boxes.size(), 1u);
  EXPECT_EQ(index.boxes[0].surface, 6u);
  EXPECT_EQ(index.cells.size(), 512u);
}

TEST(TerrainIndex, SurfaceWordKeepsTheFlagsTopBits) {
  drelk::ClipMapAsset clip = clip_of({{{0, 0, 0}, {1, 1, 1}, 5}});
  clip.materials[0].surface_flags |= static_cast<std::int32_t>(0xA0000000u);
  clip.aabb_trees.push_back({{0, 0, 0}, {1, 1, 1}, 9, 0, 0});  // material past the list: surface 0
  const TerrainIndex index = build_index(clip);
  ASSERT_EQ(index.boxes.size(), 2u);
  EXPECT_EQ(index.boxes[0].surface, 5u | (0xAu << 8));
  EXPECT_EQ(index.boxes[1].surface, 0u);
}

content::Content content_of(std::vector<drelk::Zone> zones) {
  return content::new_model_spawn_ctx(std::make_shared<const std::vector<drelk::Zone>>(std::move(zones)), nullptr);
}

drelk::Zone sample_map_zone() {
  auto zone = drelk::drelk_read_zone(sample_install::map_zone_image());
  EXPECT_TRUE(zone) << zone.error().to_string();
  return zone ? *std::move(zone) : drelk::Zone{};
}

// The dirt patch in the south-west corner of the sample map: inches
// (-400, -400, 0), which is engine (-10.16, 0, 10.16).
const glm::vec3 kSampleDirt{-400 * 0.0254f, 0.0f, 400 * 0.0254f};

TEST(TerrainIndex, TheSampleMapAnswersInWorldSpaceAfterTheMatchStarts) {
  eng::World world;
  world.init_resource<MapTerrainIndex>();
  EXPECT_EQ(terrain_surface_at(world, {0, 0, 0}), std::nullopt);

  world.insert_resource(content_of({sample_map_zone()}));
  build_terrain_index(world);
  ASSERT_TRUE(world.resource<MapTerrainIndex>().index);
  EXPECT_EQ(terrain_surface_at(world, kSampleDirt), "dirt");
  // The metal patch on the brush model's top.
  EXPECT_EQ(terrain_surface_at(world, {-224 * 0.0254f, 24 * 0.0254f, 224 * 0.0254f}), "metal");
  EXPECT_EQ(terrain_surface_at(world, {0, 0, 0}), std::nullopt);

  // A map without a clip map clears the index.
  world.insert_resource(content_of({drelk::Zone{}}));
  build_terrain_index(world);
  EXPECT_FALSE(world.resource<MapTerrainIndex>().index);
  EXPECT_EQ(terrain_surface_at(world, kSampleDirt), std::nullopt);
}

// Each app keeps the index of its own map: a second app entering a map
// without a clip map leaves the first app's ground as it was.
TEST(RecordsPerApp, TerrainIndexIsEachAppsOwn) {
  eng::App sample, bare;
  for (eng::App* app : {&sample, &bare}) app->world().init_resource<MapTerrainIndex>();
  sample.world().insert_resource(content_of({sample_map_zone()}));
  bare.world().insert_resource(content_of({drelk::Zone{}}));
  build_terrain_index(sample.world());
  build_terrain_index(bare.world());
  EXPECT_EQ(terrain_surface_at(sample.world(), kSampleDirt), "dirt");
  EXPECT_EQ(terrain_surface_at(bare.world(), kSampleDirt), std::nullopt);
}

}  // namespace
}  // namespace terrain
