// Fire embers: sparks rising from the nearest fires and a few drifting
// round the eye near a fire, every spark placed on the GPU from the clock;
// each frame the CPU writes only the two draws' small uniform blocks.
#include "game/fire/embers.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/fire/fire.hpp"
#include "game/fire/tunables.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/models/model_mesh.hpp"
#include "game/state/game_state.hpp"
#include "game/tune/store.hpp"

namespace fire {

// Quad i owns vertices 4i to 4i+3, so quad 1 draws triangles 4-5-6 and 4-6-7. Its number travels
// in z as a float, which the ember vertex shader rounds back to seed that quad's random values;
// the positions are not places in the world.
eng::Mesh clock_quads_mesh(std::uint32_t n, float bottom) {
  eng::Mesh m;
  m.positions.reserve(4 * n);
  std::vector<std::uint32_t> idx;
  idx.reserve(6 * n);
  const glm::vec2 corners[4] = {{-1, bottom}, {1, bottom}, {1, 1}, {-1, 1}};
  for (std::uint32_t i = 0; i < n; ++i) {
    for (const glm::vec2 c : corners) m.positions.emplace_back(c.x, c.y, static_cast<float>(i));
    const std::uint32_t b = 4 * i;
    idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  }
  m.indices = std::move(idx);
  return m;
}

// Distance decides which fires take the 16 emitter slots, while kept and nearness still count the
// rest. A fire whose distance is NaN fails the range test and is left out.
EmberFires ember_fires(const std::vector<FirePoint>& fires, glm::vec3 eye) {
  std::vector<std::pair<float, FirePoint>> kept;
  for (const FirePoint& f : fires)
    if (const float d = glm::distance(f.position, eye); d < 120.0f) kept.emplace_back(d, f);
  // The shader gives quad i the emitter i % count, so a change of order moves sparks to another
  // fire; the stable sort leaves fires at equal distance in list order.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  EmberFires out;
  out.kept = kept.size();
  out.count = static_cast<std::uint32_t>(std::min<std::size_t>(kept.size(), 16));
  for (std::uint32_t i = 0; i < out.count; ++i)
    out.emitters[i] = glm::vec4(kept[i].second.position, kept[i].second.fire_class);
  // A fire counts fully up to three metres per class and fades to nothing 15 m further out: class
  // 2 at 13.5 m gives 1 - (13.5 - 6) / 15 = 0.5. The largest value wins.
  for (const auto& [d, f] : kept)
    out.nearness = std::max(out.nearness, std::clamp(1.0f - (d - 3.0f * f.fire_class) / 15.0f, 0.0f, 1.0f));
  return out;
}

// Nearness can be 0 with fires still kept, as with a lone class 1 fire 18 m or more away; then the
// fires' sparks show and those round the eye do not.
bool ember_draw_shown(const EmberFires& f, float share, bool around_eye) {
  return f.kept > 0 && share > 0.0f && (!around_eye || f.nearness > 0.0f);
}

EmberMaterial ember_material_for(const EmberFires& f, float share, float clock, float rain, glm::vec2 wind,
                                 bool around_eye) {
  EmberMaterial m;
  // Rain thins the sparks by up to 60 percent: share 1 in rain 0.5 draws 0.7 of them. The order of
  // the values must match the EmberParams block in the vertex shader.
  m.params = {clock, share * (1.0f - 0.6f * rain), static_cast<float>(f.count), f.nearness};
  m.air = {wind.x, wind.y, rain, around_eye ? 1.0f : 0.0f};
  m.emitters = f.emitters;
  return m;
}

// Copies size bytes out of block, so the caller's block may go away afterwards. The size given
// here is fixed for the material's life, since update_clock_quads skips a block of another size.
eng::CustomMaterial clock_quads_material(const char* vertex, const char* fragment, const void* block, std::size_t size) {
  eng::CustomMaterial c;
  c.vertex_shader = vertex;
  c.fragment_shader = fragment;
  c.uniform_data.resize(size);
  std::memcpy(c.uniform_data.data(), block, size);
  c.alpha_mode = eng::AlphaMode::add();
  c.cull_mode = eng::CullMode::None;
  return c;
}

// Without the asset stores the draw still spawns, with empty handles. A material of its own lets
// update_clock_quads rewrite one draw's block without touching another's.
eng::Entity spawn_clock_quads(eng::World& world, const char* name, std::uint32_t n, eng::CustomMaterial material) {
  eng::Handle<eng::Mesh> mesh;
  if (auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>())
    mesh = models::add_mesh_with_bounds(*meshes, world.try_resource_mut<mesh_bounds::MeshBoxes>(), clock_quads_mesh(n));
  eng::Handle<eng::CustomMaterial> mat;
  if (auto* mats = world.try_resource_mut<eng::Assets<eng::CustomMaterial>>()) mat = mats->add(std::move(material));
  // Frustum culling is off because the mesh's own positions say nothing of where the shader puts
  // the quads. Leaving the match despawns the draw, and fire_embers makes new ones when it finds
  // none and a fire is in range.
  return world.spawn(eng::Name{name}, eng::Mesh3d{mesh}, eng::CustomMaterial3d{mat}, eng::Transform{},
                     eng::GlobalTransform{}, eng::Visibility::Hidden, eng::NoFrustumCulling{}, eng::NotShadowCaster{},
                     eng::DespawnOnExit{GameState::InGame});
}

void update_clock_quads(eng::World& world, eng::Entity draw, bool shown, const void* block, std::size_t size) {
  const eng::Visibility want = shown ? eng::Visibility::Visible : eng::Visibility::Hidden;
  if (const auto* v = world.get<eng::Visibility>(draw); v && *v != want) *world.get_mut<eng::Visibility>(draw) = want;
  // A hidden draw keeps its old bytes; they are replaced in the same call that shows it again.
  if (!shown) return;
  auto* mats = world.try_resource_mut<eng::Assets<eng::CustomMaterial>>();
  const auto* m3 = world.get<eng::CustomMaterial3d>(draw);
  if (!mats || !m3) return;
  // The size test keeps the copy inside the buffer and leaves the layout as the shader expects.
  if (auto* m = mats->get_mut(m3->material); m && m->uniform_data.size() == size) std::memcpy(m->uniform_data.data(), block, size);
}

eng::CustomMaterial ember_custom_material(const EmberMaterial& m) {
  return clock_quads_material(kEmberVertexPath, kEmberFragmentPath, &m, sizeof m);
}

// Without a single main camera nothing changes, and the draws keep their last state. The run that
// spawns the two draws stops there, so they can first show on the next one.
void fire_embers(eng::World& world) {
  const auto eye = single_main_camera(world);
  if (!eye) return;
  const EmberFires fires = ember_fires(fire_list_collect(world), *eye);
  const double now = world.resource<eng::Time>().elapsed_secs_f64();
  const float tuned = tune::get(tunable::kFireEmbers);
  // The finite test is needed because clamp passes NaN through. A share of 0 does not end the
  // function; it hides both draws through ember_draw_shown.
  const float share = fires_shown(world) && std::isfinite(tuned) ? std::clamp(tuned, 0.0f, 1.0f) : 0.0f;

  std::vector<std::pair<eng::Entity, bool>> draws;
  for (auto [e, d] : world.query<const EmberDraw>()) draws.emplace_back(e, d.around_eye != 0);
  if (draws.empty()) {
    if (fires.kept == 0) return;
    for (const bool around : {false, true}) {
      // 6000 quads cover 15 fires at the shader's 400 a fire; with 16 fires each gets 375. The
      // zeroed material does not show, as the draw starts hidden and gets real values in the call
      // that reveals it.
      const eng::Entity e = spawn_clock_quads(world, "embers", around ? 600 : 6000, ember_custom_material(EmberMaterial{}));
      world.insert(e, EmberDraw{static_cast<std::uint8_t>(around)});
    }
    return;
  }
  float rain = 0.0f;
  glm::vec2 wind(0.0f);
  const auto* weather = world.try_resource<EmberWeather>();
  // No resource and no storm both leave rain and wind at 0. Rain is limited to 0..1 because
  // ember_material_for and the shader use it as a fraction.
  if (const std::optional<EmberStorm> storm = weather ? weather->storm : std::nullopt) {
    rain = std::isfinite(storm->rain) ? std::clamp(storm->rain, 0.0f, 1.0f) : 0.0f;
    wind = storm->wind;
  }
  // Wrapped as a double and then narrowed: after a day a float clock moves in steps of about 0.008
  // s, while below 3600 the steps stay under 0.00025 s.
  const float clock = static_cast<float>(std::fmod(now, 3600.0));
  for (const auto& [e, around] : draws) {
    const EmberMaterial values = ember_material_for(fires, share, clock, rain, wind, around);
    update_clock_quads(world, e, ember_draw_shown(fires, share, around), &values, sizeof values);
  }
}

// A quad is dropped when its random number exceeds a limit, so share 0.25 keeps about a quarter.
// For fires a second limit is class squared times 0.05: class 2 keeps a fifth, about 80 of 400
// quads. A spark's cycle number feeds its seed, which gives it a new place at rebirth, and its
// position 0.04 s earlier gives the direction and length of its streak.
std::string_view ember_vertex_source() {
  // The literal has static storage, so the returned view stays valid. EmberParams is filled byte
  // for byte from EmberMaterial, which works because std140 packs vec4s without gaps; a field
  // moved in one must move in the other.
  return R"glsl(#version 460
// Fire embers' vertex stage: reproduces sparks that rise from the nearest
// fires (about 400 quads a fire, more for larger ones), each reborn at a new
// place every cycle, curling as they cool and drifting on the wind, and dim
// sparks drifting in a box round the eye; each quad faces the eye, is
// stretched along its motion on screen and kept a few pixels across.
#define MESH_VERTEX_STAGE
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
layout(location = 0) in vec3 a_position;
layout(set = 1, binding = 0, std140) uniform EmberParams {
  vec4 params;  // x clock, y share drawn, z fires, w nearness
  vec4 air;     // x, y wind (x, z), z rain, w 1 round the eye
  vec4 emitters[16];
} ember;

uint hash_u(uint n) {
  uint x = n * 747796405u + 2891336453u;
  x = ((x >> ((x >> 28u) + 4u)) ^ x) * 277803737u;
  return (x >> 22u) ^ x;
}
float rand(uint n) { return float(hash_u(n)) / 4294967295.0; }
vec3 swirl(vec3 p, float t, float seed) {
  return vec3(sin(1.3 * p.y + 1.7 * t + seed) + 0.5 * sin(3.1 * p.y - 2.3 * t + 2.0 * seed), 0.0,
              cos(1.1 * p.y - 1.4 * t + 1.7 * seed) + 0.5 * cos(2.7 * p.y + 2.9 * t + 0.3 * seed));
}
vec3 round_eye(vec3 low, vec3 size, vec3 base, vec3 vel, float seed, float t) {
  vec3 p = low + fract((base + vel * t - low) / size) * size;
  return p + swirl(p, t * 0.5, seed) * 0.25;
}
vec3 spark(uint j, float a, vec4 e, float clock) {
  float s = e.w;
  float seed = rand(7u * j + 5u) * 6.28;
  float r = sqrt(rand(7u * j + 1u)) * 0.45 * s;
  float ang = rand(7u * j + 2u) * 6.28;
  vec3 start = e.xyz + vec3(cos(ang) * r, 0.5 + 0.35 * s, sin(ang) * r);
  float rise = (1.0 + rand(7u * j + 3u)) * (1.0 - exp(-0.35 * a)) / 0.35;
  vec3 up = start + vec3(0.0, rise, 0.0);
  vec3 curl = swirl(up * 0.5, clock * 0.12 + seed, seed) * min(rise * 0.2, 0.8);
  vec3 drift = vec3(ember.air.x, 0.0, ember.air.y) * a * 0.35;
  return up + curl + drift;
}
void hide() {
  gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
  v_color = vec4(0.0);
  v_uv0 = vec2(0.0);
}
void main() {
  v_world_normal = vec3(0.0, 0.0, 1.0);
  v_world_tangent = vec4(1.0, 0.0, 0.0, 1.0);
  v_uv1 = vec2(0.0);
  v_mesh_flags = 0u;
  uint i = uint(round(a_position.z));
  float t = ember.params.x;
  vec3 eye = view.camera_position.xyz;
  if (rand(3u * i + 11u) > ember.params.y) { hide(); return; }
  vec3 pos, prev;
  float heat, size;
  if (ember.air.w > 0.5) {
    if (rand(3u * i + 7u) > ember.params.w * 0.35) { hide(); return; }
    vec3 box = vec3(9.0, 5.0, 9.0);
    vec3 low = eye - vec3(4.5, 1.75, 4.5);
    vec3 base = vec3(rand(5u * i), rand(5u * i + 1u), rand(5u * i + 2u)) * box;
    vec3 vel = vec3(ember.air.x * 0.4, 0.35 + 0.3 * rand(5u * i + 3u), ember.air.y * 0.4);
    float seed = rand(5u * i + 4u) * 6.28;
    pos = round_eye(low, box, base, vel, seed, t);
    prev = round_eye(low, box, base, vel, seed, t - 0.04);
    heat = (0.35 + 0.4 * rand(3u * i + 9u)) * (0.6 + 0.4 * sin(t * (3.0 + 4.0 * rand(i)) + rand(9u * i) * 6.28));
    size = 0.002 + 0.003 * rand(3u * i + 8u);
  } else {
    float f = max(ember.params.z, 1.0);
    if (float(i) >= 400.0 * f) { hide(); return; }
    vec4 e = ember.emitters[i % uint(f)];
    if (rand(3u * i + 13u) > e.w * e.w * 0.05) { hide(); return; }
    float life = (2.5 + 2.5 * rand(3u * i + 1u)) * (1.0 - 0.5 * ember.air.z);
    float x = t / life + rand(3u * i + 2u);
    float phase = fract(x);
    float age = phase * life;
    uint j = i + uint(floor(x)) * 7919u;
    pos = spark(j, age, e, t);
    prev = spark(j, max(age - 0.04, 0.0), e, t);
    heat = (1.0 - phase) * (1.0 - phase) * (1.0 - smoothstep(2.5, 9.0, pos.y - e.y)) * smoothstep(0.0, 0.05, phase);
    size = (0.005 + 0.008 * rand(3u * i + 4u)) * (0.7 + 0.15 * e.w);
  }
  float dist = length(eye - pos);
  float px = 2.0 * dist / (view.clip_from_view[1][1] * max(view.misc.w, 1.0));
  size = clamp(size, 0.6 * px, 1.4 * px);
  vec3 colour = mix(vec3(0.9, 0.12, 0.02), mix(vec3(1.0, 0.25, 0.02), vec3(1.0, 0.5, 0.12), clamp(2.0 * heat - 1.0, 0.0, 1.0)),
                    clamp(2.0 * heat, 0.0, 1.0)) * heat * 7.0;
  vec3 to_eye = dist > 1e-6 ? (eye - pos) / dist : vec3(0.0, 0.0, 1.0);
  vec3 motion = pos - prev;
  motion -= dot(motion, to_eye) * to_eye;
  float ml = length(motion);
  vec3 side, along;
  float stretch = 1.0;
  if (ml > 0.0001) {
    along = motion / ml;
    side = normalize(cross(along, to_eye));
    stretch = min(1.0 + ml / size * 0.6, 8.0);
  } else {
    side = normalize(cross(vec3(0.0, 1.0, 0.0), to_eye) + vec3(1e-6, 0.0, 0.0));
    along = cross(to_eye, side);
  }
  vec3 world = pos + side * a_position.x * size + along * a_position.y * size * stretch;
  v_world_position = world;
  v_uv0 = a_position.xy;
  v_color = vec4(colour / sqrt(stretch), 1.0);
  v_clip = view.clip_from_world * vec4(world, 1.0);
  v_previous_clip = v_clip;
  gl_Position = v_clip;
}
)glsl";
}

std::string_view ember_fragment_source() {
  return R"glsl(#version 460
// Fire embers' fragment stage: reproduces a soft round glow, hot in the
// middle, added onto the frame (alpha 0); the glow is in the effect sprites'
// brightness units (times 1000 and the camera's exposure) so it blooms.
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
layout(location = 0) out vec4 out_color;
void main() {
  float d = length(v_uv0);
  float a = exp(-4.0 * d * d) * (1.0 - smoothstep(0.85, 1.0, d));
  out_color = vec4(v_color.rgb * a * 1000.0 * view.misc.x, 0.0);
}
)glsl";
}

// Does nothing in a world without RenderAssets. The two paths must be those ember_custom_material
// hands out, as they link a material to these sources.
void register_ember_shader(eng::App& app) {
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>()) {
    assets->add_shader(kEmberVertexPath, std::string(ember_vertex_source()));
    assets->add_shader(kEmberFragmentPath, std::string(ember_fragment_source()));
  }
}

}  // namespace fire
