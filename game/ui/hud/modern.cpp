#include "game/ui/hud/modern.hpp"

#include "game/ui/hud/modern/art.hpp"

namespace ui::hud {

bool hud_sprite_sheet_loaded() { return hud_embedded_image_known("hudm:elements") && !hud_sprites().empty(); }

void hud_modern_plate(HudPainter& painter, float x, float y, float width, float alpha) {
  if (hud_sprite_sheet_loaded()) modern_kill_feed_row(painter, hud_sprites(), x, y, width, alpha);
}

void hud_modern_score_panel(HudPainter& painter, std::int32_t ours, std::int32_t theirs, std::string_view our_label,
                            std::string_view their_label, float seconds_left) {
  if (hud_sprite_sheet_loaded())
    modern_scores(painter, hud_sprites(), ours, theirs, our_label, their_label, seconds_left);
}

void hud_modern_compass(HudPainter& painter, float heading) {
  if (hud_sprite_sheet_loaded()) modern_compass(painter, hud_sprites(), heading);
}

void hud_modern_minimap_frame(HudPainter& painter) {
  if (hud_sprite_sheet_loaded()) modern_minimap_frame(painter, hud_sprites());
}

void hud_modern_ammo_panel(HudPainter& painter, const ModernAmmo& ammo) {
  if (hud_sprite_sheet_loaded()) modern_ammo_panel(painter, hud_sprites(), ammo);
}

}  // namespace ui::hud
