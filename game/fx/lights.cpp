// Effect lighting: alpha-blended sprites lit by the light arriving at them
// (light grid, sun, fires and, in showcase mode, the effect lights), and
// the effect lights themselves placed as pooled engine point lights.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/number.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/fx/runtime.hpp"
#include "game/fx/tunables.hpp"
#include "game/model_lighting/light_grid.hpp"
#include "game/state/game_state.hpp"
#include "game/tune/store.hpp"

namespace fx {
namespace {

constexpr float kPi = 3.14159265f;
// A batch with exactly 256 chosen quads is still lit quad by quad; from 257 on it shares one light
// sample.
constexpr std::size_t kBatchModeQuads = 256;

// The test is written as a negation so that a NaN length fails it too. Zero, NaN and infinite
// vectors give nullopt, and the caller picks its own fallback.
std::optional<glm::vec3> unit(glm::vec3 v) {
  const float l = glm::length(v);
  if (!(l > 1e-12f) || !std::isfinite(l)) return std::nullopt;
  return v / l;
}

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Takes the first directional light that casts shadows. Its direction is the third column of the
// matrix, and fx_light_at uses it as the way towards the sun. If that column can't be normalised
// the search ends there without a sun.
std::optional<Sun> find_sun(const eng::World& world) {
  for (auto [e, l, g] : world.query<const eng::DirectionalLight, const eng::GlobalTransform>()) {
    if (!l.shadows_enabled) continue;
    Sun s;
    s.color = l.color * l.illuminance;
    if (auto d = unit(glm::vec3(g.matrix[2]))) s.direction = *d;
    else return std::nullopt;
    return s;
  }
  return std::nullopt;
}

// Corners run around the quad, so 0 and 2 are opposite and their midpoint is the centre.
glm::vec3 quad_centre(const Quad& q) { return (q.corners[0] + q.corners[2]) * 0.5f; }

}  // namespace

std::optional<MuzzleLightConfig> muzzle_light_config() {
  const float s = tune::get(tunable::kFxMuzzleLight);
  // Zero, negative and NaN strengths all turn the muzzle light off.
  if (!(s > 0.0f)) return std::nullopt;
  MuzzleLightConfig c;
  c.strength = s;
  c.lifetime_ms = std::max(tune::get(tunable::kFxMuzzleLightMs), 10.0f);
  c.radius = std::max(tune::get(tunable::kFxMuzzleLightRadius), 16.0f);
  return c;
}

// The first amount is for quads marked lit (the endless effects), the second for the rest. An
// unset or unreadable value gives {1, 0}; a number sets both, so "0.25" gives {0.25, 0.25} and "7"
// is clamped to {1, 1}.
std::pair<float, float> fx_lit_amounts(std::optional<std::string_view> env) {
  if (!env) return {1.0f, 0.0f};
  const auto v = base::parse_f32(*env);
  if (!v || std::isnan(*v)) return {1.0f, 0.0f};
  const float c = clamp01(*v);
  return {c, c};
}

LightList fx_light_at(const LightContext& ctx, glm::vec3 point) {
  LightList out;
  if (ctx.grid) out.base = ctx.grid(point);
  if (ctx.sun) {
    if (auto d = unit(ctx.sun->direction)) {
      // Without a spatial query the sun counts as unblocked. World geometry farther along the ray
      // than 101.6 casts no shadow here.
      const bool blocked =
          ctx.spatial &&
          ctx.spatial->cast_ray({point, *d, 101.6f}, eng::physics::QueryFilter::layers(collision::kMaskWorld))
              .has_value();
      if (!blocked) out.contributions.push_back({ctx.sun->color / kPi, *d});
    }
  }
  if (ctx.gain > 0.0f)
    for (const FxLightEntry& l : ctx.lights) {
      if (l.view != 0 && l.view != 1) continue;
      const float r = l.radius * kInch;
      const float d = glm::distance(l.position, point);
      // Past the radius fall would be negative, and its square would make the light grow again.
      // Very small distances are left out because d divides the direction below.
      if (d >= r || d < 0.001f) continue;
      const float fall = 1.0f - d / r;
      // The 800 * r * r matches the intensity that place_effect_lights gives the real point light,
      // so change both together. With r = 2 and d = 1, fall is 0.5 and i is 3200 / (4 pi) * 0.25,
      // about 63.7. The floor of 0.25 on d * d stops the growth closer than half a metre.
      const float i = (800.0f * r * r / (4.0f * kPi * std::max(d * d, 0.25f))) * fall * fall;
      out.contributions.push_back({l.color * i / kPi * ctx.gain, (l.position - point) / d});
    }
  for (const fire::SmokeLight& f : ctx.fires) {
    // A fire's range is already in the unit of the positions, so it isn't scaled by kInch. Its
    // colour carries the strength, and the gain doesn't touch it.
    const float r = f.range;
    const float d = glm::distance(f.position, point);
    if (d >= r || d < 0.001f) continue;
    const float fall = 1.0f - d / r;
    const float i = fall * fall / (4.0f * kPi * std::max(d * d, 0.25f));
    out.contributions.push_back({f.color * i / kPi, (f.position - point) / d});
  }
  return out;
}

// Filters first, then sorts, then cuts, so an invalid entry can't take the place of a good one.
// The dropped count covers invalid entries and not those cut by the cap.
std::vector<FxLightEntry> effect_lights_kept(std::vector<FxLightEntry> entries, std::size_t cap, std::size_t& dropped) {
  const auto valid = [](const FxLightEntry& l) {
    return std::isfinite(l.radius) && l.radius > 1.0f && finite(l.position) && finite(l.color);
  };
  dropped = static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [&](const auto& l) { return !valid(l); }));
  std::erase_if(entries, [&](const FxLightEntry& l) { return !valid(l); });
  // A negative channel would take light away; it is raised to zero and the entry stays.
  for (FxLightEntry& l : entries) l.color = glm::max(l.color, glm::vec3(0.0f));
  // The stable sort keeps lights at equal distance in queue order, so ties don't swap pool
  // entities from frame to frame.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const FxLightEntry& a, const FxLightEntry& b) { return a.camera_distance < b.camera_distance; });
  if (entries.size() > cap) entries.resize(cap);
  return entries;
}

