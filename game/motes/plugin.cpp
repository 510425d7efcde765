// Dust motes and leaves: two static quad meshes whose quads the shader
// places from the clock; the CPU decides each frame how many are shown and
// hands over the wind, rain and sun.
#include "game/motes/motes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/core/plugin_needs.hpp"
#include "game/atmos/climate.hpp"
#include "game/content/content.hpp"
#include "game/fire/embers.hpp"
#include "game/fire/fire.hpp"
#include "game/fire/order_set.hpp"
#include "game/fixture_lights/lamps_set.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/model_lighting/model_lighting.hpp"
#include "game/splitscreen/order_set.hpp"
#include "game/motes/tunables.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/tune/store.hpp"
#include "game/weather/storm.hpp"
#include "game/weather/weather.hpp"
#include "game/world/brush_models.hpp"
#include "game/state/phase.hpp"

namespace motes {
namespace {

// Held as the system's local state, so the static models are searched once per map change and not
// each frame. The optional starts empty, which forces a search on the first run.
struct TreeMemo {
  std::optional<std::pair<std::uint32_t, bool>> map;  // (map change counter, has trees)
};

// Picks the brightest directional light named "sun"; on a tie the first one met stays. Without
// one, the defaults of MoteSun are returned. The negated comparison also skips a NaN illuminance.
MoteSun find_sun(const eng::World& world) {
  MoteSun best;
  float most = -1.0f;
  for (auto [e, name, light, g] : world.query<const eng::Name, const eng::DirectionalLight, const eng::GlobalTransform>()) {
    if (name.value != "sun" || !(light.illuminance > most)) continue;
    most = light.illuminance;
    const glm::vec3 z(g.matrix[2]);
    const float l = glm::length(z);
    // A collapsed matrix would mean dividing by zero, so straight up is used and the shaders'
    // normalize still gets a usable vector.
    best.direction = l > 1e-12f ? z / l : glm::vec3(0, 1, 0);
    best.color = light.color;
    // Illuminance becomes a plain factor: 10000 gives 1, 25000 gives 2.5, and anything from 40000
    // up stays at 4.
    best.light = std::clamp(light.illuminance / 10000.0f, 0.0f, 4.0f);
  }
  return best;
}

}  // namespace

// The struct is handed over as raw bytes, so its layout has to match the MoteParams block in both
// shader sources: params, air, sun and sun_color, four vec4s in that order.
eng::CustomMaterial mote_custom_material(const MoteMaterial& m) {
  return fire::clock_quads_material(kMotesVertexPath, kMotesFragmentPath, &m, sizeof m);
}

// One static model with "tree" anywhere in its lower-cased asset name is enough, and the search
// stops there. A zone with no world asset counts as treeless.
bool zone_has_trees(const drelk::Zone& zone) {
  const auto* gfx = world::first_asset<drelk::GfxWorldAsset>(zone);
  if (!gfx) return false;
  for (const auto& s : gfx->static_models)
    if (s.model.index && *s.model.index < zone.assets.size())
      if (base::to_ascii_lower(drelk::asset_name(zone.assets[*s.model.index])).find("tree") != std::string::npos)
        return true;
  return false;
}

// On a map called x, motes.dust is looked up as "motes.dust.x" first, in both the store and the
// overlay; the plain key decides if neither holds it. An empty map name goes straight to the plain
// key.
float per_map_tunable(const tune::Tunable& t, std::string_view map) {
  const std::string per_map = std::string(t.name) + "." + std::string(map);
  if (!map.empty() && (tune::tune_has(per_map) || tune::overlay_has(per_map)))
    return tune::tune_get(per_map, t.default_value);
  return tune::get(t);
}

// Full rain removes all dust but only 70% of the leaves, and a map without trees has no leaves at
// all. With tuned 1 and rain 0.5, dust gives 0.5 and leaves 0.65.
float mote_share(std::uint8_t kind, float tuned, float rain, bool trees, float weight) {
  float v = kind == 0 ? tuned * (1.0f - rain) : (trees ? tuned * (1.0f - 0.7f * rain) : 0.0f);
  // std::clamp lets NaN through, so a non-finite product becomes 0 first. The weight comes after
  // the clamp: 0 switches the motes off however high the tunable is set.
  if (!std::isfinite(v)) v = 0.0f;
  return std::clamp(v, 0.0f, 1.0f) * weight;
}

// A run either spawns the two draws or refreshes them, never both: when it finds no MoteDraw it
// spawns a pair with default materials and returns, and the next run fills in real values.
void motes_update(eng::World& world) {
  // Trees, decided again on every map change.
  TreeMemo& memo = world.local<TreeMemo>();
  const std::uint32_t counter = state::current_map_changes();
  if (!memo.map || memo.map->first != counter) {
    bool trees = false;
    if (const auto* c = world.try_resource<content::Content>(); c && c->zone_count() > 0) trees = zone_has_trees(c->zone(0));
    memo.map = {counter, trees};
  }
  const bool trees = memo.map->second;
  const MoteSun sun = find_sun(world);
  const weather::Storm& storm = world.resource<weather::Storm>();
  const float rain = std::isfinite(storm.rain) ? std::clamp(storm.rain, 0.0f, 1.0f) : 0.0f;
  const glm::vec2 wind = storm.wind;
  const double now = world.resource<eng::Time>().elapsed_secs_f64();
  const auto* forced = world.try_resource<MotesForcedOff>();
  // Forcing off works through the share and not by an early return, so draws that already exist
  // are still updated, with a share of 0.
  const float w = forced && forced->off ? 0.0f : 1.0f;

  std::vector<std::pair<eng::Entity, std::uint8_t>> draws;
  for (auto [e, d] : world.query<const MoteDraw>()) draws.emplace_back(e, d.kind);
  if (draws.empty()) {
    for (const std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{1}}) {
      const eng::Entity e =
          fire::spawn_clock_quads(world, "motes", kind == 0 ? kDustQuads : kLeafQuads, mote_custom_material(MoteMaterial{}));
      // This component is what the query above finds on the next run. Without it each frame would
      // spawn another pair.
      world.insert(e, MoteDraw{kind});
    }
    return;
  }
  const std::string map = state::current_map_name();
  // The remainder is taken in double before narrowing: a float holding many hours of seconds would
  // advance in coarse steps, while below 3600 it still resolves about 0.00025 s. An elapsed
  // 7205.25 becomes 5.25.
  const float clock = static_cast<float>(std::fmod(now, 3600.0));
  for (const auto& [e, kind] : draws) {
    const float tuned = per_map_tunable(kind == 0 ? tunable::kMotesDust : tunable::kMotesLeaves, map);
    const float share = mote_share(kind, tuned, rain, trees, w);
    MoteMaterial v;
    v.params = {clock, share, static_cast<float>(kind), sun.light};
    v.air = {wind.x, wind.y, rain, 0.0f};
    v.sun = glm::vec4(sun.direction, 0.0f);
    v.sun_color = glm::vec4(sun.color, 1.0f);
    fire::update_clock_quads(world, e, share > 0.0f, &v, sizeof v);
  }
}

