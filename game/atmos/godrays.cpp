/*
 * Gives the world cameras their GodRays while the quality setting, a single local player and a
 * usable sun allow it, and removes the component otherwise. update_god_rays picks the sun once,
 * gathers the haze and the climate's factor, then has god_rays_for work out each camera's values
 * from its transform and projection. Those values are collected first and written after the query
 * ends. Rain or night only bring the strength to 0; the component then stays on the camera.
 */
#include "game/atmos/godrays.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/blocks.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/draw.hpp"
#include "engine/window/window.hpp"
#include "engine/core/plugin_needs.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos/setting_text.hpp"
#include "game/atmos/map_fog.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/settings/plugin.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace atmos::godrays {

namespace {

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// The sun: the first directional light with shadows other than the view
// models' own, else the first lit one.
std::optional<SunLight> find_sun(const eng::World& world) {
  std::optional<SunLight> lit;
  for (auto [e, light, gt] : world.query<const eng::DirectionalLight, const eng::GlobalTransform>(
           eng::Without<player::ViewModelSun>{})) {
    const SunLight sun{glm::vec3(gt.matrix[2]), light.color, light.illuminance};
    if (light.shadows_enabled) return sun;
    if (!lit && light.illuminance > 0.0f) lit = sun;
  }
  return lit;
}

// The aspect a camera draws with: its viewport's, else the primary window's.
float camera_aspect(const eng::World& world, const eng::Camera& cam) {
  // 16:9 remains when there is neither a viewport nor a primary window; a zero size falls back to
  // it below, which avoids a division by zero.
  glm::vec2 size(16, 9);
  if (cam.viewport) {
    size = glm::vec2(cam.viewport->size);
  } else {
    for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) size = glm::vec2(w.size);
  }
  return size.x > 0 && size.y > 0 ? size.x / size.y : 16.0f / 9.0f;
}

void update_god_rays(eng::World& world) {
  bool on = splitscreen::local_player_count(world) <= 1;
  if (on) {
    const std::string quality =
        volumetric_setting(world.resource<settings::Settings>());
    on = quality_gives_god_rays(quality);
  }
  const std::optional<SunLight> sun = on ? find_sun(world) : std::nullopt;
  auto cmds = world.commands();
  if (!sun) {
    // Only cameras that still carry the component are visited, so once it is gone this costs next
    // to nothing.
    for (auto [e, marker, rays] : world.query<const splitscreen::SlotCamera, const GodRays>()) cmds.remove<GodRays>(e);
    return;
  }
  struct Update {
    eng::Entity camera;
    GodRays rays;
  };
  // Filled during the query and applied afterwards, so no component is added or rewritten while
  // the cameras are being walked.
  std::vector<Update> updates;
  // The map's haze tints the rays; in a showcase climate rain and night take them away.
  std::optional<glm::vec3> haze;
  if (const auto* fog = world.try_resource<atmos::MapFog>(); fog && fog->enabled)
    haze = glm::vec3(eng::srgb_to_linear(glm::vec4(fog->colour[0], fog->colour[1], fog->colour[2], 1.0f)));
  const auto& tod = world.resource<climate::TimeOfDay>();
  const float factor = tod.showcase ? climate_factor(world.resource<climate::Weather>().rain, tod.night) : 1.0f;
  for (auto [e, marker, cam, gt, proj] : world.query<const splitscreen::SlotCamera, const eng::Camera,
                                                     const eng::GlobalTransform, const eng::PerspectiveProjection>()) {
    const glm::mat4 clip_from_view =
        eng::render::perspective_rh_zo(proj.fov_y, camera_aspect(world, cam), proj.near, proj.far);
    updates.push_back({e, god_rays_for(gt.matrix, clip_from_view, *sun, haze, factor, god_rays_gain())});
  }
  for (const Update& u : updates) {
    // An existing component is overwritten in place; the command is needed only when a camera gets
    // its first one.
    if (GodRays* rays = world.get_mut<GodRays>(u.camera))
      *rays = u.rays;
    else
      cmds.insert(u.camera, u.rays);
  }
}

}  // namespace

// The two shares multiply: rain 0.3 at half night gives 0.5 x 0.5 = 0.25.
float climate_factor(float rain, float night) {
  return (1.0f - std::clamp(rain / 0.6f, 0.0f, 1.0f)) * (1.0f - night);
}

