/*
 * Registers the climate first, then the daylight and the god rays, each as a plugin of its own.
 */
#include "game/atmos/atmos.hpp"

#include "game/atmos/climate.hpp"
#include "game/atmos/daylight.hpp"
#include "game/atmos/godrays.hpp"

namespace atmos {

void AtmosPlugin::build(eng::App& app) {
  app.add_plugin<climate::ClimatePlugin>();
  app.add_plugin<daylight::DaylightPlugin>();
  app.add_plugin<godrays::GodRaysPlugin>();
}

}  // namespace atmos
