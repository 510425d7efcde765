/*
 * Creates the seven rain and snow draws and feeds their materials. spawn_rain_draws needs the rain
 * map and the asset stores, and leaves seven hidden entities behind; update_rain_draws turns the
 * storm, the tunables, the lights and the camera into one uniform block per draw and shows or
 * hides it. Shares, lamp slots and light colours come from functions that depend on their
 * arguments alone. Meshes and the lamp list sit in world-local caches, and the lamp list is
 * dropped when the map change counter moves. Each block is read back before it is altered, because
 * part of it is written only at spawn.
 */
#include "game/weather/rain.hpp"

#include <algorithm>
#include <compare>
#include <cmath>
#include <cstring>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/atmos/climate.hpp"
#include "game/content/content.hpp"
#include "game/fire/embers.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/state/current_map.hpp"
#include "game/model_lighting/light_grid.hpp"
#include "game/models/model_mesh.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/state/game_state.hpp"
#include "game/tune/store.hpp"
#include "game/weather/occlusion.hpp"
#include "game/weather/storm.hpp"
#include "game/weather/tunables.hpp"
#include "game/world/brush_models.hpp"

namespace weather::rain {

namespace {

constexpr float kInch = 0.0254f;

// Takes inches with z up and gives metres with y up. The swap is a pure rotation, so handedness is
// kept: (100, 200, 300) becomes (2.54, 7.62, -5.08).
glm::vec3 harnak_to_metres(glm::vec3 p) { return glm::vec3(p.x, p.z, -p.y) * kInch; }

struct LampModel {
  const char* name;
  float reach;
  glm::vec3 colour;
};
constexpr LampModel kLampModels[] = {
    {"snow_tree_lights01", 2.5f, {1.0f, 0.72f, 0.42f}},
    {"foliage_xmas_tree", 4.0f, {1.0f, 0.78f, 0.5f}},
    {"me_lightfluohang_on", 3.0f, {0.8f, 0.92f, 1.0f}},
    {"me_streetlightlone_on", 6.0f, {1.0f, 0.8f, 0.55f}},
};

// The meshes are the same in every match: made once and kept.
struct RainMeshes {
  std::array<eng::Handle<eng::Mesh>, kKinds> meshes;
  bool made = false;
};

// The snow lamps of the current map, built on its first snowy frame.
struct SnowLampCache {
  // No value means not built yet; an empty list is a finished search that found nothing.
  std::optional<std::vector<SnowLamp>> lamps;
  std::uint32_t map_changes = 0;
};

// The z column of the matrix points toward the light and is normalised because it can carry scale;
// a column of almost no length falls back to straight up.
std::optional<KeyLight> find_key_light(eng::World& world) {
  std::optional<KeyLight> best;
  for (auto [e, light, g] : world.query<eng::DirectionalLight, eng::GlobalTransform>(
           eng::Without<player::ViewModelSun>{})) {
    // Total order; on equal values the later one wins.
    if (best && std::strong_order(light.illuminance, best->illuminance) < 0) continue;
    const glm::vec3 z(g.matrix[2]);
    const float l = glm::length(z);
    best = KeyLight{l > 1e-12f ? z / l : glm::vec3(0, 1, 0), light.color, light.illuminance};
  }
  return best;
}

}  // namespace

RainMaterial rain_material(const RainUniforms& u, eng::Handle<eng::Image> heights) {
  RainMaterial m = fire::clock_quads_material(kRainVertexPath, kRainFragmentPath, &u, sizeof u);
  m.textures = {eng::ImageRef(std::move(heights))};
  return m;
}

RainUniforms rain_uniforms(const RainMaterial& m) {
  RainUniforms u;
  if (m.uniform_data.size() == sizeof u) std::memcpy(&u, m.uniform_data.data(), sizeof u);
  else u.key_dir = glm::vec4(0);
  return u;
}

void set_rain_uniforms(RainMaterial& m, const RainUniforms& u) {
  m.uniform_data.resize(sizeof u);
  std::memcpy(m.uniform_data.data(), &u, sizeof u);
}

// Each vertex carries its quad's number in z as a float, which is exact up to 16777216; the
// largest batch here has 72000.
eng::Mesh rain_quads_mesh(std::uint32_t n) { return fire::clock_quads_mesh(n, 0.0f); }

// Rain falls at 9 m/s and takes the full wind, snow at 1.25 m/s and takes 0.8 of it. The last
// number stretches streaks: in still air 9 * 0.03 plus the shader's 0.12 gives 0.39 m for a near
// drop of average speed. A kind out of range counts as rain.
glm::vec4 kind_velocity(std::uint32_t kind, glm::vec2 wind) {
  if (kind < kKinds && kKindInfo[kind].snow) return {0.8f * wind.x, -1.25f, 0.8f * wind.y, 0.0f};
  return {wind.x, -9.0f, wind.y, 0.03f};
}

// Each kind follows the effective rain d in its own way: far streaks by its square, so they come
// in late, and drips by its root, so they come in early. With rain 0.8, density 1, near 1 and far
// 0.7, d is 0.5, giving near 0.5, far 0.7 * 0.25 = 0.175, splashes 0.5 and drips 0.71. Curtains
// need a preset without the ocean flag. Snow is not clamped; above 1 the shader draws every quad.
std::array<float, kKinds> rain_shares(const ShareInputs& in) {
  const float d = in.density * in.rain / 1.6f;
  // std::clamp hands NaN back unchanged, so it is tested first.
  auto unit = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
  std::array<float, kKinds> s{};
  s[0] = unit(in.near) * std::min(d, 1.0f);
  s[1] = unit(in.far) * std::min(d * d, 1.0f);
  s[2] = std::min(d, 1.0f);
  s[3] = d > 0 ? std::min(std::sqrt(d), 1.0f) : 0.0f;
  s[4] = in.preset && !in.ocean ? (in.live_clock ? 0.6f : 0.25f) * in.rain : 0.0f;
  s[5] = s[6] = in.snow;
  for (float& v : s)
    if (std::isnan(v)) v = 0.0f;
  return s;
}

std::vector<SnowLamp> zone_snow_lamps(const drelk::Zone& zone) {
  std::vector<SnowLamp> out;
  if (const auto* com = world::first_asset<drelk::ComWorldAsset>(zone))
    for (const auto& l : com->lights)
      if ((l.type == 2 || l.type == 3) && l.radius > 0)
        out.push_back({harnak_to_metres({l.origin[0], l.origin[1], l.origin[2]}), l.radius * kInch,
                       {l.color[0], l.color[1], l.color[2]}});
  if (const auto* gfx = world::first_asset<drelk::GfxWorldAsset>(zone))
    for (const auto& s : gfx->static_models) {
      if (!s.model.index || *s.model.index >= zone.assets.size()) continue;
      const auto& asset = zone.assets[*s.model.index];
      const auto* model = drelk::asset_if<drelk::XModelAsset>(&asset.value);
      if (!model) continue;
      for (const LampModel& lm : kLampModels) {
        if (!base::iequals(model->name, lm.name)) continue;
        // The glow sits at the middle of the model's box, not at its origin: the centre is scaled
        // in model space, then carried along the model's three axes into the map.
        const glm::vec3 c = (glm::vec3(model->mins[0], model->mins[1], model->mins[2]) +
                             glm::vec3(model->maxs[0], model->maxs[1], model->maxs[2])) *
                            0.5f * s.scale;
        const glm::vec3 at = glm::vec3(s.origin[0], s.origin[1], s.origin[2]) +
                             c.x * glm::vec3(s.axis[0][0], s.axis[0][1], s.axis[0][2]) +
                             c.y * glm::vec3(s.axis[1][0], s.axis[1][1], s.axis[1][2]) +
                             c.z * glm::vec3(s.axis[2][0], s.axis[2][1], s.axis[2][2]);
        out.push_back({harnak_to_metres(at), lm.reach, lm.colour});
        break;
      }
    }
  return out;
}

// The sort key is distance less reach, so a lamp of reach 6 at 10 m (4) comes before one of reach
// 2.5 at 7 m (4.5). Unused slots stay zero, and the shader stops at the first lamp whose reach is
// not positive, so a lamp without reach must not enter the list.
std::array<glm::vec4, 16> nearest_snow_lamps(const std::vector<SnowLamp>& lamps, glm::vec3 camera) {
  std::vector<std::pair<float, const SnowLamp*>> near;
  for (const SnowLamp& l : lamps)
    if (const float d = glm::distance(l.position, camera); d < l.reach + 40.0f) near.emplace_back(d - l.reach, &l);
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) {
    return std::strong_order(a.first, b.first) < 0;
  });
  std::array<glm::vec4, 16> out{};
  for (std::size_t i = 0; i < near.size() && i < 8; ++i) {
    out[2 * i] = glm::vec4(near[i].second->position, near[i].second->reach);
    out[2 * i + 1] = glm::vec4(near[i].second->colour, 0.0f);
  }
  return out;
}

