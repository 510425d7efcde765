/*
 * Keeps the hour, the sun and moon light and the weather in two shared resources, TimeOfDay and
 * Weather. Entering a match resets both and hands on the preset row that applies. Each frame then
 * captures the map's sun if that is still to be done, settles the row, moves the clock, steps the
 * weather and last lets a fixed sun direction win. The arithmetic sits in free functions, and the
 * systems feed them from the tuning store, the environment and the row. Code that changes the hour
 * must call apply_hour, or the derived light stays behind.
 */
#include "game/atmos/climate.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/tunables.hpp"
#include "game/fixture_lights/lamps_set.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/per_map.hpp"
#include "game/state/phase.hpp"
#include "game/tune/map_look.hpp"
#include "game/tune/store.hpp"
#include "game/world/order_set.hpp"
#include "game/world/tunables.hpp"
#include "game/world/world.hpp"

namespace atmos::climate {

// preset_for picks rows by position, so one inserted anywhere but the end would give later maps
// the wrong climate. on_by_default has no effect on the last two, since own_row_applies stops at
// map 6.
const std::array<ShowcasePreset, 8> kShowcasePresets = {{
    {23.0f, "mp_saltmarsh", 0.85f, 1, 0, 1, 1, 1.4f, true, true, true, true, false, false},
    {std::nullopt, "mp_kettlerow", 0.7f, 0, -0.7f, 6, 0.6f, 1.35f, true, false, false, false, false, false},
    {std::nullopt, "mp_ironyard", 0, 0, -1, 1.4f, 0.55f, 1.4f, true, false, false, false, false, true},
    {13.5f, "mp_lowgate", 0, 1, 0, 10, 1, 1, true, true, true, false, false, false},
    {std::nullopt, "mp_fenmoor", 0, 0, 0, 1, 1, 1, false, false, false, false, false, true},
    {std::nullopt, "mp_cinderhill", 0.6f, 0, 0, 1, 1, 1, false, false, false, false, true, false},
    {std::nullopt, "", 0, 0, 0, 1, 1, 1, true, false, false, false, false, false},
    {std::nullopt, "", 0, 0, 0, 1, 1, 1, true, true, false, false, false, false},
}};

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

float sat(float x) { return std::clamp(x, 0.0f, 1.0f); }
float smoothstep01(float x) { return x * x * (3.0f - 2.0f * x); }
// fmod keeps the sign of its input, hence the second step: 25 gives 1, and -1 gives 23.
float wrap24(float h) {
  h = std::fmod(h, 24.0f);
  return h < 0 ? h + 24.0f : h;
}

// A row applies by itself on its own map: on by default, or switched on.
bool own_row_applies(std::optional<std::string_view> env, std::uint32_t map_number) {
  if (map_number < 1 || map_number > 6) return false;
  if (env && *env == "0") return false;
  // Any text other than "0" switches the row on, so map 5 applies with "1" though its row is off
  // by default.
  return kShowcasePresets[map_number - 1].on_by_default || env.has_value();
}

// The view points into holder, so holder must outlive every use of the result.
std::optional<std::string_view> showcase_env(std::optional<std::string>& holder) {
  holder = base::env_text("TARNWICK_SHOWCASE");
  if (!holder) return std::nullopt;
  return std::string_view(*holder);
}

// Hands the active row on to the app's readers of the preset in force (the
// per-map looks, the map load, the features that follow a showcase climate).
void publish_preset(eng::World& world, const ShowcasePreset* p) {
  std::optional<tune::ShowcasePreset> in_force;
  if (p) in_force = tune::ShowcasePreset{p->map_key, p->exposure, preset_precipitation(*p), p->snow};
  world.resource_mut<tune::ShowcasePresetInForce>().preset = std::move(in_force);
}

// The system's memory of the row it last handed on.
struct Published {
  const ShowcasePreset* row = nullptr;
  bool done = false;
};
void publish_if_changed(eng::World& world, const ShowcasePreset* p) {
  Published& last = world.local<Published>();
  if (last.done && last.row == p) return;
  last = {p, true};
  publish_preset(world, p);
}

// Runs every frame but works once per match: it returns at once when map_sun is set, and
// reset_climate clears that. A frame that finds no placed sun changes nothing, and the next one
// tries again.
void capture_map_sun(eng::World& world) {
  TimeOfDay& tod = world.resource_mut<TimeOfDay>();
  if (tod.map_sun) return;
  std::optional<MapSun> found;
  for (auto [e, name, light, gt, tf] : world.query<const eng::Name, const eng::DirectionalLight,
                                                   const eng::GlobalTransform, const eng::Transform*>()) {
    if (name.value != "sun") continue;
    // A light spawned this frame has no global placement yet: wait for it.
    if (tf && gt.matrix == glm::mat4(1.0f) && tf->to_matrix() != glm::mat4(1.0f)) return;
    // The light shines along its own -Z, so its +Z in the world points back at the sun. normalize
    // removes any scale.
    const glm::vec3 dir = glm::normalize(glm::mat3(gt.matrix) * glm::vec3(0, 0, 1));
    if (dir == glm::vec3(0, 0, -1)) return;  // not placed yet
    MapSun sun;
    sun.direction = dir;
    const float w = std::max({light.color.r, light.color.g, light.color.b, 0.001f});
    sun.colour = light.color / w;
    sun.illuminance = light.illuminance;
    const auto* ambient = world.try_resource<eng::AmbientLight>();
    sun.ambient_brightness = ambient ? ambient->brightness : 0.0f;
    std::tie(sun.hour, sun.azimuth) = place_on_path(dir);
    found = sun;
    break;
  }
  if (!found) return;
  eng::log::info("climate: map sun at {:.1f} h on the path (turned {:.0f} degrees), {:.0f} lux", found->hour,
                 found->azimuth * 180.0f / std::numbers::pi_v<float>, found->illuminance);
  // The clock starts at the sun's place on the path unless a live-clock row moves it: TARNWICK_TOD
  // comes first, then the row's hour, which needs time-of-day bakes. On mp_saltmarsh that is 23 h
  // with bakes and the captured hour without.
  float hour = found->hour;
  const ShowcasePreset* p = climate_showcase_preset(world);
  if (tod.showcase && p && p->live_clock) {
    if (auto env = env_f32("TARNWICK_TOD")) hour = wrap24(*env);
    else if (p->hour && lit_by_tod_bakes(world)) hour = wrap24(*p->hour);
  }
  tod.map_sun = found;
  tod.hour = hour;
  apply_hour(tod);
}

// The generic row has to be written before climate_showcase_preset is asked, because that reads it
// back. The showcase and weather flags then follow from whether a row came out.
void track_showcase(eng::World& world) {
  std::optional<std::string> holder;
  const auto env = showcase_env(holder);
  const std::uint32_t number = state::showcase_preset();
  world.resource_mut<GenericClimateRow>() = {
      generic_selector_for(env, number, tune::has(world::tunable::kTodHour),
                           tune::has(tunable::kWeatherRain) || tune::has(tunable::kWeatherSnow)),
      state::current_map_changes()};
  const ShowcasePreset* p = climate_showcase_preset(world);
  publish_if_changed(world, p);
  TimeOfDay& tod = world.resource_mut<TimeOfDay>();
  Weather& weather = world.resource_mut<Weather>();
  const bool present = p != nullptr;
  if (present != tod.showcase) {
    tod.showcase = present;
    eng::log::info("climate: showcase {} (live)", present ? "on" : "off");
    if (present && tod.map_sun) {
      tod.hour = wrap24(tod.map_sun->hour);
      apply_hour(tod);
    }
    if (present && !weather.active) weather.active = true;
    if (!present && weather.active) reset_weather(weather);
  } else if (present != weather.active) {
    weather.active = present;
    if (!present) reset_weather(weather);
  }
}

// A held hour takes precedence over a running clock. Neither acts before the sun is captured,
// since apply_hour derives all light from it.
void advance_clock(eng::World& world) {
  TimeOfDay& tod = world.resource_mut<TimeOfDay>();
  if (!tod.showcase || !tod.map_sun) return;
  const float h = tune::get(world::tunable::kTodHour);
  if (h >= 0) {
    float lo, hi;
    if (lit_by_tod_bakes(world)) {
      lo = 6;
      hi = 21;
    } else {
      // Without bakes the hour stays within 1.5 h of the map's own sun: with the sun at 9 h a held
      // 23 becomes 10.5, where the window above gives 21.
      lo = std::max(tod.map_sun->hour - 1.5f, 0.0f);
      hi = std::min(tod.map_sun->hour + 1.5f, 24.0f);
    }
    const float hour = std::clamp(h, lo, hi);
    if (std::abs(hour - tod.hour) > 0.001f) {
      tod.hour = hour;
      apply_hour(tod);
    }
    return;
  }
  // The limit is one game hour per real second; at 3600 a frame of 0.1 s adds 0.1 h.
  const float v = std::clamp(tune::get_live(tunable::kTodSpeed, tod.speed), -3600.0f, 3600.0f);
  if (v == 0 || std::isnan(v)) return;
  const float dt = world.resource<eng::Time>().delta_secs();
  tod.hour = wrap24(tod.hour + v * dt / 3600.0f);
  apply_hour(tod);
}

void update_weather(eng::World& world) {
  Weather& weather = world.resource_mut<Weather>();
  if (!weather.active) return;
  const ShowcasePreset* p = climate_showcase_preset(world);
  // The row's precipitation falls as snow or as rain, never both: mp_cinderhill's 0.6 becomes the
  // snow fallback and leaves rain's at 0.
  const float precipitation = p ? preset_precipitation(*p) : 0.0f;
  const bool snowy = p && p->snow;
  WeatherInputs in;
  in.rain = tune::get_live(tunable::kWeatherRain, snowy ? 0.0f : precipitation);
  in.snow = tune::get_live(tunable::kWeatherSnow, snowy ? precipitation : 0.0f);
  in.severity = tune::get_live(tunable::kStormSeverity, p ? p->severity : 1.0f);
  in.force_wetness = tune::get(tunable::kWeatherWetness);
  in.lightning = tune::get(tunable::kWeatherLightning);
  in.lightning_rate = tune::get(tunable::kStormLightningRate);
  in.flash = env_f32("TARNWICK_FLASH");
  const auto& time = world.resource<eng::Time>();
  step_weather(weather, world.local<StrikeScheduler>(), in, time.delta_secs(), time.elapsed_secs_f64());
  world.init_resource<state::PerMapValues>().raining = weather.rain >= 0.5f;
}

// Must run after the clock, as apply_hour writes sun_direction anew. Only the direction is
// replaced; colour and illuminance stay those of the hour.
void apply_map_sun_override(eng::World& world) {
  if (!world.resource<TimeOfDay>().showcase) return;
  if (auto dir = map_sun_override()) world.resource_mut<TimeOfDay>().sun_direction = *dir;
}

void reset_climate(eng::World& world) {
  const ShowcasePreset* p = climate_showcase_preset(world);
  publish_preset(world, p);
  TimeOfDay& tod = world.resource_mut<TimeOfDay>();
  // Also drops map_sun, so that capture_map_sun looks for the new map's light.
  tod = TimeOfDay{};
  if (p && p->live_clock)
    if (auto speed = env_f32("TARNWICK_TOD_SPEED")) tod.speed = *speed;
  tod.showcase = p != nullptr;
  Weather& w = world.resource_mut<Weather>();
  w = Weather{};
  const float precipitation = p ? sat(preset_precipitation(*p)) : 0.0f;
  if (p && p->snow) w.snow = precipitation;
  else w.rain = precipitation;
  // The ground starts as wet or as snowed over as the sky is; from dry, step_weather would need 51
  // s to reach a wetness of 0.85.
  w.wetness = w.rain;
  w.snow_cover = w.snow;
  w.active = p != nullptr;
  eng::log::info("climate: showcase {}", p ? "on" : "off");
}

}  // namespace

// The order of the tests is the priority, so map 5 with no variable and generic 1 skips its own
// row and gets index 6. The result points into the static table and can be compared by address, as
// publish_if_changed does.
const ShowcasePreset* preset_for(std::optional<std::string_view> showcase_env, bool look_editor,
                                 std::uint32_t map_number, std::uint8_t generic) {
  if (showcase_env && *showcase_env == "0") return nullptr;
  if (look_editor) return nullptr;
  if (own_row_applies(showcase_env, map_number)) return &kShowcasePresets[map_number - 1];
  if (generic == 1) return &kShowcasePresets[6];
  if (generic == 2) return &kShowcasePresets[7];
  return nullptr;
}

// The hour goes first when both kinds are set; the rain and snow tunables still reach the weather
// through update_weather.
std::uint8_t generic_selector_for(std::optional<std::string_view> showcase_env, std::uint32_t map_number,
                                  bool has_tod_hour, bool has_rain_or_snow) {
  if (own_row_applies(showcase_env, map_number)) return 0;
  if (has_tod_hour) return 2;
  if (has_rain_or_snow) return 1;
  return 0;
}

const ShowcasePreset* climate_showcase_preset(const eng::World& world) {
  std::optional<std::string> holder;
  // The look editor's hold on the stock look turns the showcase rows off.
  return preset_for(showcase_env(holder), state::stock_look_shown().load(std::memory_order_relaxed),
                    state::showcase_preset(), generic_selector(world));
}

