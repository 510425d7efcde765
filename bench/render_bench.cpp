// N textured, lit boxes drawn offscreen at 640x360. Reports frames per second
// (GPU work included: each frame is waited for) and the renderer's own CPU
// time per frame (recording and submission, not the driver's execution).
// The map benchmarks' same-run ratios (each general case against its
// reference) are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/blocks.hpp"
#include "engine/render/renderer.hpp"
#include "nimbra/clouds/clouds.hpp"
#include "nimbra/clouds/params.hpp"

namespace {

using namespace eng;
using namespace eng::render;

// The middle value of per-frame times in milliseconds (0 for none): on a
// shared machine a frame now and then waits for the processor, and the
// mean alone would show that wait rather than the work.
double median_ms(std::vector<double> seconds) {
  if (seconds.empty()) return 0;
  std::sort(seconds.begin(), seconds.end());
  const std::size_t n = seconds.size();
  return 1000.0 * (n % 2 ? seconds[n / 2] : 0.5 * (seconds[n / 2 - 1] + seconds[n / 2]));
}

// What the map benchmarks measured, by their arguments, for the same-run
// ratios printed at the end.
struct MapResult {
  double cpu_median_ms = 0, cpu_mean_ms = 0, cpu_max_ms = 0, asset_median_ms = 0;
  double cpu_min_ms = 0;  // the fastest frame: what the work costs when no other program takes the processor
  double draws = 0, draw_commands = 0;
};
std::map<std::vector<std::int64_t>, MapResult>& map_results(bool plugin) {
  static std::map<std::vector<std::int64_t>, MapResult> scene, entities;
  return plugin ? entities : scene;
}

// Every case makes a renderer of its own and drops it when done, so that
// what one case leaves behind (its allocations and freed slots, descriptor
// pools, kept draw lists, retired resources) moves no other case's figures:
// each starts from a clean device. Its pipelines are made by each case's
// first frame, outside the timing.
std::unique_ptr<Renderer> fresh_renderer() {
  auto made = Renderer::create({});
  if (!made) {
    std::fprintf(stderr, "render_bench: %s\n", made.error().to_string().c_str());
    return nullptr;
  }
  return std::move(*made);
}

// Frames of `frame` until two in a row report no pipeline or shader variant
// being made on a worker (the frame after a worker finished takes its
// pipeline up), so that no compile runs beside a measured frame and every
// case is measured as settled. False, the case skipped, on a failed frame.
bool settle_pipelines(benchmark::State& state, Renderer& r, const Frame& frame) {
  int quiet = 0;
  for (int i = 0; i < 300 && quiet < 2; ++i) {
    if (auto ok = r.render(frame); !ok) {
      state.SkipWithError(ok.error().to_string().c_str());
      return false;
    }
    r.wait_idle();
    quiet = r.stats().pipelines_compiling == 0 ? quiet + 1 : 0;
  }
  return true;
}

void BM_TexturedMeshes(benchmark::State& state) {
  const std::unique_ptr<Renderer> owned = fresh_renderer();
  Renderer* r = owned.get();
  if (r == nullptr) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  ImageId target = *r->create_render_target(640, 360);
  MeshId box = *r->create_mesh(Mesh::cuboid(1, 1, 1));
  Image tex = Image::solid(64, 64, {200, 180, 160, 255});
  for (std::size_t i = 0; i < tex.data.size(); i += 4 * 7) tex.data[i] = 40;
  ImageId texture = *r->create_image(tex);
  std::vector<MaterialId> materials;
  for (int i = 0; i < 8; ++i) {
    StandardMaterialDesc d;
    d.base_color_texture = texture;
    d.params.base_color = {0.3f + 0.08f * float(i), 0.5f, 0.9f - 0.08f * float(i), 1};
    d.params.perceptual_roughness = 0.3f + 0.08f * float(i);
    materials.push_back(*r->create_material(d));
  }
  Frame frame;
  CameraView cam;
  cam.window_target = false;
  cam.target_image = target;
  cam.clear_color = glm::vec4(0.1f, 0.1f, 0.1f, 1);
  cam.world_from_view = glm::inverse(glm::lookAt(glm::vec3(0, 12, 30), glm::vec3(0), glm::vec3(0, 1, 0)));
  frame.cameras.push_back(cam);
  const int side = static_cast<int>(std::ceil(std::sqrt(double(n))));
  for (int i = 0; i < n; ++i) {
    const float x = float(i % side) - side / 2.0f, z = float(i / side) - side / 2.0f;
    glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(x * 1.6f, 0, -z * 1.6f));
    m = glm::rotate(m, 0.3f * float(i), glm::vec3(0, 1, 0));
    frame.draws.push_back({.mesh = box,
                           .material = materials[i % materials.size()],
                           .world_from_local = glm::scale(m, glm::vec3(0.8f)),
                           .render_layers = 1,
                           .previous_world_from_local = std::nullopt,
                           .visible_range = std::nullopt});
  }
  LightData sun;
  sun.kind = LightKind::Directional;
  sun.direction = glm::normalize(glm::vec3(-1, -2, -1));
  sun.intensity = 3.0f;
  frame.lights.push_back(sun);
  LightData lamp;
  lamp.position = {0, 3, 0};
  lamp.intensity = 20.0f;
  frame.lights.push_back(lamp);
  frame.ambient_brightness = 0.1f;

