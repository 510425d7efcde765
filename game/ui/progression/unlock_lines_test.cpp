// The unlock lines of a promotion: the rank table's weapons, perks and
// features, the optional games' guns spread over the levels, their shown
// names and order.
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/progression/unlock_lines.hpp"

#include <gtest/gtest.h>

#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::progression {
namespace {

// Cell 0 rank, 8 weapon, 9 perk, 15 feature.
constexpr std::string_view kRanks =
    "0,,,,,,,,m16,,,,,,,\n"
    "4,,,,,,,,zeta,specialty_x,,,,,,feature_y\n"
    "4,,,,,,,,ak47,,,,,,,\n"
    "5,,,,,,,,mp5,,,,,,,\n"
    "x,,,,,,,,ignored,,,,,,,\n";
// Optional games' guns: 400s one group per class, 600s apart from them.
constexpr std::string_view kStats =
    "1,3001,weapon_assault,WEAPON_AK47,ak47\n"
    "2,3002,weapon_smg,,mp5\n"
    "401,3401,weapon_smg,GUN_A,peskar_a\n"
    "403,3403,weapon_smg,GUN_C,peskar_c\n"
    "402,3402,weapon_smg,GUN_B,peskar_b\n"
    "410,3410,weapon_assault,GUN_D,peskar_d\n"
    "411,3411,weapon_assault,GUN_E,peskar_e\n"
    "601,3601,weapon_smg,,ulkor_a\n"
    "602,3602,weapon_smg,,ulkor_b\n"
    "800,3800,weapon_smg,,tosvik_x\n"
    "420,3420,weapon,,shortgroup\n";

std::shared_ptr<UiContent> content() {
  auto c = std::make_shared<UiContent>();
  c->string_tables["mp/ranktable.csv"] = testing::drelk::string_table_csv("mp/rankTable.csv", kRanks);
  c->string_tables["mp/statstable.csv"] = testing::drelk::string_table_csv("mp/statsTable.csv", kStats);
  c->localized["WEAPON_AK47"] = "AK-47";
  c->localized["GUN_B"] = "Gun B";
  return c;
}

TEST(UnlockLines, OptionalGunsSpreadOverTheLevels) {
  const auto levels = statstable_index_map(*content());
  const std::map<std::string, std::int32_t> want = {
      {"peskar_a", 1}, {"peskar_b", 5}, {"peskar_c", 50},  // smg base 1: 1 + 4, then the last at 50
      {"peskar_d", 1}, {"peskar_e", 4},                    // two guns: the second at base + 4
      {"ulkor_a", 1},  {"ulkor_b", 6}};                    // ids from 600: base 1.5, 5.5 rounds away from zero
  EXPECT_EQ(levels, want);
  EXPECT_EQ(weapon_unlock_ranks(levels),
            (std::map<std::string, std::int32_t>{{"peskar_b", 4}, {"peskar_c", 49}, {"peskar_e", 3}, {"ulkor_b", 5}}));
}

TEST(UnlockLines, LinesOfARankInCategoryOrder) {
  const auto c = content();
  const auto table = rank_unlock_table(*c);
  EXPECT_EQ(table.weapons.size(), 4u);
  EXPECT_EQ(table.perks.at("specialty_x"), 4);
  EXPECT_EQ(rank_unlock_lines(*c, 4), (std::vector<std::string>{"New Weapon: AK-47", "New Weapon: zeta", "New Weapon: Gun B",
                                                                "New Perk: specialty_x", "New Feature: feature_y"}));
  // The stats table row of mp5 has no name key: the item name is shown.
  EXPECT_EQ(rank_unlock_lines(*c, 5), (std::vector<std::string>{"New Weapon: mp5", "New Weapon: ulkor_b"}));
  EXPECT_TRUE(rank_unlock_lines(*c, 1).empty());
  EXPECT_TRUE(rank_unlock_lines(UiContent{}, 4).empty());
  // A promotion's lines are queued on the feed at one time, in order.
  hud::HudState hud;
  queue_rank_unlock_lines(&hud, *c, 5, 2.0f);
  ASSERT_EQ(hud.notices.size(), 2u);
  EXPECT_EQ(hud.notices[1].time, 2.0f);
}

}  // namespace
}  // namespace ui::progression
