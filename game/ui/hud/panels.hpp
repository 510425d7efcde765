#pragma once
// The HUD panels that the draw pass calls at their steps. Each takes the
// view's painter and inputs; the ones defined empty in panels.cpp draw
// nothing yet.
#include <optional>

#include "game/ui/hud/draw.hpp"

namespace eng {
class App;
}

namespace ui::hud {

// The minimap's marks; returns the map node's values when drawn.
std::optional<MinimapView> hud_minimap(HudPainter& p, const HudInputs& in);
void hud_compass(HudPainter& p, const HudInputs& in);
// The bottom heading tape of campaign missions.
void hud_heading_tape(HudPainter& p, const HudInputs& in);
void hud_hitmarkers(HudPainter& p, const HudInputs& in);
void hud_damage_directions(HudPainter& p, const HudInputs& in);
void hud_grenade_indicators(HudPainter& p, const HudInputs& in);
void hud_explosive_markers(HudPainter& p, const HudInputs& in);
void hud_bot_labels(HudPainter& p, const HudInputs& in);
void hud_objective_waypoints(HudPainter& p, const HudInputs& in);
void hud_objective_texts(HudPainter& p, const HudInputs& in, std::string_view use_label);
void hud_kill_feed(HudPainter& p, const HudInputs& in);
void hud_score_panel(HudPainter& p, const HudInputs& in);
// The HUD's menu layer and the scoreboard.
void hud_scoreboard(HudPainter& p, const HudInputs& in);
void hud_killcam_overlay(HudPainter& p, const HudInputs& in);
void hud_end_screen(HudPainter& p, const HudInputs& in);
void hud_xp_popup(HudPainter& p, const HudInputs& in);
void hud_xp_bar(HudPainter& p, const HudInputs& in);
void hud_award_notices(HudPainter& p, const HudInputs& in);
// The notices of an earned or unavailable kill streak.
void hud_streak_notices_draw(HudPainter& p, const HudInputs& in);
void hud_airstrike_map(HudPainter& p, const HudInputs& in);
void hud_killstreak_panel(HudPainter& p, const HudInputs& in);
// The headquarters hub's labels over the whole window (called by the HUD update).
void hud_hub_labels(HudPainter& p, const eng::World& world, float now);
// The airstrike laptop screen's systems.
void laptop_screen_register(eng::App& app);

}  // namespace ui::hud
