// The combat record commands: navigation settings, identity cleaning,
// calling cards by their stats, and the emblem editor with its undo list.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/combat_record/commands.hpp"

#include <gtest/gtest.h>

#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::combat_record {
namespace {

// Builds the smallest content the commands need: the two menus they open and a weapon table
// covering accepted and rejected rows.
UiRecords record_state() {
  auto content = std::make_shared<UiContent>();
  for (const char* name : {"combat_record", "combat_emblem"}) {
    auto m = std::make_shared<Menu>();
    m->window.name = name;
    content->menus[name] = m;
  }
  StringTable t;
  t.name = "mp/statstable.csv";
  t.column_count = 5;
  // Six rows of five cells. The first three are weapons; the others fail in turn by a kind that is
  // no weapon, a kind without the underscore, and a name with capitals and a hyphen.
  t.values = {"0", "", "weapon_assault", "", "m16",     "1", "", "weapon_smg", "", "mp5",
              "2", "", "weapon_assault", "", "ak47",    "3", "", "perk", "", "specialty_x",
              "4", "", "weapon", "", "short",          "5", "", "weapon_smg", "", "Bad-Name"};
  t.row_count = 6;
  content->string_tables["mp/statstable.csv"] = t;
  return ui_records_new(content, {}, {});
}

void run(MenuRecords s, std::vector<std::string> tokens) { combat_command(s, tokens); }

TEST(CombatRecord, WeaponsNavigationAndPages) {
  UiRecords s = record_state();
  EXPECT_EQ(statstable_weapons(*s.content.content), (std::vector<std::string>{"ak47", "m16", "mp5"}));
  run(s, {"combatopen"});
  EXPECT_EQ(s.core.open.back().name, "combat_record");
  // The cycler walks all weapons, then the table's weapons in row order.
  EXPECT_EQ(statstable_weapons_in_table_order(*s.content.content), (std::vector<std::string>{"m16", "mp5", "ak47"}));
  run(s, {"combatcycleweapon", "-1"});
  EXPECT_EQ(dvar_get(s.core, "cr_weapon"), "ak47");  // backwards from all weapons: the table's last
  run(s, {"combatcycleweapon"});
  EXPECT_EQ(dvar_get(s.core, "cr_weapon"), "");
  // Walks the whole circle once: the empty entry plus three weapons, ending where it began.
  for (const char* next : {"m16", "mp5", "ak47", ""}) {
    run(s, {"combatcycleweapon"});
    EXPECT_EQ(dvar_get(s.core, "cr_weapon"), next);
  }
  // A name missing from the table must leave the selection as it was.
  run(s, {"combatweapon", "nothing"});
  EXPECT_EQ(dvar_get(s.core, "cr_weapon"), "");
  run(s, {"combatweapon", "m16"});
  EXPECT_EQ(dvar_get(s.core, "cr_weapon"), "m16");
  EXPECT_EQ(dvar_get(s.core, "cr_tab"), "2");
  // Tab 7 is out of range, so the tab set by combatweapon stays.
  run(s, {"combattab", "7"});
  EXPECT_EQ(dvar_get(s.core, "cr_tab"), "2");
  // Leading zeros pass the range check, and the setting keeps the text as given.
  run(s, {"combattab", "03"});
  EXPECT_EQ(dvar_get(s.core, "cr_tab"), "03");
  run(s, {"combatpage", "-1"});  // one weapon shown: one page
  EXPECT_EQ(dvar_get(s.core, "cr_page"), "0");
}

TEST(CombatRecord, IdentityIsCleanedAndCardsNeedTheirStats) {
  UiRecords s = record_state();
  // No character survives the cleaning, so the stored name falls back to "Player". The tag is cut
  // to four characters, with its inner blank kept.
  dvar_set(s.core, s.stats, "cr_name_draft", "#$%");
  dvar_set(s.core, s.stats, "cr_clan_draft", "ab cd");
  run(s, {"combatapplyidentity"});
  EXPECT_EQ(dvar_get(s.core, "tarnwick_player_name"), "Player");
  EXPECT_EQ(dvar_get(s.core, "tarnwick_clan_tag"), "ab c");
  EXPECT_EQ(sanitize_name_text("  Ann-Marie.  x", 16), "Ann-Marie.  x");
  // The stat is still absent here, so a card with threshold 24 is refused and the setting is never
  // written. Exactly 24 is enough afterwards.
  run(s, {"combatcard", "commander"});
  EXPECT_EQ(dvar_get(s.core, "tarnwick_calling_card"), "");
  s.stats.stats[2350] = 24;
  run(s, {"combatcard", "commander"});
  EXPECT_EQ(dvar_get(s.core, "tarnwick_calling_card"), "commander");
  EXPECT_TRUE(calling_card_find_unlocked(calling_cards(), "standard", StatsStore{}));  // threshold 0, stat absent
}

TEST(CombatRecord, TheEmblemEditor) {
  UiRecords s = record_state();
  const Emblem chevron = emblem_chevron();
  EXPECT_EQ(std::count(chevron.begin(), chevron.end(), 6), 24);
  EXPECT_EQ(s.class_editor.emblem_colour, 6);
  run(s, {"combateditemblem"});
  EXPECT_EQ(s.class_editor.emblem, chevron);
  EXPECT_EQ(s.core.open.back().name, "combat_emblem");
  run(s, {"combatpixel", "4"});  // already colour 0? cell 4 is blank: painted with 6
  EXPECT_EQ(s.class_editor.emblem[4], 6);
  EXPECT_EQ(s.class_editor.emblem_undo.size(), 1u);
  run(s, {"combatpixel", "4"});  // the same colour: no undo step
  // 256 is the first number past the last cell, 255.
  run(s, {"combatpixel", "256"});
  EXPECT_EQ(s.class_editor.emblem_undo.size(), 1u);
  run(s, {"combatcolor", "16"});
  EXPECT_EQ(s.class_editor.emblem_colour, 6);
  run(s, {"combatcolor", "15"});
  EXPECT_EQ(s.class_editor.emblem_colour, 15);
  // Clearing adds a step even when the grid is already blank. With the one painted step that makes
  // 41 pushes, of which the oldest 9 are dropped.
  for (int i = 0; i < 40; ++i) run(s, {"combatclear"});
  EXPECT_EQ(s.class_editor.emblem_undo.size(), 32u);
  run(s, {"combatundo"});
  EXPECT_EQ(s.class_editor.emblem_undo.size(), 31u);
  // Written directly, because the commands never let a colour above 15 into the grid.
  s.class_editor.emblem[0] = 20;  // above 15: saved as "f"
  run(s, {"combatsaveemblem"});
  const std::string hex = dvar_get(s.core, "tarnwick_emblem");
  ASSERT_EQ(hex.size(), 256u);
  EXPECT_EQ(hex[0], 'f');
  EXPECT_TRUE(emblem_from_hex(hex));
  // One test fails by length, at 255 characters; the next has the right length but a bad last
  // character.
  EXPECT_FALSE(emblem_from_hex(hex.substr(1)));
  EXPECT_FALSE(emblem_from_hex(std::string(255, '0') + "g"));
  // Capital letters are read too, although emblem_to_hex writes small ones.
  EXPECT_EQ(emblem_from_hex(std::string(256, 'A'))->at(9), 10);
  run(s, {"combatresetemblem"});
  EXPECT_EQ(s.class_editor.emblem, chevron);
  // The reset above was not saved, so the stored picture wins over it. Cell 0 returns as 15, not
  // 20, and the step pushed by the reset is gone.
  run(s, {"combateditemblem"});  // the saved picture comes back
  EXPECT_EQ(s.class_editor.emblem[0], 15);
  EXPECT_TRUE(s.class_editor.emblem_undo.empty());
}

}  // namespace
}  // namespace ui::combat_record
