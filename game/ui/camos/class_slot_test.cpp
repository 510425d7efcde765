// Class-slot camo choice from the attachment table and the reticle editor's
// commands over the stats store.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/class_slot.hpp"

#include <gtest/gtest.h>

#include "game/ui/menu.hpp"
#include "game/ui/state_context.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::camos {
namespace {

// Builds the smallest content the commands need: the menus they open or close, one weapon row and
// two camo rows. Weapon 25 sits in both slots, so stat 3025 decides the ordinary unlocks for
// either.
UiRecords camo_state() {
  auto content = std::make_shared<UiContent>();
  for (const char* name : {"tarnwick_reticle", "assault_popup_cac_camo", "assault_popup_cac_camo2"}) {
    auto m = std::make_shared<Menu>();
    m->window.name = name;
    content->menus[name] = m;
  }
  StringTable weapons;
  weapons.name = "mp/statstable.csv";
  weapons.column_count = 5;
  weapons.row_count = 1;
  // Column 0 is the value held by the slot stat and column 4 the weapon name returned for it.
  weapons.values = {"25", "", "weapon_assault", "", "m16"};
  content->string_tables["mp/statstable.csv"] = weapons;
  StringTable camos;
  camos.name = "mp/attachmenttable.csv";
  camos.column_count = 12;
  camos.row_count = 2;
  // Column 4 is the name, column 10 the unlock mask and column 11 the id: "camo_brockhaurd" has
  // mask 4 and id 2, "camo_gold" mask 8 and id 6.
  camos.values = {"", "", "", "", "camo_brockhaurd", "", "", "", "", "", "4", "2",
                  "", "", "", "", "camo_gold", "", "", "", "", "", "8", "6"};
  content->string_tables["mp/attachmenttable.csv"] = camos;
  UiRecords s = ui_records_new(content, {}, {});
  s.stats.stats[201] = 25;  // primary weapon: m16
  s.stats.stats[203] = 25;
  return s;
}

// The records are passed by value, yet writes reach the caller's state; the checks after each call
// depend on that.
void run_camo(MenuRecords s, std::vector<std::string> t) { camo_command(s, t); }
void run_ret(MenuRecords s, std::vector<std::string> t) { reticle_command(s, t); }

TEST(ClassSlotCamo, PickWritesTheSlotsStatsWhenUnlocked) {
  UiRecords s = camo_state();
  menu_open(s, "assault_popup_cac_camo");
  menu_open(s, "assault_popup_cac_camo2");
  run_camo(s, {"camopick", "201", "camo_brockhaurd"});
  EXPECT_FALSE(s.stats.stats.contains(209));  // locked: stat 3025 lacks the mask bit
  // 5 has bits 0 and 2 set, and bit 2 is the mask value 4 of the first camo.
  s.stats.stats[3025] = 5;  // unlocked (bit 0) with the camo's mask bit
  run_camo(s, {"camopick", "201", "camo_brockhaurd"});
  EXPECT_EQ(stat_get(s.stats, 209), 2);
  // 4901 is 201 + 4700 and holds the weapon the camo was picked for.
  EXPECT_EQ(stat_get(s.stats, 4901), 25);
  ASSERT_EQ(s.core.open.size(), 1u);  // the slot's popup closed, the other stays
  EXPECT_EQ(s.core.open[0].name, "assault_popup_cac_camo2");
  // Slot 203 stores its camo at 203 + 4600, unlike the primary's 201 + 8.
  run_camo(s, {"camopick", "203", "camo_brockhaurd"});
  EXPECT_EQ(stat_get(s.stats, 4803), 2);
  EXPECT_EQ(stat_get(s.stats, 4903), 25);
  // A mastery camo must be earned in the base game's progression; with every unlock on it counts as earned.
  s.stats.dvars["tarnwick_unlocks"] = "harnak";
  // Refused while gold is unearned, so the earlier id 2 stays in place.
  run_camo(s, {"camopick", "201", "camo_gold"});
  EXPECT_EQ(stat_get(s.stats, 209), 2);
  s.stats.dvars["tarnwick_unlocks"] = "all";
  // Succeeds although 5 & 8 is 0, which shows that mastery camos do not go through the mask test.
  run_camo(s, {"camopick", "201", "camo_gold"});
  EXPECT_EQ(stat_get(s.stats, 209), 6);
  run_camo(s, {"camopick", "201", "camo_brockhaurd"});
  // Not camo slots, or too few tokens: nothing.
  for (const auto& t : std::vector<std::vector<std::string>>{
           {"camopick", "202", "camo_brockhaurd"}, {"camopick", "250", "camo_brockhaurd"}, {"camopick", "201"}}) {
    // Cleared before each refused pick, since earlier picks may have left the flag set. 202 has
    // the wrong last digit, 250 is past the range, and the last case lacks a camo name.
    s.stats.changed = false;
    run_camo(s, t);
    EXPECT_FALSE(s.stats.changed);
  }
  // The sniper base 40 plus 205 for the "camorpg" suffix.
  EXPECT_EQ(cac_popup_name_parse("sniper_popup_cac_camorpg"), 245);
  EXPECT_FALSE(cac_popup_name_parse("sniper_popup_cac_other"));
}

TEST(ClassSlotReticle, OpenSaveResetRoundTrip) {
  UiRecords s = camo_state();
  run_ret(s, {"creticleopen", "201"});
  // No reticle stat exists yet, so code 0 is shown as choice 1.
  EXPECT_EQ(dvar_get(s.core, "ccamo_ret_size"), "1");
  EXPECT_EQ(dvar_get(s.core, "ccamo_ret_shape"), "0");
  EXPECT_EQ(s.core.open.back().name, "tarnwick_reticle");
  run_ret(s, {"creticlesave"});
  EXPECT_EQ(stat_get(s.stats, 5101), 0);
  // The saved value is 0, so only the presence of the entry proves that the save wrote it.
  EXPECT_TRUE(s.stats.stats.contains(5101));
  run_ret(s, {"creticleopen", "201"});
  // Shape 9 is past the last choice and must be saved as 6.
  dvar_set(s.core, s.stats, "ccamo_ret_shape", "9");
  dvar_set(s.core, s.stats, "ccamo_ret_colour", "3");
  dvar_set(s.core, s.stats, "ccamo_ret_size", "0");
  run_ret(s, {"creticlesave"});
  // Size choice 0 becomes code 2, giving 512 + 48 + 6 = 566.
  EXPECT_EQ(stat_get(s.stats, 5101), 2 * 256 + 3 * 16 + 6);
  EXPECT_TRUE(s.core.open.empty());
  EXPECT_EQ(reticle_stat_read(s.stats, 201), (Reticle{6, 3, 2}));
  run_ret(s, {"creticleopen", "201"});
  // Code 2 comes back as choice 0, so the two size mappings undo each other.
  EXPECT_EQ(dvar_get(s.core, "ccamo_ret_size"), "0");
  run_ret(s, {"creticlereset"});
  EXPECT_EQ(dvar_get(s.core, "ccamo_ret_size"), "1");
  EXPECT_EQ(stat_get(s.stats, 5101), 2 * 256 + 3 * 16 + 6);  // not saved yet
}

// The computed goal line of the highlighted mastery camo in the topmost camo popup.
TEST(ClassSlotCamo, GoalLineOfTheHighlightedMasteryCamo) {
  const std::string gold_label = "Get 150 kills and 150 headshots with this weapon (";
  // Each case sets the unlock mode, whether a camo popup is open, the highlighted name and the
  // weapon's counts. Gold adds kills and headshots, so 40 and 10 give 50 of 300.
  struct Case {
    const char* mode;
    bool popup;
    const char* highlighted;
    const char *kills, *heads;
    std::string want;
  } cases[] = {
      {"harnak", false, "camo_gold", "40", "10", ""},
      {"harnak", true, "camo_none", "40", "10", ""},
      {"harnak", true, "Camo_Gold", "40", "10", ""},  // the names are case-sensitive
      {"harnak", true, "camo_gold", "40", "10", gold_label + "40/150 kills, 10/150 headshots).\nLocked: 50 / 300"},
      {"harnak", true, "camo_gold", "170", "160", gold_label + "170/150 kills, 160/150 headshots).\nUnlocked: 300 / 300"},
      {"all", true, "camo_platinum", "40", "10", "Earn Gold and get 500 total kills with this weapon (40/500).\nUnlock All: 40 / 500"},
      {"harnak", true, "camo_platinum", "40", "10", "Earn Gold and get 500 total kills with this weapon (40/500).\nLocked: 40 / 500"},
  };
  for (const Case& c : cases) {
    // Fresh records for each case keep settings and open menus from leaking into the next.
    UiRecords s = camo_state();
    s.stats.dvars["tarnwick_unlocks"] = c.mode;
    s.stats.stats[3025] = 1;  // the M16 itself is unlocked
    s.stats.dvars["tarnwick_weapon_m16_kills"] = c.kills;
    s.stats.dvars["tarnwick_weapon_m16_heads"] = c.heads;
    if (c.popup) menu_open(s, "assault_popup_cac_camo");
    menu_open(s, "tarnwick_reticle");  // a menu above the popup does not hide it
    dvar_set(s.core, s.stats, "ui_camo_highlighted", c.highlighted);
    // Reads the text through the computed setting instead of calling camo_goal_text, so the lookup
    // of that name is covered as well.
    EXPECT_EQ(StateContext(s.core, s.stats, s.content.content).dvar_text("tarnwick_camo_goal"), c.want)
        << c.mode << " " << c.highlighted << " " << c.kills;
    EXPECT_EQ(StateContext(s.core, s.stats, s.content.content).dvar_text("TARNWICK_CAMO_GOAL"), c.want)
        << "the name in any case";
  }
}

}  // namespace
}  // namespace ui::camos
