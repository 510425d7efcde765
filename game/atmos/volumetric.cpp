/*
 * Keeps the sun shafts in step with the settings, the lights, the map's fog and the weather. In
 * Update, sync_air decides whether shafts are drawn and, when something relevant changed, replaces
 * the fog components and the air volume; tune_air then adjusts light, steps and lamp glow in
 * place. In PostUpdate, follow_air moves the volume to the camera. The free functions below hold
 * the arithmetic and touch no world state, so they can be checked alone. The numbers they put into
 * the FogVolume are what the raymarch shader works with.
 */
#include "game/atmos/volumetric.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/draw.hpp"
#include "engine/core/plugin_needs.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos/setting_text.hpp"
#include "game/atmos/tunables.hpp"
#include "game/atmos/volumetric_set.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/settings/plugin.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/tune/map_look.hpp"
#include "game/tune/store.hpp"
#include "game/world/records.hpp"
#include "nimbra/clouds/cloud_set.hpp"
#include "nimbra/modern_water/water.hpp"

namespace atmos::volumetric {

namespace {

// std::clamp would hand a NaN straight back, because both of its comparisons fail, so NaN becomes
// the lower bound. Infinities end at the nearer bound.
float clamp_to(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

// sync_air's memory.
struct SyncState {
  // Empty until the first run, which makes that run rebuild even when the mode is Off.
  std::optional<VolumetricMode> mode;
  bool had_light = false;
  // The map fog seen on the last run, empty when there was no such resource.
  std::optional<atmos::MapFog> fog;
};

// The camera's volumetric fog while the shafts are on.
eng::render::VolumetricFog camera_fog() {
  eng::render::VolumetricFog f;
  f.ambient_color = {1, 1, 1, 1};
  f.ambient_intensity = 0.0f;
  // With no jitter the shader feeds frame 0 to its dither, so the noise pattern stays still from
  // frame to frame.
  f.jitter = 0.0f;
  // A starting value: tune_air overwrites both step_count and ambient_intensity when they differ
  // from the tuned ones.
  f.step_count = 20;
  return f;
}

// Works in two passes: it first gathers lights, cameras and air volumes while looking for a reason
// to rebuild, then queues the changes as commands. Nothing is added or removed while a query is
// being walked.
void sync_air(eng::World& world) {
  SyncState& st = world.local<SyncState>();
  const std::string quality =
      volumetric_setting(world.resource<settings::Settings>());
  std::vector<eng::Entity> lights;
  std::optional<float> shadowed_lux;
  for (auto [e, light] : world.query<const eng::DirectionalLight>(eng::Without<player::ViewModelSun>{})) {
    lights.push_back(e);
    // Only the first light with shadows sets the brightness, yet lights without shadows still go
    // into the list and count towards High.
    if (!shadowed_lux && light.shadows_enabled) shadowed_lux = light.illuminance;
  }
  const VolumetricMode mode = volumetric_mode(quality, splitscreen::local_player_count(world), !lights.empty());
  const bool high = mode == VolumetricMode::High;
  // Without a shadow-casting light, 12000 lux makes light_intensity come out at exactly 1 times
  // the gain.
  const float lux = shadowed_lux.value_or(12000.0f);

  std::vector<eng::Entity> cameras;
  bool rebuild = !st.mode || *st.mode != mode || st.had_light != !lights.empty();
  for (auto [e, slot] : world.query<const splitscreen::SlotCamera>()) {
    cameras.push_back(e);
    // Catches a camera that appeared after the last rebuild and lacks the fog, or still carries it
    // while the mode is not High. The loop over the lights does the same for VolumetricLight.
    if (world.has<eng::render::VolumetricFog>(e) != high) rebuild = true;
  }
  for (eng::Entity e : lights)
    if (world.has<eng::VolumetricLight>(e) != high) rebuild = true;
  const auto* map_fog = world.try_resource<atmos::MapFog>();
  const std::optional<atmos::MapFog> fog_now = map_fog ? std::optional(*map_fog) : std::nullopt;
  if (fog_now && fog_now != st.fog) rebuild = true;
  // Stored before the early return, so each run compares with the run before it and not with the
  // last rebuild.
  st.fog = fog_now;
  std::vector<eng::Entity> airs;
  for (auto [e] : world.query<>(eng::With<Air>{})) airs.push_back(e);
  // The mode may be unchanged while the air volume itself has gone, or one is left over; either
  // case needs a rebuild too.
  if (!rebuild && ((high && airs.empty()) || (!high && !airs.empty()))) rebuild = true;
  if (!rebuild) return;

  st.mode = mode;
  st.had_light = !lights.empty();
  spdlog::info("{}", rebuild_line(mode, lux));
  auto cmds = world.commands();
  for (eng::Entity e : cameras) {
    if (high) cmds.insert(e, camera_fog());
    else cmds.remove<eng::render::VolumetricFog>(e);
  }
  for (eng::Entity e : lights) {
    if (high) cmds.insert(e, eng::VolumetricLight{});
    else cmds.remove<eng::VolumetricLight>(e);
  }
  // Old volumes go even when High continues, since a new one is spawned below with fresh haze;
  // keeping them would stack the fog.
  for (eng::Entity e : airs) cmds.despawn(e);
  if (!high) return;

  const Haze haze = air_haze(map_fog);
  const auto look = tune::builtin_map_look(tune::preset_in_force(world));
  const float multiplier =
      tune::get_for_map_live(tunable::kVolumetric, look ? look->volumetric : 1.0f);
  std::vector<glm::vec3> spawns;
  if (const auto* info = world.try_resource<world::MapInfo>())
    for (const auto& s : info->spawn_points) spawns.push_back(s.position);
  const eng::render::FogVolume volume =
      air_volume(haze, multiplier, floor_height(spawns), light_intensity(lux, volumetric_gain()));
  eng::Transform tf;
  // The scale sets the size of the volume in metres. The position stays at the origin until
  // follow_air moves it.
  tf.scale = glm::vec3(125.0f);
  cmds.spawn(eng::Name{"air"}, Air{}, volume, tf);
}

// Changes values in place and never rebuilds. Without a shadow-casting light it returns early and
// leaves the last values standing.
void tune_air(eng::World& world) {
  std::optional<float> lux;
  for (auto [e, light] : world.query<const eng::DirectionalLight>(eng::Without<player::ViewModelSun>{}))
    if (light.shadows_enabled) {
      lux = light.illuminance;
      break;
    }
  if (!lux) return;
  const auto& tod = world.resource<climate::TimeOfDay>();
  const auto& weather = world.resource<climate::Weather>();
  const bool wet = tod.showcase && weather.active;
  // Rain counts as full from 0.8 upwards: 0.4 gives r = 0.5. Outside the showcase, or with
  // inactive weather, r is 0.
  const float r = wet ? clamp_to(weather.rain / 0.8f, 0.0f, 1.0f) : 0.0f;
  const std::uint32_t steps = raymarch_steps(tune::get(tunable::kVolumetricSteps), r);
  const float local = clamp_to(tune::get(tunable::kVolumetricLocal), 0.0f, 100.0f);
  // In the showcase the map's own sun sets the scale when there is one, in place of the live
  // light's illuminance.
  const float sun_lux = tod.map_sun && tod.showcase ? tod.map_sun->illuminance : *lux;
  float intensity = light_intensity(sun_lux, volumetric_gain());
  // Full rain leaves 30 % of the light; r = 0.5 leaves 65 %.
  if (wet) intensity *= 1.0f - 0.7f * r;

  std::vector<eng::Entity> airs, cameras;
  for (auto [e, volume] : world.query<const eng::render::FogVolume>(eng::With<Air>{}))
    if (std::abs(volume.light_intensity - intensity) > std::max(intensity, 0.001f) * 0.001f) airs.push_back(e);
  for (eng::Entity e : airs) world.get_mut<eng::render::FogVolume>(e)->light_intensity = intensity;
  for (auto [e, fog] : world.query<const eng::render::VolumetricFog>())
    if (fog.step_count != steps || fog.ambient_intensity != local) cameras.push_back(e);
  for (eng::Entity e : cameras) {
    auto* fog = world.get_mut<eng::render::VolumetricFog>(e);
    fog->step_count = steps;
    fog->ambient_intensity = local;
  }
}

// Runs after transform propagation, so the camera position is this frame's. With no camera or
// several there is no single place to follow, and the volume stays where it is.
void follow_air(eng::World& world) {
  std::optional<glm::vec3> at;
  int count = 0;
  for (auto [e, slot, gt] : world.query<const splitscreen::SlotCamera, const eng::GlobalTransform>()) {
    at = gt.translation();
    ++count;
  }
  if (count != 1) return;
  std::vector<eng::Entity> airs;
  for (auto [e, tf] : world.query<const eng::Transform>(eng::With<Air>{}))
    if (tf.translation != *at) airs.push_back(e);
  for (eng::Entity e : airs) {
    eng::Transform* tf = world.get_mut<eng::Transform>(e);
    tf->translation = *at;
    // Propagation has already run this frame, so the global transform is written by hand;
    // otherwise the volume would trail the camera. Copying the local transform is right because
    // sync_air spawns the air without a parent.
    if (eng::GlobalTransform* gt = world.get_mut<eng::GlobalTransform>(e)) *gt = eng::GlobalTransform::from(*tf);
  }
}

}  // namespace

const char* mode_name(VolumetricMode mode) {
  switch (mode) {
    case VolumetricMode::Off: return "Off";
    case VolumetricMode::Low: return "Low";
    case VolumetricMode::High: return "High";
  }
  return "Off";
}

VolumetricMode volumetric_mode(std::string_view quality, std::uint32_t local_players, bool any_light) {
  return quality == "high" && local_players < 2 && any_light ? VolumetricMode::High : VolumetricMode::Off;
}

Haze air_haze(const atmos::MapFog* fog) {
  if (!fog || !fog->enabled) return {};
  const glm::vec3 q(eng::srgb_to_linear(glm::vec4(fog->colour[0], fog->colour[1], fog->colour[2], 1.0f)));
  // The floor of 0.001 prevents a division by zero for black fog.
  const float m = std::max({q.r, q.g, q.b, 0.001f});
  Haze h;
  // Dividing by the brightest channel keeps the hue and drops the brightness. Linear (0.2, 0.1, 0)
  // becomes (1, 0.5, 0), then (1, 0.75, 0.5) after the blend with white.
  h.tint = (q / m + 1.0f) / 2.0f;
  // A half-way distance of 0 (or less) would make the air infinitely thick;
  // the density clamp holds it, so take the thickest air outright.
  const float metres = fog->halfway * 0.0254f;
  // Solves exp(-k * metres) = 1/2. A halfway of 4000 is 101.6 m and gives k of about 0.0068.
  h.k = metres > 0.0f ? std::numbers::ln2_v<float> / metres : 1.0f;
  return h;
}

// 3000 lux gives 4; 12000 or more gives 1, and 600 or less gives 20. The gain multiplies after the
// clamp, so it can leave that range.
float light_intensity(float lux, float gain) { return clamp_to(12000.0f / std::max(lux, 1.0f), 1.0f, 20.0f) * gain; }

eng::render::FogVolume air_volume(const Haze& haze, float multiplier, float floor, float intensity) {
  eng::render::FogVolume v;
  v.fog_color = {haze.tint, 1.0f};
  v.light_tint = {1, 1, 1, 1};
  // The default haze of 0.006 gives 0.036, inside the clamp.
  v.density_factor = clamp_to(6.0f * haze.k, 0.025f, 0.06f) * multiplier;
  // The order must match the shader's params[9]: reach in metres, thinning per metre and floor
  // height. At 0.04 the air thins to about 37 % at 25 m above the floor.
  v.density_texture_offset = {50.0f, 0.04f, floor};
  // The shader multiplies density by absorption, so this division makes the extinction 0.3 * k
  // whatever the density, unless the cap of 1 applies. The default haze gives 0.0018 / 0.036 =
  // 0.05. Zero density skips the division.
  v.absorption = v.density_factor > 0.0f ? std::min(1.0f, 0.3f * haze.k / v.density_factor) : 1.0f;
  v.scattering = 1.0f;
  v.scattering_asymmetry = 0.4f;
  v.light_intensity = intensity;
  return v;
}

float floor_height(std::span<const glm::vec3> spawns) {
  if (spawns.empty()) return 0.0f;
  double sum = 0;
  for (const glm::vec3& p : spawns) sum += p.y;
  return static_cast<float>(sum / static_cast<double>(spawns.size()));
}

std::uint32_t raymarch_steps(float tuned, float rain) {
  const float v = std::round(tuned * (1.0f - 0.4f * rain));
  // 20 tuned steps become 12 in full rain. The clamp must come before the cast, as converting NaN
  // or a negative float to an unsigned integer is undefined.
  return static_cast<std::uint32_t>(clamp_to(v, 8.0f, 64.0f));
}

float volumetric_gain() {
  // Read afresh on each call; text that does not parse counts as 1, like an unset variable.
  const auto text = base::env_text("TARNWICK_VOLUMETRIC_GAIN");
  if (!text) return 1.0f;
  const auto v = base::parse_f32(base::trim_unicode(*text));
  return v && !std::isnan(*v) ? *v : 1.0f;
}

std::string rebuild_line(VolumetricMode mode, float lux) {
  return std::string("volumetric lighting: ") + mode_name(mode) + " (live sun " + base::format_plain(lux) + " lux)";
}

void VolumetricPlugin::build(eng::App& app) {
  // The air thickens with the climate's rain.
  // Its quality is the player's volumetric setting.
  eng::needs<VolumetricPlugin, climate::ClimatePlugin, settings::SettingsRecordPlugin>(app);
  // The assets may be absent, in which case the shader is not registered and the systems are still
  // added.
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>())
    assets->add_shader(kRaymarchShader, raymarch_shader_source());
  // The shafts are composited before the transparent surfaces are drawn.
  app.init_resource<eng::FogBeforeTransparents>();
  // Chained so that sync_air decides on the rebuild before tune_air adjusts values. AirSet::Air
  // lets other features order themselves around the pair.
  app.add_systems(eng::Update, {sync_air, tune_air})
      .chain()
      .in_set(AirSet::Air)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Lights)
      .reads<splitscreen::LocalPlayerCount>()
      .reads<atmos::climate::TimeOfDay, atmos::climate::Weather, eng::DirectionalLight, eng::State<state::GameState>,
             eng::render::FogVolume, atmos::MapFog, settings::Settings, splitscreen::SlotCamera,
             tune::ShowcasePresetInForce>()
      .writes<eng::VolumetricLight, eng::render::VolumetricFog>();
  // The fog volumes follow the cameras before the cloud layer and the
  // water's copies follow theirs.
  app.add_systems(eng::PostUpdate, follow_air)
      .before(nimbra::clouds::CloudSet::Screen)
      .before(nimbra::modern_water::follow_surfaces)
      .after(eng::TransformSystems::Propagate)
      .after(eng::VisibilitySystems::Propagate)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Follow)
      .reads<eng::GlobalTransform, eng::State<state::GameState>, eng::Transform, splitscreen::SlotCamera>();
}

}  // namespace atmos::volumetric
