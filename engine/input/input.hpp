#pragma once
// Keyboard, mouse and gamepad input records. The window layer fills them from
// SDL's events each frame.
#include <array>
#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"

namespace eng {

enum class ButtonState : std::uint8_t { Pressed, Released };

// One key event. `native_scan_code` is the platform's scan code, kept for
// keys that are Unidentified. Held keys repeat with `repeat` set.
struct KeyboardInput {
  KeyCode key = KeyCode::Unidentified;
  std::uint32_t native_scan_code = 0;
  ButtonState state = ButtonState::Pressed;
  bool repeat = false;
};

// Text typed (UTF-8), including the repeats of a held key.
struct TextInput {
  std::string text;
};

// Left, right, middle, back, forward, or another button numbered from 0.
struct MouseButton {
  enum class Kind : std::uint8_t { Left, Right, Middle, Back, Forward, Other };
  Kind kind = Kind::Left;
  std::uint16_t other = 0;

  static constexpr MouseButton left() { return {Kind::Left, 0}; }
  static constexpr MouseButton right() { return {Kind::Right, 0}; }
  static constexpr MouseButton middle() { return {Kind::Middle, 0}; }
  static constexpr MouseButton back() { return {Kind::Back, 0}; }
  static constexpr MouseButton forward() { return {Kind::Forward, 0}; }
  static constexpr MouseButton other_button(std::uint16_t n) { return {Kind::Other, n}; }
  friend constexpr bool operator==(const MouseButton&, const MouseButton&) = default;
};

struct MouseButtonInput {
  MouseButton button;
  ButtonState state = ButtonState::Pressed;
};

// Raw relative motion of the mouse in this event (also while the cursor is grabbed).
struct MouseMotion {
  glm::vec2 delta{0, 0};
};

enum class MouseScrollUnit : std::uint8_t { Line, Pixel };

struct MouseWheel {
  MouseScrollUnit unit = MouseScrollUnit::Line;
  float x = 0;
  float y = 0;  // positive away from the user
};

// Cursor position in window pixels, origin at the top-left corner.
struct CursorMoved {
  glm::vec2 position{0, 0};
};

// Sums of this frame's motion and scrolling.
struct AccumulatedMouseMotion {
  glm::vec2 delta{0, 0};
};
struct AccumulatedMouseScroll {
  MouseScrollUnit unit = MouseScrollUnit::Line;
  glm::vec2 delta{0, 0};
};

enum class GamepadButton : std::uint8_t {
  South, East, West, North,
  LeftTrigger, RightTrigger,    // shoulder buttons
  LeftTrigger2, RightTrigger2,  // analogue triggers, pressed past half way
  Select, Start, Mode,
  LeftThumb, RightThumb,
  DPadUp, DPadDown, DPadLeft, DPadRight,
  Misc1, Paddle1, Paddle2, Paddle3, Paddle4, Touchpad,
};

enum class GamepadAxis : std::uint8_t { LeftStickX, LeftStickY, RightStickX, RightStickY, LeftZ, RightZ };
inline constexpr std::size_t kGamepadAxisCount = 6;

// A connected pad, one entity each. Stick axes run -1..1 with y up; the
// trigger axes (LeftZ, RightZ) run 0..1.
struct Gamepad {
  std::string name;
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::int32_t instance_id = -1;  // SDL's joystick instance id
  ButtonInput<GamepadButton> buttons;
  std::array<float, kGamepadAxisCount> axes{};

  float axis(GamepadAxis a) const { return axes[static_cast<std::size_t>(a)]; }
  glm::vec2 left_stick() const { return {axis(GamepadAxis::LeftStickX), axis(GamepadAxis::LeftStickY)}; }
  glm::vec2 right_stick() const { return {axis(GamepadAxis::RightStickX), axis(GamepadAxis::RightStickY)}; }
};

}  // namespace eng
