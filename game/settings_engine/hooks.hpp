#pragma once
// What the layers above the settings appliers lend them (resource,
// optional; each owner fills its own part in its plugin): the menus' store
// the player edits, the key names the bindings show, and the headquarters
// hub's exposure. A part left empty reads as no menus, no key names and no
// hub.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace eng {
class World;
}

namespace settings_apply {

struct SettingsHooks {
  // The menus' store (lower-cased names to texts), none before the menus
  // exist; whether it was added or changed since the calling system's last
  // run; one value set in it as the menus set it.
  const std::unordered_map<std::string, std::string>* (*menu_store)(const eng::World& world) = nullptr;
  bool (*menu_store_changed)(const eng::World& world) = nullptr;
  void (*menu_set)(eng::World& world, std::string_view name, std::string_view value) = nullptr;
  // The display name of the first key a binding text names; none when it
  // names none.
  std::optional<std::string> (*first_key_name)(std::string_view binding_text) = nullptr;
  // The exposure (EV) the hub adds to the colour grading now (0 outside it).
  float (*hub_exposure)() = nullptr;
};

}  // namespace settings_apply