  // Pipelines are made when first drawn, their variants on workers after.
  if (!settle_pipelines(state, *r, frame)) return;
  double record = 0;
  for (auto _ : state) {
    if (auto ok = r->render(frame); !ok) {
      state.SkipWithError(ok.error().to_string().c_str());
      break;
    }
    record += r->stats().record_seconds;
    r->wait_idle();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["renderer_cpu_ms"] = state.iterations() ? 1000.0 * record / double(state.iterations()) : 0.0;
  for (MaterialId m : materials) r->destroy_material(m);
  r->destroy_image(texture);
  r->destroy_mesh(box);
  r->destroy_image(target);
}

BENCHMARK(BM_TexturedMeshes)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A map-like scene at 1280x720: 10,000 boxes of 40 shapes over 300
// materials (8 materials a shape), 64 point lights and a sun with four
// shadow cascades, seen from above one side of the map. Reports the
// renderer's own CPU time per frame (culling, sorting, recording), the
// driver's time (the rest of the frame, waited for), the draw calls reaching
// the driver and the meshes drawn. The argument is how many of the boxes move
// every frame (each frame names them): 0 is the static map, whose kept draw
// lists the renderer reuses; 10 a map where a few things move (the culled
// lists are patched); 10,000 is the case where the whole world changes every
// frame, the reference the static figures stand beside (see BM_MapScene for
// the second and third arguments).
struct MapScene {
  ImageId target;
  std::vector<MeshId> meshes;
  std::vector<MaterialId> materials;
  Frame frame;
};

// `distinct`: every box is a mesh of its own (10,000 meshes of slightly
// different sizes) rather than one of the 40 shapes; `own_materials`: every
// box also has a material of its own (10,000 of one shader, differing in
// colour and roughness) rather than one of the 300.
MapScene make_map_scene(Renderer& r, bool distinct = false, bool own_materials = false) {
  MapScene s;
  s.target = *r.create_render_target(1280, 720);
  for (int k = 0; k < 40; ++k)
    s.meshes.push_back(*r.create_mesh(Mesh::cuboid(0.5f + 0.05f * float(k), 0.5f + 0.1f * float(k % 7), 0.8f)));
  if (distinct)
    for (int i = 40; i < 10000; ++i) {
      const float k = float(i % 40) + 0.001f * float(i / 40);
      s.meshes.push_back(*r.create_mesh(Mesh::cuboid(0.5f + 0.05f * k, 0.5f + 0.1f * float(i % 7), 0.8f)));
    }
  for (int m = 0; m < (own_materials ? 10000 : 300); ++m) {
    StandardMaterialDesc d;
    const float k = float(m % 300) + 0.0001f * float(m / 300);
    d.params.base_color = {0.2f + 0.002f * k, 0.5f, 0.8f - 0.002f * k, 1};
    d.params.perceptual_roughness = 0.3f + 0.002f * k;
    s.materials.push_back(*r.create_material(d));
  }
  CameraView cam;
  cam.window_target = false;
  cam.target_image = s.target;
  cam.clear_color = glm::vec4(0.1f, 0.1f, 0.1f, 1);
  cam.far = 400;
  cam.world_from_view = glm::inverse(glm::lookAt(glm::vec3(0, 40, 110), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0)));
  s.frame.cameras.push_back(cam);
  for (int i = 0; i < 10000; ++i) {
    const int kind = i % 40;
    const int material = own_materials ? i : (kind * 8 + (i / 40) % 8) % 300;
    const float x = float(i % 100) * 2.0f - 100.0f, z = float(i / 100) * 2.0f - 100.0f;
    glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(x, 0.5f, z));
    m = glm::rotate(m, 0.7f * float(i % 13), glm::vec3(0, 1, 0));
    s.frame.draws.push_back({.mesh = s.meshes[distinct ? std::size_t(i) : std::size_t(kind)],
                             .material = s.materials[material],
                             .world_from_local = m,
                             .render_layers = 1,
                             .previous_world_from_local = std::nullopt,
                             .visible_range = std::nullopt});
  }
  LightData sun;
  sun.kind = LightKind::Directional;
  sun.direction = glm::normalize(glm::vec3(-1, -2, -1));
  sun.intensity = 3.0f;
  sun.shadows = true;  // four cascades out to 150 m
  s.frame.lights.push_back(sun);
  for (int i = 0; i < 64; ++i) {
    LightData lamp;
    lamp.position = {float(i % 8) * 25.0f - 87.5f, 3, float(i / 8) * 25.0f - 87.5f};
    lamp.intensity = 50.0f;
    lamp.range = 12.0f;
    s.frame.lights.push_back(lamp);
  }
  s.frame.ambient_brightness = 0.1f;
  return s;
}