// Against a map sun of 10000 lux, a key light of 5000 gives half its colour and one of 20000 is
// held at 1.5 times. The reference is at least 1, so a map sun of 0 lux causes no division by
// zero.
glm::vec3 key_light_of(const std::optional<KeyLight>& key, std::optional<float> map_sun_illuminance) {
  if (!key) return glm::vec3(0);
  const float reference = map_sun_illuminance ? std::max(*map_sun_illuminance, 1.0f) : 10000.0f;
  return key->colour * std::min(key->illuminance / reference, 1.5f);
}

glm::vec3 air_light(const AirInputs& in) {
  if (in.showcase_sun) {
    float k = std::clamp(in.ambient_brightness / std::max(in.map_sun_ambient, 0.001f), 0.0f, 4.0f);
    if (std::isnan(k)) k = 0.0f;
    // A sun clearly bluer than it is red sets a floor: with night at 1, k is at least 1 however
    // low the brightness ratio is.
    if (in.map_sun_colour.b > 1.15f * in.map_sun_colour.r) k = std::max(k, in.night);
    return in.base * k * (glm::vec3(0.7f) + 0.3f * in.ambient_colour);
  }
  if (in.key) return in.base * (glm::vec3(0.8f) + 0.2f * in.key->colour);
  return in.base;
}

