#include "nimbra/ssr/ssr.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "nimbra/tune.hpp"

namespace nimbra::ssr {

namespace {

// Process-wide: the history image (set once), the host's override, the
// ready flag and whether the off notice was logged.
struct Shared {
  std::mutex slot_mutex;
  std::optional<eng::Handle<eng::Image>> history;
  std::optional<eng::Handle<eng::Image>> depth;
  std::shared_mutex override_mutex;
  std::optional<eng::Handle<eng::Image>> source_override;
  std::atomic<bool> ready{false};
  std::atomic<bool> off_noticed{false};
};
Shared& shared() {
  static Shared* s = new Shared;  // never destroyed: handles may outlive every app
  return *s;
}

std::optional<eng::Handle<eng::Image>> history_slot() {
  std::lock_guard lock(shared().slot_mutex);
  return shared().history;
}
std::optional<eng::Handle<eng::Image>> depth_slot() {
  std::lock_guard lock(shared().slot_mutex);
  return shared().depth;
}
bool override_set() {
  std::shared_lock lock(shared().override_mutex);
  return shared().source_override.has_value();
}

glm::uvec2 camera_target_size(const eng::World& world, const eng::Camera& cam) {
  glm::uvec2 size{0, 0};
  if (cam.target.window) {
    for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) size = w.size;
  } else if (const auto* images = world.try_resource<eng::Assets<eng::Image>>()) {
    if (const eng::Image* img = images->get(cam.target.image.asset)) size = {img->width, img->height};
  }
  return size;
}

// Whether this app's cameras were ever given SsrSource: until then no
// camera has one, and the history follows none.
struct SsrMarked {
  bool given = false;
};

void ssr_camera_setup(eng::World& world) {
  if (nimbra_tune_get("ssr.enabled", 1.0f) < 0.5f) return;
  const auto history = history_slot();
  const bool overridden = override_set();
  std::vector<eng::Entity> cams;
  for (auto [e] : world.query<>(eng::With<AtmosCamera>{}, eng::With<eng::Camera>{})) cams.push_back(e);
  for (eng::Entity e : cams) {
    if (overridden) {
      if (world.resource<SsrMarked>().given && world.has<SsrSource>(e)) world.remove<SsrSource>(e);
      // Only the package's own copy goes: a host copying the camera into
      // the image it hands over keeps its copy.
      const eng::LitColorCopy* copy = world.get<eng::LitColorCopy>(e);
      if (copy && history && copy->target.asset.id() == history->id()) world.remove<eng::LitColorCopy>(e);
    } else if (!world.has<SsrSource>(e)) {
      world.insert(e, SsrSource{});
      if (history) world.insert(e, eng::LitColorCopy{*history});
      world.resource_mut<SsrMarked>().given = true;
    }
    // The reflections march the depth the prepass writes beside the motion.
    if (!world.has<eng::DepthPrepass>(e)) world.insert(e, eng::DepthPrepass{});
  }
}

// Every package camera with a depth prepass writes its depth (the motion
// target's z) into the shared depth image, so that materials can read the
// scene behind them. A motion prepass another feature added without a
// target of its own is pointed at the image too.
void ssr_scene_depth(eng::World& world) {
  const auto depth = depth_slot();
  if (!depth) return;
  std::vector<eng::Entity> missing, untargeted;
  for (auto [e, motion] : world.query<const eng::MotionVectorPrepass*>(eng::With<AtmosCamera>{}, eng::With<eng::Camera>{},
                                                                       eng::With<eng::DepthPrepass>{})) {
    if (!motion) missing.push_back(e);
    else if (!motion->target.valid()) untargeted.push_back(e);
  }
  for (eng::Entity e : missing) world.insert(e, eng::MotionVectorPrepass{*depth});
  for (eng::Entity e : untargeted) world.get_mut<eng::MotionVectorPrepass>(e)->target = *depth;
}

// The history follows the first SsrSource camera, the depth image the
// first camera whose prepass writes into it.
void ssr_fit_history(eng::World& world) {
  const auto history = history_slot();
  const auto depth = depth_slot();
  if (!history) return;
  std::optional<glm::uvec2> history_size, depth_size;
  if (world.resource<SsrMarked>().given)
    for (auto [e, cam] : world.query<const eng::Camera>(eng::With<SsrSource>{})) {
      const glm::uvec2 s = camera_target_size(world, cam);
      if (s.x > 0 || s.y > 0) history_size = glm::max(s, glm::uvec2(1));
      break;
    }
  if (depth)
    for (auto [e, cam, motion] : world.query<const eng::Camera, const eng::MotionVectorPrepass>()) {
      if (motion.target.asset.id() != depth->id()) continue;
      const glm::uvec2 s = camera_target_size(world, cam);
      if (s.x > 0 || s.y > 0) depth_size = glm::max(s, glm::uvec2(1));
      break;
    }
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  if (!images) return;
  const auto fit = [&](const eng::Handle<eng::Image>& h, std::optional<glm::uvec2> size) {
    const eng::Image* img = images->get(h);
    if (!size || !img ||
        (img->width == size->x && img->height == size->y && img->depth == 1 &&
         img->format == eng::ImageFormat::Rgba16Float))
      return;
    *images->get_mut(h) = eng::Image::hdr_target(size->x, size->y);
  };
  fit(*history, history_size);
  if (depth) fit(*depth, depth_size);
}

// The copy itself is the renderer's (the lit colour copy of each SsrSource
// camera, taken before its effects); here the ready flag follows whether it
// can take place: the history of the camera's size, on a renderer.
void ssr_copy_history(eng::World& world) {
  const auto history = history_slot();
  if (!history || !world.try_resource<eng::RenderStats>() || !world.resource<SsrMarked>().given) return;
  const auto* images = world.try_resource<eng::Assets<eng::Image>>();
  const eng::Image* img = images ? images->get(*history) : nullptr;
  if (!img) return;
  for (auto [e, cam] : world.query<const eng::Camera>(eng::With<SsrSource>{}, eng::With<eng::LitColorCopy>{})) {
    const glm::uvec2 s = camera_target_size(world, cam);
    if (s.x == img->width && s.y == img->height && img->render_target) {
      if (!shared().ready.exchange(true))
        eng::log::info("nimbra: screen-space reflections on ({}x{}, Rgba16Float)", img->width, img->height);
    } else {
      if (!shared().off_noticed.exchange(true))
        eng::log::warn(
            "nimbra: screen-space reflections off: the camera's image ({}x{}, {}) and the copy ({}x{}, Rgba16Float) "
            "differ; they match next frame if the camera just changed",
            s.x, s.y, cam.hdr ? "Rgba16Float" : "Rgba8UnormSrgb", img->width, img->height);
      shared().ready = false;
    }
    break;
  }
}

}  // namespace