// The second argument is what else changes every frame, made while the
// previous frame is drawn (after render, before waiting for it), as a game
// does: 0 nothing; 1 one new mesh (box 0 draws it, last frame's is
// destroyed); 2 ten of the 300 materials change colour. `asset_ms` is the
// CPU time of those calls. The third is 1 for the map of 10,000 distinct
// meshes, beside the same run's map of 40 shapes; 2 for those meshes with
// 10,000 materials, beside the same meshes with 300. `draws` are the calls
// reaching the driver (a multi-draw is one); `draw_commands` the meshes'
// draws within them.
void BM_MapScene(benchmark::State& state) {
  const std::unique_ptr<Renderer> owned = fresh_renderer();
  Renderer* r = owned.get();
  if (r == nullptr) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  MapScene s = make_map_scene(*r, state.range(2) != 0, state.range(2) == 2);
  const auto moving = std::min<std::size_t>(static_cast<std::size_t>(state.range(0)), s.frame.draws.size());
  const int churn = static_cast<int>(state.range(1));
  // Pipelines are made when first drawn, their variants on workers after.
  if (!settle_pipelines(state, *r, s.frame)) return;
  // The frame names the draws that moved, as the render plugin does.
  s.frame.draws_listed = true;
  for (std::size_t i = 0; i < moving; ++i) s.frame.changed_draws.push_back(static_cast<std::uint32_t>(i));
  if (churn == 1 && moving == 0) s.frame.changed_draws.push_back(0);
  double record = 0, driver = 0, asset = 0;
  std::vector<double> records, assets;
  float lift = 0.01f;
  std::optional<MeshId> effect;
  int frame_number = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < moving; ++i) s.frame.draws[i].world_from_local[3].y += lift;
    lift = -lift;
    const auto start = std::chrono::steady_clock::now();
    if (auto ok = r->render(s.frame); !ok) {
      state.SkipWithError(ok.error().to_string().c_str());
      break;
    }
    const auto rendered = std::chrono::steady_clock::now();
    record += r->stats().record_seconds;
    records.push_back(r->stats().record_seconds);
    ++frame_number;
    if (churn == 1) {
      const MeshId made = *r->create_mesh(Mesh::cuboid(0.3f + 0.01f * float(frame_number % 7), 0.3f, 0.3f));
      s.frame.draws[0].mesh = made;
      if (effect) r->destroy_mesh(*effect);
      effect = made;
    } else if (churn == 2) {
      for (int k = 0; k < 10; ++k) {
        StandardMaterialDesc d;
        const float m = float((frame_number * 10 + k) % 300);
        d.params.base_color = {0.2f + 0.002f * m, 0.5f + 0.1f * float(frame_number % 2), 0.8f - 0.002f * m, 1};
        d.params.perceptual_roughness = 0.3f + 0.002f * m;
        (void)r->update_material(s.materials[static_cast<std::size_t>(m)], d);
      }
    }
    const double asset_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - rendered).count();
    asset += asset_seconds;
    assets.push_back(asset_seconds);
    r->wait_idle();
    const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    driver += frame - r->stats().record_seconds - asset_seconds;
  }
  const double iters = state.iterations() ? double(state.iterations()) : 1.0;
  state.counters["renderer_cpu_ms"] = 1000.0 * record / iters;
  state.counters["renderer_cpu_median_ms"] = median_ms(records);
  state.counters["asset_ms"] = 1000.0 * asset / iters;
  state.counters["asset_median_ms"] = median_ms(assets);
  state.counters["driver_ms"] = 1000.0 * driver / iters;
  state.counters["draws"] = r->stats().draws;
  state.counters["draw_commands"] = r->stats().draw_commands;
  state.counters["meshes_drawn"] = r->stats().instances;
  map_results(false)[{state.range(0), state.range(1), state.range(2)}] = {
      median_ms(records),
      1000.0 * record / iters,
      records.empty() ? 0.0 : 1000.0 * *std::max_element(records.begin(), records.end()),
      median_ms(assets),
      records.empty() ? 0.0 : 1000.0 * *std::min_element(records.begin(), records.end()),
      double(r->stats().draws),
      double(r->stats().draw_commands)};
  r->wait_idle();
  if (effect) r->destroy_mesh(*effect);
  for (MaterialId m : s.materials) r->destroy_material(m);
  for (MeshId m : s.meshes) r->destroy_mesh(m);
  r->destroy_image(s.target);
}

