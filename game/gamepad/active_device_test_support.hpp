#pragma once
// For tests of what reads the device in use: the gamepad layer's record of
// it and the system that keeps it (with the pad settings it reads), without
// the rest of the gamepad plugin.
#include "engine/core/app.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "game/gamepad/gamepad.hpp"
#include "game/pads/device/devices.hpp"

namespace gamepad::test_support {

inline void add_active_device(eng::App& app) {
  if (!app.world().has_resource<PadSettings>()) app.insert_resource(PadSettings{});
  app.init_resource<pads::device::ActiveDevice>();
  app.world().add_message<eng::GamepadConnection>();
  app.world().add_message<eng::KeyboardInput>();
  app.world().add_message<eng::MouseButtonInput>();
  if (!app.world().has_resource<eng::AccumulatedMouseMotion>()) app.init_resource<eng::AccumulatedMouseMotion>();
  app.add_systems(eng::PreUpdate, update_active_device).after(eng::InputSystems::Update);
}

}  // namespace gamepad::test_support
