#pragma once
// The grenade test (TARNWICK_GRENADETEST, a screenshot folder): in a running
// match the local player readies, cooks and throws a frag (or the special
// grenade with TARNWICK_GRENADETEST_SPECIAL), photographed at each stage,
// the blast and after it.
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::grenades {

void grenade_test(eng::World& world);

// Registers the test when its switch is set at build time.
struct GrenadeRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::grenades
