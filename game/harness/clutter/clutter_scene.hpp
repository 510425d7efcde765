#pragma once
// The clutter test (TARNWICK_CLUTTERTEST = a screenshot folder): a timed
// script from the local player's view that photographs the clutter, shoots
// at it and at the world, sets off a grenade-sized blast ahead, reports what
// moved, the impact marks and the ground around the player, and exits.
#include <string>

#include "engine/core/app.hpp"

namespace harness::clutter {

struct ClutterTest {
  std::string folder;
  bool on = true;
};

void add_clutter_test(eng::App& app, std::string folder);

// Registers the test when its switch is set at build time.
struct ClutterSceneRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::clutter
