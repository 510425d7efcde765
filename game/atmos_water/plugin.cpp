#include "game/atmos_water/atmos_water.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <vector>

#include "engine/render/render_plugin.hpp"
#include "engine/ui/draw.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos_water/tunables.hpp"
#include "game/fire/order_set.hpp"
#include "game/fixture_lights/lamps_set.hpp"
#include "game/model_lighting/light_grid.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/ssr/ssr.hpp"
#include "game/state/current_map.hpp"
#include "game/state/phase.hpp"
#include "game/tune/map_look.hpp"
#include "game/tune/store.hpp"
#include "game/world/build_world.hpp"
#include "game/world/world_material.hpp"
#include "game/world/world_params.hpp"
#include "nimbra/modern_water/water.hpp"
#include "nimbra/modern_water/water_set.hpp"
#include "nimbra/ssr/ssr.hpp"
#include "nimbra/tune.hpp"
#include "nimbra/weather.hpp"

namespace atmos_water {

namespace mw = nimbra::modern_water;

namespace {

float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// The ocean takes the map's water on the showcase map that has one.
bool ocean_map(const eng::World& world) {
  const auto* preset = atmos::climate::climate_showcase_preset(world);
  return preset && preset->ocean;
}

}  // namespace

std::optional<glm::vec4> water_tint(glm::vec4 c) {
  if (!(c.a >= 1.0f)) return std::nullopt;
  const float s = 0.35f;
  return glm::vec4(eng::srgb_to_linear(clamp01(c.r)) * s, eng::srgb_to_linear(clamp01(c.g)) * s,
                   eng::srgb_to_linear(clamp01(c.b)) * s, 1.0f);
}

float raise_muddy(float muddy, glm::vec4 c) {
  if (std::isnan(c.a)) return muddy;
  return std::max(muddy, clamp01(c.a - 1.0f));
}

float water_absorption(float muddy, float clarity) {
  const float c = std::min(std::max(clarity, 0.2f), 3.0f);
  return std::min(std::max((2 * muddy + 1) / c, 0.2f), 8.0f);
}

glm::vec3 water_ambient(const model_lighting::LightGrid& grid, glm::vec3 camera) {
  return glm::max(model_lighting::light_grid_sample(grid, camera), glm::vec3(0.02f));
}

std::optional<eng::Handle<eng::Image>> package_ssr_source(const std::optional<eng::Handle<eng::Image>>& slot,
                                                          const ssr::SsrImages* own) {
  if (!slot || !own) return std::nullopt;
  return own->history;
}

void bridge_map_water(eng::World& world) {
  auto commands = world.commands();
  for (auto [e] : world.query<>(eng::With<player::MainCamera>{}, eng::Without<nimbra::AtmosCamera>{}))
    commands.insert(e, nimbra::AtmosCamera{});

  // The brightest directional light carries the sun's marker; ties go to the last one met.
  std::optional<eng::Entity> brightest;
  float best = 0;
  std::vector<eng::Entity> marked;
  for (auto [e, light] : world.query<eng::DirectionalLight>(eng::Without<player::ViewModelSun>{})) {
    if (!brightest || std::strong_order(light.illuminance, best) >= 0) {
      brightest = e;
      best = light.illuminance;
    }
    if (world.has<nimbra::AtmosSun>(e)) marked.push_back(e);
  }
  if (brightest) {
    if (!world.has<nimbra::AtmosSun>(*brightest)) commands.insert(*brightest, nimbra::AtmosSun{});
    for (eng::Entity e : marked)
      if (e != *brightest) commands.remove<nimbra::AtmosSun>(e);
  }
  if (ocean_map(world)) return;

  const auto& materials = world.resource<eng::Assets<world::WorldMaterial>>();
  float& muddy = world.resource_mut<Muddy>().value;
  for (auto [e, water, material] :
       world.query<world::MapWater, eng::ExtendedMaterial3d>(eng::Without<mw::AtmosWater>{})) {
    commands.insert(e, mw::AtmosWater{}, mw::OwnMesh{}, mw::WaterDepth{0.6f}, mw::FadeEdges{});
    // The water group's box, which the package copies by.
    if (!world.has<eng::Aabb>(e)) commands.insert(e, eng::Aabb::from_min_max(water.min, water.max));
    const world::WorldMaterial* m = materials.get(material.material);
    if (!m) continue;
    const glm::vec4 colour = world::world_params_of(*m).water_color;
    muddy = raise_muddy(muddy, colour);
    if (auto tint = water_tint(colour)) commands.insert(e, mw::WaterTint{*tint});
  }
}

void feed_water_settings(eng::World& world) {
  // The map's light at the camera lights the water; without a grid or a
  // camera the package keeps the last value.
  if (const auto* grid = world.try_resource<model_lighting::LightGrid>()) {
    for (auto [e, tf] : world.query<eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
      world.commands().insert_resource(mw::WaterAmbient{water_ambient(*grid, tf.translation())});
      break;
    }
  }
  const std::string map = state::current_map_name();
  const bool showcase = atmos::climate::climate_showcase_preset(world) != nullptr;
  const bool classic = !kClassicWaterMap.empty() && map == kClassicWaterMap;
  const float modern = tune::get_live(tunable::kWaterModern, map, classic ? 0.0f : 1.0f);
  const float muddy = world.resource<Muddy>().value;
  nimbra::nimbra_tune_set("ssr.enabled", true, showcase ? 1.0f : 0.0f);
  nimbra::nimbra_tune_set("water.replace", true, modern >= 0.5f && !ocean_map(world) ? 1.0f : 0.0f);
  nimbra::nimbra_tune_set("water.brightness", true, std::clamp(tune::get(tunable::kWaterBrightness, map), 0.0f, 3.0f));
  nimbra::nimbra_tune_set("water.reflection", true, std::clamp(tune::get(tunable::kWaterReflection, map), 0.0f, 3.0f));
  nimbra::nimbra_tune_set("water.fresnel", true, 1.8f);
  nimbra::nimbra_tune_set("water.absorption", true, water_absorption(muddy, tune::get(tunable::kWaterClarity, map)));
  nimbra::nimbra_tune_set("water.wave_height", true,
                          std::clamp(tune::get(tunable::kWaterWaves, map), 0.0f, 1.5f) * 0.1f);
  // Every frame, so that a slot filled later is taken up and none clears an earlier override.
  nimbra::ssr::set_ssr_source(package_ssr_source(ssr::ssr_source_image(world), world.try_resource<ssr::SsrImages>()));
  if (const auto* climate = world.try_resource<atmos::climate::Weather>()) {
    auto& weather = world.resource_mut<nimbra::weather::Weather>();
    weather.wind_x = climate->wind.x;
    weather.wind_z = climate->wind.z;
    weather.rain = climate->rain;
    weather.wetness = climate->wetness;
  }
}

void AtmosWaterPlugin::build(eng::App& app) {
  app.init_resource<Muddy>();
  eng::init_asset<world::WorldMaterial>(app);
  app.add_plugin<mw::ModernWaterPlugin>();
  // The reflections make the scene depth image the package's cameras write,
  // which gives the water its depth under each pixel, shores and flow.
  app.add_plugin<nimbra::ssr::SsrPlugin>();
  // The package's copies follow the settings that shape them, before the
  // match's simulation and the frame's presentation, which move, show and
  // draw beside the entities and images they write.
  app.configure_sets(eng::Update, {mw::WaterSet::Copies})
      .in_set(state::Step::Settings);
  // The reflections' cameras and images follow the scene's look and lights.
  app.configure_sets(eng::Update, {nimbra::ssr::SsrSet::Cameras}).in_set(state::Step::Overlays);
  app.configure_sets(eng::Last, {nimbra::ssr::SsrSet::Copy}).in_set(state::Step::Draw);
  // After the fire's embers and night look, the fixture lamps and the
  // motes (which write the transforms it reads).
  app.add_systems(eng::Update, {bridge_map_water, feed_water_settings})
      .chain()
      .before(nimbra::LookSet::Host)
      .in_set(state::Step::Water)
      .reads<world::MapWater, eng::ExtendedMaterial3d, eng::Assets<world::WorldMaterial>, eng::DirectionalLight,
             eng::GlobalTransform, atmos::climate::Weather, model_lighting::LightGrid, ssr::SsrImages>()
      .writes<Muddy, nimbra::modern_water::WaterAmbient, nimbra::weather::Weather>()
      .writes<nimbra::AtmosCamera, nimbra::AtmosSun, mw::AtmosWater, mw::OwnMesh, mw::WaterDepth, mw::FadeEdges, mw::WaterTint>()
      .reads<atmos::climate::GenericClimateRow>()
          .inserts<eng::Aabb>()
      // The water's places as the last frame propagated them: the puddles and
      // strays the scatter spawns after it are none of the map's water.
      .reads_previous<eng::GlobalTransform>();
}

// One scene depth image for the game's and the package's readers: a
// camera's prepass writes its depth into one image only, so the game's
// world surfaces read the package's (the package's build made it from this
// app's image store).
void AtmosWaterPlugin::finish(eng::App& app) {
  auto* own = app.world().try_resource_mut<ssr::SsrImages>();
  const eng::Handle<eng::Image> depth = nimbra::ssr::ssr_depth_texture();
  if (own && depth.valid()) own->depth = depth;
}

}  // namespace atmos_water
