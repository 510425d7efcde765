/*
 * Drives volumetric clouds from noise data to the picture on screen. A worker thread builds the
 * noise and sends it through a channel; once it has been turned into images, a per-frame update
 * can gather the camera, sky and noise into a ScreenClouds resource. That resource is the
 * hand-over point: the compute dispatch reads it to queue the march, while the fragment
 * alternative feeds the same data to offscreen cameras. The update must run after transforms are
 * propagated, because it builds its matrices from the camera's global transform, and the dispatch
 * sits between extraction and rendering. Removing the resource is what turns the march off.
 */
#include "nimbra/clouds/clouds.hpp"

#include <cmath>
#include <cstring>
#include <pthread.h>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "base/panic.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/blocks.hpp"
#include "engine/render/compute_world.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "nimbra/clouds/cloud_set.hpp"
#include "nimbra/tune.hpp"

namespace nimbra::clouds {

namespace {

// The noise worker, owned by the app: asked to stop (and joined) when the
// app goes, so a short-lived app does not leave it running.
struct CloudNoiseWorker {
  // The destructor of std::jthread requests a stop and then joins, so dropping the last owner
  // blocks until cloud_noise_thread returns.
  std::shared_ptr<std::jthread> thread;
};

// The per-system state of update_screen_clouds.
struct CloudsState {
  // Empty on the first frame and after any frame with the clouds off; reprojection then falls back
  // to the current matrix and reuse is refused.
  std::optional<glm::mat4> last_clip_from_world;
  // Counts frames on which the clouds are on; it is not reset when they go off, so the sequence
  // carries on where it stopped.
  std::uint32_t counter = 0;
  // The reduced size of the clouds images, not the size of the camera's target.
  glm::uvec2 last_size{0, 0};
  // Frames until the history holds a march since the images were made or
  // resized: none before. The compute pass copies each frame's output into
  // the history at once; the fragment path's new image is first drawn the
  // frame after.
  int fresh = 0;
  eng::Handle<eng::Image> black_cube;  // the background when the sky names none
  eng::Handle<eng::Image> cube_face;   // the cube march's 256 x 256 image
};

// The clock's elapsed seconds wrap so that a 32-bit float keeps its precision.
constexpr double kWrapSeconds = 3600.0;

// Polls without waiting: until the worker has sent its value, each call returns and leaves the
// receiver in place for the next frame. The lock covers the channel access alone, so the images
// are made after it is released.
void receive_cloud_noise(eng::World& world) {
  auto* rx = world.try_resource_mut<CloudNoiseReceiver>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  if (!rx || !images) return;
  std::optional<cloud_noise::CloudNoise> noise;
  {
    std::lock_guard lock(rx->state->mutex);
    if (!rx->state->rx) return;
    noise = rx->state->rx->try_recv();
    if (!noise) return;
    // The value comes once. With the receiver emptied, later calls leave at the check above, and
    // the images are not made a second time.
    rx->state->rx->close();
    rx->state->rx.reset();
  }
  CloudNoiseImages handles = noise_images(*images, std::move(*noise));
  world.commands().insert_resource(std::move(handles));
}

// Gives the full size of what the camera draws to, from the primary window or the target image.
// The caller divides by the height, so neither side may be zero.
glm::uvec2 target_size(const eng::World& world, const eng::Camera& cam) {
  glm::uvec2 size{0, 0};
  if (cam.target.window) {
    for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) size = w.size;
  } else if (const auto* images = world.try_resource<eng::Assets<eng::Image>>()) {
    if (const eng::Image* img = images->get(cam.target.image.asset)) size = {img->width, img->height};
  }
  // Both sides zero also covers a missing window or image. A single zero side is raised to 1
  // instead, so 1920 x 0 becomes 1920 x 1.
  if (size.x == 0 && size.y == 0) return {1280, 720};
  return glm::max(size, glm::uvec2(1));
}

// The fragment path's kind of image: a render target that a camera draws into, used for the output
// and history pair and for the cube face.
eng::Image clouds_image(glm::uvec2 size) {
  eng::Image img = eng::Image::hdr_target(size.x, size.y);
  img.sampler = eng::ImageSampler::linear_clamp();
  return img;
}

// The compute pass's clouds images: RGBA 16-bit float storage images, zero
// at first, sampled with linear filtering clamped to the edge.
eng::Image storage_clouds_image(glm::uvec2 size) {
  eng::Image img;
  img.format = eng::ImageFormat::Rgba16Float;
  img.width = size.x;
  img.height = size.y;
  img.storage = true;
  // Must come after format, width and height, which decide the byte count: at 8 bytes a pixel, 960
  // x 540 needs 4,147,200 bytes. Zero in alpha means no transmittance, so this content must not be
  // reused as if it were a marched frame.
  img.data.assign(img.expected_bytes(), 0);
  img.sampler = eng::ImageSampler::linear_clamp();
  img.sampler.mipmap_filter = eng::FilterMode::Linear;
  return img;
}

// Copies the object's raw memory, padding included, so T has to be trivially copyable and laid out
// exactly as the shader's uniform block.
template <class T>
std::vector<std::uint8_t> bytes_of(const T& value) {
  std::vector<std::uint8_t> out(sizeof value);
  std::memcpy(out.data(), &value, sizeof value);
  return out;
}

// Rebuilt whenever the images or the block change. The order of the textures is part of the
// agreement with the shader; cube_material takes it over unchanged.
eng::CustomMaterial march_material(const ScreenClouds& sc) {
  eng::CustomMaterial m;
  m.vertex_shader = kMarchVertexShader;
  m.fragment_shader = kCloudsShader;
  m.uniform_data = bytes_of(sc.params);
  m.textures = {sc.base, sc.detail, sc.curl, sc.history, sc.background};
  m.cull_mode = eng::CullMode::None;
  return m;
}

// Requires sc.cube to be set, since it is dereferenced unchecked; fragment_passes fills it before
// calling here.
eng::CustomMaterial cube_material(const ScreenClouds& sc) {
  eng::CustomMaterial m = march_material(sc);
  m.fragment_shader = kCloudsCubeShader;
  m.uniform_data = bytes_of(sc.cube->params);
  return m;
}

// Hides the quads and stops the cameras carrying the marker.
template <class Marker>
void hide_passes(eng::World& world) {
  // Entities are collected first and changed after the query has ended, so nothing is modified
  // while it is being walked. Those already hidden or stopped are left out, so calling this every
  // frame while the clouds are off writes nothing new.
  std::vector<eng::Entity> shown;
  for (auto [e, vis] : world.query<const eng::Visibility>(eng::With<Marker>{}))
    if (vis != eng::Visibility::Hidden) shown.push_back(e);
  for (eng::Entity e : shown) *world.get_mut<eng::Visibility>(e) = eng::Visibility::Hidden;
  std::vector<eng::Entity> cams;
  for (auto [e, cam] : world.query<const eng::Camera>(eng::With<Marker>{}))
    if (cam.is_active) cams.push_back(e);
  for (eng::Entity e : cams) world.get_mut<eng::Camera>(e)->is_active = false;
}

void hide_all(eng::World& world) {
  hide_passes<LayerQuad>(world);
  hide_passes<MarchPass>(world);
  hide_passes<CubePass>(world);
}

// Undoes the hiding done by hide_passes, but not the stopping of cameras: callers set is_active
// themselves. An entity without a Visibility is left alone.
void show(eng::World& world, eng::Entity e) {
  if (const auto* vis = world.get<eng::Visibility>(e); vis && *vis != eng::Visibility::Inherited)
    *world.get_mut<eng::Visibility>(e) = eng::Visibility::Inherited;
}

void fragment_passes(eng::World& world, CloudsState& st, ScreenClouds& sc, const HostSky* host, const OwnSkyCube* own,
                     const Quality& row);

// Decides whether the clouds are on, then prepares images, parameters and the layer quad, and
// publishes them as ScreenClouds at the very end. The order matters: the image roles are settled
// before the block is built, and the fragment passes need the finished block.
void update_screen_clouds(eng::World& world) {
  CloudsState& st = world.local<CloudsState>();
  const HostSky* host = world.try_resource<HostSky>();
  const OwnSkyCube* own = world.try_resource<OwnSkyCube>();
  const CloudNoiseImages* noise = world.try_resource<CloudNoiseImages>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::CustomMaterial>>();

  // Level 0 switches the clouds off for the package's own sky alone. A host sky decides through
  // its own flag, and the row is then taken from level 1.
  const int q0 = quality_level(nimbra_tune_get("clouds.quality", 2.0f));
  bool on = false;
  SkyValues sky;
  eng::Handle<eng::Image> background;
  // A host sky wins even when it is disabled; the own sky is not used as a fallback then.
  if (host) {
    on = host->enabled;
    sky = sky_values(*host);
    background = host->cloud_sky;
  } else if (own) {
    on = own->enabled && q0 != 0;
    sky = sky_values(*own);
    background = own->cloud_sky;
  }
  struct CameraSeen {
    eng::Entity entity;
    eng::Camera camera;
    glm::mat4 world_from_view;
    eng::PerspectiveProjection projection;
    float sky_brightness;
    std::uint64_t layers;
  };
  // The first marked camera is taken and any others are ignored. Its values are copied, so they
  // stay usable after the query. Without a sky box the brightness is 1000, and without render
  // layers the mask is 1.
  std::optional<CameraSeen> cam;
  for (auto [e, c, gt, proj, skybox, layers] :
       world.query<const eng::Camera, const eng::GlobalTransform, const eng::PerspectiveProjection,
                   const eng::Skybox*, const eng::RenderLayers*>(eng::With<AtmosCamera>{})) {
    cam = CameraSeen{e, c, gt.matrix, proj, skybox ? skybox->brightness : 1000.0f, layers ? layers->mask : 1u};
    break;
  }
  // Past this check the camera, noise and asset stores are known to exist, which is why the code
  // below dereferences them freely.
  if (!noise || !cam || !images || !meshes || !materials) on = false;

  if (!on) {
    // Dropping the resource makes dispatch_clouds return early. It also makes the next start take
    // the branch without a previous frame, which allocates a new pair of images.
    if (world.try_resource<ScreenClouds>()) world.remove_resource<ScreenClouds>();
    st.last_clip_from_world.reset();
    hide_all(world);
    return;
  }

  // Quality, size and the two clouds images (the one written last frame is
  // this frame's history).
  const Quality row = quality_row(q0 == 0 ? 1 : q0);
  const glm::uvec2 target = target_size(world, cam->camera);
  const float resolution = nimbra_tune_get("clouds.resolution", default_resolution(row, target.x));
  // Both the allocation and the block use this one size, which dispatch_clouds later compares with
  // the images.
  const glm::uvec2 size = clouds_size(target, resolution);
  // The compute pass keeps its two images in their roles (it copies the
  // output into the history); the fragment path's images take turns.
  const auto* path = world.try_resource<CloudMarchPath>();
  const bool fragment = path && path->fragment;
  const auto make_image = [&](glm::uvec2 at) { return fragment ? clouds_image(at) : storage_clouds_image(at); };
  const ScreenClouds* previous = world.try_resource<ScreenClouds>();
  eng::Handle<eng::Image> output, history;
  bool resized = false;
  if (!previous) {
    output = images->add(make_image(size));
    history = images->add(make_image(size));
    st.last_size = size;
    resized = true;
  } else if (fragment) {
    // Last frame's output becomes the history and the old history is drawn over. With images A and
    // B, the output goes A, B, A, B.
    output = previous->history;
    history = previous->output;
  } else {
    output = previous->output;
    history = previous->history;
  }
  // The images are replaced behind their existing handles, so comparing handles does not reveal a
  // resize; the resized flag carries that news to the layer quad.
  if (previous && size != st.last_size) {
    for (const auto* h : {&output, &history})
      if (eng::Image* img = images->get_mut(*h)) *img = make_image(size);
    st.last_size = size;
    resized = true;
  }

  // Matrices, frame number and the block.
  const glm::mat4 view_from_world = glm::inverse(cam->world_from_view);
  // Taken from the full target rather than the reduced size, whose rounding could shift the
  // projection against the camera's own view.
  const float aspect = static_cast<float>(target.x) / static_cast<float>(target.y);
  const glm::mat4 clip_from_world =
      eng::render::perspective_rh_zo(cam->projection.fov_y, aspect, cam->projection.near, cam->projection.far) *
      view_from_world;
  FrameInputs in;
  in.clip_from_world = clip_from_world;
  in.prev_clip_from_world = st.last_clip_from_world.value_or(clip_from_world);
  // After a new or resized pair, the compute path starts at 1: reuse is refused on that frame and
  // possible on the next. The fragment path starts at 2 and so refuses reuse for two frames. The
  // test must come before the countdown.
  if (resized) st.fresh = fragment ? 2 : 1;
  in.reuse = st.last_clip_from_world.has_value() && st.fresh == 0;
  if (st.fresh > 0) --st.fresh;
  // Stored after prev_clip_from_world has been read; the other way round, each frame would be
  // reprojected onto itself.
  st.last_clip_from_world = clip_from_world;
  in.camera_position = glm::vec3(cam->world_from_view[3]);
  // The increment happens here, so the cube face chosen below uses the next number: frame 0
  // marches face 1, frame 5 face 0. Both march paths use the same rule.
  in.frame = st.counter++;
  in.size = size;
  const auto* time = world.try_resource<eng::Time>();
  // For example, 3725 seconds becomes 125. The remainder is taken in double precision and narrowed
  // afterwards. Without a Time resource the clouds stand still at 0.
  in.elapsed = time ? static_cast<float>(std::fmod(time->elapsed_secs_f64(), kWrapSeconds)) : 0.0f;
  const CloudTunables tunables = read_cloud_tunables();

  if (!background.valid()) {
    // Made once and kept in the system's state, so the march has a cube to sample even when the
    // sky supplies no valid one.
    if (!st.black_cube.valid()) {
      const std::array<glm::u8vec4, 6> black{};
      st.black_cube = images->add(eng::Image::solid_cube(1, black, eng::ImageFormat::Rgba8Unorm));
    }
    background = st.black_cube;
  }
  ScreenClouds sc;
  sc.params = screen_params(in, sky, tunables, row);
  sc.base = noise->base;
  sc.detail = noise->detail;
  sc.curl = noise->curl;
  sc.output = output;
  sc.history = history;
  sc.background = background;

  // The compute pass (dispatch_clouds) marches from this resource; the
  // fragment path's cameras are made and kept here.
  if (fragment) fragment_passes(world, st, sc, host, own, row);
  else if (!host && own && own->cube.valid())
    sc.cube = CubeWork{own->cube, cube_params(sc.params, row, st.counter % 6)};

  // The layer quad, 50 km ahead along the view, showing this frame's output.
  const float brightness = cam->sky_brightness;
  // The camera looks along its negative z axis, hence the minus sign; column 3 of the same matrix
  // is its position.
  const glm::vec3 forward = -glm::normalize(glm::vec3(cam->world_from_view[2]));
  const glm::vec3 at = glm::vec3(cam->world_from_view[3]) + 50000.0f * forward;
  std::optional<eng::Entity> quad;
  for (auto [e] : world.query<>(eng::With<LayerQuad>{})) {
    quad = e;
    break;
  }
  // Holds what the quad's material depends on, and is stored on the quad so that the next frame
  // can tell whether anything changed.
  const CloudLayer layer{{brightness, 0, 0, 0}, output};
  if (!quad) {
    const auto mesh = meshes->add(eng::Mesh::quad(2, 2));
    world.spawn(LayerQuad{}, layer, eng::Mesh3d{mesh}, eng::CustomMaterial3d{materials->add(layer_material(layer))},
                eng::Transform::from_translation(at), eng::RenderLayers{cam->layers}, eng::NoFrustumCulling{},
                eng::NotShadowCaster{}, eng::Name{"atmos clouds"});
  } else {
    // Moved each frame so that the quad stays ahead of the camera as it travels and turns.
    world.get_mut<eng::Transform>(*quad)->translation = at;
    show(world, *quad);
    // The material follows the clouds image (made anew, resized, or the
    // fragment path's turn) and the sky box's brightness.
    const CloudLayer* was = world.get<CloudLayer>(*quad);
    // On the compute path the output handle stays the same, so the material is rewritten on a
    // resize or a brightness change. On the fragment path the output alternates, so it is
    // rewritten every frame.
    if (resized || !was || was->look != layer.look || !(was->clouds == layer.clouds)) {
      *world.get_mut<CloudLayer>(*quad) = layer;
      if (const auto* handle = world.get<eng::CustomMaterial3d>(*quad))
        if (eng::CustomMaterial* m = materials->get_mut(handle->material)) *m = layer_material(layer);
    }
  }
  // Replaces last frame's resource, whose output and history handles were copied out earlier; the
  // next call finds this one as its previous frame.
  world.insert_resource(std::move(sc));
}

// The fragment path: the march pass's camera draws into this frame's output;
// with the package's own sky a face camera marches one cube face a frame
// into a face image that is copied into the cube.
void fragment_passes(eng::World& world, CloudsState& st, ScreenClouds& sc, const HostSky* host, const OwnSkyCube* own,
                     const Quality& row) {
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::CustomMaterial>>();
  const eng::Handle<eng::Image> output = sc.output;
  std::optional<eng::Entity> march_cam, march_quad;
  // The camera and the quad share one marker and are told apart by the component each query asks
  // for.
  for (auto [e, c] : world.query<const eng::Camera>(eng::With<MarchPass>{})) march_cam = e;
  for (auto [e, m] : world.query<const eng::CustomMaterial3d>(eng::With<MarchPass>{})) march_quad = e;
  if (!march_cam || !march_quad) {
    eng::Camera c;
    c.order = -1000;
    c.target = eng::RenderTarget::to_image(output);
    // Black with alpha 1 means no cloud light and full transmittance, so a pixel the march leaves
    // untouched reads as clear sky.
    c.clear_color = eng::ClearColorConfig::custom({0, 0, 0, 1});
    c.hdr = true;
    world.spawn(c, eng::Transform{}, eng::Exposure::from_multiplier(1.0f), eng::RenderLayers::layer(kMarchLayer),
                MarchPass{}, eng::Name{"atmos clouds march"});
    const auto mesh = meshes->add(eng::Mesh::quad(2, 2));
    world.spawn(eng::Mesh3d{mesh}, eng::CustomMaterial3d{materials->add(march_material(sc))}, eng::Transform{},
                eng::RenderLayers::layer(kMarchLayer), eng::NoFrustumCulling{}, eng::NotShadowCaster{}, MarchPass{});
  } else {
    eng::Camera* c = world.get_mut<eng::Camera>(*march_cam);
    // Has to be set again each frame because the output alternates between two images. The face
    // camera below keeps one image and needs no such update.
    c->target = eng::RenderTarget::to_image(output);
    c->is_active = true;
    show(world, *march_cam);
    show(world, *march_quad);
    if (eng::CustomMaterial* m = materials->get_mut(world.get<eng::CustomMaterial3d>(*march_quad)->material))
      *m = march_material(sc);
  }

  // The cube march: with the package's own sky (and no host sky), one face
  // of its second cube a frame, drawn into a face image and copied in.
  if (!host && own && own->cube.valid()) {
    const std::uint32_t face = st.counter % 6;
    // Set before cube_material is called, which reads it. The face number here and the one in the
    // copy component must agree, or the march would land in the wrong side of the cube.
    sc.cube = CubeWork{own->cube, cube_params(sc.params, row, face)};
    // Kept in the system's state, so the face image survives the clouds being switched off and on.
    if (!st.cube_face.valid()) st.cube_face = images->add(clouds_image({kCubeFaceSize, kCubeFaceSize}));
    std::optional<eng::Entity> cube_cam, cube_quad;
    for (auto [e, c] : world.query<const eng::Camera>(eng::With<CubePass>{})) cube_cam = e;
    for (auto [e, m] : world.query<const eng::CustomMaterial3d>(eng::With<CubePass>{})) cube_quad = e;
    const eng::CubeFaceCopy copy{own->cube, face};
    if (!cube_cam || !cube_quad) {
      eng::Camera c;
      c.order = -999;
      c.target = eng::RenderTarget::to_image(st.cube_face);
      c.clear_color = eng::ClearColorConfig::custom({0, 0, 0, 1});
      c.hdr = true;
      world.spawn(c, eng::Transform{}, eng::Exposure::from_multiplier(1.0f), eng::RenderLayers::layer(kCubeLayer),
                  eng::ShadowCascadeLimit{0}, copy, CubePass{}, eng::Name{"atmos clouds cube"});
      const auto mesh = meshes->add(eng::Mesh::quad(2, 2));
      world.spawn(eng::Mesh3d{mesh}, eng::CustomMaterial3d{materials->add(cube_material(sc))}, eng::Transform{},
                  eng::RenderLayers::layer(kCubeLayer), eng::NoFrustumCulling{}, eng::NotShadowCaster{}, CubePass{});
    } else {
      world.get_mut<eng::Camera>(*cube_cam)->is_active = true;
      *world.get_mut<eng::CubeFaceCopy>(*cube_cam) = copy;
      show(world, *cube_cam);
      show(world, *cube_quad);
      if (eng::CustomMaterial* m = materials->get_mut(world.get<eng::CustomMaterial3d>(*cube_quad)->material))
        *m = cube_material(sc);
    }
  } else {
    // Reached when a host sky appears or the own cube is not valid; otherwise the face camera
    // would go on drawing with its last material.
    hide_passes<CubePass>(world);
  }
}

eng::ImageSampler repeat_sampler() { return eng::ImageSampler{}; }  // "atmos_clouds_repeat"

// For the history and the background, where wrapping round at an edge would bring in pixels from
// the opposite side.
eng::ImageSampler clamp_sampler() {  // "atmos_clouds_clamp"
  eng::ImageSampler s = eng::ImageSampler::linear_clamp();
  s.mipmap_filter = eng::FilterMode::Linear;
  return s;
}

// Render world: one compute pass in the span "atmos_clouds", before the
// cameras draw: the screen march, one cube face when there is cube work,
// then this frame's output copied into the history for the next frame.
void dispatch_clouds(eng::World& world) {
  const auto* sc = world.try_resource<ScreenClouds>();
  const auto* path = world.try_resource<CloudMarchPath>();
  const auto* images = world.try_resource<eng::Assets<eng::Image>>();
  auto* passes = world.try_resource_mut<eng::ComputePasses>();
  if (!sc || !images || !passes || (path && path->fragment)) return;
  // Right after a resize the images must already have the size the block names.
  const glm::uvec2 size(static_cast<std::uint32_t>(sc->params.size.x), static_cast<std::uint32_t>(sc->params.size.y));
  for (const eng::Handle<eng::Image>* h : {&sc->output, &sc->history}) {
    const eng::Image* img = images->get(*h);
    if (!img || img->width != size.x || img->height != size.y || img->layers != 1) return;
  }
  const auto noise = [&](const eng::Handle<eng::Image>& h) {
    return eng::ComputeBindingRef::texture(h, repeat_sampler());
  };
  // The last entry pairs the output with the history as source and destination of the copy. The
  // march samples the history, so the copy has to follow it.
  eng::ComputePassRef pass{kCloudsSpan, std::nullopt, {}, {{sc->output, sc->history}}};
  pass.dispatches.push_back({kCloudsComputeShader,
                             {eng::ComputeBindingRef::uniform(bytes_of(sc->params)), noise(sc->base), noise(sc->detail),
                              noise(sc->curl), eng::ComputeBindingRef::texture(sc->history, clamp_sampler()),
                              eng::ComputeBindingRef::texture(sc->background, clamp_sampler()),
                              eng::ComputeBindingRef::storage_image(sc->output)},
                             cloud_workgroups(size)});
  if (sc->cube) {
    // An unsuitable cube drops the face alone; the screen march is still queued. Unlike the screen
    // march, the face march binds no history and so computes its pixels without reuse.
    const eng::Image* cube = images->get(sc->cube->target);
    if (cube && cube->storage && cube->layers == 6 && cube->width == kCubeFaceSize && cube->height == kCubeFaceSize)
      pass.dispatches.push_back(
          {kCloudsCubeComputeShader,
           {eng::ComputeBindingRef::uniform(bytes_of(sc->cube->params)), noise(sc->base), noise(sc->detail),
            noise(sc->curl), eng::ComputeBindingRef::texture(sc->background, clamp_sampler()),
            eng::ComputeBindingRef::storage_image(sc->cube->target)},
           cloud_workgroups({kCubeFaceSize, kCubeFaceSize})});
  }
  passes->passes.push_back(std::move(pass));
}

}  // namespace

