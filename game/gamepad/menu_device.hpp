#pragma once
// Which kind of device drives the menus, written by the menus' pad layer
// (ui/pad/) and read by the prompts that show pad glyphs or key names.
#include "game/gamepad/prompts/prompts.hpp"

namespace ui::pad {

// Which kind of device drives the menus: a pad, or keyboard and mouse.
struct ActiveDevice {
  bool pad = false;
  gamepad::PadFamily family = gamepad::PadFamily::Xbox;  // of the pad used last
};

}  // namespace ui::pad
