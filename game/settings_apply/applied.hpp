#pragma once
// The settings as parsed, clamped values that the rest of the game reads
// every frame. Each field is its own atomic: readers take no lock and may see
// the previous value for a frame. Written by apply_settings.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "game/settings/settings.hpp"

namespace settings_apply {

struct AppliedSettings {
  std::atomic<float> fov{65.0f};
  std::atomic<bool> ads_fov_scaled{true};
  std::atomic<bool> auto_lean{true};
  std::atomic<bool> auto_lean_high{false};
  std::atomic<std::uint32_t> gun_position{0};
  std::atomic<float> mouse_sensitivity{1.0f};
  std::atomic<float> ads_sensitivity{1.0f};
  std::atomic<bool> invert_mouse{false};
  std::atomic<bool> bloom{true};
  std::atomic<bool> film_effect{true};
  std::atomic<bool> vm_lighting{true};  // cg_vmlighting not "classic": the gun in hand has its own sun
  std::atomic<bool> aces_tonemap{false};
  std::atomic<bool> hud_modern{true};
  std::atomic<float> max_fps{0.0f};
  std::atomic<float> volume_master{0.9f};
  std::atomic<float> volume_effects{1.0f};
  std::atomic<float> volume_music{1.0f};
  std::atomic<float> volume_voice{1.0f};
  std::atomic<float> volume_ui{1.0f};
  std::atomic<float> effect_density{1.0f};
  std::atomic<float> corpse_limit{8.0f};
  std::atomic<float> fps_counter{0.0f};
  std::atomic<bool> crosshair{true};
  std::atomic<bool> hitmarkers{true};
  std::atomic<bool> kill_feed{true};
  std::atomic<bool> minimap_rotates{true};
  std::atomic<bool> damage_direction{true};
  std::atomic<bool> xp_popups{true};
  std::atomic<bool> hitmarker_sound{true};
  std::atomic<bool> map_effects{true};
  std::atomic<bool> xp_bar{true};
  std::atomic<bool> rebaked_lightmaps{false};
  std::atomic<bool> live_lightmaps{false};
  std::atomic<bool> clutter_physics{true};
  std::atomic<std::uint16_t> texture_filter{16};
};
// The process-wide record.
AppliedSettings& applied_settings();

struct PadSettings {
  std::optional<std::string> glyphs;
  float deadzone_left = 0, deadzone_right = 0, sensitivity = 0, ads_sensitivity = 0;
  bool invert = false, aim_assist = false, rumble = false, tactical_layout = false;
  friend bool operator==(const PadSettings&, const PadSettings&) = default;
};
// Copies of the lock-guarded records (the gamepad code's settings, the key
// names shown in prompts); each is replaced whole.
PadSettings pad_settings();
// Grows by one every time the pad record is replaced (0: never published).
std::uint64_t pad_settings_generation();
std::string frag_key_name();
std::string activate_key_name();
// Whether PlayStation pads are read directly over HID.
bool playstation_pad_switch();

// Fills `out` from the store by the rules of each field (the numbers
// clamped, texts matched exactly).
void fill_applied_settings(const settings::Settings& s, AppliedSettings& out);
// The pad record from the store.
PadSettings read_pad_settings(const settings::Settings& s);
// The display name of the first input a binding text names, none when it
// names none (the menus' key names lend it: settings_apply::SettingsHooks).
using FirstKeyName = std::optional<std::string> (*)(std::string_view binding_text);
// The display name of the first input bound to `action` ("bind_frag"), or
// "UNBOUND" (also without key names).
std::string bound_key_name(const settings::Settings& s, std::string_view action, FirstKeyName first_key_name);

// Replaces the key names and the pad record (each whole, under its lock).
void publish_key_and_pad_records(const settings::Settings& s, FirstKeyName first_key_name);
void set_playstation_pad_switch(bool on);

}  // namespace settings_apply
