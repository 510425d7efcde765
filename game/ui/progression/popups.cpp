/*
 * Appends feed lines, large notices and recent XP to the HUD's state; callers pass the time in,
 * and the start time stored with each large notice keeps them from overlapping.
 */
#include "game/ui/progression/popups.hpp"

#include <algorithm>
#include <cmath>

namespace ui::progression {

void queue_award_popup(hud::HudState& hud, std::string text, float now) {
  hud.notices.push_back(hud::Notice{.parts = {hud::NoticePart{hud::NoticePart::Text{std::move(text), {1, 1, 1}}}}, .time = now});
}

void queue_notice(hud::HudState& hud, std::string title, std::string text, std::string icon, float now) {
  std::erase_if(hud.awards, [&](const hud::AwardNotice& n) { return !(n.start + kNoticeSeconds > now); });
  float start = now;
  if (!hud.awards.empty()) {
    // A notice that started at 10 runs until 14, so one queued at 11 starts at 14 and a third at
    // 18.
    const float after = hud.awards.back().start + kNoticeSeconds;
    start = std::isnan(now) ? after : std::max(now, after);
  }
  hud.awards.push_back({std::move(title), std::move(text), std::move(icon), start});
}

void add_recent_xp(hud::HudState& hud, std::int32_t xp, float now) {
  if (now - hud.xp_time < 1.75f)
    hud.xp_gain = static_cast<std::int32_t>(static_cast<std::uint32_t>(hud.xp_gain) + static_cast<std::uint32_t>(xp));
  else
    hud.xp_gain = xp;
  hud.xp_time = now;
}

}  // namespace ui::progression
