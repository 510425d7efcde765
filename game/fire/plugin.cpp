// The fire list, the forced-off state and the fire lights: each fire near the
// camera gets a flickering point light from a pool, and the same lights go
// to the effect smoke through the smoke-light list.
#include "game/fire/fire.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/guarded.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/bodycam/gunplay.hpp"
#include "game/bodycam/overlay_set.hpp"
#include "game/content/fire_light.hpp"
#include "game/fire/embers.hpp"
#include "game/fire/order_set.hpp"
#include "game/fire/tunables.hpp"
#include "game/fixture_lights/lamps_set.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/player/main_camera.hpp"
#include "game/splitscreen/order_set.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"

namespace fire {
namespace {


// Plain substring search, case-sensitive, so fire_class_of lowercases the name before it calls
// this.
bool contains_any(std::string_view s, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return s.find(w) != std::string_view::npos; });
}

// The game clock as the shaders and flicker see it: elapsed seconds wrapped at an hour.
double wrapped_clock(const eng::World& world) { return std::fmod(world.resource<eng::Time>().elapsed_secs_f64(), 3600.0); }

}  // namespace

// The finite test comes before the clamp: a NaN would pass through std::clamp unchanged, and an
// infinity would land on a bound. Both give the default instead, which is returned as declared,
// without clamping.
float tune_clamped(const tune::Tunable& t) {
  const float v = tune::get(t);
  return std::isfinite(v) ? std::clamp(v, t.min, t.max) : t.default_value;
}

// Gives a position only when exactly one main camera exists. With none, or with two or more, the
// result is empty and fire_lights does nothing that frame.
std::optional<glm::vec3> single_main_camera(const eng::World& world) {
  std::optional<glm::vec3> eye;
  int n = 0;
  for (auto [e, g] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
    eye = g.translation();
    ++n;
  }
  return n == 1 ? eye : std::nullopt;
}

// Works on substrings, and the order of the tests decides. A name must hold a fire word first, so
// "torch" alone gives none while "torch_flame" gives 1. The exclusions then beat any size word,
// and the large words are tried before the small ones: "large_candle_fire" gives 3. The class
// scales range, height and radius in fire_light_look.
std::optional<float> fire_class_of(std::string_view effect_name) {
  const std::string n = base::to_ascii_lower(effect_name);
  if (!contains_any(n, {"fire", "flame", "burn", "ember"})) return std::nullopt;
  if (contains_any(n, {"extinguish", "fireworks", "muzzle", "paper"})) return std::nullopt;
  if (contains_any(n, {"large", "_lg", "big", "building", "huge", "xl"})) return 3.0f;
  if (contains_any(n, {"small", "_sm", "tiny", "candle", "torch"})) return 1.0f;
  return 2.0f;
}

// Adds a fire for the current map; an effect whose name has no fire class leaves the list
// untouched. Repeated calls for the same source add repeated entries, as nothing here looks for
// duplicates.
void fire_effect_light_class(FireList& fires, std::string_view effect_name, const FireSource& source) {
  const auto cls = fire_class_of(effect_name);
  if (!cls) return;
  const std::uint32_t map = state::current_map_changes();
  std::vector<FireEntry>& list = fires.entries;
  // Entries from earlier maps go before the size is read, so the phases start over with each map.
  // The erase shifts positions, so an index into the list must not be kept across calls.
  std::erase_if(list, [&](const FireEntry& f) { return f.map != map; });
  // Steps by the golden ratio's fraction so that neighbouring fires flicker out of step: the first
  // entry gets phase 0, the second about 61.8, the third about 23.6 (1.236 less its whole part,
  // times 100).
  const double step = static_cast<double>(list.size()) * 0.618034;
  const float phase = static_cast<float>((step - std::floor(step)) * 100.0);
  list.push_back({source, *cls, phase, map});
}

// Resolves each entry to a position through content::fire_light_point, with class and phase read
// back from the list by index. Sources that yield no point are left out, so the result can be
// shorter than the list.
std::vector<FirePoint> fire_list_collect(const eng::World& world) {
  const std::uint32_t map = state::current_map_changes();
  std::vector<FirePoint> out;
  const auto* fires = world.try_resource<FireList>();
  if (!fires) return out;
  for (std::size_t i = 0; i < fires->entries.size(); ++i) {
    const FireEntry& f = fires->entries[i];
    // Old entries are removed only when a new fire is added, so after a map change they can still
    // be here and must be skipped.
    if (f.map != map) continue;
    // The source's value is the entry's place in the list.
    content::FireLightSource source{glm::vec3(0.0f), static_cast<std::uint32_t>(i)};
    if (const auto* at = std::get_if<At>(&f.source)) source.at = at->position;
    else source.at = std::get<Entity>(f.source).entity;
    if (const auto point = content::fire_light_point(world, source))
      out.push_back({point->first, fires->entries[point->second].fire_class, fires->entries[point->second].phase});
  }
  return out;
}


// A missing resource counts as not forced off.
bool fires_shown(const eng::World& world) {
  const auto* forced = world.try_resource<FiresForcedOff>();
  return !forced || !forced->off;
}

// Returns a reference, so the empty case needs a static vector that outlives the call. Otherwise
// it refers to the resource's own vector, whose contents fire_lights replaces; keep no iterators
// into it across that system.
const std::vector<SmokeLight>& fire_smoke_lights(const eng::World& world) {
  static const std::vector<SmokeLight> none;
  const auto* smoke = world.try_resource<SmokeLights>();
  return smoke ? smoke->lights : none;
}

// Without the resource the factor is 1, which leaves a multiplied ambient unchanged.
float night_ambient_factor(const eng::World& world) {
  const auto* ambient = world.try_resource<NightAmbient>();
  return ambient ? ambient->factor : 1.0f;
}

// Keeps fires strictly nearer than max_distance, nearest first, at most n. The stable sort leaves
// equally distant fires in list order, so they do not trade ranks from frame to frame; n of 0
// gives an empty result.
std::vector<FirePoint> nearest_fires(std::vector<FirePoint> fires, glm::vec3 eye, float max_distance, std::size_t n) {
  std::vector<std::pair<float, FirePoint>> near;
  for (const FirePoint& f : fires)
    if (const float d = glm::distance(f.position, eye); d < max_distance) near.emplace_back(d, f);
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<FirePoint> out;
  for (std::size_t i = 0; i < near.size() && i < n; ++i) out.push_back(near[i].second);
  return out;
}

// i is the fire's rank by distance, and the first n_shadow ranks cast shadows. Those keep a fixed
// position, while the others sway by up to 0.12 m per class step on each axis. Class 2 gives a
// height of 1.0 above the source, a range of 12 and a radius of 0.6.
FireLightLook fire_light_look(const FirePoint& fire, std::size_t i, std::size_t n_shadow, float strength, double t_in) {
  const float s = fire.fire_class, ph = fire.phase, t = static_cast<float>(t_in);
  FireLightLook l;
  glm::vec3 p = fire.position;
  if (i >= n_shadow) {
    p.x += 0.12f * s * std::sin(3.1f * t + ph);
    p.z += 0.12f * s * std::cos(1.3f * ph + 2.7f * t);
  }
  p.y += 0.4f + 0.3f * s;
  l.position = p;
  l.range = 4.0f + 4.0f * s;
  l.radius = 0.3f * s;
  l.color = {1.0f, 0.34f + 0.05f * std::sin(ph + 11.0f * t), 0.07f};
  // q is cubed below, which makes a sixth power of the 0 to 1 wave: a brief flare near its peak
  // and almost nothing elsewhere. At the midpoint q is 0.25 and adds only about 0.004. In all f
  // stays between 0.6 and 1.35.
  const float q = std::pow(0.5f * std::sin(0.9f * t + ph) + 0.5f, 2.0f);
  const float f = 0.85f + 0.12f * std::sin(7.3f * t + ph) + 0.08f * std::sin(2.1f * ph + 13.7f * t) +
                  0.05f * std::sin(0.7f * ph + 23.1f * t) + 0.25f * q * q * q;
  // Scales with the square of the range, so larger fires are much brighter: at f and strength 1,
  // class 1 gives 512000 and class 3 gives 2048000.
  l.intensity = 8000.0f * l.range * l.range * f * strength;
  l.shadows = i < n_shadow;
  return l;
}

