#include "game/ui/hud/panels.hpp"

namespace ui::hud {

void hud_bot_labels(HudPainter&, const HudInputs&) {}
void hud_xp_popup(HudPainter&, const HudInputs&) {}
void hud_xp_bar(HudPainter&, const HudInputs&) {}
void hud_award_notices(HudPainter&, const HudInputs&) {}
void hud_airstrike_map(HudPainter&, const HudInputs&) {}
void hud_hub_labels(HudPainter&, const eng::World&, float) {}
void laptop_screen_register(eng::App&) {}

}  // namespace ui::hud