BENCHMARK(BM_MapScene)
    ->Args({0, 0, 0})
    ->Args({10, 0, 0})
    ->Args({10000, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 2, 0})
    ->Args({0, 0, 1})
    ->Args({10000, 0, 1})
    ->Args({0, 0, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(7);

// The map scene's sun with soft shadow edges (the argument is the soft size
// in tenths of a degree) beside the hard edges of argument 0, the
// reference: the driver's time per frame is what the wider lookup costs.
void BM_SunSoftShadows(benchmark::State& state) {
  const std::unique_ptr<Renderer> owned = fresh_renderer();
  Renderer* r = owned.get();
  if (r == nullptr) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  MapScene s = make_map_scene(*r);
  s.frame.lights[0].soft_shadow_size = 0.1f * float(state.range(0));
  if (!settle_pipelines(state, *r, s.frame)) return;
  s.frame.draws_listed = true;
  std::vector<double> frames;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (auto ok = r->render(s.frame); !ok) {
      state.SkipWithError(ok.error().to_string().c_str());
      break;
    }
    r->wait_idle();
    frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["frame_median_ms"] = median_ms(frames);
  for (MaterialId m : s.materials) r->destroy_material(m);
  for (MeshId m : s.meshes) r->destroy_mesh(m);
  r->destroy_image(s.target);
}

BENCHMARK(BM_SunSoftShadows)->Arg(0)->Arg(6)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

// A sky cube's strip of 64 rows of a 1024-texel face, written with the same
// per-texel work either by a compute pass into the cube (argument 1) or, as
// before, by a face camera drawing the rows into an HDR target whose
// rectangle is copied into the cube (argument 0, the reference). The
// renderer's CPU time per frame is what moving the pass saves or costs; the
// frame time includes the driver's work.
constexpr const char* kStripBody = R"glsl(
vec4 sky_work(vec2 texel, float size) {
  vec2 uv = texel / size;
  vec3 c = vec3(0.0);
  for (int i = 0; i < 24; ++i) {
    float k = float(i) * 0.37;
    c += vec3(sin(uv.x * 9.0 + k), cos(uv.y * 7.0 - k), sin((uv.x + uv.y) * 5.0 + k)) * 0.02;
  }
  return vec4(abs(c), 1.0);
}
)glsl";

void BM_SkyStrip(benchmark::State& state) {
  const std::unique_ptr<Renderer> owned = fresh_renderer();
  Renderer* r = owned.get();
  if (r == nullptr) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  const bool compute = state.range(0) == 1;
  constexpr std::uint32_t kFace = 1024, kRows = 64;
  r->shaders().add("embedded://bench/sky_strip.comp",
                   std::string("#version 460\n// Bench stage: strip rows of a cube face.\n") + kStripBody + R"glsl(
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0, std140) uniform Block { uvec4 rows; } block;
layout(set = 0, binding = 1, rgba16f) uniform writeonly image2DArray cube;
void main() {
  uvec2 t = uvec2(gl_GlobalInvocationID.x, gl_GlobalInvocationID.y + block.rows.x);
  if (t.x >= block.rows.z || t.y >= block.rows.z) return;
  imageStore(cube, ivec3(t, 0), sky_work(vec2(t), float(block.rows.z)));
}
)glsl");
  r->shaders().add("embedded://bench/sky_strip.vert", R"glsl(#version 460
// Bench stage: a quad covering the face camera's rows.
layout(location = 0) in vec3 a_position;
void main() { gl_Position = vec4(a_position.xy, 0.5, 1.0); }
)glsl");
  r->shaders().add("embedded://bench/sky_strip.frag",
                   std::string("#version 460\n// Bench material: strip rows of a cube face.\n") + kStripBody + R"glsl(
layout(location = 0) out vec4 o;
void main() { o = sky_work(floor(gl_FragCoord.xy), 1024.0); }
)glsl");
  Image cube;
  cube.format = ImageFormat::Rgba16Float;
  cube.width = cube.height = kFace;
  cube.layers = 6;
  cube.cube = true;
  cube.storage = true;
  cube.data.assign(cube.expected_bytes(), 0);
  const ImageId cube_id = *r->create_image(cube);
  Frame f;
  ImageId face_target;
  MeshId quad;
  MaterialId material;
  if (compute) {
    const glm::uvec4 rows{0, kRows, kFace, 0};
    ComputeBinding block{ComputeBindingKind::Uniform, std::vector<std::uint8_t>(sizeof rows), {}, {}, {}};
    std::memcpy(block.uniform_data.data(), &rows, sizeof rows);
    ComputeBinding target{ComputeBindingKind::StorageImage, {}, cube_id, {}, {}};
    f.compute_passes.push_back({"dynamic_sky",
                                std::nullopt,
                                {{"embedded://bench/sky_strip.comp", {block, target}, {kFace / 8, kRows / 8, 1}}}});
  } else {
    face_target = *r->create_hdr_render_target(kFace, kFace);
    quad = *r->create_mesh(Mesh::quad(2, 2));
    CustomMaterialDesc d;
    d.vertex_shader = "embedded://bench/sky_strip.vert";
    d.fragment_shader = "embedded://bench/sky_strip.frag";
    d.cull_mode = CullMode::None;
    material = *r->create_material(d);
    CameraView cam;
    cam.window_target = false;
    cam.target_image = face_target;
    cam.hdr = true;
    cam.clear_color = glm::vec4(0, 0, 0, 1);
    cam.viewport = Viewport{{0, 0}, {kFace, kRows}};
    cam.cube_copy_target = cube_id;
    cam.max_cascades = 0;
    cam.gpu_span = "dynamic_sky";
    f.cameras.push_back(cam);
    DrawItem di;
    di.mesh = quad;
    di.material = material;
    di.frustum_culled = false;
    di.casts_shadows = false;
    f.draws.push_back(di);
  }
  if (auto ok = r->render(f); !ok) {
    state.SkipWithError(ok.error().to_string().c_str());
    return;
  }
  r->wait_idle();
  std::vector<double> frames, cpu;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (auto ok = r->render(f); !ok) {
      state.SkipWithError(ok.error().to_string().c_str());
      break;
    }
    r->wait_idle();
    frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cpu.push_back(r->stats().record_seconds);
  }
  state.SetLabel(compute ? "compute pass" : "face camera (reference)");
  state.counters["frame_median_ms"] = median_ms(frames);
  state.counters["renderer_cpu_median_ms"] = median_ms(cpu);
  if (material) r->destroy_material(material);
  if (quad) r->destroy_mesh(quad);
  if (face_target) r->destroy_image(face_target);
  r->destroy_image(cube_id);
}

BENCHMARK(BM_SkyStrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// Noise of the clouds' formats that varies from texel to texel.
Image cloud_noise_volume(std::uint32_t size, std::uint32_t depth, std::uint32_t seed) {
  Image img;
  img.format = ImageFormat::Rgba8Unorm;
  img.width = img.height = size;
  img.depth = depth;
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < std::size_t{size} * size * depth * 4; ++i) {
    x = x * 1664525u + 1013904223u;
    img.data.push_back(static_cast<std::uint8_t>(64 + (x >> 24) % 160));
  }
  return img;
}

std::vector<std::uint8_t> block_bytes(const nimbra::clouds::CloudParams& p) {
  std::vector<std::uint8_t> out(sizeof p);
  std::memcpy(out.data(), &p, sizeof p);
  return out;
}

