// Custom camo designs: the definition text both ways (bad text refused,
// nothing else lost), the working copy read from settings, loading a slot,
// the colour picker, the shared table, the picker and editor commands, and
// a saved camo read back from the stats file by the next start.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/custom_camo.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "testing/drelk/zone/string_table_csv.hpp"

#include "game/ui/camos/class_slot.hpp"
#include "game/ui/camos/screens_test_support.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::camos {
namespace {

UiRecords camo_state() {
  auto content = std::make_shared<UiContent>();
  for (const char* name : {"tarnwick_camo_picker", "tarnwick_camo_editor", "next_camo_color", "assault_popup_cac_camo",
                           "sniper_popup_cac_camo2"}) {
    auto m = std::make_shared<Menu>();
    m->window.name = name;
    content->menus[name] = m;
  }
  return ui_records_new(content, {}, {});
}
void run(MenuRecords s, std::vector<std::string> t) { ccamo_command(s, t); }

Rgb8 pal(std::size_t i) { return camo_palette()[i]; }

TEST(CustomCamoText, DefaultRecordText) {
  EXPECT_EQ(custom_camo_to_text(custom_camo_default(0)), "6,3,60683a.846642.181816.baa074,4,0,0,Custom Camo 1");
  const CustomCamo c = custom_camo_default(4);
  EXPECT_EQ(c.name, "Custom Camo 5");
  EXPECT_EQ(c.pattern, 6u);
  EXPECT_EQ(c.count, 3u);
  EXPECT_EQ(c.scale, 4u);
  EXPECT_EQ(c.rotation, 0);
  EXPECT_EQ(c.finish, 0u);
  EXPECT_EQ(c.colours, (std::array<Rgb8, 4>{pal(6), pal(10), pal(0), pal(11)}));
  EXPECT_EQ(custom_camo_from_text(custom_camo_to_text(c)), c);
}

TEST(CustomCamoText, ParsingTable) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t pattern = 0, count = 0, scale = 0, finish = 0;
    std::uint16_t rotation = 0;
    const char* name = "";
    Rgb8 second{};
  };
  const Case cases[] = {
      {"6,3,60683a.846642.181816.baa074,4,0,0,Custom Camo 1", true, 6, 3, 4, 0, 0, "Custom Camo 1", {0x84, 0x66, 0x42}},
      // Out-of-range values are held to their tables; rotation wraps and steps down to 15 degrees.
      {"12,9,0.0.0.0,99,400,7,x", true, 8, 4, 8, 2, 30, "x", {0, 0, 0}},
      {"0,1,0.0.0.0,0,359,0,x", true, 0, 2, 0, 0, 345, "x", {0, 0, 0}},
      // Two colours: the others are black; a fifth is ignored; short hex reads as a number.
      {"1,2,ff0000.ff,0,0,0,two", true, 1, 2, 0, 0, 0, "two", {0, 0, 0xff}},
      {"1,2,1.2.3.4.zz,0,0,0,five", true, 1, 2, 0, 0, 0, "five", {0, 0, 2}},
      // The name is the rest (commas included), cleaned; nothing left gives "Custom Camo".
      {"1,2,0,0,0,0,A, b!c", true, 1, 2, 0, 0, 0, "A bc", {0, 0, 0}},
      {"1,2,0,0,0,0,#!?", true, 1, 2, 0, 0, 0, "Custom Camo", {0, 0, 0}},
      {"1,2,0,0,0,0,", true, 1, 2, 0, 0, 0, "Custom Camo", {0, 0, 0}},
      {"+1,+2,0,0,0,0,plus", true, 1, 2, 0, 0, 0, "plus", {0, 0, 0}},
      // Refused: a field missing, not a number, a sign alone, a negative, too large, a bad colour.
      {"6,3,60683a.846642.181816.baa074,4,0", false},
      {"", false},
      {"a,3,0,4,0,0,x", false},
      {"6,+,0,4,0,0,x", false},
      {"6,-3,0,4,0,0,x", false},
      {"6,3,0,4,18446744073709551616,0,x", false},
      {"6,3,60683g,4,0,0,x", false},
      {"6,3,,4,0,0,x", false},
      {"6,3,1..2,4,0,0,x", false},
      // Blanks around the numbers are ignored; six fields without a name
      // take the default name; the rotation keeps its low 16 bits.
      {" 6, 3 , ff. 2 ,4 , 90 ,1 ,x", true, 6, 3, 4, 1, 90, "x", {0, 0, 2}},
      {"6,3,0.+ff,4,0,0,x", true, 6, 3, 4, 0, 0, "x", {0, 0, 0xff}},
      {"3,2,FF0000.00FF00,4,100,1", true, 3, 2, 4, 1, 90, "Custom Camo", {0, 0xff, 0}},
      {"3,2,0,4,360,1,x", true, 3, 2, 4, 1, 0, "x", {0, 0, 0}},
      {"3,2,0,4,65551,1,x", true, 3, 2, 4, 1, 15, "x", {0, 0, 0}},
      // The fields are 64-bit numbers: beyond 32 bits they are held to their ranges too.
      {"4294967296,4294967296,0,4294967296,4294967311,4294967296,x", true, 8, 4, 8, 2, 15, "x", {0, 0, 0}},
      {"6,3,0,4,99999999999,0,x", true, 6, 3, 4, 0, 345, "x", {0, 0, 0}},
      {"6,3,0,4, ,0,x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = custom_camo_from_text(c.text);
    ASSERT_EQ(got.has_value(), c.ok);
    if (!got) continue;
    EXPECT_EQ(got->pattern, c.pattern);
    EXPECT_EQ(got->count, c.count);
    EXPECT_EQ(got->scale, c.scale);
    EXPECT_EQ(got->finish, c.finish);
    EXPECT_EQ(got->rotation, c.rotation);
    EXPECT_EQ(got->name, c.name);
    EXPECT_EQ(got->colours[1], c.second);
  }
}

