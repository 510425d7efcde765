#pragma once
// What the menus, the prompts and the hints ask of the gamepad layer's
// device in use (pads::device::ActiveDevice): whether a pad drives the game,
// and whose button glyphs to show.
#include "engine/core/world.hpp"
#include "game/gamepad/prompts/prompts.hpp"

namespace gamepad {

// A pad is the device in use (no record: keyboard and mouse).
bool pad_in_use(const eng::World& world);
// The family of the pad in use; while keyboard and mouse are in use, of the
// pad used last (Xbox when there is none).
PadFamily glyph_family(const eng::World& world);

}  // namespace gamepad
