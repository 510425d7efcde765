/*
 * Keeps two cubemaps of a shaded sky, a big one for the cameras' skybox and a small one used while
 * the cloud package draws the clouds on screen, and rewrites the part of them that each frame's
 * plan names. In the update schedule setup_dynamic_sky makes the DynamicSky resource,
 * update_sky_params plans the frame and fills the shader blocks, swap_skybox_image picks the
 * skybox's cube and sky_fog_glow tints the fog. The cubes are written either by face cameras
 * drawing quads or by compute passes queued during extraction. DynamicSky carries the state
 * between these steps, so their order matters.
 */
#include "game/atmos/sky.hpp"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>
#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/compute_world.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/draw.hpp"
#include "engine/core/plugin_needs.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos/daylight.hpp"
#include "game/atmos/order_set.hpp"
#include "game/atmos/setting_text.hpp"
#include "game/atmos/tunables.hpp"
#include "game/atmos/map_fog.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/settings/plugin.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/current_map.hpp"
#include "game/state/phase.hpp"
#include "game/tune/map_look.hpp"
#include "game/world/records.hpp"
#include "nimbra/clouds/cloud_set.hpp"
#include "nimbra/clouds/clouds.hpp"

namespace atmos::sky {

namespace {

// Kept by update_sky_params between frames.
struct ParamsState {
  SkyMemory memory;
};

// The format, sizes and layer count are set before expected_bytes is asked, since the buffer's
// length follows from them. The zeros give the cube defined contents until the first pass has
// written it.
eng::Image zero_cube(std::uint32_t size) {
  eng::Image img;
  img.format = eng::ImageFormat::Rgba16Float;
  img.width = img.height = size;
  img.layers = 6;
  img.cube = true;
  img.storage = true;  // the compute pass writes it
  img.data.assign(img.expected_bytes(), 0);
  img.sampler = eng::ImageSampler::linear_clamp();
  return img;
}

// Takes one byte a texel, so the bytes must number kNoiseSize cubed.
eng::Image noise_image(std::vector<std::uint8_t> bytes) {
  eng::Image img;
  img.format = eng::ImageFormat::R8Unorm;
  img.width = img.height = img.depth = kNoiseSize;
  img.data = std::move(bytes);
  img.sampler = eng::ImageSampler{};  // repeating, linear
  img.sampler.mipmap_filter = eng::FilterMode::Nearest;
  return img;
}

// Resource: the sky's value-noise volume, the same for every map: made
// once, as the first sky takes it, and kept for the maps after.
struct SkyNoise {
  eng::Handle<eng::Image> image;
};

// An invalid handle marks the volume as not yet made. The resource keeps its own handle, so
// replacing a DynamicSky, which holds a copy, doesn't lose the image.
eng::Handle<eng::Image> sky_noise_image(SkyNoise& noise, eng::Assets<eng::Image>& images) {
  if (!noise.image.valid()) noise.image = images.add(noise_image(noise_volume()));
  return noise.image;
}

// Copies the block byte for byte, so SkyParams has to stay trivially copyable and laid out as the
// shaders' uniform block. prepare_sky_bind_groups also compares these bytes to see whether a frame
// brought anything new.
std::vector<std::uint8_t> bytes_of(const SkyParams& p) {
  std::vector<std::uint8_t> out(sizeof p);
  std::memcpy(out.data(), &p, sizeof p);
  return out;
}

eng::CustomMaterial face_material(const SkyParams& p, const eng::Handle<eng::Image>& map_skybox,
                                  const eng::Handle<eng::Image>& noise) {
  eng::CustomMaterial m;
  m.vertex_shader = kSkyVertexShader;
  m.fragment_shader = kSkyShader;
  m.uniform_data = bytes_of(p);
  m.textures = {map_skybox, noise};
  m.cull_mode = eng::CullMode::None;
  return m;
}

// Gives each of the twelve cube faces a render layer of its own, so that a face camera sees only
// its own quad. Face 2 of the small cube gets kFaceLayerBase + 1 * 6 + 2, the base plus 8.
unsigned face_layer(std::uint32_t cube, std::uint32_t face) { return kFaceLayerBase + cube * 6 + face; }

// The face cameras and quads of both cubes, made once; their targets and
// cubes follow the current DynamicSky.
void ensure_face_cameras(eng::World& world, const DynamicSky& sky, eng::Handle<eng::Image> big_target,
                         eng::Handle<eng::Image> small_target) {
  // The old cameras and quads go first, as they belong to the cubes and targets of the sky being
  // replaced.
  for (auto [e, fc] : world.query<const SkyFaceCamera>()) world.commands().despawn(e);
  for (auto [e, fq] : world.query<const SkyFaceQuad>()) world.commands().despawn(e);
  // Nothing draws them in a run without a renderer.
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::CustomMaterial>>();
  if (!meshes || !materials || !world.try_resource<eng::RenderAssets>()) return;
  // One mesh serves all the quads, but each quad gets a material of its own below, because
  // plan_faces writes a different face into each block.
  const auto quad = meshes->add(eng::Mesh::quad(2, 2));
  for (std::uint32_t cube = 0; cube < 2; ++cube) {
    for (std::uint32_t face = 0; face < 6; ++face) {
      eng::Camera c;
      // The orders run from -3000 for the big cube's face 0 to -3000 + 6 + 5 = -2989 for the small
      // cube's face 5, so no two face cameras share one.
      c.order = -3000 + static_cast<int>(cube * 6 + face);
      // Starts switched off; plan_faces turns on the cameras whose faces the frame's plan covers.
      c.is_active = false;
      // The six cameras of a cube share one flat target. The CubeFaceCopy spawned with each names
      // the cube and the face its result belongs to.
      c.target = eng::RenderTarget::to_image(cube == 0 ? big_target : small_target);
      c.clear_color = eng::ClearColorConfig::custom({0, 0, 0, 1});
      c.hdr = true;
      world.commands().spawn(c, eng::Transform{}, eng::Exposure::from_multiplier(1.0f),
                             eng::RenderLayers::layer(face_layer(cube, face)), eng::ShadowCascadeLimit{0},
                             eng::CubeFaceCopy{cube == 0 ? sky.big_cube : sky.small_cube, face},
                             SkyFaceCamera{cube, face}, eng::GpuSpanName{"dynamic_sky"}, eng::Name{"sky face"});
      world.commands().spawn(eng::Mesh3d{quad},
                             eng::CustomMaterial3d{materials->add(face_material(SkyParams{}, sky.map_skybox, sky.noise))},
                             eng::Transform{}, eng::RenderLayers::layer(face_layer(cube, face)),
                             eng::NoFrustumCulling{}, eng::NotShadowCaster{}, SkyFaceQuad{cube, face});
    }
  }
}

// Makes a new DynamicSky when there is none, when the map's sky cube has changed or when the
// wanted face size has; otherwise the present one is kept with its cubes and counter. A new one
// starts from the defaults, so update_sky_params decides its mode afresh later in the same frame.
void setup_dynamic_sky(eng::World& world) {
  const auto* map_sky = world.try_resource<world::MapSkyCube>();
  if (!map_sky) return;
  const std::uint32_t wanted = world.resource<const SkySize>().face(climate::climate_showcase_preset(world));
  if (const auto* sky = world.try_resource<DynamicSky>();
      sky && sky->map_skybox == map_sky->texture && sky->big_face_size == wanted)
    return;
  auto* assets = world.try_resource_mut<eng::Assets<eng::Image>>();
  if (!assets) return;
  auto& images = *assets;
  DynamicSky sky;
  sky.map_skybox = map_sky->texture;
  sky.big_face_size = wanted;
  // Stands for whole faces until update_sky_params plans the first frame.
  sky.big_rows = wanted;
  sky.big_cube = images.add(zero_cube(wanted));
  sky.small_cube = images.add(zero_cube(kSmallFaceSize));
  sky.noise = sky_noise_image(world.resource_mut<SkyNoise>(), images);
  // Flat targets are needed only where cameras draw the faces; the compute passes write into the
  // cubes themselves.
  if (world.resource<SkyWritePath>().face_cameras) {
    const auto big_target = images.add(eng::Image::hdr_target(wanted, wanted));
    const auto small_target = images.add(eng::Image::hdr_target(kSmallFaceSize, kSmallFaceSize));
    ensure_face_cameras(world, sky, big_target, small_target);
  }
  world.insert_resource(std::move(sky));
}

// The sun light: the first directional light with shadows other than the
// view models' own, else the first lit one.
std::optional<SkySun> find_sun(const eng::World& world, bool any_lit) {
  std::optional<SkySun> lit;
  for (auto [e, light, gt] : world.query<const eng::DirectionalLight, const eng::GlobalTransform>(
           eng::Without<player::ViewModelSun>{})) {
    // The third column of the matrix is the light's local z axis, taken as the direction toward
    // the sun. A matrix scaled to zero gives straight up instead of a division by zero.
    const glm::vec3 z(gt.matrix[2]);
    const float len = glm::length(z);
    // Scales the colour so that its brightest channel is 1: (0.5, 0.25, 0.25) becomes (1, 0.5,
    // 0.5). The floor of 0.001 keeps a black light from dividing by zero.
    const float m = std::max({light.color.r, light.color.g, light.color.b, 0.001f});
    const SkySun sun{len > 0.0f ? z / len : glm::vec3(0, 1, 0), light.color / m};
    // A light with shadows ends the search at once, whatever its illuminance. A lit one without
    // shadows is only remembered, and only the first of them, in case no shadowed light follows.
    if (light.shadows_enabled) return sun;
    if (any_lit && !lit && light.illuminance > 0.0f) lit = sun;
  }
  return lit;
}


// The cloud package draws the clouds on screen (per-map tunable, one local player).
bool sky_screen_clouds(std::uint32_t local_players) {
  return tune::get_for_map(tunable::kSkyScreenClouds) >= 0.5f && local_players <= 1;
}

void hide_faces(eng::World& world) {
  // The cameras are gathered first and changed after the loop, so that no component is fetched for
  // writing while the query is being walked. The functions below that change cameras, skyboxes and
  // fogs do the same.
  std::vector<eng::Entity> active;
  for (auto [e, cam] : world.query<const eng::Camera>(eng::With<SkyFaceCamera>{}))
    if (cam.is_active) active.push_back(e);
  for (eng::Entity e : active) world.get_mut<eng::Camera>(e)->is_active = false;
}

// Points this frame's face cameras at their rows and hands their quads the blocks.
void plan_faces(eng::World& world, const DynamicSky& sky, const CubePlan& big, const CubePlan& small) {
  // Gives the plan that covers a face this frame, or null. A plan with face_base 2 and faces 1
  // covers face 2 alone, and the small cube has no plan while the clouds aren't drawn on screen.
  const auto planned = [&](std::uint32_t cube, std::uint32_t face) -> const CubePlan* {
    const CubePlan& plan = cube == 0 ? big : small;
    if (cube == 1 && !sky.screen_clouds) return nullptr;
    return face >= plan.face_base && face < plan.face_base + plan.faces ? &plan : nullptr;
  };
  std::vector<std::pair<eng::Entity, std::optional<eng::render::Viewport>>> cams;
  for (auto [e, fc, cam] : world.query<const SkyFaceCamera, const eng::Camera>()) {
    const CubePlan* plan = planned(fc.cube, fc.face);
    if (!plan) {
      if (cam.is_active) cams.push_back({e, std::nullopt});
      continue;
    }
    const std::uint32_t size = fc.cube == 0 ? sky.big_face_size : kSmallFaceSize;
    // Keeps the viewport inside the target. With a size of 512, row_base 448 and rows 128 it gets
    // the 64 rows that are left; a row_base past the end leaves none, and the camera is then
    // switched off below.
    const std::uint32_t first = std::min(plan->row_base, size);
    eng::render::Viewport vp;
    vp.position = {0, first};
    vp.size = {size, std::min(plan->rows, size - first)};
    // Cameras that already have the right viewport are left untouched.
    if (!cam.is_active || !cam.viewport || cam.viewport->position != vp.position || cam.viewport->size != vp.size)
      cams.push_back({e, vp});
  }
  for (auto& [e, vp] : cams) {
    eng::Camera* cam = world.get_mut<eng::Camera>(e);
    cam->is_active = vp.has_value() && vp->size.y > 0;
    if (vp) cam->viewport = vp;
  }
  auto* assets = world.try_resource_mut<eng::Assets<eng::CustomMaterial>>();
  if (!assets) return;
  auto& materials = *assets;
  for (auto [e, fq, handle] : world.query<const SkyFaceQuad, const eng::CustomMaterial3d>()) {
    if (!planned(fq.cube, fq.face)) continue;
    SkyParams p = fq.cube == 0 ? sky.big_params : sky.small_params;
    // The plan's block may span several faces, but a quad draws just one, so its copy of the block
    // is narrowed to that face. The planned row_base stays as it is.
    p.face_base = fq.face;
    p.face_size = fq.cube == 0 ? sky.big_face_size : kSmallFaceSize;
    if (eng::CustomMaterial* m = materials.get_mut(handle.material)) *m = face_material(p, sky.map_skybox, sky.noise);
  }
}

// Settles the sky's mode, then plans the frame, fills both cubes' blocks and publishes HostSky for
// the cloud package. There are two early ways out: the classic sky removes HostSky and switches
// the face cameras off, while a missing sun or skybox camera only switches the cameras off and
// leaves the last blocks in place.
void update_sky_params(eng::World& world) {
  if (!world.try_resource<DynamicSky>()) return;
  const climate::ShowcasePreset* preset = climate::climate_showcase_preset(world);
  const bool dynamic =
      sky_is_dynamic(preset, sky_setting(world.resource<settings::Settings>()));
  {
    DynamicSky& sky = world.resource_mut<DynamicSky>();
    if (sky.dynamic != dynamic) {
      spdlog::info("sky: {}", dynamic ? "dynamic" : "classic");
      // A change of mode starts the count over, so plan_frame begins from zero.
      sky.frame_counter = 0;
      sky.dynamic = dynamic;
    }
  }
  if (!dynamic) {
    if (world.try_resource<nimbra::clouds::HostSky>()) world.commands().remove_resource<nimbra::clouds::HostSky>();
    hide_faces(world);
    return;
  }

  const std::optional<SkySun> sun = find_sun(world, true);
  std::optional<float> factor;
  for (auto [e, cam, skybox, exposure] : world.query<const eng::Camera, const eng::Skybox, const eng::Exposure>()) {
    // Turns the skybox's brightness into an exposed factor: brightness 1200 at ev100 10 gives 1200
    // / 1024 / 1.2, about 0.98. The loop stops at the first camera that has a skybox, so all views
    // share its factor.
    factor = skybox.brightness * std::exp2(-exposure.ev100) / 1.2f;
    break;
  }
  if (!sun || !factor) {
    hide_faces(world);
    return;
  }

  const climate::Weather weather = world.resource<climate::Weather>();
  ParamsState& st = world.local<ParamsState>();
  DynamicSky& sky = world.resource_mut<DynamicSky>();
  const std::uint32_t strips = strips_per_face(weather, tune::get(tunable::kSkyStormStrips));
  // big_params still holds the frame before at this point, so the first frame after a flash has
  // ended is planned as a flash frame too.
  const bool flash = (weather.lightning && weather.lightning->intensity > 0.0f) || sky.big_params.flash > 0.0f;
  const bool screen_clouds = sky_screen_clouds(splitscreen::local_player_count(world));
  const FramePlan plan = plan_frame(sky.frame_counter, strips, sky.big_face_size, flash, fast_mode(preset),
                                    screen_clouds != sky.screen_clouds);
  sky.frame_counter = plan.counter;
  // Stored only after plan_frame has compared it with the old value; set any earlier, a switch of
  // the clouds would go unnoticed.
  sky.screen_clouds = screen_clouds;

  SkyInputs in;
  in.sun = *sun;
  in.skybox_factor = *factor;
  // Only an enabled fog is passed on, with its sRGB colour turned to linear.
  if (const auto* fog = world.try_resource<atmos::MapFog>(); fog && fog->enabled)
    in.map_fog = glm::vec3(eng::srgb_to_linear(glm::vec4(fog->colour[0], fog->colour[1], fog->colour[2], 1.0f)));
  in.tod = world.resource<climate::TimeOfDay>();
  in.weather = weather;
  in.preset = preset;
  in.showcase_gate = showcase_gate(world);
  in.look = tune::builtin_map_look(tune::preset_in_force(world));
  const std::string map = state::current_map_name();
  if (!map.empty()) in.map = map;
  if (const auto* time = world.try_resource<eng::Time>()) in.elapsed = time->elapsed_secs();
  in.strips = strips;
  in.counter = sky.frame_counter;
  // Has to be read before frame.params overwrites big_params below.
  in.previous_flash = sky.big_params.flash;
  in.screen_clouds = screen_clouds;
  const SkyFrame frame = sky_params(in, tuning_store, st.memory);

  // Both cubes take the same block and differ in their planned faces and rows, their face size and
  // the clouds flag. The big cube leaves the clouds out while the package draws them on screen;
  // the small one always has them.
  sky.big_params = frame.params;
  sky.big_params.face_base = plan.big.face_base;
  sky.big_params.row_base = plan.big.row_base;
  sky.big_params.face_size = sky.big_face_size;
  sky.big_params.clouds = screen_clouds ? 0.0f : 1.0f;
  sky.small_params = frame.params;
  sky.small_params.face_base = plan.small.face_base;
  sky.small_params.row_base = plan.small.row_base;
  sky.small_params.face_size = kSmallFaceSize;
  sky.small_params.clouds = 1.0f;
  sky.big_faces = plan.big.faces;
  sky.big_rows = plan.big.rows;
  sky.small_faces = plan.small.faces;
  sky.small_rows = plan.small.rows;

  nimbra::clouds::HostSky host;
  const SkyParams& p = sky.big_params;
  host.cloud_sky = sky.big_cube;
  if (screen_clouds) host.sky = sky.small_cube;
  host.drift = p.wind;
  host.key_dir = p.key_dir;
  host.key_color = p.key_color;
  host.night = p.night;
  // A negative coverage is replaced by half cover, so -1 becomes 0.5, while 0 stays a clear sky.
  host.cover = p.coverage < 0.0f ? 0.5f : p.coverage;
  host.darkness = p.darkness;
  host.tops = p.cloud_extra;
  host.storm = frame.rain;
  host.flash = p.flash * tune::get(tunable::kSkyFlashGlow);
  host.bolt_dir = p.bolt_dir;
  host.horizon = p.horizon;
  host.grade = glm::vec3(p.grade);
  host.enabled = screen_clouds;
  host.fog = p.fog > 0.5f;
  // Raised once the blocks are filled, so they carry this frame's planned count. A skipped frame
  // never gets here, which helps prepare_sky_bind_groups tell it from an updated one.
  ++sky.frame_counter;
  // plan_faces changes cameras and materials through the world while it reads the sky, so it is
  // given a copy instead of a reference into the world.
  const DynamicSky copy = sky;
  plan_faces(world, copy, plan.big, plan.small);
  world.insert_resource(std::move(host));
}

bool same_image(const eng::ImageRef& ref, const eng::Handle<eng::Image>& h) { return ref.asset == h; }

// Skyboxes that show neither the map's cube nor the current big cube are left alone, as are those
// already on the target.
void swap_skybox_image(eng::World& world) {
  const auto* sky = world.try_resource<DynamicSky>();
  if (!sky) return;
  const eng::Handle<eng::Image> target = sky->dynamic ? sky->big_cube : sky->map_skybox;
  std::vector<eng::Entity> swap;
  for (auto [e, skybox] : world.query<const eng::Skybox>())
    if ((same_image(skybox.image, sky->map_skybox) || same_image(skybox.image, sky->big_cube)) &&
        !same_image(skybox.image, target))
      swap.push_back(e);
  // The dynamic cube is written along world directions, the map's cube in its
  // own axes: the rotation that turns the view into the cube goes with it.
  for (eng::Entity e : swap) {
    eng::Skybox* skybox = world.get_mut<eng::Skybox>(e);
    skybox->image = eng::ImageRef(target);
    skybox->rotation = sky->dynamic ? glm::quat(1, 0, 0, 0) : world::kSkyTurn;
  }
}

// Render world: the passes of this frame, the big cube always and the small
// one while the cloud package draws the clouds on screen.
void prepare_sky_bind_groups(eng::World& world) {
  // Removed before the checks, so that every early return below leaves dispatch_sky nothing to
  // queue and an old group is not dispatched again.
  world.remove_resource<SkyBindGroup>();
  const auto* sky = world.try_resource<DynamicSky>();
  if (!sky || !sky->dynamic || world.resource<SkyWritePath>().face_cameras) return;
  if (!sky->map_skybox.valid() || !sky->noise.valid()) return;
  // A frame the update skipped (no sun, no camera with a skybox) leaves the
  // plan and blocks as they were: the cube is left as it is, not written again.
  struct Written {
    std::uint32_t counter = ~0u;
    eng::AssetId big, small;  // ids only: the old cubes may go
    std::vector<std::uint8_t> blocks;
  };
  Written& last = world.local<Written>();
  std::vector<std::uint8_t> blocks = bytes_of(sky->big_params);
  const std::vector<std::uint8_t> small = bytes_of(sky->small_params);
  blocks.insert(blocks.end(), small.begin(), small.end());
  // The count, both cube ids and both blocks must all match for the frame to count as written. A
  // rebuilt sky has new ids, so its cubes are filled even when the rest agrees. The first call
  // can't match, as the stored blocks are still empty.
  if (last.counter == sky->frame_counter && last.big == sky->big_cube.id() && last.small == sky->small_cube.id() &&
      last.blocks == blocks)
    return;
  last = {sky->frame_counter, sky->big_cube.id(), sky->small_cube.id(), std::move(blocks)};
  SkyBindGroup group;
  const auto add = [&](const SkyParams& params, const eng::Handle<eng::Image>& target, std::uint32_t faces,
                       std::uint32_t rows, std::uint32_t width) {
    // An empty pass is dropped here, since sky_workgroups would give it no groups: 0 rows make (0
    // + 7) / 8 = 0.
    if (!target.valid() || faces == 0 || rows == 0) return;
    group.passes.push_back({params, target, faces, rows, width});
  };
  add(sky->big_params, sky->big_cube, sky->big_faces, sky->big_rows, sky->big_face_size);
  if (sky->screen_clouds) add(sky->small_params, sky->small_cube, sky->small_faces, sky->small_rows, kSmallFaceSize);
  world.insert_resource(std::move(group));
}

// Render world: one compute pass inside the span "dynamic_sky", a dispatch
// per prepared pass, recorded before the cameras draw.
void dispatch_sky(eng::World& world) {
  const auto* group = world.try_resource<SkyBindGroup>();
  const auto* sky = world.try_resource<DynamicSky>();
  auto* passes = world.try_resource_mut<eng::ComputePasses>();
  if (!group || !sky || !passes || group->passes.empty()) return;
  eng::ImageSampler classic = eng::ImageSampler::linear_clamp();  // "dynamic_sky_classic"
  classic.mipmap_filter = eng::FilterMode::Linear;
  // Both cubes go into one pass as separate dispatches. Each lists its bindings in the same order,
  // the block, the map's cube, the target and the noise, which has to agree with the compute
  // shader.
  eng::ComputePassRef pass{"dynamic_sky", std::nullopt, {}};
  for (const SkyPass& p : group->passes)
    pass.dispatches.push_back(
        {kSkyComputeShader,
         {eng::ComputeBindingRef::uniform(bytes_of(p.params)),
          eng::ComputeBindingRef::texture(sky->map_skybox, classic), eng::ComputeBindingRef::storage_image(p.target),
          eng::ComputeBindingRef::texture(sky->noise)},
         sky_workgroups(p)});
  passes->passes.push_back(std::move(pass));
}

}  // namespace

// Tints the distance fog from the first light with shadows that isn't the view models' own. Unlike
// find_sun it has no fallback to a light without shadows, so the colour handed to fog_glow then
// stays black.
void sky_fog_glow(eng::World& world) {
  const auto* sky = world.try_resource<DynamicSky>();
  if (!sky) return;
  const auto* gate = world.try_resource<SkyGate>();
  // While the gate is settling the fogs keep the glow they have, unless TARNWICK_SKYFOGEARLY is
  // present.
  if (gate && gate->settling && !base::env_present("TARNWICK_SKYFOGEARLY")) return;
  glm::vec3 colour(0.0f);
  for (auto [e, light] : world.query<const eng::DirectionalLight>(eng::Without<player::ViewModelSun>{}))
    if (light.shadows_enabled) {
      colour = light.color;
      break;
    }
  const auto env = base::env_text("TARNWICK_SKYFOG");
  // The view passed here points into env, which must stay alive through the call.
  const glm::vec4 glow = fog_glow(env ? std::optional<std::string_view>(*env) : std::nullopt, sky->dynamic, colour);
  std::vector<eng::Entity> change;
  for (auto [e, fog] : world.query<const eng::DistanceFog>())
    if (fog.settings.directional_light_color != glow) change.push_back(e);
  for (eng::Entity e : change) {
    auto* fog = world.get_mut<eng::DistanceFog>(e);
    fog->settings.directional_light_color = glow;
    fog->settings.directional_light_exponent = 12.0f;
  }
}

// Rounds up to whole groups of 8 by 8 texels, with one layer of groups per face: width 512, 100
// rows and one face give 64, 13 and 1.
glm::uvec3 sky_workgroups(const SkyPass& pass) { return {(pass.width + 7) / 8, (pass.rows + 7) / 8, pass.faces}; }

// A fixed size other than 0 wins over the one the preset asks for.
std::uint32_t SkySize::face(const climate::ShowcasePreset* preset) const {
  return big ? big : wanted_face_size(preset);
}

void SkyPlugin::build(eng::App& app) {
  // The sky's parameters follow the climate's hour and weather.
  // The player's sky setting chooses the dynamic sky or the classic one.
  eng::needs<SkyPlugin, climate::ClimatePlugin, settings::SettingsRecordPlugin>(app);
  // A run without a renderer has no RenderAssets; the shaders are then left out, but the systems
  // are added all the same.
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>()) {
    assets->add_shader(kSkyVertexShader, sky_vertex_shader_source());
    assets->add_shader(kSkyShader, sky_shader_source());
    assets->add_shader(kSkyComputeShader, sky_compute_shader_source());
  }
  // The plugin's fields become resources here because setup_dynamic_sky and
  // prepare_sky_bind_groups read them without checking that they exist.
  app.insert_resource(SkySize{face_size});
  app.insert_resource(SkyWritePath{face_cameras});
  app.init_resource<SkyNoise>();
  // The sky's compute passes are queued before the clouds' pass.
  app.add_systems(eng::Extract, {prepare_sky_bind_groups, dispatch_sky})
      .chain()
      .before(nimbra::clouds::CloudSet::Dispatch)
      .after(eng::RenderSystems::Extract)
      .before(eng::RenderSystems::Render)
      .reads<atmos::sky::DynamicSky, atmos::sky::SkyWritePath>()
      .writes<atmos::sky::SkyBindGroup, eng::ComputePasses>();
  // The dynamic cube made for the map's sky cube, then its parameters for
  // the frame (and the cloud package's sky), then the cameras' skybox turned
  // to it, then the fog's glow.
  // The package's cloud noise is taken into the images in the input phase,
  // where it ran: before the match's simulation and the frame's
  // presentation, which write images too.
  app.configure_sets(eng::Update, {nimbra::clouds::CloudSet::Noise})
      .in_set(state::Step::World);
  // After the daylight, which sets the sun the sky is drawn by.
  app.add_systems(eng::Update, setup_dynamic_sky)
      .after(climate::ClimateSet::Climate)
      .after(daylight::DaylightOrder::UpdateDaylight)
      .in_set(state::Step::Sky)
      .reads<world::MapSkyCube, atmos::sky::SkySize, atmos::sky::SkyWritePath, atmos::climate::GenericClimateRow>()
      .writes<atmos::sky::DynamicSky, eng::Assets<eng::Image>, SkyNoise>();
  app.add_systems(eng::Update, update_sky_params)
      .after(setup_dynamic_sky)
      .after(climate::ClimateSet::Climate)
      .in_set(state::Step::Sky)
      .reads<atmos::climate::GenericClimateRow, atmos::climate::TimeOfDay, atmos::climate::Weather, eng::Time,
             atmos::MapFog, settings::Settings, splitscreen::LocalPlayerCount, tune::ShowcasePresetInForce>()
      .reads<eng::Camera, eng::CustomMaterial3d, eng::DirectionalLight, eng::Exposure, eng::GlobalTransform,
             eng::Skybox, atmos::sky::SkyFaceCamera, atmos::sky::SkyFaceQuad>()
      .writes<atmos::sky::DynamicSky, eng::Assets<eng::CustomMaterial>, nimbra::clouds::HostSky>();
  // Runs after the parameters so that a change of mode reaches the skyboxes in the same frame.
  app.add_systems(eng::Update, swap_skybox_image)
      .after(update_sky_params)
      .after(climate::ClimateSet::Climate)
      .in_set(state::Step::Sky)
      .reads<atmos::sky::DynamicSky>()
      .writes<eng::Skybox>();
  app.add_systems(eng::Update, sky_fog_glow)
      .after(swap_skybox_image)
      .after(climate::ClimateSet::Climate)
      .in_set(state::Step::Sky)
      .reads<atmos::sky::DynamicSky, atmos::sky::SkyGate, eng::DirectionalLight>()
      .writes<eng::DistanceFog>()
      .in_set(atmos::sky::SkyOrder::SkyFogGlow);
}

// True when the active preset is a generic one rather than the map's own row.
bool showcase_gate(const eng::World& world) {
  const climate::ShowcasePreset* preset = climate::climate_showcase_preset(world);
  // Preset numbers count from 1, with 0 for none, so number 3 reads kShowcasePresets[2]. A chosen
  // row that is on by default closes the gate, and so does TARNWICK_SHOWCASE with a text other
  // than "0".
  if (state::showcase_preset() != 0) {
    const climate::ShowcasePreset& row = climate::kShowcasePresets[state::showcase_preset() - 1];
    const auto env = base::env_text("TARNWICK_SHOWCASE");
    if (row.on_by_default || (env && *env != "0")) return false;
  }
  // A selector of 0 closes the gate even when a preset is active.
  if (climate::generic_selector(world) == 0) return false;
  return preset != nullptr;
}

}  // namespace atmos::sky
