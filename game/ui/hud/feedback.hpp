#pragma once
// What the other HUD systems feed the views with: the damage directions and
// hit times of split-screen views 1 to 3, whether each local player's
// crosshair rests on a living enemy.
#include <cstdint>
#include <string_view>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace ui::hud {

// Whether the pawn with `other_team` / `other_id` is the viewer's enemy.
bool is_enemy(std::uint8_t mode, std::uint8_t viewer_team, std::uint32_t viewer_id, std::uint8_t other_team,
              std::uint32_t other_id);

void hud_extra_view_feedback(eng::World& world);
void crosshair_target_update(eng::World& world);

}  // namespace ui::hud
