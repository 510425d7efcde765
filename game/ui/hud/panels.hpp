#pragma once
// The HUD panels that the draw pass calls at their steps. Each takes the
// view's painter and inputs; the ones defined empty in panels.cpp draw
// nothing yet.
#include <optional>

#include "game/ui/hud/draw.hpp"
#include "game/ui/hud/panel_steps.hpp"

namespace eng {
class App;
}

namespace ui::hud {

void hud_xp_popup(HudPainter& p, const HudInputs& in);
void hud_xp_bar(HudPainter& p, const HudInputs& in);
void hud_award_notices(HudPainter& p, const HudInputs& in);

}  // namespace ui::hud
