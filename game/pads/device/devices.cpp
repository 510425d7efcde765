#include "game/pads/device/devices.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input_plugin.hpp"

namespace pads::device {

using B = eng::GamepadButton;

void apply_pad_change(eng::Gamepad& pad, const pads::playstation::PadChange& c) {
  const float v = std::isfinite(c.value) ? c.value : 0.0f;
  if (c.axis) {
    pad.axes[static_cast<std::size_t>(c.which_axis)] = std::clamp(v, -1.0f, 1.0f);
    return;
  }
  // The analogue triggers carry their value on the trigger axes.
  if (c.which_button == B::LeftTrigger2) pad.axes[static_cast<std::size_t>(eng::GamepadAxis::LeftZ)] = std::clamp(v, 0.0f, 1.0f);
  if (c.which_button == B::RightTrigger2) pad.axes[static_cast<std::size_t>(eng::GamepadAxis::RightZ)] = std::clamp(v, 0.0f, 1.0f);
  if (v > 0.5f)
    pad.buttons.press(c.which_button);
  else
    pad.buttons.release(c.which_button);
}

eng::Entity spawn_virtual_gamepad(eng::World& world, std::string name, std::uint16_t vendor, std::uint16_t product) {
  eng::Gamepad pad;
  pad.name = std::move(name);
  pad.vendor_id = vendor;
  pad.product_id = product;
  const eng::Entity e = world.spawn(std::move(pad));
  world.send(eng::GamepadConnection{e, true});
  return e;
}

}  // namespace pads::device