TEST(CustomCamoText, UnreadableSlotsStayEmptyAndTheirTextIsKept) {
  const UiRecords s;
  StatsStore stats;
  stats.dvars["tarnwick_ccamo_0"] = "6,3,60683a.846642.181816.baa074,4,0,0,Kept";
  stats.dvars["tarnwick_ccamo_1"] = "6,3,60683a";  // cut short
  stats.dvars["tarnwick_ccamo_7"] = "2,4,c44024.0.0.0,1,90,1,Last";
  custom_camo_table_store(s.core, 301, custom_camo_default(1));  // from an earlier profile
  custom_camo_table_load(s.core, stats);
  ASSERT_TRUE(custom_camo_table_get(s.core, 300));
  EXPECT_EQ(custom_camo_table_get(s.core, 300)->name, "Kept");
  EXPECT_FALSE(custom_camo_table_get(s.core, 301));
  ASSERT_TRUE(custom_camo_table_get(s.core, 307));
  EXPECT_EQ(custom_camo_table_get(s.core, 307)->rotation, 90);
  for (std::int32_t v = 302; v <= 306; ++v) EXPECT_FALSE(custom_camo_table_get(s.core, v)) << v;
  // Loading never rewrites the settings: the unreadable text is still there.
  EXPECT_EQ(stats.dvars["tarnwick_ccamo_1"], "6,3,60683a");
  EXPECT_FALSE(stats.changed);
}

