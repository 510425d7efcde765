#pragma once
// The supply-drop page of the front end ("next_drops", under Barracks): the
// drops waiting and the open button, the time to the next drop and the
// collection bars, the drop chances, and the three reward cards of the drop
// just opened turning one after another. With TARNWICK_REVEALTEST set, the
// reveal overlay plays over it with three catalogue characters every 8 s.
#include <cstdint>
#include <vector>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/supply_reveal.hpp"

namespace ui::frontend {

// The reveal test's three cards at t seconds into its 8-second cycle.
std::vector<RevealCard> reveal_test_cards(float t);

void draw_next_drops_at(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                        const OpenMenu& entry, float width, float height, std::vector<DrawCommand>& list,
                        std::int64_t now_ms, bool reveal_test);
void draw_next_drops(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                     const OpenMenu& entry, float width, float height, std::vector<DrawCommand>& list);

}  // namespace ui::frontend
