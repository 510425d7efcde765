// SDL's events into the engine's input, with events pushed by hand and a
// virtual joystick: needs no display and no device.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/world.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/window/window.hpp"

namespace eng {
namespace {

// What the frame's Update systems see: the "just" marks last only until the
// frame's end, so they are read inside the frame.
struct Marks {
  // The two key counters and pad_south_presses add up over all updates of a test, so an assertion
  // can tell one press from a press repeated in each frame.
  int key_w_presses = 0, key_w_releases = 0, pad_south_presses = 0;
  // Overwritten for each pad found rather than added up, so it tells the state in the last update
  // that had a pad.
  bool pad_south_held = false;
};
// Works on a copy of Marks and stores it back at the end. The just_pressed and just_released
// results are bools, so each adds 0 or 1 per update.
void watch_marks(World& world) {
  Marks m = world.resource<Marks>();
  const auto& keys = world.resource<const ButtonInput<KeyCode>>();
  m.key_w_presses += keys.just_pressed(KeyCode::KeyW);
  m.key_w_releases += keys.just_released(KeyCode::KeyW);
  for (auto [e, pad] : world.query<const Gamepad>()) {
    m.pad_south_presses += pad.buttons.just_pressed(GamepadButton::South);
    m.pad_south_held = pad.buttons.pressed(GamepadButton::South);
  }
  world.resource_mut<Marks>() = m;
}
// Must be called before the first app.update(), so that the counters exist and no update passes
// unseen.
void add_watch(App& app) {
  app.init_resource<Marks>();
  app.add_systems(Update, watch_marks).reads<ButtonInput<KeyCode>, Gamepad>().writes<Marks>();
}

TEST(Gamepads, VirtualPadBecomesAnEntityWithButtonsAndAxes) {
  App app;
  WindowPlugin plugin;
  // With no primary window, build spawns no window entity, and DontExit registers no exit system.
  // The input path then runs by itself, because pump_events polls SDL whether or not a window
  // exists.
  plugin.primary_window.reset();
  plugin.exit_condition = ExitCondition::DontExit;
  app.add_plugin(plugin);
  add_watch(app);
  app.update();
  World& w = app.world();

  // The pad is declared with SDL's full set of controller axes and buttons, so the
  // SDL_CONTROLLER_* constants can serve as the indices of the virtual controls below.
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.vendor_id = 0x1234;
  desc.product_id = 0x5678;
  desc.name = "test pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  // An SDL built without virtual joysticks reports a negative index; that says nothing about the
  // engine, so the test is skipped and not failed.
  if (index < 0) GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
  // This handle is the test's own, used to set the virtual controls. pump_events opens the same
  // device separately as a game controller.
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  ASSERT_NE(joystick, nullptr);

  // The attach only queued a device event; this update opens the controller and spawns its entity.
  app.update();
  Entity pad_entity{};
  int connections = 0;
  for (const GamepadConnection& c : w.read<GamepadConnection>()) {
    connections += c.connected;
    pad_entity = c.gamepad;
  }
  EXPECT_EQ(connections, 1);
  ASSERT_EQ(w.count<Gamepad>(), 1u);
  for (auto [e, pad] : w.query<const Gamepad>()) {
    pad_entity = e;
    EXPECT_EQ(pad.vendor_id, 0x1234);
    EXPECT_EQ(pad.product_id, 0x5678);
    EXPECT_FALSE(pad.name.empty());
  }

  // Setting a virtual control changes the device's state, and the engine learns of it when the
  // next update pumps SDL.
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);      // pushed up
  // The raw 32767 becomes 32767 / 32767 = 1.0, which is above the 0.5 threshold, so the trigger
  // also counts as the button RightTrigger2.
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);  // fully pulled
  app.update();
  const Gamepad* pad = w.get<const Gamepad>(pad_entity);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(w.resource<const Marks>().pad_south_presses, 1);
  EXPECT_TRUE(pad->buttons.pressed(GamepadButton::RightTrigger2));
  // The raw -32768 becomes -1.0, and the sign is flipped so that up is positive.
  EXPECT_FLOAT_EQ(pad->left_stick().y, 1.0f);
  EXPECT_FLOAT_EQ(pad->axis(GamepadAxis::RightZ), 1.0f);
  // Nothing changes on the pad before this update, so the button must stay held without a new
  // press being counted.
  app.update();
  EXPECT_TRUE(w.resource<const Marks>().pad_south_held);
  EXPECT_EQ(w.resource<const Marks>().pad_south_presses, 1) << "a held button is one press";

