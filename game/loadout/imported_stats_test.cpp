// The optional games' paths of class weapons over small hand-built
// catalogues: Grenmark's top-mounted attachments merge last, Ostvald's
// attachments in the order given and its launcher form, the built names and
// display names, and the counterpart weapons by class.
#include <gtest/gtest.h>

#include "game/grenmark/tables.hpp"
#include "game/loadout/stats.hpp"
#include "game/ostvald/catalog.hpp"

namespace loadout {
namespace {

drelk::WeaponFile file(std::string name, std::unordered_map<std::string, std::string> values) {
  return {std::move(name), std::move(values)};
}

// The acog is given first but sits on top, so it merges after the grip and its hip spread of 1
// beats the grip's 2. The damage still ends at 45: the acog's 40 equals the base gun's value, so
// it does not undo the grip's change.
TEST(ImportedWeaponStats, GrenmarkTopMountsMergeLast) {
  grenmark::GrenmarkTables t;
  grenmark::GrenmarkGun gun;
  gun.reference_name = "AK47";
  gun.display_name = "AK-47";
  gun.gun_class = grenmark::GunClass::Smg;
  t.guns.push_back(gun);
  t.attachments.push_back({"acog", "ACOG", "", "top", ""});
  t.attachments.push_back({"grip", "Grip", "", "bottom", ""});
  t.weapon_files["ak47_mp"] = file("ak47_mp", {{"damage", "40"}, {"hipSpreadStandMin", "3"}});
  t.weapon_files["ak47_acog_mp"] = file("ak47_acog_mp", {{"damage", "40"}, {"hipSpreadStandMin", "1"}});
  t.weapon_files["ak47_grip_mp"] = file("ak47_grip_mp", {{"damage", "45"}, {"hipSpreadStandMin", "2"}});
  // The silencer has neither an attachment entry nor a weapon file. It changes no stat and does
  // not make the build fail, yet it still appears in the built name.
  const std::vector<std::string> atts = {"acog", "grip", "silencer"};
  auto w = grenmark_weapon_stats(t, "peskar_ak47", atts);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->name, "peskar_ak47_acog_grip_silencer_mp");
  EXPECT_EQ(w->display_name, "AK-47");
  EXPECT_EQ(w->hip_spread_min[0], 1.0f) << "the top mount merges last";
  EXPECT_EQ(w->damage, 45.0f);
  EXPECT_FALSE(grenmark_weapon_stats(t, "peskar_m4", {}));
  EXPECT_FALSE(grenmark_weapon_stats(t, "ak47", {}));
  EXPECT_EQ(grenmark_counterpart_weapon(t, "PESKAR_ak47"), std::nullopt) << "the prefix itself is exact";
  EXPECT_EQ(grenmark_counterpart_weapon(t, "peskar_Ak47"), "mp5_mp");
  // Comparing addresses shows that the lookup returns the table's own entry, and that it ignores
  // the case of the name.
  EXPECT_EQ(grenmark_weapon_def_by_name(t, "AK47_MP"), &t.weapon_files["ak47_mp"]);
}

// Both attachments change the base damage of 30, so the result tells the merge order: heavy sets
// 50, then grip sets 35.
TEST(ImportedWeaponStats, OstvaldAttachmentsAndLauncher) {
  ostvald::OstvaldCatalog c;
  ostvald::OstvaldGun gun;
  gun.name = "m4";
  gun.display_name = "M4A1";
  gun.gun_class = 1;
  c.guns.push_back(gun);
  c.weapon_files["m4_mp"] = file("m4_mp", {{"damage", "30"}});
  c.weapon_files["m4_grip_mp"] = file("m4_grip_mp", {{"damage", "35"}});
  c.weapon_files["m4_heavy_mp"] = file("m4_heavy_mp", {{"damage", "50"}});
  // The launcher has a weapon file of its own but no entry in `guns`; "ulkor_gl_m4" is traced back
  // to the "m4" gun.
  c.weapon_files["gl_m4_mp"] = file("gl_m4_mp", {{"damage", "200"}});
  {
    const std::vector<std::string> atts = {"heavy", "grip"};
    auto w = ostvald_weapon_stats(c, "ulkor_M4", atts);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->damage, 35.0f) << "merged in the order given: the last wins";
    // The built name keeps the case the caller used, although the files were found under "m4".
    EXPECT_EQ(w->name, "ulkor_M4_heavy_grip_mp");
    EXPECT_EQ(w->display_name, "M4A1");
  }
  auto gl = ostvald_weapon_stats(c, "ulkor_gl_m4", {});
  ASSERT_TRUE(gl);
  EXPECT_EQ(gl->damage, 200.0f);
  EXPECT_EQ(gl->name, "ulkor_gl_m4_mp");
  EXPECT_EQ(ostvald_catalog_entry(c, "ulkor_gl_m4"), &c.guns[0]);
  EXPECT_EQ(ostvald_counterpart_weapon(c, "ulkor_m4"), "m14_mp");
  EXPECT_FALSE(ostvald_weapon_stats(c, "ulkor_ak47", {}));
}

}  // namespace
}  // namespace loadout
