// The classic custom camo list and editor as built from a small challenges
// template: which slot is selected, which action buttons show and where,
// the editor's rows for the pattern and colour count, its name field and
// swatches, the rebuild when the pattern turns Solid, and the screens
// driven end to end by their commands.
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/camo_screens.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/ui/activation.hpp"
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/camos/screens_test_support.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::camos {
namespace {

using namespace testing_support;


// The buttons of a built menu: (text, y) in item order.
std::vector<std::pair<std::string, float>> buttons(const Menu& m) {
  // The clone names only the button itself combat_row_N, so the other items copied with it are
  // left out.
  std::vector<std::pair<std::string, float>> out;
  for (const Item& i : m.items)
    if (i.window.name.starts_with("combat_row_")) out.emplace_back(i.text, i.window.rect.y);
  return out;
}
// Points into m, which has to outlive the result.
const Item* named(const Menu& m, std::string_view name) {
  for (const Item& i : m.items)
    if (i.window.name == name) return &i;
  return nullptr;
}

TEST(CamoScreens, OnlyTheTwoNamesAreBuilt) {
  UiRecords s = screens_state();
  EXPECT_TRUE(build_custom_camo_menus(s.core, s.stats, s.content.content, "tarnwick_camo_picker"));
  EXPECT_TRUE(build_custom_camo_menus(s.core, s.stats, s.content.content, "tarnwick_camo_editor"));
  EXPECT_FALSE(build_custom_camo_menus(s.core, s.stats, s.content.content, "tarnwick_reticle"));
  EXPECT_FALSE(build_custom_camo_menus(s.core, s.stats, s.content.content, "menu_challenges"));
}

TEST(CamoScreens, PickerSlotsAndActions) {
  struct Case {
    std::int32_t camo;             // the class weapon's camo (stat 209)
    std::optional<std::uint32_t> filled;  // a saved slot
    // Opening selects the worn slot, so 304 gives 4; the other camos here give 0.
    std::uint32_t slot;            // ccamo_slot after ccamoOpen
    std::vector<std::pair<std::string, float>> actions;
  };
  // In turn: a worn custom camo whose slot is filled; nothing worn or saved; and camo 2, outside
  // 300 to 308, with slot 0 filled, which gives Edit and Delete but no Remove.
  const Case cases[] = {
      {304, 4, 4, {{"Create New", 238}, {"Edit Camo", 262}, {"Delete Camo", 286}, {"Remove Camo", 310}}},
      {0, std::nullopt, 0, {{"Create New", 238}}},
      {2, 0, 0, {{"Create New", 238}, {"Edit Camo", 262}, {"Delete Camo", 286}}},
  };
  for (const auto& c : cases) {
    UiRecords s = screens_state();
    s.stats.stats[201] = 25;
    s.stats.stats[209] = c.camo;
    // Stored before ccamoOpen, because the labels are made while the menu is built.
    if (c.filled) {
      CustomCamo camo = custom_camo_default(*c.filled);
      camo.name = "Marsh";
      custom_camo_table_store(s.core, 300 + static_cast<std::int32_t>(*c.filled), camo);
    }
    ccamo_command(s, std::vector<std::string>{"ccamoOpen", "201"});
    ASSERT_EQ(s.core.open.back().name, "tarnwick_camo_picker");
    EXPECT_EQ(ccamo_slot(s.core), c.slot);
    const Menu& m = *s.core.open.back().menu;
    const auto b = buttons(m);
    // The exact count shows that no extra action is there, and guards the indexing below.
    ASSERT_EQ(b.size(), 8 + c.actions.size()) << c.camo;
    for (std::uint32_t i = 0; i < 8; ++i) {
      // An unset filled never equals a number, so that case expects eight empty labels.
      const std::string label = c.filled == i ? fmt::format("{}. Marsh", i + 1) : fmt::format("{}. Empty Slot", i + 1);
      EXPECT_EQ(b[i], (std::pair{label, 34 + 24.0f * i}));
      const Item* slot = named(m, fmt::format("combat_row_{}", i + 1));
      ASSERT_TRUE(slot);
      // The item name counts from 1 and the command from 0: combat_row_5 runs ccamoSlot 4.
      EXPECT_NE(slot->action.find(fmt::format("ccamoSlot {}", i)), std::string::npos);
      // Only the end is compared, because the slot script is added behind the clone's own focus
      // script, which sets ui_highlight.
      EXPECT_TRUE(slot->on_focus.ends_with(fmt::format(" \"execnow\" \"set ccamo_slot {}\" ;", i)));
      // Selected (its highlight always shown, the disabled colour) only for the camo worn.
      const bool selected = c.camo == static_cast<std::int32_t>(300 + i);
      // Both ways are checked: the worn slot must have the template's disable_color and the others
      // must not.
      EXPECT_EQ(slot->window.fore_color == s.content.content->menus.at("menu_challenges")->disable_color, selected)
          << i;
    }
    for (std::size_t k = 0; k < c.actions.size(); ++k) EXPECT_EQ(b[8 + k], c.actions[k]);
  }
}

TEST(CamoScreens, EditorRows) {
  struct Case {
    const char *pattern, *count;
    std::vector<std::string> labels;
  };
  // Pattern "8" is Solid and drops the count row whatever the count says. The count is an index
  // into 2, 3, 4, so "1" gives three colours; an empty one also gives three, and "7", past the
  // end, gives four.
  const Case cases[] = {
      {"6", "1", {"Pattern:", "Colours:", "Colour 1:", "Colour 2:", "Colour 3:", "Scale:", "Rotation:", "Finish:"}},
      {"8", "2", {"Pattern:", "Colour 1:", "Scale:", "Rotation:", "Finish:"}},
      {"0", "", {"Pattern:", "Colours:", "Colour 1:", "Colour 2:", "Colour 3:", "Scale:", "Rotation:", "Finish:"}},
      {"0", "7", {"Pattern:", "Colours:", "Colour 1:", "Colour 2:", "Colour 3:", "Colour 4:", "Scale:", "Rotation:",
                  "Finish:"}},
  };
  for (const auto& c : cases) {
    UiRecords s = screens_state();
    dvar_set(s.core, s.stats, "ccamo_pattern", c.pattern);
    dvar_set(s.core, s.stats, "ccamo_count", c.count);
    const Menu m = *build_custom_camo_menus(s.core, s.stats, s.content.content, "tarnwick_camo_editor");
    std::vector<std::string> labels;
    for (const Item& i : m.items)
      if (i.item_type == 12) {
        // labels.size() is the index of this row, as its label is added only after the check.
        EXPECT_FLOAT_EQ(i.window.rect.y, 34 + 24.0f * labels.size());
        EXPECT_NE(i.action.find("ccamoDraft"), std::string::npos);
        labels.push_back(i.text);
      }
    EXPECT_EQ(labels, c.labels) << c.pattern << " " << c.count;
    // The name field moves with the rows: eight rows put it at 226, with Save at 262 and Cancel at
    // 286, while their numbers 15 to 17 stay the same.
    const float name_y = 34 + 24.0f * labels.size();
    const Item* name = named(m, "combat_row_15");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->item_type, 4);
    EXPECT_EQ(name->dvar, "ccamo_name");
    EXPECT_TRUE(name->action.empty());
    EXPECT_EQ(name->on_accept, "\"uiScript\" \"ccamoDraft\" ;");
    EXPECT_FLOAT_EQ(name->window.rect.y, name_y);
    EXPECT_FLOAT_EQ(named(m, "combat_row_16")->window.rect.y, name_y + 36);
    EXPECT_FLOAT_EQ(named(m, "combat_row_17")->window.rect.y, name_y + 60);
  }
  UiRecords s = screens_state();
  const Menu m = *build_custom_camo_menus(s.core, s.stats, s.content.content, "tarnwick_camo_editor");
  // Row 3 is Colour 1 here, because the default pattern is not Solid and so has a Colours row
  // before it.
  const Item* colour = named(m, "combat_row_3");
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->dvar, "ccamo_color1");
  // dvar_list holds the shown names and dvar_str the values stored for them: the last of the 24
  // colours is stored as "23", which matches the swatch numbers 0 to 23.
  EXPECT_EQ(std::get<drelk::zone::generic::Multi>(colour->type_data).dvar_list.size(), 24u);
  EXPECT_EQ(std::get<drelk::zone::generic::Multi>(colour->type_data).dvar_str[23], "23");
  EXPECT_TRUE(colour->on_focus.ends_with(" \"execnow\" \"set ccamo_active 1\" ;"));
  // 24 swatches, twelve a row, after the frame.
  std::vector<const Item*> swatches;
  for (const Item& i : m.items)
    if (i.action.find("ccamoSwatch") != std::string::npos) swatches.push_back(&i);
  ASSERT_EQ(swatches.size(), 24u);
  // Swatch 13 is the second in the second row, so it tests both steps: x is about -342.43 and y
  // about 364.14. The closing " ;" makes the number match to its end.
  EXPECT_NE(swatches[13]->action.find("ccamoSwatch 13 ;"), std::string::npos);
  EXPECT_FLOAT_EQ(swatches[13]->window.rect.x, -386 + (18 + 32) * 0.87142855f);
  EXPECT_FLOAT_EQ(swatches[13]->window.rect.y, 338 + 30 * 0.87142855f);
  EXPECT_EQ(swatches[13]->window.rect.horz_align, 3);
  EXPECT_TRUE(swatches[13]->text.empty() && swatches[13]->window.name.empty());
}

