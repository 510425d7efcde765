// Many point lights: each fragment reads the lights of its cluster.
#include <cmath>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render_test_fixture.hpp"

namespace eng::render {
namespace {

using namespace test;

TEST_F(RendererTest, TwoHundredPointLightsLightAFloor) {
  // A 20 x 10 grid of small lights 0.3 in front of a grey floor, each
  // reaching 0.45: a lit disc under every light, dark between them.
  ImageId t = target(128, 64);
  MeshId floor = *r().create_mesh(Mesh::quad(24, 12));
  StandardMaterialDesc grey;
  grey.params.base_color = {0.8f, 0.8f, 0.8f, 1};
  grey.params.perceptual_roughness = 1.0f;
  Frame f;
  f.cameras.push_back(camera(t, 12.0f));
  f.draws.push_back(draw(floor, material(grey)));
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 20; ++i) {
      LightData l;
      l.position = {float(i) - 9.5f, float(j) - 4.5f, 0.3f};
      l.range = 0.45f;
      l.intensity = 1.0f;
      l.color = (i + j) % 2 ? glm::vec3(1, 0.2f, 0.2f) : glm::vec3(0.2f, 0.2f, 1);
      f.lights.push_back(l);
    }
  Image img = render(f, t);
  const float per_unit = 32 / (12.0f * std::tan(0.7853982f / 2));
  auto at = [&](float x, float y) {
    return pixel(img, std::uint32_t(64 + x * per_unit), std::uint32_t(32 - y * per_unit));
  };
  int lit = 0;
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 20; ++i) {
      const glm::ivec4 p = at(float(i) - 9.5f, float(j) - 4.5f);
      const bool red = (i + j) % 2;
      // Each light shows in its own colour.
      if ((red ? p.r : p.b) > 100 && (red ? p.b : p.r) < (red ? p.r : p.b)) ++lit;
    }
  EXPECT_EQ(lit, 200);
  for (int j = 0; j < 9; ++j)
    for (int i = 0; i < 19; ++i) {
      const glm::ivec4 p = at(float(i) - 9.0f, float(j) - 4.0f);  // between four lights
      EXPECT_LT(std::max(p.r, p.b), 5) << i << "," << j;
    }
  r().destroy_mesh(floor);
  r().destroy_image(t);
}

// A point light of a radius is a sphere: on a glossy floor seen from above,
// its highlight spreads over the sphere's mirror image (many more pixels lit
// past a middle level) and its peak is lower, the light's power spread over
// it; a radius of 0 is the point light it always was.
TEST_F(RendererTest, ASphereLightSpreadsItsHighlight) {
  ImageId t = target(64, 64);
  MeshId floor = *r().create_mesh(Mesh::quad(12, 12));
  StandardMaterialDesc glossy;
  glossy.params.base_color = {0.02f, 0.02f, 0.02f, 1};
  glossy.params.perceptual_roughness = 0.15f;
  const MaterialId m = material(glossy);
  auto shot = [&](float radius) {
    Frame f;
    f.cameras.push_back(camera(t, 12.0f));
    f.draws.push_back(draw(floor, m));
    LightData l;
    l.position = {0, 0, 3};
    l.range = 40;
    l.intensity = 50;
    l.radius = radius;
    f.lights.push_back(l);
    return render(f, t);
  };
  auto bright = [](const Image& img) {
    int n = 0;
    for (std::uint32_t y = 0; y < img.height; ++y)
      for (std::uint32_t x = 0; x < img.width; ++x) n += pixel(img, x, y).r > 120;
    return n;
  };
  const Image point = shot(0), sphere = shot(1.0f), nan_radius = shot(std::nanf(""));
  const int point_lit = bright(point), sphere_lit = bright(sphere);
  EXPECT_GT(point_lit, 0) << "the point light's highlight shows";
  EXPECT_GT(sphere_lit, 3 * point_lit) << "the sphere's highlight spreads";
  EXPECT_GT(pixel(point, 32, 32).r, pixel(sphere, 32, 32).r + 20) << "and its peak is lower";
  EXPECT_GT(pixel(sphere, 32, 32).r, 120);
  EXPECT_EQ(nan_radius.data, point.data) << "a radius that is no number is a point's";
  r().destroy_mesh(floor);
  r().destroy_image(t);
}

