#include "engine/input/input_plugin.hpp"

#include "engine/core/world.hpp"

namespace eng {

void keyboard_input_system(World& world) {
  auto& keys = world.resource_mut<ButtonInput<KeyCode>>();
  for (const KeyboardInput& k : world.read<KeyboardInput>()) {
    // A repeat is no new press, also for a key that was reset while held.
    if (k.repeat && k.state == ButtonState::Pressed) continue;
    if (k.state == ButtonState::Pressed)
      keys.press(k.key);
    else
      keys.release(k.key);
  }
  bool lost = false;
  for ([[maybe_unused]] const KeyboardFocusLost& f : world.read<KeyboardFocusLost>()) lost = true;
  if (lost) keys.release_all();
}

void mouse_input_system(World& world) {
  auto& buttons = world.resource_mut<ButtonInput<MouseButton>>();
  for (const MouseButtonInput& b : world.read<MouseButtonInput>()) {
    if (b.state == ButtonState::Pressed)
      buttons.press(b.button);
    else
      buttons.release(b.button);
  }
  // Losing focus releases held buttons too: the release happens elsewhere.
  bool lost = false;
  for ([[maybe_unused]] const KeyboardFocusLost& f : world.read<KeyboardFocusLost>()) lost = true;
  if (lost) buttons.release_all();
  auto& motion = world.resource_mut<AccumulatedMouseMotion>();
  motion.delta = {0, 0};
  for (const MouseMotion& m : world.read<MouseMotion>()) motion.delta += m.delta;
  auto& scroll = world.resource_mut<AccumulatedMouseScroll>();
  scroll.delta = {0, 0};
  for (const MouseWheel& w : world.read<MouseWheel>()) {
    // Mixed units in one frame: the last event's unit wins.
    scroll.unit = w.unit;
    scroll.delta += glm::vec2(w.x, w.y);
  }
}

void clear_input_marks(World& world) {
  world.resource_mut<ButtonInput<KeyCode>>().clear();
  world.resource_mut<ButtonInput<MouseButton>>().clear();
  for (auto [e, pad] : world.query<Mut<Gamepad>>()) pad.buttons.clear();
}

void InputPlugin::build(App& app) {
  app.init_resource<ButtonInput<KeyCode>>();
  app.init_resource<ButtonInput<MouseButton>>();
  app.init_resource<AccumulatedMouseMotion>();
  app.init_resource<AccumulatedMouseScroll>();
  app.add_message<KeyboardInput>();
  app.add_message<TextInput>();
  app.add_message<MouseButtonInput>();
  app.add_message<MouseMotion>();
  app.add_message<MouseWheel>();
  app.add_message<CursorMoved>();
  app.add_message<KeyboardFocusLost>();
  app.add_message<GamepadConnection>();
  app.add_message<GamepadRumbleRequest>();
  app.add_systems(PreUpdate, keyboard_input_system)
      .in_set(InputSystems::Update)
      .writes<ButtonInput<KeyCode>>()
      .reads<eng::Messages<eng::KeyboardFocusLost>, eng::Messages<eng::KeyboardInput>>();
  app.add_systems(PreUpdate, mouse_input_system)
      .in_set(InputSystems::Update)
      .writes<AccumulatedMouseMotion, AccumulatedMouseScroll, ButtonInput<MouseButton>>()
      .reads<eng::Messages<eng::KeyboardFocusLost>, eng::Messages<eng::MouseButtonInput>,
             eng::Messages<eng::MouseMotion>, eng::Messages<eng::MouseWheel>>();
  // At the frame's end, whatever pressed (the window's events, a pad's
  // bindings, a harness, a test before the frame): every system of the frame
  // sees a press once, and the next frame no longer does.
  app.add_systems(Last, clear_input_marks)
      .in_set(InputSystems::ClearMarks)
      .writes<ButtonInput<KeyCode>, ButtonInput<MouseButton>, Gamepad>();
}

}  // namespace eng
