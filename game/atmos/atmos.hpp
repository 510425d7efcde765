#pragma once
// The atmosphere: the climate, the daylight and the god rays, added together
// in this order.
#include "engine/core/app.hpp"

namespace atmos {

struct AtmosPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace atmos
