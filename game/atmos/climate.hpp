#pragma once
// The climate: the weather and the hour shared by everything that draws the
// sky, the rain, the fog and the lights. The map's own sun is captured once
// per match and placed on a fixed daily sun path, from which the sun, moon
// and sky light follow for any hour. The climate only moves on maps with an
// active showcase preset; elsewhere the weather keeps its defaults and the
// clock stands.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"

namespace atmos::climate {

struct Lightning {
  float intensity = 0;          // 0..1
  glm::vec3 direction{0, 1, 0};  // from the world origin toward the flash
  glm::vec3 position{0};        // the strike point on y = 0
  float distance = 0;           // 800..4000
  std::uint32_t strike = 0;     // strike counter; a change means a new strike
  float age = 0;                // seconds since the strike
};

struct Weather {
  std::optional<Lightning> lightning;
  float rain = 0;
  glm::vec3 wind{3, 0, 1};
  float wetness = 0;
  float storm_darkness = 0.4f;
  float downpour = 0;
  float gust = 0;
  float snow = 0;
  float snow_cover = 0;
  bool active = false;  // a preset owns the weather; consumers ignore it while false
};

struct MapSun {
  glm::vec3 direction{0, 1, 0};  // toward the map's sun
  glm::vec3 colour{1, 1, 1};     // divided by its largest channel
  float illuminance = 0;
  float ambient_brightness = 0;
  float hour = 12;     // where the map's sun sits on the path, 6..12
  float azimuth = 0;   // radians: the turn that puts the path over the map's sun
};

struct TimeOfDay {
  std::optional<MapSun> map_sun;
  float hour = 10.0f;
  float speed = 0;  // game seconds per real second
  glm::vec3 sun_direction{0.381f, 0.889f, 0.254f};
  glm::vec3 moon_direction{-0.381f, -0.889f, -0.254f};
  glm::vec3 sun_colour{1, 1, 1};
  float sun_illuminance = 0;
  glm::vec3 moon_colour{0.6f, 0.7f, 1.0f};
  float moon_illuminance = 0;
  glm::vec3 ambient_colour{0.6f, 0.7f, 1.0f};
  float ambient_brightness = 0;
  float night = 0;
  glm::vec3 fog_colour{0, 0, 0};
  bool showcase = false;
};

// The climate's systems; readers of this frame's climate order after it.
enum class ClimateSet : std::uint8_t { Climate };

struct ShowcasePreset {
  std::optional<float> hour;
  const char* map_key;  // empty for the generic rows
  float precipitation, overcast, exposure, fog_reach, fog_tone, severity;
  bool on_by_default, live_clock, dynamic_sky, ocean, snow, puddles_when_dry;
};

// Rows 0..5 serve showcase maps 1..6; rows 6 and 7 are the generic rows.
extern const std::array<ShowcasePreset, 8> kShowcasePresets;

// Resource: the generic climate row the climate chose for the current map
// (0 none, 1 the weather's, 2 the hour's) and the map change it was chosen
// for (state::current_map_changes()). The climate writes it every frame of
// a match; once another map is chosen it counts as none until the climate
// chooses again.
struct GenericClimateRow {
  std::uint8_t row = 0;
  std::uint32_t map_changes = 0;
};

// The active preset row or none (see the rules in preset_for), with
// `world`'s generic row.
const ShowcasePreset* climate_showcase_preset(const eng::World& world);
// Whether a preset row is active: the run condition of the showcase-only
// systems (wet surfaces, scattered props, weather and rain, the showcase
// ocean, screen-space reflections, time-of-day lighting).
bool showcase_active(const eng::World& world);
// The choice itself: `showcase_env` is TARNWICK_SHOWCASE's text (none when
// unset), `map_number` the current map's showcase number (0 none),
// `generic` the generic selector (0, 1 or 2).
const ShowcasePreset* preset_for(std::optional<std::string_view> showcase_env, bool look_editor,
                                 std::uint32_t map_number, std::uint8_t generic);
// The generic selector for a map: 0 when its own row applies by itself,
// else 2 with "tod.hour" in the tuning file, 1 with "weather.rain" or
// "weather.snow", else 0.
std::uint8_t generic_selector_for(std::optional<std::string_view> showcase_env, std::uint32_t map_number,
                                  bool has_tod_hour, bool has_rain_or_snow);

// The generic row in force in `world`: 0 without the resource and after a
// map change the climate has not yet seen.
std::uint8_t generic_selector(const eng::World& world);
// The map's rain as the climate last saw it (state::PerMapValues).
bool raining(const eng::World& world);
// The map is lit by its time-of-day bakes (state::PerMapValues).
bool lit_by_tod_bakes(const eng::World& world);

// A fixed sun direction from "sun.azimuth.<map>" and "sun.elevation.<map>"
// (degrees), when both are set.
std::optional<glm::vec3> map_sun_override();
// An environment variable as a float (trimmed); none when unset or no number.
std::optional<float> env_f32(const char* name);

// The daily model.
struct PathPoint {
  glm::vec3 direction;  // toward the sun, after the map's turn
  float elevation;      // the elevation sine before the turn
};
PathPoint sun_path(float hour, float azimuth);
// Where a map sun pointing along `dir` sits on the path: hour 6..12, azimuth.
std::pair<float, float> place_on_path(glm::vec3 dir);
// Recomputes the sun, moon and sky light from `hour` and `map_sun`; does
// nothing without a captured map sun.
void apply_hour(TimeOfDay& tod);

// The lightning scheduler; its state survives from match to match.
struct StrikeScheduler {
  double next = 0, last = 0;
  std::uint32_t counter = 0;
  glm::vec3 direction{0, 1, 0}, position{0};
  float distance = 0;
};
// The hash behind the strike dice: 0..1.
float strike_random(std::uint32_t n, std::uint32_t k);
std::optional<Lightning> step_strikes(StrikeScheduler& s, double t, float rain, float severity, float rate);

// What one frame of the weather reads besides the clock.
struct WeatherInputs {
  float rain = 0, snow = 0;   // the tunables' values, clamped here
  float severity = 1;
  float force_wetness = -1;   // >= 0 forces the wetness
  float lightning = 1;        // below 0.5: no lightning
  float lightning_rate = 1;
  std::optional<float> flash;  // TARNWICK_FLASH
};
void step_weather(Weather& w, StrikeScheduler& strikes, const WeatherInputs& in, float dt, double t);
// The weather's defaults, `active` cleared.
void reset_weather(Weather& w);

// A preset's precipitation: its column, or TARNWICK_RAIN (live-clock rows)
// or TARNWICK_RAIN_FIXED (others) when that parses.
float preset_precipitation(const ShowcasePreset& p);

struct ClimatePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace atmos::climate
