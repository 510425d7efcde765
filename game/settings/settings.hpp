#pragma once
// The setting store: lower-cased setting names (console-variable style,
// "cg_fov", "snd_volume") to their texts, as an engine resource. The menus
// write it; the settings applier reads it and acts on the engine when it
// changes. Also the built-in settings pages: every setting the menus offer,
// its kind and its default.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace settings {

// Looked up by a view of the name, without building a string.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using SettingMap = std::unordered_map<std::string, std::string, NameHash, std::equal_to<>>;

struct Settings {
  SettingMap values;
  // The stored text, or null when the name is missing (exact name).
  const std::string* find(std::string_view name) const;
  friend bool operator==(const Settings&, const Settings&) = default;
};

enum class EntryKind : std::uint8_t { Toggle, Choice, Slider, KeyBinding, GameFolder };

// One row of a settings page. Key-binding rows carry their action's index
// and no key of their own; game-folder rows have no default.
struct SettingEntry {
  EntryKind kind = EntryKind::Toggle;
  std::string_view key;
  std::string_view default_text;
  std::uint8_t action = 0;
};

struct SettingsPage {
  std::string_view id;
  std::string_view title;
  std::span<const SettingEntry> entries;
};

// The ten pages in their fixed order.
std::span<const SettingsPage> settings_pages();

// The 27 key-binding actions by index: their setting key and the text of
// their default input ("KeyW", "Mouse1", ...).
struct BindingAction {
  std::string_view name;
  std::string_view default_text;
};
std::span<const BindingAction> binding_action_names();

}  // namespace settings
