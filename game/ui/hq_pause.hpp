#pragma once
// The headquarters hub's pause menu "hq_pause", made from the base game's
// in-match menu "class": its map preview goes, its title and buttons speak
// of the hub (supply drops, class editing, leaving the hub).
#include <optional>
#include <string_view>

#include "drelk/generic/menu.hpp"

namespace ui {

inline constexpr std::string_view kHqPauseMenu = "hq_pause";
inline constexpr std::string_view kHqPauseTitle = "Headquarters";
inline constexpr std::string_view kHqPauseLine = "Make classes, open supply drops, and get ready for the next game.";

drelk::zone::generic::Menu build_hq_pause_menu(const drelk::zone::generic::Menu& class_menu);

// The in-match menu a pause (or a settings page's way back) opens.
std::string_view pause_menu_name(bool hub_active);

}  // namespace ui
