#pragma once
// The two ways progress reaches the HUD: a white line in the feed (XP
// gains, unlock and challenge lines) and a large notice (title, text, icon)
// shown one at a time, each notice 4 seconds after the one before.
#include <string>

#include "game/ui/hud/hud_state.hpp"

namespace ui::progression {

inline constexpr float kNoticeSeconds = 4.0f;

void queue_award_popup(hud::HudState& hud, std::string text, float now);
// Drops the notices that have run their 4 seconds, then appends this one at
// now or right after the last one still queued.
void queue_notice(hud::HudState& hud, std::string title, std::string text, std::string icon, float now);
// Adds an XP gain to the HUD's recent-XP counter: added to the shown amount
// while its last change is under 1.75 seconds old, else replacing it.
void add_recent_xp(hud::HudState& hud, std::int32_t xp, float now);

}  // namespace ui::progression
