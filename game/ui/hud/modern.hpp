#pragma once
// The sprite-sheet look's panels as the classic panels and the HUD draw call
// them. They draw only while the HUD sprite sheet is loaded; the program
// carries no sheet artwork, so for now they draw nothing.
#include <cstdint>
#include <string_view>

#include "game/ui/hud/modern/panels.hpp"
#include "game/ui/hud/painter.hpp"

namespace ui::hud {

// Whether the sprite sheets are there to draw from.
bool hud_sprite_sheet_loaded();

// The "kill_feed_row" plate, 26 units high, at 0.85 times `alpha`.
void hud_modern_plate(HudPainter& painter, float x, float y, float width, float alpha);
// The score widget: two labelled scores and the timer (none when not finite).
void hud_modern_score_panel(HudPainter& painter, std::int32_t ours, std::int32_t theirs, std::string_view our_label,
                            std::string_view their_label, float seconds_left);
// The compass rail at `heading` (a fraction of a turn, 0 north).
void hud_modern_compass(HudPainter& painter, float heading);
void hud_modern_minimap_frame(HudPainter& painter);
void hud_modern_ammo_panel(HudPainter& painter, const ui::hud::modern::ModernAmmo& ammo);

}  // namespace ui::hud