// Has to run before place_effect_lights, which empties frame_lights, and before light_sprites if
// the muzzle lights are to reach the sprites.
void add_muzzle_lights(FxState& state, bool showcase) {
  if (!showcase) return;
  // A light due exactly now is already gone. Expired entries leave before the strength is looked
  // at, so they don't pile up while the muzzle light is turned off.
  std::erase_if(state.muzzle_lights, [&](const MuzzleLight& m) { return m.expires_ms <= state.now_ms; });
  const auto cfg = muzzle_light_config();
  if (!cfg) return;
  for (const MuzzleLight& m : state.muzzle_lights)
    state.frame_lights.push_back({m.position, cfg->radius, cfg->strength * glm::vec3(1.0f, 0.72f, 0.42f),
                                  glm::distance(m.position, state.camera.position) / kInch, m.view, m.slot});
}

// Multiplies the vertex colours in place, so a second pass over the same batches would darken or
// brighten them twice. It reads frame_lights and must therefore come before place_effect_lights.
void light_sprites(FxState& state, const eng::World& world, bool showcase) {
  const auto* amounts = world.try_resource<FxLitAmounts>();
  const auto [a_endless, b] = amounts ? std::pair(amounts->endless, amounts->rest) : fx_lit_amounts(std::nullopt);
  // Showcase mode can raise the amount for the rest but not lower it: with b = 0.25, a tunable of
  // 0.6 gives 0.6 and one of 0.1 leaves 0.25. NaN is tested for because a clamp would let it
  // through.
  float lit = b;
  if (showcase)
    if (const float c = tune::get(tunable::kFxLitCombat); !std::isnan(c)) lit = std::max(b, clamp01(c));
  if (a_endless == 0.0f && b == 0.0f && !showcase) return;
  const float k = showcase ? clamp01(tune::get(tunable::kFxShading)) : 0.0f;
  const float g = showcase ? std::max(tune::get(tunable::kFxSmokeLights), 0.0f) : 0.0f;
  const float lit_gain = showcase ? std::max(tune::get(tunable::kFxLitGain), 0.0f) : 0.0f;
  const float lit_floor = showcase ? clamp01(tune::get(tunable::kFxLitFloor)) : 0.0f;

  const std::vector<fire::SmokeLight>& fires = fire::fire_smoke_lights(world);
  LightContext ctx;
  if (const auto* grid = world.try_resource<model_lighting::LightGrid>())
    ctx.grid = [grid](glm::vec3 p) { return model_lighting::light_grid_sample(*grid, p); };
  ctx.sun = find_sun(world);
  ctx.spatial = &world.resource<eng::physics::SpatialQuery>();
  ctx.gain = g;
  ctx.lights = state.frame_lights;
  ctx.fires = fires;
  const glm::vec3 eye = state.camera.position;

  for (auto& [key, quads] : state.frame_batches) {
    // The material index is checked here because the next line uses it unchecked.
    if (quads.empty() || key.material >= state.elem_material_values.size()) continue;
    if (state.elem_material_values[key.material].params.x > 0.5f) continue;  // additive sprites stay unlit
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < quads.size(); ++i)
      if ((quads[i].lit ? a_endless : lit) > 0.0f) chosen.push_back(i);
    if (chosen.empty()) continue;
    auto amount = [&](const Quad& q) { return q.lit ? a_endless : lit; };
    // One sample at the mean centre replaces a ray cast and a walk over the lights per quad.
    // Showcase mode takes this path for batches of any size.
    if (chosen.size() > kBatchModeQuads || showcase) {
      glm::vec3 mean(0.0f);
      for (std::size_t i : chosen) mean += quad_centre(quads[i]);
      mean /= static_cast<float>(chosen.size());
      const LightList l = fx_light_at(ctx, mean);
      glm::vec3 sum(0.0f);
      for (const auto& c : l.contributions) sum += c.color;
      // Contributions count half whatever their direction, the base counts in full. A total of
      // 1000 leaves a sprite's colour as it was.
      glm::vec3 c = (l.base + 0.5f * sum) / 1000.0f;
      if (showcase) {
        // Showcase light is reduced to its luminance, so sprites keep their own hue. A colour of
        // (0.6, 0.4, 0.2) gives y of about 0.428; with a gain of 2 the factor is about 0.856,
        // unless the floor is higher.
        const float y = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
        const float v = std::max(y * lit_gain, lit_floor);
        c = glm::vec3(v);
      }
      for (std::size_t i : chosen) {
        const float a = amount(quads[i]);
        // Blends from unlit to lit by a: with a = 0.25 and c = 0.2 the factor is 0.75 + 0.05 =
        // 0.8. Alpha is kept.
        for (glm::vec4& q : quads[i].colors) q = glm::vec4(glm::vec3(q) * ((1.0f - a) + a * c), q.a);
      }
      continue;
    }
    for (std::size_t i : chosen) {
      Quad& q = quads[i];
      const float a = amount(q);
      const glm::vec3 centre = quad_centre(q);
      const LightList l = fx_light_at(ctx, centre);
      const glm::vec3 v = unit(eye - centre).value_or(glm::vec3(0.0f)) * 0.7f;
      for (int c = 0; c < 4; ++c) {
        glm::vec3 sum(0.0f);
        if (k > 0.0f) {
          const glm::vec3 n = unit(unit(q.corners[c] - centre).value_or(glm::vec3(0.0f)) + v).value_or(glm::vec3(0.0f));
          for (const auto& j : l.contributions)
            sum += (std::max(0.8f * glm::dot(n, j.direction) + 0.2f, 0.0f) * k + 0.5f * (1.0f - k)) * j.color;
        } else {
          for (const auto& j : l.contributions) sum += 0.5f * j.color;
        }
        const glm::vec3 light = (l.base + sum) / 1000.0f;
        q.colors[c] = glm::vec4(glm::vec3(q.colors[c]) * ((1.0f - a) + a * light), q.colors[c].a);
      }
    }
  }
}

