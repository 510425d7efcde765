/*
 * Checks the mapping from weapon file to record on small files built in memory, so no install is
 * needed. Each test passes a few keys through `ostvald_weapon_from_file` and compares the fields
 * they fill, and an empty file pins down the defaults. The last test covers the row filter of the
 * stats table. Sounds and animations are checked by index, so these tests break when the order of
 * the importer's lists changes.
 */
#include "game/ostvald/weapon_record.hpp"

#include <gtest/gtest.h>

namespace {

// Builds a weapon file with a fixed name from key and value pairs; a key given twice keeps its
// last value.
ulkor::WeaponFile file(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  ulkor::WeaponFile f;
  f.name = "gun_mp";
  for (auto [k, v] : pairs) f.values[k] = v;
  return f;
}

// The defaults have two sources: constants in the Ostvald table, such as the fire time of 0.085,
// and the template record for rows that have no constant, such as the damage of 40.
TEST(OstvaldWeaponRecord, EmptyFileGivesTheDefaults) {
  auto w = ostvald::ostvald_weapon_from_file(file({}), 1);
  EXPECT_EQ(w.name, "gun_mp");
  EXPECT_EQ(w.clip_size, 1);
  EXPECT_EQ(w.max_ammo, 0);
  EXPECT_EQ(w.start_ammo, 0);
  EXPECT_FLOAT_EQ(w.fire_time, 0.085f);
  EXPECT_EQ(w.fire_type, 0);
  EXPECT_FLOAT_EQ(w.damage, 40.0f);
  EXPECT_FLOAT_EQ(w.reload_time, 2.5f);
  // Not equal to the reload time: with both keys missing, the field keeps the template's own
  // value.
  EXPECT_FLOAT_EQ(w.reload_empty_time, 3.25f);
  EXPECT_EQ(w.view_model, "");
  EXPECT_EQ(w.world_model, "");
  EXPECT_EQ(w.kill_icon, "");
  EXPECT_EQ(w.reticle_side, "");
  EXPECT_EQ(w.display_name, "");
  EXPECT_EQ(w.label, "");
  EXPECT_FALSE(w.overlay);
  // The animations are a fixed set of 33 slots, indices 0 to 32, which are there even when nothing
  // fills them.
  ASSERT_EQ(w.anims.size(), 33u);
  for (const auto& a : w.anims) EXPECT_FALSE(a);
  for (const auto& s : w.sounds) EXPECT_EQ(s, "");
  EXPECT_FLOAT_EQ(w.gun_max_pitch, 6.0f);
  EXPECT_FLOAT_EQ(w.gun_max_yaw, 6.0f);
  EXPECT_EQ(w.pellets, 1);
  EXPECT_EQ(w.kill_icon_ratio, 1);
  EXPECT_EQ(w.impact_type, 2);
  EXPECT_EQ(w.player_anim_type, 4);
  EXPECT_EQ(w.ammo_counter_clip, 1);
  EXPECT_EQ(w.penetrate_type, 0);
  // This and the next value are the template's plain drop and raise times.
  EXPECT_FLOAT_EQ(w.empty_drop_time, 0.6f);
  EXPECT_FLOAT_EQ(w.empty_raise_time, 0.95f);
  EXPECT_EQ(w.hip_view_kick_pitch, (weapons::KickRange{0, 0}));
  EXPECT_EQ(w.hip_gun_kick, weapons::GunKick{});
}

TEST(OstvaldWeaponRecord, TimesAndCounts) {
  auto bolt = file({{"boltAction", " 1 "}, {"fireTime", "0.3"}, {"rechamberTime", "1.0"}});
  auto w = ostvald::ostvald_weapon_from_file(bolt, 0);
  // 0.3 for the shot and 1.0 for the rechamber; the blanks around the "1" do not matter.
  EXPECT_FLOAT_EQ(w.fire_time, 1.3f);
  EXPECT_FLOAT_EQ(w.rechamber_time, 0.0f);
  // Without the flag the rechamber time in the file is ignored.
  bolt.values.erase("boltAction");
  EXPECT_FLOAT_EQ(ostvald::ostvald_weapon_from_file(bolt, 0).fire_time, 0.3f);
  EXPECT_FLOAT_EQ(ostvald::ostvald_weapon_from_file(file({{"fireTime", "0"}}), 0).fire_time, 0.01f);
  // A NaN fire time, or a NaN rechamber time added to it, takes the floor: the gun keeps a fire rate.
  EXPECT_FLOAT_EQ(ostvald::ostvald_weapon_from_file(file({{"fireTime", "nan"}}), 0).fire_time, 0.01f);
  // 0.3 plus NaN is NaN, so the floor has to be applied after the addition.
  EXPECT_FLOAT_EQ(
      ostvald::ostvald_weapon_from_file(file({{"boltAction", "1"}, {"fireTime", "0.3"}, {"rechamberTime", "NaN"}}), 0)
          .fire_time,
      0.01f);

  // The file's own reload time stands in for the missing empty one.
  EXPECT_FLOAT_EQ(ostvald::ostvald_weapon_from_file(file({{"reloadTime", "2.0"}}), 0).reload_empty_time, 2.0f);
  // Here the file's 0.4 is not used: the fall-back is the template's drop time.
  EXPECT_FLOAT_EQ(ostvald::ostvald_weapon_from_file(file({{"dropTime", "0.4"}}), 0).empty_drop_time, 0.6f);

  struct Count {
    const char* value;
    std::int32_t clip, shots;
  };
  // The same text goes to both keys to show their different limits: "40" stays 40 for the clip but
  // is capped at 32 for the pellets.
  for (Count c : {Count{"0", 1, 1}, {"-5", 1, 1}, {"7.9", 7, 7}, {"40", 40, 32}, {"8.6", 8, 8}}) {
    auto r = ostvald::ostvald_weapon_from_file(file({{"clipSize", c.value}, {"shotCount", c.value}}), 0);
    EXPECT_EQ(r.clip_size, c.clip) << c.value;
    EXPECT_EQ(r.pellets, c.shots) << c.value;
  }
}

TEST(OstvaldWeaponRecord, KicksIconsAndTables) {
  auto w = ostvald::ostvald_weapon_from_file(
      file({{"hipViewKickPitchMin", "50"}, {"hipViewKickPitchMax", "-20"}, {"adsViewKickYawMax", "30"},
            {"hipViewKickYawMin", "nan"}, {"hipViewKickYawMax", "10"},
            {"killIconRatio", " 2 : 1"}, {"killIcon", " hud_x "}, {"reticleSide", "ret"},
            {"adsOverlayShader", "scope"}, {"impactType", "BULLET_SMALL"}, {"playerAnimType", " PISTOL "},
            {"ammoCounterClip", "BeltFed"}, {"hipGunKickPitchMin", "1.5"}, {"adsGunKickStaticDecay", "9"},
            {"penetrateType", "large"}, {"fireType", "3-round burst"}}),
      4);
  // 50 and -20 are hundredths given in the wrong order; the range comes out sorted.
  EXPECT_EQ(w.hip_view_kick_pitch, (weapons::KickRange{-0.2f, 0.5f}));
  // The minimum is missing and counts as 0.
  EXPECT_EQ(w.ads_view_kick_yaw, (weapons::KickRange{0.0f, 0.3f}));
  // The NaN end takes the value of the other, 10 hundredths.
  EXPECT_EQ(w.hip_view_kick_yaw, (weapons::KickRange{0.1f, 0.1f}));
  EXPECT_EQ(w.kill_icon_ratio, 2);
  EXPECT_EQ(w.kill_icon, "ulkor/hud_x");
  EXPECT_EQ(w.reticle_side, "ret");
  ASSERT_TRUE(w.overlay);
  EXPECT_EQ(w.overlay->material, "ulkor/scope");
  // The file names a shader but no size, so width and height take their defaults.
  EXPECT_FLOAT_EQ(w.overlay->width, 480.0f);
  EXPECT_FLOAT_EQ(w.overlay->height, 480.0f);
  EXPECT_EQ(w.impact_type, 2);  // compared exactly
  EXPECT_EQ(w.player_anim_type, 2);
  EXPECT_EQ(w.ammo_counter_clip, 5);
  // Index 0 is the hip's minimum pitch and index 7 the aimed static decay; the keys are written
  // with a small first letter.
  EXPECT_FLOAT_EQ(w.hip_gun_kick[0], 1.5f);
  EXPECT_FLOAT_EQ(w.ads_gun_kick[7], 9.0f);
  // The gun class passed in was 4.
  EXPECT_EQ(w.weapon_class, 1);
  EXPECT_EQ(w.penetrate_type, 3);
  EXPECT_EQ(w.fire_type, 3);

  EXPECT_EQ(ostvald::ostvald_weapon_from_file(file({{"killIcon", "none"}}), 0).kill_icon, "");
  EXPECT_EQ(ostvald::ostvald_weapon_from_file(file({{"killIconRatio", "abc"}}), 0).kill_icon_ratio, 1);
  EXPECT_FALSE(ostvald::ostvald_weapon_from_file(file({{"adsOverlayShader", "none"}}), 0).overlay);

  struct Impact {
    const char* value;
    std::int32_t want;
  };
  for (Impact c : {Impact{"bullet_small", 1}, {"bullet_ap", 3}, {"shotgun", 4}, {"shotgun_ap", 4}, {"bullet", 2}})
    EXPECT_EQ(ostvald::ostvald_weapon_from_file(file({{"impactType", c.value}}), 0).impact_type, c.want) << c.value;
  // Written out again here rather than taken from the code, so that a changed mapping shows up.
  const std::int32_t classes[6] = {0, 0, 2, 3, 1, 4};
  for (std::uint8_t c = 0; c < 6; ++c) EXPECT_EQ(ostvald::ostvald_weapon_from_file(file({}), c).weapon_class, classes[c]);
}

TEST(OstvaldWeaponRecord, AnimationsAndSounds) {
  // "meleeAnim" is present but empty, which must leave its slot unset, just like a missing key.
  auto f = file({{"idleAnim", "idle"}, {"fireAnim", "fire"}, {"rechamberAnim", "rechamber"}, {"adsFireAnim", "adsfire"},
                 {"adsDownAnim", "down"}, {"meleeAnim", ""}, {"fireSound", "  Gun_Fire "},
                 {"rechamberSound", "Bolt"}});
  auto w = ostvald::ostvald_weapon_from_file(f, 0);
  EXPECT_EQ(w.anims[1], "idle");
  EXPECT_EQ(w.anims[3], "fire");
  EXPECT_EQ(w.anims[6], "rechamber");
  EXPECT_EQ(w.anims[28], "adsfire");
  EXPECT_EQ(w.anims[32], "down");
  EXPECT_FALSE(w.anims[7]);
  EXPECT_EQ(w.sounds[0], "ulkor/gun_fire");
  EXPECT_EQ(w.sounds[11], "ulkor/bolt");
  f.values["boltAction"] = "1";
  auto b = ostvald::ostvald_weapon_from_file(f, 0);
  // The rechamber animation takes the fire slot although "fireAnim" is set.
  EXPECT_EQ(b.anims[3], "rechamber");
  // There is no aimed rechamber animation yet, so the one from the hip is used, ahead of
  // "adsfire".
  EXPECT_EQ(b.anims[28], "rechamber");
  f.values["adsRechamberAnim"] = "adsre";
  EXPECT_EQ(ostvald::ostvald_weapon_from_file(f, 0).anims[28], "adsre");
}

TEST(OstvaldWeaponRecord, StatsTableRows) {
  struct Case {
    std::vector<std::string> cells;
    std::optional<std::int32_t> number;
    bool hmg = false;
  };
  // A case without a number is a row that must be refused: too few cells, or a first cell that is
  // not a plain whole number. The last one is one above the largest signed 32-bit value.
  const std::vector<Case> cases = {
      {{"5", "x", "weapon_hmg"}, 5, true},
      {{"+7", "x", "weapon_smg"}, 7, false},
      {{"-3", "x", "y"}, -3, false},
      {{"5", "x"}, std::nullopt},
      {{"", "x", "y"}, std::nullopt},
      {{" 5", "x", "y"}, std::nullopt},
      {{"5 ", "x", "y"}, std::nullopt},
      {{"+", "x", "y"}, std::nullopt},
      {{"1.5", "x", "y"}, std::nullopt},
      {{"2147483648", "x", "y"}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto row = ostvald::ostvald_statstable_row(c.cells);
    // Asserted before the fields are compared, as `c.number` may only be read when it holds a
    // value.
    ASSERT_EQ(row.has_value(), c.number.has_value()) << c.cells[0];
    if (row) {
      EXPECT_EQ(row->number, *c.number);
      EXPECT_EQ(row->heavy_machine_gun, c.hmg);
    }
  }
}

}  // namespace
