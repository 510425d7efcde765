#pragma once
// The XP popup, the XP bar and the award notices, which the draw pass calls
// at their steps. Each takes the view's painter and inputs.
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
