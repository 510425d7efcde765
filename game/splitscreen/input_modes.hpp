#pragma once
// A local player's keys as the game reads them: the player's key bindings
// turned into each action's canonical key (W to move forward, the left
// mouse button to fire ...), with the hold or toggle modes of the settings,
// from the settings record. The table of actions comes from the menus' key
// bindings, passed in.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "game/settings/settings.hpp"

namespace splitscreen {

// A key or a mouse button (the same type as the menus' bindings::KeyBinding).
using KeyBinding = std::variant<eng::KeyCode, eng::MouseButton>;

// A rebindable action: its index among the 27, its setting ("bind_forward")
// and its canonical input, which the game's input systems read.
struct BindingRow {
  std::size_t action = 0;
  std::string_view setting;
  KeyBinding canonical;
};

struct ActionInputs {
  std::size_t action = 0;
  KeyBinding canonical;
  std::vector<KeyBinding> inputs;
  friend bool operator==(const ActionInputs&, const ActionInputs&) = default;
};

struct InputModes {
  // One entry per rebindable action (all but the leans): the action, its canonical input and its inputs.
  std::vector<ActionInputs> bindings;
  bool ads_toggle = false, lean_toggle = false, crouch_toggle = true, sprint_toggle = false;
  friend bool operator==(const InputModes&, const InputModes&) = default;
};

// The modes from the settings record's typed fields: each row's inputs are
// its binding's (the record reads a missing setting as the action's default
// input), a row without a binding its canonical input; the hold or toggle
// modes of aiming, crouching and sprinting (no setting toggles the leans).
InputModes read_input_modes(std::span<const BindingRow> rows, const settings::Settings& record);

// What one slot's translation keeps between frames.
struct SlotKeys {
  eng::ButtonInput<eng::KeyCode> keys;
  eng::ButtonInput<eng::MouseButton> mouse;
  bool ads_latch = false, sprint_latch = false;
};

// The real keyboard and mouse of this frame and what the active pad pressed into them.
struct RealInput {
  const eng::ButtonInput<eng::KeyCode>& keys;
  const eng::ButtonInput<eng::MouseButton>& mouse;
  const std::vector<eng::KeyCode>& injected_keys;
  const std::vector<eng::MouseButton>& injected_mouse;
};

// One frame of a slot's translation: updates its keys and mouse state.
void translate_keys(const InputModes& modes, SlotKeys& slot, const RealInput& real);

}  // namespace splitscreen
