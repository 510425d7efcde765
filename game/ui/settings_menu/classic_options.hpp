#pragma once
// Harnak's own option menus rewritten, once after they are loaded, to show
// this program's settings: each settings page's option rows replaced by one
// row per entry, cloned from the menu's first row (fonts, colours, bars and
// spacing stay the menu's); a help-text area from the graphics warning; the
// voice page's meters dropped (it is the Game Folders page); the side
// column's buttons renamed and closed up, with the program's reset and back
// commands.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/ui/menu_records.hpp"

namespace ui::settings_menu {

using MenuMap = std::unordered_map<std::string, std::shared_ptr<const Menu>>;

// An item of this flag is drawn but never takes part (a decoration).
inline constexpr std::uint32_t kDecorationFlag = 0x100000;

// The number after "ui_highlight" in a hover script, -1 when there is none.
std::int32_t highlight_number(std::string_view mouse_enter);

// Rewrites the option menus in place (shared menus are copied first).
void build_classic_options_menus(MenuMap& menus);

}  // namespace ui::settings_menu