bool showcase_active(const eng::World& world) { return climate_showcase_preset(world) != nullptr; }

std::uint8_t generic_selector(const eng::World& world) {
  const auto* generic = world.try_resource<GenericClimateRow>();
  return generic && generic->map_changes == state::current_map_changes() ? generic->row : 0;
}
bool raining(const eng::World& world) {
  const auto* values = world.try_resource<state::PerMapValues>();
  return values && values->raining;
}
bool lit_by_tod_bakes(const eng::World& world) {
  const auto* values = world.try_resource<state::PerMapValues>();
  return values && values->tod_lighting;
}

std::optional<glm::vec3> map_sun_override() {
  const float az = tune::get_for_map(tunable::kSunAzimuth);
  const float el = tune::get_for_map(tunable::kSunElevation);
  // Negated comparisons, so that NaN counts as unset just as a negative value does.
  if (!(az >= 0) || !(el >= 0)) return std::nullopt;
  // Azimuth 0 points along -Z and 90 along +X. An elevation of 0 is raised to 0.5 degrees, so the
  // sun never lies flat on the horizon.
  const float a = std::min(az, 360.0f) * std::numbers::pi_v<float> / 180.0f;
  const float e = std::clamp(el, 0.5f, 90.0f) * std::numbers::pi_v<float> / 180.0f;
  return glm::normalize(glm::vec3(std::sin(a) * std::cos(e), std::sin(e), -std::cos(e) * std::cos(a)));
}

