/*
 * Answers a map load's request for model lighting and, in each in-game frame, refreshes the light
 * on the guns in hand. The load step builds the light grid or drops the previous one, and leaving
 * the match removes it. The frame systems run as a chain: the first publishes the wetness factor,
 * which the sun, shine and fill steps then read. Shine and fill need a LightGrid and return early
 * without one; they keep their smoothed values in world locals between frames. The functions
 * between the systems hold the arithmetic and take their inputs as arguments.
 */
#include "game/model_lighting/model_lighting.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos/daylight.hpp"
#include "game/atmos/volumetric_set.hpp"
#include "game/collision/layers.hpp"
#include "game/fire/fire.hpp"
#include "game/fire/order_set.hpp"
#include "game/fixture_lights/lamps_set.hpp"
#include "game/gunmodel/surfaces.hpp"
#include "game/model_lighting/light_grid.hpp"
#include "game/model_lighting/order_set.hpp"
#include "game/model_lighting/tunables.hpp"
#include "game/player/view_model.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/state/per_map.hpp"
#include "game/state/phase.hpp"
#include "game/tune/store.hpp"
#include "game/world/load_answer_set.hpp"
#include "game/world/load_data.hpp"
#include "game/world/order_set.hpp"
#include "game/world/world.hpp"
#include <fmt/format.h>

