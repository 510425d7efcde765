#include "game/ui/draw/panels.hpp"

namespace ui::draw {

void menu_draw_panels(const UiState&, const OpenMenu&, const ScreenPlacement&, std::vector<DrawCommand>&) {}

}  // namespace ui::draw
