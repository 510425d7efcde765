// The Sorrel map zone as the world loader takes it: converted from the
// Sorrel install, raw files copied under the prefixed key, the level
// script's light-grid tweaks, glass panes and their centres in the map's
// source.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "game/world/map_zone.hpp"
#include "game/world/sorrel_records.hpp"
#include "testing/tosvik/sample_map.hpp"

namespace world {
namespace {
namespace fs = std::filesystem;

TEST(SorrelMapZone, LoadsConvertedWithAliasesAndTweaks) {
  char tmpl[] = "/tmp/world_sorrel_XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  ASSERT_TRUE(testing::tosvik::write_sample_sorrel_install(dir));
  const char* old = std::getenv("SORREL_PATH");
  std::string saved = old ? old : "";
  ::setenv("SORREL_PATH", dir.c_str(), 1);
  auto zone = load_sorrel_map_zone(testing::tosvik::kSampleSorrelMap);
  auto missing = load_sorrel_map_zone("mp_nowhere");
  if (old) ::setenv("SORREL_PATH", saved.c_str(), 1);
  else ::unsetenv("SORREL_PATH");
  std::error_code ec;
  fs::remove_all(dir, ec);
  ASSERT_TRUE(zone) << zone.error().to_string();
  std::vector<std::string> raw_names;
  bool world = false;
  for (const auto& a : zone->zone.assets) {
    if (const auto* r = std::get_if<drelk::RawFileAsset>(&a.value)) raw_names.push_back(r->name);
    world |= drelk::asset_holds<drelk::GfxWorldAsset>(a.value);
  }
  EXPECT_TRUE(world);
  EXPECT_EQ(raw_names, (std::vector<std::string>{"maps/mp/mp_gantry.lsc", "maps/mp/sorrel_mp_gantry.lsc"}));
  const CurrentMapSource& source = zone->source;
  EXPECT_TRUE(source.sorrel);
  const LightGridTweaks& t = source.light_grid;
  EXPECT_TRUE(t.enabled);
  EXPECT_FLOAT_EQ(t.intensity, 1.2f);
  EXPECT_EQ(t.contrast, 0.0f);
  EXPECT_EQ(source.glass_panes.size(), 1u);
  const auto& centres = source.glass_centres;
  ASSERT_EQ(centres.size(), 1u);
  EXPECT_NEAR(centres[0][0], 64.0f, 1e-3f);
  EXPECT_NEAR(centres[0][2], 72.0f, 1e-3f);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message().rfind("reading ", 0), 0u) << missing.error().to_string();
}

}  // namespace
}  // namespace world
