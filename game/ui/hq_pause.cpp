/*
 * Copies the in-match class menu item by item, leaving out map previews, turning the first text
 * without an action into the title plus a smaller line, and rewriting known buttons by their text
 * key. The source menu is only read; each change is made on a copy.
 */
#include "game/ui/hq_pause.hpp"

#include <string>

#include "base/ascii.hpp"
#include "game/ui/camos/menu_clone.hpp"

namespace ui {
namespace {

using drelk::zone::generic::Item;
using drelk::zone::generic::Menu;

// The name is lowered first, so "MapPic" and "mappreview" both match.
bool is_map_preview(const Item& item) {
  const std::string name = base::to_ascii_lower(item.window.name);
  return name.find("map") != std::string::npos &&
         (name.find("preview") != std::string::npos || name.find("pic") != std::string::npos);
}

bool is_button(const Item& item) { return !item.action.empty(); }

}  // namespace

Menu build_hq_pause_menu(const Menu& class_menu) {
  Menu out = camos::menu_def_clone(class_menu);
  out.window.name = std::string(kHqPauseMenu);
  out.items.clear();
  bool titled = false, class_button = false;
  for (const Item& source : class_menu.items) {
    if (is_map_preview(source)) continue;
    Item item = camos::menu_item_copy(source);
    if (!titled && !is_button(item) && !item.text.empty()) {
      // The title, and the hub's line under it in smaller print.
      titled = true;
      item.text = std::string(kHqPauseTitle);
      // Copied after the title's text is set, so the line inherits its place and style; the item
      // may be moved away only once the line is finished.
      Item line = camos::menu_item_copy(item);
      line.window.name = "hq_pause_line";
      line.text = std::string(kHqPauseLine);
      // A title without a height counts as 24 high, which keeps the line from covering it. With y
      // 20 and height 30 the line lands at 50.
      line.window.rect.y += item.window.rect.h > 0 ? item.window.rect.h : 24.0f;
      line.text_scale = item.text_scale > 0 ? item.text_scale * 0.6f : 0.25f;
      out.items.push_back(std::move(item));
      out.items.push_back(std::move(line));
      continue;
    }
    if (item.text == "@MPUI_CHANGE_TEAM") {
      item.text = "Supply Drops";
      item.action = "\"play\" \"mouse_click\" ; \"close\" \"self\" ; \"open\" \"supply_drops\" ;";
    } else if (item.text == "@MPUI_CHOOSE_CLASS") {
      // Later class buttons would all turn into the same entry, so only the first is kept.
      if (class_button) continue;
      class_button = true;
      item.text = "Create a Class";
      item.action = "\"play\" \"mouse_click\" ; \"close\" \"self\" ; \"open\" \"pc_cac_popup\" ;";
    } else if (item.text == "@MENU_LEAVE_GAME") {
      item.text = "Leave Headquarters";
      item.action = "\"play\" \"mouse_click\" ; \"close\" \"self\" ; \"exec\" \"disconnect\" ;";
    }
    out.items.push_back(std::move(item));
  }
  return out;
}

std::string_view pause_menu_name(bool hub_active) { return hub_active ? kHqPauseMenu : std::string_view("class"); }

}  // namespace ui
