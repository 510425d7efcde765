#pragma once
// The menus' part of the settings appliers' hooks (settings_apply::SettingsHooks):
// the menus' store in UiState and the bindings' key names.
#include <optional>
#include <string>
#include <string_view>

namespace eng {
class World;
}

namespace ui {

// Fills the menus' part of the world's SettingsHooks (made when missing).
void lend_menu_settings(eng::World& world);

}  // namespace ui
