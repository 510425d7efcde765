#pragma once
// For tests of what reads the device in use: the gamepad layer's record of
// it and the system that keeps it (with the pad settings it reads), without
// the rest of the gamepad plugin; and the layer's pad frame and key presses
// that the menus read, on top of it.
#include "engine/core/app.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/input/key_code.hpp"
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
  app.add_systems(eng::PreUpdate, update_active_device)
      .in_set(pads::device::PadSet::Update)
      .after(eng::InputSystems::Update);
}

// The device in use, then the active pad's frame and the keys it presses
// (Enter and Escape among them), as the gamepad plugin runs them.
inline void add_pad_layer(eng::App& app) {
  add_active_device(app);
  app.init_resource<pads::device::PadFrame>();
  app.init_resource<Bindings>();
  app.init_resource<pads::device::PadInjected>();
  if (!app.world().has_resource<eng::ButtonInput<eng::KeyCode>>()) app.init_resource<eng::ButtonInput<eng::KeyCode>>();
  if (!app.world().has_resource<eng::ButtonInput<eng::MouseButton>>())
    app.init_resource<eng::ButtonInput<eng::MouseButton>>();
  app.add_systems(eng::PreUpdate, {update_pad_frame, inject_pad_bindings})
      .chain()
      .in_set(pads::device::PadSet::Update)
      .after(update_active_device);
}

}  // namespace gamepad::test_support
