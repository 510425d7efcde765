#pragma once
// The player's settings record: lower-cased setting names (console-variable
// style, "cg_fov", "snd_volume") to their texts and the typed values read
// from them, as an engine resource. The menus, the console and the file send
// set messages; the settings' one applier puts them in and the appliers act
// on the engine when it changes. Also the built-in settings pages: every
// setting the menus offer, its kind and its default.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "game/bindings/binding.hpp"
#include "game/settings/set.hpp"

namespace eng {
class World;
}

namespace settings {

// Looked up by a view of the name, without building a string.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using SettingMap = std::unordered_map<std::string, std::string, NameHash, std::equal_to<>>;

// What r_aa asks of a camera: FXAA, multisampling off ("smaa") or 2 samples (anything else).
enum class AntiAliasing : std::uint8_t { Off, Fxaa, MsaaOff, Msaa2 };
AntiAliasing anti_aliasing_of(std::string_view r_aa);
// r_shadows: "off", "low", "medium", "ultra", anything else high.
enum class ShadowQuality : std::uint8_t { Off, Low, Medium, High, Ultra };
ShadowQuality shadow_quality_of(std::string_view r_shadows);
// r_displaymode: "borderless", "fullscreen", anything else windowed.
enum class DisplayMode : std::uint8_t { Windowed, Borderless, Fullscreen };
// The factor r_drawdistance puts on the end of the static models' ranges:
// 0.5 "near", 0.75 "medium", else 1.
float draw_distance_factor(std::string_view r_drawdistance);
// "WxH" in decimal digits (each with an optional "+"), else none.
using Resolution = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
Resolution parse_resolution(std::string_view text);
DisplayMode display_mode_of(std::string_view r_displaymode);
// The ray-traced lighting r_lighting asks for: "rt_low" and "rt_high" in any
// ASCII case, anything else off (baked).
enum class RtLighting : std::uint8_t { Off = 0, Low = 1, High = 2 };
RtLighting rt_lighting_of(std::string_view r_lighting);
// TARNWICK_LIGHTING's text when set (none: unset), else the setting's.
RtLighting rt_lighting_from(std::optional<std::string_view> env, std::string_view r_lighting);
// cg_scopestyle: "lens" and "3d" in any ASCII case, anything else classic.
enum class ScopeStyle : std::uint8_t { Classic, Lens, ThreeD };
ScopeStyle scope_style_of(std::string_view cg_scopestyle);

// The default input of the key binding whose setting is `action`
// ("bind_frag"), as the only one; none for a name that is no action's.
bindings::KeyBindings default_keys(std::string_view action);

// The pad's settings as the settings pages hold them (the table's pad rows).
struct PadSettings {
#define TW_SETTINGS_PAGE(array, id, title)
#define TW_SETTINGS_PAGE_END
#define TW_SETTINGS_FOLDER(key, data)
#define TW_SETTING(key, kind, data, member, type, before_read, reader)
#define TW_SETTING_ALSO(member, type, before_read, reader)
#define TW_PAD_SETTING(key, kind, data, member, type, before_read, reader) type member = before_read;
#include "game/settings/table.inc"
  friend bool operator==(const PadSettings&, const PadSettings&) = default;
};

// Resource: the player's settings. `values` is their text form (lower-cased
// names to texts, as the settings file and the console write them, and as
// the menus show them); the typed fields, one or more for each row of the
// settings table (table.inc), are read from it by read_typed (the numbers
// clamped, texts matched exactly) whenever the settings' applier changes
// it, and are what the rest of the game reads. In a world whose store was
// never read the fields keep the table's values before the first read.
struct Settings {
  SettingMap values;

#define TW_SETTINGS_PAGE(array, id, title)
#define TW_SETTINGS_PAGE_END
#define TW_SETTINGS_FOLDER(key, data)
#define TW_SETTING(key, kind, data, member, type, before_read, reader) type member = before_read;
#define TW_SETTING_ALSO(member, type, before_read, reader) type member = before_read;
#define TW_PAD_SETTING(key, kind, data, member, type, before_read, reader)
#include "game/settings/table.inc"
  PadSettings pad;
  // Grows by one every time the settings' applier changes the record; 0
  // before its typed fields were first read.
  std::uint64_t revision = 0;

  // The stored text, or null when the name is missing (exact name).
  const std::string* find(std::string_view name) const;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// Fills the typed fields of `s` from its texts. A volume that is not a
// number keeps the field's value and is logged as a warning, unless
// `before` (the record as it was) held the same text.
void read_typed(Settings& s, const Settings* before = nullptr);
// The world's settings; their defaults in a world without them.
const Settings& settings_of(const eng::World& world);
// The anisotropy r_texfilter asks for: 0 "bilinear", 1 "trilinear", else
// its number up to 65535; 16 when missing or unreadable.
std::uint16_t texture_filter_of(std::optional<std::string_view> r_texfilter);
// The typed inputs of the key binding whose setting is `action`
// ("bind_frag"); null for an action without a row (the leans).
const bindings::KeyBindings* bound_inputs(const Settings& s, std::string_view action);
// The display name of the first input bound to `action` ("bind_frag"), or
// "UNBOUND" (none bound, or an action without a row).
std::string bound_key_name(const Settings& s, std::string_view action);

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