void spawn_rain_draws(eng::World& world) {
  const auto* map = world.try_resource<occlusion::RainMap>();
  if (!map) return;
  // One draw already present means the set exists, so calling this again spawns nothing.
  for ([[maybe_unused]] auto [e, d] : world.query<RainDraw>()) return;
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<RainMaterial>>();
  if (!meshes || !materials) return;
  RainMeshes& kept = world.local<RainMeshes>();
  if (!kept.made) {
    mesh_bounds::MeshBoxes* boxes = &world.resource_mut<mesh_bounds::MeshBoxes>();
    for (std::uint32_t k = 0; k < kKinds; ++k)
      kept.meshes[k] = models::add_mesh_with_bounds(*meshes, boxes, rain_quads_mesh(kKindInfo[k].quads));
    kept.made = true;
  }
  const eng::Handle<eng::Image> heights = map->image;
  auto cmds = world.commands();
  for (std::uint32_t k = 0; k < kKinds; ++k) {
    RainUniforms u;
    // 128 cells of 0.5 m cover 64 m, after which the shader's lookup repeats; both numbers must
    // agree with the rain map. Curtain strength starts at 0 and is filled in by update_rain_draws.
    u.kind = {float(k), 0.5f, 128.0f, 0.0f};
    // Removed when the match ends, so that every match's draws sample its own rain map.
    cmds.spawn(eng::Name{"rain"}, RainDraw{k}, eng::Mesh3d{kept.meshes[k]},
               eng::CustomMaterial3d{materials->add(rain_material(u, heights))}, eng::Transform{},
               eng::Visibility::Hidden, eng::NotShadowCaster{}, eng::NoFrustumCulling{},
               eng::DespawnOnExit{GameState::InGame});
  }
}

