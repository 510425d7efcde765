#pragma once
// The shadow cascade test (TARNWICK_SHADOWTEST, a screenshot folder): in a
// running match, three cascade layouts with three headings each, one
// screenshot per heading, then the end.
#include <string>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::perf {

struct ShadowTestDir {
  std::string path;
};

void shadow_cascade_test(eng::World& world);

// Registers the test when its switch is set at build time.
struct ShadowTestPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::perf