namespace model_lighting {
namespace {

// Marks a fill light of the view model (they never count as the sun).

void update_grid_intensity(eng::World& world) {
  const auto* weather = world.try_resource<const atmos::climate::Weather>();
  const float w = wetness_factor(weather);
  // Stored ahead of the loop and of the chained systems after this one, which read the factor in
  // the same frame.
  world.set_resource_if_changed(ModelLightWetness{w});
  const bool off = base::env_present("TARNWICK_VM_NOGRID");
  const float night = fire::night_ambient_factor(world);
  // The target comes from the stored base rather than the current intensity, so wetness and night
  // are applied once and not compounded over frames.
  for (auto [e, volume, base] : world.query<eng::Mut<eng::IrradianceVolume>, const GridIntensity>())
    if (auto next = grid_intensity_update(volume.intensity, base.base, w, off, night)) volume.intensity = *next;
}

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
  for (auto [e, light, tf] : world.query<const eng::DirectionalLight, const eng::Transform>(eng::Without<player::ViewModelSun>{})) {
    // The fill lights spawned by update_vm_fill have no ViewModelSun, so the filter alone would
    // let them stand as sun candidates.
    if (const auto* name = world.get<eng::Name>(e); name && name->value == "viewmodel fill") continue;
    lights.push_back({e, light, tf});
    // Pushed in step with lights, so the picked index fits both vectors.
    candidates.push_back({light.illuminance, light.shadows_enabled});
  }
  const auto pick = pick_sun(candidates);
  // With no candidate the view-model suns are left as they were last frame.
  if (!pick) return;
  const Light sun = lights[*pick];
  // Shadows need both the switch and a sun that casts them itself; the environment variable, when
  // set, overrides the player's setting.
  const bool shadows =
      fp_env_switch(settings::settings_of(world).vm_lighting, "LIGHTING") &&
      sun.light.shadows_enabled;
  const float wet = model_light_wetness(world);
  const bool no_sun = base::env_present("TARNWICK_VM_NOSUN");
  const glm::vec3 to_sun = sun.tf.rotation * glm::vec3(0, 0, 1);
  struct Eye {
    std::uint64_t slot;
    eng::GlobalTransform gt;
  };
  // The cameras are collected once here, so the light loop below can look up its slot without a
  // nested query.
  std::vector<Eye> eyes;
  for (auto [e, slot, gt] : world.query<const splitscreen::SlotCamera, const eng::GlobalTransform>())
    eyes.push_back({slot.slot, gt});
  const auto* spatial = world.try_resource<const eng::physics::SpatialQuery>();
  auto cmds = world.commands();
  for (auto [e, vm, light, tf] :
       world.query<eng::Mut<player::ViewModelSun>, eng::Mut<eng::DirectionalLight>, eng::Mut<eng::Transform>>()) {
    light.color = sun.light.color;
    tf = sun.tf;
    if (no_sun) {
      light.illuminance = 0.0f;
      continue;
    }
    // The component inserts happen only when the mode changes, not each frame. While shadows are
    // on the light also joins layer 2; when they go off it returns to the view-model layer alone.
    if (vm.shadows != shadows) {
      vm.shadows = shadows;
      light.shadows_enabled = shadows;
      const unsigned layer = player::view_model_layer(vm.slot);
      cmds.insert(e, shadows ? eng::RenderLayers::layer(layer).with(2) : eng::RenderLayers::layer(layer));
      eng::render::CascadeSettings one;
      // A single cascade from 0.01 to 3 units spends the whole shadow map on the space right
      // around the eye.
      one.count = 1;
      one.min_distance = 0.01f;
      one.max_distance = 3.0f;
      one.first_cascade_far_bound = 3.0f;
      one.overlap_proportion = 0.0f;
      cmds.insert(e, eng::CascadeShadowConfig{one});
    }
    // The shadow map does the blocking in this mode, so the rays are skipped and vm.visibility
    // keeps its value until shadows are turned off.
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
    // Without a camera for this slot there is no point to cast from, so the previous illuminance
    // stays.
    if (eye == nullptr) continue;
    const glm::mat4& m = eye->gt.matrix;
    // The axes are normalized so that the ray offsets below keep their length even if the camera's
    // matrix carries a scale.
    const glm::vec3 p(m[3]), right = glm::normalize(glm::vec3(m[0])), up = glm::normalize(glm::vec3(m[1]));
    // One ray starts at the eye and four around it, so partial cover gives steps of a fifth
    // instead of a hard on and off.
    const glm::vec2 offsets[5] = {{0, 0}, {0.25f, 0}, {-0.25f, 0}, {0, 0.25f}, {0, -0.3f}};
    int open = 0;
    for (const glm::vec2& o : offsets) {
      const eng::physics::Ray ray{p + o.x * right + o.y * up, to_sun, 101.6f, true};
      // A missing spatial query counts as a free ray. With two rays blocked, open is 3 and the
      // visibility heads for 0.6.
      if (!spatial || !spatial->cast_ray(ray, eng::physics::QueryFilter::layers(collision::kMaskWorld))) ++open;
    }
    vm.visibility = smooth_visibility(vm.visibility, open, dt);
    // A sun of 100000 at visibility 0.6 and wetness factor 0.8 gives 48000.
    light.illuminance = vm.visibility * sun.light.illuminance * wet;
  }
}

// The smoothed ambient cube of one slot. While set is false the cube is not a valid starting
// point, and the next sample is taken whole instead of blended.
struct FillEntry {
  bool set = false;
  AmbientCube cube{};
};

// Works in two passes: the first spawns missing lights and smooths one cube per camera slot, the
// second spreads each cube over that slot's six directional lights.
void update_vm_fill(eng::World& world) {
  const auto* grid = world.try_resource<const LightGrid>();
  if (grid == nullptr) return;
  const auto& time = world.resource<eng::Time>();
  const float dt = time.delta_secs();
  const double elapsed = time.elapsed_secs_f64();
  const float fill = tune::get(tunable::kVmFill) * model_light_wetness(world);
  // The share of the remaining gap closed this frame, independent of frame rate; a step of 0.25 s
  // closes about 63 percent.
  const float k = 1.0f - std::exp(-4.0f * dt);
  // Three percent of the open-air reference, so a reference of 1000 keeps each channel at 30 or
  // more even in a black cell.
  const float floor = 0.03f * grid->reference;
  auto& state = world.local<std::vector<FillEntry>>();
  // A slot appears here once per fill light it owns; the repeats do not matter, as the list is
  // only searched.
  std::vector<std::uint64_t> have;
  for (auto [e, f] : world.query<const VmFill>()) have.push_back(f.slot);
  // True on the frame where the clock passes a whole second: at 7.004 s with a step of 0.016 s the
  // remainder 0.004 is smaller than the step. This keeps the log to about one line per slot and
  // second.
  const bool log = base::env_present("TARNWICK_VM_FILL_LOG") && dt > std::fmod(elapsed, 1.0);
  auto cmds = world.commands();
  for (auto [e, slot, gt] : world.query<const splitscreen::SlotCamera, const eng::GlobalTransform>()) {
    const std::uint64_t c = slot.slot;
    if (std::find(have.begin(), have.end(), c) == have.end()) {
      // Lights about to be spawned anew must not fade in from a cube left by earlier ones.
      if (c < state.size()) state[c].set = false;
      for (std::uint32_t face = 0; face < 6; ++face) {
        eng::DirectionalLight light;
        light.color = {1, 1, 1};
        // Spawned dark, since the command is applied later and the second pass gives the light its
        // real values once the query can see it.
        light.illuminance = 0.0f;
        light.shadows_enabled = false;
        cmds.spawn(eng::Name{"viewmodel fill"}, VmFill{c, face}, light, eng::Transform{},
                   eng::RenderLayers::layer(player::view_model_layer(c)));
      }
      // Keeps another camera with the same slot in this loop from spawning a second set of six.
      have.push_back(c);
    }
    const glm::vec3 eye(gt.matrix[3]);
    const AmbientCube cube = fill_cube_at(*grid, eye, floor);
    // The resize comes before the reference is taken, because growing the vector would leave an
    // older reference dangling.
    if (state.size() <= c) state.resize(c + 1);
    FillEntry& entry = state[c];
    entry.cube = entry.set ? smooth_cube(entry.cube, cube, k) : cube;
    entry.set = true;
    if (log) {
      std::string faces;
      for (const glm::vec3& f : entry.cube) faces += fmt::format("{}{:.0f}", faces.empty() ? "" : " ", std::max({f.r, f.g, f.b}));
      // Dividing by 0.0254 turns metres into inches, and the order x, -z, y undoes the axis change
      // that fill_direction makes.
      eng::log::info_to("tarnwick::model_lighting", "vm fill: eye ({:.0f}, {:.0f}, {:.0f}): cube {} (open air {:.0f})",
                        eye.x / 0.0254f, -eye.z / 0.0254f, eye.y / 0.0254f, faces, grid->reference);
    }
  }
  const bool off = base::env_present("TARNWICK_VM_NOFILL");
  for (auto [e, f, light, tf] : world.query<const VmFill, eng::Mut<eng::DirectionalLight>, eng::Mut<eng::Transform>>()) {
    if (off || f.slot >= state.size() || !state[f.slot].set) {
      light.illuminance = 0.0f;
      continue;
    }
    const glm::vec3 colour = state[f.slot].cube[std::min<std::uint32_t>(f.face, 5)];
    // Splits the face into a colour whose largest channel is 1 and a strength: (200, 100, 50)
    // becomes (1, 0.5, 0.25) with d = 200. The tiny lower bound prevents a division by zero on a
    // black face.
    const float d = std::max({colour.r, colour.g, colour.b, 1e-6f});
    light.color = colour / d;
    light.illuminance = d * fill;
    const glm::vec3 dir = fill_direction(f.face);
    // The up vector must not be parallel to the direction. Faces 4 and 5 shine straight along Y,
    // so they use Z instead.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const eng::Transform want{glm::vec3(0), world::look_to_rotation(dir, up), glm::vec3(1)};
    // The rotation depends only on the face, so after the first write this comparison spares the
    // transform a rewrite each frame.
    if (!(tf.rotation == want.rotation && tf.translation == want.translation && tf.scale == want.scale)) tf = want;
  }
}

void update_vm_shine(eng::World& world) {
  const auto* grid = world.try_resource<const LightGrid>();
  if (grid == nullptr) return;
  const float dt = world.resource<eng::Time>().delta_secs();
  const float night = fire::night_ambient_factor(world);
  // Outside a showcase preset the reflection strength counts as 1, leaving night as the only
  // factor in g.
  const float p = atmos::climate::climate_showcase_preset(world) ? atmos::daylight::reflection_strength(world) : 1.0f;
  const float g = std::clamp(p * night, 0.001f, 1.0f);
  // Stays empty when the switch is off or slot 0 has no camera, and shine_target then treats the
  // gun as being in open air.
  std::optional<glm::vec3> eye_light;
  if (fp_env_switch(settings::settings_of(world).vm_lighting, "LIGHTING"))
    for (auto [e, slot, gt] : world.query<const splitscreen::SlotCamera, const eng::GlobalTransform>())
      if (slot.slot == 0) {
        eye_light = light_grid_sample(*grid, glm::vec3(gt.matrix[3]));
        break;
      }
  auto& s = world.local<float>();
  const float before = s;
  s = smooth_shine(s, shine_target(eye_light, grid->reference, g), dt);
  // How far the smoothed value went in this frame; the material loop uses it as a second reason to
  // write.
  const float moved = std::abs(before - s);
  const float wet = model_light_wetness(world);
  const bool off = base::env_present("TARNWICK_VM_NOSHINE");
  auto* store = world.try_resource_mut<eng::Assets<eng::ExtendedMaterial>>();
  if (store == nullptr) return;
  const eng::RenderLayers hands = eng::RenderLayers::layer(1).with(28).with(29).with(30);
  std::vector<eng::AssetId> guns;
  for (auto [e, mat, layers] : world.query<const eng::ExtendedMaterial3d, const eng::RenderLayers>())
    if (layers.intersects(hands)) guns.push_back(mat.material.id());
  for (eng::AssetId id : guns) {
    const eng::ExtendedMaterial* m = store->get(id);
    // Materials gone from the store or using another shader have no camo detail to read here.
    if (m == nullptr || m->fragment_shader != gunmodel::kCamoShaderPath) continue;
    const gunmodel::CamoDetail d = gunmodel::camo_detail_of(*m);
    const bool polished = d.env.x > 2.9f || (d.scale.z > 2.5f && d.scale.z < 5.5f);
    const float r = off ? 0.0f : gun_shine(s, p, night, wet, polished);
    // Materials are opened for writing only when the stored strength is off by more than 30, one
    // percent of the full 3000, or when the smoothed value moved noticeably. Small drifts
    // therefore leave the asset untouched.
    if (!(std::abs(d.shine.w - r) > 30.0f || moved > 0.01f)) continue;
    eng::ExtendedMaterial* w = store->get_mut(id);
    gunmodel::set_camo_shine_strength(*w, r);
  }
}

}  // namespace