TEST(CustomCamoTable, ValuesOutsideTheRangeAndEqualRecords) {
  const UiRecords s;
  custom_camo_table_store(s.core, 299, custom_camo_default(0));
  custom_camo_table_store(s.core, 309, custom_camo_default(0));
  EXPECT_FALSE(custom_camo_table_get(s.core, 299));
  EXPECT_FALSE(custom_camo_table_get(s.core, 309));
  const auto present = [&] {
    std::vector<std::size_t> out;
    const CamoTable table = s.core.custom_camos.snapshot();
    for (std::size_t i = 0; i < table.size(); ++i)
      if (table[i]) out.push_back(i);
    return out;
  };
  EXPECT_TRUE(present().empty());
  custom_camo_table_store(s.core, 303, custom_camo_default(3));
  const auto first = custom_camo_table_get(s.core, 303);
  custom_camo_table_store(s.core, 303, custom_camo_default(3));
  EXPECT_EQ(custom_camo_table_get(s.core, 303), first);  // the same shared record
  CustomCamo other = custom_camo_default(3);
  other.finish = 2;
  custom_camo_table_store(s.core, 303, other);
  EXPECT_NE(custom_camo_table_get(s.core, 303), first);
  EXPECT_EQ(first->finish, 0u);  // holders of the old record still see it
  EXPECT_EQ(present(), (std::vector<std::size_t>{3}));  // value 303
}

TEST(CustomCamoDraft, SettingsTable) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> settings;
    std::size_t colour = 0;  // which colour to check
    Rgb8 want_colour{};
    std::uint32_t count = 0;
    std::uint16_t rotation = 0;
  };
  const Case cases[] = {
      {{{"ccamo_rgb2", "  C44024 "}, {"ccamo_color2", "3"}}, 1, {196, 64, 36}, 2, 0},
      {{{"ccamo_rgb2", "C4402"}, {"ccamo_color2", "3"}}, 1, pal(3), 2, 0},
      {{{"ccamo_rgb2", "C4402x"}, {"ccamo_color2", "3"}}, 1, pal(3), 2, 0},
      {{{"ccamo_color1", "99"}}, 0, pal(23), 2, 0},
      {{{"ccamo_color1", "-1"}}, 0, pal(0), 2, 0},
      {{{"ccamo_count", "1"}}, 0, pal(0), 3, 0},
      {{{"ccamo_count", "7"}}, 0, pal(0), 4, 0},
      {{{"ccamo_count", "+"}}, 0, pal(0), 2, 0},
      {{{"ccamo_rotation", "23"}}, 0, pal(0), 2, 345},
      {{{"ccamo_rotation", "+6"}}, 0, pal(0), 2, 90},
  };
  for (const Case& c : cases) {
    UiRecords s = camo_state();
    for (const auto& [k, v] : c.settings) dvar_set(s.core, s.stats, k, v);
    SCOPED_TRACE(std::string(c.settings[0].first) + "=" + c.settings[0].second);
    const CustomCamo d = ccamo_draft_from_dvars(s.core);
    EXPECT_EQ(d.colours[c.colour], c.want_colour);
    EXPECT_EQ(d.count, c.count);
    EXPECT_EQ(d.rotation, c.rotation);
  }
}

TEST(CustomCamoDraft, NameCleaning) {
  const std::pair<const char*, const char*> cases[] = {
      {"Caf\xc3\xa9 #1!", "Caf 1"},
      {"   ", "Custom Camo 3"},
      {"  padded  ", "padded"},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnop"},
      {"a-b.c_d e", "a-b.c_d e"},
  };
  for (const auto& [typed, want] : cases) {
    UiRecords s = camo_state();
    dvar_set(s.core, s.stats, "ccamo_slot", "2");
    dvar_set(s.core, s.stats, "ccamo_name", typed);
    EXPECT_EQ(ccamo_draft_from_dvars(s.core).name, want) << typed;
  }
}

TEST(CustomCamoDraft, NearestPaletteColour) {
  EXPECT_EQ(camo_palette_nearest({118, 31, 25}), 16u);  // Crimson
  for (std::uint32_t i = 0; i < 24; ++i) EXPECT_EQ(camo_palette_nearest(pal(i)), i);
  // Black (24, 24, 22) and Charcoal (58, 58, 54) at equal distance from the middle: the lower index.
  EXPECT_EQ(camo_palette_nearest({41, 41, 38}), 0u);
}

