/*
 * Replaces the map's water with one large animated sea and keeps its material current. The first
 * system gathers the water boxes, hides them, bakes a map of distances to nearby world geometry
 * and spawns a single entity with grid, material and textures. The second then runs after it,
 * reading the uniform block back out of the material, changing the parts that have a current
 * source and writing it whole again. The material's bytes are therefore the lasting state between
 * frames, and settings read at spawn persist until something overwrites them. Plugin setup
 * registers both shaders under the names the material uses.
 */
#include "game/ocean/ocean.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos_water/tunables.hpp"
#include "game/content/content.hpp"
#include "game/player/main_camera.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/build_world.hpp"

namespace ocean {

namespace {

constexpr float kInch = 0.0254f;
// The counts depend on each other: 44 + 132 + 44 steps need 221 points. The return type of
// ocean_axis and the loops over 220 cells repeat these numbers as literals, so change them
// together.
constexpr int kAxis = 221, kOuter = 44, kInner = 132;

// std::clamp hands a NaN straight back, so NaN is mapped to the lower bound first; this also keeps
// the later conversion to a byte defined.
float clamp_num(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

// A raw copy of the struct, so OceanBlock's member order and size have to follow the std140 block
// in the shaders.
std::vector<std::uint8_t> block_bytes(const OceanBlock& b) {
  std::vector<std::uint8_t> out(sizeof b);
  std::memcpy(out.data(), &b, sizeof b);
  return out;
}
// Bytes of another size are not read; the caller then gets a default block.
OceanBlock block_of(const eng::CustomMaterial& m) {
  OceanBlock b;
  if (m.uniform_data.size() == sizeof b) std::memcpy(&b, m.uniform_data.data(), sizeof b);
  return b;
}

// The one main camera with a skybox, none when there are none or several.
std::optional<eng::Skybox> single_skybox(const eng::World& world) {
  std::optional<eng::Skybox> found;
  int count = 0;
  for (auto [e, sky] : world.query<const eng::Skybox>(eng::With<player::MainCamera>{})) {
    found = sky;
    ++count;
  }
  // With several matching cameras there is no single sky to reflect, so the last one found is
  // discarded too.
  if (count != 1) return std::nullopt;
  return found;
}

const atmos::climate::ShowcasePreset* ocean_preset(const eng::World& world) {
  const auto* preset = atmos::climate::climate_showcase_preset(world);
  return preset && preset->ocean ? preset : nullptr;
}

// Can run every frame: it leaves at once while there is no water or when an Ocean entity exists,
// and tries again later if the preset, content or sky is not there yet. Every such check comes
// before the first water is hidden, so the map keeps its own water visible until the sea can
// really be made.
void spawn_ocean(eng::World& world) {
  std::vector<eng::Entity> waters;
  for (auto [e, water] : world.query<const world::MapWater>()) waters.push_back(e);
  if (waters.empty() || !world.query<>(eng::With<Ocean>{}).empty()) return;
  const auto* content = world.try_resource<content::Content>();
  if (!ocean_preset(world) || !content) return;
  const auto sky = single_skybox(world);
  if (!sky) return;
  // Starting from inverted infinities lets the first water set both corners, without a special
  // case.
  SeaRect rect{glm::vec2(INFINITY), glm::vec2(-INFINITY)};
  float lowest = INFINITY, highest = -INFINITY;
  for (eng::Entity e : waters) {
    const auto& w = *world.get<world::MapWater>(e);
    if (auto* v = world.get_mut<eng::Visibility>(e)) *v = eng::Visibility::Hidden;
    rect.min = glm::min(rect.min, glm::vec2(w.min.x, w.min.z));
    rect.max = glm::max(rect.max, glm::vec2(w.max.x, w.max.z));
    lowest = std::min(lowest, w.min.y);
    highest = std::max(highest, w.max.y);
  }
  const float rest = rest_height(lowest, highest);
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::vector<std::uint8_t>> hull;
  if (content->zone_count() > 0) hull = hull_distances(content->zone(0), rect, rest);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  eng::log::info_to("tarnwick::ocean", "ocean: {:.0f} x {:.0f} m at {:.1f} m, hull map {} in {:.0f} ms",
                    rect.max.x - rect.min.x, rect.max.y - rect.min.y, rest, hull ? "made" : "empty", ms);
  // An image is added even without a hull map, so the second texture slot is filled; misc.w then
  // tells the shader not to sample it.
  const auto hull_handle = world.resource_mut<eng::Assets<eng::Image>>().add(hull_image(hull));

  OceanBlock block;
  // The starting direction already has length 1 (0.64 + 0.36). The third component is the wave
  // clock, which update_ocean sets.
  block.wind = {0.8f, 0.6f, 0, env_number("TARNWICK_OCEAN_WIND", 0, 1, 0.85f)};
  block.misc = {env_number("TARNWICK_OCEAN_RAIN", 0, 1, 0.5f), rest, sky->brightness, hull ? 1.0f : 0.0f};
  block.hull_rect = {rect.min.x, rect.min.y, rect.max.x - rect.min.x, rect.max.y - rect.min.y};
  block.sky_rotation = {sky->rotation.x, sky->rotation.y, sky->rotation.z, sky->rotation.w};
  block.debug = {env_number("TARNWICK_OCEAN_DEBUG", -INFINITY, INFINITY, 0), 0, 0, 0};

  const auto material =
      world.resource_mut<eng::Assets<eng::CustomMaterial>>().add(ocean_material(block, sky->image, hull_handle));
  // The vertices are already in world coordinates, hence the identity transform on the entity.
  const auto mesh = world.resource_mut<eng::Assets<eng::Mesh>>().add(build_ocean_mesh(rect, rest));
  world.commands().spawn(eng::Name{"ocean"}, Ocean{}, eng::Mesh3d{mesh}, eng::CustomMaterial3d{material},
                         eng::NotShadowCaster{}, eng::Transform{});
}

// Needs exactly one ocean and one skybox camera, otherwise the material is left as it was. Without
// active weather the wind and rain read from the environment at spawn stay in force; with it,
// apply_weather overwrites them on every run. The debug view in debug.x is never touched here.
void update_ocean(eng::World& world) {
  std::optional<eng::AssetId> id;
  int count = 0;
  for (auto [e, mat] : world.query<const eng::CustomMaterial3d>(eng::With<Ocean>{})) {
    id = mat.material.id();
    ++count;
  }
  if (count != 1) return;
  const auto sky = single_skybox(world);
  if (!sky) return;
  auto& materials = world.resource_mut<eng::Assets<eng::CustomMaterial>>();
  eng::CustomMaterial* m = materials.get_mut(*id);
  if (!m) return;
  OceanBlock b = block_of(*m);
  const std::string map = state::current_map_name();
  if (const auto* w = world.try_resource<atmos::climate::Weather>(); w && w->active) {
    OceanWeather ow;
    ow.wind = w->wind;
    ow.rain = w->rain;
    ow.storm_darkness = w->storm_darkness;
    ow.waves = tune::get(atmos_water::tunable::kWaterWaves, map);
    ow.tint = tune::get(atmos_water::tunable::kWaterTint, map);
    ow.reflection = tune::get(atmos_water::tunable::kWaterReflection, map);
    apply_weather(b, ow);
  }
  if (const auto* tod = world.try_resource<atmos::climate::TimeOfDay>(); tod && tod->showcase) {
    const float len = glm::length(tod->moon_direction);
    // Falls back to straight up for a zero or non-finite length, and for one so tiny that its
    // reciprocal overflows.
    const glm::vec3 moon =
        len > 0.0f && std::isfinite(len) && std::isfinite(1.0f / len) ? tod->moon_direction / len : glm::vec3(0, 1, 0);
    b.moon = glm::vec4(moon, clamp_num(tod->night, 0, 1));
    b.moon_light = glm::vec4(tod->moon_colour * tod->moon_illuminance, 0);
    // The 1 in w switches on the shader's blend towards the horizon colour.
    b.horizon = glm::vec4(tod->fog_colour, 1);
  }
  const auto* time = world.try_resource<eng::Time>();
  // Wrapping happens in double before narrowing, so the float clock keeps steps finer than a
  // millisecond however long the game runs: 3725.5 s becomes 125.5.
  b.wind.z = time ? float(std::fmod(time->elapsed_secs_f64(), 3600.0)) : 0.0f;
  b.misc.z = sky->brightness;
  b.sky_rotation = {sky->rotation.x, sky->rotation.y, sky->rotation.z, sky->rotation.w};
  m->uniform_data = block_bytes(b);
  // The slot is rewritten when the skybox image has changed, leaving the hull map in slot 1 alone.
  if (m->textures.size() == 2 && !(m->textures[0].asset == sky->image.asset && m->textures[0].direct == sky->image.direct))
    m->textures[0] = sky->image;
}

}  // namespace

// The texture order is fixed by the shader: sky at binding 1, hull at binding 2. Both names must
// be the ones registered in OceanPlugin::build. Culling is off, so the surface is drawn from below
// as well.
eng::CustomMaterial ocean_material(const OceanBlock& block, const eng::ImageRef& sky, const eng::ImageRef& hull) {
  eng::CustomMaterial m;
  m.vertex_shader = std::string(kOceanVertexShader);
  m.fragment_shader = std::string(kOceanShader);
  m.uniform_data = block_bytes(block);
  m.textures = {sky, hull};
  m.cull_mode = eng::CullMode::None;
  return m;
}

// The outer max keeps the result from falling under lowest if the arguments come in the wrong
// order: (2, 1) gives 2.
float rest_height(float lowest, float highest) { return std::max(lowest, std::min(highest, lowest + 0.01f)); }

// Even steps between low and high, cubic ones over 6000 m on either side. The outer steps start at
// about 0.07 m next to the water and end at about 400 m, so the mesh reaches the horizon with few
// vertices. The entries increase strictly as long as low is less than high.
std::array<float, 221> ocean_axis(float low, float high) {
  std::array<float, 221> out{};
  for (int i = 0; i < kAxis; ++i) {
    if (i < kOuter) {
      const float f = 1.0f - float(i) / kOuter;
      out[i] = low - 6000.0f * f * f * f;
    } else if (i <= kOuter + kInner) {
      out[i] = low + float(i - kOuter) * (high - low) / kInner;
    } else {
      const float f = float(i - kOuter - kInner) / kOuter;
      out[i] = high + 6000.0f * f * f * f;
    }
  }
  return out;
}

eng::Mesh build_ocean_mesh(const SeaRect& rect, float rest) {
  const auto xs = ocean_axis(rect.min.x, rect.max.x), zs = ocean_axis(rect.min.y, rect.max.y);
  eng::Mesh m;
  m.positions.reserve(kAxis * kAxis);
  for (int j = 0; j < kAxis; ++j)
    for (int i = 0; i < kAxis; ++i) m.positions.emplace_back(xs[i], rest, zs[j]);
  m.normals.assign(m.positions.size(), glm::vec3(0, 1, 0));
  std::vector<std::uint32_t> idx;
  idx.reserve(220 * 220 * 6);
  for (std::uint32_t k = 0; k < 220; ++k)
    for (std::uint32_t l = 0; l < 220; ++l) {
      const std::uint32_t e = k * kAxis + l;
      // Going first along z and then along x winds both triangles counter-clockwise seen from
      // above, which agrees with the upward normals.
      idx.insert(idx.end(), {e, e + kAxis, e + 1, e + 1, e + kAxis, e + kAxis + 1});
    }
  m.indices = std::move(idx);
  return m;
}

// Marks the cells of a square grid over rect that hold geometry near the waterline, then spreads
// distances from them. A byte of 0 means a marked cell and 255 means 32 m or more. Returns nothing
// when the zone has no world or no triangle qualifies, which callers treat as open water.
std::optional<std::vector<std::uint8_t>> hull_distances(const drelk::Zone& zone, const SeaRect& rect, float rest) {
  const auto* gfx = world::first_asset<drelk::GfxWorldAsset>(zone);
  if (!gfx) return std::nullopt;
  constexpr int n = kHullSize;
  const float cx = (rect.max.x - rect.min.x) / n, cz = (rect.max.y - rect.min.y) / n;
  std::vector<std::uint8_t> marked(n * n, 0);
  bool any = false;
  // Clamping happens while the value is still a float, because converting an infinite or huge one
  // to int is undefined. A rect of zero width divides by zero here and still yields an index from
  // 0 to 255.
  const auto cell = [&](float v, float corner, float size) {
    const float c = std::floor((v - corner) / size);
    return std::isnan(c) ? 0 : int(std::clamp(c, 0.0f, float(n - 1)));
  };
  for (const drelk::WorldSurface& s : gfx->surfaces) {
    if (s.material.empty()) continue;
    // Stays empty when the index is out of range or the asset is no material; such a surface still
    // counts as hull.
    std::string name;
    if (*s.material.index < zone.assets.size())
      if (const auto* mat = drelk::asset_if<drelk::MaterialAsset>(&zone.assets[*s.material.index].value)) name = mat->name;
    if (name.starts_with("wc_water") || name.find("sky") != std::string::npos || name.find("tools") != std::string::npos)
      continue;
    for (std::uint32_t t = 0; t < s.tri_count; ++t) {
      glm::vec3 v[3];
      bool ok = true;
      for (int k = 0; k < 3 && ok; ++k) {
        // The sums are done in 64 bits and checked for both ends, so a negative base or first
        // vertex cannot wrap into a valid index. A bad triangle is dropped alone and the rest of
        // its surface goes on.
        const std::int64_t at = std::int64_t(s.base_index) + 3 * std::int64_t(t) + k;
        if (at < 0 || at >= std::int64_t(gfx->indices.size())) {
          ok = false;
          break;
        }
        const std::int64_t vi = std::int64_t(gfx->indices[std::size_t(at)]) + s.first_vertex;
        if (vi < 0 || vi >= std::int64_t(gfx->vertices.size())) {
          ok = false;
          break;
        }
        const auto& p = gfx->vertices[std::size_t(vi)].position;
        // From inches with z up to metres with y up: (100, 200, 50) becomes (2.54, 1.27, -5.08).
        v[k] = glm::vec3(p[0], p[2], -p[1]) * kInch;
      }
      if (!ok) continue;
      const float lo = std::min({v[0].y, v[1].y, v[2].y}), hi = std::max({v[0].y, v[1].y, v[2].y});
      // Keeps triangles overlapping the band from 1 m under to 1.5 m over the rest height,
      // including tall ones that pass right through it. Written as a negation so that a NaN bound
      // is skipped.
      if (!(lo <= rest + 1.5f && hi >= rest - 1.0f)) continue;
      const int x0 = cell(std::min({v[0].x, v[1].x, v[2].x}), rect.min.x, cx);
      const int x1 = cell(std::max({v[0].x, v[1].x, v[2].x}), rect.min.x, cx);
      const int z0 = cell(std::min({v[0].z, v[1].z, v[2].z}), rect.min.y, cz);
      const int z1 = cell(std::max({v[0].z, v[1].z, v[2].z}), rect.min.y, cz);
      // Fills the triangle's whole bounding box, so a long diagonal one marks more cells than it
      // covers.
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) marked[z * n + x] = 1;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  // Two chamfer passes over the cells.
  std::vector<float> d(n * n);
  // 1e9 means not reached yet. At least one cell is 0 at this point, so the two passes give every
  // cell a real distance.
  for (int i = 0; i < n * n; ++i) d[i] = marked[i] ? 0.0f : 1e9f;
  const float diag = std::sqrt(2.0f);
  // This pass carries distances right and down, using neighbours it has already finished; the next
  // one runs backwards to cover left and up. Neither is enough alone. Distances are in cells and
  // slightly long off the axes: 3 across and 1 down costs 2 + 1.41 = 3.41 against a true 3.16.
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      float& c = d[z * n + x];
      if (x > 0) c = std::min(c, d[z * n + x - 1] + 1);
      if (z > 0) {
        c = std::min(c, d[(z - 1) * n + x] + 1);
        if (x > 0) c = std::min(c, d[(z - 1) * n + x - 1] + diag);
        if (x < n - 1) c = std::min(c, d[(z - 1) * n + x + 1] + diag);
      }
    }
  for (int z = n - 1; z >= 0; --z)
    for (int x = n - 1; x >= 0; --x) {
      float& c = d[z * n + x];
      if (x < n - 1) c = std::min(c, d[z * n + x + 1] + 1);
      if (z < n - 1) {
        c = std::min(c, d[(z + 1) * n + x] + 1);
        if (x < n - 1) c = std::min(c, d[(z + 1) * n + x + 1] + diag);
        if (x > 0) c = std::min(c, d[(z + 1) * n + x - 1] + diag);
      }
    }
  // Uses the longer cell side for both directions: on a 400 x 200 m rect the cells are 1.56 x 0.78
  // m and a step either way counts as 1.56 m.
  const float size = std::max(cx, cz);
  std::vector<std::uint8_t> out(n * n);
  // The 32 must equal HULL_RANGE in the shaders, which multiply it back. One byte step is about
  // 0.125 m.
  for (int i = 0; i < n * n; ++i) out[i] = std::uint8_t(255.0f * clamp_num(d[i] * size / 32.0f, 0, 1));
  return out;
}

eng::Image hull_image(const std::optional<std::vector<std::uint8_t>>& distances) {
  eng::Image img;
  img.format = eng::ImageFormat::R8Unorm;
  img.width = img.height = kHullSize;
  // All 255 reads as 32 m from any hull.
  img.data = distances ? *distances : std::vector<std::uint8_t>(kHullSize * kHullSize, 255);
  // Clamping matters because the grid extends far past the rect: points outside it take the value
  // of the nearest edge.
  img.sampler = eng::ImageSampler::linear_clamp();
  return img;
}

// Limits every input before it reaches the shader and leaves the clock, sky and moon alone. In a
// near calm the old direction is kept, since normalizing a zero vector gives NaN. Strength uses
// the full wind length, vertical part included: a wind of 24 with waves 2 gives 1 * 1.5 = 1.5.
void apply_weather(OceanBlock& b, const OceanWeather& w) {
  const glm::vec2 xz(w.wind.x, w.wind.z);
  if (glm::length(xz) > 0.1f) {
    const glm::vec2 d = glm::normalize(xz);
    b.wind.x = d.x;
    b.wind.y = d.y;
  }
  b.wind.w = clamp_num(glm::length(w.wind) / 12.0f, 0.85f, 1.0f) * clamp_num(w.waves, 0, 1.5f);
  b.debug.z = clamp_num(w.tint, -1, 1);
  // Stored minus 1 because the shader adds the 1 back, so a block of zeros leaves reflections
  // unchanged and an input of 0 removes them.
  b.debug.w = clamp_num(w.reflection, 0, 3) - 1.0f;
  b.misc.x = clamp_num(w.rain, 0, 1);
  b.debug.y = clamp_num(w.storm_darkness, 0, 1);
}

// Missing, unparsable and NaN text all give the fallback, which is returned without clamping; a
// number out of range moves to the nearer bound, so "7" in 0 to 1 gives 1.
float env_number(const char* name, float lo, float hi, float fallback) {
  const auto text = base::env_text(name);
  if (!text) return fallback;
  const auto v = base::parse_f32(*text);
  if (!v || std::isnan(*v)) return fallback;
  return std::clamp(*v, lo, hi);
}

void OceanPlugin::build(eng::App& app) {
  if (base::env_present("TARNWICK_NOOCEAN")) return;
  // Without render assets the shaders are skipped, but the asset stores and systems are still set
  // up.
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>()) {
    assets->add_shader(std::string(kOceanVertexShader), std::string(ocean_vertex_shader_source()));
    assets->add_shader(std::string(kOceanShader), std::string(ocean_shader_source()));
  }
  eng::init_asset<eng::CustomMaterial>(app);
  eng::init_asset<eng::Mesh>(app);
  eng::init_asset<eng::Image>(app);
  // Together with the in-game state this gates both systems, and the chain makes a sea spawn
  // before it is updated.
  const auto showcase = [](const eng::World& world) { return atmos::climate::showcase_active(world); };
  // After the wet surfaces, whose images the ocean's draws write too, as
  // they ran.
  app.add_systems(eng::Update, {spawn_ocean, update_ocean})
      .chain()
      .in_set(OceanSet::Water)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(showcase)
      .in_set(state::Step::Screens)
      .reads<eng::State<state::GameState>>()
      .reads<atmos::climate::TimeOfDay, atmos::climate::Weather, content::Content, eng::Skybox, eng::Time,
             world::MapWater>()
      .writes<eng::Assets<eng::CustomMaterial>, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Visibility>()
      .reads<atmos::climate::GenericClimateRow>()
          .inserts<eng::CustomMaterial3d, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::Name, eng::NotShadowCaster, eng::Transform, ocean::Ocean>();
}

}  // namespace ocean
