#pragma once
// The split-screen hit-and-swap run (TARNWICK_SPLITSWAPTEST = the screenshot
// folder): a made-up pad for each pad player; an enemy held in front of
// player 2, whose pad fires until player 2's view shows a hit; the enemy
// killed by player 2, its weapon dropped; player 2's pad presses West in
// turns, walking player 2 to the gun while it lies beyond reach, until
// player 2 holds the ground weapon; a screenshot of each step, then the
// program ends. Without the switch the plugin adds nothing.
#include <functional>

#include "engine/core/app.hpp"

namespace harness {

// The way player 2 faces for the hit: `yaw` where the open floor ahead
// (`open(yaw)`, in metres) reaches `need`, else the nearest turn of 45
// degrees that does (the smaller turn first, left before right), else the
// way with the most room. A respawn can leave player 2 facing a wall, and an
// enemy held behind it, or its dropped gun, would be out of sight.
float split_swap_facing(float yaw, float need, const std::function<float(float)>& open);

void split_swap_test_run(eng::World& world);

struct SplitSwapRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness
