// Attachment check items: clicking one toggles the attachment in the class
// slot's stats (one at a time for the base game's guns, several for the
// optional games'), and the item's check box shows whether it is on.
#include "game/ui/cac.hpp"

#include <gtest/gtest.h>

#include "game/ui/activation.hpp"
#include "game/ui/draw/menu_draw.hpp"
#include "game/ui/menu.hpp"

namespace ui {
namespace {

using drelk::zone::generic::Item;

struct CacFixture {
  std::shared_ptr<UiContent> content = std::make_shared<UiContent>();
  UiState state;
  CacFixture() {
    StringTable table;
    table.name = "mp/attachmenttable.csv";
    table.column_count = 11;
    // Key in column 4, row number in column 9, bit in column 10.
    for (auto [key, row, bit] : {std::tuple{"none", "0", "0"}, {"acog", "1", "2"}, {"silencer", "3", "8"}}) {
      std::vector<std::string> cells(11);
      cells[4] = key;
      cells[9] = row;
      cells[10] = bit;
      table.values.insert(table.values.end(), cells.begin(), cells.end());
      ++table.row_count;
    }
    content->string_tables["mp/attachmenttable.csv"] = table;
    auto menu = std::make_shared<Menu>();
    menu->window.name = "cac";
    for (const char* key : {"silencer", "acog", "none"}) {
      Item i;
      i.window.dynamic_flags = 4;
      i.window.rect = {100, 100, 200, 20, 0, 0};
      i.window.fore_color = {1, 1, 1, 1};
      i.item_type = 1;
      i.action = std::string("statsetusingtable 202 tablelookup mp/attachmenttable.csv 4 ") + key + " 9";
      menu->items.push_back(i);
    }
    content->menus["cac"] = menu;
    state = ui_state_new(content, {}, {});
    menu_open(state, "cac");
  }
  std::vector<std::string> boxes() {
    std::vector<draw::DrawCommand> out;
    draw::menu_draw_open_menu(state, state.open.back(), draw::screen_placement(640, 480), out);
    std::vector<std::string> names;
    for (const auto& c : out)
      if (const auto* im = std::get_if<draw::Image>(&c)) names.push_back(im->image);
    return names;
  }
  std::int32_t stat(std::int32_t i) const { return stat_get(state.stats, i); }
};

TEST(AttachmentCheckItems, ABaseGameGunTakesOneAttachment) {
  CacFixture f;
  f.state.stats.stats[201] = 5;  // a base-game gun
  ASSERT_TRUE(f.state.open.back().item_slots[0]);
  using Boxes = std::vector<std::string>;
  EXPECT_EQ(f.boxes(), (Boxes{"hud_checkbox_clear", "hud_checkbox_clear"}));  // "none" has no box

  menu_item_click(f.state, "cac", 0);
  EXPECT_EQ(f.stat(202), 3);  // the silencer's row
  EXPECT_EQ(f.stat(4201), 8);
  EXPECT_TRUE(f.state.stats.changed);
  EXPECT_EQ(f.boxes(), (Boxes{"hud_checkbox_checked", "hud_checkbox_clear"}));
  menu_item_click(f.state, "cac", 1);  // the sight replaces it
  EXPECT_EQ(f.stat(202), 1);
  EXPECT_EQ(f.boxes(), (Boxes{"hud_checkbox_clear", "hud_checkbox_checked"}));
  menu_item_click(f.state, "cac", 1);  // and a second click takes it off
  EXPECT_EQ(f.stat(202), 0);
  EXPECT_EQ(f.stat(4201), 0);
}

TEST(AttachmentCheckItems, OptionalGamesGunsTakeSeveral) {
  CacFixture f;
  f.state.stats.stats[201] = 450;
  menu_item_click(f.state, "cac", 0);
  menu_item_click(f.state, "cac", 1);
  EXPECT_EQ(f.stat(4201), 10);
  EXPECT_EQ(f.boxes(), (std::vector<std::string>{"hud_checkbox_checked", "hud_checkbox_checked"}));
  menu_item_click(f.state, "cac", 2);  // "none" empties the set
  EXPECT_EQ(f.stat(4201), 0);
  // The camo popup's guns (600 to 799) take one choice.
  f.state.stats.stats[201] = 650;
  menu_item_click(f.state, "cac", 0);
  menu_item_click(f.state, "cac", 1);
  EXPECT_EQ(f.stat(4201), 2);
}

TEST(AttachmentCheckItems, Toggles) {
  EXPECT_EQ(cac::cac_custom_class_ownerdraw(8, "GL"), 32);
  EXPECT_EQ(cac::cac_custom_class_ownerdraw(8, "laser"), 0);  // not in the table
  EXPECT_EQ(cac::cac_camo_popup_open(0, "acog"), 2);
  EXPECT_EQ(cac::cac_camo_popup_open(2, "acog"), 0);
  EXPECT_EQ(cac::cac_attachment_label(2, "silencer"), 10);
  EXPECT_EQ(cac::cac_camo_item_name(10, "silencer"), 2);
}

}  // namespace
}  // namespace ui
