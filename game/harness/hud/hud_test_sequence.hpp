#pragma once
// The scripted HUD test (TARNWICK_HUDTEST): five stages timed from the
// program's start that make the HUD react as soon as a match runs: a shot
// at a team-0 pawn, damage taken, a score change, a confirmed hit and a
// second real shot at a pawn moved in front of the player; the local
// player's shots and confirmed hits are logged meanwhile.
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::hud {

// The stage's start time in seconds since the program started.
float hud_test_stage_time(std::uint8_t stage);

void hud_test_sequence(eng::World& world);
// Logs the local player's shots (whether one hit a pawn) and confirmed hits.
void hud_test_hit_log(eng::World& world);

// Adds the test when TARNWICK_HUDTEST is set.
struct HudTestPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::hud
