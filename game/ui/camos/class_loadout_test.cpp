// Classes by name: which names resolve (custom classes by number, default
// classes in any case), their display names, weapons with attachments and
// camos, perks, grenade and equipment, from small stats, class and
// attachment tables.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/class_loadout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/ascii.hpp"
#include "game/loadout/variants.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/commands.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::camos {
namespace {

using testing::drelk::string_table_rows;
auto table(std::uint64_t columns, std::vector<std::vector<std::string>> rows = {}) {
  return string_table_rows(columns, std::move(rows));
}

UiRecords class_state() {
  auto content = std::make_shared<UiContent>();
  // Stats table: number (0), display key (3), name (4).
  content->string_tables["mp/statstable.csv"] = table(5, {{"0", "", "", "", "none"},
                                                          {"25", "", "weapon_assault", "WEAPON_AK47", "ak47_mp"},
                                                          {"2", "", "weapon_pistol", "WEAPON_USP", "usp_mp"},
                                                          {"186", "", "", "", "specialty_weapon_rpg"},
                                                          {"150", "", "", "", "specialty_bulletdamage"},
                                                          {"151", "", "", "", "concussion_grenade"},
                                                          {"152", "", "", "", "frag_grenade_mp"},
                                                          {"30", "", "weapon_assault", "WEAPON_AK47", "ak47"},
                                                          {"31", "", "weapon_assault", "", "m16"},
                                                          {"153", "", "", "", "specialty_null"}});
  // Class table: column 1 the stat number, column 4 the value.
  content->string_tables["mp/classtable.csv"] = table(5, {{"", "201", "", "", "m16_mp"},
                                                          {"", "202", "", "", "gl"},
                                                          {"", "205", "", "", "specialty_weapon_c4"},
                                                          {"", "208", "", "", "flash_grenade"}});
  // Attachment table: key (4), row number (9).
  content->string_tables["mp/attachmenttable.csv"] = table(10, {{"", "", "", "", "none", "", "", "", "", "0"},
                                                                {"", "", "", "", "acog", "", "", "", "", "1"},
                                                                {"", "", "", "", "silencer", "", "", "", "", "3"}});
  content->localized["WEAPON_AK47"] = "AK-47";
  content->localized["CLASS_CLASS1"] = "Grenadier";
  content->localized["MY_CLASS"] = "Sharp";
  UiRecords s = ui_records_new(content, {}, {});
  // Custom class 3 (base 220): AK-47 with ACOG wearing slot 3, a pistol, RPG and perks.
  for (auto [i, v] : {std::pair{221, 25}, {222, 1}, {229, 303}, {223, 2}, {225, 186}, {226, 150}, {228, 151}})
    s.stats.stats[i] = v;
  return s;
}

TEST(ClassLoadout, WhichNamesResolve) {
  UiRecords s = class_state();
  s.stats.stats[201] = 25;
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {{"custom3", true},  {"custom+3", true}, {"custom1", true},  {"Custom3", false},
                        {"custom0", false}, {"custom6", false}, {"custom", false},  {"custom-3", false},
                        {"custom3x", false}, {"ASSAULT_MP", true}, {"assault_mp", true}, {"sniper", false},
                        {"custom2", false}};  // class 2 holds no weapon
  for (const auto& c : cases)
    EXPECT_EQ(class_loadout_by_name(s.core, s.stats, s.content.content, c.name).has_value(), c.found) << c.name;
}

TEST(ClassLoadout, CustomClass) {
  UiRecords s = class_state();
  dvar_set(s.core, s.stats, "customclass3", "@MY_CLASS");
  const auto c = class_loadout_by_name(s.core, s.stats, s.content.content, "custom3");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "Sharp");
  ASSERT_EQ(c->weapons.size(), 2u);
  EXPECT_EQ(c->weapons[0], (ClassWeapon{"ak47_mp:acog", "AK-47", 303, std::nullopt}));
  EXPECT_EQ(c->weapons[1].spec, "usp_mp:");
  EXPECT_EQ(c->weapons[1].camo, 0u);  // no camo chosen for the pistol
  EXPECT_EQ(c->perks, (std::vector<std::string>{"specialty_weapon_rpg", "specialty_bulletdamage", ""}));
  EXPECT_EQ(c->equipment, "rpg_mp");
  EXPECT_EQ(c->grenade, "concussion_grenade");
  // The name stored with the stats comes before the setting.
  s.stats.dvars["customclass3"] = "Stored";
  EXPECT_EQ(class_loadout_by_name(s.core, s.stats, s.content.content, "custom3")->name, "Stored");
  // A value not ending in "_grenade" is no grenade; a plain perk is no equipment.
  s.stats.stats[228] = 152;
  s.stats.stats[225] = 150;
  const auto d = class_loadout_by_name(s.core, s.stats, s.content.content, "custom3");
  EXPECT_FALSE(d->grenade);
  EXPECT_FALSE(d->equipment);
}