void update_rain_draws(eng::World& world) {
  std::optional<glm::vec3> camera;
  for (auto [e, g] : world.query<eng::GlobalTransform>(eng::With<player::MainCamera>{}))
    if (!camera) camera = g.translation();
  if (!camera) return;
  const Storm storm = world.resource<Storm>();
  const auto* tod = world.try_resource<atmos::climate::TimeOfDay>();

  // Lamps for the snow to glow by.
  std::array<glm::vec4, 16> lamps{};
  if (storm.snow > 0) {
    SnowLampCache& cache = world.local<SnowLampCache>();
    const std::uint32_t changes = state::current_map_changes();
    if (cache.lamps && cache.map_changes != changes) cache.lamps.reset();
    if (!cache.lamps) {
      std::vector<SnowLamp> found;
      if (const auto* content = world.try_resource<content::Content>(); content && content->zone_count() > 0)
        found = zone_snow_lamps(content->zone(0));
      eng::log::info_to("tarnwick::weather", "snow: {} lamps to glow by", found.size());
      cache.lamps = std::move(found);
      cache.map_changes = changes;
    }
    lamps = nearest_snow_lamps(*cache.lamps, *camera);
  }

  // The light around the camera and the key light.
  glm::vec3 base(0.4f);
  if (const auto* grid = world.try_resource<model_lighting::LightGrid>())
    base = model_lighting::light_grid_sample(*grid, *camera);
  base = glm::max(base, glm::vec3(0.02f));
  const std::optional<KeyLight> key = find_key_light(world);
  const std::optional<float> sun_lux =
      tod && tod->map_sun ? std::optional<float>(tod->map_sun->illuminance) : std::nullopt;
  const glm::vec3 key_light = key_light_of(key, sun_lux);
  AirInputs air;
  air.base = base;
  air.key = key;
  if (tod && tod->showcase && tod->map_sun) {
    air.showcase_sun = true;
    air.ambient_brightness = tod->ambient_brightness;
    air.map_sun_ambient = tod->map_sun->ambient_brightness;
    air.night = tod->night;
    air.ambient_colour = tod->ambient_colour;
    air.map_sun_colour = tod->map_sun->colour;
  }
  const glm::vec3 a = air_light(air);
  const glm::vec4 light(1.4f * a + storm.flash * glm::vec3(9.6f, 10.2f, 12.0f), storm.flash);

  ShareInputs si;
  si.rain = storm.rain;
  si.snow = storm.snow;
  si.density = tune::get(tunable::kRainDensity);
  si.near = tune::get(tunable::kRainNear);
  si.far = tune::get(tunable::kRainFar);
  if (const auto* preset = atmos::climate::climate_showcase_preset(world)) {
    si.preset = true;
    si.ocean = preset->ocean;
    si.live_clock = preset->live_clock;
  }
  const std::array<float, kKinds> shares = rain_shares(si);
  const float opacity = std::max(tune::get(tunable::kRainOpacity), 0.0f);
  float curtain = tod && tod->showcase ? 0.3f + 0.7f * tod->night : 1.0f;
  if (base::env_present("TARNWICK_NOCURTAINS")) curtain = 0.0f;
  // The remainder is taken in double, before narrowing: under 3600 s a float steps by less than
  // 0.00025 s, about 2 mm of fall at 9 m/s, where a long uptime would make the motion stutter.
  const float clock = static_cast<float>(std::fmod(world.resource<eng::Time>().elapsed_secs_f64(), 3600.0));

  std::vector<std::pair<eng::Entity, std::uint32_t>> draws;
  for (auto [e, d, m] : world.query<RainDraw, eng::CustomMaterial3d>()) draws.emplace_back(e, d.kind);
  auto* materials = world.try_resource_mut<eng::Assets<RainMaterial>>();
  for (const auto& [e, kind] : draws) {
    if (kind >= kKinds) continue;
    const float share = shares[kind];
    if (materials)
      if (RainMaterial* m = materials->get_mut(world.get<eng::CustomMaterial3d>(e)->material)) {
        // Starting from the stored block keeps the kind, cell size and cell count from spawn,
        // which nothing below sets again.
        RainUniforms u = rain_uniforms(*m);
        u.centre = glm::vec4(*camera, clock);
        u.extent = glm::vec4(kKindInfo[kind].half, share);
        u.velocity = kind_velocity(kind, storm.wind);
        u.light = light;
        // Without a key light the direction must still have a length, because the fragment stage
        // normalises it.
        u.key_dir = glm::vec4(key ? key->direction : glm::vec3(0, 1, 0), opacity);
        u.key_light = glm::vec4(key_light, 0.0f);
        if (kind == kCurtains) u.kind.w = curtain;
        if (kKindInfo[kind].snow) u.lamps = lamps;
        set_rain_uniforms(*m, u);
      }
    // Curtains have a second switch: their strength can be 0 while their share is not.
    const bool shown = share > 0 && (kind != kCurtains || curtain > 0);
    world.set_if_changed(e, shown ? eng::Visibility::Inherited : eng::Visibility::Hidden);
  }
}

}  // namespace weather::rain
