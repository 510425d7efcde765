#pragma once
// The HUD's event intake: the frame's game messages become records of the
// first view's HudState (kill-feed lines and notices, kill-streak events,
// damage directions, hit and kill times, fire pings, UAV sweep pings), aged
// out at the end of each run.
#include <vector>

#include "game/ui/hud/hud_state.hpp"

namespace eng {
class World;
}

namespace ui::hud {

// Drops every notice 5 s old or older, keeping the others' order.
void hud_notices_expire(std::vector<Notice>& notices, float now);
void hud_collect_events(eng::World& world);

}  // namespace ui::hud
