/*
 * Keeps a wetness level for the gun in hand and draws it as an extra transparent mesh over the
 * skinned view-model surfaces. While a game and a showcase preset are on, three chained systems
 * pass it along: the first steps the Wetness resource from the storm's rain and the camera's
 * shelter, the second gives new surfaces a layer entity, and the third shows or hides the layers
 * and feeds their materials. Gun surfaces share one material and arm surfaces another, both held
 * by handle in Wetness, which is reset on entering a game.
 */
#include "game/wet_gun/wet_gun.hpp"
#include "game/pickups/pickup_set.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/skin.hpp"
#include "game/fx/order_set.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/player/main_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/tune/map_look.hpp"
#include "game/tune/store.hpp"
#include "game/viewmodel/killcam_view.hpp"
#include "game/viewmodel/order_set.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/weapons/weapons.hpp"
#include "game/weather/storm.hpp"
#include "game/weather/weather.hpp"
#include "game/wet_gun/tunables.hpp"

namespace wet_gun {

namespace {

// Run condition of the three chained systems: with no preset in force the level neither climbs nor
// dries.
bool showcase_active(const eng::World& world) { return tune::preset_in_force(world) != nullptr; }

}  // namespace

// The eight floats fill 32 bytes in the order of the shader's two vec4s, which std140 packs
// without gaps, so the order here and there must change together.
WetLayer make_wet_layer(const std::array<float, 4>& params, const std::array<float, 4>& knobs) {
  WetLayer m;
  m.vertex_shader = std::string(kWetGunVertexPath);
  m.fragment_shader = std::string(kWetGunFragmentPath);
  m.uniform_data.resize(8 * sizeof(float));
  std::memcpy(m.uniform_data.data(), params.data(), 4 * sizeof(float));
  std::memcpy(m.uniform_data.data() + 4 * sizeof(float), knobs.data(), 4 * sizeof(float));
  // Premultiplied blending adds the colour and dims what lies beneath by alpha, so one pass can
  // both darken the surface and add reflections.
  m.alpha_mode = eng::AlphaMode::premultiplied();
  return m;
}

std::array<float, 8> wet_layer_uniforms(const WetLayer& layer) {
  std::array<float, 8> out{};
  if (layer.uniform_data.size() == sizeof out) std::memcpy(out.data(), layer.uniform_data.data(), sizeof out);
  return out;
}

bool out_in_rain(const weather::occlusion::RainMap* map, glm::vec3 camera) {
  return weather::occlusion::open_to_rain(map, camera);
}

void step_wetness(Wetness& w, float dt, float storm_rain, bool out, std::optional<float> forced) {
  w.rain = out ? storm_rain : 0.0f;
  // In a 0.64 rain a dry gun gains 0.064 a second and stops at 0.8 after 12.5 s; if the rain then
  // eases to 0.25, the min drops it to 0.5 in a single step.
  if (out && storm_rain > 0.02f) {
    // It wets at a tenth of the rain a second up to the rain's ceiling; a
    // lighter rain brings a wetter gun down to its own ceiling.
    w.level = std::min(w.level + dt * storm_rain / 10.0f, std::sqrt(storm_rain));
  } else {
    w.level = std::max(w.level - dt / 75.0f, 0.0f);
  }
  // Applied last so that it overrides the ramp. NaN needs its own case because clamp would pass it
  // through into the level, and the rain is raised to the storm's even under a roof.
  if (forced) {
    w.level = std::isnan(*forced) ? 0.0f : std::clamp(*forced, 0.0f, 1.0f);
    w.rain = std::max(w.rain, storm_rain);
  }
}

void update_gun_wetness(eng::World& world) {
  const float dt = world.resource<eng::Time>().delta_secs();
  const float rain = world.resource<weather::Storm>().rain;
  std::optional<glm::vec3> camera;
  // The first main camera found is used; with none, the player counts as sheltered and the gun
  // dries.
  for (auto [e, g] : world.query<eng::GlobalTransform>(eng::With<player::MainCamera>{}))
    if (!camera) camera = g.translation();
  const bool out = camera && out_in_rain(world.try_resource<weather::occlusion::RainMap>(), *camera);
  std::optional<float> forced;
  if (auto text = base::env_text("TARNWICK_GUNWET")) forced = base::parse_f32(base::trim_unicode(*text));
  step_wetness(world.resource_mut<Wetness>(), dt, rain, out, forced);
}

// Clearing the resource also lets go of both material handles, so the next attach makes new
// materials that start dry.
void reset_wetness(eng::World& world) { world.resource_mut<Wetness>() = Wetness{}; }

void attach_wet_layers(eng::World& world) {
  struct Surface {
    eng::Entity e;
    eng::Handle<eng::Mesh> mesh;
    eng::SkinnedMesh skin;
    std::optional<eng::RenderLayers> layers;
    bool gun;
  };
  // Surfaces are gathered first and changed after the query ends; the Layered mark they then get
  // keeps a later frame from adding a second layer.
  std::vector<Surface> surfaces;
  for (auto [e, mesh, skin, parent, layers, gun] :
       world.query<eng::Mesh3d, eng::SkinnedMesh, eng::ChildOf, const eng::RenderLayers*, const gunmodel::GunSurface*>(
           eng::Without<Layered>{}, eng::Without<Layer>{}, eng::Without<gunmodel::ScopeLens>{},
           eng::Without<gunmodel::ScopeCrosshair>{}))
    if (world.has<viewmodel::ViewModelRoot>(parent.parent))
      surfaces.push_back({e, mesh.mesh, skin, layers ? std::optional(*layers) : std::nullopt, gun != nullptr});
  if (surfaces.empty()) return;
  auto& wetness = world.resource_mut<Wetness>();
  auto& store = world.resource_mut<eng::Assets<WetLayer>>();
  auto cmds = world.commands();
  for (const Surface& s : surfaces) {
    // The slot is a reference into the resource, so the material made for the first surface is
    // stored there and reused by the rest.
    auto& slot = s.gun ? wetness.gun : wetness.arms;
    if (!slot) slot = store.add(make_wet_layer({0, 0, 0, s.gun ? 0.0f : 1.0f}, {1, 1, 1, 1}));
    cmds.entity(s.e).insert(Layered{});
    // The layer takes the surface's own mesh and skin, so it bends with the same joints; as a
    // child with an identity transform and inherited visibility it also moves and hides with it.
    auto layer = cmds.spawn(Layer{}, eng::Name{"wet layer"}, eng::Mesh3d{s.mesh}, eng::CustomMaterial3d{*slot}, s.skin,
                            eng::NoFrustumCulling{}, eng::NotShadowCaster{}, eng::Transform{},
                            eng::Visibility::Inherited, eng::ChildOf{s.e});
    if (s.layers) layer.insert(*s.layers);
  }
}

void update_wet_layers(eng::World& world) {
  const Wetness& wetness = world.resource<Wetness>();
  const bool dry = wetness.level <= 0.002f;
  const eng::Visibility want = dry ? eng::Visibility::Hidden : eng::Visibility::Inherited;
  for (auto [e, vis] : world.query<eng::Mut<eng::Visibility>>(eng::With<Layer>{}))
    if (vis != want) vis = want;
  // Hidden layers are not fed, so their materials keep the last values until the level rises above
  // 0.002 again.
  if (dry) return;
  const std::array<float, 4> knobs = {tune::get(tunable::kWetgunBeads), tune::get(tunable::kWetgunDarken),
                                      tune::get(tunable::kWetgunShine), tune::get(tunable::kWetgunRuns)};
  // The wrap bounds how far the running drops' pattern has shifted: at 0.03 m/s and a 0.12 m
  // period, at most 250 periods.
  const float seconds = std::fmod(world.resource<eng::Time>().elapsed_secs(), 1000.0f);
  auto& store = world.resource_mut<eng::Assets<WetLayer>>();
  auto write = [&](const std::optional<eng::Handle<WetLayer>>& h, float arms) {
    if (!h) return;
    if (WetLayer* m = store.get_mut(*h)) {
      const WetLayer fresh = make_wet_layer({wetness.level, wetness.rain, seconds, arms}, knobs);
      m->uniform_data = fresh.uniform_data;
    }
  };
  write(wetness.gun, 0.0f);
  write(wetness.arms, 1.0f);
}

void WetGunPlugin::build(eng::App& app) {
  // The gun wets in the storm's rain.
  eng::needs<WetGunPlugin, weather::WeatherPlugin>(app);
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>()) {
    assets->add_shader(std::string(kWetGunVertexPath), std::string(wet_gun_vertex_source()));
    assets->add_shader(std::string(kWetGunFragmentPath), std::string(wet_gun_fragment_source()));
  }
  // With its asset systems, as every other user of the custom materials
  // brings them: a bare resource here would keep them out for all.
  eng::init_asset<WetLayer>(app);
  app.init_resource<Wetness>();
  app.add_systems(eng::OnEnter(GameState::InGame), reset_wetness).writes<wet_gun::Wetness>();
  // The wet layers follow the frame's held gun before a pickup swaps it.
  app.add_systems(eng::Update, {update_gun_wetness, attach_wet_layers, update_wet_layers})
      .in_set(state::Step::Effects)
      .before(pickups::PickupSet::Take)
      .chain()
      .after(viewmodel::ViewmodelOrder::KillcamViewModel)
      // Before the frame's effects, which read the held guns' visibility and
      // children the layers change.
      .before(fx::FxOrder::FxPlaceMapEffects)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(showcase_active)
      .reads<eng::State<state::GameState>, tune::ShowcasePresetInForce>()
      .reads<eng::Time, gunmodel::GunSurface, weather::Storm, weather::occlusion::RainMap>()
      .writes<eng::Assets<eng::CustomMaterial>, eng::Visibility, wet_gun::Layered, wet_gun::Wetness>()
          .inserts<eng::ChildOf, eng::Children, eng::CustomMaterial3d, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::Name, eng::NoFrustumCulling, eng::NotShadowCaster, eng::RenderLayers, eng::SkinnedMesh, eng::Transform, wet_gun::Layer>();
}

}  // namespace wet_gun
