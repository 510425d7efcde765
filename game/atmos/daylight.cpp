/*
 * Turns the climate's time of day and weather into light, fog and exposure values while the game
 * runs. update_daylight stops early without a showcase, a map sun or a preset; otherwise it drives
 * the lightning light and then splits. The live clock takes its values from live_light, while the
 * fixed mode uses a tuned reflection strength and fog tinted by snowy_fog. Both helpers work from
 * their arguments alone, so they can be checked without a world. Results are shared through
 * PerMapValues, which reflection_strength reads back, and through the fog colour in TimeOfDay.
 */
#include "game/atmos/daylight.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/order_set.hpp"
#include "game/atmos/tunables.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/per_map.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"
#include "game/world/world.hpp"

namespace atmos::daylight {

namespace {

float sat(float x) { return std::clamp(x, 0.0f, 1.0f); }
// Expects x in 0..1, so callers clamp first; outside that range the cubic turns back.
float smoothstep01(float x) { return x * x * (3.0f - 2.0f * x); }

// The camera fog as the map set it, kept for the snow tint; falloff none
// means not saved.
struct SavedFog {
  std::optional<eng::render::FogSettings> fog;
  std::uint32_t map_changes = 0;
  bool seen = false;
};

eng::Transform looking_along(glm::vec3 forward, glm::vec3 up) {
  eng::Transform tf;
  tf.rotation = world::look_to_rotation(forward, up);
  return tf;
}

}  // namespace

void update_daylight(eng::World& world) {
  climate::TimeOfDay& tod = world.resource_mut<climate::TimeOfDay>();
  if (!tod.showcase || !tod.map_sun) return;
  const climate::Weather& weather = world.resource<climate::Weather>();
  const climate::ShowcasePreset* preset = climate::climate_showcase_preset(world);
  if (!preset) return;
  SavedFog& saved = world.local<SavedFog>();
  // A changed map counter drops the kept fog, so one map's fog is not tinted and shown on the
  // next.
  if (!saved.seen || saved.map_changes != state::current_map_changes()) {
    saved.seen = true;
    saved.map_changes = state::current_map_changes();
    saved.fog.reset();
  }
  const climate::MapSun sun = *tod.map_sun;
  const float flash = weather.lightning ? weather.lightning->intensity : 0.0f;

  // The lightning light, spawned when missing and lit from the next frame.
  bool have_lightning = false;
  for (auto [e, light, tf] : world.query<eng::Mut<eng::DirectionalLight>, eng::Mut<eng::Transform>>(
           eng::With<LightningLight>{})) {
    have_lightning = true;
    // At full flash this is 0.6 of the map sun: 10000 lux at intensity 0.5 gives 3000. Without
    // lightning it is 0.
    light.illuminance = sun.illuminance * flash * 0.6f;
    const glm::vec3 f = weather.lightning ? -weather.lightning->direction : glm::vec3(0, -1, 0);
    tf = looking_along(f, up_for(f));
  }
  if (!have_lightning) {
    eng::DirectionalLight light;
    light.color = {0.8f, 0.85f, 1.0f};
    light.illuminance = 0;
    // With shadows off, the god rays' search for a sun prefers a shadowed map sun to this light.
    light.shadows_enabled = false;
    world.commands().spawn(eng::Name{"lightning"}, LightningLight{}, light, eng::Transform{});
  }

  auto& per_map = world.init_resource<state::PerMapValues>();
  if (preset->live_clock) {
    const LiveLight l = live_light(tod, weather, sun, preset->overcast, tune::get(tunable::kNightMoon));
    for (auto [e, name, light, tf] :
         world.query<const eng::Name, eng::Mut<eng::DirectionalLight>, eng::Mut<eng::Transform>>()) {
      // Matching by name leaves the lightning light and other directional lights as they are.
      if (name.value != "sun") continue;
      light.color = l.colour;
      light.illuminance = l.illuminance;
      tf = looking_along(l.forward, l.up);
    }
    if (auto* ambient = world.try_resource_mut<eng::AmbientLight>()) {
      ambient->color = l.ambient_colour;
      ambient->brightness = l.ambient_brightness;
    }
    per_map.reflection_strength = l.reflection;
    tod.fog_colour = l.fog_colour;
    for (auto [e, fog] : world.query<eng::Mut<eng::DistanceFog>>())
      fog.settings.color = glm::vec4(l.fog_colour, fog.settings.color.a);
    // Night lowers the upper limit from 3 to 1, while the lower one stays at -3.
    const glm::vec2 range(-3.0f, 3.0f - 2.0f * tod.night);
    for (auto [e, exposure] : world.query<eng::Mut<eng::AutoExposure>>())
      if (exposure.range != range) exposure.range = range;
    return;
  }

  const float reflections = tune::get(tunable::kReflections, preset->map_key);
  per_map.reflection_strength = std::clamp(reflections, 0.05f, 1.5f);
  bool first = true;
  for (auto [e, fog] : world.query<eng::Mut<eng::DistanceFog>>()) {
    if (weather.snow > 0) {
      // Saved once, before the first tint. Each later frame tints this copy; tinting the live fog
      // again would pile the snow up frame after frame.
      if (!saved.fog) saved.fog = fog.settings;
      fog.settings = snowy_fog(*saved.fog, weather.snow);
    }
    // The first fog found stands for the map, and its colour is published after any snow tint.
    if (first) tod.fog_colour = glm::vec3(fog.settings.color);
    first = false;
  }
}

float reflection_strength(const eng::World& world) {
  const auto* values = world.try_resource<state::PerMapValues>();
  return values ? values->reflection_strength : 1.0f;
}

// Expects a unit vector. Within about 8 degrees of vertical the Y axis is nearly parallel to
// forward and gives no stable rotation, so Z replaces it.
glm::vec3 up_for(glm::vec3 forward) { return std::abs(forward.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0); }

LiveLight live_light(const climate::TimeOfDay& tod, const climate::Weather& w, const climate::MapSun& sun,
                     float overcast_column, float night_moon) {
  const glm::vec3 c0 = sun.colour;
  // Overcast share: rain reaches its full effect at 0.8 and full night halves it. Rain 0.8 at noon
  // with column 1 gives 1; at night, 0.5.
  const float j = (1.0f - 0.5f * tod.night) * smoothstep01(sat(w.rain / 0.8f)) * overcast_column;
  glm::vec3 colour;
  float illuminance;
  glm::vec3 d;
  // A tie goes to the sun. The map's own colour multiplies the sun's but not the moon's.
  if (tod.sun_illuminance >= tod.moon_illuminance) {
    colour = tod.sun_colour * c0;
    illuminance = tod.sun_illuminance;
    d = tod.sun_direction;
  } else {
    colour = tod.moon_colour;
    illuminance = tod.moon_illuminance;
    d = tod.moon_direction;
  }
  float lit = (1.0f - 0.85f * j) * illuminance;
  const float q = 1.0f - 0.4f * j;
  // A map sun clearly bluer than red counts as moonlight. At night it keeps a share of its own
  // brightness if that beats the modelled light: 0.35 x 10000 at full night without overcast gives
  // 3500.
  if (c0.b > 1.15f * c0.r && tod.night > 0) {
    const float moonlit = sat(night_moon) * sun.illuminance * tod.night * q;
    if (moonlit > lit) {
      colour = colour * (1.0f - tod.night) + c0 * tod.night;
      lit = moonlit;
    }
  }
  LiveLight out;
  out.colour = colour;
  out.illuminance = lit;
  // The height is held at 0.02 or more, so the light still shines slightly downwards when the body
  // is below the horizon, and a zero direction can still be normalized.
  out.forward = -glm::normalize(glm::vec3(d.x, std::max(d.y, 0.02f), d.z));
  out.up = std::abs(d.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  // The ambient colour moves towards grey 0.7 by whichever is stronger, overcast or night; taking
  // the larger keeps the two from adding up.
  const float v = std::max(0.7f * j, 0.5f * tod.night);
  out.ambient_colour = tod.ambient_colour * (1.0f - v) + glm::vec3(0.7f) * v;
  const float flash = w.lightning ? w.lightning->intensity : 0.0f;
  const float b0 = sun.ambient_brightness;
  // Lightning adds up to 0.3 of the map's own ambient on top of the dimmed sky, so a flash shows
  // even at night.
  out.ambient_brightness = flash * b0 * 0.3f + (1.0f - 0.85f * tod.night) * q * tod.ambient_brightness;
  // Relative to the map's ambient: 1000 against 2000 gives 0.5. The floor of 1 avoids dividing by
  // zero on a map without ambient light.
  out.reflection = std::clamp(out.ambient_brightness / std::max(b0, 1.0f), 0.05f, 1.5f);
  const float y = 1.0f - tod.night;
  const float x = std::clamp(tod.ambient_brightness / std::max(b0, 1.0f), 0.02f, 1.2f);
  const float m = 1.0f + 0.5f * w.rain;
  const glm::vec3 z = 0.35f * y * (0.5f + 0.5f * tod.sun_colour) + 0.65f * tod.ambient_colour;
  const float lum = 0.2126f * z.r + 0.7152f * z.g + 0.0722f * z.b;
  const glm::vec3 k(0.016f, 0.019f, 0.024f);
  // Night fades in the dark blue base, which rain brightens, as the day term fades out. Overcast
  // dims the day term and mixes it towards its own luminance, which greys it.
  out.fog_colour = k * m * tod.night + 0.4f * x * (1.0f - 0.75f * j) * y * ((1.0f - 0.6f * j) * z + 0.6f * j * lum);
  return out;
}

eng::render::FogSettings snowy_fog(const eng::render::FogSettings& saved, float snow) {
  const float s = 0.6f * snow;
  eng::render::FogSettings out = saved;
  // The tint scales with the fog's brightest channel, so snow suits dark and bright fogs alike;
  // the 0.02 floor still gives black fog some tint.
  const float m = std::max({saved.color.r, saved.color.g, saved.color.b, 0.02f});
  const glm::vec3 c = glm::vec3(saved.color) * (1.0f - s) + m * s * glm::vec3(0.77f, 0.868f, 1.05f);
  out.color = glm::vec4(c, saved.color.a);
  // Full snow divides the end by 1.6, so 80 becomes 50; the start stays.
  if (saved.falloff == eng::render::FogFalloff::Linear) out.end = saved.end / (1.0f + s);
  return out;
}

void DaylightPlugin::build(eng::App& app) {
  // Ordered after the climate set because the system reads TimeOfDay and Weather, and would
  // otherwise work with the previous frame's values.
  app.add_systems(eng::Update, update_daylight)
      .after(climate::ClimateSet::Climate)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Sky)
      .reads<eng::State<state::GameState>>()
      .writes<atmos::climate::TimeOfDay, state::PerMapValues>()
      .reads<atmos::climate::Weather>()
      .writes<eng::AmbientLight, eng::DirectionalLight, eng::DistanceFog, eng::Transform, eng::render::AutoExposure>()
      .reads<atmos::climate::GenericClimateRow>()
      .in_set(atmos::daylight::DaylightOrder::UpdateDaylight)
          .inserts<atmos::daylight::LightningLight, eng::GlobalTransform, eng::Name>();
}

}  // namespace atmos::daylight
