// Every zone of the sample install read by the schema-driven reader and by
// the reference walk: the results are equal, also when a zone is cut short.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/reference_reader.hpp"
#include "tools/sample_install/bodies.hpp"
#include "tools/sample_install/laser_unit.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/streak_vehicles.hpp"
#include "tools/sample_install/ui.hpp"
#include "tools/sample_install/warren.hpp"
#include "tools/sample_install/world.hpp"

namespace {
using testing::drelk::reference::cut_short_difference;
using testing::drelk::reference::reader_difference;

struct SampleZone {
  const char* name;
  std::function<std::vector<std::uint8_t>()> image;
};

TEST(SampleZoneReaders, EveryZoneMatchesTheReference) {
  const SampleZone zones[] = {
      {"map", sample_install::map_zone_image},
      {"common_mp", sample_install::common_mp_zone_image},
      {"localized_common_mp", sample_install::localized_common_mp_zone_image},
      {"sp_sample", sample_install::sample_level_zone_image},
      {"code_post_gfx_mp", sample_install::ui_code_post_gfx_zone_image},
      {"localized_code_post_gfx_mp", sample_install::ui_localized_zone_image},
      {"ui_mp", sample_install::ui_mp_zone_image},
      {"plain ui_mp", sample_install::ui_mp_plain_zone_image},
      {"warren", sample_install::warren_zone_image},
      {"laser unit", sample_install::laser_unit_zone_image},
      {"small large map",
       [] {
         return sample_install::large_map_zone_image({8, 4, 20, 10});
       }},
  };
  for (const SampleZone& z : zones) {
    const auto image = z.image();
    auto read = drelk::drelk_read_zone(image);
    ASSERT_TRUE(read) << z.name << ": " << read.error().to_string();
    EXPECT_EQ(reader_difference(image), "") << z.name;
    EXPECT_EQ(cut_short_difference(image, 24), "") << z.name;
  }
}

// The training level's zone (the sample map's) holds the kill streaks' crate
// and tripod as models with surfaces.
TEST(SampleZoneReaders, TrainingLevelZoneHoldsTheCrateAndTheTripod) {
  auto zone = drelk::drelk_read_zone(sample_install::map_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  for (const char* name : {sample_install::kStreakCrate, sample_install::kStreakTripod}) {
    const auto i = drelk::zone_find_asset(*zone, name);
    ASSERT_TRUE(i && *i < zone->assets.size()) << name;
    const auto* model = drelk::asset_if<drelk::XModelAsset>(&zone->assets[*i].value);
    ASSERT_TRUE(model) << name;
    EXPECT_FALSE(model->surfaces.empty()) << name;
  }
}

// The shared zone holds the domination flags the world shows, by owner and faction.
TEST(SampleZoneReaders, SharedZoneHoldsTheDominationFlags) {
  auto zone = drelk::drelk_read_zone(sample_install::common_mp_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  for (const char* name : {"prop_flag_neutral", "prop_flag_american", "prop_flag_opfor", "prop_flag_brit", "prop_flag_russian"}) {
    const auto i = drelk::zone_find_asset(*zone, name);
    ASSERT_TRUE(i && *i < zone->assets.size()) << name;
    const auto* model = drelk::asset_if<drelk::XModelAsset>(&zone->assets[*i].value);
    ASSERT_TRUE(model) << name;
    EXPECT_EQ(model->surfaces.size(), 2u) << name;
  }
}

// The shared zone holds the bomb modes' objects: the site's crate, its wreck and the bomb,
// each a model of four sides.
TEST(SampleZoneReaders, SharedZoneHoldsTheBombModesObjects) {
  auto zone = drelk::drelk_read_zone(sample_install::common_mp_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  for (const char* name : {"com_bomb_objective", "com_bomb_objective_d", "mil_tntbomb_mp"}) {
    const auto i = drelk::zone_find_asset(*zone, name);
    ASSERT_TRUE(i && *i < zone->assets.size()) << name;
    const auto* model = drelk::asset_if<drelk::XModelAsset>(&zone->assets[*i].value);
    ASSERT_TRUE(model && !model->lods.empty()) << name;
    EXPECT_EQ(model->surfaces.size(), 4u) << name;
  }
}

// The shared zone holds the streak vehicles and the sentry's gun, each a
// model whose first level of detail names surfaces it has.
TEST(SampleZoneReaders, SharedZoneHoldsTheStreakVehicles) {
  auto zone = drelk::drelk_read_zone(sample_install::common_mp_zone_image());
  ASSERT_TRUE(zone) << zone.error().to_string();
  for (const char* name : sample_install::kStreakVehicleModels) {
    const auto i = drelk::zone_find_asset(*zone, name);
    ASSERT_TRUE(i && *i < zone->assets.size()) << name;
    const auto* model = drelk::asset_if<drelk::XModelAsset>(&zone->assets[*i].value);
    ASSERT_TRUE(model && !model->lods.empty()) << name;
    EXPECT_GT(model->lods[0].surf_count, 0u) << name;
    EXPECT_LE(model->lods[0].first_surf + model->lods[0].surf_count, model->surfaces.size()) << name;
  }
}

// The menus every install carries, and those the plain menus leave out.
TEST(SampleZoneReaders, MenusOfTheDefaultAndThePlainInstall) {
  auto full = drelk::drelk_read_zone(sample_install::ui_mp_zone_image());
  auto plain = drelk::drelk_read_zone(sample_install::ui_mp_plain_zone_image());
  ASSERT_TRUE(full && plain);
  struct Want {
    const char* menu;
    bool in_plain;
  };
  for (const Want& w :
       {Want{"main_text", true}, Want{"class", true}, Want{"changeclass", false}, Want{"team_marinesopfor", false},
        Want{"popup_leavegame", false}, Want{"menu_cac_assault", false}, Want{"assault_popup_cac_primary", false},
        Want{"mp/classtable.csv", false}}) {
    EXPECT_TRUE(drelk::zone_find_asset(*full, w.menu)) << w.menu;
    EXPECT_EQ(drelk::zone_find_asset(*plain, w.menu).has_value(), w.in_plain) << w.menu;
  }
  auto gfx = drelk::drelk_read_zone(sample_install::ui_code_post_gfx_zone_image());
  ASSERT_TRUE(gfx);
  EXPECT_TRUE(drelk::zone_find_asset(*gfx, "compass_map_mp_drillyard"));
}

}  // namespace
