#include "game/ui/hud/panels.hpp"

namespace ui::hud {

std::optional<MinimapView> hud_minimap(HudPainter&, const HudInputs&) { return std::nullopt; }
void hud_compass(HudPainter&, const HudInputs&) {}
void hud_heading_tape(HudPainter&, const HudInputs&) {}
void hud_hitmarkers(HudPainter&, const HudInputs&) {}
void hud_damage_directions(HudPainter&, const HudInputs&) {}
void hud_grenade_indicators(HudPainter&, const HudInputs&) {}
void hud_explosive_markers(HudPainter&, const HudInputs&) {}
void hud_bot_labels(HudPainter&, const HudInputs&) {}
void hud_objective_waypoints(HudPainter&, const HudInputs&) {}
void hud_objective_texts(HudPainter&, const HudInputs&, std::string_view) {}
void hud_kill_feed(HudPainter&, const HudInputs&) {}
void hud_score_panel(HudPainter&, const HudInputs&) {}
void hud_scoreboard(HudPainter&, const HudInputs&) {}
void hud_killcam_overlay(HudPainter&, const HudInputs&) {}
void hud_end_screen(HudPainter&, const HudInputs&) {}
void hud_xp_popup(HudPainter&, const HudInputs&) {}
void hud_xp_bar(HudPainter&, const HudInputs&) {}
void hud_award_notices(HudPainter&, const HudInputs&) {}
void hud_streak_notices_draw(HudPainter&, const HudInputs&) {}
void hud_airstrike_map(HudPainter&, const HudInputs&) {}
void hud_killstreak_panel(HudPainter&, const HudInputs&) {}
void hud_hub_labels(HudPainter&, const eng::World&, float) {}
void laptop_screen_register(eng::App&) {}

}  // namespace ui::hud
