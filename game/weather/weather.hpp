#pragma once
// The weather plugin: the storm resource and the per-frame weather systems,
// which run only in a match with an active showcase climate preset.
#include <cstdint>

#include "engine/core/app.hpp"
#include "game/atmos/climate.hpp"
#include "game/weather/storm.hpp"

namespace weather {

// The run condition of every per-frame weather system: a match is on and a
// showcase preset is active.
bool weather_runs(const eng::World& world);

// One frame of the storm from the climate's weather; `seen` is the climate
// strike number seen last.
void drive_storm_step(Storm& storm, const atmos::climate::Weather& climate, std::uint32_t& seen);

// Update system: the storm's rain and wind into fire::EmberWeather for the
// fire embers (none without a storm).
void lend_ember_storm(eng::World& world);

struct WeatherPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace weather
