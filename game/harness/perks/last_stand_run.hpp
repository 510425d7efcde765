#pragma once
// The last-stand run (TARNWICK_LASTSTANDTEST, a screenshot folder): in a
// running match the local player is shot down by an enemy, photographed lying
// downed and again once bled out, and the program ends.
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::perks {

void last_stand_test_run(eng::World& world);

// Registers the run when its switch is set at build time.
struct LastStandRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::perks
