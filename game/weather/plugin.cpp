/*
 * Turns the climate's weather into the Storm resource and schedules the systems that show and
 * sound it. Entering a match resets the storm and drops the rain map. In each frame of a running
 * match drive_storm refreshes Storm and the rain map fills, with no set order between the two;
 * then the rain draws, screen drops, rain beds and thunder follow in that order. These systems are
 * gated by weather_runs, while the copy lent to the embers is not.
 */
#include "game/weather/weather.hpp"

#include <cmath>

#include "engine/audio/audio.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/atmos/daylight.hpp"
#include "game/atmos/order_set.hpp"
#include "game/audio/audio.hpp"
#include "game/fire/embers.hpp"
#include "game/fire/fire.hpp"
#include "game/fire/order_set.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/model_lighting/light_grid.hpp"
#include "game/splitscreen/order_set.hpp"
#include "game/ssr/ssr_set.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weather/occlusion.hpp"
#include "game/weather/order_set.hpp"
#include "game/weather/rain.hpp"
#include "game/weather/screen.hpp"
#include "game/weather/sound.hpp"
#include "game/weather/storm.hpp"
#include "game/weather/thunder.hpp"
#include "game/weather/weather_set.hpp"

namespace weather {

namespace {

// fill_step skips cells the map already holds, so a map kept from an earlier match would go on
// answering with that match's roofs. Once it is removed, the next update_rain_map builds a blank
// one.
void reset_weather(eng::World& world) {
  auto cmds = world.commands();
  cmds.insert_resource(Storm{});
  cmds.remove_resource<occlusion::RainMap>();
}

// The number of the last strike counted. It is kept outside Storm, so reset_weather does not clear
// it and a strike still reported after the reset is not counted twice.
struct SeenStrike {
  std::uint32_t number = 0;
};

void drive_storm(eng::World& world) {
  const auto* climate = world.try_resource<atmos::climate::Weather>();
  if (!climate) return;
  drive_storm_step(world.resource_mut<Storm>(), *climate, world.local<SeenStrike>().number);
}

}  // namespace

void lend_ember_storm(eng::World& world) {
  const Storm& storm = world.resource<Storm>();
  const std::optional<fire::EmberStorm> now = fire::EmberStorm{storm.rain, storm.wind};
  // Write access is taken only when the values differ, so steady weather leaves EmberWeather
  // untouched. An empty optional differs from a filled one, so a missing storm gets filled in.
  if (world.resource<fire::EmberWeather>().storm != now) world.resource_mut<fire::EmberWeather>().storm = now;
}

// A missing state resource counts as not being in a match, which keeps the gated systems idle.
bool weather_runs(const eng::World& world) {
  const auto* state = world.try_resource<eng::State<GameState>>();
  return state && state->get() == GameState::InGame && atmos::climate::showcase_active(world);
}

void drive_storm_step(Storm& storm, const atmos::climate::Weather& climate, std::uint32_t& seen) {
  // The stronger value wins: rain 0.3 with downpour 0.8 gives 0.8. std::max returns its first
  // argument when either one is NaN, so a NaN on one side is handled first and the other side is
  // used.
  if (std::isnan(climate.rain)) storm.rain = climate.downpour;
  else if (std::isnan(climate.downpour)) storm.rain = climate.rain;
  else storm.rain = std::max(climate.rain, climate.downpour);
  storm.snow = climate.snow;
  storm.wind = {climate.wind.x, climate.wind.z};
  if (climate.lightning) {
    storm.flash = climate.lightning->intensity;
    // A flash may be reported over many frames but counts once: strike 5 seen for three frames
    // sets flash three times and raises strikes by one. Testing for a different number, not a
    // larger one, also counts a strike after the numbering starts over.
    if (climate.lightning->strike != seen) {
      seen = climate.lightning->strike;
      storm.strike = climate.lightning->position;
      ++storm.strikes;
    }
  } else {
    // Only the brightness ends here; the last position and the count stay.
    storm.flash = 0;
  }
}

void WeatherPlugin::build(eng::App& app) {
  // The rain map is the height of the collision world's roofs above the ground.
  // Thunder and the rain beds queue their sounds.
  // The rain's meshes keep their boxes and its beds follow the mixer's levels.
  eng::needs<WeatherPlugin, eng::physics::PhysicsPlugin, audio::SfxPlugin,
             mesh_bounds::MeshBoundsPlugin, audio::AudioPlugin>(app);
  // Created at build time because lend_ember_storm is not gated by weather_runs and reads Storm
  // outside matches too.
  app.init_resource<Storm>();
  // The frame's weather follows the daylight and the reflections, and comes
  // before the split-screen shadow economy and the embers: all of them touch
  // the lights, meshes, images and transforms it writes.
  app.configure_sets(eng::Update, {WeatherSet::Frame})
      .after(atmos::daylight::DaylightOrder::UpdateDaylight)
      .after(ssr::SsrSet::Bind)
      .before(splitscreen::SplitscreenOrder::ShadowEconomy);
  // The fire embers blow in the storm's rain and wind, copied for them each
  // frame after the storm moved and before they read it.
  app.init_resource<fire::EmberWeather>();
  // Without a run condition, a storm reset on entering a match reaches the embers even while
  // drive_storm is idle.
  app.add_systems(eng::Update, lend_ember_storm)
      .in_set(WeatherSet::Frame)
      .after(drive_storm)
      .in_set(state::Step::Sky)
      .reads<Storm>()
      .writes<fire::EmberWeather>();
  app.add_systems(eng::OnEnter(GameState::InGame), reset_weather).writes<weather::Storm, weather::occlusion::RainMap>();
  app.add_systems(eng::Update, drive_storm)
      .in_set(WeatherSet::Frame)
      .after(atmos::climate::ClimateSet::Climate)
      .run_if(weather_runs)
      .in_set(state::Step::Sky)
      .reads<eng::State<state::GameState>>()
      .reads<atmos::climate::Weather>()
      .writes<weather::Storm>()
      .reads<atmos::climate::GenericClimateRow>();
  // Needs no order against drive_storm, as neither touches what the other writes. The rain draws
  // wait on the set named in the last line.
  app.add_systems(eng::Update, occlusion::update_rain_map)
      .in_set(WeatherSet::Frame)
      .after(atmos::climate::ClimateSet::Climate)
      .run_if(weather_runs)
      .in_set(state::Step::Sky)
      .reads<eng::State<state::GameState>>()
      .reads<eng::GlobalTransform, eng::physics::SpatialQuery>()
      .writes<eng::Assets<eng::Image>, weather::occlusion::RainMap>()
      .reads<atmos::climate::GenericClimateRow>()
      .in_set(weather::occlusion::OcclusionOrder::UpdateRainMap);
  // Without RenderAssets the shaders are skipped, and the systems below are still added.
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>()) {
    assets->add_shader(rain::kRainVertexPath, std::string(rain::rain_vertex_source()));
    assets->add_shader(rain::kRainFragmentPath, std::string(rain::rain_fragment_source()));
  }
  // The rain map, the rain draws, the screen drops and the rain beds one
  // after another: each touches the images, meshes or transforms the one
  // before writes.
  app.add_systems(eng::Update, {rain::spawn_rain_draws, rain::update_rain_draws})
      .chain()
      .in_set(WeatherSet::Frame)
      .after(atmos::climate::ClimateSet::Climate)
      .after(drive_storm)  // they read the frame's storm
      .after(occlusion::OcclusionOrder::UpdateRainMap)
      .run_if(weather_runs)
      .in_set(state::Step::Sky)
      .reads<eng::State<state::GameState>>()
      .reads<atmos::climate::TimeOfDay, eng::DirectionalLight, eng::Time, model_lighting::LightGrid, weather::Storm,
             weather::occlusion::RainMap>()
      .writes<eng::Assets<eng::CustomMaterial>, eng::Assets<eng::Mesh>, mesh_bounds::MeshBoxes, eng::Visibility>()
      .reads<atmos::climate::GenericClimateRow>()
      .in_set(rain::spawn_rain_draws, weather::rain::RainOrder::SpawnRainDraws)
      .in_set(rain::update_rain_draws, weather::rain::RainOrder::UpdateRainDraws)
          .inserts<eng::CustomMaterial3d, eng::DespawnOnExit<state::GameState>, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::Name, eng::NoFrustumCulling, eng::NotShadowCaster, eng::Transform, weather::rain::RainDraw>();
  // Waiting for UpdateRainDraws also puts this after the rain map, since the chain above starts
  // behind UpdateRainMap.
  app.add_systems(eng::Update, screen::update_screen_drops)
      .in_set(WeatherSet::Frame)
      .after(atmos::climate::ClimateSet::Climate)
      .after(drive_storm)  // they read the frame's storm
      .after(rain::RainOrder::UpdateRainDraws)
      .run_if(weather_runs)
      .in_set(state::Step::Sky)
      .reads<eng::State<state::GameState>>()
      .reads<eng::Camera, eng::GlobalTransform, eng::PerspectiveProjection, eng::Time, eng::Window, weather::Storm,
             weather::occlusion::RainMap>()
      .writes<eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::StandardMaterial>, eng::Transform,
              weather::screen::Drop>()
      .reads<atmos::climate::GenericClimateRow>()
      .in_set(weather::screen::ScreenOrder::UpdateScreenDrops);
  // The chain runs the beds before the thunder, and waiting for the screen drops puts both at the
  // end of the weather's sequence. Each system also joins a set of its own, so that others can
  // order against one of them alone.
  app.add_systems(eng::Update, {sound::update_rain_beds, thunder::play_thunder})
      .chain()
      .in_set(WeatherSet::Frame)
      .after(atmos::climate::ClimateSet::Climate)
      .after(drive_storm)  // they read the frame's storm
      .after(screen::ScreenOrder::UpdateScreenDrops)
      .run_if(weather_runs)
      .in_set(state::Step::Sky)
      .reads<eng::State<state::GameState>>()
      .reads<eng::ChildOf, eng::Time, weather::Storm, weather::occlusion::RainMap>()
      .writes<audio::Sfx, eng::audio::AudioSink, weather::sound::Bed>()
      .reads<audio::Mixer>()
      .reads<atmos::climate::GenericClimateRow>()
      .in_set(sound::update_rain_beds, weather::sound::SoundOrder::UpdateRainBeds)
      .in_set(thunder::play_thunder, weather::thunder::ThunderOrder::PlayThunder)
          .inserts<eng::GlobalTransform, eng::Name, eng::Transform>();
}

}  // namespace weather