// The clouds' frame as the package records it: the screen march at 480 x 270
// reusing last frame's result and one 256 x 256 face of the sky cube. Arg 0:
// the fragment march it replaces (a camera drawing the march quad into the
// image whose turn it is, its material pointed at the other as history; a
// face camera whose image is copied into the cube face); arg 1: the compute
// pass (two dispatches and the copy of the output into the history).
// Renderer CPU is the recording of a frame; the material calls are the
// fragment path's per-frame material change (the compute path makes none).
void BM_CloudsMarch(benchmark::State& state) {
  namespace clouds = nimbra::clouds;
  const std::unique_ptr<Renderer> owned = fresh_renderer();
  Renderer* r = owned.get();
  if (r == nullptr) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  const bool compute = state.range(0) == 1;
  constexpr glm::uvec2 kClouds{480, 270};
  constexpr std::uint32_t kFace = clouds::kCubeFaceSize;
  r->shaders().add(clouds::kCloudsComputeShader, clouds::clouds_compute_shader_source());
  r->shaders().add(clouds::kCloudsCubeComputeShader, clouds::clouds_cube_compute_shader_source());
  r->shaders().add(clouds::kCloudsShader, clouds::clouds_shader_source());
  r->shaders().add(clouds::kCloudsCubeShader, clouds::clouds_cube_shader_source());
  r->shaders().add(clouds::kMarchVertexShader, clouds::march_vertex_shader_source());
  const ImageId base = *r->create_image(cloud_noise_volume(32, 32, 1));
  const ImageId detail = *r->create_image(cloud_noise_volume(16, 16, 2));
  const ImageId curl = *r->create_image(cloud_noise_volume(64, 1, 3));
  const std::array<glm::u8vec4, 6> blue{glm::u8vec4{20, 40, 120, 255},
                                        {20, 40, 120, 255},
                                        {20, 40, 120, 255},
                                        {20, 40, 120, 255},
                                        {20, 40, 120, 255},
                                        {20, 40, 120, 255}};
  const ImageId background = *r->create_image(Image::solid_cube(1, blue, ImageFormat::Rgba8Unorm));
  Image cube_image;
  cube_image.format = ImageFormat::Rgba16Float;
  cube_image.width = cube_image.height = kFace;
  cube_image.layers = 6;
  cube_image.cube = true;
  cube_image.storage = true;
  cube_image.data.assign(cube_image.expected_bytes(), 0);
  const ImageId cube = *r->create_image(cube_image);
  Image storage;
  storage.format = ImageFormat::Rgba16Float;
  storage.width = kClouds.x;
  storage.height = kClouds.y;
  storage.storage = true;
  storage.sampler = ImageSampler::linear_clamp();
  storage.data.assign(storage.expected_bytes(), 0);

  // The blocks of frame n: a camera 2 m up looking toward the sun.
  clouds::SkyValues sky;
  sky.cover = 0.7f;
  sky.key_dir = {0.3f, 0.8f, 0.2f};
  const clouds::Quality row = clouds::quality_row(1);
  const glm::mat4 view = glm::lookAt(glm::vec3(0, 2, 0), glm::vec3(0.3f, 2.8f, 0.2f), glm::vec3(0, 0, 1));
  const glm::mat4 clip_from_world =
      perspective_rh_zo(glm::radians(60.0f), float(kClouds.x) / float(kClouds.y), 0.1f, 1000.0f) * view;
  const auto blocks = [&](std::uint32_t n) {
    clouds::FrameInputs in;
    in.clip_from_world = in.prev_clip_from_world = clip_from_world;
    in.reuse = true;
    in.camera_position = {0, 2, 0};
    in.frame = n;
    in.size = kClouds;
    in.elapsed = 0.016f * float(n);
    const clouds::CloudParams screen = clouds::screen_params(in, sky, clouds::CloudTunables{}, row);
    return std::make_pair(screen, clouds::cube_params(screen, row, (n + 1) % 6));
  };

  std::vector<ImageId> made;
  std::vector<MaterialId> materials;
  MeshId quad;
  ImageId output, history, face_target;
  ImageId turns[2];
  MaterialId march_material, cube_material;
  if (compute) {
    output = *r->create_image(storage);
    history = *r->create_image(storage);
    made = {output, history};
  } else {
    turns[0] = *r->create_hdr_render_target(kClouds.x, kClouds.y);
    turns[1] = *r->create_hdr_render_target(kClouds.x, kClouds.y);
    face_target = *r->create_hdr_render_target(kFace, kFace);
    made = {turns[0], turns[1], face_target};
    quad = *r->create_mesh(Mesh::quad(2, 2));
  }
  const auto march_desc = [&](const char* shader, const clouds::CloudParams& p, ImageId hist) {
    CustomMaterialDesc d;
    d.vertex_shader = clouds::kMarchVertexShader;
    d.fragment_shader = shader;
    d.uniform_data = block_bytes(p);
    d.textures = {base, detail, curl, hist, background};
    d.cull_mode = CullMode::None;
    return d;
  };
  const auto texture = [](ImageId id, ImageSampler sampler) {
    return ComputeBinding{ComputeBindingKind::Texture, {}, id, sampler, {}};
  };
  ImageSampler clamp = ImageSampler::linear_clamp();
  clamp.mipmap_filter = FilterMode::Linear;
  double material_seconds = 0;
  // Frame n's work; the fragment path changes its materials first.
  const auto frame_for = [&](std::uint32_t n) -> base::Result<Frame> {
    const auto [screen, face] = blocks(n);
    Frame f;
    if (compute) {
      const ImageSampler repeat{};
      f.compute_passes.push_back(
          {clouds::kCloudsSpan,
           std::nullopt,
           {{clouds::kCloudsComputeShader,
             {ComputeBinding{ComputeBindingKind::Uniform, block_bytes(screen), {}, {}, {}}, texture(base, repeat),
              texture(detail, repeat), texture(curl, repeat), texture(history, clamp), texture(background, clamp),
              ComputeBinding{ComputeBindingKind::StorageImage, {}, output, {}, {}}},
             clouds::cloud_workgroups(kClouds)},
            {clouds::kCloudsCubeComputeShader,
             {ComputeBinding{ComputeBindingKind::Uniform, block_bytes(face), {}, {}, {}}, texture(base, repeat),
              texture(detail, repeat), texture(curl, repeat), texture(background, clamp),
              ComputeBinding{ComputeBindingKind::StorageImage, {}, cube, {}, {}}},
             clouds::cloud_workgroups({kFace, kFace})}},
           {{output, history}}});
      return f;
    }
    const ImageId out = turns[n % 2], hist = turns[(n + 1) % 2];
    const auto start = std::chrono::steady_clock::now();
    const CustomMaterialDesc md = march_desc(clouds::kCloudsShader, screen, hist);
    const CustomMaterialDesc cd = march_desc(clouds::kCloudsCubeShader, face, hist);
    if (!march_material) {
      march_material = TW_TRY(r->create_material(md));
      cube_material = TW_TRY(r->create_material(cd));
    } else {
      TW_TRY_VOID(r->update_material(march_material, md));
      TW_TRY_VOID(r->update_material(cube_material, cd));
    }
    material_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int c = 0; c < 2; ++c) {
      CameraView cam;
      cam.window_target = false;
      cam.target_image = c == 0 ? out : face_target;
      cam.hdr = true;
      cam.clear_color = glm::vec4(0, 0, 0, 1);
      cam.max_cascades = 0;
      cam.render_layers = std::uint64_t{1} << (61 + c);
      cam.order = -1000 + c;
      if (c == 1) {
        cam.cube_copy_target = cube;
        cam.cube_copy_face = static_cast<std::uint32_t>(face.size.w);
      }
      f.cameras.push_back(cam);
      DrawItem di;
      di.mesh = quad;
      di.material = c == 0 ? march_material : cube_material;
      di.frustum_culled = false;
      di.casts_shadows = false;
      di.render_layers = cam.render_layers;
      f.draws.push_back(di);
    }
    return f;
  };
  std::uint32_t n = 0;
  // Pipelines and first uploads stay out of the figures.
  for (; n < 3; ++n) {
    auto f = frame_for(n);
    base::Result<void> ok = f ? r->render(*f) : base::Result<void>(std::unexpected(f.error()));
    if (!ok) {
      state.SkipWithError(ok.error().to_string().c_str());
      return;
    }
  }
  r->wait_idle();
  if (const std::vector<std::string> errors = r->take_shader_errors(); !errors.empty()) {
    state.SkipWithError(errors.front().c_str());
    return;
  }
  material_seconds = 0;
  std::vector<double> frames, cpu;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto f = frame_for(n++);
    if (!f) {
      state.SkipWithError(f.error().to_string().c_str());
      break;
    }
    if (auto ok = r->render(*f); !ok) {
      state.SkipWithError(ok.error().to_string().c_str());
      break;
    }
    r->wait_idle();
    frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cpu.push_back(r->stats().record_seconds);
  }
  state.SetLabel(compute ? "compute pass" : "fragment march cameras (reference)");
  state.counters["frame_median_ms"] = median_ms(frames);
  state.counters["renderer_cpu_median_ms"] = median_ms(cpu);
  state.counters["material_calls_ms"] = frames.empty() ? 0.0 : 1000.0 * material_seconds / double(frames.size());
  if (march_material) r->destroy_material(march_material);
  if (cube_material) r->destroy_material(cube_material);
  if (quad) r->destroy_mesh(quad);
  for (ImageId id : made) r->destroy_image(id);
  for (ImageId id : {base, detail, curl, background, cube}) r->destroy_image(id);
}

