#pragma once
// The menus and the setting store: what the menus (their pages, scripts and
// console commands) set in UiState goes out as set messages before the
// settings apply them, and what others set (a run, the environment's
// overrides) comes back into UiState after, so both hold the same texts.
#include <string>
#include <unordered_map>

namespace eng {
class App;
class World;
}  // namespace eng

namespace ui {

// Resource: the texts the menus and the setting store last agreed on
// (lower-cased names); a UiState text that differs from it was set in the
// menus, a store text that differs from it was set elsewhere.
struct MenuSettingsAgreed {
  std::unordered_map<std::string, std::string> values;
  bool sent = false;  // UiState's first texts (the player's file) went out
};

// PreUpdate system: every UiState text that differs from the agreed one sent
// as a set, in a frame UiState was added or changed (the first time as read
// from the file, after that as set in the menus).
void send_menu_sets(eng::World& world);
// PreUpdate system: every store text set elsewhere put in UiState as the
// menus set it, in a frame the store changed.
void take_setting_sets(eng::World& world);
// Adds the two systems round the settings' apply.
void menu_store_register(eng::App& app);

}  // namespace ui