void MotesPlugin::build(eng::App& app) {
  // With the variable set to 0 nothing is registered: no shaders, no system and no need for the
  // weather plugin.
  if (const auto v = base::env_text("TARNWICK_MOTES"); v && *v == "0") return;
  // The motes drift in the storm's rain and wind.
  eng::needs<MotesPlugin, weather::WeatherPlugin>(app);
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>()) {
    assets->add_shader(kMotesVertexPath, std::string(motes_vertex_source()));
    assets->add_shader(kMotesFragmentPath, std::string(motes_fragment_source()));
  }
  // It spawns its draws once (every component written) and drives their
  // materials each frame: after the fixture lamps and the fire's lights and
  // before the models' lighting, the climate and the split-screen shadow
  // economy, which touch the transforms, names and sun it touches, as they
  // ran.
  app.add_systems(eng::Update, motes_update)
      .after(fixture_lights::FixtureLightsSet::Lamps)
      .after(fire::FireOrder::FireLights)
      .before(model_lighting::ModelLightSet::Frame)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Lights)
      .reads<eng::State<GameState>, eng::Time, content::Content, weather::Storm, eng::DirectionalLight,
             motes::MotesForcedOff>()
      .writes<MoteDraw, eng::Assets<eng::Mesh>, mesh_bounds::MeshBoxes, eng::Assets<eng::CustomMaterial>, eng::Visibility, eng::DespawnOnExit<GameState>>()
          .inserts<eng::CustomMaterial3d, eng::Mesh3d, eng::Transform, eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::NoFrustumCulling, eng::NotShadowCaster>();
}