// Compares the luminance at the eye, using the Rec. 709 weights, with the open-air reference. A
// grey 500 against 1000 gives 0.5, so g = 0.5 yields 0.25. The lower clamp keeps a fifth of the
// shine in the dark, and the upper one stops lamps from exceeding open air.
float shine_target(std::optional<glm::vec3> eye_light, float reference, float g) {
  if (!eye_light) return g;
  const glm::vec3 c = *eye_light;
  const float ratio = (0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b) / reference;
  return std::clamp(ratio, 0.2f, 1.0f) * g;
}

float smooth_shine(float s, float target, float dt) {
  // Zero stands for no value yet, so the shine starts at its target instead of fading in from
  // nothing.
  if (s == 0.0f) return target;
  return s + (target - s) * (1.0f - std::exp(-4.0f * dt));
}

// The smoothed s already contains g, since shine_target multiplied it in. Dividing by g takes it
// out again for polished metal, and the lower clamp on g keeps that division finite. With s =
// 0.15, p = 1, night = 0.25 and wetness 0.8, polished metal gets 1440 and other guns 90.
float gun_shine(float s, float p, float night, float wetness, bool polished) {
  const float g = std::clamp(p * night, 0.001f, 1.0f);
  if (polished) return s * 3000.0f / g * wetness;
  return 3000.0f * s * p * night * wetness;
}

