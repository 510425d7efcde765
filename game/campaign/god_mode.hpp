#pragma once
// The campaign's god switch (TARNWICK_CAMPAIGN_GOD): before each frame's
// play every local player's health is raised so high that no damage of the
// frame can kill him, and his reserve is kept at two clips at least; after
// the frame his health is set back to full, so the HUD shows full health.
#include <cstdint>

#include "engine/core/world.hpp"
#include "game/combat/pawn.hpp"
#include "game/weapons/state.hpp"

namespace campaign {

// The health the frame starts from.
inline constexpr float kGodHealth = 1'000'000.0f;

// The start of a frame: the health at kGodHealth and, with a weapon state
// holding a weapon, the reserve raised to twice its clip size when lower.
void god_frame_start(combat::Health& health, weapons::WeaponState* weapon);
// The end of a frame: full health (30 in a hardcore match, 100 otherwise).
void god_frame_end(combat::Health& health, bool hardcore);

// The systems: PreUpdate and PostUpdate, every local player.
void campaign_god_pre(eng::World& world);
void campaign_god_post(eng::World& world);

}  // namespace campaign