// Each quad finds its place from the clock and its index, carried in a_position.z, so no particle
// state is kept. The cut against the share uses a fixed random number per quad: at 0.25 about a
// quarter remain, and lowering the share only removes quads. Removed ones go to clip position 2,
// outside the view.
std::string_view motes_vertex_source() {
  // The wrap in pos holds particles in place while the box follows the eye. On an axis of size 12
  // with a centred box, base 10 and the eye at 0 give low -6 and fract(16 / 12) * 12 = 4, so -2;
  // with the eye at 3, low is -3 and the result is again -2. v_world_tangent holds no tangent
  // here: it carries the turn angle and a leaf flag to the fragment stage.
  return R"glsl(#version 460
// Airborne motes' vertex stage: reproduces dust specks drifting a few
// centimetres in a 12 x 7 x 12 m box and leaves blown on the wind and
// sinking in a 30 x 12 x 30 m box, both boxes following the eye and
// wrapping so that the particles stay put in the world; quads face the eye.
#define MESH_VERTEX_STAGE
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
layout(location = 0) in vec3 a_position;
layout(set = 1, binding = 0, std140) uniform MoteParams {
  vec4 params;  // x clock, y share drawn, z kind (0 dust, 1 leaves), w sun light
  vec4 air;     // x, y wind (x, z), z rain
  vec4 sun;     // xyz towards the sun
  vec4 sun_color;
} motes;

uint hash_u(uint n) {
  uint x = n * 747796405u + 2891336453u;
  x = ((x >> ((x >> 28u) + 4u)) ^ x) * 277803737u;
  return (x >> 22u) ^ x;
}
float rand(uint n) { return float(hash_u(n)) / 4294967295.0; }
void main() {
  v_world_normal = vec3(0.0, 0.0, 1.0);
  v_uv1 = vec2(0.0);
  v_mesh_flags = 0u;
  uint i = uint(round(a_position.z));
  if (rand(3u * i + 11u) > motes.params.y) {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    v_color = vec4(0.0);
    v_uv0 = vec2(0.0);
    v_world_tangent = vec4(0.0);
    return;
  }
  bool leaves = motes.params.z > 0.5;
  float t = motes.params.x;
  vec3 eye = view.camera_position.xyz;
  vec3 size = leaves ? vec3(30.0, 12.0, 30.0) : vec3(12.0, 7.0, 12.0);
  vec3 low = eye - size * vec3(0.5, 0.4, 0.5);
  vec3 base = vec3(rand(5u * i), rand(5u * i + 1u), rand(5u * i + 2u)) * size;
  float seed = rand(5u * i + 4u) * 6.28;
  vec3 vel, wobble;
  if (leaves) {
    vel = vec3(motes.air.x * 0.9, -0.6 - 0.4 * rand(5u * i + 3u), motes.air.y * 0.9);
    wobble = vec3(sin(1.3 * t + seed), 0.4 * sin(2.1 * t + 1.7 * seed), cos(1.1 * t + seed)) * 0.6;
  } else {
    vel = vec3(0.0, 0.004 * sin(seed), 0.0);
    wobble = vec3(sin(0.06 * t + seed), sin(0.05 * t + 1.3 * seed), cos(0.055 * t + 0.7 * seed)) * 0.06;
  }
  vec3 pos = low + fract((base + vel * t - low) / size) * size + wobble;
  vec3 to_eye = eye - pos;
  float dist = length(to_eye);
  to_eye = dist > 1e-6 ? to_eye / dist : vec3(0.0, 0.0, 1.0);
  vec3 side = cross(vec3(0.0, 1.0, 0.0), to_eye);
  side = length(side) > 1e-6 ? normalize(side) : vec3(1.0, 0.0, 0.0);
  vec3 up = cross(to_eye, side);
  float px = 2.0 * dist / (view.clip_from_view[1][1] * max(view.misc.w, 1.0));
  float s;
  vec3 colour;
  float turn = 0.0;
  float light = motes.params.w;
  if (leaves) {
    s = max(0.035 + 0.025 * rand(5u * i + 6u), 1.2 * px);
    turn = t * (1.5 + 2.0 * rand(5u * i + 7u)) + seed;
    colour = mix(vec3(0.22, 0.2, 0.08), vec3(0.38, 0.24, 0.1), rand(5u * i + 8u)) * (0.3 + 0.7 * light) * 0.35;
  } else {
    s = clamp(0.002 + 0.002 * rand(5u * i + 6u), 0.5 * px, 1.2 * px);
    float g = 0.7;
    float cs = dot(-to_eye, normalize(motes.sun.xyz));
    float phase = (1.0 - g * g) / pow(1.0 + g * g - 2.0 * g * cs, 1.5) / (4.0 * 3.14159265);
    colour = motes.sun_color.rgb * light * (0.15 + 2.5 * phase) * 3.0 * (1.0 - smoothstep(4.0, 7.0, dist));
  }
  vec3 world = pos + side * a_position.x * s + up * a_position.y * s;
  v_world_position = world;
  v_uv0 = a_position.xy;
  v_color = vec4(colour, 1.0);
  v_world_tangent = vec4(turn, leaves ? 1.0 : 0.0, 0.0, 0.0);
  v_clip = view.clip_from_world * vec4(world, 1.0);
  v_previous_clip = v_clip;
  gl_Position = v_clip;
}
)glsl";
}

