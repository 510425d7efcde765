#pragma once
// The private match's game-type page ("next_modes"): the lobby's modes as
// rows (the unavailable ones locked, the current one ticked), the hardcore
// switch under "Options" and a panel describing the mode focused, else the
// lobby's current one.
#include <vector>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/record_set.hpp"

namespace ui::frontend {

void draw_next_modes(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                     const LobbyState& lobby_state, const OpenMenu& entry, float width, float height,
                     std::vector<DrawCommand>& list);

}  // namespace ui::frontend
