#pragma once
// The equipment test (TARNWICK_EQUIPTEST, a screenshot folder): in a running
// match the local player takes out its equipment (slot 3), fires it and sets
// it off, photographed at each stage, and the program ends.
#include <string>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::explosives {

// Resource of the equip test's runs.
struct EquipTest {
  std::string folder;
  bool active = true;
};

void equip_test(eng::World& world);

// Registers the test when its switch is set at build time.
struct EquipRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::explosives
