/*
 * Adds shadow upgrades to a match: a soft size for the map's sun, contact shadows, and
 * shadow-casting lights placed at the map's own lamps. Four chained systems build a Gate from the
 * world and ask the pure functions further down what it allows. For the lamps, the map's lights
 * become a list once a map, the best few near the camera and a character are chosen, and a pool of
 * light entities fades in and out at their places. LampsBuiltFor carries the result on to the
 * layer system, which runs last.
 */
#include "game/showcase_shadows/showcase_shadows.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/post/effects.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos/sky.hpp"
#include "game/bots/spectate_set.hpp"
#include "game/content/content.hpp"
#include "game/fixture_lights/fixture_lights.hpp"
#include "game/ocean/ocean.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/settings/plugin.hpp"
#include "game/settings/read.hpp"
#include "game/settings/settings.hpp"
#include "game/showcase_shadows/tunables.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/current_map.hpp"
#include "game/state/phase.hpp"
#include "game/taa/taa.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/tune/store.hpp"
#include "game/vm_lights/vm_lights.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/world.hpp"

namespace showcase_shadows {

namespace {

// The lamp lights are spawned on this layer alone. apply_lamp_layers gives it, beside layer 0, to
// skinned meshes and the main camera, so they share a layer with the lamps while nothing here puts
// the map's geometry on it.
constexpr unsigned kLampLayer = 40;

// From metres with y up to inches with z up: (2.54, 1.27, 5.08) becomes (100, -200, 50). Used only
// for the log line about a lamp.
glm::vec3 inches_of(glm::vec3 p) { return glm::vec3(p.x, -p.z, p.y) / 0.0254f; }

// Gathers everything the gate functions need, so that they stay free of the world and can be
// called with plain values. The row counts as the map's own only when a showcase preset exists and
// the sky's showcase gate is not up.
Gate gate_of(const eng::World& world) {
  Gate g;
  g.own_row = atmos::climate::climate_showcase_preset(world) != nullptr && !atmos::sky::showcase_gate(world);
  g.shadows = world.resource<settings::Settings>().shadows;
  g.all_maps = tune::get(tunable::kShadowsAllMaps);
  g.local_players = splitscreen::local_player_count(world);
  return g;
}

// The map's sun (not a view-model sun) gets the soft-shadow size while the upgrades are on.
void apply_sun_soft_shadows(eng::World& world) {
  // Zero, a negative value or NaN turns the soft size off; the wanted value is then nullopt, which
  // also clears a size set earlier.
  const float s = tune::get(tunable::kShadowsSoft);
  const bool on = s > 0.0f && shadow_upgrades_enabled(gate_of(world));
  const std::optional<float> want = on ? std::optional<float>(s) : std::nullopt;
  // Matches are gathered first and written after the query has ended, and lights already at the
  // wanted value are left untouched.
  std::vector<eng::Entity> differ;
  for (auto [e, light, name] : world.query<const eng::DirectionalLight, const eng::Name>(
           eng::Without<player::ViewModelSun>{}))
    if (name.value == "sun" && light.soft_shadow_size != want) differ.push_back(e);
  for (eng::Entity e : differ) world.get_mut<eng::DirectionalLight>(e)->soft_shadow_size = want;
}

// Keeps two things in step: the component on the main camera and the flag on the suns. Both follow
// the same `on`, so turning the tunable or the gate off undoes both.
void apply_contact_shadows(eng::World& world) {
  const float c = tune::get(tunable::kShadowsContact);
  const bool on = c > 0.0f && shadow_upgrades_enabled(gate_of(world));
  auto cmds = world.commands();
  for (auto [e, contact] : world.query<const eng::ContactShadows*>(eng::With<player::MainCamera>{})) {
    if (on) {
      // The small tolerance keeps an unchanged length from inserting the component again every
      // frame; a new tunable value replaces it.
      if (contact && std::fabs(contact->length - c) < 0.0001f) continue;
      eng::ContactShadows want;
      want.linear_steps = 8;
      want.thickness = 0.15f;
      want.length = c;
      cmds.insert(e, want);
      cmds.insert(e, taa::ShadowFiltering::Gaussian);
    } else if (contact) {
      cmds.remove<eng::ContactShadows>(e);
    }
  }
  // The sun's own shadow term takes the contact shadows (the camera's pass then leaves it alone).
  std::vector<eng::Entity> differ;
  // Unlike the soft size, this takes in the view-model sun as well, whatever its name; other
  // directional lights are left alone.
  for (auto [e, light, name, vm_sun] : world.query<const eng::DirectionalLight, const eng::Name*,
                                                   const player::ViewModelSun*>())
    if ((vm_sun || (name && name->value == "sun")) && light.contact_shadows != on) differ.push_back(e);
  for (eng::Entity e : differ) world.get_mut<eng::DirectionalLight>(e)->contact_shadows = on;
}

// No list means none was built yet; an empty list means the map was read and has no lamps. Only
// the first is a reason to build again on the same map.
struct LampState {
  std::optional<std::vector<Lamp>> lamps;
  std::uint32_t built_for = 0;
};

// Runs in three steps: refresh the lamp list if the map changed, let the existing lights follow or
// leave their lamps, then give each chosen lamp without a light a freed or a new one. Lights are
// never despawned here, only hidden and used again.
void update_lamp_shadows(eng::World& world) {
  const Gate gate = gate_of(world);
  const std::uint32_t n = lamps_wanted(gate) ? lamp_count(tune::get(tunable::kShadowsLamps)) : 0;
  // The clamp keeps the shader's weight at 1 or below; past 1.01 lamp_shade would no longer take
  // the light for a lamp shadow.
  const float strength = std::clamp(tune::get(tunable::kShadowsLampStrength), 0.0f, 1.0f);
  auto& state = world.local<LampState>();
  const std::uint32_t changes = state::current_map_changes();
  if (!state.lamps || state.built_for != changes) {
    const auto* content = world.try_resource<content::Content>();
    // Leaves before built_for is stored, so the list is tried again next frame until the content
    // is there.
    if (!content) return;
    std::vector<Lamp> lamps;
    if (content->zone_count() > 0)
      if (const auto* com = world::first_asset<drelk::ComWorldAsset>(content->zone(0))) lamps = lamp_list(com->lights);
    // Zero stands for a map without lamps and makes apply_lamp_layers do nothing.
    world.resource_mut<LampsBuiltFor>().map_changes = lamps.empty() ? 0 : changes;
    state.lamps = std::move(lamps);
    state.built_for = changes;
  }
  const std::vector<Lamp>& lamps = *state.lamps;

  // Copies of the pool, split by kind because a point light cannot serve a spot lamp. The loop
  // below can then change components without a query being open.
  std::vector<std::pair<eng::Entity, LampShadow>> omni, spot;
  for (auto [e, ls] : world.query<const LampShadow>()) (ls.spot ? spot : omni).push_back({e, ls});
  // With no lamps wanted but lights still in the pool the function goes on, so that those lights
  // fade out instead of staying lit.
  if (n == 0 && omni.empty() && spot.empty()) return;
  // The engine's point and spot shadow maps are 512 texels a side already.

  std::optional<glm::vec3> camera;
  for (auto [e, gt] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
    camera = gt.translation();
    break;
  }
  // Without a main camera there is nothing to measure from, and the lights stay as they were.
  if (!camera) return;
  // Bodies other than the local player's; choose_lamps passes over a lamp that none of them is
  // near.
  std::vector<glm::vec3> characters;
  for (auto [e, gt] : world.query<const eng::GlobalTransform>(eng::With<thirdperson::Body>{},
                                                               eng::Without<movement::LocalPlayer>{}))
    characters.push_back(gt.translation());
  const std::vector<std::size_t> chosen = choose_lamps(lamps, *camera, characters, n);

  // Without a clock the step is zero and the fades stand still.
  const float dt = world.try_resource<eng::Time>() ? world.resource<eng::Time>().delta_secs() : 0.0f;
  const bool vis = base::env_present("TARNWICK_LAMPVIS"), debug = base::env_present("TARNWICK_LAMPDEBUG");
  std::vector<bool> in_use(lamps.size(), false);
  std::vector<eng::Entity> free_omni, free_spot;
  // Moves one light on by a frame. It keeps its lamp while that lamp is chosen or the fade is
  // above zero, so a lamp chosen again halfway out rises from where it was. Fading lights come on
  // top of the chosen ones: more than n can be lit during a change.
  auto step = [&](eng::Entity e, LampShadow ls) {
    auto* visibility = world.get_mut<eng::Visibility>(e);
    const bool known = ls.lamp && *ls.lamp < lamps.size();
    if (known) {
      const std::size_t i = *ls.lamp;
      const bool is_chosen = std::find(chosen.begin(), chosen.end(), i) != chosen.end();
      const float fade = fade_toward(ls.fade, is_chosen ? 1.0f : 0.0f, dt);
      if (is_chosen || fade > 0.0f) {
        const Lamp& lamp = lamps[i];
        const float power = lamp_power(fade, strength, lamp.range, vis, debug);
        if (auto* tf = world.get_mut<eng::Transform>(e)) tf->translation = lamp.position;
        if (auto* p = world.get_mut<eng::PointLight>(e)) {
          p->color = lamp.colour;
          p->intensity = power;
        }
        if (auto* s = world.get_mut<eng::SpotLight>(e)) {
          s->color = lamp.colour;
          s->intensity = power;
        }
        auto* own = world.get_mut<LampShadow>(e);
        own->fade = fade;
        // Tells the loop below that this lamp has its light already; without it a second one would
        // be placed there.
        in_use[i] = true;
        return;
      }
    }
    // Not chosen and faded out, or no lamp: hidden and free.
    if (ls.lamp) world.get_mut<LampShadow>(e)->lamp.reset();
    if (ls.fade != 0.0f) world.get_mut<LampShadow>(e)->fade = 0.0f;
    if (visibility && *visibility != eng::Visibility::Hidden) *visibility = eng::Visibility::Hidden;
    (ls.spot ? free_spot : free_omni).push_back(e);
  };
  for (const auto& [e, ls] : omni) step(e, ls);
  for (const auto& [e, ls] : spot) step(e, ls);

  auto cmds = world.commands();
  for (std::size_t i : chosen) {
    if (in_use[i]) continue;
    const Lamp& lamp = lamps[i];
    const glm::vec3 at = inches_of(lamp.position);
    eng::log::info_to("tarnwick::showcase_shadows", "lamp shadows: lamp at Wrenfall [{}, {}, {}] ({}, range {:.1f} m)",
                      at.x, at.y, at.z, lamp.spot ? "spot" : "omni", lamp.range);
    // A lamp pointing almost straight up or down would be nearly parallel to the y axis and leave
    // the rotation undefined, so z serves as up there.
    const glm::vec3 up = std::abs(lamp.direction.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const eng::Transform tf{lamp.position, world::look_to_rotation(lamp.direction, up), glm::vec3(1)};
    // Starts at fade 0; step raises it from the next frame on, so the shadow does not pop in.
    const LampShadow ls{static_cast<std::uint32_t>(i), 0.0f, lamp.spot};
    std::vector<eng::Entity>& pool = lamp.spot ? free_spot : free_omni;
    if (!pool.empty()) {
      const eng::Entity e = pool.back();  // the last one freed first
      pool.pop_back();
      *world.get_mut<LampShadow>(e) = ls;
      *world.get_mut<eng::Transform>(e) = tf;
      *world.get_mut<eng::Visibility>(e) = eng::Visibility::Visible;
      // Only what step does not write is set here: range and cone. Colour and power follow on the
      // light's next step.
      if (auto* p = world.get_mut<eng::PointLight>(e)) p->range = lamp.range;
      if (auto* s = world.get_mut<eng::SpotLight>(e)) {
        s->range = lamp.range;
        s->outer_angle = lamp.outer_angle;
        s->inner_angle = lamp.inner_angle;
      }
      continue;
    }
    auto spawned = cmds.spawn(eng::Name{"lamp shadow"}, ls, tf, eng::Visibility::Visible,
                              eng::RenderLayers::layer(kLampLayer));
    if (lamp.spot) {
      eng::SpotLight s;
      s.color = lamp.colour;
      // Dark until step gives it a power from its fade.
      s.intensity = 0;
      s.range = lamp.range;
      s.shadows_enabled = true;
      s.shadow_depth_bias = 0.02f;
      s.shadow_normal_bias = 1.8f;
      s.shadow_map_near_z = 0.1f;
      s.outer_angle = lamp.outer_angle;
      s.inner_angle = lamp.inner_angle;
      spawned.insert(s);
    } else {
      eng::PointLight p;
      p.color = lamp.colour;
      p.intensity = 0;
      p.range = lamp.range;
      p.shadows_enabled = true;
      p.shadow_depth_bias = 0.08f;
      p.shadow_normal_bias = 0.6f;
      p.shadow_map_near_z = 0.1f;
      spawned.insert(p);
    }
  }
}

// Waits until the list was built for the current map and holds lamps. Entities that already have
// render layers are skipped, which keeps layers set elsewhere and makes this a one-time insert for
// each entity.
void apply_lamp_layers(eng::World& world) {
  const std::uint32_t counter = world.resource<LampsBuiltFor>().map_changes;
  if (counter == 0 || counter != state::current_map_changes() || !lamps_wanted(gate_of(world)) ||
      !(tune::get(tunable::kShadowsLamps) >= 1.0f))
    return;
  const eng::RenderLayers layers = eng::RenderLayers::layer(0).with(kLampLayer);
  auto cmds = world.commands();
  for (auto [e] : world.query<>(eng::With<eng::SkinnedMesh>{}, eng::Without<eng::RenderLayers>{})) cmds.insert(e, layers);
  for (auto [e] : world.query<>(eng::With<player::MainCamera>{}, eng::Without<eng::RenderLayers>{}))
    cmds.insert(e, layers);
}

}  // namespace

std::vector<Lamp> lamp_list(std::span<const drelk::ComPrimaryLight> lights) {
  std::vector<Lamp> out;
  for (const vm_lights::MapLamp& m : vm_lights::map_lamps(lights)) {
    Lamp l;
    l.spot = m.spot;
    if (m.spot) {
      l.outer_angle = m.outer;
      // The inner cone is never wider than the outer: inner 0.6 with outer 0.5 gives 0.5. A NaN
      // outer angle leaves the inner one as it is.
      l.inner_angle = std::isnan(m.outer) ? m.inner : std::min(m.inner, m.outer);
    }
    l.position = m.position;
    l.direction = m.direction;
    // Colour (2, 1, 0.5) splits into peak 2 and colour (1, 0.5, 0.25). With the brightest channel
    // at 1 the shader's weight depends on the power alone, while the peak still counts in
    // choose_lamps. The floor avoids dividing by zero for a black lamp.
    l.peak = std::max({m.colour.r, m.colour.g, m.colour.b});
    l.colour = m.colour / std::max(l.peak, 0.0001f);
    l.range = m.range;
    out.push_back(l);
  }
  return out;
}

// The lamps need the map's own row, a shadow setting above Low and a single local player at most.
bool lamps_wanted(const Gate& g) {
  using settings::ShadowQuality;
  const bool shadows_on = g.shadows != ShadowQuality::Off && g.shadows != ShadowQuality::Low;
  return g.own_row && shadows_on && g.local_players < 2;
}

// Wider than lamps_wanted: sun upgrades can also run on maps without their own row, but then need
// the all-maps tunable and High or Ultra.
bool shadow_upgrades_enabled(const Gate& g) {
  if (lamps_wanted(g)) return true;
  const bool high = g.shadows == settings::ShadowQuality::High || g.shadows == settings::ShadowQuality::Ultra;
  return g.all_maps > 0.5f && high && g.local_players < 2;
}

// Whole lamps, at most eight: 0.9 gives 0, 3.7 gives 3 and 12 gives 8.
std::uint32_t lamp_count(float tunable) {
  if (!(tunable >= 1.0f)) return 0;  // NaN too
  return static_cast<std::uint32_t>(std::trunc(std::min(tunable, 8.0f)));
}

std::vector<std::size_t> choose_lamps(std::span<const Lamp> lamps, glm::vec3 camera,
                                      std::span<const glm::vec3> characters, std::uint32_t n) {
  std::vector<std::pair<float, std::size_t>> scored;
  for (std::size_t i = 0; i < lamps.size(); ++i) {
    const Lamp& l = lamps[i];
    const float d = glm::length(camera - l.position);
    // Written as a negated comparison so that a NaN distance is passed over too. A lamp of range 5
    // counts while the camera is less than 7 away.
    if (!(d < l.range + 2.0f)) continue;
    const bool near = std::any_of(characters.begin(), characters.end(),
                                  [&](glm::vec3 c) { return glm::length(c - l.position) < l.range + 1.0f; });
    if (!near) continue;
    // Brighter, wider and closer lamps come first: peak 2, range 5 at distance 3 scores 2 * 25 /
    // 10 = 5. The 1 keeps the score finite with the camera at the lamp.
    scored.push_back({l.peak * l.range * l.range / (d * d + 1.0f), i});
  }
  // Stable, so lamps of equal score keep the map's order and do not swap places from frame to
  // frame.
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < scored.size() && k < n; ++k) out.push_back(scored[k].second);
  return out;
}

// A full fade takes half a second: at dt 0.1 it goes from 0 to 0.2. The limits are 0 and 1 rather
// than the target, so targets are meant to be one of those two.
float fade_toward(float fade, float target, float dt) {
  if (fade < target) return std::min(fade + 2.0f * dt, 1.0f);
  if (fade > target) return std::max(fade - 2.0f * dt, 0.0f);
  return fade;
}

// Fade 0.5 at strength 0.8 gives 0.4 of LAMP_MARK, which lamp_shade reads as weight 0.4; the mark
// here and the shader's must agree. The vis power, 10000 at range 5, is far past the mark, so the
// lamp shines as an ordinary light. The debug power lands at weight 2, inside the shader's debug
// band.
float lamp_power(float fade, float strength, float range, bool lamp_vis, bool lamp_debug) {
  if (lamp_vis) return 400.0f * range * range;
  if (lamp_debug) return 0.02f;
  return fade * LAMP_MARK * strength;
}

void ShowcaseShadowsPlugin::build(eng::App& app) {
  // The upgrades follow the player's shadow setting.
  eng::needs<ShowcaseShadowsPlugin, settings::SettingsRecordPlugin>(app);
  // Without a renderer's assets there is nowhere to register the shader, and the systems are still
  // added.
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>())
    assets->add_shader(std::string(showcase_shadow_shader::kShadowsShaderPath), std::string(showcase_shadow_shader::shadows_shader_source()));
  // Must exist before the first update, as the lamp and layer systems fetch it without checking.
  app.init_resource<LampsBuiltFor>();
  // After the split screen's shadow budget is set for the frame, the
  // spectator's camera is steered and the embers and puddles are placed,
  // before the ocean.
  app.add_systems(eng::Update, {apply_sun_soft_shadows, apply_contact_shadows, update_lamp_shadows, apply_lamp_layers})
      .in_set(state::Step::Screens)
      .in_set(ShowcaseShadowSet::Apply)
      .chain()
      .before(ocean::OceanSet::Water)
      .reads<content::Content, eng::Name, player::ViewModelSun, settings::Settings,
             showcase_shadows::LampShadow>()
      .writes<eng::DirectionalLight, eng::render::ContactShadows>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<eng::Time>()
      .writes<eng::PointLight, eng::SpotLight, eng::Transform, eng::Visibility, showcase_shadows::LampShadow>()
      .reads<atmos::climate::GenericClimateRow>()
      .writes<LampsBuiltFor>()
          .inserts<eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::RenderLayers, eng::render::ShadowFilter>();
}

}  // namespace showcase_shadows
