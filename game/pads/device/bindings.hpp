#pragma once
// The pad pressing the game's keys and mouse buttons: each button has a key
// by context, the triggers hold the mouse buttons, the top face button turns
// the wheel, and the crouch button tells a short press (crouch) from a long
// one (prone).
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "game/pads/device/frame.hpp"

namespace pads::device {

using PadInput = std::variant<eng::KeyCode, eng::MouseButton>;

// What the pad holds down on the player's behalf and the taps to let go.
struct BindingState {
  std::vector<std::pair<eng::GamepadButton, PadInput>> held;
  std::vector<PadInput> release;
  std::optional<float> crouch_press;  // elapsed seconds the crouch button went down
  friend bool operator==(const BindingState&, const BindingState&) = default;
};

// The switches the table depends on besides the context.
struct BindingFlags {
  bool tactical = false;    // the tactical layout
  bool killstreak = false;  // the kill-streak pad flag: the d-pad calls streaks
  bool cover_play = false;  // third-person cover play
  bool cover = false;       // cover available or already taken
};

// The key a button presses in a context, if any.
std::optional<eng::KeyCode> pad_binding_key(eng::GamepadButton button, std::uint8_t context, bool select_held,
                                            const BindingFlags& flags);

// Where the presses go: a keyboard and a mouse state and a wheel sum.
struct BindingTargets {
  eng::ButtonInput<eng::KeyCode>& keys;
  eng::ButtonInput<eng::MouseButton>& mouse;
  float& wheel;
};

void apply_pad_bindings(const eng::Gamepad* pad, std::uint8_t context, const PadFrame& frame, BindingState& state,
                        BindingTargets targets, bool text_entry, float elapsed, const BindingFlags& flags);

}  // namespace pads::device