BENCHMARK(BM_CloudsMarch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

#include "engine/core/engine.hpp"
#include "engine/render/render_plugin.hpp"

namespace {

// The same scene as entities: the whole app frame (extraction included) and
// the renderer's and the extraction's CPU time.
void BM_PluginFrame(benchmark::State& state) {
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin<eng::RenderPlugin>();
  eng::World& w = app.world();
  auto target = w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::target(640, 360));
  auto box = w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::cuboid(1, 1, 1));
  auto tex = w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::solid(64, 64, {200, 180, 160, 255}));
  std::vector<eng::Handle<eng::StandardMaterial>> materials;
  for (int i = 0; i < 8; ++i) {
    eng::StandardMaterial m;
    m.base_color_texture = tex;
    m.base_color = {0.3f + 0.08f * float(i), 0.5f, 0.9f - 0.08f * float(i), 1};
    materials.push_back(w.resource_mut<eng::Assets<eng::StandardMaterial>>().add(m));
  }
  eng::Camera cam;
  cam.target = eng::RenderTarget::to_image(target);
  w.spawn(cam, eng::Transform::from_xyz(0, 12, 30).looking_at({0, 0, 0}));
  w.spawn(eng::DirectionalLight{}, eng::Transform::from_xyz(0, 0, 0).looking_at({-1, -2, -1}));
  const int n = static_cast<int>(state.range(0));
  const int side = static_cast<int>(std::ceil(std::sqrt(double(n))));
  for (int i = 0; i < n; ++i) {
    const float x = float(i % side) - side / 2.0f, z = float(i / side) - side / 2.0f;
    w.spawn(eng::Mesh3d{box}, eng::MeshMaterial3d{materials[i % materials.size()]},
            eng::Transform::from_xyz(x * 1.6f, 0, -z * 1.6f).with_scale(glm::vec3(0.8f)));
  }
  app.update();  // uploads
  double record = 0, extract = 0;
  for (auto _ : state) {
    app.update();
    record += w.resource<const eng::RenderStats>().record_seconds;
    extract += w.resource<const eng::RenderStats>().extract_seconds;
  }
  const double iters = state.iterations() ? double(state.iterations()) : 1.0;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["renderer_cpu_ms"] = 1000.0 * record / iters;
  state.counters["extract_ms"] = 1000.0 * extract / iters;
}

