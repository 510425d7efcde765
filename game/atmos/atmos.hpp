#pragma once
// The atmosphere: the climate, the daylight, the sun shafts, the god rays,
// the dynamic sky and the atmosphere test, added together in this order.
#include "engine/core/app.hpp"

namespace atmos {

struct AtmosPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace atmos
