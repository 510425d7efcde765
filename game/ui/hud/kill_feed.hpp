#pragma once
// The kill feed: the stack of recent event lines at the lower left (kills
// with their weapon icons, kill-streak call-ins), newest lowest. A row is a
// list of segments painted left to right; rows fade in over 0.25 s, stay
// until 4.5 s and are gone at 5 s. Also the "PLAYER n" plate of a
// split-screen view.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/hud/hud_state.hpp"
#include "game/ui/hud/painter.hpp"

namespace ui::hud {

// Rows are the HUD state's notices (segments painted left to right) with
// their arrival time on the draw pass's clock.
// The fade of a row of age `age` seconds: clamp(min(4 age, 2 (5 - age)), 0, 1).
float kill_feed_row_alpha(float age);

// A named line's text, its "&&i" replaced by the localised texts of its
// names (a name without a text, or without UI content, as it is).
std::string named_notice_text(const assets::ContentHandle& content, const NoticePart::Named& line);

// Logs the class-change lines the intake took in since the last call
// ("online: notice: ..."), their guns named as the HUD shows them.
void hud_log_class_notices(HudState& hud, const assets::ContentHandle& content);

// Paints one row from (x, y) with codes left/bottom at text size `size` and
// alpha `alpha`; returns the row's width (also when nothing shows).
float hud_kill_feed(HudPainter& painter, std::span<const NoticePart> segments, float x, float y, float size,
                    float alpha);

// The draw pass's kill feed step: the rows (oldest first) from the newest
// upwards, in the classic or the sprite-sheet look. The caller checks the
// campaign, the hub and `cg_killfeed`.
void hud_kill_feed_step(HudPainter& painter, std::span<const Notice> rows, float now, bool classic);

// The split-screen player plate at the top right of a view, as draw items of
// a list of its own (the caller appends them).
std::vector<ui::draw::DrawCommand> hud_ammo_icon_text(const MenuCore& core, const StatsStore& stats,
                                                      const assets::ContentHandle& content, const ScreenMap& screen,
                                                      std::string_view label);

}  // namespace ui::hud
