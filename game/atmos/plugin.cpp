/*
 * Builds the atmosphere by adding its five plugins to the app, with climate first and the sky,
 * which declares a need for climate, last.
 */
#include "game/atmos/atmos.hpp"

#include "game/atmos/climate.hpp"
#include "game/atmos/daylight.hpp"
#include "game/atmos/godrays.hpp"
#include "game/atmos/sky.hpp"
#include "game/atmos/volumetric.hpp"

namespace atmos {

void AtmosPlugin::build(eng::App& app) {
  app.add_plugin<climate::ClimatePlugin>();
  app.add_plugin<daylight::DaylightPlugin>();
  app.add_plugin<volumetric::VolumetricPlugin>();
  app.add_plugin<godrays::GodRaysPlugin>();
  app.add_plugin<sky::SkyPlugin>();
}

}  // namespace atmos
