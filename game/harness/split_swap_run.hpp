#pragma once
// The split-screen hit-and-swap run (TARNWICK_SPLITSWAPTEST = the screenshot
// folder): a made-up pad for each pad player; an enemy held in front of
// player 2, whose pad fires until player 2's view shows a hit; the enemy
// killed by player 2, its weapon dropped; player 2's pad holds West until
// player 2 holds the ground weapon; a screenshot of each step, then the
// program ends. Without the switch the plugin adds nothing.
#include "engine/core/app.hpp"

namespace harness {

void split_swap_test_run(eng::World& world);

struct SplitSwapRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness
