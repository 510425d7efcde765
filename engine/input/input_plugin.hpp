#pragma once
// The input plugin: button state resources kept from the input messages.
//
// Resources: ButtonInput<KeyCode>, ButtonInput<MouseButton>,
// AccumulatedMouseMotion, AccumulatedMouseScroll. Messages: KeyboardInput,
// TextInput, MouseButtonInput, MouseMotion, MouseWheel, CursorMoved,
// KeyboardFocusLost, GamepadConnection, GamepadRumbleRequest. Gamepad entities carry their own
// button state; the window layer creates them and feeds every message.
#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/input/input.hpp"

namespace eng {

// Sent when the keyboard focus leaves the app: every held key is released.
struct KeyboardFocusLost {};

struct GamepadConnection {
  Entity gamepad;
  bool connected = true;
};

// Runs a pad's motors for a while: strong (low-frequency) and weak
// (high-frequency) strengths 0..1. The window layer passes it to the pad.
struct GamepadRumbleRequest {
  Entity gamepad;
  float duration_secs = 0.0f;
  float strong = 0.0f, weak = 0.0f;
};

// Update: the PreUpdate set in which the button resources are brought up to
// date from the messages. ClearMarks: the Last set that forgets the frame's
// "just pressed" and "just released" marks of the keys, the mouse buttons and
// every pad, so a press is seen by exactly one frame whoever made it.
enum class InputSystems { Update, ClearMarks };

struct InputPlugin : EnginePlugin {
  void build(App& app) override;
};

// The plugin's systems, exposed for tests that drive them by hand.
void keyboard_input_system(World& world);
void mouse_input_system(World& world);
void clear_input_marks(World& world);

}  // namespace eng