AmbientCube fill_cube_at(const LightGrid& grid, glm::vec3 eye, float floor) {
  AmbientCube cube{};
  if (const auto idx = light_grid_cell_index(grid, eye)) {
    // A cell list shorter than the index gives a default CellPoint, and a point beyond the cubes
    // is skipped as well. In both cases the cube stays black until the floor is applied.
    const CellPoint cp = grid.cell_point.size() > *idx ? grid.cell_point[*idx] : CellPoint{};
    if (cp.present && cp.point < grid.point_cube.size())
      for (int f = 0; f < 6; ++f) cube[f] = grid.point_cube[cp.point][f] * grid.scale;
  }
  // The floor works per channel and can shift the hue: (0.1, 0.5, 0) with a floor of 0.3 becomes
  // (0.3, 0.5, 0.3).
  for (glm::vec3& f : cube) f = glm::max(f, glm::vec3(floor));
  return cube;
}

AmbientCube smooth_cube(const AmbientCube& from, const AmbientCube& to, float k) {
  AmbientCube out;
  for (int f = 0; f < 6; ++f) out[f] = from[f] + (to[f] - from[f]) * k;
  return out;
}

glm::vec3 fill_direction(std::uint32_t face) {
  glm::vec3 n(0.0f);
  // Half the face number picks the axis and its parity the sign. Face 4 gives (0, 0, -1), which
  // the axis change below turns into (0, -1, 0), straight down.
  n[static_cast<int>(std::min<std::uint32_t>(face, 5) / 2)] = face % 2 == 0 ? -1.0f : 1.0f;  // opposite the face's normal
  return {n.x, n.z, -n.y};
}