  SDL_JoystickClose(joystick);
  SDL_JoystickDetachVirtual(index);
  // The removal event is handled here: the entity is despawned, yet the message still carries its
  // id for comparison.
  app.update();
  EXPECT_EQ(w.count<Gamepad>(), 0u);
  EXPECT_FALSE(w.is_alive(pad_entity));
  bool disconnected = false;
  for (const GamepadConnection& c : w.read<GamepadConnection>()) disconnected |= !c.connected && c.gamepad == pad_entity;
  EXPECT_TRUE(disconnected);
}

TEST(SdlEvents, KeyboardMouseAndTextReachTheInputResources) {
  App app;
  WindowPlugin plugin;
  plugin.primary_window.reset();
  plugin.exit_condition = ExitCondition::DontExit;
  app.add_plugin(plugin);
  add_watch(app);
  app.update();
  World& w = app.world();

  // The events are zeroed, so their windowID matches no window. Keys, buttons, wheel and relative
  // motion must get through without one.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_W;
  SDL_PushEvent(&key);
  SDL_Event back{};
  back.type = SDL_MOUSEBUTTONDOWN;
  back.button.button = SDL_BUTTON_X1;
  SDL_PushEvent(&back);
  SDL_Event extra{};
  extra.type = SDL_MOUSEBUTTONDOWN;
  extra.button.button = 7;
  SDL_PushEvent(&extra);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // With the flipped direction the engine negates the value, so 2 is expected as -2.
  wheel.wheel.preciseY = 2.0f;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  SDL_PushEvent(&wheel);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.xrel = 4;
  motion.motion.yrel = -2;
  SDL_PushEvent(&motion);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // A two-byte character shows that the text arrives byte for byte.
  std::strcpy(text.text.text, "\xc3\xa9");
  SDL_PushEvent(&text);
  app.update();

  EXPECT_EQ(w.resource<const Marks>().key_w_presses, 1);
  EXPECT_TRUE(w.resource<const ButtonInput<KeyCode>>().pressed(KeyCode::KeyW));
  const auto& mouse = w.resource<const ButtonInput<MouseButton>>();
  EXPECT_TRUE(mouse.pressed(MouseButton::back()));
  // Buttons past SDL's named five are numbered from 6, so 7 - 6 = 1.
  EXPECT_TRUE(mouse.pressed(MouseButton::other_button(1)));  // SDL's button 7
  EXPECT_EQ(w.resource<const AccumulatedMouseScroll>().delta, glm::vec2(0, -2));
  EXPECT_EQ(w.resource<const AccumulatedMouseMotion>().delta, glm::vec2(4, -2));
  std::string typed;
  for (const TextInput& t : w.read<TextInput>()) typed += t.text;
  EXPECT_EQ(typed, "\xc3\xa9");

  // Copied from the press so that both events carry the same scancode.
  SDL_Event up = key;
  up.type = SDL_KEYUP;
  app.update();  // held: no second press
  EXPECT_EQ(w.resource<const Marks>().key_w_presses, 1);
  SDL_PushEvent(&up);
  app.update();
  EXPECT_EQ(w.resource<const Marks>().key_w_releases, 1);
  EXPECT_EQ(w.resource<const Marks>().key_w_presses, 1);
}

}  // namespace
}  // namespace eng