BENCHMARK(BM_PluginFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The map-like scene as entities: the whole app frame, the main thread's
// engine work (the frame less the renderer's render call, which waits for
// the GPU's previous frame: transform propagation, extraction, asset
// resolution), the extraction alone, and the renderer's own CPU time. The
// first argument is how many of the boxes move every frame (their transforms
// written before the frame), as for BM_MapScene; the second is 1 to draw on
// the render thread (the main thread's engine work is then the frame less
// its wait for the previous frame), 0 to draw within the frame; the third is
// 1 for a game making an effect every frame (a new mesh asset drawn by a new
// entity, last frame's effect despawned) beside the static map, whose
// reference is the same run's static map without it.
void BM_MapScenePlugin(benchmark::State& state) {
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  eng::RenderPlugin render;
  render.render_thread = state.range(1) != 0;
  app.add_plugin(render);
  eng::World& w = app.world();
  auto target = w.resource_mut<eng::Assets<eng::Image>>().add(eng::Image::target(1280, 720));
  std::vector<eng::Handle<eng::Mesh>> meshes;
  for (int k = 0; k < 40; ++k)
    meshes.push_back(w.resource_mut<eng::Assets<eng::Mesh>>().add(
        eng::Mesh::cuboid(0.5f + 0.05f * float(k), 0.5f + 0.1f * float(k % 7), 0.8f)));
  std::vector<eng::Handle<eng::StandardMaterial>> materials;
  for (int m = 0; m < 300; ++m) {
    eng::StandardMaterial mat;
    mat.base_color = {0.2f + 0.002f * float(m), 0.5f, 0.8f - 0.002f * float(m), 1};
    materials.push_back(w.resource_mut<eng::Assets<eng::StandardMaterial>>().add(mat));
  }
  eng::Camera cam;
  cam.target = eng::RenderTarget::to_image(target);
  eng::PerspectiveProjection projection;
  projection.far = 400;
  w.spawn(cam, projection, eng::Transform::from_xyz(0, 40, 110).looking_at({0, 0, 0}));
  eng::DirectionalLight sun;
  sun.shadows_enabled = true;
  w.spawn(sun, eng::Transform::from_xyz(0, 0, 0).looking_at({-1, -2, -1}));
  for (int i = 0; i < 64; ++i)
    w.spawn(eng::PointLight{{1, 1, 1}, 600000.0f, 12.0f},
            eng::Transform::from_xyz(float(i % 8) * 25.0f - 87.5f, 3, float(i / 8) * 25.0f - 87.5f));
  for (int i = 0; i < 10000; ++i) {
    const int kind = i % 40;
    const float x = float(i % 100) * 2.0f - 100.0f, z = float(i / 100) * 2.0f - 100.0f;
    w.spawn(eng::Mesh3d{meshes[kind]}, eng::MeshMaterial3d{materials[(kind * 8 + (i / 40) % 8) % 300]},
            eng::Transform::from_xyz(x, 0.5f, z).with_rotation(glm::angleAxis(0.7f * float(i % 13), glm::vec3(0, 1, 0))));
  }
  // The first frame uploads the scene, makes the pipelines and resolves
  // every draw. On the render thread its figures reach RenderStats one
  // update later, so without more updates the first measured frame would
  // be that one there and not within the frame: both measure from frame 3.
  app.update();
  while (w.resource<eng::RenderStats>().frames < 2) app.update();
  std::vector<eng::Entity> boxes;
  for (auto [e, mesh] : w.query<const eng::Mesh3d>()) boxes.push_back(e);
  boxes.resize(std::min<std::size_t>(boxes.size(), static_cast<std::size_t>(state.range(0))));
  double frame = 0, engine = 0, record = 0, extract = 0;
  std::vector<double> engines, records, extracts;
  float lift = 0.01f;
  const bool effects = state.range(2) != 0;
  eng::Entity effect;
  for (auto _ : state) {
    for (eng::Entity e : boxes) w.get_mut<eng::Transform>(e)->translation.y += lift;
    lift = -lift;
    if (effects) {
      if (!effect.is_null()) w.despawn(effect);
      auto mesh = w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::cuboid(0.3f, 0.3f, 0.3f));
      effect = w.spawn(eng::Mesh3d{mesh}, eng::MeshMaterial3d{materials[0]}, eng::Transform::from_xyz(0, 2, 0));
    }
    const auto start = std::chrono::steady_clock::now();
    app.update();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto& stats = w.resource<eng::RenderStats>();
    frame += seconds;
    engine += seconds - stats.render_seconds;
    engines.push_back(seconds - stats.render_seconds);
    records.push_back(stats.record_seconds);
    extracts.push_back(stats.extract_seconds);
    record += stats.record_seconds;
    extract += stats.extract_seconds;
  }
  const double iters = state.iterations() ? double(state.iterations()) : 1.0;
  state.counters["frame_ms"] = 1000.0 * frame / iters;
  state.counters["engine_main_ms"] = 1000.0 * engine / iters;
  state.counters["engine_main_median_ms"] = median_ms(engines);
  state.counters["extract_ms"] = 1000.0 * extract / iters;
  state.counters["extract_median_ms"] = median_ms(extracts);
  state.counters["renderer_cpu_ms"] = 1000.0 * record / iters;
  state.counters["renderer_cpu_median_ms"] = median_ms(records);
  state.counters["draws"] = w.resource<eng::RenderStats>().draws;
  map_results(true)[{state.range(0), state.range(1), state.range(2)}] = {
      median_ms(records),
      1000.0 * record / iters,
      records.empty() ? 0.0 : 1000.0 * *std::max_element(records.begin(), records.end()),
      0.0,
      records.empty() ? 0.0 : 1000.0 * *std::min_element(records.begin(), records.end()),
      double(w.resource<eng::RenderStats>().draws),
      0.0};
}

