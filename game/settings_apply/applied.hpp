#pragma once
// The settings as parsed, clamped values that the rest of the game reads
// every frame: a resource written by apply_settings when the store changes.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/world.hpp"
#include "game/settings/settings.hpp"

namespace settings_apply {

// Resource.
struct AppliedSettings {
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
  friend bool operator==(const AppliedSettings&, const AppliedSettings&) = default;
};
// The settings' systems that write AppliedSettings in Update; its readers
// there run after them. Window: the system writing the primary window's
// mode, size and present settings; the window's readers in the frame's input
// run after it.
enum class SettingsSet : std::uint8_t { Applied, Window };

// The world's applied settings; their defaults in a world without them
// (before the settings are applied, or without the settings plugin).
const AppliedSettings& applied_settings(const eng::World& world);

struct PadSettings {
  std::optional<std::string> glyphs;
  float deadzone_left = 0, deadzone_right = 0, sensitivity = 0, ads_sensitivity = 0;
  bool invert = false, aim_assist = false, rumble = false, tactical_layout = false;
  friend bool operator==(const PadSettings&, const PadSettings&) = default;
};
// Resource: what the settings publish for input: the pad record the gamepad
// code reads and the name of the use key shown in prompts. The settings'
// apply writes it.
struct InputRecords {
  PadSettings pad;
  std::string activate_key;      // the first input bound to bind_activate ("UNBOUND": none)
  std::uint64_t generation = 0;  // grows by one every time the pad record is replaced
};
// The world's input records (empty ones in a world without them).
const InputRecords& input_records(const eng::World& world);
// Whether PlayStation pads are read directly over HID. The HID reader's own
// thread reads it, so it stays process-wide (game/content/process_wide.hpp).
bool playstation_pad_switch();

// Fills `out` from the store by the rules of each field (the numbers
// clamped, texts matched exactly).
void fill_applied_settings(const settings::Settings& s, AppliedSettings& out);
// The pad record from the store.
PadSettings read_pad_settings(const settings::Settings& s);
// The display name of the first input a binding text names, none when it
// names none (the bindings' key names, given while the menus' store is in the world).
using FirstKeyName = std::optional<std::string> (*)(std::string_view binding_text);
// The display name of the first input bound to `action` ("bind_frag"), or
// "UNBOUND" (also without key names).
std::string bound_key_name(const settings::Settings& s, std::string_view action, FirstKeyName first_key_name);

// Replaces the pad record, and the use key's name when key names are given
// (without them the name published before stays).
void publish_key_and_pad_records(InputRecords& records, const settings::Settings& s, FirstKeyName first_key_name);
void set_playstation_pad_switch(bool on);

}  // namespace settings_apply
