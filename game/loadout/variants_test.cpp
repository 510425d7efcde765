// The weapon-variant catalogue: the generation from the weapon's name (ids,
// tiers, modifiers and camos of two weapons worked out by hand from the
// hash, the generator and the shuffles), lookups and the modifiers' effects.
#include "game/loadout/variants.hpp"

#include <set>

#include <gtest/gtest.h>

#include "base/ascii.hpp"

namespace loadout {
namespace {

using S = VariantStat;

// Pins the generator's exact output. A change to the name table, the stat numbering or the order
// of draws shows up here as different rows.
TEST(WeaponVariants, GeneratedFromTheWeaponName) {
  struct Want {
    const char* id;
    std::uint8_t tier;
    std::vector<VariantModifier> mods;
    std::uint64_t camo;
  };
  // The first modifier of the six rows runs through all six stats once, as the shuffle of stats
  // demands. The last row alone has three modifiers and a camo.
  const std::vector<Want> m16 = {
      {"m16/longbow", 0, {{S::Damage, 1}, {S::FireRate, -1}}, 0},
      {"m16/reaper", 0, {{S::Handling, 1}, {S::FireRate, -1}}, 0},
      {"m16/warden", 2, {{S::Accuracy, 2}, {S::Mobility, -1}}, 0},
      {"m16/sentinel", 2, {{S::FireRate, 2}, {S::Damage, -1}}, 0},
      {"m16/ravager", 2, {{S::Range, 2}, {S::Mobility, -1}}, 0},
      {"m16/mongoose", 3, {{S::Mobility, 2}, {S::Damage, 1}, {S::Handling, -1}}, 4},
  };
  // With no camos to choose from, the tier 3 row keeps camo 0. Its first name is the same as the
  // m16's: names are distinct only within a weapon, and the prefix keeps the ids apart.
  const std::vector<Want> beretta = {
      {"beretta/longbow", 0, {{S::Accuracy, 1}, {S::Damage, -1}}, 0},
      {"beretta/ember", 0, {{S::Mobility, 1}, {S::Handling, -1}}, 0},
      {"beretta/raptor", 2, {{S::Damage, 2}, {S::FireRate, -1}}, 0},
      {"beretta/wraith", 2, {{S::Range, 2}, {S::Accuracy, -1}}, 0},
      {"beretta/brute", 2, {{S::FireRate, 2}, {S::Range, -1}}, 0},
      {"beretta/hammer", 3, {{S::Handling, 2}, {S::Damage, 1}, {S::Mobility, -1}}, 0},
  };
  for (const auto& [weapon, want] : {std::pair{VariantWeapon{"m16", {1, 2, 3, 4, 5}}, m16},
                                     std::pair{VariantWeapon{"beretta", {}}, beretta}}) {
    const auto got = weapon_variants_of(weapon);
    ASSERT_EQ(got.size(), 6u);
    // Compared by position, since the order of the variants is part of the result as well.
    for (std::size_t i = 0; i < 6; ++i) {
      SCOPED_TRACE(want[i].id);
      EXPECT_EQ(got[i].id, want[i].id);
      EXPECT_EQ(got[i].weapon, weapon.name);
      EXPECT_EQ(got[i].tier, want[i].tier);
      EXPECT_EQ(got[i].modifiers, want[i].mods);
      EXPECT_EQ(got[i].camo, want[i].camo);
    }
  }
}

TEST(WeaponVariants, CatalogueOfTheBaseGame) {
  const auto& catalog = weapon_catalog();
  // No optional game is installed here.
  ASSERT_EQ(catalog.size(), 6u * 26u);
  for (std::size_t w = 0; w < 26; ++w) {
    std::set<std::string> names;
    // A multiset, because tiers repeat; it checks how many there are of each tier, not their
    // order.
    std::multiset<int> tiers;
    for (std::size_t v = 0; v < 6; ++v) {
      // Relies on the six variants of a weapon being stored together, in the order of the base
      // list: the m16 is entry 14, so its variants are at 84 to 89.
      const WeaponVariant& e = catalog[w * 6 + v];
      EXPECT_EQ(e.weapon, base_variant_weapons()[w]);
      names.insert(e.display_name);
      tiers.insert(e.tier);
      EXPECT_EQ(e.id, e.weapon + "/" + base::to_ascii_lower(e.display_name));
      // The first four weapons are the pistols without camos, so even their tier 3 variant must
      // have 0.
      if (e.tier == 3 && w >= 4) {
        EXPECT_GE(e.camo, 1u);
        EXPECT_LE(e.camo, 5u);
      } else {
        EXPECT_EQ(e.camo, 0u) << e.id;
      }
    }
    // A repeated name would collapse in the set and leave fewer than six.
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(tiers, (std::multiset<int>{0, 0, 2, 2, 2, 3}));
  }
  // The case differs from the stored id, but the entry found keeps its own spelling.
  const WeaponVariant* found = weapon_catalog_find("M16/MONGOOSE");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, "m16/mongoose");
  // Neither a mere prefix nor an id with a trailing space matches, as the whole id is compared.
  EXPECT_FALSE(weapon_catalog_find("m16/"));
  EXPECT_FALSE(weapon_catalog_find("m16/mongoose "));
}

TEST(WeaponVariants, ModifiersScaleTheRecord) {
  weapons::WeaponStats s;
  s.damage = 50;
  s.min_damage = 20;
  s.hip_spread_min = {3, 3, 3};
  s.hip_spread_max = {9, 9, 9};
  s.ads_spread = 1;
  s.hip_view_kick_pitch = {1, 2};
  s.ads_view_kick_yaw = {-1, 1};
  s.max_damage_range = 1000;
  s.min_damage_range = 3000;
  s.fire_time = 0.1f;
  s.reload_time = 2;
  s.empty_raise_time = 1;
  s.sprint_in_time = 1;  // not a handling time
  s.move_speed_scale = 1;
  s.ads_move_speed_scale = 0.5f;
  WeaponVariant v;
  // Each stat occurs once, so every expected value below comes from a single factor, with both
  // raised and lowered amounts among them.
  v.modifiers = {{S::Damage, 2}, {S::Accuracy, -1}, {S::Range, 1}, {S::FireRate, 2}, {S::Handling, -1}, {S::Mobility, 2}};
  apply_variant_modifiers(s, v);
  EXPECT_FLOAT_EQ(s.damage, 50 * 1.12f);
  EXPECT_FLOAT_EQ(s.min_damage, 20 * 1.12f);
  // A lowered accuracy widens the spread: 3 / 0.9 is about 3.33.
  EXPECT_FLOAT_EQ(s.hip_spread_min[0], 3 / 0.9f);
  EXPECT_FLOAT_EQ(s.hip_spread_max[2], 9 / 0.9f);
  EXPECT_FLOAT_EQ(s.ads_spread, 1 / 0.9f);
  EXPECT_FLOAT_EQ(s.hip_view_kick_pitch[1], 2 / 0.9f);
  // The negative bound grows away from zero, to about -1.11, so the kick range widens on both
  // sides.
  EXPECT_FLOAT_EQ(s.ads_view_kick_yaw[0], -1 / 0.9f);
  EXPECT_FLOAT_EQ(s.max_damage_range, 1120);
  // Both ends of the range are scaled alike: 3000 * 1.12 = 3360.
  EXPECT_FLOAT_EQ(s.min_damage_range, 3360);
  EXPECT_FLOAT_EQ(s.fire_time, 0.1f / 1.12f);
  // At -1 the divisor is 1 - 0.08 = 0.92, so the reload slows from 2 s to about 2.17 s.
  EXPECT_FLOAT_EQ(s.reload_time, 2 / 0.92f);
  EXPECT_FLOAT_EQ(s.empty_raise_time, 1 / 0.92f);
  // Guards the list of handling times: getting into a sprint is not among them, so the value must
  // come through unchanged.
  EXPECT_FLOAT_EQ(s.sprint_in_time, 1);
  EXPECT_FLOAT_EQ(s.move_speed_scale, 1.08f);
  // 0.5 * 1.08 = 0.54: aiming speed gets the same factor as walking speed.
  EXPECT_FLOAT_EQ(s.ads_move_speed_scale, 0.54f);
}

}  // namespace
}  // namespace loadout
