/*
 * Feeds small key and value files through map_imported_weapon and compares one field of the result
 * under three import tables at once. A case row carries the file, a getter for the field and the
 * value expected under each table; map_all builds the three records from that one file and the
 * loop applies the getter to them in turn. Numbers are compared in expect_number, texts by plain
 * equality. The last test needs no file and calls the two saturating conversions directly.
 */
#include "game/weapons/imported_mapper.hpp"

#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>

#include <gtest/gtest.h>

#include "game/grenmark/weapon_record.hpp"
#include "game/ostvald/weapon_record.hpp"
#include "game/sorrel/weapon_record.hpp"

namespace weapons {
namespace {

using Values = std::unordered_map<std::string, std::string>;

// The same weapon file through each import's table: Grenmark, Ostvald, Sorrel.
struct Mapped {
  // map_all fills these by position and they share one type, so swapping two of them here would
  // still compile but check records against another game's expected values.
  WeaponStats grenmark, ostvald, sorrel;
};
Mapped map_all(const Values& values) {
  // The second member is unicode_trim: Sorrel's file trims ASCII blanks only. The blanks in the
  // cases below are plain spaces, so no row depends on that difference. The temporary ImportedFile
  // borrows `values` by reference and ends with this statement.
  return {map_imported_weapon({values, true}, grenmark::grenmark_weapon_table()),
          map_imported_weapon({values, true}, ostvald::ostvald_weapon_table()),
          map_imported_weapon({values, false}, sorrel::sorrel_weapon_table())};
}

// Returning double lets float, integer and flag fields share one table, since floats and 32-bit
// integers convert to it without loss.
struct NumberCase {
  const char* what;
  Values file;
  std::function<double(const WeaponStats&)> get;
  double grenmark, ostvald, sorrel;
};

// Where the field is optional, the getter returns "-" for an absent value, so that absent and
// empty texts can't be confused.
struct TextCase {
  const char* what;
  Values file;
  std::function<std::string(const WeaponStats&)> get;
  std::string grenmark, ostvald, sorrel;
};

// NaN compares unequal to everything, so an expected NaN needs its own branch. A finite
// expectation still fails on a NaN result, which the NaN fire time rows count on. The tolerance
// covers float fields widened to double, such as 0.085f against 0.085.
void expect_number(const char* game, const NumberCase& c, double got, double want) {
  if (std::isnan(want))
    EXPECT_TRUE(std::isnan(got)) << game << ": " << c.what << " gave " << got;
  else
    EXPECT_NEAR(got, want, 1e-6) << game << ": " << c.what;
}

// The files here are empty, so a result shows the fall-back of its row and not a parsed value.
// That is often the template's value, such as 3.25 for the empty reload, but not by rule: the
// template's kill icon ratio is 2, yet the tables give 1, 1 and 0.
TEST(ImportedWeaponMapper, EachGameFallsBackAsItsTableSays) {
  const NumberCase cases[] = {
      {"clip size", {}, [](const WeaponStats& w) { return w.clip_size; }, 1, 1, 30},
      {"max ammo", {}, [](const WeaponStats& w) { return w.max_ammo; }, 0, 0, 0},
      {"fire time", {}, [](const WeaponStats& w) { return w.fire_time; }, 0.085, 0.085, 0.085},
      {"rechamber time", {}, [](const WeaponStats& w) { return w.rechamber_time; }, 0, 0, 0},
      {"reload empty time", {}, [](const WeaponStats& w) { return w.reload_empty_time; }, 3.25, 3.25, 3.25},
      {"empty drop time", {}, [](const WeaponStats& w) { return w.empty_drop_time; }, 0.6, 0.6, 0.6},
      {"empty raise time", {}, [](const WeaponStats& w) { return w.empty_raise_time; }, 0.95, 0.95, 0.95},
      {"hip spread standing min", {}, [](const WeaponStats& w) { return w.hip_spread_min[0]; }, 3, 3, 3},
      {"hip spread prone max", {}, [](const WeaponStats& w) { return w.hip_spread_max[2]; }, 5, 5, 5},
      {"spread fire add", {}, [](const WeaponStats& w) { return w.spread_fire_add; }, 0.6, 0.6, 0.6},
      {"aimed zoom", {}, [](const WeaponStats& w) { return w.ads_zoom_fov; }, 50, 50, 50},
      {"gun max pitch (not the template's 0)", {}, [](const WeaponStats& w) { return w.gun_max_pitch; }, 6, 6, 6},
      {"head multiplier", {}, [](const WeaponStats& w) { return w.location_multipliers[0]; }, 1.4, 1.4, 1},
      {"impact type", {}, [](const WeaponStats& w) { return w.impact_type; }, 2, 2, 2},
      {"penetrate type", {}, [](const WeaponStats& w) { return w.penetrate_type; }, 0, 0, 1},
      {"player anim type", {}, [](const WeaponStats& w) { return w.player_anim_type; }, 4, 4, 0},
      {"kill icon ratio", {}, [](const WeaponStats& w) { return w.kill_icon_ratio; }, 1, 1, 0},
      {"ammo counter", {}, [](const WeaponStats& w) { return w.ammo_counter_clip; }, 1, 1, 1},
      {"pellets", {}, [](const WeaponStats& w) { return w.pellets; }, 1, 1, 1},
      {"reload ammo add", {}, [](const WeaponStats& w) { return w.reload_ammo_add; }, 1, 1, 1},
      {"overlay", {}, [](const WeaponStats& w) { return w.overlay ? 1 : 0; }, 0, 0, 0},
      {"hip gun kick", {}, [](const WeaponStats& w) { return w.hip_gun_kick[0]; }, 0, 0, 0},
      {"hip view kick pitch high", {}, [](const WeaponStats& w) { return w.hip_view_kick_pitch[1]; }, 0, 0, 0},
  };
  for (const NumberCase& c : cases) {
    // The records are built anew for each row, so rows share no state and can be added or
    // reordered freely.
    const Mapped m = map_all(c.file);
    // A failure is reported at the line inside expect_number, so the game's name and the row's
    // text are what identify the case.
    expect_number("grenmark", c, c.get(m.grenmark), c.grenmark);
    expect_number("ostvald", c, c.get(m.ostvald), c.ostvald);
    expect_number("sorrel", c, c.get(m.sorrel), c.sorrel);
  }
}

// One file can hold the keys of several games side by side, because a table looks up just the keys
// its rows name. With fireTime 0.2 and iFireTime 150, Grenmark and Ostvald give 0.2 while Sorrel
// gives 150 / 1000 = 0.15.
TEST(ImportedWeaponMapper, OneFileReadThroughEachTable) {
  // Some results take more than one step. Three clips of 30 make 90 rounds under Grenmark, which
  // needs the clip size read first. Kick limits 40 and -20 are sorted and divided by 100, so the
  // low end is -0.2. In "1 x 1 1.5 1 1" the x drops out, which moves 1.5 to index 2, where Sorrel
  // finds the head. A NaN rechamber time added to 0.1 is NaN, so Ostvald ends at the 0.01 floor.
  const NumberCase cases[] = {
      {"fire time",
       {{"fireTime", "0.2"}, {"iFireTime", "150"}},
       [](const WeaponStats& w) { return w.fire_time; },
       0.2, 0.2, 0.15},
      // Grenmark and Sorrel keep the rechamber time apart; Ostvald adds it to the fire time.
      {"bolt-action fire time",
       {{"fireTime", "0.2"}, {"boltAction", "1"}, {"rechamberTime", "0.5"}, {"iFireTime", "150"},
        {"bBoltAction", "1"}, {"iRechamberTime", "500"}},
       [](const WeaponStats& w) { return w.fire_time; },
       0.2, 0.7, 0.15},
      {"bolt-action rechamber time",
       {{"boltAction", "1"}, {"rechamberTime", "0.5"}, {"bBoltAction", "1"}, {"iRechamberTime", "500"}},
       [](const WeaponStats& w) { return w.rechamber_time; },
       0.5, 0, 0.5},
      {"rechamber time without bolt action",
       {{"rechamberTime", "0.5"}, {"iRechamberTime", "500"}},
       [](const WeaponStats& w) { return w.rechamber_time; },
       0, 0, 0},
      // A NaN fire time would leave the gun without a fire rate: every game takes the floor.
      {"NaN fire time",
       {{"fireTime", "nan"}, {"iFireTime", "nan"}},
       [](const WeaponStats& w) { return w.fire_time; },
       0.01, 0.01, 0.01},
      {"NaN bolt-action fire time",
       {{"fireTime", "0.1"}, {"boltAction", "1"}, {"rechamberTime", "nan"}},
       [](const WeaponStats& w) { return w.fire_time; },
       0.1, 0.01, 0.085},
      {"max ammo counted in clips",
       {{"clipSize", "30"}, {"maxAmmo", "3"}, {"iClipSize", "30"}, {"iMaxAmmo", "3"}},
       [](const WeaponStats& w) { return w.max_ammo; },
       90, 3, 3},
      {"clip size 0", {{"clipSize", "0"}, {"iClipSize", "0"}}, [](const WeaponStats& w) { return w.clip_size; }, 1, 1, 1},
      {"empty reload without its key",
       {{"reloadTime", "2"}, {"iReloadTime", "2000"}},
       [](const WeaponStats& w) { return w.reload_empty_time; },
       3.25, 2, 2},
      {"aimed zoom",
       {{"adsZoomFov", "65"}, {"adsZoomFov1", "55"}},
       [](const WeaponStats& w) { return w.ads_zoom_fov; },
       55, 65, 50},
      {"aimed zoom with an unreadable replacement",
       {{"adsZoomFov", "65"}, {"adsZoomFov1", "x"}},
       [](const WeaponStats& w) { return w.ads_zoom_fov; },
       65, 65, 50},
      {"fire delay",
       {{"fireDelay", "50"}, {"iFireDelay", "50"}},
       [](const WeaponStats& w) { return w.fire_delay; },
       0.05, 50, 0.05},
      {"empty drop time takes the template's, not the file's drop time",
       {{"dropTime", "0.4"}, {"iDropTime", "400"}},
       [](const WeaponStats& w) { return w.empty_drop_time; },
       0.6, 0.6, 0.6},
      // Sorrel reads the gun kick under the key read_gun_kick names, no "f" added.
      {"hip gun kick",
       {{"hipGunKickPitchMin", "2"}, {"HipGunKickPitchMin", "3"}, {"fHipGunKickPitchMin", "4"}},
       [](const WeaponStats& w) { return w.hip_gun_kick[0]; },
       2, 2, 3},
      {"view kick ordered and divided",
       {{"hipViewKickPitchMin", "40"}, {"hipViewKickPitchMax", "-20"}, {"fHipViewKickPitchMin", "40"},
        {"fHipViewKickPitchMax", "20"}},
       [](const WeaponStats& w) { return w.hip_view_kick_pitch[0]; },
       -0.2, -0.2, 0.2},
      {"impact type word",
       {{"impactType", "bullet_ap"}},
       [](const WeaponStats& w) { return w.impact_type; },
       3, 3, 2},
      {"impact type number", {{"impactType", "3"}}, [](const WeaponStats& w) { return w.impact_type; }, 2, 2, 3},
      {"penetrate type", {{"penetrateType", "7"}}, [](const WeaponStats& w) { return w.penetrate_type; }, 0, 0, 3},
      {"segmented reload",
       {{"segmentedReload", "1"}, {"bSegmentedReload", "2"}},
       [](const WeaponStats& w) { return w.segmented_reload; },
       1, 1, 1},
      {"segmented reload as a word",
       {{"segmentedReload", "yes"}, {"bSegmentedReload", "nan"}},
       [](const WeaponStats& w) { return w.segmented_reload; },
       0, 0, 1},
      {"head multiplier",
       {{"locHead", "2"}, {"locationDamageMultipliers", "1 x 1 1.5 1 1"}},
       [](const WeaponStats& w) { return w.location_multipliers[0]; },
       2, 2, 1.5},
      {"leg multiplier past the list's end",
       {{"locRightLegUpper", "0.5"}, {"locationDamageMultipliers", "1 1 1.5 1 1 1"}},
       [](const WeaponStats& w) { return w.location_multipliers[4]; },
       0.5, 0.5, 1},
      {"pellets", {{"shotCount", "100"}}, [](const WeaponStats& w) { return w.pellets; }, 32, 32, 32},
      {"overlay width",
       {{"adsOverlayShader", "scope"}, {"adsOverlayWidth", "640"}, {"overlayMaterial", "scope"}, {"overlayWidth", "320"}},
       [](const WeaponStats& w) { return w.overlay ? w.overlay->width : -1.0; },
       640, 640, 320},
      {"overlay named none",
       {{"adsOverlayShader", "none"}, {"overlayMaterial", "none"}},
       [](const WeaponStats& w) { return w.overlay ? 1 : 0; },
       0, 0, 1},
  };
  for (const NumberCase& c : cases) {
    const Mapped m = map_all(c.file);
    expect_number("grenmark", c, c.get(m.grenmark), c.grenmark);
    expect_number("ostvald", c, c.get(m.ostvald), c.ostvald);
    expect_number("sorrel", c, c.get(m.sorrel), c.sorrel);
  }
}

// A prefix goes only in front of a text that is not empty after reading. " hud_x " therefore
// becomes "ulkor/hud_x", while "none" is emptied first under Ostvald and stays without a prefix;
// Sorrel does not treat that word specially and gives "tosvik/none".
TEST(ImportedWeaponMapper, TextsThroughEachTable) {
  // Where Sorrel's expected text has nothing to do with the file, as for the gun model, the field
  // has kept the template's value. The animation getter uses at(3), so a record with fewer than
  // four slots throws and fails the test instead of reading past the end.
  const TextCase cases[] = {
      {"kill icon", {{"killIcon", " hud_x "}}, [](const WeaponStats& w) { return w.kill_icon; }, "hud_x", "ulkor/hud_x",
       "tosvik/hud_x"},
      {"kill icon none", {{"killIcon", "none"}}, [](const WeaponStats& w) { return w.kill_icon; }, "", "", "tosvik/none"},
      {"side reticle", {{"reticleSide", " ret "}}, [](const WeaponStats& w) { return w.reticle_side; }, "ret", "ret",
       " ret "},
      {"fire sound", {{"fireSound", " Shot_A "}}, [](const WeaponStats& w) { return w.sounds[0]; }, " Shot_A ",
       "ulkor/shot_a", "tosvik/shot_a"},
      {"last-shot sound",
       {{"fireLastSound", "a"}, {"lastShotSound", "b"}},
       [](const WeaponStats& w) { return w.sounds[2]; },
       "a", "ulkor/b", "tosvik/a"},
      {"overlay material",
       {{"adsOverlayShader", " scope "}, {"overlayMaterial", "scope2"}},
       [](const WeaponStats& w) { return w.overlay ? w.overlay->material : std::string("-"); },
       "peskar/scope", "ulkor/scope", "tosvik/scope2"},
      {"gun model", {{"gunModel", "vm_gun"}}, [](const WeaponStats& w) { return w.view_model; }, "vm_gun", "vm_gun",
       "viewmodel_ak47_mp"},
      {"display name", {{"displayName", " GUN "}}, [](const WeaponStats& w) { return w.display_name; }, " GUN ",
       " GUN ", "WEAPON_AK47"},
      {"fire animation", {{"fireAnim", "Fire"}}, [](const WeaponStats& w) { return w.anims.at(3).value_or("-"); },
       "Fire", "Fire", "-"},
  };
  for (const TextCase& c : cases) {
    const Mapped m = map_all(c.file);
    // The comparison is exact: letter case and outer blanks count, which is how rows tell a raw
    // text from a trimmed or lower-cased one.
    EXPECT_EQ(c.get(m.grenmark), c.grenmark) << "grenmark: " << c.what;
    EXPECT_EQ(c.get(m.ostvald), c.ostvald) << "ostvald: " << c.what;
    EXPECT_EQ(c.get(m.sorrel), c.sorrel) << "sorrel: " << c.what;
  }
}

// Casting a NaN or an out-of-range float to an integer is undefined behaviour in C++, so these
// inputs have to be caught before the cast.
TEST(ImportedWeaponMapper, SaturatingConversions) {
  EXPECT_EQ(saturate_i32(std::nanf("")), 0);
  // INT32_MAX has no exact float; it rounds up to 2147483648, which is already out of range. A
  // bound check in float must therefore catch that value too.
  EXPECT_EQ(saturate_i32(3e10f), INT32_MAX);
  EXPECT_EQ(saturate_i32(-3e10f), INT32_MIN);
  // Truncation goes toward zero; rounding down would give -3.
  EXPECT_EQ(saturate_i32(-2.9f), -2);
  // For the unsigned conversion the lower bound takes the place of 0: both NaN and -4 come out as
  // the given minimum of 1.
  EXPECT_EQ(saturate_u32(std::nanf(""), 1.0f), 1u);
  EXPECT_EQ(saturate_u32(-4.0f, 1.0f), 1u);
  EXPECT_EQ(saturate_u32(5e10f, 0.0f), UINT32_MAX);
}

}  // namespace
}  // namespace weapons