float model_light_wetness(const eng::World& world) {
  const auto* wet = world.try_resource<ModelLightWetness>();
  return wet ? wet->factor : 1.0f;
}

bool fp_env_switch(bool fallback, std::string_view name) {
  const std::string var = "TARNWICK_FP_" + std::string(name);
  if (auto v = base::env_text(var.c_str())) return *v != "0";
  return fallback;
}

float wetness_factor(const atmos::climate::Weather* weather) {
  // Weather that no preset holds active does not dim the light, whatever wetness it still stores.
  if (weather == nullptr || !weather->active) return 1.0f;
  return 1.0f - 0.4f * std::clamp(weather->wetness, 0.0f, 1.0f);
}

std::optional<float> grid_intensity_update(float current, float base, float wetness, bool grid_off, float night) {
  const float target = wetness * base * (grid_off ? 0.0f : 1.0f) * night;
  // The margin is a share of the base, so it stays the same by night: with a base of 3900, changes
  // up to 19.5 are skipped to avoid needless writes.
  if (std::abs(current - target) > 0.005f * base) return target;
  return std::nullopt;
}

std::optional<std::size_t> pick_sun(std::span<const SunCandidate> lights) {
  // Shadow casters win in list order before brightness is looked at, so a caster of 500 beats a
  // plain light of 100000.
  for (std::size_t i = 0; i < lights.size(); ++i)
    if (lights[i].shadows) return i;
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < lights.size(); ++i)
    if (!best || std::strong_order(lights[i].illuminance, lights[*best].illuminance) >= 0) best = i;
  return best;
}

float smooth_visibility(float visibility, int open, float dt) {
  // From 1.0 with three free rays, a step of 0.15 s covers about 63 percent of the way to 0.6 and
  // lands near 0.747.
  return visibility + (static_cast<float>(open) / 5.0f - visibility) * (1.0f - std::exp(-dt / 0.15f));
}