TEST(ClassLoadout, DefaultClass) {
  UiRecords s = class_state();
  s.stats.stats[201] = 2;  // a custom class's stats do not touch the default classes
  const auto c = class_loadout_by_name(s.core, s.stats, s.content.content, "Assault_MP");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "Grenadier");
  ASSERT_EQ(c->weapons.size(), 1u);
  EXPECT_EQ(c->weapons[0].spec, "m16_mp:gl");
  EXPECT_EQ(c->weapons[0].display_name, "M16_MP");  // no display string: the name in capitals
  EXPECT_EQ(c->weapons[0].camo, 0u);
  EXPECT_FALSE(c->weapons[0].variant);
  EXPECT_EQ(c->equipment, "c4_mp");
  EXPECT_EQ(c->grenade, "flash_grenade");
  EXPECT_EQ(c->equipment_camo, 0u);
}

// Two variants of one weapon, the first with a camo when the catalogue has one.
std::pair<const loadout::WeaponVariant*, const loadout::WeaponVariant*> two_variants(std::string_view weapon) {
  std::vector<const loadout::WeaponVariant*> of;
  for (const auto& v : loadout::weapon_catalog())
    if (v.weapon == weapon) of.push_back(&v);
  std::stable_partition(of.begin(), of.end(), [](const auto* v) { return v->camo != 0; });
  return {of.size() > 0 ? of[0] : nullptr, of.size() > 1 ? of[1] : nullptr};
}

// Sets the menu state's supply record for one block and empties it afterwards.
struct SupplyScope {
  ConstMenuRecords ui;
  SupplyScope(ConstMenuRecords state, std::map<std::int32_t, std::string> equip, std::vector<std::string> owned)
      : ui(state) {
    ui.core.supply.with([&](::supply::SupplyState& s) {
      s.equip = std::move(equip);
      s.owned_variants.clear();
      for (auto& id : owned) s.owned_variants[id] = 1;
    });
  }
  ~SupplyScope() {
    ui.core.supply.with([](::supply::SupplyState& s) {
      s.equip.clear();
      s.owned_variants.clear();
    });
  }
};

TEST(ClassGunRecord, CustomSlotWithAttachmentsLaserReticleAndVariant) {
  UiRecords s = class_state();
  const ClassRef cls{true, 230};
  s.stats.stats[231] = 30;       // ak47
  s.stats.stats[232] = 1;        // acog as the single attachment
  s.stats.stats[4231] = 2 | 8;   // acog and silencer
  s.stats.stats[5131] = 0xFFFF;  // every reticle field past its range
  const std::uint32_t reticle = 6u << 16 | 7u << 20 | 2u << 24;
  auto record = class_slot_gun_record(s.core, s.stats, s.content.content, cls, 1, 5);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->spec, "ak47:acog+silencer");
  EXPECT_EQ(record->display_name, "AK-47");
  EXPECT_EQ(record->camo, 5u | reticle);
  EXPECT_FALSE(record->variant);
  s.stats.stats[5531] = 1;  // the laser sight on
  EXPECT_EQ(class_slot_gun_record(s.core, s.stats, s.content.content, cls, 1, 5)->spec, "ak47:acog+silencer+irlaser");
  s.stats.stats[5131] = -4;
  EXPECT_EQ(class_slot_gun_record(s.core, s.stats, s.content.content, cls, 1, 5)->camo, 5u);

  const auto [with_camo, other] = two_variants("ak47");
  const auto [of_m16, unused] = two_variants("m16");
  ASSERT_TRUE(with_camo && other && of_m16);
  {
    SupplyScope scope(s, {{231, with_camo->id}}, {});  // equipped but not owned
    EXPECT_FALSE(class_slot_gun_record(s.core, s.stats, s.content.content, cls, 1, 0)->variant);
    EXPECT_EQ(class_slot_gun_record(s.core, s.stats, s.content.content, cls, 1, 0)->display_name, "AK-47");
  }
  {
    SupplyScope scope(s, {{231, base::to_ascii_upper(with_camo->id)}}, {with_camo->id});
    const auto r = class_slot_gun_record(s.core, s.stats, s.content.content, cls, 1, 0);
    EXPECT_EQ(r->variant, with_camo->id);  // the equipped name in another case finds it
    EXPECT_EQ(r->display_name, "AK-47 " + with_camo->display_name);
    EXPECT_EQ(r->camo, static_cast<std::uint32_t>(with_camo->camo));
    EXPECT_EQ(class_slot_gun_record(s.core, s.stats, s.content.content, cls, 1, 5)->camo, 5u);  // a chosen camo wins
  }
  {
    SupplyScope scope(s, {{231, of_m16->id}}, {of_m16->id});  // another weapon's variant
    EXPECT_FALSE(class_slot_gun_record(s.core, s.stats, s.content.content, cls, 1, 0)->variant);
  }
  // A default class reads no reticle, laser or variant from the stats.
  s.stats.stats[5101] = 0xFFFF;
  s.stats.stats[5501] = 1;
  const auto d = class_slot_gun_record(s.core, s.stats, s.content.content, ClassRef{false, 200}, 1, 0);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->spec, "m16_mp:gl");
  EXPECT_EQ(d->camo, 0u);
}

