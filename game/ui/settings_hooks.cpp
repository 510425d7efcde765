#include "game/ui/settings_hooks.hpp"

#include "engine/core/world.hpp"
#include "game/settings_engine/hooks.hpp"
#include "game/bindings/keys.hpp"
#include "game/ui/state.hpp"

namespace ui {

void lend_menu_settings(eng::World& world) {
  if (!world.has_resource<settings_apply::SettingsHooks>()) world.insert_resource(settings_apply::SettingsHooks{});
  auto& hooks = world.resource_mut<settings_apply::SettingsHooks>();
  hooks.menu_store = [](const eng::World& w) -> const std::unordered_map<std::string, std::string>* {
    const auto* state = w.try_resource<UiState>();
    return state ? &state->settings : nullptr;
  };
  hooks.menu_store_changed = [](const eng::World& w) {
    return w.resource_added<UiState>() || w.resource_changed<UiState>();
  };
  hooks.menu_set = [](eng::World& w, std::string_view name, std::string_view value) {
    dvar_set(w.resource_mut<UiState>(), name, value);
  };
  hooks.first_key_name = first_binding_display_name;
}

}  // namespace ui