// The leaf flag from the vertex stage picks the branch. A leaf's quad coordinates are rotated by
// the turn angle and one axis is multiplied by 2.2, which narrows the shape to about 45% of its
// length.
std::string_view motes_fragment_source() {
  // For dust, the sun is matched to a light by direction, within about 2.6 degrees (dot above
  // 0.999). The first match with a shadow map decides; shadow.x is its index plus 1, and 0 means
  // none. With no match, or with TW_NO_SHADOWS defined, the speck counts as fully lit.
  return R"glsl(#version 460
// Airborne motes' fragment stage: reproduces an almond-shaped leaf that thins
// as it turns edge-on, and a soft dust speck that shows only where the sun's
// shadow map says the sun reaches; both added onto the frame (alpha 0), in
// the effect sprites' brightness units (times 1000 and the exposure).
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
#include "embedded://eng/render/pbr.glsl"
layout(set = 1, binding = 0, std140) uniform MoteParams {
  vec4 params;
  vec4 air;
  vec4 sun;
  vec4 sun_color;
} motes;
layout(location = 0) out vec4 out_color;
void main() {
  float scale = 1000.0 * view.misc.x;
  if (v_world_tangent.y > 0.5) {
    float a = v_world_tangent.x;
    vec2 q = vec2(v_uv0.x * cos(a) - v_uv0.y * sin(a), (v_uv0.x * sin(a) + v_uv0.y * cos(a)) * 2.2);
    float alpha = 1.0 - smoothstep(0.8, 1.0, length(q));
    out_color = vec4(v_color.rgb * alpha * (0.3 + 0.7 * abs(sin(0.7 * a))) * scale, 0.0);
    return;
  }
  float lit = 1.0;
#ifndef TW_NO_SHADOWS
  vec3 s = normalize(motes.sun.xyz);
  for (uint k = 0u; k < lights.counts.x; ++k) {
    DirectionalLight L = lights.directional[k];
    if (L.shadow.x == 0u || dot(L.direction_to_light.xyz, s) <= 0.999) continue;
    lit = directional_shadow(L.shadow.x - 1u, v_world_position, s, s);
    break;
  }
#endif
  float d = length(v_uv0);
  out_color = vec4(v_color.rgb * exp(-3.0 * d * d) * lit * scale, 0.0);
}
)glsl";
}

}  // namespace motes
