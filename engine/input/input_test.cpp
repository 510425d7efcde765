#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "engine/input/input.hpp"

namespace eng {
namespace {

TEST(KeyCode, NamesRoundTripAndAreExact) {
  for (KeyCode k : all_key_codes()) {
    auto back = key_code_from_name(key_code_name(k));
    ASSERT_TRUE(back) << key_code_name(k);
    EXPECT_EQ(*back, k);
  }
  // The names the game binds by default, and the system keys' names.
  for (const char* name : {"KeyW", "Digit1", "Space", "ShiftLeft", "ControlLeft", "ArrowUp", "F5", "F13",
                           "Backquote", "Numpad0", "Tab", "SuperLeft", "SuperRight", "F35"})
    EXPECT_TRUE(key_code_from_name(name)) << name;
  for (const char* name : {"keyw", "KEYW", "MetaLeft", "Mouse1", "", "F36", "Unidentified"})
    EXPECT_FALSE(key_code_from_name(name)) << name;
  EXPECT_EQ(key_code_name(KeyCode::Unidentified), "Unidentified");
}

TEST(KeyCode, FromSdlScancodes) {
  struct Case {
    int scancode;
    KeyCode key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_W, KeyCode::KeyW},         {SDL_SCANCODE_1, KeyCode::Digit1},
      {SDL_SCANCODE_0, KeyCode::Digit0},       {SDL_SCANCODE_LCTRL, KeyCode::ControlLeft},
      {SDL_SCANCODE_RGUI, KeyCode::SuperRight}, {SDL_SCANCODE_GRAVE, KeyCode::Backquote},
      {SDL_SCANCODE_KP_0, KeyCode::Numpad0},   {SDL_SCANCODE_KP_PERIOD, KeyCode::NumpadDecimal},
      {SDL_SCANCODE_F13, KeyCode::F13},        {SDL_SCANCODE_RETURN, KeyCode::Enter},
      {SDL_SCANCODE_UNKNOWN, KeyCode::Unidentified}, {-5, KeyCode::Unidentified},
      {100000, KeyCode::Unidentified},
  };
  for (const Case& c : cases) EXPECT_EQ(key_code_from_sdl_scancode(c.scancode), c.key) << c.scancode;
  EXPECT_EQ(sdl_scancode_from_key_code(KeyCode::Backslash), SDL_SCANCODE_BACKSLASH);
  EXPECT_EQ(sdl_scancode_from_key_code(KeyCode::KeyA), SDL_SCANCODE_A);
  EXPECT_EQ(sdl_scancode_from_key_code(KeyCode::F35), 0);
}

TEST(ButtonInput, PressHoldReleaseAcrossFrames) {
  ButtonInput<MouseButton> b;
  b.press(MouseButton::back());
  b.press(MouseButton::back());  // a repeat is not a second press
  EXPECT_TRUE(b.just_pressed(MouseButton::back()));
  EXPECT_EQ(b.get_just_pressed().size(), 1u);
  b.clear();
  EXPECT_TRUE(b.pressed(MouseButton::back()));
  EXPECT_FALSE(b.just_pressed(MouseButton::back()));
  b.release(MouseButton::back());
  b.release(MouseButton::other_button(3));  // never pressed: no release
  EXPECT_TRUE(b.just_released(MouseButton::back()));
  EXPECT_EQ(b.get_just_released().size(), 1u);
  EXPECT_FALSE(b.pressed(MouseButton::back()));
  b.press(MouseButton::left());
  EXPECT_TRUE(b.clear_just_pressed(MouseButton::left()));
  EXPECT_FALSE(b.clear_just_pressed(MouseButton::left()));
  EXPECT_TRUE(b.pressed(MouseButton::left()));
  b.release_all();
  EXPECT_TRUE(b.just_released(MouseButton::left()));
  EXPECT_TRUE(b.get_pressed().empty());
}

}  // namespace
}  // namespace eng

#include "engine/core/app.hpp"
#include "engine/input/input_plugin.hpp"

namespace eng {
namespace {

TEST(InputPlugin, MessagesDriveTheButtonResources) {
  App app;
  app.add_plugin<InputPlugin>();
  World& w = app.world();
  w.send(KeyboardInput{KeyCode::KeyW, 17, ButtonState::Pressed, false});
  w.send(MouseButtonInput{MouseButton::forward(), ButtonState::Pressed});
  w.send(MouseMotion{{2, 3}});
  w.send(MouseMotion{{1, -1}});
  w.send(MouseWheel{MouseScrollUnit::Line, 0, 1});
  app.update();
  EXPECT_TRUE(w.resource<const ButtonInput<KeyCode>>().just_pressed(KeyCode::KeyW));
  EXPECT_TRUE(w.resource<const ButtonInput<MouseButton>>().pressed(MouseButton::forward()));
  EXPECT_EQ(w.resource<const AccumulatedMouseMotion>().delta, glm::vec2(3, 2));
  EXPECT_EQ(w.resource<const AccumulatedMouseScroll>().delta, glm::vec2(0, 1));

  // Next frame: held, no longer "just"; the motion sums start again.
  w.send(KeyboardInput{KeyCode::KeyW, 17, ButtonState::Pressed, true});  // key repeat
  app.update();
  EXPECT_TRUE(w.resource<const ButtonInput<KeyCode>>().pressed(KeyCode::KeyW));
  EXPECT_FALSE(w.resource<const ButtonInput<KeyCode>>().just_pressed(KeyCode::KeyW));
  EXPECT_EQ(w.resource<const AccumulatedMouseMotion>().delta, glm::vec2(0, 0));

  // A press taken by reset() stays taken while the key repeats.
  w.resource_mut<ButtonInput<KeyCode>>().reset(KeyCode::KeyW);
  w.send(KeyboardInput{KeyCode::KeyW, 17, ButtonState::Pressed, true});
  app.update();
  EXPECT_FALSE(w.resource<const ButtonInput<KeyCode>>().just_pressed(KeyCode::KeyW));
  EXPECT_FALSE(w.resource<const ButtonInput<KeyCode>>().pressed(KeyCode::KeyW));
  w.send(KeyboardInput{KeyCode::KeyW, 17, ButtonState::Released, false});
  w.send(KeyboardInput{KeyCode::KeyW, 17, ButtonState::Pressed, false});
  app.update();
  EXPECT_TRUE(w.resource<const ButtonInput<KeyCode>>().just_pressed(KeyCode::KeyW));

  // Losing focus releases every held key and mouse button.
  w.send(MouseButtonInput{MouseButton::left(), ButtonState::Pressed});
  app.update();
  ASSERT_TRUE(w.resource<const ButtonInput<MouseButton>>().pressed(MouseButton::left()));
  w.send(KeyboardFocusLost{});
  app.update();
  EXPECT_FALSE(w.resource<const ButtonInput<KeyCode>>().pressed(KeyCode::KeyW));
  EXPECT_TRUE(w.resource<const ButtonInput<KeyCode>>().just_released(KeyCode::KeyW));
  EXPECT_FALSE(w.resource<const ButtonInput<MouseButton>>().pressed(MouseButton::left()));
  EXPECT_TRUE(w.resource<const ButtonInput<MouseButton>>().just_released(MouseButton::left()));
}

}  // namespace
}  // namespace eng
