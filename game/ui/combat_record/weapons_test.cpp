// The combat record's weapon list: which rows are weapons, the shown names
// with their game tags, the record order and the preferred weapons.
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/combat_record/weapons.hpp"

#include <gtest/gtest.h>

#include "game/ui/combat_record/commands.hpp"
#include "game/ui/state_ops.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::combat_record {
namespace {

// Column 2 is the class, column 3 the text key and column 4 the weapon name. The rows include a
// repeated "m16", the same name in capitals, a name with a hyphen, a bare "weapon" class and a
// perk. None of these adds an entry to the six names expected below.
constexpr std::string_view kStats =
    "0,3000,weapon_assault,WEAPON_M16,m16\n"
    "1,3001,weapon_assault,WEAPON_M16,m16\n"
    "2,3002,weapon_assault,WEAPON_AK47,ak47\n"
    "3,3003,weapon_smg,WEAPON_MP5,mp5\n"
    "4,3004,weapon_assault,,M16\n"
    "5,3005,weapon_assault,,m-16\n"
    "6,3006,weapon,,short\n"
    "7,3007,weapon_assault,,peskar_galil\n"
    "8,3008,weapon_assault,WEAPON_AK47,ulkor_ak47\n"
    "9,3009,weapon_smg,WEAPON_SCAR,tosvik_scar\n"
    "10,3010,perk,,specialty_x\n";

// Only two keys get a text here. WEAPON_MP5 and WEAPON_SCAR have none, so their weapons are shown
// under the key itself.
UiRecords state() {
  auto content = std::make_shared<UiContent>();
  content->string_tables["mp/statstable.csv"] = testing::drelk::string_table_csv("mp/statstable.csv", kStats);
  content->localized["WEAPON_AK47"] = "AK47";
  content->localized["WEAPON_M16"] = "M16";
  return ui_records_new(content, {}, {});
}

// Writes the counter straight into the setting map, bypassing dvar_set. Kills of "m16" go to
// "tarnwick_weapon_m16_kills", the name under which the record order must find them.
void record(StatsStore& stats, const char* weapon, const char* counter, const char* value) {
  stats.dvars[std::string("tarnwick_weapon_") + weapon + "_" + counter] = value;
}

TEST(CombatRecordWeapons, ListAndShownNames) {
  UiRecords s = state();
  EXPECT_EQ(statstable_weapons(*s.content.content),
            (std::vector<std::string>{"ak47", "m16", "mp5", "peskar_galil", "tosvik_scar", "ulkor_ak47"}));
  const std::pair<const char*, const char*> names[] = {
      {"m16", "M16 (Harnak)"},
      {"peskar_galil", "PESKAR_GALIL (GRENMARK)"},
      {"ulkor_ak47", "AK47 (Ostvald)"},
      {"tosvik_scar", "WEAPON_SCAR (Sorrel)"},  // no text for its key: the key itself
      {"nothere", "NOTHERE (Harnak)"},
  };
  for (const auto& [weapon, want] : names) EXPECT_EQ(weapon_display_name(s.content.content, weapon), want) << weapon;
}

TEST(CombatRecordWeapons, RecordOrderAndPreferred) {
  UiRecords s = state();
  // No kills anywhere: ties sort by shown name, so AK47 (Harnak) comes before AK47 (Ostvald).
  EXPECT_EQ(sorted_weapon_list(s.stats, s.content.content).front(), "ak47");
  // Both rows share the text AK47, so the tag decides: "AK47 (Harnak)" is less than "AK47
  // (Ostvald)".
  EXPECT_EQ(sorted_weapon_list(s.stats, s.content.content)[1], "ulkor_ak47");
  EXPECT_TRUE(preferred_weapons(s.stats, s.content.content).empty());
  record(s.stats, "m16", "kills", "12");
  record(s.stats, "ak47", "kills", "12");
  record(s.stats, "mp5", "kills", "3");
  record(s.stats, "m16", "seconds", "100");
  record(s.stats, "ak47", "seconds", "300");
  record(s.stats, "ulkor_ak47", "seconds", "9999");  // held long, no kills: never preferred
  // "ak47" and "m16" tie at 12 kills, and 300 seconds beat 100. "mp5" follows with 3 kills, then
  // "ulkor_ak47" leads the weapons without kills through its 9999 seconds. The rest of the list is
  // not compared.
  const auto sorted = sorted_weapon_list(s.stats, s.content.content);
  EXPECT_EQ(std::vector<std::string>(sorted.begin(), sorted.begin() + 4),
            (std::vector<std::string>{"ak47", "m16", "mp5", "ulkor_ak47"}));
  EXPECT_EQ(preferred_weapons(s.stats, s.content.content), (std::vector<std::string>{"ak47", "m16", "mp5"}));
  // This is the fourth weapon with kills, so the size check below shows that the list stops at
  // three.
  record(s.stats, "tosvik_scar", "kills", "1");
  EXPECT_EQ(preferred_weapons(s.stats, s.content.content).size(), 3u);
  // The capital spelling finds nothing because names are compared byte for byte. The list searched
  // is the one sorted before "tosvik_scar" got its kill, with "m16" at index 1.
  dvar_set(s.core, s.stats, "cr_weapon", "M16");
  EXPECT_FALSE(combat_selected_weapon_index(sorted, s.core));
  dvar_set(s.core, s.stats, "cr_weapon", "m16");
  EXPECT_EQ(combat_selected_weapon_index(sorted, s.core), 1u);
}

}  // namespace
}  // namespace ui::combat_record
