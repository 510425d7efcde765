// The generated warren: it reads back as a map, and nothing stands inside a
// wall or a crate (a pawn spawned there would be stuck, a flag unreachable).
#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "tools/sample_install/warren.hpp"

namespace sample_install {
namespace {

// Whether a standing pawn (a 15 in radius, 70 in tall) at feet `p` overlaps the box.
bool pawn_overlaps(const std::array<float, 3>& p, const WarrenBox& b) {
  return p[0] + 15 > b.mins[0] && p[0] - 15 < b.maxs[0] && p[1] + 15 > b.mins[1] && p[1] - 15 < b.maxs[1] &&
         p[2] + 70 > b.mins[2] && p[2] < b.maxs[2];
}

TEST(Warren, ReadsBackWithEveryBoxAsABrush) {
  const WarrenLayout layout = warren_layout();
  auto zone = drelk::drelk_read_zone(warren_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  const drelk::ClipMapAsset* clip = nullptr;
  for (const auto& a : zone->assets)
    if (const auto* c = drelk::asset_if<drelk::ClipMapAsset>(&a.value)) clip = c;
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->brushes.size(), layout.floor_and_walls.size() + layout.crates.size());
}

TEST(Warren, SpawnsAndFlagsStandClearOfWallsAndCrates) {
  const WarrenLayout layout = warren_layout();
  ASSERT_EQ(layout.flags.size(), 3u);
  std::vector<std::array<float, 3>> points = layout.flags;
  bool allies = false, axis = false;
  for (const WarrenSpawn& s : layout.spawns) {
    points.push_back(s.origin);
    allies |= std::string_view(s.classname) == "mp_tdm_spawn_allies_start";
    axis |= std::string_view(s.classname) == "mp_tdm_spawn_axis_start";
  }
  EXPECT_TRUE(allies && axis);
  const WarrenBox& floor = layout.floor_and_walls.at(0);
  for (const auto& p : points) {
    EXPECT_TRUE(p[0] > floor.mins[0] && p[0] < floor.maxs[0] && p[1] > floor.mins[1] && p[1] < floor.maxs[1]);
    for (std::size_t i = 1; i < layout.floor_and_walls.size(); ++i)
      EXPECT_FALSE(pawn_overlaps(p, layout.floor_and_walls[i])) << p[0] << " " << p[1] << " in wall " << i;
    for (std::size_t i = 0; i < layout.crates.size(); ++i)
      EXPECT_FALSE(pawn_overlaps(p, layout.crates[i])) << p[0] << " " << p[1] << " in crate " << i;
  }
}

}  // namespace
}  // namespace sample_install
