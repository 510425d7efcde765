#pragma once
#include "engine/core/app.hpp"

namespace tune {

// Loads the tuning file at build time and re-checks it about once a second.
struct TunePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace tune
