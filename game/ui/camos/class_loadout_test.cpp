// Classes by name: which names resolve (custom classes by number, default
// classes in any case), their display names, weapons with attachments and
// camos, perks, grenade and equipment, from small stats, class and
// attachment tables.
#include "game/ui/camos/class_loadout.hpp"

#include <gtest/gtest.h>

namespace ui::camos {
namespace {

drelk::zone::generic::StringTable table(std::uint64_t columns, std::vector<std::vector<std::string>> rows) {
  drelk::zone::generic::StringTable t;
  t.column_count = columns;
  t.row_count = rows.size();
  for (auto& r : rows) {
    r.resize(columns);
    t.values.insert(t.values.end(), r.begin(), r.end());
  }
  return t;
}

UiState class_state() {
  auto content = std::make_shared<UiContent>();
  // Stats table: number (0), display key (3), name (4).
  content->string_tables["mp/statstable.csv"] = table(5, {{"0", "", "", "", "none"},
                                                          {"25", "", "weapon_assault", "WEAPON_AK47", "ak47_mp"},
                                                          {"2", "", "weapon_pistol", "WEAPON_USP", "usp_mp"},
                                                          {"186", "", "", "", "specialty_weapon_rpg"},
                                                          {"150", "", "", "", "specialty_bulletdamage"},
                                                          {"151", "", "", "", "concussion_grenade"},
                                                          {"152", "", "", "", "frag_grenade_mp"}});
  // Class table: column 1 the stat number, column 4 the value.
  content->string_tables["mp/classtable.csv"] = table(5, {{"", "201", "", "", "m16_mp"},
                                                          {"", "202", "", "", "gl"},
                                                          {"", "205", "", "", "specialty_weapon_c4"},
                                                          {"", "208", "", "", "flash_grenade"}});
  // Attachment table: key (4), row number (9).
  content->string_tables["mp/attachmenttable.csv"] = table(10, {{"", "", "", "", "none", "", "", "", "", "0"},
                                                               {"", "", "", "", "acog", "", "", "", "", "1"}});
  content->localized["WEAPON_AK47"] = "AK-47";
  content->localized["CLASS_CLASS1"] = "Grenadier";
  content->localized["MY_CLASS"] = "Sharp";
  UiState s = ui_state_new(content, {}, {});
  // Custom class 3 (base 220): AK-47 with ACOG wearing slot 3, a pistol, RPG and perks.
  for (auto [i, v] : {std::pair{221, 25}, {222, 1}, {229, 303}, {223, 2}, {225, 186}, {226, 150}, {228, 151}})
    s.stats.stats[i] = v;
  return s;
}

TEST(ClassLoadout, WhichNamesResolve) {
  UiState s = class_state();
  s.stats.stats[201] = 25;
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {{"custom3", true},  {"custom+3", true}, {"custom1", true},  {"Custom3", false},
                        {"custom0", false}, {"custom6", false}, {"custom", false},  {"custom-3", false},
                        {"custom3x", false}, {"ASSAULT_MP", true}, {"assault_mp", true}, {"sniper", false},
                        {"custom2", false}};  // class 2 holds no weapon
  for (const auto& c : cases) EXPECT_EQ(class_loadout_by_name(s, c.name).has_value(), c.found) << c.name;
}

TEST(ClassLoadout, CustomClass) {
  UiState s = class_state();
  dvar_set(s, "customclass3", "@MY_CLASS");
  const auto c = class_loadout_by_name(s, "custom3");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "Sharp");
  ASSERT_EQ(c->weapons.size(), 2u);
  EXPECT_EQ(c->weapons[0], (ClassWeapon{"ak47_mp:acog", "AK-47", 303}));
  EXPECT_EQ(c->weapons[1].spec, "usp_mp:");
  EXPECT_EQ(c->weapons[1].camo, 0u);  // no camo chosen for the pistol
  EXPECT_EQ(c->perks, (std::vector<std::string>{"specialty_weapon_rpg", "specialty_bulletdamage", ""}));
  EXPECT_EQ(c->equipment, "rpg_mp");
  EXPECT_EQ(c->grenade, "concussion_grenade");
  // The name stored with the stats comes before the setting.
  s.stats.dvars["customclass3"] = "Stored";
  EXPECT_EQ(class_loadout_by_name(s, "custom3")->name, "Stored");
  // A value not ending in "_grenade" is no grenade; a plain perk is no equipment.
  s.stats.stats[228] = 152;
  s.stats.stats[225] = 150;
  const auto d = class_loadout_by_name(s, "custom3");
  EXPECT_FALSE(d->grenade);
  EXPECT_FALSE(d->equipment);
}

TEST(ClassLoadout, DefaultClass) {
  UiState s = class_state();
  s.stats.stats[201] = 2;  // a custom class's stats do not touch the default classes
  const auto c = class_loadout_by_name(s, "Assault_MP");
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

}  // namespace
}  // namespace ui::camos
