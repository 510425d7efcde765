#pragma once
// The sprite-sheet look's panels that the classic panels hand over to. They
// draw from the HUD sprite sheet; the program carries no sheet, so they
// draw nothing (as they do whenever the sheet is not loaded).
#include <cstdint>
#include <string_view>

#include "game/ui/hud/painter.hpp"

namespace ui::hud {

// The "kill_feed_row" plate, 26 units high, at 0.85 times `alpha`.
void hud_modern_plate(HudPainter& painter, float x, float y, float width, float alpha);
// The score widget: two labelled scores and the timer (none when not finite).
void hud_modern_score_panel(HudPainter& painter, std::int32_t ours, std::int32_t theirs, std::string_view our_label,
                            std::string_view their_label, float seconds_left);
// Whether the sprite sheet is loaded.
bool hud_sprite_sheet_loaded();

}  // namespace ui::hud
