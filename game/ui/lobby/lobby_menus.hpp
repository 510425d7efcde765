#pragma once
// The lobby's classic menus, built whenever they open: PRIVATE MATCH (the
// settings rows, both teams' local players and bots, the invite or leave
// buttons) and CHOOSE MAP (a row per offered map), both on the frame, title
// and row look of the base game's create-a-class menu "menu_cac_assault".
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drelk/generic/menu.hpp"
#include "game/dev/dev.hpp"
#include "game/ui/draw/placement.hpp"
#include "game/ui/record_set.hpp"

namespace ui::lobby {

using drelk::zone::generic::Item;

inline constexpr draw::Colour kLobbyGold{1, 0.85f, 0.45f, 1};
inline constexpr draw::Colour kLobbyGrey{0.69f, 0.69f, 0.69f, 1};

// The template's frame under a new name and title, and its first left-hand row.
struct LobbyTemplate {
  Menu menu;
  std::vector<Item> row;
};
std::optional<LobbyTemplate> lobby_menu_from_template(const assets::ContentHandle& content, std::string_view name,
                                                      std::string_view title);

// A row's text: a static text, or the value of a setting.
struct RowText {
  std::string text;
  bool setting = false;
};
// The row prototype at `y` with the text and action; hover scripts' "ui_highlight" numbers become `index`.
std::vector<Item> lobby_template_row(std::span<const Item> row, float y, const RowText& text, std::string_view action,
                                     std::int32_t index);
// A right- and top-aligned button, 18 high.
Item lobby_button_item(float x, float y, float w, std::string text, std::string action, const draw::Colour& colour);
// `"play" "mouse_click" ; ` then each command followed by " ; ".
std::string click_script_from_cmds(std::span<const std::string> commands);
// `"uiScript" ` and the words joined by single blanks.
std::string lobby_command(std::string_view words);

// A local player's device as the lobby names it: "Any Controller", the
// connected device's name, or "Disconnected".
std::string lobby_device_label(std::span<const ConnectedDevice> connected, const LocalDevice& device);

// CHOOSE MAP's row height and text scale for a number of maps.
std::pair<float, float> choose_map_rows(std::size_t maps);

Menu build_private_match_menu(const LobbyState& lobby_state, const LocalMenus& local, LobbyTemplate t);
Menu build_choose_map_menu(MenuCore& core, StatsStore& stats, LobbyState& lobby, LobbyTemplate t);
// The same over the map list `maps` (a missing map's row says "(not installed)").
Menu build_choose_map_menu(MenuCore& core, StatsStore& stats, LobbyState& lobby, LobbyTemplate t,
                           std::span<const dev::MapEntry> maps);
// "private_match" (its settings published first) and "private_match_maps"
// built from the template; none for other names or without the template.
std::optional<Menu> build_private_match_maps_menu(MenuRecords state, std::string_view name);

}  // namespace ui::lobby
