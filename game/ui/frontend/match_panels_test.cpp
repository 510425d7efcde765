// The side panels of the in-match menus: the item texts and team emblems
// they read from the open menu, a weapon's chips and how they wrap, and the
// match panel's campaign form.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/match_panels.hpp"

#include <gtest/gtest.h>

#include <map>

#include "base/ascii.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::frontend {
namespace {

using drelk::zone::generic::ExprInt;
using drelk::zone::generic::ExprOp;
using drelk::zone::generic::ExprString;
using testing_support::drew_letters;
using testing_support::fixed_font_state;
using testing_support::joined_letters;
using testing_support::image_count;

// Bit 4 of dynamic_flags is the shown bit: entry_of copies it into item_visible, so an item built
// with shown = false is hidden without any expression.
Item text_item(std::string name, std::string text, bool shown = true) {
  Item i;
  i.window.name = std::move(name);
  i.text = std::move(text);
  i.window.dynamic_flags = shown ? 4 : 0;
  return i;
}
// The menu record carries the window name "next_match|class" while the entry keeps the plain name
// "class". item_visible gets one entry per item in the same order, so an index means the same item
// in both lists.
OpenMenu entry_of(std::vector<Item> items) {
  auto menu = std::make_shared<Menu>();
  menu->window.name = "next_match|class";
  menu->items = std::move(items);
  OpenMenu e;
  e.name = "class";
  for (const Item& i : menu->items) e.item_visible.push_back((i.window.dynamic_flags & 4) != 0);
  // Moved last, because the loop above still reads the items through menu.
  e.menu = std::move(menu);
  return e;
}

TEST(MatchPanels, ItemTextIsTheFirstShownItemOfTheName) {
  const UiRecords ui = fixed_font_state();
  Item hidden_by_exp = text_item("m_gamedesc", "By expression");
  // The shown bit is set on this item, so the expression's 0 alone has to hide it; a lookup that
  // read only item_visible would return "By expression".
  hidden_by_exp.visible_exp = {ExprInt{0}};
  struct Case {
    std::vector<Item> items;
    // The expected text. nullopt also covers a text of two spaces, a name that differs only in
    // case and a menu with no items.
    std::optional<std::string> text;
  } cases[] = {
      {{text_item("m_gamedesc", "First", false), text_item("m_gamedesc", "Second")}, "Second"},
      {{hidden_by_exp, text_item("m_gamedesc", "Second")}, "Second"},
      // The first shown one is empty: nothing, even though a later one has text.
      {{text_item("m_gamedesc", "  "), text_item("m_gamedesc", "Later")}, std::nullopt},
      {{text_item("M_gamedesc", "Case")}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& k : cases)
    EXPECT_EQ(next_item_text(ui.core, ui.stats, ui.content.content, ui.browser, entry_of(k.items), "m_gamedesc"),
              k.text);
  // The item carries both a literal and an expression, and the expression's value has to win.
  Item expr = text_item("m_gametype", "literal");
  expr.text_exp = {ExprOp{16}, ExprString{"Evaluated"}, ExprOp{1}};
  EXPECT_EQ(next_item_text(ui.core, ui.stats, ui.content.content, ui.browser, entry_of({expr}), "m_gametype"),
            "Evaluated");
}

// The built-in emblem is tried before the item's image, yet either is given only for a team that
// an "m_faction" item names.
TEST(MatchPanels, TeamEmblems) {
  const UiRecords ui = fixed_font_state();
  // A nullopt background leaves the item without an image, so "Nobody" is found by name and still
  // yields no emblem.
  auto faction = [](std::string text, std::optional<std::string> background) {
    Item i = text_item("m_faction", std::move(text));
    i.window.background = std::move(background);
    return i;
  };
  // This item has two image sources: the material expression has to win, or the result would be
  // "ignored_background".
  Item by_material = faction("Rangers", "ignored_background");
  by_material.material_exp = {ExprOp{16}, ExprString{"faction_128_rangers"}, ExprOp{1}};
  // "Opfor" is the text of an item called "other", so a search by text alone would find it by
  // mistake.
  const std::vector<Item> items = {faction("Marines", "menu_background"), faction("Militia", "faction_militia"),
                                   faction("Nobody", std::nullopt), by_material, text_item("other", "Opfor")};
  struct Case {
    const char* team;
    std::optional<std::string> emblem;
  } cases[] = {
      {"marines", "faction_128_usmc"},  // the built-in emblem wins over the item's image
      {"MILITIA", "faction_militia"},
      {"Rangers", "faction_128_rangers"},
      {"Nobody", std::nullopt},
      {"Opfor", std::nullopt},  // no "m_faction" item of that name
  };
  for (const Case& k : cases)
    EXPECT_EQ(team_emblem_for_name(ui.core, ui.stats, ui.content.content, items, k.team), k.emblem) << k.team;
}

// Non-empty pieces after the colon become chips and the camo chip comes last. So "m4:acog+" with
// camo 303 gives acog and Custom Camo, with no blank chip for the trailing plus.
TEST(MatchPanels, WeaponChips) {
  const UiRecords ui = fixed_font_state();
  struct Case {
    std::string spec;
    std::uint32_t camo;
    std::vector<Chip> chips;
  } cases[] = {
      {"m4:gl+irlaser", 0, {{"gl", false}, {"IR Laser", false}}},
      {"m4:gl+irlaser", 2, {{"gl", false}, {"IR Laser", false}, {"Woodland", true}}},
      {"m4:acog+", 303, {{"acog", false}, {"Custom Camo", true}}},
      {"m4", 150, {{"Camo", true}}},
      {"m4:", 0, {}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(next_weapon_attachment_chips(ui.content.content, {k.spec, "M4", k.camo, std::nullopt}), k.chips)
        << k.spec << " " << k.camo;
  // Several of these numbers sit on either side of a change of label: 299 still gets the general
  // "Camo" while 300 gets "Custom Camo", and 200 and 201 have names of their own.
  for (auto [camo, label] : {std::pair<std::uint32_t, const char*>{1, "Desert"}, {6, "Gold"}, {200, "Platinum"},
                             {201, "Diamond"}, {299, "Camo"}, {300, "Custom Camo"}})
    EXPECT_EQ(camo_chip_label(camo), std::optional<std::string_view>(label)) << camo;
  // 0 means no camo, which is why the chip lists above have no camo chip for it.
  EXPECT_EQ(camo_chip_label(0), std::nullopt);
}

// A row is 32 high and rows are 8 apart, so two rows take 32 + 8 + 32 = 72. An empty list takes no
// height.
TEST(MatchPanels, ChipsWrapAtTheRightLimit) {
  UiRecords ui = fixed_font_state();
  std::vector<draw::DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
  const std::vector<Chip> three = {{"aaaa", false}, {"bbbb", false}, {"cccc", true}};
  // A chip is as wide as its text plus 24. The width measured for "aaaa" stands for all three
  // labels, which holds only while the font gives their letters equal widths.
  const float w = next_text_size(c, {18, 0.02f, 0, false}, "aaaa") + 24;
  EXPECT_FLOAT_EQ(next_draw_attachment_chips(c, 0, 0, 1000, {}), 0);
  // Three chips and two gaps of 8 need 3 * w + 16; the extra 1 keeps float rounding from pushing
  // the last chip down.
  EXPECT_FLOAT_EQ(next_draw_attachment_chips(c, 0, 0, 3 * w + 16 + 1, three), 32);
  // There is room for two chips and one gap, so the third starts a second row.
  EXPECT_FLOAT_EQ(next_draw_attachment_chips(c, 0, 0, 2 * w + 8 + 1, three), 72);
  // A first chip wider than the whole limit stays on the first row.
  EXPECT_FLOAT_EQ(next_draw_attachment_chips(c, 0, 0, 1, {{"wide", false}}), 32);
}

TEST(MatchPanels, MatchPanelInAndOutOfACampaignMission) {
  UiRecords ui = fixed_font_state();
  // The map image is found through this dvar, as "compass_map_" followed by its value; the "Drill
  // Yard" passed below is the display text.
  dvar_set(ui.core, ui.stats, "mapname", "mp_drillyard");
  const OpenMenu e = entry_of({text_item("m_gamedesc", "Kill the other team."), text_item("m_faction", "Marines")});
  struct Case {
    bool campaign;
    // The team comes from this argument: with nullopt no team is drawn, even though the menu has
    // an "m_faction" item.
    std::optional<std::string_view> team;
    std::vector<std::string> drawn, absent;
    std::size_t map_images, emblems;
  } cases[] = {
      {false, "Marines", {"GAMETYPE", "Killtheotherteam.", "YOURTEAM", "DRILLYARD"}, {"MISSION"}, 1, 1},
      {false, std::nullopt, {"GAMETYPE"}, {"YOURTEAM"}, 1, 0},
      {true, std::nullopt, {"MISSION"}, {"Killtheotherteam.", "GAMETYPE"}, 0, 0},
  };
  for (const Case& k : cases) {
    std::vector<draw::DrawCommand> list;
    NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
    // show_map keeps its default of true, so the map is missing in the mission case because of the
    // campaign flag.
    next_draw_match_panel(c, ui.core, ui.stats, ui.content.content, ui.browser, e, "Team Deathmatch", "Drill Yard",
                          k.team, k.campaign);
    const std::string letters = joined_letters(list);
    for (const auto& t : k.drawn) EXPECT_TRUE(drew_letters(letters, t)) << t;
    for (const auto& t : k.absent) EXPECT_FALSE(drew_letters(letters, t)) << t;
    EXPECT_EQ(image_count(list, "compass_map_mp_drillyard"), k.map_images) << k.campaign;
    EXPECT_EQ(image_count(list, "faction_128_usmc"), k.emblems);
  }
}

// Every mode's name stands clear of the map box (canvas x 1400 on).
TEST(MatchPanels, ALongModeNameStaysLeftOfTheMapBox) {
  UiRecords ui = fixed_font_state();
  dvar_set(ui.core, ui.stats, "mapname", "mp_drillyard");
  const OpenMenu e = entry_of({text_item("m_gamedesc", "Plant the bomb.")});
  for (const char* mode : {"Team Deathmatch", "Search and Destroy", "Headquarters", "Free-for-all"}) {
    std::vector<draw::DrawCommand> list;
    NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
    next_draw_match_panel(c, ui.core, ui.stats, ui.content.content, ui.browser, e, mode, "Drill Yard", std::nullopt,
                          false);
    // The panel writes the mode's name in capitals as one text box, so whole strings are compared.
    const std::string upper = base::to_ascii_upper(mode);
    bool seen = false;
    for (const auto& d : list)
      if (const auto* box = std::get_if<draw::TextBox>(&d); box && box->text == upper) {
        seen = true;
        EXPECT_LE(box->x + box->w, 1400.0f) << mode << " runs into the map box";
      }
    // Without this check the test would pass when no box matched, since the limit is tested only
    // inside the match.
    EXPECT_TRUE(seen) << mode;
  }
}

// The class panel's perk tiles: every perk slot of the class in its place,
// an empty one labelled too and naming nothing, then the special grenade.
TEST(MatchPanels, ClassPanelTilesEveryPerkSlotInItsPlace) {
  // The first cell of a row is the number a stat refers to and the last its reference name. Row
  // 160 is there to catch a slip: an empty slot looked up by an empty name would match it and draw
  // "Nameless".
  auto content = std::make_shared<UiContent>();
  content->string_tables["mp/statstable.csv"] = testing::drelk::string_table_rows(
      5, {{"0", "", "", "", "none"},
          {"30", "", "weapon_assault", "", "ak47"},
          {"150", "", "", "", "specialty_bulletdamage"},
          {"151", "", "", "", "specialty_fastreload"},
          {"152", "", "", "", "flash_grenade"},
          {"160", "", "", "EMPTY_NAME", ""}});  // a row whose name cell is empty
  content->localized["EMPTY_NAME"] = "Nameless";
  UiRecords ui = fixed_font_state(content);
  // 30 is the number of the ak47 row. It stays set for both cases, as the loop erases only stats
  // 205 to 208.
  ui.stats.stats[201] = 30;
  struct Case {
    const char* name;
    // Stats 205 to 207 are perks 1 to 3 and 208 is the special grenade. The first case leaves 205
    // unset and still expects the PERK1 label.
    std::map<std::int32_t, std::int32_t> perks;  // stat -> stats table number
    std::vector<std::string> labels, absent;
  };
  const Case cases[] = {
      {"perk 1 empty", {{206, 150}, {207, 151}, {208, 152}}, {"PERK1", "PERK2", "PERK3", "SPECIALGRENADE"}, {"Nameless"}},
      {"only perk 3", {{207, 151}}, {"PERK1", "PERK2", "PERK3"}, {"SPECIALGRENADE", "Nameless"}},
  };
  for (const Case& c : cases) {
    // The cases share one stats store: without the erase, 208 from the first case would remain in
    // the second, which expects no SPECIALGRENADE.
    for (std::int32_t stat : {205, 206, 207, 208}) ui.stats.stats.erase(stat);
    for (auto [stat, v] : c.perks) ui.stats.stats[stat] = v;
    std::vector<draw::DrawCommand> list;
    NextCanvas canvas = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
    next_draw_class_panel(canvas, {826, 192, 998, 780}, "custom1", "Custom class", 200);
    const std::string letters = joined_letters(list);
    for (const auto& t : c.labels) EXPECT_TRUE(drew_letters(letters, t)) << c.name << ": " << t;
    for (const auto& t : c.absent) EXPECT_FALSE(drew_letters(letters, t)) << c.name << ": " << t;
    // Perk 3 is set in both cases; its name may be drawn in readable form or as the raw reference.
    EXPECT_TRUE(drew_letters(letters, "Fastreload") || drew_letters(letters, "specialty_fastreload")) << c.name;
  }
}

}  // namespace
}  // namespace ui::frontend
