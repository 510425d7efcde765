#pragma once
// The draw pass's steps for the match panels: each gathers what its panel
// reads (the HUD records, the match, the pawns, the objective record, the
// view's camera) and checks the panel's own show conditions.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "game/ui/hud/draw.hpp"
#include "game/ui/hud/scoreboard.hpp"
#include "game/ui/hud/score_panel.hpp"

namespace ui::hud {

// The minimap marks; the node values when the minimap is drawn.
std::optional<MinimapView> minimap_step(HudPainter& p, const HudInputs& in);
// `rail_drawn`: the minimap's step drew the sprite-sheet compass rail this frame.
void compass_step(HudPainter& p, const HudInputs& in, bool rail_drawn = false);
void heading_tape_step(HudPainter& p, const HudInputs& in);
void kill_feed_step(HudPainter& p, const HudInputs& in);
void score_panel_step(HudPainter& p, const HudInputs& in);
void scoreboard_step(HudPainter& p, const HudInputs& in);
void killcam_overlay_step(HudPainter& p, const HudInputs& in);
void end_screen_step(HudPainter& p, const HudInputs& in);
void streak_notices_step(HudPainter& p, const HudInputs& in);
void killstreak_panel_step(HudPainter& p, const HudInputs& in);
void hitmarkers_step(HudPainter& p, const HudInputs& in);
void damage_directions_step(HudPainter& p, const HudInputs& in);
void grenade_indicators_step(HudPainter& p, const HudInputs& in);
void explosive_markers_step(HudPainter& p, const HudInputs& in);
// The name tags and bot labels of the view's slot.
void hud_bot_labels(HudPainter& p, const HudInputs& in);
void objective_waypoints_step(HudPainter& p, const HudInputs& in);
void objective_texts_step(HudPainter& p, const HudInputs& in, std::string_view use_label);

// The match as the score panel and the scoreboard see it (scores are kill
// counts in free-for-all).
HudMatchView hud_match_view(const eng::World& world, const HudInputs& in);
// Every player pawn for the scoreboard, in query order.
std::vector<ScoreboardPlayer> scoreboard_players(const eng::World& world);

}  // namespace ui::hud
