#pragma once
// The glass test (TARNWICK_GLASSBREAK, a number of seconds): once a match
// has run that long, every pane breaks at once, as if shot through its
// centre from the front.
#include "engine/core/app.hpp"

namespace harness::glass {

// Registers the test when TARNWICK_GLASSBREAK holds a number at build time.
struct GlassBreakRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::glass