TEST(CamoScreens, SolidRebuildsTheEditorKeepingTheFocusedRow) {
  UiRecords s = screens_state();
  ccamo_load_slot_into_draft(s, 2, true);
  ASSERT_EQ(s.core.open.back().name, "tarnwick_camo_editor");
  const auto& items = s.core.open.back().menu->items;
  // The index is kept, as it can name the row both before and after the rebuild. A missing row
  // would give items.size(), which the next check catches.
  const auto at = static_cast<std::uint64_t>(
      std::find_if(items.begin(), items.end(), [](const Item& i) { return i.dvar == "ccamo_pattern"; }) - items.begin());
  ASSERT_LT(at, items.size());
  menu_focus_item(s, std::pair{std::string("tarnwick_camo_editor"), at});
  // A copy, since the step below replaces the open menu that items refers to.
  const Item pattern = items[at];
  // Solid is pattern 8, so one step forward from 7 reaches it.
  dvar_set(s.core, s.stats, "ccamo_pattern", "7");
  ASSERT_TRUE(ccamo_cycle_choice(s, pattern, 1));  // Tiger Stripes to Solid
  const Menu& m = *s.core.open.back().menu;
  std::size_t colour_rows = 0;
  for (const Item& i : m.items) colour_rows += i.dvar.starts_with("ccamo_color");
  EXPECT_EQ(colour_rows, 1u);
  EXPECT_FALSE(std::any_of(m.items.begin(), m.items.end(), [](const Item& i) { return i.text == "Colours:"; }));
  // Pattern comes before the rows that vanish, so keeping the focus means keeping the same index.
  EXPECT_EQ(s.core.focus_item, at);
  // 308 is where the draft is kept; it has the new pattern although nothing was saved.
  EXPECT_EQ(custom_camo_table_get(s.core, 308)->pattern, 8u);
}

