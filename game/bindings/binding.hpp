#pragma once
// An input a key binding names: a key or a mouse button. Light, for the
// records that hold bindings (the settings record's typed fields).
#include <variant>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"

namespace bindings {

using KeyBinding = std::variant<eng::KeyCode, eng::MouseButton>;
// The inputs an action is bound to, in the order its setting names them.
using KeyBindings = std::vector<KeyBinding>;

}  // namespace bindings
