#pragma once
// The scope test (TARNWICK_SCOPETEST, a screenshot folder): from 6 s of a
// running match the local player is held still and aiming; the scope is
// photographed in the classic style and then in the lens style, and the
// program ends.
#include <string>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::scope {

// The test's output folder (a resource while the test runs).
struct ScopeTest {
  std::string folder;
};

void scope_test_script(eng::World& world);

// Adds the test when its switch holds a folder.
struct ScopeRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::scope
