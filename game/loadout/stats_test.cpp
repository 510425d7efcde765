// Class weapons' combat stats: attachments merged in their order with the
// built name, the four stat perks, variants on their own weapon only, the
// cache's sharing rules and the fresh slot state.
#include "game/loadout/stats.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "game/loadout/test_zone.hpp"
#include "game/loadout/variants.hpp"

namespace loadout {
namespace {

// The label defaults to a throwaway because it is no part of the cache key: two requests that
// differ only in label get the same record.
ClassGun gun(std::string spec, std::string label = "G", std::optional<std::string> extra = std::nullopt) {
  return {std::move(spec), std::move(label), std::move(extra), 0};
}

// The record cache is process-wide: each test starts with it empty, so no
// record an earlier test built from other zones answers, and leaves it empty.
class WeaponStats : public ::testing::Test {
 protected:
  void SetUp() override { forget_weapon_records(); }
  void TearDown() override { forget_weapon_records(); }
};

TEST_F(WeaponStats, AttachmentsMergeSightsLast) {
  const auto& zones = test_zones();
  auto both = class_weapon_stats(zones, gun("m16:acog+grip"), {});
  ASSERT_TRUE(both);
  // The built name keeps the attachments in the order the spec gives them, although the merge
  // below puts the sight last whatever that order was.
  EXPECT_EQ(both->name, "m16_acog_grip_mp");
  // Both change the hip spread: the sight merges last and wins.
  EXPECT_EQ(both->hip_spread_min, (std::array<float, 3>{1, 1, 1}));
  EXPECT_EQ(both->damage, 45.0f);        // only the grip changes it
  EXPECT_EQ(both->ads_zoom_fov, 20.0f);  // only the sight changes it
  EXPECT_EQ(both->start_ammo, 60u);      // never taken from an attachment
  auto other_order = class_weapon_stats(zones, gun("m16:grip+acog"), {});
  ASSERT_TRUE(other_order);
  // Reversing the spec changes the name but not the numbers, so the two spellings are separate
  // records with equal hip spread.
  EXPECT_EQ(other_order->name, "m16_grip_acog_mp");
  EXPECT_EQ(other_order->hip_spread_min, both->hip_spread_min);

  auto laser = class_weapon_stats(zones, gun("m16:irlaser"), {});
  ASSERT_TRUE(laser);
  // "irlaser" is dropped when the spec is split, so it leaves no trace in the name and the hip
  // spread stays at the rifle's own 3.
  EXPECT_EQ(laser->name, "m16_mp");
  EXPECT_EQ(laser->hip_spread_min, (std::array<float, 3>{3, 3, 3}));

  auto launcher = class_weapon_stats(zones, gun("m16:gl+acog"), {});
  ASSERT_TRUE(launcher);
  EXPECT_EQ(launcher->name, "m16_gl_acog_mp");
  EXPECT_EQ(launcher->ads_zoom_fov, 50.0f) << "with gl no attachment merges";

  EXPECT_FALSE(class_weapon_stats(zones, gun("nosuch:"), {}));
  EXPECT_FALSE(class_weapon_stats(zones, gun("peskar_ak47:"), {})) << "Grenmark is not installed";
  // An attachment the zones do not have does not fail the request. Its name still goes into the
  // built name, nothing is merged for it, and the damage stays at the rifle's 40.
  auto missing_attachment = class_weapon_stats(zones, gun("m16:silencer"), {});
  ASSERT_TRUE(missing_attachment);
  EXPECT_EQ(missing_attachment->name, "m16_silencer_mp");
  EXPECT_EQ(missing_attachment->damage, 40.0f);
}

TEST_F(WeaponStats, PerksScaleTheirStats) {
  struct Case {
    std::vector<std::string> perks;
    float damage, min_damage, reload, fire_time, hip_min, hip_max;
  };
  // The sample rifle: damage 40/30, reload 2.5 s, fire time 0.1 s, spreads 3 and 8.
  const std::vector<Case> cases = {
      {{}, 40, 30, 2.5f, 0.1f, 3, 8},
      {{"specialty_bulletdamage"}, 56, 42, 2.5f, 0.1f, 3, 8},
      {{"SPECIALTY_BULLETDAMAGE", "specialty_bulletdamage"}, 56, 42, 2.5f, 0.1f, 3, 8},
      {{"specialty_fastreload"}, 40, 30, 1.25f, 0.1f, 3, 8},
      {{"specialty_rof"}, 40, 30, 2.5f, 0.075f, 3, 8},
      {{"specialty_bulletaccuracy"}, 40, 30, 2.5f, 0.1f, 1.95f, 5.2f},
      {{"specialty_bulletdamagex", "specialty_armorvest"}, 40, 30, 2.5f, 0.1f, 3, 8},
  };
  const auto& zones = test_zones();
  // The factors behind the rows are damage times 1.4 (40 to 56, 30 to 42), reload times 0.5, fire
  // time times 0.75 and spread times 0.65 (3 to 1.95, 8 to 5.2). The row naming one perk twice in
  // different case expects 56, not 78.4, so a repeat must not stack. The last row shows that a
  // longer name starting with a perk's name does not count as that perk.
  for (const Case& c : cases) {
    auto w = class_weapon_stats(zones, gun("ak47:"), c.perks);
    ASSERT_TRUE(w);
    SCOPED_TRACE(weapon_stats_key(gun("ak47:"), c.perks));
    EXPECT_FLOAT_EQ(w->damage, c.damage);
    EXPECT_FLOAT_EQ(w->min_damage, c.min_damage);
    EXPECT_FLOAT_EQ(w->reload_time, c.reload);
    EXPECT_FLOAT_EQ(w->fire_time, c.fire_time);
    EXPECT_FLOAT_EQ(w->hip_spread_min[1], c.hip_min);
    EXPECT_FLOAT_EQ(w->hip_spread_max[2], c.hip_max);
  }
}

TEST_F(WeaponStats, VariantsApplyOnTheirOwnWeaponOnly) {
  const auto& zones = test_zones();
  // m16/longbow: damage +1, fire rate -1.
  auto v = class_weapon_stats(zones, gun("m16:", "M16", "M16/Longbow"), {});
  ASSERT_TRUE(v);
  // One step up in damage is a factor of 1.06, giving 42.4. One step down in fire rate divides the
  // time between shots by 0.94, so 0.1 s grows to about 0.106 s. The id is given in mixed case and
  // must still match.
  EXPECT_FLOAT_EQ(v->damage, 40.0f * 1.06f);
  EXPECT_FLOAT_EQ(v->fire_time, 0.1f * (1.0f / 0.94f));
  // The same variant named on another weapon gives no bonus.
  auto foreign = class_weapon_stats(zones, gun("ak47:", "AK", "m16/longbow"), {});
  ASSERT_TRUE(foreign);
  EXPECT_FLOAT_EQ(foreign->damage, 40.0f);
  // An unknown variant id is no error either: the plain weapon comes back with its own damage.
  auto unknown = class_weapon_stats(zones, gun("m16:", "M16", "m16/nothing"), {});
  ASSERT_TRUE(unknown);
  EXPECT_FLOAT_EQ(unknown->damage, 40.0f);
}

TEST_F(WeaponStats, CacheSharesEqualRequests) {
  const auto& zones = test_zones();
  const std::vector<std::string> ab = {"specialty_rof", "specialty_fastreload"};
  const std::vector<std::string> ba = {"specialty_fastreload", "specialty_rof"};
  auto first = class_weapon_stats(zones, gun("ak47:", "first"), ab);
  auto again = class_weapon_stats(zones, gun("ak47:", "second"), ab);
  auto swapped = class_weapon_stats(zones, gun("ak47:", "first"), ba);
  ASSERT_TRUE(first && again && swapped);
  // These compare the references, not the contents: equal requests must yield the very same
  // record, while the same perks in another order make another key and so another record.
  EXPECT_EQ(first, again);
  // The label of whichever request built the record stays on it, so a later caller with another
  // label sees the first one.
  EXPECT_EQ(again->label, "first");
  EXPECT_NE(first, swapped);
  EXPECT_EQ(weapon_stats_key(gun("m16:acog", "x", "m16/viper"), ab), "m16:acog m16/viper specialty_rof specialty_fastreload");
  // Without a variant the key holds "-", and without perks it still ends in the blank that would
  // precede them.
  EXPECT_EQ(weapon_stats_key(gun("m16:"), {}), "m16: - ");
}

TEST_F(WeaponStats, CacheStaysBounded) {
  const auto& zones = test_zones();
  std::vector<std::string> perks{""};
  // Perks that change no stat still make distinct keys, so 2058 different requests reach the
  // cache. The ten over the limit must still return a record, which the assertion inside the loop
  // checks.
  for (std::size_t i = 0; i < kWeaponStatsCacheLimit + 10; ++i) {
    perks[0] = "junk" + std::to_string(i);
    ASSERT_TRUE(class_weapon_stats(zones, gun("ak47:"), perks));
  }
  EXPECT_EQ(weapon_stats_cache_size(), kWeaponStatsCacheLimit);
}

TEST_F(WeaponStats, FreshSlotAmmunition) {
  struct Case {
    std::uint32_t clip, max, start;
    bool extra;
    std::uint32_t want_reserve;
  };
  // With no start value the reserve is 90 of 120, yet the full 50 when the maximum is 50, so it is
  // not simply the maximum less the clip (that would be 20). Extra ammo fills it to the maximum, a
  // start value is taken as it is, and one above the maximum is cut down to it: 500 becomes 120.
  for (const Case& c : std::vector<Case>{{30, 120, 0, false, 90},
                                         {30, 120, 0, true, 120},
                                         {30, 120, 60, false, 60},
                                         {30, 50, 0, false, 50},
                                         {30, 120, 500, false, 120}}) {
    auto w = std::make_shared<weapons::WeaponStats>();
    w->clip_size = c.clip;
    w->max_ammo = c.max;
    w->start_ammo = c.start;
    const auto s = weapon_slot_from_stats(w, c.extra);
    EXPECT_EQ(s.clip, c.clip);
    EXPECT_EQ(s.reserve, c.want_reserve) << c.max << " " << c.start << " " << c.extra;
    EXPECT_EQ(s.shots, 0u);
  }
}

TEST_F(WeaponStats, AttachmentMergeGroups) {
  weapons::WeaponStats base, att, cur;
  att.hip_spread_max = {8, 9, 10};  // differs in all
  // The first element equals the attachment's, yet the array must arrive whole as {8, 9, 10}.
  base.hip_spread_max = {8, 0, 0};
  att.reticle_side_size = 5;  // one member of the reticle group differs
  att.reticle_side = "";
  // Both sides agree on this member, so only the differing size can cause the "kept?" in the
  // current record to be overwritten.
  base.reticle_side = "";
  cur.reticle_side = "kept?";
  // The name and the quick drop time differ from the base as well, but the merge leaves both out,
  // so the current record keeps its own values.
  att.name = "att_mp";
  att.quick_drop_time = 9;
  att.damage = std::nanf("");
  base.damage = std::nanf("");
  weapon_stats_apply_attachment(cur, base, att);
  EXPECT_EQ(cur.hip_spread_max, att.hip_spread_max);
  EXPECT_EQ(cur.reticle_side, "") << "the whole reticle group is copied";
  EXPECT_EQ(cur.reticle_side_size, 5.0f);
  EXPECT_EQ(cur.name, "");
  EXPECT_EQ(cur.quick_drop_time, 0.0f);
  EXPECT_TRUE(std::isnan(cur.damage)) << "a NaN counts as different";
}

}  // namespace
}  // namespace loadout