// Collects the map's fires, keeps the nearest, and gives each a pooled light by rank, then hides
// the spare lights and publishes the smoke list. Without a single main camera it returns before
// touching anything, so lights and smoke list keep their last values.
void fire_lights(eng::World& world) {
  const auto eye = single_main_camera(world);
  if (!eye) return;
  // Zero when fires are forced off. The rest of the function still has to run then, as it is what
  // hides the pool and empties the smoke list. The cast truncates, so 4.9 allows 4 lights.
  const auto n_max = fires_shown(world) ? static_cast<std::size_t>(tune_clamped(tunable::kFireLights)) : 0u;
  const auto n_shadow = static_cast<std::size_t>(tune_clamped(tunable::kFireShadows));
  const float strength = tune_clamped(tunable::kFireLight);
  const float smoke = tune_clamped(tunable::kFireSmoke);
  const std::vector<FirePoint> fires = nearest_fires(fire_list_collect(world), *eye, 60.0f, n_max);
  // Wrapped before fire_light_look narrows it to float, where a large elapsed time would lose the
  // precision the fast sines need.
  const double t = wrapped_clock(world);

  // Taken before any spawn below, so lights made in this run are not in it. A light belongs to a
  // rank, not to a fire: pool[0] moves to another fire when that one becomes the nearest.
  std::vector<eng::Entity> pool;
  for (auto [e, m] : world.query<const FireLight>()) pool.push_back(e);
  std::vector<SmokeLight> smoke_lights;
  std::size_t used = 0;
  for (std::size_t i = 0; i < fires.size(); ++i) {
    const FireLightLook l = fire_light_look(fires[i], i, n_shadow, strength, t);
    if (used < pool.size()) {
      const eng::Entity e = pool[used];
      if (auto* pl = world.get_mut<eng::PointLight>(e)) {
        pl->color = l.color;
        pl->intensity = l.intensity;
        pl->range = l.range;
        if (pl->shadows_enabled != l.shadows) pl->shadows_enabled = l.shadows;
      }
      if (auto* tf = world.get_mut<eng::Transform>(e)) tf->translation = l.position;
      // Read first, so that mutable access is taken only when the value has to change.
      if (world.get<eng::Visibility>(e) && *world.get<eng::Visibility>(e) != eng::Visibility::Visible)
        *world.get_mut<eng::Visibility>(e) = eng::Visibility::Visible;
    } else {
      eng::PointLight pl;
      pl.color = l.color;
      pl.intensity = l.intensity;
      pl.range = l.range;
      // The radius is the spawn's: a light taken again keeps its own.
      pl.radius = l.radius;
      pl.shadows_enabled = l.shadows;
      pl.shadow_depth_bias = 0.08f;
      pl.shadow_normal_bias = 0.6f;
      pl.shadow_map_near_z = 0.1f;
      world.spawn(FireLight{}, eng::Name{"fire light"}, pl, eng::Transform::from_translation(l.position),
                             eng::Visibility::Visible, eng::RenderLayers::layer(0).with(1));
    }
    ++used;
    // Colour is multiplied by intensity and smoke amount here, so readers need no further scaling.
    // An amount of 0 publishes an empty list while the lights stay lit.
    if (smoke > 0.0f) smoke_lights.push_back({l.position, l.range, l.color * l.intensity * smoke});
  }
  // Spare lights are hidden, not despawned, and are taken again when more fires come near. With a
  // pool of 4 and 2 fires, entries 2 and 3 are hidden.
  for (std::size_t i = used; i < pool.size(); ++i)
    if (const auto* v = world.get<eng::Visibility>(pool[i]); v && *v != eng::Visibility::Hidden)
      *world.get_mut<eng::Visibility>(pool[i]) = eng::Visibility::Hidden;
  if (auto* smoke = world.try_resource_mut<SmokeLights>()) smoke->lights = std::move(smoke_lights);
}

// With the variable set to exactly "1" nothing is registered at all. The accessors above cope with
// that: no fires, an empty smoke list and an ambient factor of 1.
void FirePlugin::build(eng::App& app) {
  if (const auto v = base::env_text("TARNWICK_NOFIRE"); v && *v == "1") return;
  register_ember_shader(app);
  app.init_resource<FireList>();
  app.init_resource<SmokeLights>();
  app.init_resource<NightAmbient>();
  const auto in_game = eng::in_state(GameState::InGame);
  // After the fixture lamps, as it ran: both spawn and place lights.
  app.add_systems(eng::Update, fire_lights)
      .after(fixture_lights::FixtureLightsSet::Lamps)
      .run_if(in_game)
      .in_set(state::Step::Lights)
      .reads<eng::State<state::GameState>, eng::Time, fire::FireList, fire::FiresForcedOff>()
      .writes<fire::SmokeLights, eng::PointLight, eng::Transform, eng::Visibility>()
      .in_set(fire::FireOrder::FireLights)
          .inserts<eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::RenderLayers, fire::FireLight>();
  // The split screen's shadow economy reads the names the embers write; it
  // runs between the lights and the embers.
  app.add_systems(eng::Update, fire_embers)
      .run_if(in_game)
      .in_set(state::Step::Looks)
      .reads<eng::State<state::GameState>, eng::Time, fire::EmberWeather, fire::FireList, fire::FiresForcedOff>()
      .writes<eng::Assets<eng::CustomMaterial>, eng::Assets<eng::Mesh>, mesh_bounds::MeshBoxes, eng::Visibility, fire::EmberDraw>()
          .inserts<eng::CustomMaterial3d, eng::DespawnOnExit<state::GameState>, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::Name, eng::NoFrustumCulling, eng::NotShadowCaster, eng::Transform>()
      // The embers shown or hidden after the frame's other showing of things.
      .after_writes<eng::Visibility>();
  // The night look's grading comes before the body camera's overlay is laid
  // out.
  // After the reflections are bound to the world's materials, which the
  // night look writes too.
  app.add_systems(eng::Update, night_look)
      .run_if(in_game)
      .in_set(state::Step::Looks)
      .reads<eng::Camera, eng::State<state::GameState>, eng::render::ChromaticAberration, fire::FiresForcedOff>()
      .writes<eng::Assets<eng::ExtendedMaterial>, eng::Skybox, eng::render::AutoExposure, eng::render::ColorGrading,
              fire::NightAmbient>();
}

}  // namespace fire
