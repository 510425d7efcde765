#pragma once
// The front end's settings: ten pages, each a menu "next_settings|" and the
// page's name, built from the base game's option menu of that name: a
// sidebar of page buttons with a reset row, one row per shown setting of the
// page and Back. Q and E (or the pad's shoulders) flip through the pages.
// The painter draws the page from those items, the settings' values and the
// key-capture slot.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/settings/settings.hpp"
#include "game/ui/draw/placement.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace eng {
class World;
}

namespace ui::frontend::settings {

using ::settings::SettingEntry;
using ::settings::SettingsPage;
using drelk::zone::generic::Item;

inline constexpr std::string_view kMenuPrefix = "next_settings|";

// The page for one of the ten page menu names (exact, lower case); none otherwise.
const SettingsPage* settings_page_by_menu(std::string_view name);
// Whether the page is one of the five Controls pages.
bool settings_page_is_controls(std::string_view name);

struct SidebarHeader {
  float y = 0;
  std::string_view label;
  friend bool operator==(const SidebarHeader&, const SidebarHeader&) = default;
};
struct SidebarRow {
  std::string_view name;
  NextRect rect;
  friend bool operator==(const SidebarRow&, const SidebarRow&) = default;
};
struct SidebarLayout {
  std::vector<SidebarHeader> headers;
  std::vector<SidebarRow> rows;
};
SidebarLayout settings_sidebar_layout(bool controls_page);

// Whether a rebaked map lighting exists (in the bake cache, else beside the program).
bool rebaked_lighting_exists();
// The page's shown entries, in table order ("r_lighting" never, "r_lightmaps" only with rebaked lighting).
std::vector<const SettingEntry*> settings_visible_entries(const SettingsPage& page,
                                                         bool rebaked_lighting = rebaked_lighting_exists());

// The pitch of the setting rows for n of them: 648 / n (648 for none), at most 54.
float settings_row_pitch(std::size_t n);

Item next_button_item(const NextRect& rect, std::string_view name, std::string_view label, std::string_view action);

// The Game page's last row: the player's name (the profile's setting
// tarnwick_player_name, at most 16 characters), an edit field typed in
// place, the name the lobby, the scoreboard and the kill feed show.
inline constexpr std::string_view kPlayerNameLabel = "Player Name";
inline constexpr std::string_view kPlayerNameSetting = "tarnwick_player_name";
bool settings_page_has_name_row(std::string_view name);

// The page menu from the base game's menu of that name; an unchanged copy for other names.
Menu build_next_settings_menu(const Menu& template_menu, std::string_view name, bool rebaked_lighting);
Menu build_next_settings_menu(const Menu& template_menu, std::string_view name);

// The page `step` pages away in the ring of ten (Options pages, then Controls pages).
std::string_view settings_page_step(std::string_view page, int step);

// The item a freshly opened page menu focuses: "set_0" after a page switch
// (`page_switched`, the UI state's flag, which it clears), else the page's
// own sidebar row; none when absent.
std::optional<std::size_t> settings_initial_focus(const Menu& menu, std::string_view page, bool& page_switched);

// Whether a mouse click at window x on a setting row of a page menu (the
// menu's own name) lands on the row's back arrow: the "<" left of a toggle's
// or choice's value, which steps the value back where the rest of the row
// steps it on.
bool settings_row_click_steps_back(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                                   std::string_view menu_name, const Item& row, float window_x);

// Per frame: Q / left shoulder back a page, E / right shoulder on.
void settings_page_switch(eng::World& world);

// The help text of a page or reset row name; empty for other names.
std::string_view settings_page_help(std::string_view name);
struct PageIcon {
  std::string_view atlas;
  std::uint32_t index = 0;
  friend bool operator==(const PageIcon&, const PageIcon&) = default;
};
std::optional<PageIcon> settings_page_icon(std::string_view name);

// What a setting row shows in its value column.
struct ChoiceView {
  std::size_t chosen = 0;
  std::string_view label;
  std::size_t count = 0;
};
ChoiceView settings_choice_view(const SettingEntry& entry, std::string_view value);
float settings_slider_fraction(const SettingEntry& entry, std::string_view value);
// The accept prompt's label for the focused item's entry (none focused or not a setting row: "Select").
std::string_view settings_accept_label(const SettingEntry* focused_entry);

// Paints a "next_settings|" page menu; nothing for other menus.
void draw_next_settings(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                        const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list);

}  // namespace ui::frontend::settings
