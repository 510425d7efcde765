/*
 * Feeds engine pads by hand and picks out the pads that may drive the game. Raw changes become
 * axis values and button presses, while the two filter functions build the same candidate and the
 * same set of HID pads, so the list and the single check agree on a pad.
 */
#include "game/pads/device/devices.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/input/input_plugin.hpp"
#include "game/world/pad_filter.hpp"

namespace pads::device {

using B = eng::GamepadButton;

// A value that isn't finite counts as 0, which centres an axis and releases a button.
void apply_pad_change(eng::Gamepad& pad, const pads::playstation::PadChange& c) {
  const float v = std::isfinite(c.value) ? c.value : 0.0f;
  if (c.axis) {
    pad.axes[static_cast<std::size_t>(c.which_axis)] = std::clamp(v, -1.0f, 1.0f);
    return;
  }
  // The analogue triggers carry their value on the trigger axes.
  if (c.which_button == B::LeftTrigger2) pad.axes[static_cast<std::size_t>(eng::GamepadAxis::LeftZ)] = std::clamp(v, 0.0f, 1.0f);
  if (c.which_button == B::RightTrigger2) pad.axes[static_cast<std::size_t>(eng::GamepadAxis::RightZ)] = std::clamp(v, 0.0f, 1.0f);
  // A trigger at 0.6 thus stores 0.6 on its axis and also counts as pressed; at 0.5 it is
  // released.
  if (v > 0.5f)
    pad.buttons.press(c.which_button);
  else
    pad.buttons.release(c.which_button);
}

namespace {

world::PadCandidate candidate(const eng::World& world, eng::Entity e, const eng::Gamepad& pad) {
  std::optional<std::uint16_t> vendor;
  if (pad.vendor_id) vendor = pad.vendor_id;
  return {e, vendor, world.has<test::VirtualPad>(e) || world.has<sony::HidPad>(e)};
}

// The given set of the filter: the pads read over HID.
std::unordered_set<eng::Entity> hid_pads(const eng::World& world) {
  // Stays empty when the world has no SonyPads resource.
  std::unordered_set<eng::Entity> out;
  if (const auto* sony_pads = world.try_resource<sony::SonyPads>())
    for (const auto& [id, p] : sony_pads->pads) out.insert(p.entity);
  return out;
}

}  // namespace

// The entries point at the world's pads and don't copy them, so they must not be kept beyond the
// pads' lives.
std::vector<UsablePad> usable_pads(const eng::World& world) {
  const std::unordered_set<eng::Entity> hid = hid_pads(world);
  std::vector<UsablePad> out;
  for (auto [e, pad] : world.query<const eng::Gamepad>())
    if (world::pad_passes_vendor_filter(candidate(world, e, pad), &hid)) out.push_back({e, &pad});
  return out;
}

bool usable_pad(const eng::World& world, eng::Entity e) {
  // The entity may be a pad that has since gone, so it is checked for life before its component is
  // read.
  const eng::Gamepad* pad = world.is_alive(e) ? world.get<eng::Gamepad>(e) : nullptr;
  if (!pad) return false;
  const std::unordered_set<eng::Entity> hid = hid_pads(world);
  return world::pad_passes_vendor_filter(candidate(world, e, *pad), &hid);
}

eng::Entity spawn_virtual_gamepad(eng::World& world, std::string name, std::uint16_t vendor, std::uint16_t product) {
  eng::Gamepad pad;
  pad.name = std::move(name);
  pad.vendor_id = vendor;
  pad.product_id = product;
  // The vendor filter's marker: a harness's pad drives the game whatever
  // vendor it plays.
  const eng::Entity e = world.spawn(std::move(pad), test::VirtualPad{});
  world.send(eng::GamepadConnection{e, true});
  return e;
}

}  // namespace pads::device
