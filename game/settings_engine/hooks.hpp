#pragma once
// What the layers above the settings appliers lend them (resource,
// optional; each owner fills its own part in its plugin): the menus' store
// the player edits and the key names the bindings show. A part left empty
// reads as no menus and no key names.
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
};

// Resource: the exposure (EV) added to the colour grading now, which the
// headquarters hub eases towards open sky or cover (0 outside it). Written
// by the hub, read by the colour grading.
struct ExposureOffset {
  float stops = 0;
};

}  // namespace settings_apply
