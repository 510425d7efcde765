/*
 * Builds weapon definitions in memory, writes them into a zone image, reads the image back and
 * checks the records made from them. The hand-made definitions go through weapon_zone, so a fault
 * in the writer or the zone reader also shows up here as a failed record test. The stock weapon
 * tests wrap such zones as spawn content and check which record a world or an app keeps after
 * installing. The last tests read the sample install's zone and check the ammunition a fresh
 * weapon state starts with.
 */
#include "game/weapons/record.hpp"

#include <array>
#include <memory>

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/weapons/weapons.hpp"
#include "testing/drelk/zone/weapon_writer.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/weapons.hpp"

namespace weapons {
namespace {

namespace tw = testing::drelk;

// A zone holding two materials (one named with leading commas, one that is
// only a comma), a view and a world model, then the weapon definitions given.
drelk::Zone weapon_zone(const std::vector<std::function<tw::GenStruct(const std::vector<std::uint32_t>&)>>& defs) {
  tw::ZoneWriter w;
  w.script_strings({"", "tag_origin"});
  // The entries stand in the order of the writes below, so the slots the definitions receive are:
  // 0 the icon material, 1 the comma-only material, 2 the sound alias, 3 the view model, 4 the
  // world model. A new asset has to be added in both places, and inserting one in the middle
  // shifts the s[...] indices in the tests.
  std::vector<tw::AssetEntry> entries{{4}, {4}, {7}, {3}, {3}};
  for (std::size_t k = 0; k < defs.size(); ++k) entries.push_back({kWeaponAssetType});
  const auto slots = w.asset_list(entries);
  tw::write_material(w, tw::named_material(",,hud_icon_ak"));
  tw::write_material(w, tw::named_material(","));
  tw::GenStruct alias("snd_alias_list_t");
  alias.text("aliasName", "weap_ak_fire").i32("count", 0);
  tw::write_generic_asset(w, {7, alias});
  tw::write_model(w, tw::gun_model("viewmodel_ak", 1, 30, tw::ref(slots[0])));
  tw::write_model(w, tw::gun_model("weapon_ak", 1, 30, tw::ref(slots[0])));
  for (const auto& d : defs) tw::write_generic_asset(w, {kWeaponAssetType, d(slots)});
  auto image = w.image();
  auto zone = drelk::drelk_read_zone(image);
  EXPECT_TRUE(zone) << zone.error().to_string();
  // A failed read has already been reported above; the empty zone lets the caller carry on, so
  // callers that index the assets must check for that first.
  return zone ? std::move(*zone) : drelk::Zone{};
}

// The reference points at the definition found in the zone, so the zone has to outlive it. When
// the name is missing the test is marked failed and a static empty definition is returned, which
// keeps the reference valid.
const drelk::GenericStruct& def_named(const drelk::Zone& zone, std::string_view name) {
  auto found = find_weapon_def(std::span(&zone, 1), name);
  EXPECT_TRUE(found) << name;
  static const drelk::GenericStruct empty;
  return found ? *found->def : empty;
}

TEST(WeaponRecord, ReadsAFullDefinition) {
  auto zone = weapon_zone({[](const std::vector<std::uint32_t>& s) {
    tw::GunNumbers n;
    n.weapon_class = 3;
    auto d = tw::weapon_def("ak47_mp", n, tw::ref(s[3]), tw::ref(s[4]));
    // The material's name is written as ",,hud_icon_ak"; the kill icon and the overlay are both
    // expected without the leading commas.
    d.u32("killIcon", tw::ref(s[0])).u32("overlayMaterial", tw::ref(s[0])).f32("overlayWidth", 640);
    d.f32("overlayHeight", 480).u32("fireSound", tw::ref(s[2]));
    // The minimum is larger than the maximum here, so the record has to swap them: 20 and 5 become
    // 0.05 and 0.2.
    d.f32("fHipViewKickPitchMin", 20).f32("fHipViewKickPitchMax", 5);
    d.f32("fHipGunKickAccel", 800).f32("fAdsGunKickStaticDecay", 12);
    // The times are written in milliseconds: 1000 becomes 1.0 s and 100 becomes 0.1 s. The
    // rechamber time counts only because bBoltAction is set.
    d.i32("bBoltAction", 1).i32("iRechamberTime", 1000).i32("iFireDelay", 100);
    return d;
  }});
  const WeaponStats w = weapon_stats_from_def(zone, def_named(zone, "ak47_mp"));
  EXPECT_EQ(w.name, "ak47_mp");
  EXPECT_EQ(w.label, "ak47_mp");
  EXPECT_EQ(w.display_name, "WEAPON_ak47_mp");
  EXPECT_EQ(w.view_model, "viewmodel_ak");
  EXPECT_EQ(w.world_model, "weapon_ak");
  EXPECT_EQ(w.kill_icon, "hud_icon_ak");
  ASSERT_TRUE(w.overlay);
  EXPECT_EQ(*w.overlay, (AdsOverlay{"hud_icon_ak", 640, 480}));
  EXPECT_EQ(w.sounds[0], "weap_ak_fire");
  // The fire sound fills slot 0 alone; the player's own fire sound in slot 1 is not filled from
  // it.
  EXPECT_EQ(w.sounds[1], "");
  // Damage, fire time, clip size and the location multipliers are not set in this test; they come
  // from the numbers the weapon_def helper writes.
  EXPECT_EQ(w.damage, 40);
  EXPECT_FLOAT_EQ(w.fire_time, 0.1f);
  EXPECT_FLOAT_EQ(w.fire_delay, 0.1f);
  EXPECT_FLOAT_EQ(w.rechamber_time, 1.0f);
  EXPECT_FLOAT_EQ(w.reload_empty_time, 3.0f);
  EXPECT_EQ(w.clip_size, 30u);
  EXPECT_EQ(w.weapon_class, 3);
  EXPECT_EQ(w.penetrate_type, 2);
  EXPECT_EQ(w.location_multipliers, (std::array<float, 5>{1.5f, 1.2f, 1.0f, 0.9f, 0.7f}));
  EXPECT_EQ(w.hip_spread_max, (std::array<float, 3>{8, 8, 8}));
  // View kick: divided by 100 and ordered; gun kick as read.
  EXPECT_FLOAT_EQ(w.hip_view_kick_pitch[0], 0.05f);
  EXPECT_FLOAT_EQ(w.hip_view_kick_pitch[1], 0.2f);
  EXPECT_EQ(w.hip_gun_kick[4], 800);
  EXPECT_EQ(w.ads_gun_kick[7], 12);
  // The rate is 60 / 0.1 s = 600 rounds per minute.
  EXPECT_EQ(stock_weapon_line(w), "weapon ak47_mp: 40 dmg, 600 rpm, 30 rounds, view viewmodel_ak, world weapon_ak");
}

// Each case changes an otherwise ordinary definition through set and looks only at the fields that
// change should affect.
TEST(WeaponRecord, LimitsAndDefaults) {
  struct Case {
    const char* what;
    std::function<void(tw::GenStruct&)> set;
    std::function<void(const WeaponStats&)> check;
  };
  const Case cases[] = {
      {"clip of 0", [](tw::GenStruct& d) { d.i32("iClipSize", 0); }, [](const WeaponStats& w) { EXPECT_EQ(w.clip_size, 1u); }},
      {"clip of 1", [](tw::GenStruct& d) { d.i32("iClipSize", 1); }, [](const WeaponStats& w) { EXPECT_EQ(w.clip_size, 1u); }},
      {"no pellets", [](tw::GenStruct& d) { d.i32("shotCount", 0); }, [](const WeaponStats& w) { EXPECT_EQ(w.pellets, 1u); }},
      {"40 pellets", [](tw::GenStruct& d) { d.i32("shotCount", 40); }, [](const WeaponStats& w) { EXPECT_EQ(w.pellets, 32u); }},
      {"no fire time", [](tw::GenStruct& d) { d.i32("iFireTime", 0); },
       [](const WeaponStats& w) {
         // A fire time of 0 is raised to 0.01 s, which the log line shows as 60 / 0.01 = 6000 rpm.
         EXPECT_FLOAT_EQ(w.fire_time, 0.01f);
         EXPECT_NE(stock_weapon_line(w).find(" 6000 rpm"), std::string::npos);
       }},
      {"rechamber without bolt", [](tw::GenStruct& d) { d.i32("bBoltAction", 0).i32("iRechamberTime", 1000); },
       [](const WeaponStats& w) { EXPECT_EQ(w.rechamber_time, 0.0f); }},
      {"penetration 7", [](tw::GenStruct& d) { d.i32("penetrateType", 7); },
       [](const WeaponStats& w) { EXPECT_EQ(w.penetrate_type, 3); }},
      {"penetration -1", [](tw::GenStruct& d) { d.i32("penetrateType", -1); },
       [](const WeaponStats& w) { EXPECT_EQ(w.penetrate_type, 0); }},
      {"anim type 20", [](tw::GenStruct& d) { d.i32("playerAnimType", 20); },
       [](const WeaponStats& w) { EXPECT_EQ(w.player_anim_type, 14); }},
      {"negative ammo", [](tw::GenStruct& d) { d.i32("iMaxAmmo", -5).i32("iStartAmmo", -1).i32("iReloadAmmoAdd", 0); },
       [](const WeaponStats& w) {
         // The counts are unsigned in the record, so a negative number must become 0 before the
         // conversion; -5 would otherwise wrap to 4294967291.
         EXPECT_EQ(w.max_ammo, 0u);
         EXPECT_EQ(w.start_ammo, 0u);
         // A reload step adds at least one round, so 0 becomes 1.
         EXPECT_EQ(w.reload_ammo_add, 1u);
       }},
  };
  for (const Case& c : cases) {
    auto zone = weapon_zone({[&](const std::vector<std::uint32_t>& s) {
      auto d = tw::weapon_def("gun", {}, tw::ref(s[3]), tw::ref(s[4]));
      // This runs while weapon_zone is still building the zone, so the change is in the definition
      // before it is written.
      c.set(d);
      return d;
    }});
    SCOPED_TRACE(c.what);
    c.check(weapon_stats_from_def(zone, def_named(zone, "gun")));
  }
}

TEST(WeaponRecord, MissingMembers) {
  // No internal name, no models, a comma-only overlay with its sizes.
  auto zone = weapon_zone({[](const std::vector<std::uint32_t>& s) {
    // Built from a bare struct instead of weapon_def, so that the members set below are the only
    // ones present.
    tw::GenStruct d("WeaponDef");
    // Without its commas this material has no name left, so no overlay is made even though both
    // sizes are given.
    d.u32("overlayMaterial", tw::ref(s[1])).f32("overlayWidth", 640).f32("overlayHeight", 480);
    d.u32("killIcon", tw::ref(s[1]));
    return d;
  }});
  ASSERT_FALSE(zone.assets.empty());
  // The definition has no name to search for, so it is taken by position: weapon_zone writes the
  // definitions after all other assets. The check above matters because back() on an empty list is
  // undefined.
  const auto& g = std::get<drelk::GenericAsset>(zone.assets.back().value);
  const WeaponStats w = weapon_stats_from_def(zone, g.value);
  EXPECT_EQ(w.name, "weapon");
  EXPECT_EQ(w.view_model, "");
  EXPECT_EQ(w.world_model, "");
  EXPECT_EQ(w.kill_icon, "");
  EXPECT_FALSE(w.overlay);
  EXPECT_EQ(w.clip_size, 1u);
  EXPECT_EQ(w.pellets, 1u);
  // Missing multipliers read as 0, not as 1.
  EXPECT_EQ(w.location_multipliers, (std::array<float, 5>{}));
}

// Both definitions share a name and differ in damage, so 10 or 99 tells which one the search
// returned.
TEST(WeaponRecord, FindsTheFirstDefinitionOfAName) {
  auto zone = weapon_zone({[](const std::vector<std::uint32_t>& s) {
                             tw::GunNumbers n;
                             n.damage = 10;
                             return tw::weapon_def("ak47_mp", n, tw::ref(s[3]), tw::ref(s[4]));
                           },
                           [](const std::vector<std::uint32_t>& s) {
                             tw::GunNumbers n;
                             n.damage = 99;
                             return tw::weapon_def("ak47_mp", n, tw::ref(s[3]), tw::ref(s[4]));
                           }});
  auto found = find_weapon_def(std::span(&zone, 1), "ak47_mp");
  ASSERT_TRUE(found);
  EXPECT_EQ(weapon_stats_from_def(zone, *found->def).damage, 10);
  // The match is case-sensitive.
  EXPECT_FALSE(find_weapon_def(std::span(&zone, 1), "AK47_MP"));
  EXPECT_FALSE(find_weapon_def(std::span(&zone, 1), "viewmodel_ak"));  // a model, not a weapon
}

// The stock record is process-wide: each test starts with it unset and puts
// back what earlier tests left.
// A zone list holding one "ak47_mp" of the given damage.
std::shared_ptr<const std::vector<drelk::Zone>> zones_with_damage(std::int32_t damage) {
  auto zone = weapon_zone({[&](const std::vector<std::uint32_t>& s) {
    tw::GunNumbers n;
    n.damage = damage;
    return tw::weapon_def("ak47_mp", n, tw::ref(s[3]), tw::ref(s[4]));
  }});
  // Elements of an initializer list are const, so the vector copies the zone out of it; the move
  // only saves the copy into the list.
  return std::make_shared<const std::vector<drelk::Zone>>(std::vector<drelk::Zone>{std::move(zone)});
}

TEST(StockWeapon, TheFirstMatchInstallsItForGood) {
  eng::World world;
  world.init_resource<StockWeapon>();
  install_stock_weapon(world);  // no content: a warning, the stock stays unset
  EXPECT_EQ(stock_weapon_stats(world)->label, "AK-47");  // the template meanwhile
  world.insert_resource(content::new_model_spawn_ctx(zones_with_damage(25), nullptr));
  install_stock_weapon(world);
  EXPECT_EQ(stock_weapon_stats(world)->damage, 25);
  // The new content offers a damage of 99, but a record is already installed, so the next install
  // must leave the 25 in place.
  world.insert_resource(content::new_model_spawn_ctx(zones_with_damage(99), nullptr));
  install_stock_weapon(world);
  EXPECT_EQ(stock_weapon_stats(world)->damage, 25);
}

// Two apps in one process whose matches load other installs: each app's
// lives hold the stock weapon of its own install, whichever app's match
// came first.
TEST(RecordsPerApp, EachAppsStockWeaponComesFromItsOwnInstall) {
  const std::int32_t damage[] = {25, 40};
  std::array<std::unique_ptr<eng::App>, 2> apps;
  // Both apps install before either spawns a pawn. If the record were shared between them, the
  // first install would win and app 1 would hold 25 instead of 40.
  for (std::size_t i = 0; i < 2; ++i) {
    apps[i] = std::make_unique<eng::App>();
    // Has to come before the spawn, since it is what hands a weapon to a pawn whose life begins.
    arm_new_lives(*apps[i]);
    apps[i]->world().insert_resource(content::new_model_spawn_ctx(zones_with_damage(damage[i]), nullptr));
    apps[i]->world().run_system(install_stock_weapon);
  }
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "app 0" : "app 1");
    eng::World& world = apps[i]->world();
    eng::Commands c = world.commands();
    const eng::Entity e = combat::spawn_pawn(c, "Ada", combat::Team::Allies, {0, 0, 0, 0});
    // The spawn is only queued until here; the pawn and its weapon state can be read afterwards.
    world.apply_commands();
    const WeaponState* held = world.get<WeaponState>(e);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->stats->damage, damage[i]);
  }
}

