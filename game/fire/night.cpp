// The night look: on a night map the camera's exposure is pinned, the sky
// and the lightmaps darkened, the surfaces' primary lights switched on, a
// night grade and a slight colour fringe applied; by day all of it is put
// back. Work happens only when the night flag or the map changes.
#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/fire/fire.hpp"
#include "game/fire/night.hpp"
#include "game/fire/tunables.hpp"
#include "game/state/current_map.hpp"
#include "game/player/main_camera.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/tune/store.hpp"
#include "game/world/tunables.hpp"
#include "game/world/world_material.hpp"

namespace fire {
namespace {

struct NightLocals {
  std::optional<std::pair<std::uint32_t, bool>> applied;
  std::optional<glm::vec2> day_range;
  std::optional<float> day_sky;
};

}  // namespace

bool night_wanted(std::optional<std::string_view> map_name) {
  float v = -1.0f;
  if (map_name && !map_name->empty()) v = tune::get(world::tunable::kLookNightOfMap, *map_name);
  if (!(v >= 0.0f)) v = tune::get(world::tunable::kLookNight);
  return v >= 0.5f;
}

NightLevels night_levels(bool night) {
  NightLevels l;
  if (!night) return l;
  const float a = tune_clamped(tunable::kLookNightAmbient);
  l.ambient = std::max(a, 0.001f);
  l.lightmap_exposure = 3000.0f * a;
  l.sky = tune_clamped(tunable::kLookNightSky);
  l.ev = tune_clamped(tunable::kLookNightEv);
  l.fringe = tune_clamped(tunable::kLookFringe);
  return l;
}

bool apply_night_to_world_params(world::WorldParams& p, bool night, float lightmap_exposure) {
  bool changed = false;
  if (p.plight_pos.w > 0.0f) {
    p.plight_color.w = night ? 1.0f : 0.0f;
    changed = true;
  }
  if (p.flags.z > 0.5f) {
    p.flags.w = lightmap_exposure;
    changed = true;
  }
  return changed;
}

void night_look(eng::World& world) {
  const std::string map = state::current_map_name();
  const bool night = fires_shown(world) && night_wanted(map.empty() ? std::nullopt : std::optional<std::string_view>(map));
  const std::uint32_t counter = state::current_map_changes();
  NightLocals& st = world.local<NightLocals>();
  if (st.applied && st.applied->first != counter) {
    st.day_range.reset();
    st.day_sky.reset();
  }
  if (st.applied && st.applied->first == counter && st.applied->second == night) return;
  st.applied = {counter, night};
  const NightLevels levels = night_levels(night);

  // Exposure: pinned at night, the saved day range by day.
  for (auto [e, ae] : world.query<eng::Mut<eng::AutoExposure>>()) {
    if (!st.day_range) st.day_range = ae.range;
    const glm::vec2 want = night ? glm::vec2(levels.ev) : *st.day_range;
    if (ae.range != want) ae.range = want;
  }
  if (auto* ambient = world.try_resource_mut<NightAmbient>(); ambient && ambient->factor != levels.ambient)
    ambient->factor = levels.ambient;
  for (auto [e, sky] : world.query<eng::Mut<eng::Skybox>>()) {
    if (!st.day_sky) st.day_sky = sky.brightness;
    sky.brightness = *st.day_sky * levels.sky;
  }
  // The world surfaces' primary lights and lightmaps.
  if (auto* mats = world.try_resource_mut<eng::Assets<world::WorldMaterial>>()) {
    std::vector<eng::AssetId> ids;
    mats->for_each([&](eng::AssetId id, const world::WorldMaterial& m) {
      if (world::is_world_shader(m.fragment_shader)) ids.push_back(id);
    });
    for (eng::AssetId id : ids) {
      world::WorldParams p = world::world_params_of(*mats->get(id));
      if (apply_night_to_world_params(p, night, levels.lightmap_exposure)) world::set_world_params(*mats->get_mut(id), p);
    }
  }
  // The grade: darker, denser shadows and a lift in the highlights at night.
  const float sh_sat = night ? 0.8f : 1.0f, sh_gamma = night ? 1.45f : 1.0f, sh_gain = night ? 0.7f : 1.0f;
  const float hi_sat = night ? 1.1f : 1.0f, hi_gain = night ? 1.12f : 1.0f;
  for (auto [e, g] : world.query<eng::Mut<eng::ColorGrading>>())
    if (g.shadows.gamma != sh_gamma || g.highlights.gain != hi_gain) {
      g.shadows.saturation = sh_sat;
      g.shadows.gamma = sh_gamma;
      g.shadows.gain = sh_gain;
      g.highlights.saturation = hi_sat;
      g.highlights.gain = hi_gain;
    }
  // The colour fringe on the world cameras: the main one and every
  // split-screen slot's.
  std::vector<eng::Entity> add, drop;
  const auto fringe = [&](eng::Entity e, const eng::ChromaticAberration* ca) {
    if (night && levels.fringe > 0.0f) {
      if (!ca) add.push_back(e);
    } else if (ca) {
      drop.push_back(e);
    }
  };
  for (auto [e, cam, ca] : world.query<const eng::Camera, const eng::ChromaticAberration*>(eng::With<player::MainCamera>{}))
    fringe(e, ca);
  for (auto [e, cam, ca] : world.query<const eng::Camera, const eng::ChromaticAberration*>(
           eng::With<splitscreen::SlotCamera>{}, eng::Without<player::MainCamera>{}))
    fringe(e, ca);
  for (eng::Entity e : add) world.insert(e, eng::ChromaticAberration{0.01f * levels.fringe, 8, 0});
  for (eng::Entity e : drop) world.remove<eng::ChromaticAberration>(e);
}

}  // namespace fire