void place_effect_lights(FxState& state, eng::World& world, bool showcase) {
  std::size_t cap = 6;
  if (showcase) {
    const float m = tune::get(tunable::kFxMaxLights);
    // A fraction is cut off, so 7.9 allows 7 lights. NaN has to be caught first, as converting it
    // to an integer is undefined.
    cap = std::isfinite(m) ? static_cast<std::size_t>(std::clamp(m, 0.0f, 32.0f)) : 8;
  }
  std::size_t dropped = 0;
  // The exchange leaves frame_lights empty for the next frame.
  const std::vector<FxLightEntry> lights = effect_lights_kept(std::exchange(state.frame_lights, {}), cap, dropped);
  static std::atomic<bool> warned{false};
  // exchange returns the old value, so one warning is logged per process even with several
  // callers.
  if (dropped > 0 && !warned.exchange(true))
    eng::log::warn("fx: {} light(s) with a non-finite colour, place or radius left out", dropped);
  // New entities start hidden and dark; the loop below fills in the ones in use. The pool doesn't
  // shrink here, it hides what it doesn't need.
  while (state.light_pool.size() < lights.size()) {
    eng::PointLight pl;
    pl.color = glm::vec3(1.0f);
    pl.intensity = 0.0f;
    pl.range = 20.0f;
    pl.shadows_enabled = false;
    state.light_pool.push_back(world.spawn(eng::Name{"fx light"}, FxLight{}, pl, eng::Transform{}, eng::GlobalTransform{},
                                           eng::Visibility::Hidden, eng::RenderLayers::layer(0),
                                           eng::DespawnOnExit{GameState::InGame}));
  }
  for (std::size_t i = 0; i < state.light_pool.size(); ++i) {
    const eng::Entity e = state.light_pool[i];
    if (!world.is_alive(e)) continue;
    if (i >= lights.size()) {
      if (const auto* v = world.get<eng::Visibility>(e); v && *v != eng::Visibility::Hidden)
        *world.get_mut<eng::Visibility>(e) = eng::Visibility::Hidden;
      continue;
    }
    const FxLightEntry& l = lights[i];
    const float r = l.radius * kInch;
    if (auto* pl = world.get_mut<eng::PointLight>(e)) {
      pl->color = l.color;
      pl->intensity = 800.0f * r * r;
      pl->range = r;
    }
    const eng::Transform tf = eng::Transform::from_translation(l.position);
    if (auto* t = world.get_mut<eng::Transform>(e)) *t = tf;
    // The light has no parent, so its local and global pose are the same and both are written at
    // once.
    if (auto* gt = world.get_mut<eng::GlobalTransform>(e)) *gt = eng::GlobalTransform::from(tf);
    if (auto* v = world.get_mut<eng::Visibility>(e)) *v = eng::Visibility::Visible;
    // The slot matters for view 1 alone; lights of other views go on layer 0.
    const eng::RenderLayers layers = eng::RenderLayers::layer(l.view == 1 ? fx_render_layer(1, l.slot) : 0u);
    if (const auto* cur = world.get<eng::RenderLayers>(e); !cur || !(*cur == layers)) world.insert(e, layers);
  }
}

}  // namespace fx
