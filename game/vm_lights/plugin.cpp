/*
 * Keeps a pool of four point and four spot lights in step with the map's lamps around the one main
 * camera. The zone's light list is converted by map_lamps when the map changes and kept in
 * LampState. On later frames choose_lamps returns indices into that list, picked by distance and a
 * ray cast, and lamp_light turns each pick into a colour and an intensity. The four picks may all
 * be of one kind, so the pool holds four of each, and lights left without a lamp are hidden. The
 * pool must be spawned one frame before it can be placed.
 */
#include "game/vm_lights/vm_lights.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/collision/layers.hpp"
#include "game/content/content.hpp"
#include "game/model_lighting/model_lighting.hpp"
#include "game/player/main_camera.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/world.hpp"

namespace vm_lights {
namespace {

// Undoes the axis turn and scale of map_lamps, for log text: engine (2.54, 0.0254, -1.27) gives
// (100, 50, 1).
glm::vec3 inches_of(glm::vec3 p) { return glm::vec3(p.x, -p.z, p.y) / 0.0254f; }

struct LampState {
  // No value means never built; an empty list means built without lamps, so such a map is not
  // converted again every frame.
  std::optional<std::vector<MapLamp>> lamps;
  std::uint32_t built_for = 0;
};

}  // namespace

void update_vm_lamps(eng::World& world) {
  const auto* content = world.try_resource<const content::Content>();
  if (content == nullptr) return;
  auto& state = world.local<LampState>();
  const std::uint32_t changes = state::current_map_changes();
  // built_for starts at 0, so the optional is tested as well: a change count still at 0 would
  // otherwise pass for a list already built.
  if (!state.lamps || state.built_for != changes) {
    std::vector<MapLamp> lamps;
    // Without a zone, or without a light asset in zone 0, the empty list is stored and stays until
    // the change count moves.
    if (content->zone_count() > 0)
      if (const auto* com = world::first_asset<drelk::ComWorldAsset>(content->zone(0))) lamps = map_lamps(com->lights);
    eng::log::info_to("tarnwick::vm_lights", "viewmodel lamps: {} of the map's primary lights", lamps.size());
    if (eng::log::enabled(eng::log::Level::Debug, "tarnwick::vm_lights"))
      for (const MapLamp& lamp : lamps) eng::log::log_to(eng::log::Level::Debug, "tarnwick::vm_lights", "{}", lamp_line(lamp));
    state.lamps = std::move(lamps);
    state.built_for = changes;
  }
  // The eight lights exist from the first frame with content on (looked for, not remembered,
  // so a world cleared between matches gets them again).
  std::vector<eng::Entity> points, spots;
  for (auto [e, l] : world.query<const eng::PointLight>(eng::With<VmLamp>{})) points.push_back(e);
  for (auto [e, l] : world.query<const eng::SpotLight>(eng::With<VmLamp>{})) spots.push_back(e);
  if (points.empty() && spots.empty()) {
    auto cmds = world.commands();
    for (int i = 0; i < 4; ++i) {
      eng::PointLight p;
      p.color = {1, 1, 1};
      // Dark and hidden until place() gives the light a lamp; range and intensity are overwritten
      // there, the shadow settings are not.
      p.intensity = 0;
      p.range = 20;
      p.shadow_depth_bias = 0.08f;
      p.shadow_normal_bias = 0.6f;
      p.shadow_map_near_z = 0.1f;
      cmds.spawn(VmLamp{}, p, eng::Transform{}, eng::Visibility::Hidden, eng::RenderLayers::layer(1));
      eng::SpotLight s;
      s.color = {1, 1, 1};
      s.intensity = 0;
      s.range = 20;
      s.outer_angle = 0.7853982f;
      s.inner_angle = 0;
      s.shadow_depth_bias = 0.02f;
      s.shadow_normal_bias = 1.8f;
      s.shadow_map_near_z = 0.1f;
      cmds.spawn(VmLamp{}, s, eng::Transform{}, eng::Visibility::Hidden, eng::RenderLayers::layer(1));
    }
    // The entity lists above were gathered before the spawn and are empty, so there is nothing to
    // place until the next run.
    return;
  }
  std::optional<glm::vec3> eye;
  int cameras = 0;
  for (auto [e, gt] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
    eye = glm::vec3(gt.matrix[3]);
    ++cameras;
  }
  // With no camera there is no eye to read, and with several there is no single one to choose for.
  // The lights then keep what the last placed frame gave them.
  if (cameras != 1) return;
  const std::vector<MapLamp>& lamps = *state.lamps;
  const auto* spatial = world.try_resource<const eng::physics::SpatialQuery>();
  // Without a SpatialQuery resource nothing counts as blocked, so the lamps in range are chosen by
  // distance alone.
  const auto chosen = choose_lamps(lamps, *eye, [&](glm::vec3 dir, float length) {
    return spatial &&
           spatial->cast_ray({*eye, dir, length, true}, eng::physics::QueryFilter::layers(collision::kMaskWorld))
               .has_value();
  });
  std::vector<std::size_t> omni, spot;
  for (std::size_t i : chosen) (lamps[i].spot ? spot : omni).push_back(i);
  const float wet = model_lighting::model_light_wetness(world);
  // Gives one light the last lamp left in its list, or hides it when the list is used up. With
  // omni A, spot B and omni C chosen, the point lights get C, A and two hidden, the spots B and
  // three hidden. Which light carries which lamp does not matter, since colour, range, intensity
  // and transform are all written anew.
  auto place = [&](eng::Entity e, std::vector<std::size_t>& from, bool is_spot) {
    auto* vis = world.get_mut<eng::Visibility>(e);
    if (from.empty()) {
      if (vis && *vis != eng::Visibility::Hidden) *vis = eng::Visibility::Hidden;
      return;
    }
    const MapLamp& lamp = lamps[from.back()];
    from.pop_back();
    const LampLight l = lamp_light(lamp, wet);
    auto* tf = world.get_mut<eng::Transform>(e);
    if (is_spot) {
      auto* s = world.get_mut<eng::SpotLight>(e);
      s->color = l.colour;
      s->range = lamp.range;
      s->intensity = l.intensity;
      s->outer_angle = lamp.outer;
      // The inner cone may not be wider than the outer: inner 0.8 with outer 0.5 becomes 0.5. With
      // a NaN outer angle the inner one is taken as it is.
      s->inner_angle = std::isnan(lamp.outer) ? lamp.inner : std::min(lamp.inner, lamp.outer);
      // A look rotation needs an up vector that is not parallel to the direction. Lamps pointing
      // nearly straight up or down, the default direction among them, use the x axis instead.
      const glm::vec3 up = std::abs(lamp.direction.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
      *tf = eng::Transform{lamp.position, world::look_to_rotation(lamp.direction, up), glm::vec3(1)};
    } else {
      auto* p = world.get_mut<eng::PointLight>(e);
      p->color = l.colour;
      p->range = lamp.range;
      p->intensity = l.intensity;
      *tf = eng::Transform::from_translation(lamp.position);
    }
    if (vis && *vis == eng::Visibility::Hidden) *vis = eng::Visibility::Visible;
  };
  for (eng::Entity e : points) place(e, omni, false);
  for (eng::Entity e : spots) place(e, spot, true);
}

std::vector<MapLamp> map_lamps(std::span<const drelk::ComPrimaryLight> lights) {
  std::vector<MapLamp> out;
  for (const auto& l : lights) {
    // Written as a negated comparison so that a NaN radius is dropped along with zero and negative
    // ones.
    if ((l.type != 2 && l.type != 3) || !(l.radius > 0.0f)) continue;
    MapLamp m;
    m.spot = l.type == 2;
    if (m.spot) {
      // The clamp keeps acos in its domain: a stored cosine of 2 counts as 1 and gives angle 0,
      // while 0.5 gives about 1.047 radians.
      m.outer = std::acos(std::clamp(l.cos_half_fov_outer, -1.0f, 1.0f));
      m.inner = std::acos(std::clamp(l.cos_half_fov_inner, -1.0f, 1.0f));
    }
    // From z-up inches to y-up metres: (100, 200, 300) becomes (2.54, 7.62, -5.08).
    m.position = glm::vec3(l.origin[0], l.origin[2], -l.origin[1]) * 0.0254f;
    // The stored direction is reversed as well as turned into engine axes: (0, 0, -2) has length 2
    // and becomes (0, 1, 0).
    const glm::vec3 d(l.dir[0], l.dir[1], l.dir[2]);
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A length that is zero, too small to divide by, or not finite (an
    // infinite or NaN part) gives no direction: the default stays.
    if (len > 0.0f && std::isfinite(len) && std::isfinite(1.0f / len)) m.direction = glm::vec3(-d.x, -d.z, d.y) / len;
    m.colour = {l.color[0], l.color[1], l.color[2]};
    m.range = l.radius * 0.0254f;
    out.push_back(m);
  }
  return out;
}

// The result indexes the span passed in, so it holds only as long as that list is unchanged.
std::vector<std::size_t> choose_lamps(std::span<const MapLamp> lamps, glm::vec3 eye,
                                      const std::function<bool(glm::vec3, float)>& blocked) {
  std::vector<std::pair<float, std::size_t>> near;
  for (std::size_t i = 0; i < lamps.size(); ++i) {
    const float d = glm::length(lamps[i].position - eye);
    if (lamps[i].range > d) near.push_back({d, i});
  }
  // Stable, so lamps at equal distance keep their list order and the choice does not depend on how
  // the sort breaks ties.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::size_t> out;
  for (const auto& [d, i] : near) {
    // Tested before the ray, so no more rays are cast once four lamps are found.
    if (out.size() == 4) break;
    // A lamp exactly at the eye has distance 0, and the division below would give no usable
    // direction.
    if (lamps[i].position == eye) continue;
    const glm::vec3 dir = (lamps[i].position - eye) / d;
    const glm::vec3 at = inches_of(lamps[i].position);
    // The ray ends 0.2032 m (8 inches) before the lamp, so a surface that close to it does not
    // block it. A lamp 3 m away is tested over 2.7968 m, and one nearer than the margin over 0
    // instead of a negative length.
    if (blocked(dir, std::max(d - 0.2032f, 0.0f))) {
      eng::log::log_to(eng::log::Level::Trace, "tarnwick::vm_lights", "viewmodel lamp [{}, {}, {}] {:.1f} m away: out of sight",
                       at.x, at.y, at.z, d);
      continue;
    }
    eng::log::log_to(eng::log::Level::Trace, "tarnwick::vm_lights", "viewmodel lamp [{}, {}, {}] {:.1f} m away: lit", at.x,
                     at.y, at.z, d);
    out.push_back(i);
  }
  return out;
}

// The direction goes through inches_of too, so a unit vector prints with length 39.37: (0, -1, 0)
// shows as [0, -0, -39.37008].
std::string lamp_line(const MapLamp& lamp) {
  const auto vec = [](glm::vec3 v) {
    return fmt::format("[{}, {}, {}]", base::format_plain(v.x), base::format_plain(v.y), base::format_plain(v.z));
  };
  return fmt::format("viewmodel lamp at {} (Wrenfall {}) colour {} range {:.1f} m spot {} dir (Wrenfall) {}",
                     vec(lamp.position), vec(inches_of(lamp.position)), vec(lamp.colour), lamp.range, lamp.spot,
                     vec(inches_of(lamp.direction)));
}

// Moves the largest channel out of the colour and into the intensity. Colour (2, 1, 0.5), range 3
// and wetness 0.6 give colour (1, 0.5, 0.25) and 400 * 9 * 2 * 0.6 = 4320.
LampLight lamp_light(const MapLamp& lamp, float wetness) {
  // The floor of 0.001 keeps a black lamp from dividing by zero; its colour stays black.
  const float m = std::max({lamp.colour.r, lamp.colour.g, lamp.colour.b, 0.001f});
  return {lamp.colour / m, 400.0f * lamp.range * lamp.range * m * wetness};
}

void VmLightsPlugin::build(eng::App& app) {
  // Just the exact text "0" turns the lamps off; unset or any other value leaves them on.
  if (auto v = base::env_text("TARNWICK_VMLIGHTS"); v && *v == "0") return;
  // Before the climate moves the sun and the clock, which the lamps' lights
  // and transforms sit beside.
  app.add_systems(eng::Update, update_vm_lamps)
      .after(model_lighting::ModelLightSet::Frame)
      .run_if(eng::in_state(GameState::InGame))
      .reads<model_lighting::ModelLightWetness>()
      .in_set(state::Step::Lights)
      .reads<eng::State<GameState>, content::Content, eng::physics::SpatialQuery>()
      .writes<eng::PointLight, eng::SpotLight, eng::Transform, eng::Visibility>()
          .inserts<VmLamp, eng::GlobalTransform, eng::InheritedVisibility, eng::RenderLayers>();
}

}  // namespace vm_lights