// The match is exact, so the text has to be lower-case already.
bool quality_gives_god_rays(std::string_view r_volumetric) { return r_volumetric == "low" || r_volumetric == "high"; }

GodRays god_rays_for(const glm::mat4& camera, const glm::mat4& clip_from_view, const SunLight& sun,
                     std::optional<glm::vec3> haze, float weather, std::optional<float> gain) {
  const glm::vec3 s = glm::normalize(sun.toward);
  const glm::vec3 b = glm::normalize(glm::vec3(camera[2]));
  // The point is set out from the camera's own position, so its place on screen depends on the
  // sun's direction and not on where the camera stands.
  const glm::vec4 p = clip_from_view * glm::inverse(camera) * glm::vec4(glm::vec3(camera[3]) + 1000.0f * s, 1.0f);
  const glm::vec3 n = glm::vec3(p) / p.w;
  float intensity = 0.0f;
  GodRays rays;
  rays.sun_uv = {0.5f, 0.5f};
  // A projection that is not a number leaves the strength at 0 and the sun at the middle of the
  // screen.
  if (!std::isnan(n.x) && !std::isnan(n.y) && !std::isnan(n.z)) {
    const float f = glm::dot(s, -b);
    // Needed because dividing by a negative w mirrors a sun behind the camera onto the screen,
    // where it would look valid.
    if (f > 0.0f) {
      // The screen edge lies at 1. The fade starts there and ends at 1.5; at 1.25, e is 0.5 and
      // half the intensity is left.
      const float e = std::clamp(2.0f * (std::max(std::abs(n.x), std::abs(n.y)) - 1.0f), 0.0f, 1.0f);
      // Full strength while the sun is within about 70 degrees of the view axis, then a fade to 0
      // at 90.
      const float g = std::min(f / 0.35f, 1.0f);
      intensity = 5.0f * (1.0f - smooth(e)) * smooth(g);
      // Y is flipped because uv counts from the top of the picture and clip space points up.
      rays.sun_uv = {0.5f + 0.5f * n.x, 0.5f - 0.5f * n.y};
    }
  }
  glm::vec3 c = sun.color;
  if (haze) {
    // Dividing by the brightest channel leaves the haze's hue without its brightness; the floor
    // covers black haze.
    const float m = std::max({haze->r, haze->g, haze->b, 0.001f});
    c = 0.7f * c + 0.3f * c * *haze / m;
  }
  if (gain) intensity *= *gain;
  // 12000 lux counts as 1, 1200 is held at 0.5 and 20000 at 1.3. The gain is already in the
  // intensity, so this clamp does not limit it.
  rays.strength = std::clamp(sun.illuminance / 12000.0f, 0.5f, 1.3f) * weather * intensity;
  rays.cap = 0.25f;
  // The brightest channel becomes 1, so brightness is carried by the strength alone.
  rays.color = c / std::max({c.r, c.g, c.b, 0.001f});
  rays.density = 0.6f;
  return rays;
}

// The variable is read anew on each call, once per camera and frame.
std::optional<float> god_rays_gain() {
  const auto text = base::env_text("TARNWICK_GODRAYS_GAIN");
  if (!text) return std::nullopt;
  const auto value = base::parse_f32(*text);
  if (!value || std::isnan(*value)) return std::nullopt;
  return value;
}

// The system reads the global transforms of sun and cameras, so it runs after propagation;
// earlier, the rays would trail a moving camera by a frame.
void GodRaysPlugin::build(eng::App& app) {
  // The rays' strength follows the climate's hour and rain.
  // Their quality is the player's volumetric setting.
  eng::needs<GodRaysPlugin, climate::ClimatePlugin, settings::SettingsRecordPlugin>(app);
  // The rays follow the cameras once the frame's visibility is propagated
  // (after the effects are placed).
  app.add_systems(eng::PostUpdate, {update_god_rays})
      .after(eng::TransformSystems::Propagate)
      .after(eng::VisibilitySystems::Propagate)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Follow)
      .reads<splitscreen::LocalPlayerCount>()
      .reads<eng::State<state::GameState>, eng::render::GodRays, settings::Settings, splitscreen::SlotCamera>();
}

}  // namespace atmos::godrays