// Rounds up so that a partial tile at the edge is still covered: 960 x 540 gives 120 x 68, the
// last row reaching past the image. A 256 x 256 face gives 32 x 32.
glm::uvec3 cloud_workgroups(glm::uvec2 size) { return {(size.x + 7) / 8, (size.y + 7) / 8, 1}; }

// Returns the SkyValues base part; the host's cube handles and its enabled flag are left behind.
SkyValues sky_values(const HostSky& s) { return s; }

SkyValues sky_values(const OwnSkyCube& s) {
  // Tops of 1000 give 0.5, and 2000 or more give 1. NaN is tested first because std::clamp would
  // let it through into the shader's values.
  const float storm = std::isnan(s.tops) ? 0.0f : std::clamp(s.tops / 2000.0f, 0.0f, 1.0f);
  SkyValues v;
  // Assigns the shared base part in one go; storm and fog are then derived separately. Fog is a
  // yes or no here, and exactly 0.5 counts as no.
  static_cast<SkyLook&>(v) = s;
  v.storm = storm;
  v.fog = s.fog > 0.5f;
  return v;
}

// Used both when the quad is spawned and when its CloudLayer changes, so the two cases cannot
// drift apart.
eng::CustomMaterial layer_material(const CloudLayer& layer) {
  eng::CustomMaterial m;
  m.vertex_shader = kLayerVertexShader;
  m.fragment_shader = kLayerShader;
  m.uniform_data = bytes_of(layer.look);
  m.textures = {layer.clouds};
  m.alpha_mode = eng::AlphaMode{eng::AlphaModeKind::Premultiplied};
  m.cull_mode = eng::CullMode::None;
  return m;
}

// Takes the noise by value and moves the pixel data out of it, so the volumes are not copied again
// here.
CloudNoiseImages noise_images(eng::Assets<eng::Image>& images, cloud_noise::CloudNoise noise) {
  const auto make = [&](cloud_noise::NoiseVolume& v) {
    eng::Image img;
    img.format = eng::ImageFormat::Rgba8Unorm;
    img.width = v.size;
    img.height = v.size;
    // A depth of 0 or 1 gives a flat image; 2 or more gives a volume.
    img.depth = v.depth >= 2 ? v.depth : 1;
    img.data = std::move(v.data);
    img.sampler = eng::ImageSampler{};  // repeating, linear
    // Checked before the image is stored: data that does not match the dimensions stops the
    // program instead of reaching the renderer.
    if (!img.validate()) base::panic("clouds: a noise texture has the wrong size");
    return images.add(std::move(img));
  };
  CloudNoiseImages out;
  out.base = make(noise.base);
  out.detail = make(noise.detail);
  out.curl = make(noise.curl);
  return out;
}

void CloudsPlugin::build(eng::App& app) {
  // An app without RenderAssets skips the shaders, while the resources and systems below are still
  // added.
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>()) {
    assets->add_shader(kCloudsComputeShader, clouds_compute_shader_source());
    assets->add_shader(kCloudsCubeComputeShader, clouds_cube_compute_shader_source());
    assets->add_shader(kCloudsShader, clouds_shader_source());
    assets->add_shader(kCloudsCubeShader, clouds_cube_shader_source());
    assets->add_shader(kMarchVertexShader, march_vertex_shader_source());
    assets->add_shader(kLayerVertexShader, layer_vertex_shader_source());
    assets->add_shader(kLayerShader, layer_shader_source());
  }
  // Inserted even when no worker is started. Its channel is then empty, receive_cloud_noise
  // returns at once, and the clouds stay off until CloudNoiseImages comes from elsewhere.
  CloudNoiseReceiver receiver;
  if (noise_worker) {
    eng::Channel<cloud_noise::CloudNoise> channel;
    receiver.state->rx = channel;
    // The thread holds its own copies of the channel and the cache path, so it does not depend on
    // the plugin outliving it.
    auto thread = std::make_shared<std::jthread>([channel, cache = noise_cache](std::stop_token stop) {
      // Linux allows 15 characters plus the terminator and rejects longer names, so the name is
      // cut to "atmos cloud noi".
      pthread_setname_np(pthread_self(), std::string("atmos cloud noise").substr(0, 15).c_str());
      cloud_noise::cloud_noise_thread(channel, cache, stop);
    });
    app.insert_resource(CloudNoiseWorker{std::move(thread)});
  }
  app.insert_resource(std::move(receiver));
  app.insert_resource(CloudMarchPath{fragment_march});
  // Must come after extraction and before rendering, so that the march is in the list when the
  // frame's passes are run and the layer quad shows this frame's clouds.
  app.add_systems(eng::Extract, dispatch_clouds)
      .in_set(CloudSet::Dispatch)
      .after(eng::RenderSystems::Extract)
      .before(eng::RenderSystems::Render)
      .reads<ScreenClouds, CloudMarchPath, eng::Assets<eng::Image>>()
      .writes<eng::ComputePasses>();
  app.add_systems(eng::Update, receive_cloud_noise)
      .in_set(CloudSet::Noise)
      .writes<CloudNoiseReceiver, CloudNoiseImages, eng::Assets<eng::Image>>();
  // It spawns the layer quad once (every component written) and moves it
  // and its material each frame.
  app.add_systems(eng::PostUpdate, update_screen_clouds)
      .in_set(CloudSet::Screen)
      .after(eng::TransformSystems::Propagate)
      .after(eng::VisibilitySystems::Propagate)
      .reads<HostSky, OwnSkyCube, CloudNoiseImages, CloudMarchPath, eng::Time, eng::Skybox, eng::Camera,
             eng::PerspectiveProjection>()
      .writes<ScreenClouds, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::CustomMaterial>>()
      .writes<LayerQuad, CloudLayer, eng::Transform, eng::Visibility>()
          .inserts<eng::Mesh3d, eng::CustomMaterial3d, eng::GlobalTransform, eng::InheritedVisibility, eng::RenderLayers, eng::NoFrustumCulling, eng::NotShadowCaster, eng::Name>();
}

}  // namespace nimbra::clouds
