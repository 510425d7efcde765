#pragma once
// The menus' store as the settings appliers read it
// (settings_engine::MenuStore): copied from UiState before the settings
// watch, and what the settings set in it taken back into UiState after the
// menus' sync.
namespace eng {
class App;
class World;
}  // namespace eng

namespace ui {

// PreUpdate system: the menus' store into the world's MenuStore, in a frame
// UiState was added or changed since the last run (nothing without UiState).
void lend_menu_store(eng::World& world);
// PreUpdate system: each value the settings set in MenuStore set in UiState
// as the menus set it, oldest first; the list emptied.
void take_menu_sets(eng::World& world);
// Puts MenuStore in the world and adds the two systems round the settings'
// menu sync.
void menu_store_register(eng::App& app);

}  // namespace ui