std::optional<float> env_f32(const char* name) {
  const auto text = base::env_text(name);
  if (!text) return std::nullopt;
  return base::parse_f32(base::trim_unicode(*text));
}

// The angle g is zero at noon and moves 15 degrees per hour. Unturned, the sun rises at 6 h along
// +X, peaks with an elevation sine of 0.819 and sets at 18 h along -X. The turn is about the
// vertical axis and leaves the elevation alone.
PathPoint sun_path(float hour, float azimuth) {
  const float g = kTau * (hour - 12.0f) / 24.0f;
  const float c = std::cos(g), s = std::sin(g);
  float h1 = 0.573577f * c, h2 = -s, e = 0.819152f * c;
  const float n = std::max(std::sqrt(h1 * h1 + h2 * h2 + e * e), 1e-12f);
  h1 /= n;
  h2 /= n;
  e /= n;
  const float sa = std::sin(azimuth), ca = std::cos(azimuth);
  return {{h1 * sa + h2 * ca, e, h1 * ca - h2 * sa}, e};
}

// Halves the interval by elevation, which only rises between 6 and 12 h, so there is one answer. A
// sun below the horizon ends at 6 h, one above the noon sine of 0.819 at 12 h. An afternoon sun
// gets a morning hour too, and the azimuth makes up the difference.
std::pair<float, float> place_on_path(glm::vec3 dir) {
  const float y = std::clamp(dir.y, -1.0f, 1.0f);
  float lo = 6.0f, hi = 12.0f;
  for (int i = 0; i < 30; ++i) {
    const float mid = 0.5f * (lo + hi);
    if (y > sun_path(mid, 0).elevation) lo = mid;
    else hi = mid;
  }
  const float hour = 0.5f * (lo + hi);
  // With no turn the path's direction is (h2, e, h1).
  const glm::vec3 unturned = sun_path(hour, 0).direction;
  const float azimuth = std::atan2(dir.x, dir.z) - std::atan2(unturned.x, unturned.z);
  return {hour, azimuth};
}

