// The sample install's training level holds the headquarters hub where the
// hub places it: under every station and travel pad of the hub's tables, and
// under the hub's spawn, a world brush's top at floor height with room to
// stand above it, inside the level's light grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/zone/brushes.hpp"
#include "drelk/zone/zone.hpp"
#include "game/content/zone_loaders.hpp"
#include "game/hq/base/travel.hpp"
#include "game/hq/stations.hpp"
#include "game/ui/sample_content_test_support.hpp"

namespace startup {
namespace {

bool inside(const drelk::Brush& brush, float x, float y, float z) {
  for (const drelk::BrushPlane& p : brush)
    if (p.normal[0] * x + p.normal[1] * y + p.normal[2] * z > p.dist) return false;
  return true;
}

TEST(HubGrounds, TheTrainingLevelHasAFloorUnderEveryStationPadAndTheSpawn) {
  const auto ff = drelk::drelk_map_fastfile_path(ui::testing_support::sample_install_dir(), content::kTrainingLevelZone);
  auto image = drelk::drelk_load_fastfile(ff);
  ASSERT_TRUE(image) << ff << ": " << image.error().to_string();
  auto zone = drelk::drelk_read_zone(*image);
  ASSERT_TRUE(zone) << zone.error().to_string();
  const drelk::ClipMapAsset* clip = nullptr;
  const drelk::GfxWorldAsset* world = nullptr;
  for (const auto& a : zone->assets) {
    if (!clip) clip = drelk::asset_if<drelk::ClipMapAsset>(&a.value);
    if (!world) world = drelk::asset_if<drelk::GfxWorldAsset>(&a.value);
  }
  ASSERT_TRUE(clip && world);
  const std::vector<drelk::Brush> brushes = drelk::submodel_brushes(*clip, 0);

  struct Spot {
    std::string name;
    float x, y;
  };
  std::vector<Spot> spots = {{"the hub's spawn", -40, -1040}};
  for (const hq::HubStation& s : hq::hub_stations_table()) spots.push_back({std::string(s.name), s.x, s.y});
  for (const hq::base::TravelPad& p : hq::base::travel_pads()) spots.push_back({"pad " + std::string(p.name), p.x, p.y});
  for (const Spot& s : spots) {
    bool floor = false, clear = true;
    for (const drelk::Brush& b : brushes) {
      floor = floor || inside(b, s.x, s.y, -1);
      clear = clear && !inside(b, s.x, s.y, 8) && !inside(b, s.x, s.y, 64);
    }
    EXPECT_TRUE(floor) << s.name << " at (" << s.x << ", " << s.y << ") has no floor";
    EXPECT_TRUE(clear) << s.name << " at (" << s.x << ", " << s.y << ") has no room to stand";
    // The light grid covers it: grid cells are 32 inches across, offset by 4096.
    const auto& g = world->light_grid;
    const float cx = 4096 + s.x / 32, cy = 4096 + s.y / 32;
    EXPECT_TRUE(cx >= g.mins[0] && cx <= g.maxs[0] && cy >= g.mins[1] && cy <= g.maxs[1])
        << s.name << " lies outside the light grid";
  }
}

}  // namespace
}  // namespace startup
