#pragma once
// The per-frame painter of the front end: called by the menu draw pass for
// every entry of the open-menu stack (bottom first, after that menu's own
// items), it paints the screen the entry's menu name selects.
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/frontend/screen_memory.hpp"
#include "game/ui/record_set.hpp"

namespace ui::frontend {

void draw_next_screens(ConstMenuRecords ui, const ScreenRecords& records, const OpenMenu& entry, float width,
                       float height, std::vector<draw::DrawCommand>& list);

}  // namespace ui::frontend