TEST(CustomCamoDraft, LoadingASlotKeepsExactColours) {
  UiRecords s = camo_state();
  CustomCamo saved = custom_camo_default(2);
  saved.colours[1] = {118, 31, 25};
  saved.rotation = 90;
  saved.count = 4;
  saved.name = "Saved";
  custom_camo_table_store(s.core, 302, saved);
  ccamo_load_slot_into_draft(s, 2, false);
  EXPECT_EQ(dvar_get(s.core, "ccamo_slot"), "2");
  EXPECT_EQ(dvar_get(s.core, "ccamo_color2"), "16");
  EXPECT_EQ(dvar_get(s.core, "ccamo_rgb2"), "761f19");
  EXPECT_EQ(dvar_get(s.core, "ccamo_rotation"), "6");
  EXPECT_EQ(dvar_get(s.core, "ccamo_count"), "2");
  EXPECT_EQ(dvar_get(s.core, "ccamo_active"), "1");
  EXPECT_EQ(ccamo_draft_from_dvars(s.core), saved);
  ASSERT_TRUE(custom_camo_table_get(s.core, 308));
  EXPECT_EQ(*custom_camo_table_get(s.core, 308), saved);
  EXPECT_EQ(s.core.open.back().name, "tarnwick_camo_editor");
  // Fresh, or an empty slot, loads the default record.
  ccamo_load_slot_into_draft(s, 2, true);
  EXPECT_EQ(ccamo_draft_from_dvars(s.core), custom_camo_default(2));
  ccamo_load_slot_into_draft(s, 4, false);
  EXPECT_EQ(ccamo_draft_from_dvars(s.core), custom_camo_default(4));
}