void apply_hour(TimeOfDay& tod) {
  if (!tod.map_sun) return;
  const MapSun& ms = *tod.map_sun;
  const PathPoint sun = sun_path(tod.hour, ms.azimuth);
  const float e = sun.elevation;
  tod.sun_direction = sun.direction;
  // Grows with the air the light crosses: 2 at a sine of 0.5, and held at about 29 near and below
  // the horizon.
  const float m = 1.0f / std::max(e, 0.035f);
  // Blue fades fastest, which reddens a low sun: at m = 2 the channels keep about 0.94, 0.87 and
  // 0.73.
  const glm::vec3 raw(ms.colour.r * std::exp(-0.03f * m), ms.colour.g * std::exp(-0.07f * m),
                      ms.colour.b * std::exp(-0.16f * m));
  tod.sun_colour = raw / std::max({raw.r, raw.g, raw.b, 0.001f});
  // Fades in between sines of -0.02 and 0.17, then scales by the root of the height against the
  // map's own sun. At the captured hour that ratio is 1; for a sun captured at 9 h, noon gives
  // about 1.19 times its light.
  tod.sun_illuminance = ms.illuminance * smoothstep01(sat((e + 0.02f) / 0.19f)) *
                        std::min(std::sqrt(std::max(e, 0.0f)) / std::sqrt(std::max(ms.direction.y, 0.05f)), 1.3f);

  const PathPoint moon = sun_path(tod.hour + 12.0f, ms.azimuth + 0.3f);
  glm::vec3 md = moon.direction + glm::vec3(0, 0.1f, 0);
  md /= std::max(glm::length(md), 1e-12f);
  tod.moon_direction = md;
  tod.moon_colour = {0.62f, 0.72f, 1.0f};
  tod.moon_illuminance =
      0.1f * ms.illuminance * (1.0f - smoothstep01(sat((e + 0.1f) / 0.15f))) * smoothstep01(sat(md.y / 0.1f));

  const float s0 = smoothstep01(sat((e + 0.1f) / 0.15f));
  const float s1 = smoothstep01(sat((e + 0.02f) / 0.19f));
  tod.night = 1.0f - s0;
  // A warm tint around sunrise and sunset: about 0.44 with the sun on the horizon, gone by a sine
  // of 0.25.
  const float k = 0.6f * s0 * (1.0f - std::min(4.0f * std::abs(e), 1.0f));
  const glm::vec3 day = glm::vec3(0.55f, 0.7f, 1.0f) * (1.0f - k) + glm::vec3(1.0f, 0.6f, 0.45f) * k;
  tod.ambient_colour = day * s0 + glm::vec3(0.25f, 0.35f, 0.7f) * (1.0f - s0);
  // The two factors bottom out at 0.25 and 0.4, so night keeps a tenth of the map's ambient.
  tod.ambient_brightness = ms.ambient_brightness * (0.25f + 0.75f * s0) * (0.4f + 0.6f * s1);
}

// A repeatable roll: n is the strike and k picks one of its dice, so a pair gives the same number
// in every frame. The unsigned products wrap by definition.
float strike_random(std::uint32_t n, std::uint32_t k) {
  std::uint32_t x = (n * k) ^ 0x85ebca6bu;
  x ^= x >> 15;
  x *= 0x2c1b3c6du;
  x ^= x >> 12;
  return float(x & 0xffffu) / 65535.0f;
}

std::optional<Lightning> step_strikes(StrikeScheduler& s, double t, float rain, float severity, float rate) {
  // Zero means never scheduled, so the first strike comes 4 s after the first call.
  if (s.next == 0) s.next = t + 4.0;
  if (t >= s.next) {
    const std::uint32_t n = s.counter + 1;
    s.counter = n;
    const float theta = kTau * strike_random(n, 0xdaa66d2bu);
    const float d = 800.0f + 3200.0f * strike_random(n, 0x81af1549u);
    s.position = {d * std::cos(theta), 0, d * std::sin(theta)};
    s.direction = glm::normalize(glm::vec3(d * std::cos(theta), 1500.0f, d * std::sin(theta)));
    s.distance = d;
    s.last = t;
    // A gap of 4 to 16 s, shortened by heavier weather: rain 0.85, severity 1.4 and rate 1 give
    // 2.4 to 9.6 s. The floor of 0.05 caps the gap at 320 s and avoids a division by zero.
    s.next = t + (4.0 + 12.0 * strike_random(n, 0x5384540fu)) / std::max(rate * rain * severity * severity, 0.05f);
  }
  const float age = float(t - s.last);
  if (!(s.last > 0) || !(age < 0.6f)) return std::nullopt;
  const std::uint32_t n = s.counter;
  auto bump = [&](float at, float width) {
    const float x = (age - at) / width;
    return std::exp(-x * x);
  };
  Lightning l;
  // One main flash and two weaker ones, peaking 0.03, 0.18 and 0.35 s after the strike. Their
  // strengths hang on the strike number, so they hold steady from frame to frame.
  l.intensity = std::min(bump(0.03f, 0.03f) + 0.6f * strike_random(n, 0xcc623af3u) * bump(0.18f, 0.04f) +
                             0.4f * strike_random(n, 0x08d12e65u) * bump(0.35f, 0.05f),
                         1.0f);
  l.direction = s.direction;
  l.position = s.position;
  l.distance = s.distance;
  l.strike = n;
  l.age = age;
  return l;
}

