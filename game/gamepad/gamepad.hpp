#pragma once
// The gamepad core between the engine's pads and the game: the pad
// settings, the list of usable devices, the device in use, the processed
// frame of the active pad, the keys it presses for the single player and
// the private pad records of split-screen pad players.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "game/pads/device/bindings.hpp"
#include "game/pads/device/devices.hpp"
#include "game/pads/device/frame.hpp"
#include "game/pads/playstation/report.hpp"

namespace gamepad {

struct PadSettings {
  float sensitivity = 1.0f;      // 0.1..5
  float ads_sensitivity = 1.0f;  // 0.1..4
  std::uint8_t family = 2;       // 0 Xbox, 1 PlayStation, 2 by the pad
  bool invert = false;
  bool aim_assist = true;
  bool rumble = true;
  pads::device::DeadZones dead_zones;   // the sticks' dead zones from the settings pages
  bool tactical = false;  // the tactical button layout
};

// Start-up values from the environment (a lookup by variable name).
using EnvLookup = std::optional<std::string> (*)(const char*);
PadSettings pad_settings_from_env(EnvLookup env);
std::uint8_t pad_family_from_env(std::optional<std::string> value);

// One set of the user's pad settings, as the settings pages hold them.
struct PadSettingsSet {
  std::string glyphs;
  float deadzone_left = 0.16f, deadzone_right = 0.16f, sensitivity = 1.0f, ads_sensitivity = 1.0f;
  bool invert = false, aim_assist = true, rumble = true, tactical = false;
};
// The settings after a set is applied; a variable present in the
// environment keeps its start-up value.
void apply_pad_settings_set(PadSettings& settings, const PadSettingsSet& set, EnvLookup env);

// A pad as the device list sees it.
struct PadInfo {
  eng::Entity entity;
  std::string name;
  std::optional<std::uint16_t> vendor, product;
};
// The device list of these pads (already filtered): known makers first,
// then by entity index; equal names numbered.
std::vector<pads::device::DeviceEntry> device_list(std::vector<PadInfo> pads);

struct Bindings : pads::device::BindingState {};

// The pad context of the app: 0 play, 1 in-game menu, 2 front end, 3 none.
std::uint8_t pad_context(const eng::World& world);

void apply_pad_settings(eng::World& world);
void update_active_device(eng::World& world);
void update_devices(eng::World& world);
void update_pad_frame(eng::World& world);
void inject_pad_bindings(eng::World& world);
void update_slot_pads(eng::World& world);
void lock_cursor_for_pad(eng::World& world);

struct GamepadPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace gamepad