TEST(CustomCamoColours, PickerState) {
  struct Case {
    const char *h, *s, *v;
    float hue;
    Rgb8 colour;
  };
  const Case cases[] = {
      {"120", "100", "100", 120, {0, 255, 0}},
      {"-60", "100", "100", 300, {255, 0, 255}},
      {"0", "150", "100", 0, {255, 0, 0}},
      {"720", "0", "50", 0, {128, 128, 128}},
      {"", "", "", 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    UiRecords s = camo_state();
    dvar_set(s.core, s.stats, "ccamo_pick_h", c.h);
    dvar_set(s.core, s.stats, "ccamo_pick_s", c.s);
    dvar_set(s.core, s.stats, "ccamo_pick_v", c.v);
    const ColourPick p = ccamo_pick_state(s.core);
    EXPECT_FLOAT_EQ(p.h, c.hue) << c.h;
    EXPECT_EQ(p.colour, c.colour) << c.h << " " << c.s << " " << c.v;
    EXPECT_EQ(p.row, 1u);
  }
  EXPECT_EQ(packed_hex(hsv_to_rgb(120, 1, 0.5f)), "008000");
  EXPECT_NEAR(rgb_to_hsv(hsv_to_rgb(200, 0.5f, 0.8f)).h, 200, 1);
}

TEST(ClassSlotCamo, SlotRules) {
  UiRecords s = camo_state();
  s.stats.stats[201] = 25;
  s.stats.stats[209] = 303;
  EXPECT_EQ(class_slot_camo(s.stats, s.content.content, 201), 303u);
  s.stats.stats[203] = 40;
  s.stats.stats[4803] = 2;
  s.stats.stats[4903] = 40;
  EXPECT_EQ(class_slot_camo(s.stats, s.content.content, 203), 2u);
  s.stats.stats[203] = 41;  // another weapon in the slot: the camo does not follow it
  EXPECT_EQ(class_slot_camo(s.stats, s.content.content, 203), 0u);
  // Mastery camos count only when earned (every unlock on here, none in the base game's progression),
  // and only on a listed weapon that is unlocked.
  auto content = std::make_shared<UiContent>(*s.content.content);
  content->string_tables["mp/statstable.csv"] =
      testing::drelk::string_table_csv("mp/statstable.csv", "25,3025,weapon_assault,WEAPON_M16,m16\n");
  s.content.content = content;
  s.stats.stats[211] = 25;
  s.stats.stats[3025] = 1;
  s.stats.stats[219] = 6;
  s.stats.dvars["tarnwick_unlocks"] = "harnak";
  EXPECT_EQ(class_slot_camo(s.stats, s.content.content, 211), 0u);
  s.stats.dvars["tarnwick_unlocks"] = "all";
  EXPECT_EQ(class_slot_camo(s.stats, s.content.content, 211), 6u);
}

TEST(CustomCamoCommands, SaveEquipDeleteAndThePicker) {
  UiRecords s = camo_state();
  s.stats.stats[201] = 25;
  run(s, {"ccamoopen", "201"});
  EXPECT_EQ(dvar_get(s.core, "ccamo_slot"), "0");
  EXPECT_EQ(s.core.open.back().name, "tarnwick_camo_picker");
  run(s, {"ccamoslot", "8"});  // out of range: nothing
  EXPECT_EQ(s.core.open.back().name, "tarnwick_camo_picker");
  run(s, {"ccamoslot", "3"});  // empty: the editor opens on a fresh design
  EXPECT_EQ(s.core.open.back().name, "tarnwick_camo_editor");
  EXPECT_EQ(dvar_get(s.core, "ccamo_name"), "Custom Camo 4");
  ASSERT_TRUE(custom_camo_table_get(s.core, 308));
  run(s, {"ccamoswatch", "24"});  // out of range: nothing
  EXPECT_EQ(dvar_get(s.core, "ccamo_color1"), "6");
  dvar_set(s.core, s.stats, "ccamo_active", "3");
  run(s, {"ccamoswatch", "17"});
  EXPECT_EQ(dvar_get(s.core, "ccamo_color3"), "17");
  EXPECT_EQ(dvar_get(s.core, "ccamo_rgb3"), "");
  EXPECT_EQ(custom_camo_table_get(s.core, 308)->colours[2], pal(17));
  run(s, {"ccamosave"});
  ASSERT_TRUE(custom_camo_table_get(s.core, 303));
  EXPECT_EQ(custom_camo_table_get(s.core, 303)->colours[2], pal(17));
  EXPECT_EQ(dvar_get(s.core, "tarnwick_ccamo_3"), custom_camo_to_text(*custom_camo_table_get(s.core, 303)));
  EXPECT_EQ(stat_get(s.stats, 209), 0);  // saving does not equip
  menu_open(s, "assault_popup_cac_camo");
  menu_open(s, "sniper_popup_cac_camo2");
  run(s, {"ccamoslot", "3"});
  EXPECT_EQ(stat_get(s.stats, 209), 303);
  EXPECT_TRUE(s.core.open.empty());  // the picker and both camo popups closed
  run(s, {"ccamoopen", "201"});
  EXPECT_EQ(dvar_get(s.core, "ccamo_slot"), "3");

  // Cancel after edits leaves the saved slot alone; 308 keeps the edits.
  run(s, {"ccamoedit"});
  dvar_set(s.core, s.stats, "ccamo_name", "Changed");
  run(s, {"ccamodraft"});
  run(s, {"ccamocancel"});
  EXPECT_EQ(custom_camo_table_get(s.core, 303)->name, "Custom Camo 4");
  EXPECT_EQ(custom_camo_table_get(s.core, 308)->name, "Changed");

  // The colour picker edits a row and cancel puts the old colour back.
  run(s, {"ccamocolor", "9"});
  EXPECT_EQ(dvar_get(s.core, "ccamo_pick_row"), "4");
  const std::string was = dvar_get(s.core, "ccamo_pick_was");
  run(s, {"ccamocolorhue", "120"});
  run(s, {"ccamocolorsv", "100", "50"});
  EXPECT_EQ(dvar_get(s.core, "ccamo_rgb4"), "008000");
  run(s, {"ccamocolorcancel"});
  EXPECT_EQ(dvar_get(s.core, "ccamo_rgb4"), was);
  // The picker's row as it reads: "+2" is row 2, unset is row 1.
  dvar_set(s.core, s.stats, "ccamo_pick_row", "+2");
  run(s, {"ccamocolorhue", "0"});
  EXPECT_EQ(dvar_get(s.core, "ccamo_rgb2"), "800000");  // value still 50
  dvar_set(s.core, s.stats, "ccamo_pick_row", "");
  run(s, {"ccamocolorsv", "100", "100"});
  EXPECT_EQ(dvar_get(s.core, "ccamo_rgb1"), "ff0000");

  run(s, {"ccamodelete"});
  EXPECT_FALSE(custom_camo_table_get(s.core, 303));
  EXPECT_EQ(dvar_get(s.core, "tarnwick_ccamo_3"), "");
  EXPECT_FALSE(s.stats.dvars.contains("tarnwick_ccamo_3")) << "the stats file keeps no line of a deleted slot";
  EXPECT_EQ(stat_get(s.stats, 209), 0);  // it was worn: unequipped
}

TEST(CustomCamoCommands, ChoiceStepping) {
  UiRecords s = camo_state();
  drelk::zone::generic::Item pattern;
  pattern.item_type = 12;
  pattern.dvar = "ccamo_pattern";
  drelk::zone::generic::Multi m;
  for (int i = 0; i < 9; ++i) m.dvar_list.push_back(kCamoPatterns[i].name), m.dvar_str.push_back(std::to_string(i));
  m.str_def = true;
  pattern.type_data = m;
  dvar_set(s.core, s.stats, "ccamo_pattern", "0");
  EXPECT_TRUE(ccamo_cycle_choice(s, pattern, -1));  // Woodland wraps to Solid
  EXPECT_EQ(dvar_get(s.core, "ccamo_pattern"), "8");
  ASSERT_TRUE(custom_camo_table_get(s.core, 308));
  EXPECT_EQ(custom_camo_table_get(s.core, 308)->pattern, 8u);
  dvar_set(s.core, s.stats, "ccamo_pattern", "bogus");  // not among the values: position 0
  EXPECT_TRUE(ccamo_cycle_choice(s, pattern, 1));
  EXPECT_EQ(dvar_get(s.core, "ccamo_pattern"), "1");

  auto colour = pattern;
  colour.dvar = "ccamo_color3";
  dvar_set(s.core, s.stats, "ccamo_rgb3", "abcdef");
  EXPECT_TRUE(ccamo_cycle_choice(s, colour, 1));
  EXPECT_EQ(dvar_get(s.core, "ccamo_active"), "3");
  EXPECT_EQ(dvar_get(s.core, "ccamo_rgb3"), "");

  auto other = pattern;
  other.dvar = "sensitivity";
  EXPECT_FALSE(ccamo_cycle_choice(s, other, 1));
  other = pattern;
  other.item_type = 1;
  EXPECT_FALSE(ccamo_cycle_choice(s, other, 1));
}

TEST(CustomCamoCommands, ASavedCamoIsReadBackFromTheStatsFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("tw_ccamo_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "stats.txt";
  {
    UiRecords s = camo_state();
    s.stats.save_path = path;
    s.stats.stats[211] = 25;
    run(s, {"ccamoopen", "211"});
    run(s, {"ccamonew"});
    dvar_set(s.core, s.stats, "ccamo_name", "Marsh");
    dvar_set(s.core, s.stats, "ccamo_pattern", "7");
    dvar_set(s.core, s.stats, "ccamo_rgb1", "112233");
    run(s, {"ccamosave"});
    run(s, {"ccamoslot", "0"});
    ASSERT_FALSE(s.stats.changed);  // written
  }
  StatsStore next = stats_store_load(nullptr, path, path, true);
  const UiRecords s;
  custom_camo_table_load(s.core, next);
  const auto back = custom_camo_table_get(s.core, 300);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "Marsh");
  EXPECT_EQ(back->pattern, 7u);
  EXPECT_EQ(back->colours[0], (Rgb8{0x11, 0x22, 0x33}));
  EXPECT_EQ(stat_get(next, 219), 300);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ui::camos
