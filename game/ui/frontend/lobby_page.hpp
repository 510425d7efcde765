#pragma once
// The lobby page: paints the menu "next_lobby" every frame, the match
// settings and the lobby's own buttons on the left, the map banner and both
// teams' member slots on the right. The controls are the menu's items (the
// menu runtime handles focus, clicks and text entry); everything else is
// drawn from the lobby view.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/lobby/lobby_view.hpp"
#include "game/ui/record_set.hpp"

namespace ui::frontend {

// The opacity of a page (the lobby, the character page, the camo editor)
// opened at `opened_ms`: a cubic ease-out over 180 ms; 1 when never recorded.
float next_page_fade(std::int64_t now_ms, std::int64_t opened_ms);

// The value parts ("Team Deathmatch") of the visible settings rows first..last, in order.
std::vector<std::string> lobby_settings_summary(const MenuCore& core, const StatsStore& stats,
                                                const assets::ContentHandle& content, const BrowserView& browser,
                                                const OpenMenu& entry, std::uint32_t first, std::uint32_t last);
// The slot of a team that shows "Add Bot": the number of the first item named
// "lobby_add_{team}_{n}" (n unsigned decimal, an optional "+"), none without one.
std::optional<std::uint32_t> lobby_add_slot(const Menu& menu, std::uint8_t team);

// A settings row's label and value as the page shows them ("Time Limit",
// "10 Minutes"; the game type of a `hardcore` lobby with " (Hardcore)");
// none for a row whose text has no ": ".
std::optional<std::pair<std::string, std::string>> lobby_row_parts(const MenuCore& core, const StatsStore& stats,
                                                                   const assets::ContentHandle& content,
                                                                   const Item& row, bool hardcore);
// Whether a click at window x on a focused settings row ("lobby_set_{}")
// lands on the back arrow its tick row draws before its value.
bool lobby_row_click_steps_back(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                                const LobbyState& lobby, const Item& row, float window_x);

// The rank cell of a member row: icon and number; returns the x where the name begins.
float next_draw_member_rank(NextCanvas& c, const NextRect& slot, std::int32_t rank, std::int32_t prestige);

// Paints `entry` when its menu is "next_lobby" from `view` at the UI clock's
// `now_ms` (the fade, the caret); nothing otherwise.
void draw_next_lobby_from(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                          std::vector<DrawCommand>& list, const lobby::LobbyView& view, std::int64_t now_ms);
void draw_next_lobby(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                     std::vector<DrawCommand>& list);

}  // namespace ui::frontend
