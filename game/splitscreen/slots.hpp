#pragma once
// The local players of split screen: which device drives each slot, how
// many the match has, and handing free pads to the slots waiting for one.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/pads/device/devices.hpp"

namespace splitscreen {

struct SlotDevice {
  enum class Kind : std::uint8_t { KeyboardMouse = 0, Pad = 1, NextPad = 2 };
  Kind kind = Kind::KeyboardMouse;
  eng::Entity pad{};  // Pad only
  static SlotDevice keyboard_mouse() { return {}; }
  static SlotDevice next_pad() { return {Kind::NextPad, {}}; }
  static SlotDevice with_pad(eng::Entity e) { return {Kind::Pad, e}; }
  friend bool operator==(const SlotDevice&, const SlotDevice&) = default;
};

// One element per local player in slot order; empty for a single player.
struct LocalPlayers {
  std::vector<SlotDevice> devices;
  std::vector<std::uint8_t> teams;
};

// The match's local player count from the list: 1 for none, at most 4, 1
// for a spectator.
std::uint32_t local_count_of(std::size_t devices, bool spectating);

// One frame of pad assignment over the connected devices (in list order):
// a slot whose pad went away waits for the next; a waiting slot takes the
// first free pad. Returns the lines to log.
std::vector<std::string> assign_pads(std::vector<SlotDevice>& slots, const std::vector<pads::device::DeviceEntry>& devices);

// The slot's pad, if it holds one.
std::optional<eng::Entity> slot_pad(const LocalPlayers& players, std::size_t slot);

void update_local_count(eng::World& world);
void reset_local_count(eng::World& world);
void assign_slot_pads(eng::World& world);
void shadow_economy(eng::World& world);

struct SplitscreenPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace splitscreen