TEST(WeaponRecord, TheSampleInstallsWeapons) {
  auto image = sample_install::common_mp_zone_image();
  auto zone = drelk::drelk_read_zone(image);
  ASSERT_TRUE(zone) << zone.error().to_string();
  for (const std::string& name : sample_install::sample_weapon_names()) {
    auto found = find_weapon_def(std::span(&*zone, 1), name);
    ASSERT_TRUE(found) << name;
    const WeaponStats w = weapon_stats_from_def(*zone, *found->def);
    EXPECT_EQ(w.name, name);
    EXPECT_FALSE(w.view_model.empty()) << name;
    EXPECT_FALSE(w.world_model.empty()) << name;
    EXPECT_TRUE(w.kill_icon.starts_with("hud_icon_")) << name << ": " << w.kill_icon;
  }
  auto found = find_weapon_def(std::span(&*zone, 1), "beretta_mp");
  ASSERT_TRUE(found);
  // Class 4 is the pistol class.
  EXPECT_EQ(weapon_stats_from_def(*zone, *found->def).weapon_class, 4);
}

TEST(WeaponState, StartsFullWithTheStartingReserve) {
  auto w = std::make_shared<WeaponStats>();
  w->clip_size = 30;
  w->start_ammo = 90;
  WeaponState s = weapon_state_for(w);
  EXPECT_EQ(s.clip, 30u);
  // max_ammo is still 0 in this record, so the starting reserve is taken as it is and not held to
  // the maximum.
  EXPECT_EQ(s.reserve, 90u);
  EXPECT_EQ(s.active(), w.get());
  auto alt = std::make_shared<WeaponStats>();
  // Setting the alternate record changes what active() returns; stats, clip and reserve stay as
  // they were.
  s.alt_stats = alt;
  EXPECT_EQ(s.active(), alt.get());
}

}  // namespace
}  // namespace weapons