// Lights sorted into clusters by the compute passes: the same lists as the
// CPU's cluster_lights (read back from each camera's region of the storage
// buffer) and the same picture, for lights in and out of view, behind the
// eye, across the near plane, in a viewport away from the target's corner,
// and more light-cluster pairs than the lists hold (cut where the CPU cuts).
TEST_F(RendererTest, GpuClusteringGivesTheCpuListsAndPicture) {
  struct Scene {
    const char* name;
    std::vector<LightData> lights;
  };
  std::vector<Scene> scenes;
  auto light = [](glm::vec3 at, float range, glm::vec3 color) {
    LightData l;
    l.position = at;
    l.range = range;
    l.intensity = 1.5f;
    l.color = color;
    return l;
  };
  Scene grid{"grid of small lights", {}};
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 20; ++i)
      grid.lights.push_back(light({float(i) - 9.5f, float(j) - 4.5f, 0.3f}, 0.45f, {1, 0.3f, 0.2f}));
  scenes.push_back(std::move(grid));
  Scene mixed{"lights near, far, behind and aside", {}};
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  for (int i = 0; i < 300; ++i)
    mixed.lights.push_back(
        light({next() * 40 - 20, next() * 24 - 12, next() * 30 - 14}, 0.2f + next() * 6, {next(), next(), next()}));
  mixed.lights.push_back(light({0, 0, 12.0f}, 0.5f, {1, 1, 1}));   // around the eye
  mixed.lights.push_back(light({0, 0, 11.95f}, 3.0f, {1, 1, 1}));  // across the near plane
  scenes.push_back(std::move(mixed));
  Scene crowded{"more pairs than the lists hold", {}};
  for (int i = 0; i < 60; ++i)
    crowded.lights.push_back(light({float(i % 10) - 4.5f, float(i / 10) - 2.5f, 1.0f}, 60.0f, {0.02f, 0.02f, 0.02f}));
  scenes.push_back(std::move(crowded));
  scenes.push_back({"no lights", {}});

  ImageId whole = target(96, 48), part = target(96, 48);
  MeshId floor = *r().create_mesh(Mesh::quad(24, 12));
  StandardMaterialDesc grey;
  grey.params.base_color = {0.8f, 0.8f, 0.8f, 1};
  grey.params.perceptual_roughness = 1.0f;
  const MaterialId m = material(grey);
  for (const Scene& scene : scenes) {
    Frame f;
    f.cameras.push_back(camera(whole, 12.0f));
    CameraView side = camera(part, 9.0f);
    side.order = 1;
    side.world_from_view = glm::rotate(side.world_from_view, 0.3f, glm::vec3(0, 1, 0));
    side.viewport = Viewport{{20, 8}, {64, 36}};
    f.cameras.push_back(side);
    f.draws.push_back(draw(floor, m));
    f.lights = scene.lights;
    struct Run {
      Image whole, part;
      std::vector<ClusterGrid> grids;
      std::uint32_t on_gpu = 0;
    };
    auto run = [&](bool gpu) {
      r().set_gpu_clustering(gpu);
      Run out;
      out.whole = render(f, whole);
      out.on_gpu = r().stats().gpu_clusterings;
      auto p = r().read_target(part);
      EXPECT_TRUE(p);
      if (p) out.part = *p;
      for (std::uint32_t c = 0; c < 2; ++c) {
        auto g = r().read_clusters(c);
        EXPECT_TRUE(g) << g.error().to_string();
        if (g) out.grids.push_back(*g);
      }
      return out;
    };
    const Run cpu = run(false), gpu = run(true);
    r().set_gpu_clustering(false);
    EXPECT_EQ(cpu.on_gpu, 0u) << scene.name;
    EXPECT_EQ(gpu.on_gpu, 2u) << scene.name;
    ASSERT_EQ(cpu.grids.size(), 2u);
    ASSERT_EQ(gpu.grids.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
      const ClusterGrid &a = cpu.grids[c], &b = gpu.grids[c];
      EXPECT_EQ(a.params, b.params) << scene.name << " camera " << c;
      EXPECT_EQ(a.depth, b.depth) << scene.name << " camera " << c;
      std::size_t differing = 0;
      for (std::size_t k = 0; k < kClusters; ++k) differing += a.clusters[k] != b.clusters[k];
      EXPECT_EQ(differing, 0u) << scene.name << " camera " << c;
      EXPECT_TRUE(a.indices == b.indices) << scene.name << " camera " << c;
    }
    EXPECT_TRUE(cpu.whole.data == gpu.whole.data) << scene.name;
    EXPECT_TRUE(cpu.part.data == gpu.part.data) << scene.name;
    // The scenes mean something: lists where there are lights, cut where crowded.
    const std::uint32_t pairs = cpu.grids[0].params.w;
    if (scene.lights.empty()) EXPECT_EQ(pairs, 0u);
    else EXPECT_GT(pairs, 200u) << scene.name;
    if (std::string_view(scene.name).starts_with("more")) {
      EXPECT_EQ(pairs, kMaxClusterIndices);
    }
  }
  r().destroy_mesh(floor);
  r().destroy_image(whole);
  r().destroy_image(part);
}

}  // namespace
}  // namespace eng::render
