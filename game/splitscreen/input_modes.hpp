#pragma once
// A local player's keys as the game reads them: the player's key bindings
// turned into each action's canonical key (W to move forward, the left
// mouse button to fire ...), with the hold or toggle modes of the settings.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "game/ui/keys.hpp"

namespace splitscreen {

struct InputModes {
  // One entry per rebindable action (all but the leans): the action and its inputs.
  std::vector<std::pair<std::size_t, std::vector<ui::KeyBinding>>> bindings;
  bool ads_toggle = false, lean_toggle = false, crouch_toggle = true, sprint_toggle = false;
  friend bool operator==(const InputModes&, const InputModes&) = default;
};

// The modes from the settings (a lookup of a setting's text by name).
using SettingLookup = std::function<std::optional<std::string>(std::string_view)>;
InputModes read_input_modes(const SettingLookup& setting);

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