glm::vec4 ssr_params() {
  const bool on = nimbra_tune_get("ssr.enabled", 1.0f) >= 0.5f;
  const auto clamped = [](float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); };
  const float strength = on ? clamped(nimbra_tune_get("ssr.strength", 1.0f), 0.0f, 2.0f) : 0.0f;
  const float roughness = clamped(nimbra_tune_get("ssr.roughness", 0.45f), 0.02f, 1.0f);
  const float reach = clamped(nimbra_tune_get("ssr.distance", 30.0f), 2.0f, 200.0f);
  const float image = override_set() || shared().ready.load() ? 1.0f : 0.0f;
  return {strength, roughness, reach, image};
}

eng::Handle<eng::Image> ssr_history_texture() {
  {
    std::shared_lock lock(shared().override_mutex);
    if (shared().source_override) return *shared().source_override;
  }
  return history_slot().value_or(eng::Handle<eng::Image>{});
}

eng::Handle<eng::Image> ssr_depth_texture() { return depth_slot().value_or(eng::Handle<eng::Image>{}); }

void set_ssr_source(std::optional<eng::Handle<eng::Image>> image) {
  std::unique_lock lock(shared().override_mutex);
  shared().source_override = std::move(image);
}

bool ssr_ready() { return shared().ready.load(); }

void SsrPlugin::build(eng::App& app) {
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>())
    assets->add_shader(kSsrShader, ssr_shader_source());
  // One app at a time uses the slot: handles of an app built earlier in the
  // process would name other images of this app's store.
  if (auto* images = app.world().try_resource_mut<eng::Assets<eng::Image>>()) {
    std::lock_guard lock(shared().slot_mutex);
    shared().history = images->add(eng::Image::hdr_target(1280, 720));
    shared().depth = images->add(eng::Image::hdr_target(1280, 720));
    shared().ready = false;
  }
  app.init_resource<SsrMarked>();
  app.add_systems(eng::Update, {ssr_camera_setup, ssr_scene_depth, ssr_fit_history})
      .chain()
      .in_set(SsrSet::Cameras)
      .after(LookSet::Host)
      .reads<AtmosCamera, eng::Camera, eng::Window, eng::PrimaryWindow>()
      .writes<SsrSource, SsrMarked, eng::LitColorCopy, eng::DepthPrepass, eng::MotionVectorPrepass,
              eng::Assets<eng::Image>>();
  app.add_systems(eng::Last, ssr_copy_history)
      .in_set(SsrSet::Copy)
      .after(eng::AssetSystems::Events)
      .after(eng::WindowSystems::Apply)
      .reads<eng::RenderStats, eng::Assets<eng::Image>, eng::Camera, SsrSource, SsrMarked, eng::LitColorCopy, eng::Window,
             eng::PrimaryWindow>();
}

}  // namespace nimbra::ssr
