// Sorrel weapon records: the variant lookup, the record's name, and the
// field conversions against their stated rules.
#include "game/sorrel/weapon_record.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "game/weapons/imported.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/tosvik/gun_install.hpp"

namespace sorrel {
namespace {

using tosvik::SorrelTables;
using tosvik::SorrelWeaponDef;

// The name given here is also used as the map key by the callers, so a lookup's result can be
// recognised by its name.
SorrelWeaponDef def(std::string name, std::unordered_map<std::string, std::string> fields = {}) {
  SorrelWeaponDef d;
  d.name = std::move(name);
  d.fields = std::move(fields);
  return d;
}

// A gun m4 allowing acog, silencer and grip, with the given variants.
SorrelTables m4_tables(std::initializer_list<std::string> variants) {
  SorrelTables t;
  tosvik::SorrelGun m4;
  m4.name = "m4";
  m4.display = "M-Four Carbine";
  m4.attachments = {"acog", "silencer", "grip"};
  // Smg gives class code 2, which a test can tell apart from the 0 that an unknown class would
  // get.
  m4.weapon_class = tosvik::SorrelGunClass::Smg;
  t.guns.push_back(m4);
  for (const std::string& v : variants) t.weapon_defs.emplace(v, def(v));
  return t;
}

std::vector<std::string> list(std::initializer_list<const char*> names) { return {names.begin(), names.end()}; }

// Each case lists the variants that exist and the attachments asked for; taking variants away one
// by one shows the next fall-back being used.
TEST(SorrelWeaponRecord, VariantLookupFallsBackInOrder) {
  struct Case {
    std::initializer_list<std::string> variants;
    std::vector<std::string> attachments;
    const char* expected;  // nullptr: none
  };
  const Case cases[] = {
      // The first two allowed ones, sorted.
      {{"m4_acog_silencer_mp", "m4_acog_mp", "m4_mp"}, list({"silencer", "acog", "grip"}), "m4_acog_silencer_mp"},
      {{"m4_acog_mp", "m4_mp"}, list({"silencer", "acog", "grip"}), "m4_acog_mp"},
      {{"m4_mp"}, list({"silencer", "acog", "grip"}), "m4_mp"},
      // The first sorted one alone, never the second.
      {{"m4_silencer_mp", "m4_mp"}, list({"silencer", "acog"}), "m4_mp"},
      // Attachments the gun does not list are skipped before the two are taken.
      {{"m4_grip_silencer_mp", "m4_mp"}, list({"laser", "silencer", "grip"}), "m4_grip_silencer_mp"},
      {{"m4_mp"}, {}, "m4_mp"},
      {{"m4_acog_mp"}, {}, nullptr},
  };
  for (const Case& c : cases) {
    // The definition returned below points into these tables, so they are kept in a local that
    // outlives the checks.
    SorrelTables t = m4_tables(c.variants);
    const SorrelWeaponDef* d = sorrel_gun_for_attachments(t, t.guns[0], c.attachments);
    if (!c.expected) EXPECT_EQ(d, nullptr);
    else {
      ASSERT_NE(d, nullptr) << c.expected;
      EXPECT_EQ(d->name, c.expected);
    }
  }
}

TEST(SorrelWeaponRecord, NameAndGunMatching) {
  SorrelTables t = m4_tables({"m4_acog_mp", "m4_mp"});
  EXPECT_FALSE(sorrel_weapon_from_def(t, "TOSVIK_M4", {}));  // the prefix is exact
  EXPECT_FALSE(sorrel_weapon_from_def(t, "m4", {}));
  EXPECT_FALSE(sorrel_weapon_from_def(t, "tosvik_ak", {}));
  // Tables without guns give no record for a name that is otherwise well formed.
  EXPECT_FALSE(sorrel_weapon_from_def(SorrelTables{}, "tosvik_m4", {}));

  auto plain = sorrel_weapon_from_def(t, "tosvik_M4", {});  // the gun's name ignores case
  ASSERT_TRUE(plain);
  // The record keeps the caller's capital M, although the gun was found as m4.
  EXPECT_EQ(plain->name, "tosvik_M4_mp");
  EXPECT_EQ(plain->display_name, "M-Four Carbine");
  EXPECT_EQ(plain->weapon_class, 2);

  // Every requested attachment is in the name, allowed or not.
  auto r = sorrel_weapon_from_def(t, "tosvik_m4", list({"silencer", "acog", "laser"}));
  ASSERT_TRUE(r);
  // The name keeps the requested order, silencer before acog, while the lookup sorts them. No
  // variant has both, so the values come from m4_acog_mp.
  EXPECT_EQ(r->name, "tosvik_m4_silencer_acog_laser_mp");
  EXPECT_EQ(r->label, r->name);
}

TEST(SorrelWeaponRecord, FieldConversions) {
  // Some fall-backs come from the template, so those checks compare with its values and not with
  // numbers repeated here.
  const weapons::WeaponStats tmpl = weapons::imported_weapon_template();
  struct Case {
    std::unordered_map<std::string, std::string> fields;
    std::function<void(const weapons::WeaponStats&)> check;
  };
  // A case sets only the fields it is about, and an empty list stands for a definition that states
  // nothing, which shows the fall-backs.
  const Case cases[] = {
      {{{"iFireTime", "5"}}, [](auto& w) { EXPECT_FLOAT_EQ(w.fire_time, 0.01f); }},
      {{{"iFireTime", " 75 "}}, [](auto& w) { EXPECT_FLOAT_EQ(w.fire_time, 0.075f); }},
      // A NaN fire time takes the floor too, so the gun keeps a fire rate.
      {{{"iFireTime", "nan"}}, [](auto& w) { EXPECT_FLOAT_EQ(w.fire_time, 0.01f); }},
      // Gun kick under the keys read_gun_kick names; an "f" in front is another key.
      {{{"HipGunKickPitchMin", "3"}, {"fHipGunKickPitchMin", "4"}, {"fAdsGunKickYawMax", "5"}},
       [](auto& w) {
         // Element 0 is the hip pitch minimum: it takes 3 from the key without the "f", not 4 from
         // the other.
         EXPECT_FLOAT_EQ(w.hip_gun_kick[0], 3.0f);
         // The ads yaw maximum stays at 0 because its only key here starts with "f" and is not
         // read.
         EXPECT_FLOAT_EQ(w.ads_gun_kick[3], 0.0f);
       }},
      {{}, [&](auto& w) { EXPECT_FLOAT_EQ(w.fire_time, std::max(tmpl.fire_time, 0.01f)); }},
      {{{"iClipSize", "0"}}, [](auto& w) { EXPECT_EQ(w.clip_size, 1u); }},
      {{{"iClipSize", "-4"}}, [](auto& w) { EXPECT_EQ(w.clip_size, 1u); }},
      {{}, [](auto& w) { EXPECT_EQ(w.clip_size, 30u); }},
      {{{"iClipSize", "1e20"}}, [](auto& w) { EXPECT_EQ(w.clip_size, std::numeric_limits<std::uint32_t>::max()); }},
      {{{"iRechamberTime", "900"}}, [](auto& w) { EXPECT_FLOAT_EQ(w.rechamber_time, 0.0f); }},
      {{{"iRechamberTime", "900"}, {"bBoltAction", "1"}}, [](auto& w) { EXPECT_FLOAT_EQ(w.rechamber_time, 0.9f); }},
      {{{"iRechamberTime", "900"}, {"bBoltAction", "nan"}}, [](auto& w) { EXPECT_FLOAT_EQ(w.rechamber_time, 0.9f); }},
      {{{"iReloadTime", "2500"}},
       [](auto& w) {
         // 2500 milliseconds become 2.5 seconds, and the empty reload follows the same key when it
         // has none of its own.
         EXPECT_FLOAT_EQ(w.reload_time, 2.5f);
         EXPECT_FLOAT_EQ(w.reload_empty_time, 2.5f);
       }},
      {{{"iReloadTime", "2500"}, {"iReloadEmptyTime", "3000"}}, [](auto& w) { EXPECT_FLOAT_EQ(w.reload_empty_time, 3.0f); }},
      {{{"fHipViewKickPitchMin", "40"}, {"fHipViewKickPitchMax", "20"}},
       [](auto& w) {
         // The minimum of 40 is above the maximum of 20, so the two change places, and both are
         // stored as hundredths.
         EXPECT_FLOAT_EQ(w.hip_view_kick_pitch[0], 0.2f);
         EXPECT_FLOAT_EQ(w.hip_view_kick_pitch[1], 0.4f);
       }},
      {{{"locationDamageMultipliers", "1 x 1 1.4 1 1"}},
       [](auto& w) {
         // x drops out: position 2 is 1.4 (head); 3 and 4 are 1; 5 and 12 are missing.
         EXPECT_FLOAT_EQ(w.location_multipliers[0], 1.4f);
         for (int i = 1; i < 5; ++i) EXPECT_FLOAT_EQ(w.location_multipliers[i], 1.0f) << i;
       }},
      {{{"locationDamageMultipliers", "0 0 -2 3 0.5 2 0 0 0 0 0 0 0.75"}},
       [](auto& w) {
         EXPECT_FLOAT_EQ(w.location_multipliers[0], 1.0f);  // not above 0
         // Positions count from 0: 3, 4 and 5 hold 3, 0.5 and 2, and position 12 holds 0.75. The
         // zeros between them are at positions the record does not use.
         EXPECT_FLOAT_EQ(w.location_multipliers[1], 3.0f);
         EXPECT_FLOAT_EQ(w.location_multipliers[2], 0.5f);
         EXPECT_FLOAT_EQ(w.location_multipliers[3], 2.0f);
         EXPECT_FLOAT_EQ(w.location_multipliers[4], 0.75f);
       }},
      {{{"shotCount", "100"}, {"penetrateType", "7"}},
       [](auto& w) {
         // 32 is the upper limit for pellets, and 3 is the one the codes table gives for
         // penetrateType.
         EXPECT_EQ(w.pellets, 32u);
         EXPECT_EQ(w.penetrate_type, 3);
       }},
      {{{"shotCount", "0"}, {"penetrateType", "-1"}, {"playerAnimType", "99"}},
       [](auto& w) {
         // A shot always has at least one pellet, while the codes may go down to 0.
         EXPECT_EQ(w.pellets, 1u);
         EXPECT_EQ(w.penetrate_type, 0);
         EXPECT_EQ(w.player_anim_type, 14);
       }},
      {{}, [](auto& w) {
         // With no fields at all the codes take the fall-backs of their table rows, the spreads
         // run standing, ducked, prone, and without a material there is no overlay.
         EXPECT_EQ(w.penetrate_type, 1);
         EXPECT_EQ(w.impact_type, 2);
         EXPECT_EQ(w.ammo_counter_clip, 1);
         EXPECT_FLOAT_EQ(w.ads_zoom_fov, 50.0f);
         EXPECT_EQ(w.hip_spread_min, (std::array<float, 3>{3.0f, 2.5f, 2.0f}));
         EXPECT_EQ(w.hip_spread_max, (std::array<float, 3>{7.0f, 6.0f, 5.0f}));
         EXPECT_FALSE(w.overlay);
       }},
      {{{"fireType", "3e10"}, {"impactType", "-3e10"}, {"killIconRatio", "nan"}},
       [](auto& w) {
         // 3e10 lies outside the 32-bit signed range of about 2.1e9 either way, so it stops at the
         // nearest end; a NaN has no nearest end and gives 0.
         EXPECT_EQ(w.fire_type, std::numeric_limits<std::int32_t>::max());
         EXPECT_EQ(w.impact_type, std::numeric_limits<std::int32_t>::min());
         EXPECT_EQ(w.kill_icon_ratio, 0);
       }},
      {{{"fireType", "2.9"}, {"impactType", "-2.9"}},
       [](auto& w) {
         // Fractions are cut off towards zero, so -2.9 gives -2 and not -3.
         EXPECT_EQ(w.fire_type, 2);
         EXPECT_EQ(w.impact_type, -2);
       }},
      {{{"overlayMaterial", "scope_overlay"}, {"overlayWidth", "640"}, {"killIcon", "  hud_m4 "}},
       [](auto& w) {
         ASSERT_TRUE(w.overlay);
         EXPECT_EQ(w.overlay->material, "tosvik/scope_overlay");
         EXPECT_FLOAT_EQ(w.overlay->width, 640.0f);
         // The definition gives only a width, so 480 is the height's fall-back.
         EXPECT_FLOAT_EQ(w.overlay->height, 480.0f);
         EXPECT_EQ(w.kill_icon, "tosvik/hud_m4");
       }},
      {{{"fireSound", "  WEAP_M4_Fire "}, {"reloadSound", "   "}},
       [](auto& w) {
         EXPECT_EQ(w.sounds[0], "tosvik/weap_m4_fire");
         // A name of nothing but spaces counts as no sound, so the prefix is not added to it.
         EXPECT_EQ(w.sounds[6], "");
       }},
      {{{"iRaiseTime", "500"}},
       [&](auto& w) {
         EXPECT_FLOAT_EQ(w.raise_time, 0.5f);
         // The empty raise does not follow iRaiseTime: it falls back to the template's 0-argument
         // default, not to the 0.5 just read, unlike the empty reload, which follows iReloadTime.
         EXPECT_FLOAT_EQ(w.empty_raise_time, tmpl.raise_time);  // the template's raise time
         EXPECT_FLOAT_EQ(w.empty_drop_time, tmpl.drop_time);
       }},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Starts without variants because emplace leaves an existing entry alone; an m4_mp already
    // present would keep its empty fields and the case's would be lost.
    SorrelTables t = m4_tables({});
    t.weapon_defs.emplace("m4_mp", def("m4_mp", cases[i].fields));
    auto w = sorrel_weapon_from_def(t, "tosvik_m4", {});
    ASSERT_TRUE(w) << i;
    // The index is the only thing that tells the cases apart when a check inside one of the
    // lambdas fails.
    SCOPED_TRACE(i);
    cases[i].check(*w);
  }
}

TEST(SorrelWeaponRecord, ModelsAndAnimationSlots) {
  SorrelTables t = m4_tables({});
  SorrelWeaponDef d = def("m4_mp");
  d.gun_models = {"viewmodel_m4", "viewmodel_m4_camo"};
  // 37 names make slot 36, the highest one the animation mapping reads, the last in the list.
  d.anim_names.assign(37, "");
  d.anim_names[1] = "VM_M4_Idle";
  d.anim_names[16] = "vm_m4_reload";
  d.anim_names[36] = "vm_m4_sprint_out";
  d.anim_names[4] = "vm_m4_unmapped";  // slot 4 is not carried over
  t.weapon_defs.emplace("m4_mp", d);
  auto w = sorrel_weapon_from_def(t, "tosvik_m4", {});
  ASSERT_TRUE(w);
  EXPECT_EQ(w->view_model, "viewmodel_m4");
  // The definition has no world models, which gives an empty name and still yields a record.
  EXPECT_EQ(w->world_model, "");
  ASSERT_EQ(w->anims.size(), weapons::kWeaponAnimSlots);
  EXPECT_EQ(w->anims[1], "vm_m4_idle");
  // Definition slot 16 lands in record slot 15, and 36 lands in 32 below; the numbers are equal
  // only up to 14.
  EXPECT_EQ(w->anims[15], "vm_m4_reload");
  EXPECT_EQ(w->anims[32], "vm_m4_sprint_out");
  EXPECT_FALSE(w->anims[4]);
  EXPECT_FALSE(w->anims[2]);  // empty names leave the slot empty
}

// A class's gun of this game on the sample install: the record the loadout
// builds for it, plain and with an attachment.
TEST(SorrelWeaponRecord, SampleInstallGunsAreTheClassesWeaponRecords) {
  testing::ScratchDir dir("sorrel_weapon_catalogue");
  ASSERT_TRUE(testing::tosvik::write_sorrel_gun_install(dir.path()));
  auto tables = tosvik::build_sorrel_tables(dir.path());
  ASSERT_TRUE(tables) << tables.error().message();
  const std::vector<std::string> reflex = {"reflex"};
  const auto kv9 = sorrel::sorrel_weapon_from_def(*tables, "tosvik_kv9", reflex);
  ASSERT_TRUE(kv9);
  // The attachment appears in the name whichever definition the values were read from.
  EXPECT_EQ(kv9->name, "tosvik_kv9_reflex_mp");
  EXPECT_EQ(kv9->clip_size, 30u);
  // The record holds seconds, so 0.09 stands for a fire time of 90 milliseconds.
  EXPECT_FLOAT_EQ(kv9->fire_time, 0.09f);
  EXPECT_FLOAT_EQ(kv9->damage, 35.0f);
  EXPECT_EQ(kv9->sounds[0], "tosvik/weap_kv9_fire");
  EXPECT_EQ(kv9->view_model, "viewmodel_kv9");
  EXPECT_TRUE(sorrel::sorrel_weapon_from_def(*tables, "tosvik_kv9", {}));
  const auto pz3 = sorrel::sorrel_weapon_from_def(*tables, "tosvik_pz3", {});
  ASSERT_TRUE(pz3);
  // 4 is the code for the pistol class.
  EXPECT_EQ(pz3->weapon_class, 4);
  EXPECT_EQ(pz3->clip_size, 12u);
  EXPECT_FALSE(sorrel::sorrel_weapon_from_def(*tables, "tosvik_no_such_gun", {}));
}

}  // namespace
}  // namespace sorrel
