#pragma once
// What the other HUD systems feed the views with: the damage directions and
// hit times of split-screen views 1 to 3, whether each local player's
// crosshair rests on a living enemy.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/combat/combat.hpp"
#include "game/weapons/shot.hpp"

namespace ui::hud {

// Whether the pawn with `other_team` / `other_id` is the viewer's enemy.
bool is_enemy(std::uint8_t mode, std::uint8_t viewer_team, std::uint32_t viewer_id, std::uint8_t other_team,
              std::uint32_t other_id);

// The frame's damage, confirmed hits and kills, as the HUD's event intake
// read them for every view.
struct FrameCombat {
  std::vector<combat::Damage> damage;
  std::vector<weapons::HitConfirmed> hits;
  std::vector<combat::Killed> kills;
};

// Views 2-4's damage directions, hit and kill markers from the frame's
// combat (the event intake, hud_collect_events, calls it after view 0's).
void extra_view_feedback(eng::World& world, const FrameCombat& frame);
void crosshair_target_update(eng::World& world);

}  // namespace ui::hud