TEST(CamoScreens, DesignSaveAndEquipThroughTheButtons) {
  UiRecords s = screens_state();
  s.stats.stats[201] = 25;
  ccamo_command(s, std::vector<std::string>{"ccamoOpen", "201"});
  auto click = [&](std::string_view text) {
    // A copy, because the click can close or replace the open menu while its name is in use.
    const OpenMenu top = s.core.open.back();
    // Clicks the first match that is not type 0; false means that the current screen has no such
    // button.
    for (std::size_t i = 0; i < top.menu->items.size(); ++i)
      if (top.menu->items[i].text == text && top.menu->items[i].item_type != 0) {
        menu_item_click(s, top.name, i);
        return true;
      }
    return false;
  };
  ASSERT_TRUE(click("3. Empty Slot"));  // an empty slot opens the editor on its default
  ASSERT_EQ(s.core.open.back().name, "tarnwick_camo_editor");
  ASSERT_TRUE(click("Pattern:"));  // Blobs to Tiger Stripes
  // Sets the field's dvar directly in place of typing.
  dvar_set(s.core, s.stats, "ccamo_name", "Reed");
  ASSERT_TRUE(click("Save Camo"));
  ASSERT_EQ(s.core.open.back().name, "tarnwick_camo_picker");
  // Row 3 is slot index 2, so its id is 302 and its dvar ends in _2.
  ASSERT_TRUE(custom_camo_table_get(s.core, 302));
  EXPECT_EQ(custom_camo_table_get(s.core, 302)->pattern, 7u);
  EXPECT_EQ(dvar_get(s.core, "tarnwick_ccamo_2"), custom_camo_to_text(*custom_camo_table_get(s.core, 302)));
  // Finding "3. Reed" also shows that the list was rebuilt with the new name.
  ASSERT_TRUE(click("3. Reed"));  // a saved slot is equipped and the list closes
  EXPECT_EQ(stat_get(s.stats, 209), 302);
  EXPECT_TRUE(s.core.open.empty());
}