TEST(ClassGunRecord, SlotVariantNeedsOwnershipAndTheWeapon) {
  const auto [a, b] = two_variants("ak47");
  ASSERT_TRUE(a && b);
  ::supply::SupplyState st;
  st.equip[201] = a->id;
  EXPECT_EQ(slot_equipped_variant(st, 201, "ak47"), nullptr);
  st.owned_variants[b->id] = 1;
  EXPECT_EQ(slot_equipped_variant(st, 201, "ak47"), nullptr);
  st.owned_variants[a->id] = 2;
  EXPECT_EQ(slot_equipped_variant(st, 201, "ak47"), a);
  EXPECT_EQ(slot_equipped_variant(st, 201, "AK47"), nullptr);  // the weapon byte for byte
  EXPECT_EQ(slot_equipped_variant(st, 203, "ak47"), nullptr);
  st.equip[203] = "ak47/no such variant";
  EXPECT_EQ(slot_equipped_variant(st, 203, "ak47"), nullptr);
}

TEST(ClassGunRecord, PerkLookup) {
  UiRecords s = class_state();
  s.stats.stats[235] = 150;
  s.stats.stats[236] = 151;
  EXPECT_EQ(class_perk_lookup(s.stats, s.content.content, ClassRef{true, 230}, 5), "specialty_bulletdamage");
  EXPECT_FALSE(class_perk_lookup(s.stats, s.content.content, ClassRef{true, 230}, 6));  // a grenade
  EXPECT_EQ(class_perk_lookup(s.stats, s.content.content, ClassRef{false, 200}, 5), "specialty_weapon_c4");
  EXPECT_FALSE(class_perk_lookup(s.stats, s.content.content, ClassRef{false, 200}, 7));  // no row
  s.stats.stats[235] = 153;
  EXPECT_FALSE(class_perk_lookup(s.stats, s.content.content, ClassRef{true, 230}, 5));
}

TEST(ClassGunRecord, ItemsThatShowAClassGun) {
  namespace gen = drelk::zone::generic;
  const gen::ExprEntry lookup = gen::ExprOp{56}, table_name = gen::ExprString{"MP/StatsTable.csv"},
                       comma = gen::ExprOp{17}, stat = gen::ExprOp{32}, setting = gen::ExprOp{31};
  auto by_stat = [&](std::int32_t b, std::int32_t column) {
    return gen::Expression{lookup, table_name,      comma, gen::ExprInt{0},     comma,
                           stat,   gen::ExprInt{b}, comma, gen::ExprInt{column}};
  };
  const gen::Expression highlighted{
      lookup, table_name,     comma, gen::ExprInt{4}, comma, setting, gen::ExprString{"UI_Primary_Highlighted"},
      comma,  gen::ExprInt{6}};
  struct Case {
    gen::Expression e;
    std::optional<std::int32_t> want;
  } cases[] = {
      {by_stat(211, 6), 211},          {by_stat(213, 6), 213}, {by_stat(245, 6), 245},
      {by_stat(212, 6), std::nullopt},  // an attachment stat
      {by_stat(211, 3), std::nullopt},  // not the picture column
      {by_stat(251, 6), std::nullopt}, {highlighted, 0},       {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(class_gun_expr_match(c.e), c.want);
  // Without the key-column-0 lookup only the highlight counts.
  gen::Expression keyed_by_name = by_stat(211, 6);
  keyed_by_name[3] = gen::ExprInt{4};
  EXPECT_FALSE(class_gun_expr_match(keyed_by_name));
  // A later qualifying pair after one that does not.
  gen::Expression later = by_stat(212, 6);
  later.insert(later.end() - 2, {stat, gen::ExprInt{221}});
  EXPECT_EQ(class_gun_expr_match(later), 221);
}

}  // namespace
}  // namespace ui::camos
