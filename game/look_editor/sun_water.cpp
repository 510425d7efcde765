/*
 * Adjusts the sun light and the water materials to the tuning values of the current map. Both
 * passes work from a stored base, not from their own last output, so a factor applied on every
 * call does not compound. The sun's base is a SunBase component put on the light's entity; the
 * water's is a list of copied vectors in state local to water_look, dropped when the map changes.
 * The arithmetic sits in two pure functions, and the passes around them decide when to capture and
 * when to write.
 */
#include "game/look_editor/sun_water.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/asset.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos_water/tunables.hpp"
#include "game/look_editor/tunables.hpp"
#include "game/state/current_map.hpp"
#include "game/look_editor/editor.hpp"
#include "game/tune/store.hpp"
#include "game/world/world.hpp"
#include "game/world/world_material.hpp"

namespace look_editor {

namespace {

// The NaN test has to come before the clamp, because std::clamp hands a NaN back unchanged.
// Infinities do end up at lo or hi.
float tuned(const tune::Tunable& t, const std::string& map, float default_value, float lo, float hi) {
  const float v = tune::get_live(t, map, default_value);
  // A value that is no number falls back to the default.
  return std::isnan(v) ? default_value : std::clamp(v, lo, hi);
}
float tuned(const tune::Tunable& t, const std::string& map, float lo, float hi) {
  return tuned(t, map, t.default_value, lo, hi);
}

struct WaterEntry {
  eng::AssetId material;
  WaterVectors copied;
};

// Belongs to one map. An empty `applied` means that nothing has been written to the listed
// materials yet, which forces the first write.
struct WaterLookState {
  std::uint32_t map_changes = 0;
  bool seen_map = false;
  float next_scan = 0.0f;
  std::vector<WaterEntry> list;
  std::optional<WaterLookValues> applied;
};

}  // namespace

SunLookValues sun_look_values(glm::vec3 base_colour, float base_illuminance, float brightness, float warmth) {
  return {glm::vec3(base_colour.r * (1.0f + warmth), base_colour.g, base_colour.b * (1.0f - warmth)),
          base_illuminance * brightness};
}

WaterVectors water_look_vectors(const WaterVectors& c, const WaterLookValues& v) {
  WaterVectors out = c;
  const float l = v.brightness, t = v.tint;
  // The waves value is stored inverted in w: waves 0.25 gives 1.75, and waves of 1 or more give 1.
  // So w stays within 1 to 2 and still passes the w >= 1 test by which water_look finds water.
  out.water_color = glm::vec4(c.water_color.r * l * (1.0f + 0.4f * t), c.water_color.g * l * (1.0f + 0.1f * t),
                              c.water_color.b * l * (1.0f - 0.4f * t), 1.0f + std::clamp(1.0f - v.waves, 0.0f, 1.0f));
  out.water_env = glm::vec4(c.water_env.x * v.reflection, c.water_env.y * v.reflection, c.water_env.z, c.water_env.w);
  out.sun_dir = glm::vec4(c.sun_dir.x, c.sun_dir.y, c.sun_dir.z, v.clarity + 1.0f);
  return out;
}

void sun_look(eng::World& world) {
  const std::string map = state::current_map_name();
  const float b = tuned(tunable::kSunBrightness, map, 0.0f, 10.0f);
  const float w = tuned(tunable::kSunWarmth, map, -1.0f, 1.0f) * 0.3f;
  const auto override_dir = atmos::climate::map_sun_override();
  const auto* tod = world.try_resource<atmos::climate::TimeOfDay>();
  const auto* preset = atmos::climate::climate_showcase_preset(world);
  const bool preset_drives = tod && tod->showcase && preset && preset->live_clock;
  std::vector<std::pair<eng::Entity, SunBase>> captured;
  for (auto [e, name, light, tf, base] :
       world.query<const eng::Name, eng::Mut<eng::DirectionalLight>, eng::Mut<eng::Transform>, const SunBase*>()) {
    if (name.value != "sun") continue;
    SunBase from;
    // With a live-clock preset the light's present values are the base, so this relies on the
    // light being set anew between calls; otherwise a brightness of 2 would double it each time.
    // Its rotation is left alone as well.
    if (preset_drives) {
      from = {glm::vec4(light.color, 1.0f), tf.rotation, light.illuminance};
    } else if (base) {
      from = *base;
    } else {
      from = {glm::vec4(light.color, 1.0f), tf.rotation, light.illuminance};
      captured.emplace_back(e, from);
    }
    const SunLookValues v = sun_look_values(glm::vec3(from.colour), from.illuminance, b, w);
    if (std::fabs(v.illuminance - light.illuminance) > 0.001f) light.illuminance = v.illuminance;
    if (light.color != v.colour) light.color = v.colour;
    if (!preset_drives) {
      glm::quat want = from.rotation;
      if (override_dir) {
        // A view direction nearly parallel to the up vector gives no usable rotation, so a
        // direction within 0.99 of vertical takes z as up.
        const glm::vec3 up = std::fabs(override_dir->y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        want = world::look_to_rotation(-*override_dir, up);
      }
      if (tf.rotation != want) tf.rotation = want;
    }
  }
  auto cmds = world.commands();
  // Inserted after the loop, so that no entity gains a component while the query is walking it.
  // From then on the base is read back instead of the already scaled light.
  for (const auto& [e, base] : captured) cmds.insert(e, base);
}

void water_look(eng::World& world) {
  auto& s = world.local<WaterLookState>();
  const std::uint32_t changes = state::current_map_changes();
  // seen_map makes the first call reset even when the change counter is still 0. The reset also
  // returns next_scan to 0, so the new map is scanned at once.
  if (!s.seen_map || changes != s.map_changes) {
    s = WaterLookState{};
    s.seen_map = true;
    s.map_changes = changes;
    world.init_resource<Editor>().water_found = false;
  }
  auto* materials = world.try_resource_mut<eng::Assets<world::WorldMaterial>>();
  if (!materials) return;
  if (s.list.empty()) {
    const float now = world.resource<eng::Time>().elapsed_secs();
    // Until water turns up, the materials are searched at most once every two seconds. After that
    // the list stands until the next map change.
    if (now < s.next_scan) return;
    s.next_scan = now + 2.0f;
    materials->for_each([&](eng::AssetId id, const world::WorldMaterial& m) {
      const world::WorldParams p = world::world_params_of(m);
      if (p.water_color.w >= 1.0f) s.list.push_back({id, {p.water_color, p.water_env, p.sun_dir}});
    });
    if (s.list.empty()) return;
    world.init_resource<Editor>().water_found = true;
  }
  const std::string map = state::current_map_name();
  const float first_w = s.list.front().copied.water_color.w;
  WaterLookValues v;
  v.tint = tuned(atmos_water::tunable::kWaterTint, map, -1.0f, 1.0f);
  v.brightness = tuned(atmos_water::tunable::kWaterBrightness, map, 0.0f, 3.0f);
  v.clarity = tuned(atmos_water::tunable::kWaterClarity, map, 0.0f, 3.0f);
  // The default undoes the packing in water_look_vectors, so an untuned map keeps its waves: a
  // copied w of 1.25 gives 0.75, which is written back as 1.25. The first material found sets this
  // default for the whole list.
  v.waves = tuned(atmos_water::tunable::kWaterWaves, map, 1.0f - std::clamp(first_w - 1.0f, 0.0f, 1.0f), 0.0f, 1.5f);
  v.reflection = tuned(atmos_water::tunable::kWaterReflection, map, 0.0f, 3.0f);
  if (s.applied && *s.applied == v) return;
  s.applied = v;
  for (const WaterEntry& entry : s.list) {
    world::WorldMaterial* m = materials->get_mut(entry.material);
    if (!m) continue;
    // The parameters are read afresh and only three vectors replaced, so changes made elsewhere to
    // the other fields survive.
    world::WorldParams p = world::world_params_of(*m);
    const WaterVectors out = water_look_vectors(entry.copied, v);
    p.water_color = out.water_color;
    p.water_env = out.water_env;
    p.sun_dir = out.sun_dir;
    world::set_world_params(*m, p);
  }
}

}  // namespace look_editor
