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

// The pad's settings as the settings pages hold them.
struct PadSettings {
  std::optional<std::string> glyphs;
  float deadzone_left = 0, deadzone_right = 0, sensitivity = 0, ads_sensitivity = 0;
  bool invert = false, aim_assist = false, rumble = false, tactical_layout = false;
  friend bool operator==(const PadSettings&, const PadSettings&) = default;
};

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
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_resolution(std::string_view text);

// Resource: the player's settings. `values` is their text form (lower-cased
// names to texts, as the settings file and the console write them); the
// typed fields below are read from it by read_typed (the numbers clamped,
// texts matched exactly) whenever the settings' applier changes it, and are
// what the rest of the game reads. In a world whose store was never read
// the fields keep these defaults.
struct Settings {
  SettingMap values;

  float fov = 65.0f;
  bool ads_fov_scaled = true;
  bool auto_lean = true;
  bool auto_lean_high = false;
  std::uint32_t gun_position = 0;
  float mouse_sensitivity = 1.0f;
  float ads_sensitivity = 1.0f;
  bool invert_mouse = false;
  bool bloom = true;
  bool film_effect = true;
  bool vm_lighting = true;  // cg_vmlighting not "classic": the gun in hand has its own sun
  bool aces_tonemap = false;
  bool hud_modern = true;
  float max_fps = 0.0f;
  float volume_master = 0.9f;
  float volume_effects = 1.0f;
  float volume_music = 1.0f;
  float volume_voice = 1.0f;
  float volume_ui = 1.0f;
  float effect_density = 1.0f;
  float corpse_limit = 8.0f;
  float fps_counter = 0.0f;
  bool crosshair = true;
  bool hitmarkers = true;
  bool kill_feed = true;
  bool minimap_rotates = true;
  bool damage_direction = true;
  bool xp_popups = true;
  bool hitmarker_sound = true;
  bool map_effects = true;
  bool xp_bar = true;
  bool rebaked_lightmaps = false;
  bool live_lightmaps = false;
  bool clutter_physics = true;
  std::uint16_t texture_filter = 16;
  bool playstation_pads = false;  // pad_ps_features: PlayStation pads read directly over HID
  AntiAliasing anti_aliasing = AntiAliasing::Msaa2;
  ShadowQuality shadows = ShadowQuality::High;
  bool ambient_occlusion = true;  // r_ssao
  bool prop_shadows = true;       // r_propshadows
  float draw_distance = 1.0f;     // draw_distance_factor of r_drawdistance
  float gamma = 1.0f;             // r_gamma as read (0 when missing or unreadable)
  float volume_percent = 90.0f;   // snd_volume as read
  bool mute_unfocused = false;    // snd_mute_unfocused
  DisplayMode display_mode = DisplayMode::Windowed;
  std::string monitor = "current";  // r_monitor: "primary", a monitor's number, else the current one
  std::optional<std::pair<std::uint32_t, std::uint32_t>> resolution;  // r_resolution; none: the desktop's
  bool vsync = true;  // r_vsync
  PadSettings pad;
  std::string activate_key;  // the first input bound to bind_activate ("UNBOUND": none)
  // Grows by one every time the settings' applier changes the record; 0
  // before its typed fields were first read.
  std::uint64_t revision = 0;

  // The stored text, or null when the name is missing (exact name).
  const std::string* find(std::string_view name) const;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// Fills the typed fields of `s` from its texts.
void read_typed(Settings& s);
// The world's settings; their defaults in a world without them.
const Settings& settings_of(const eng::World& world);
// The anisotropy r_texfilter asks for: 0 "bilinear", 1 "trilinear", else
// its number up to 65535; 16 when missing or unreadable.
std::uint16_t texture_filter_of(std::optional<std::string_view> r_texfilter);
// The display name of the first input bound to `action` ("bind_frag"), or "UNBOUND".
std::string bound_key_name(const Settings& s, std::string_view action);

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
