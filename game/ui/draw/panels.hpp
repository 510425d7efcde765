#pragma once
// The built-in panels some screens add over their menu: the private-match
// lobby's map preview, the custom camo designer and the reticle preview.
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/state.hpp"

namespace ui::draw {

void menu_draw_panels(const UiState& state, const OpenMenu& entry, const ScreenPlacement& placement,
                      std::vector<DrawCommand>& commands);

}  // namespace ui::draw