BENCHMARK(BM_MapScenePlugin)
    ->Args({0, 0, 0})
    ->Args({10, 0, 0})
    ->Args({10000, 0, 0})
    ->Args({0, 1, 0})
    ->Args({10000, 1, 0})
    ->Args({0, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(7);

// N point lights over a floor at 640x360, the camera turning a little each
// frame so that every frame sorts the lights into clusters again: on the
// CPU (argument 0, the reference) or by the compute passes (argument 1).
// Renderer CPU time per frame and the whole frame (the GPU's work waited for).
struct ClusterResult {
  double cpu_ms = 0, frame_ms = 0;
};
std::map<std::pair<std::int64_t, std::int64_t>, ClusterResult>& cluster_results() {
  static std::map<std::pair<std::int64_t, std::int64_t>, ClusterResult> results;
  return results;
}

void BM_LightClusters(benchmark::State& state) {
  const std::unique_ptr<Renderer> owned = fresh_renderer();
  Renderer* r = owned.get();
  if (r == nullptr) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  const auto lights = std::size_t(state.range(0));
  const bool gpu = state.range(1) != 0;
  auto target = r->create_render_target(640, 360);
  auto floor = r->create_mesh(Mesh::quad(60, 40));
  StandardMaterialDesc grey;
  grey.params.base_color = {0.8f, 0.8f, 0.8f, 1};
  auto material = r->create_material(grey);
  if (!target || !floor || !material) {
    state.SkipWithError("scene not made");
    return;
  }
  Frame f;
  CameraView cam;
  cam.window_target = false;
  cam.target_image = *target;
  cam.clear_color = glm::vec4(0, 0, 0, 1);
  f.cameras.push_back(cam);
  DrawItem d;
  d.mesh = *floor;
  d.material = *material;
  f.draws.push_back(d);
  std::uint32_t seed = 7;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  for (std::size_t i = 0; i < lights; ++i) {
    LightData l;
    l.position = {next() * 60 - 30, next() * 40 - 20, 0.2f + next() * 2};
    l.range = 0.5f + next() * 3;
    l.color = {next(), next(), next()};
    f.lights.push_back(l);
  }
  r->set_gpu_clustering(gpu);
  if (!settle_pipelines(state, *r, f)) return;
  std::vector<double> cpu, frames;
  int step = 0;
  for (auto _ : state) {
    const float turn = 0.002f * float(++step % 50);
    f.cameras[0].world_from_view =
        glm::rotate(glm::translate(glm::mat4(1), glm::vec3(0, -12, 14)), 0.7f + turn, glm::vec3(1, 0, 0));
    const auto start = std::chrono::steady_clock::now();
    if (auto ok = r->render(f); !ok) {
      state.SkipWithError(ok.error().to_string().c_str());
      break;
    }
    r->wait_idle();
    frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cpu.push_back(r->stats().record_seconds);
  }
  r->set_gpu_clustering(false);
  const ClusterResult result{median_ms(cpu), median_ms(frames)};
  cluster_results()[{state.range(0), state.range(1)}] = result;
  state.counters["cpu_median_ms"] = result.cpu_ms;
  state.counters["frame_median_ms"] = result.frame_ms;
  r->destroy_material(*material);
  r->destroy_mesh(*floor);
  r->destroy_image(*target);
}

BENCHMARK(BM_LightClusters)
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);

}  // namespace

namespace {

// Same-run ratios: each general case against its reference.
void report_ratios() {
  const auto& scene = map_results(false);
  const auto& entities = map_results(true);
  const auto cpu = [](const char* what, const MapResult& general, const MapResult& reference) {
    std::printf(
        "render: %-44s renderer CPU %.3f ms against %.3f ms (%.2fx; fastest frames %.3f against %.3f ms, %.2fx; "
        "slowest %.3f against %.3f ms), driver draws %.0f against %.0f\n",
        what, general.cpu_median_ms, reference.cpu_median_ms,
        reference.cpu_median_ms > 0 ? general.cpu_median_ms / reference.cpu_median_ms : 0.0, general.cpu_min_ms,
        reference.cpu_min_ms, reference.cpu_min_ms > 0 ? general.cpu_min_ms / reference.cpu_min_ms : 0.0,
        general.cpu_max_ms, reference.cpu_max_ms, general.draws, reference.draws);
  };
  const auto pair = [](const auto& results, std::vector<std::int64_t> a, std::vector<std::int64_t> b) {
    const auto x = results.find(a), y = results.find(b);
    return x != results.end() && y != results.end() ? std::optional(std::pair(x->second, y->second)) : std::nullopt;
  };
  if (auto p = pair(scene, {0, 0, 1}, {0, 0, 0})) cpu("10,000 distinct meshes / 40 shapes, static", p->first, p->second);
  if (auto p = pair(scene, {10000, 0, 0}, {0, 0, 0})) cpu("10,000 moving / static, 40 shapes", p->first, p->second);
  if (auto p = pair(scene, {10000, 0, 1}, {0, 0, 1}))
    cpu("10,000 moving / static, distinct meshes", p->first, p->second);
  if (auto p = pair(scene, {0, 0, 2}, {0, 0, 1}))
    cpu("10,000 materials / 300, distinct meshes", p->first, p->second);
  if (auto p = pair(scene, {0, 2, 0}, {0, 0, 0}))
    std::printf("render: %-44s asset calls %.3f ms against %.3f ms; renderer CPU %.3f ms against %.3f ms\n",
                "ten material changes a frame / none", p->first.asset_median_ms, p->second.asset_median_ms,
                p->first.cpu_median_ms, p->second.cpu_median_ms);
  for (const std::int64_t n : {64, 1024}) {
    const auto& c = cluster_results();
    const auto cpu = c.find({n, 0}), gpu = c.find({n, 1});
    if (cpu == c.end() || gpu == c.end()) continue;
    std::printf(
        "render: %4lld lights clustered on the GPU / on the CPU: renderer CPU %.3f ms against %.3f ms, "
        "frame %.3f ms against %.3f ms\n",
        static_cast<long long>(n), gpu->second.cpu_ms, cpu->second.cpu_ms, gpu->second.frame_ms, cpu->second.frame_ms);
  }
  for (const std::int64_t moving : {0, 10000})
    if (auto p = pair(entities, {moving, 1, 0}, {moving, 0, 0}))
      std::printf("render: %-44s renderer CPU median %.3f ms, mean %.3f ms, slowest %.3f ms; within the frame: "
                  "median %.3f ms, mean %.3f ms, slowest %.3f ms\n",
                  moving ? "render thread / within the frame, 10,000 moving" : "render thread / within the frame, static",
                  p->first.cpu_median_ms, p->first.cpu_mean_ms, p->first.cpu_max_ms, p->second.cpu_median_ms,
                  p->second.cpu_mean_ms, p->second.cpu_max_ms);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  report_ratios();
  return 0;
}
