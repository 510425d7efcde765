// The Sorrel map zone as the world loader takes it: converted from the
// Sorrel install, raw files copied under the prefixed key, the level
// script's light-grid tweaks published.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "game/world/map_zone.hpp"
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
  for (const auto& a : zone->assets) {
    if (const auto* r = std::get_if<drelk::RawFileAsset>(&a.value)) raw_names.push_back(r->name);
    world |= std::holds_alternative<drelk::GfxWorldAsset>(a.value);
  }
  EXPECT_TRUE(world);
  EXPECT_EQ(raw_names, (std::vector<std::string>{"maps/mp/mp_gantry.lsc", "maps/mp/sorrel_mp_gantry.lsc"}));
  LightGridTweaks t = light_grid_tweaks();
  EXPECT_TRUE(t.enabled);
  EXPECT_FLOAT_EQ(t.intensity, 1.2f);
  EXPECT_EQ(t.contrast, 0.0f);
  EXPECT_TRUE(sorrel_glass_panes().empty());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message().rfind("reading ", 0), 0u) << missing.error().to_string();
}

TEST(SorrelMapZone, RawFileAliasesAndGlassCentres) {
  drelk::ZoneAsset lsc{31, drelk::RawFileAsset{"maps/mp/mp_x.lsc", {1, 2}}};
  auto copy = sorrel_rawfile_alias("mp_x", lsc);
  ASSERT_TRUE(copy);
  EXPECT_EQ(std::get<drelk::RawFileAsset>(copy->value).name, "maps/mp/sorrel_mp_x.lsc");
  EXPECT_EQ(std::get<drelk::RawFileAsset>(copy->value).bytes, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_FALSE(sorrel_rawfile_alias("mp_y", lsc));
  EXPECT_FALSE(sorrel_rawfile_alias("mp_x", drelk::ZoneAsset{15, drelk::MapEntsAsset{"maps/mp/mp_x", ""}}));
  std::vector<tosvik::GlassPiece> panes(2);
  panes[0].points = {{0, 0, 0}, {2, 4, 6}};
  auto c = glass_pane_centres(panes);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0], (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(c[1], (std::array<float, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace world
