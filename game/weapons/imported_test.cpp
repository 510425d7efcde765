/*
 * Pins the template's values and its independence between calls, the words the fire type and size
 * parsers accept, and the order in which read_gun_kick asks for its keys.
 */
#include "game/weapons/imported.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ImportedWeapon, TemplateValues) {
  auto a = weapons::imported_weapon_template();
  auto b = weapons::imported_weapon_template();
  EXPECT_EQ(a, b);
  // Equal contents must sit in separate storage, so that a caller changing its copy, as the next
  // lines do, leaves other templates alone.
  EXPECT_NE(a.name.data(), b.name.data());
  a.name += "x";
  EXPECT_EQ(b.name, "ak47_mp");
  EXPECT_EQ(b.view_model, "viewmodel_ak47_mp");
  EXPECT_EQ(b.label, "AK-47");
  EXPECT_TRUE(b.anims.empty());
  EXPECT_EQ(b.clip_size, 30);
  EXPECT_EQ(b.kill_icon_ratio, 2);
  EXPECT_EQ(b.penetrate_type, 2);
  EXPECT_EQ(b.player_anim_type, 4);
  EXPECT_FLOAT_EQ(b.reload_empty_time, 3.25f);
  EXPECT_EQ(b.hip_view_kick_yaw, (weapons::KickRange{-0.6f, 0.6f}));
  EXPECT_EQ(b.location_multipliers[0], 1.4f);
  EXPECT_FALSE(b.overlay);
}

TEST(ImportedWeapon, FireTypeWords) {
  struct Case {
    const char* word;
    std::int32_t want;
  };
  // Case is ignored, and "single" wins over "burst" when both appear. A burst needs its digit, 2
  // to 4, as the very first character, so a leading blank gives 0.
  for (Case c : {Case{"Single Shot", 1}, {"2-round BURST single", 1}, {"2-round burst", 2}, {"3ROUNDBURST", 3},
                 {"4 burst", 4}, {"5-round burst", 0}, {"burst3", 0}, {"3", 0}, {" 3-round burst", 0}, {"", 0},
                 {"full auto", 0}})
    EXPECT_EQ(weapons::parse_fire_type(c.word), c.want) << c.word;
}

TEST(ImportedWeapon, SizeWords) {
  struct Case {
    const char* word;
    std::uint8_t want;
  };
  // Outer blanks and case are ignored, but the whole word must match.
  for (Case c : {Case{"  large \t", 3}, {"MEDIUM", 2}, {"small", 1}, {"smallish", 0}, {"", 0}})
    EXPECT_EQ(weapons::parse_size_keyword(c.word), c.want) << c.word;
}

TEST(ImportedWeapon, GunKickAsksEachKeyInBlockOrder) {
  std::vector<std::string> asked;
  auto kick = weapons::read_gun_kick(
      [&](std::string_view k) {
        // The key is stored before the size is returned, so the answers run 1, 2, 3 up to 8 and
        // the expected GunKick shows which field got which answer.
        asked.emplace_back(k);
        return float(asked.size());
      },
      "Hip");
  EXPECT_EQ(asked.front(), "HipGunKickPitchMin");
  EXPECT_EQ(asked.back(), "HipGunKickStaticDecay");
  EXPECT_EQ(asked.size(), 8u);
  EXPECT_EQ(kick, (weapons::GunKick{1, 2, 3, 4, 5, 6, 7, 8}));
  auto zeros = weapons::read_gun_kick([](std::string_view) { return 0.0f; }, "Ads");
  EXPECT_EQ(zeros, weapons::GunKick{});
}

}  // namespace
