#pragma once
// The base game's main menu made the program's: its create-server button
// becomes "Private Match" and rows in the same style are added above it for
// the headquarters hub and, with the test features on, the campaign. Also
// two small keys of the create-a-class pop-ups.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/ui/menu_records.hpp"

namespace ui {

// The first campaign mission's title and map key, for its main-menu row,
// and its first objective's text (empty without one), for its preview.
struct FirstMission {
  std::string title, map;
  std::string objective{};
};
// The first row of the installed campaign's mission table; none without one.
std::optional<FirstMission> first_campaign_mission();

// The rewritten copy; none when the menu has no button whose action holds
// "createserver" in double quotes. `first_mission` adds its row (with the
// campaign's) only when the test features are on.
std::optional<Menu> main_menu_add_entries(const Menu& menu, bool test_features,
                                          const std::optional<FirstMission>& first_mission);

// "boltaction" 0, "rifle" 1, "smg" 2, "shotgun" 3, "lmg" 4, "pistol" 5, else 255.
std::uint8_t weapon_class_index(std::string_view word);
// "ulkor|a|b|n|c".
std::string ui_pipe_key(std::string_view a, std::string_view b, std::int32_t n, std::string_view c);

}  // namespace ui
