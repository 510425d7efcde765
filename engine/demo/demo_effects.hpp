#pragma once
// The render demo's camera effects: each can be switched on from the command
// line (--effect NAME, repeatable) or toggled with the function keys.
#include <span>
#include <string_view>

#include "engine/core/world.hpp"

namespace demo {

// The names --effect takes, in function-key order (F1 the first).
std::span<const std::string_view> effect_names();
// Inserts the named effect with its defaults on the camera, or removes it
// when present; false for an unknown name.
bool toggle_effect(eng::World& world, eng::Entity camera, std::string_view name);
// A system: F1, F2, ... toggle the effects on every 3-D camera.
void toggle_effects_by_keys(eng::World& world);

}  // namespace demo