namespace {

// The grid and its volume describe the same map, so both go together, after a match and after a
// load without a grid.
void remove_light_grid(eng::Commands& commands) {
  commands.remove_resource<LightGrid>();
  commands.remove_resource<GridVolume>();
}

// Leaving a match: the map's grid goes with it.
void clear_light_grid(eng::World& world) {
  auto commands = world.commands();
  remove_light_grid(commands);
}

}  // namespace

void answer_model_lighting(eng::World& world) {
  // Taking the request out of the world means it is answered once and cannot be applied again on a
  // later match start.
  auto request = world::take_resource<world::ModelLightingRequest>(world);
  // Without a request or its world asset, the present grid and the ambient light are both left
  // alone.
  if (!request || !request->gfx) return;
  auto commands = world.commands();
  auto& images = world.resource_mut<eng::Assets<eng::Image>>();
  if (!build_model_lighting(commands, *request->gfx, images, request->rebaked ? &*request->rebaked : nullptr,
                            request->source)) {
    remove_light_grid(commands);  // a map without a grid is not lit by the previous map's
    // Returning here skips the dimming below, so a map without a grid keeps its flat ambient light
    // at full strength.
    return;
  }
  // The grid lights what the flat ambient light lit alone before.
  if (auto* ambient = world.try_resource_mut<eng::AmbientLight>()) ambient->brightness *= world::kGridLitAmbientShare;
}

void ModelLightingPlugin::build(eng::App& app) {
  // Gives readers a dry factor of 1 before the first frame has computed one.
  app.init_resource<ModelLightWetness>();
  // Ordered after the world load so that the request and the map's ambient light are in place when
  // this step takes the one and scales the other.
  app.add_systems(eng::OnEnter(GameState::InGame), answer_model_lighting)
      .in_set(MatchStartSet::Content)
      .in_set(world::LoadAnswerSet::Answer)
      .after(world::WorldOrder::LoadWorld)
      .writes<eng::AmbientLight, eng::Assets<eng::Image>, eng::IrradianceVolume, eng::Transform, GridVolume, LightGrid, world::ModelLightingRequest>()
      .in_set(model_lighting::ModelLightingOrder::AnswerModelLighting)
          .inserts<eng::DespawnOnExit<state::GameState>, eng::GlobalTransform, eng::Name, eng::RenderLayers, GridIntensity>();
  app.add_systems(eng::OnExit(GameState::InGame), clear_light_grid)
      .writes<model_lighting::LightGrid, model_lighting::GridVolume>();
  // After the fixture lamps, the fire's lights and the volumetric air, which
  // move and read the lights and transforms these write.
  app.add_systems(eng::Update, {update_grid_intensity, update_view_model_sun, update_vm_shine, update_vm_fill})
      .chain()
      .in_set(ModelLightSet::Frame)
      .after(fixture_lights::FixtureLightsSet::Lamps)
      .after(fire::FireOrder::FireLights)
      .after(atmos::volumetric::AirSet::Air)
      .run_if(eng::in_state(GameState::InGame))
      .reads<settings::Settings, state::PerMapValues, fire::NightAmbient>()
      .writes<ModelLightWetness>()
      .in_set(state::Step::Lights)
      .reads<atmos::climate::Weather, eng::ExtendedMaterial3d, eng::State<state::GameState>, eng::Time,
             eng::physics::SpatialQuery, model_lighting::GridIntensity, model_lighting::LightGrid,
             splitscreen::SlotCamera>()
      .writes<eng::Assets<eng::ExtendedMaterial>, eng::CascadeShadowConfig, eng::DirectionalLight, eng::IrradianceVolume, eng::RenderLayers, eng::Transform, player::ViewModelSun>()
      .reads<atmos::climate::GenericClimateRow>()
          .inserts<eng::GlobalTransform, eng::Name, model_lighting::VmFill>();
}

}  // namespace model_lighting