void step_weather(Weather& w, StrikeScheduler& strikes, const WeatherInputs& in, float dt, double t) {
  w.rain = sat(in.rain);
  w.snow = sat(in.snow);
  const float sev = in.severity;
  const float x = sat(2.0f * std::max(w.rain, w.snow));
  // Full from half precipitation on: 0.4 when dry, 0.85 at severity 1, about 0.88 at 1.4.
  w.storm_darkness = std::min(0.4f + smoothstep01(x) * (0.45f + 0.08f * (sev - 1.0f)), 0.97f);
  // Cover gains 1/240 per second up to the snowfall's strength and stays when the snow stops.
  if (w.snow > w.snow_cover) w.snow_cover = std::min(w.snow_cover + dt / 240.0f, w.snow);
  const float tf = float(t);
  const float g = 0.5f + 0.3f * std::sin(0.21f * tf) + 0.2f * std::sin(0.57f * tf + 1.3f);
  // From severity 1.3 gusts can reach 1; at 1 or below they stop at 0.3.
  w.gust = smoothstep01(sat((g - 0.35f) / 0.6f)) * std::max(smoothstep01(sat((sev - 1.0f) / 0.3f)), 0.3f);
  w.downpour = w.rain * sev * (0.8f + 0.4f * w.gust);
  w.wind = glm::vec3(3, 0, 1) * (1.0f + 3.0f * w.rain) * std::sqrt(sev) * (0.8f + 0.6f * w.gust);
  // Soaking takes 60 s and drying 180 s over the full range; the clamp keeps a long frame from
  // overshooting the rain.
  const float rate = (w.rain > w.wetness ? 1.0f / 60.0f : 1.0f / 180.0f) * dt;
  w.wetness += std::clamp(w.rain - w.wetness, -rate, rate);
  // Comes after the ramp so that it wins; once released, the ramp goes on from the forced value.
  if (in.force_wetness >= 0) w.wetness = std::min(in.force_wetness, 1.0f);
  // A fixed flash ignores the rain and leaves the scheduler alone. Its strike number stays at 1,
  // so it never reads as a new strike.
  if (in.flash) {
    w.lightning = Lightning{*in.flash, {0.5997302f, 0.3498426f, 0.7196763f}, {1199.4603f, 0, 1439.3525f}, 2000, 1, 0.1f};
    return;
  }
  if (w.rain < 0.6f || in.lightning < 0.5f) {
    w.lightning.reset();
    return;
  }
  w.lightning = step_strikes(strikes, t, w.rain, sev, in.lightning_rate);
}

void reset_weather(Weather& w) { w = Weather{}; }

float preset_precipitation(const ShowcasePreset& p) {
  if (auto v = env_f32(p.live_clock ? "TARNWICK_RAIN" : "TARNWICK_RAIN_FIXED")) return *v;
  return p.precipitation;
}

// The update chain is a dependency order: the row is settled before the clock and the weather run,
// and the sun override comes after the last apply_hour of the frame.
void ClimatePlugin::build(eng::App& app) {
  app.init_resource<Weather>();
  app.init_resource<TimeOfDay>();
  app.init_resource<GenericClimateRow>();
  app.init_resource<tune::ShowcasePresetInForce>();
  // The map load builds the world by the preset this hands on, so it goes first.
  app.add_systems(eng::OnEnter(GameState::InGame), reset_climate)
      .before(world::WorldOrder::LoadWorld)
      .reads<atmos::climate::GenericClimateRow>()
      .writes<atmos::climate::TimeOfDay, atmos::climate::Weather, tune::ShowcasePresetInForce>();
  // After the model lighting (and so the fire's lights and the air), which
  // read and write the sun and the clock this moves, and the fixture lamps,
  // whose names and transforms it reads.
  app.add_systems(eng::Update, {capture_map_sun, track_showcase, advance_clock, update_weather, apply_map_sun_override})
      .chain()
      .in_set(ClimateSet::Climate)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Sky)
      .reads<eng::AmbientLight, eng::DirectionalLight, eng::GlobalTransform, eng::Name, eng::State<state::GameState>,
             eng::Transform>()
      .writes<atmos::climate::TimeOfDay, atmos::climate::Weather, state::PerMapValues>()
      .reads<eng::Time>()
      .writes<atmos::climate::GenericClimateRow, atmos::climate::TimeOfDay, atmos::climate::Weather,
              state::PerMapValues, tune::ShowcasePresetInForce>();
}

}  // namespace atmos::climate