// The reticle editor: three choice rows on the reticle settings, the save
// and reset buttons, the frame and Escape leaving without storing; a loaded
// menu of the name is kept, another name builds nothing; and the camo
// popup's reticle row opens it although no zone holds such a menu.
TEST(ReticleScreen, RowsButtonsAndOpening) {
  UiRecords s = screens_state();
  EXPECT_FALSE(reticle_menu_build(nullptr, s.content.content, "tarnwick_camo_picker"));
  // An empty menu is enough: the comparison is of pointers, so the same object must come back.
  auto loaded = std::make_shared<const Menu>();
  EXPECT_EQ(reticle_menu_build(loaded, s.content.content, "tarnwick_reticle"), loaded);
  const auto built = reticle_menu_build(nullptr, s.content.content, "tarnwick_reticle");
  ASSERT_TRUE(built);
  const Menu& m = *built;
  EXPECT_EQ(m.window.name, "tarnwick_reticle");
  EXPECT_EQ(m.on_esc, "\"play\" \"mouse_click\" ; \"uiScript\" creticleBack ;");
  struct Row {
    const char* name;
    const char* setting;
    std::size_t choices;
    const char* last;
  };
  // The choice count together with the last label catches a list that was cut short or swapped
  // with another.
  const Row rows[] = {{"combat_row_1", "ccamo_ret_shape", 7, "T"},
                      {"combat_row_2", "ccamo_ret_colour", 8, "Orange"},
                      {"combat_row_3", "ccamo_ret_size", 3, "Large"}};
  for (std::size_t r = 0; r < 3; ++r) {
    const Item* row = named(m, rows[r].name);
    ASSERT_TRUE(row) << rows[r].name;
    EXPECT_EQ(row->item_type, 12);
    EXPECT_EQ(row->dvar, rows[r].setting);
    EXPECT_FLOAT_EQ(row->window.rect.y, 34 + 24.0f * r);
    const auto& multi = std::get<drelk::zone::generic::Multi>(row->type_data);
    ASSERT_EQ(multi.dvar_list.size(), rows[r].choices);
    EXPECT_EQ(multi.dvar_list.back(), rows[r].last);
  }
  const Item* save = named(m, "combat_row_10");
  const Item* reset = named(m, "combat_row_11");
  ASSERT_TRUE(save && reset);
  EXPECT_FLOAT_EQ(save->window.rect.y, 118);
  EXPECT_NE(save->action.find("creticleSave"), std::string::npos);
  EXPECT_FLOAT_EQ(reset->window.rect.y, 142);
  EXPECT_NE(reset->action.find("creticleReset"), std::string::npos);

  s.stats.stats[201] = 25;
  reticle_command(s, std::vector<std::string>{"creticleopen", "201"});
  ASSERT_FALSE(s.core.open.empty());
  EXPECT_EQ(s.core.open.back().name, "tarnwick_reticle");
  ASSERT_TRUE(s.core.open.back().menu);
  // combat_row_10 is the save button, which an empty loaded menu would lack.
  EXPECT_TRUE(named(*s.core.open.back().menu, "combat_row_10"));
}

}  // namespace
}  // namespace ui::camos
