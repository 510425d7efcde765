#include "game/ui/hud/modern.hpp"

namespace ui::hud {

bool hud_sprite_sheet_loaded() { return false; }

void hud_modern_plate(HudPainter&, float, float, float, float) {}

void hud_modern_score_panel(HudPainter&, std::int32_t, std::int32_t, std::string_view, std::string_view, float) {}

}  // namespace ui::hud
