#pragma once
// The scripted drop-and-swap run (TARNWICK_PICKUPTEST): a pawn killed in
// front of the local player, the ground and the hint reported once the hint
// names the drop, use pressed until the swap, the result reported, two
// screenshots, then the program ends. Without the switch the plugin adds
// nothing.
#include "engine/core/app.hpp"

namespace harness {

void pickup_test_run(eng::World& world);

struct PickupRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness
