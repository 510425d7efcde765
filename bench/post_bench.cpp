// The camera effect chain at 1280x720: a lit scene of boxes under a
// shadowed sun drawn with no effects beside the same scene with every
// effect on, with volumetric fog alone (one fog volume around the scene, the
// sun scattering through its shadow maps) and with 4-sample multisampling
// alone. Reports the
// renderer's own CPU time per frame (recording and submission), the frame
// time with the GPU work waited for, and, for the full chain, the driver's
// time per pass from the GPU timing spans ("gpu_ms/<span>"). Then the
// world upscaled into the gun camera's frame from a separate low-resolution
// image beside the substitute it replaces (the world camera's own upscale).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/renderer.hpp"

namespace {

using namespace eng;
using namespace eng::render;

Renderer* shared_renderer() {
  static std::unique_ptr<Renderer> r = [] {
    auto made = Renderer::create({});
    if (!made) {
      std::fprintf(stderr, "post_bench: %s\n", made.error().to_string().c_str());
      return std::unique_ptr<Renderer>();
    }
    return std::move(*made);
  }();
  return r.get();
}

PostEffects full_chain() {
  PostEffects p;
  p.tonemapping = Tonemapping::AgX;
  ColorGrading g;
  g.global.post_saturation = 0.85f;
  g.midtones.contrast = 1.12f;
  p.color_grading = g;
  p.deband_dither = DebandDither::Enabled;
  p.bloom = Bloom{};
  p.auto_exposure = AutoExposure{};
  p.fxaa = Fxaa{};
  p.cas = ContrastAdaptiveSharpening{};
  p.depth_of_field = DepthOfField{};
  p.motion_blur = MotionBlur{};
  p.chromatic_aberration = ChromaticAberration{};
  p.vignette = Vignette{};
  p.lens_distortion = LensDistortion{};
  p.film_grain = FilmGrain{};
  p.smaa = Smaa{};
  p.taa = TemporalAntiAliasing{};
  p.ssao = ScreenSpaceAmbientOcclusion{};
  p.render_scale = RenderScale{0.75f};
  return p;
}

// What both cases draw: a 1280x720 target, a box mesh and its material on
// the shared renderer, a 10 x 10 grid of boxes on layer 1 and a shadowed
// sun; and the timing of a case's frame. What it made goes when it does.
class PostScene {
 public:
  explicit PostScene(benchmark::State& state) : r_(shared_renderer()) {
    if (r_ == nullptr) {
      state.SkipWithError("no Vulkan device");
      return;
    }
    target = *r_->create_render_target(1280, 720);
    box_ = *r_->create_mesh(Mesh::cuboid(1, 1, 1));
    StandardMaterialDesc d;
    d.params.base_color = {0.6f, 0.5f, 0.4f, 1};
    material_ = *r_->create_material(d);
  }
  PostScene(const PostScene&) = delete;
  PostScene& operator=(const PostScene&) = delete;
  ~PostScene() {
    if (r_ == nullptr) return;
    r_->set_gpu_timing(false);
    r_->destroy_material(material_);
    r_->destroy_mesh(box_);
    r_->destroy_image(target);
  }

  bool ready() const { return r_ != nullptr; }
  Renderer& renderer() const { return *r_; }

  void add_boxes(Frame& frame) const {
    for (int i = 0; i < 100; ++i) {
      glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(float(i % 10) * 1.6f - 8, 0, float(i / 10) * -1.6f));
      add_box(frame, glm::scale(m, glm::vec3(0.8f)), 1);
    }
  }
  // A box scaled and placed by `world_from_local` on the given layers.
  void add_box(Frame& frame, const glm::mat4& world_from_local, std::uint64_t layers) const {
    frame.draws.push_back({.mesh = box_,
                           .material = material_,
                           .world_from_local = world_from_local,
                           .render_layers = layers,
                           .previous_world_from_local = std::nullopt,
                           .visible_range = std::nullopt});
  }
  static LightData sun() {
    LightData sun;
    sun.kind = LightKind::Directional;
    sun.direction = glm::normalize(glm::vec3(-1, -2, -1));
    sun.intensity = 3.0f;
    sun.shadows = true;
    return sun;
  }

  // Renders the frame for the benchmark's iterations after three untimed
  // frames (pipelines and images are made on the first ones) and reports the
  // renderer's CPU time per frame and, with GPU timing, the driver's time per
  // span.
  void measure(benchmark::State& state, const Frame& frame, bool gpu_timing) {
    r_->set_gpu_timing(gpu_timing);
    for (int i = 0; i < 3; ++i) {
      if (auto ok = r_->render(frame); !ok) {
        state.SkipWithError(ok.error().to_string().c_str());
        return;
      }
      r_->wait_idle();
    }
    double record = 0;
    std::map<std::string, double> gpu;
    std::int64_t timed = 0;
    for (auto _ : state) {
      if (auto ok = r_->render(frame); !ok) {
        state.SkipWithError(ok.error().to_string().c_str());
        break;
      }
      record += r_->stats().record_seconds;
      r_->wait_idle();
      // The spans of the frame just finished show after the next render's wait.
      if (!r_->stats().gpu_spans.empty()) {
        for (const GpuSpan& s : r_->stats().gpu_spans) gpu[s.name] += s.milliseconds;
        ++timed;
      }
    }
    const double n = state.iterations() ? double(state.iterations()) : 1.0;
    state.counters["renderer_cpu_ms"] = 1000.0 * record / n;
    for (const auto& [name, ms] : gpu)
      if (timed > 0) state.counters["gpu_ms/" + name] = ms / double(timed);
  }

  ImageId target{};

 private:
  Renderer* r_;
  MeshId box_{};
  MaterialId material_{};
};

void BM_PostChain(benchmark::State& state) {
  PostScene scene(state);
  if (!scene.ready()) return;
  const int mode = int(state.range(0));
  const bool effects = mode != 0;
  Frame frame;
  CameraView cam;
  cam.window_target = false;
  cam.target_image = scene.target;
  cam.clear_color = glm::vec4(0.1f, 0.1f, 0.1f, 1);
  cam.hdr = true;
  cam.world_from_view = glm::inverse(glm::lookAt(glm::vec3(0, 8, 20), glm::vec3(0), glm::vec3(0, 1, 0)));
  if (mode == 1) cam.post = full_chain();
  if (mode == 2) cam.post.volumetric_fog = VolumetricFog{};
  if (mode == 3) cam.msaa_samples = 4;
  frame.cameras.push_back(cam);
  FogVolumeView air;
  air.world_from_local = glm::scale(glm::mat4(1), glm::vec3(40, 20, 40));
  air.settings.density_factor = 0.05f;
  frame.fog_volumes.push_back(air);
  scene.add_boxes(frame);
  LightData sun = PostScene::sun();
  sun.volumetric = true;
  frame.lights.push_back(sun);
  frame.ambient_brightness = 0.1f;
  scene.measure(state, frame, effects);
}

// 0: no effects; 1: the full chain; 2: volumetric fog; 3: 4-sample multisampling.
BENCHMARK(BM_PostChain)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The world at two thirds of a 1280x720 frame with the gun drawn over it at
// full size, two ways: 0, the world camera draws the top-left share of the
// frame and upscales it in its own effects, the gun camera drawing over
// that (the substitute); 1, the world camera draws a separate 853x480 HDR
// image and the gun camera fills its frame from it before drawing the gun.
void BM_UpscaleFrom(benchmark::State& state) {
  PostScene scene(state);
  if (!scene.ready()) return;
  Renderer* r = &scene.renderer();
  const bool separate = state.range(0) != 0;
  constexpr float kShare = 2.0f / 3.0f;
  ImageId low = *r->create_hdr_render_target(853, 480);
  Frame frame;
  CameraView world;
  world.window_target = false;
  world.target_image = separate ? low : scene.target;
  world.clear_color = glm::vec4(0.1f, 0.1f, 0.1f, 1);
  world.hdr = true;
  world.world_from_view = glm::inverse(glm::lookAt(glm::vec3(0, 8, 20), glm::vec3(0), glm::vec3(0, 1, 0)));
  world.post.tonemapping = Tonemapping::None;
  if (!separate) world.post.render_scale = RenderScale{kShare, UpscaleMethod::EdgeAdaptive, 0.8f};
  CameraView gun;
  gun.order = 1;
  gun.window_target = false;
  gun.target_image = scene.target;
  gun.hdr = true;
  gun.render_layers = 2;
  gun.world_from_view = glm::mat4(1);
  gun.post.tonemapping = Tonemapping::AgX;
  if (separate) {
    gun.upscale_from = low;
    gun.upscale_sharpness = 0.8f;
  }
  frame.cameras = {world, gun};
  scene.add_boxes(frame);
  scene.add_box(frame,
                glm::translate(glm::mat4(1), glm::vec3(0.3f, -0.3f, -1.0f)) *
                    glm::scale(glm::mat4(1), glm::vec3(0.2f, 0.2f, 0.6f)),
                2);
  LightData sun = PostScene::sun();
  sun.render_layers = 3;
  frame.lights.push_back(sun);
  frame.ambient_brightness = 0.1f;
  scene.measure(state, frame, true);
  r->destroy_image(low);
}
BENCHMARK(BM_UpscaleFrom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
