/*
 * Rewrites the intensity of the irradiance volumes each in-game frame from weather and night, then
 * lights each view-model sun from the scene's chosen directional light. The two systems are
 * chained because the first stores the wetness factor in a process-wide atomic that the second
 * loads. The helpers at the end make the decisions from their arguments alone, apart from the
 * switch that reads the environment, while the systems gather inputs and write results back to the
 * world.
 */
#include "game/model_lighting/model_lighting.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/settings_apply/applied.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/model_lighting/light_grid.hpp"

namespace model_lighting {
namespace {

// Marks a fill light of the view model (they never count as the sun).
bool is_view_model_light(const eng::World& world, eng::Entity e) { return world.has<ViewModelSun>(e); }

void update_grid_intensity(eng::World& world) {
  const auto* weather = world.try_resource<const atmos::climate::Weather>();
  const float w = wetness_factor(weather);
  model_light_wetness().store(w, std::memory_order_relaxed);
  const bool off = base::env_present("TARNWICK_VM_NOGRID");
  const float night = night_ambient_factor().load(std::memory_order_relaxed);
  // The target is derived from the separately kept base, never from the current intensity, so the
  // dimming factors do not pile up from frame to frame.
  for (auto [e, volume, base] : world.query<eng::Mut<eng::IrradianceVolume>, const GridIntensity>())
    if (auto next = grid_intensity_update(volume.intensity, base.base, w, off, night)) volume.intensity = *next;
}

// Slot 0 maps to layer 1 and later slots start at 28: slot 1 gives 28, slot 3 gives 30.
unsigned view_model_layer_of(std::uint64_t slot) { return slot == 0 ? 1u : static_cast<unsigned>(27 + slot); }

void update_view_model_sun(eng::World& world) {
  const float dt = world.resource<eng::Time>().delta_secs();
  // The sun: directional lights other than the view model's own.
  struct Light {
    eng::Entity e;
    eng::DirectionalLight light;
    eng::Transform tf;
  };
  std::vector<Light> lights;
  std::vector<SunCandidate> candidates;
  for (auto [e, light, tf] : world.query<const eng::DirectionalLight, const eng::Transform>(eng::Without<ViewModelSun>{})) {
    // The fill lights carry no ViewModelSun, so the query filter lets them through and the name
    // has to exclude them.
    if (const auto* name = world.get<eng::Name>(e); name && name->value == "viewmodel fill") continue;
    // Both vectors grow together, so the index pick_sun returns for the candidates is also valid
    // for the lights.
    lights.push_back({e, light, tf});
    candidates.push_back({light.illuminance, light.shadows_enabled});
  }
  const auto pick = pick_sun(candidates);
  // With no sun to copy, the view-model lights keep the values of the last frame.
  if (!pick) return;
  const Light sun = lights[*pick];
  const bool shadows =
      fp_env_switch(settings_apply::applied_settings().vm_lighting.load(std::memory_order_relaxed), "LIGHTING") &&
      sun.light.shadows_enabled;
  const float wet = model_light_wetness().load(std::memory_order_relaxed);
  const bool no_sun = base::env_present("TARNWICK_VM_NOSUN");
  const glm::vec3 to_sun = sun.tf.rotation * glm::vec3(0, 0, 1);
  struct Eye {
    std::uint64_t slot;
    eng::GlobalTransform gt;
  };
  std::vector<Eye> eyes;
  for (auto [e, slot, gt] : world.query<const splitscreen::SlotCamera, const eng::GlobalTransform>())
    eyes.push_back({slot.slot, gt});
  const auto* spatial = world.try_resource<const eng::physics::SpatialQuery>();
  auto cmds = world.commands();
  for (auto [e, vm, light, tf] :
       world.query<eng::Mut<ViewModelSun>, eng::Mut<eng::DirectionalLight>, eng::Mut<eng::Transform>>()) {
    light.color = sun.light.color;
    tf = sun.tf;
    if (no_sun) {
      light.illuminance = 0.0f;
      continue;
    }
    // Layers and cascades are replaced only when the shadow mode flips; vm.shadows remembers the
    // mode applied last.
    if (vm.shadows != shadows) {
      vm.shadows = shadows;
      light.shadows_enabled = shadows;
      const unsigned layer = view_model_layer_of(vm.slot);
      cmds.insert(e, shadows ? eng::RenderLayers::layer(layer).with(2) : eng::RenderLayers::layer(layer));
      eng::render::CascadeSettings one;
      one.count = 1;
      one.min_distance = 0.01f;
      one.max_distance = 3.0f;
      one.first_cascade_far_bound = 3.0f;
      one.overlap_proportion = 0.0f;
      cmds.insert(e, eng::CascadeShadowConfig{one});
    }
    // Shadow maps do the blocking here, so no rays are cast and vm.visibility rests until shadows
    // go off.
    if (shadows) {
      light.illuminance = sun.light.illuminance * wet;
      continue;
    }
    const Eye* eye = nullptr;
    for (const Eye& c : eyes)
      if (c.slot == vm.slot) {
        eye = &c;
        break;
      }
    if (eye == nullptr) continue;
    const glm::mat4& m = eye->gt.matrix;
    const glm::vec3 p(m[3]), right = glm::normalize(glm::vec3(m[0])), up = glm::normalize(glm::vec3(m[1]));
    const glm::vec2 offsets[5] = {{0, 0}, {0.25f, 0}, {-0.25f, 0}, {0, 0.25f}, {0, -0.3f}};
    int open = 0;
    for (const glm::vec2& o : offsets) {
      const eng::physics::Ray ray{p + o.x * right + o.y * up, to_sun, 101.6f, true};
      // Without a spatial query each ray counts as free, which lets the visibility drift to 1.
      if (!spatial || !spatial->cast_ray(ray, eng::physics::QueryFilter::layers(2))) ++open;
    }
    vm.visibility = smooth_visibility(vm.visibility, open, dt);
    light.illuminance = vm.visibility * sun.light.illuminance * wet;
  }
}

}  // namespace

std::atomic<float>& model_light_wetness() {
  static std::atomic<float> v{1.0f};
  return v;
}
std::atomic<float>& night_ambient_factor() {
  static std::atomic<float> v{1.0f};
  return v;
}

bool fp_env_switch(bool fallback, std::string_view name) {
  const std::string var = "TARNWICK_FP_" + std::string(name);
  if (auto v = base::env_text(var.c_str())) return *v != "0";
  return fallback;
}

float wetness_factor(const atmos::climate::Weather* weather) {
  if (weather == nullptr || !weather->active) return 1.0f;
  // Wetness 0.5 gives 0.8; anything from 1 upwards is clamped and gives 0.6.
  return 1.0f - 0.4f * std::clamp(weather->wetness, 0.0f, 1.0f);
}

std::optional<float> grid_intensity_update(float current, float base, float wetness, bool grid_off, float night) {
  const float target = wetness * base * (grid_off ? 0.0f : 1.0f) * night;
  // The tolerance scales with the base, not the target: a base of 3900 allows 19.5 either way,
  // even at night when the target is only 136.5.
  if (std::abs(current - target) > 0.005f * base) return target;
  return std::nullopt;
}

std::optional<std::size_t> pick_sun(std::span<const SunCandidate> lights) {
  for (std::size_t i = 0; i < lights.size(); ++i)
    if (lights[i].shadows) return i;
  std::optional<std::size_t> best;
  // A total order also ranks NaN, so a list that is not empty yields an index whatever its values.
  for (std::size_t i = 0; i < lights.size(); ++i)
    if (!best || std::strong_order(lights[i].illuminance, lights[*best].illuminance) >= 0) best = i;
  return best;
}

float smooth_visibility(float visibility, int open, float dt) {
  // The exponential makes the result independent of how time is cut into frames: two steps of 0.05
  // s equal one of 0.1 s.
  return visibility + (static_cast<float>(open) / 5.0f - visibility) * (1.0f - std::exp(-dt / 0.15f));
}

void ModelLightingPlugin::build(eng::App& app) {
  app.add_systems(eng::Update, {update_grid_intensity, update_view_model_sun})
      .chain()
      .run_if(eng::in_state(GameState::InGame));
}

}  // namespace model_lighting
