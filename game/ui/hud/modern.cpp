/*
 * Passes the HUD's panel calls on to the sprite-sheet painters in ui::hud::modern together with
 * the shared sprite table, and draws nothing while the sheet check fails.
 */
#include "game/ui/hud/modern.hpp"

namespace ui::hud {

// Needs both the elements picture and a sprite table with entries; the glyph sheet is not tested.
// The wrappers below ask again on each draw, so a false answer skips that call alone.
bool hud_sprite_sheet_loaded() { return ui::hud::modern::hud_embedded_image("hudm:elements").has_value() && !ui::hud::modern::hud_sprites().empty(); }

void hud_modern_plate(HudPainter& painter, float x, float y, float width, float alpha) {
  if (hud_sprite_sheet_loaded()) ui::hud::modern::modern_kill_feed_row(painter, ui::hud::modern::hud_sprites(), x, y, width, alpha);
}

void hud_modern_score_panel(HudPainter& painter, std::int32_t ours, std::int32_t theirs, std::string_view our_label,
                            std::string_view their_label, float seconds_left) {
  if (hud_sprite_sheet_loaded())
    ui::hud::modern::modern_scores(painter, ui::hud::modern::hud_sprites(), ours, theirs, our_label, their_label, seconds_left);
}

void hud_modern_compass(HudPainter& painter, float heading) {
  if (hud_sprite_sheet_loaded()) ui::hud::modern::modern_compass(painter, ui::hud::modern::hud_sprites(), heading);
}

void hud_modern_minimap_frame(HudPainter& painter) {
  if (hud_sprite_sheet_loaded()) ui::hud::modern::modern_minimap_frame(painter, ui::hud::modern::hud_sprites());
}

void hud_modern_ammo_panel(HudPainter& painter, const ui::hud::modern::ModernAmmo& ammo) {
  if (hud_sprite_sheet_loaded()) ui::hud::modern::modern_ammo_panel(painter, ui::hud::modern::hud_sprites(), ammo);
}

}  // namespace ui::hud
