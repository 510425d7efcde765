#pragma once
// The setting store: lower-cased setting names (console-variable style,
// "cg_fov", "snd_volume") to their texts, as an engine resource. The menus
// write it; the settings applier reads it and acts on the engine when it
// changes. Also the built-in settings pages: every setting the menus offer,
// its kind and its default.
#include <array>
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

// Where a set comes from: the menus (their pages and scripts), the console's
// set commands, the player's settings file as it is read, or a run or the
// environment.
enum class SetFrom : std::uint8_t { Menus, Console, File, Run };

// Message: one setting to take a text. The settings' one applier puts it in
// the setting store (the name lower-cased) in the frame it is sent; a text
// equal to the stored one changes nothing.
struct Set {
  std::string name;
  std::string value;
  SetFrom from = SetFrom::Menus;
};

// Puts `set` into `s`; true when the stored text changed.
bool apply_set(Settings& s, const Set& set);

enum class EntryKind : std::uint8_t { Toggle, Choice, Slider, KeyBinding, GameFolder };

// A choice's option: the text shown and the value stored.
struct ChoiceOption {
  std::string_view label, value;
};

// One row of a settings page: its kind, setting key (empty for key
// bindings, whose key is their action's name), label, help line and default
// (empty for key bindings and game folders), with the kind's own data.
struct SettingEntry {
  EntryKind kind = EntryKind::Toggle;
  std::string_view key;
  std::string_view default_text;
  std::uint8_t action = 0;  // key bindings
  std::string_view label, help;
  std::span<const ChoiceOption> options;  // choices
  float min = 0, max = 0, step = 0;       // sliders
  std::string_view unit;
  std::uint8_t decimals = 0;
  std::uint8_t game = 0;  // game folders: 0 Harnak, 1 Grenmark, 2 Sorrel, 3 Ostvald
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

// The entry's setting key: its key, or its action's name for a key binding.
std::string_view entry_setting_key(const SettingEntry& entry);
// The first entry, pages and rows in order, whose setting key equals `name` ignoring ASCII case.
const SettingEntry* setting_name_table_find(std::string_view name);
// The page holding that entry (by address), or null.
const SettingsPage* page_of_entry(const SettingEntry* entry);
// The controls pages: controls_multi, options_shoot, options_look, options_move, options_misc.
bool is_controls_page(std::string_view page_id);
// The default input of an action ("KeyW"); empty past the 27 actions.
std::string_view bind_action_default(std::uint8_t action);

// The quality presets: eight settings, each with its low, medium, high and ultra value.
struct QualityPresetRow {
  std::string_view key;
  std::array<std::string_view, 4> values;
};
inline constexpr std::array<std::string_view, 4> kPresetNames = {"low", "medium", "high", "ultra"};
extern const std::array<QualityPresetRow, 8> QUALITY_PRESETS;

}  // namespace settings
