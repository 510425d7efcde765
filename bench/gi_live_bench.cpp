// The live lighting's install of an answer into the light grid (the
// irradiance volume's texels, the cells' colours and the points' cubes
// rebuilt from the answer's cubes, written only when they change) beside
// the solve that makes the answer, on one synthetic map: a red wall on a
// floor, 2304 grid points over it and a box of 96 x 96 x 17 cells.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/app.hpp"
#include "engine/core/task.hpp"
#include "game/bake/gi_solve.hpp"
#include "game/gi_live/gi_live.hpp"
#include "game/model_lighting/light_grid.hpp"

namespace {

using bake::Vec3;

constexpr int kPointsX = 24, kPointsY = 24, kPointsZ = 4;
constexpr std::uint64_t kCellsX = 96, kCellsY = 96, kCellsZ = 17;

void quad(std::vector<std::array<Vec3, 3>>& corners, std::vector<bake::SceneTri>& tris, Vec3 a, Vec3 b, Vec3 c, Vec3 d,
          Vec3 colour) {
  corners.push_back({a, b, c});
  corners.push_back({a, c, d});
  bake::SceneTri t;
  t.colour = colour;
  tris.push_back(t);
  tris.push_back(t);
}

struct Fixture {
  eng::TaskPool pool{"gi bench", 3};
  bake::GiLiveScene live;
  gi_live::Light lit, dark;
  gi_live::GiResult lit_answer, dark_answer;
  eng::App app;
  eng::Handle<eng::Image> page;
};

gi_live::Light light(float sun) {
  gi_live::Light l;
  l.to_sun = glm::normalize(glm::vec3(1, 0.3f, 0.6f));
  l.sun = glm::vec3(sun);
  l.sky = 1.2f;
  l.albedo = 1.7f;
  l.bounces = 4;
  l.grid_scale = 0.2f;
  l.floor = 0.05f;
  l.lamp_range = 196.85f;
  return l;
}

Fixture& fixture() {
  static std::unique_ptr<Fixture> made;
  if (made) return *made;
  made = std::make_unique<Fixture>();
  Fixture& f = *made;
  std::vector<std::array<Vec3, 3>> corners;
  std::vector<bake::SceneTri> tris;
  quad(corners, tris, {0, 0, 0}, {384, 0, 0}, {384, 384, 0}, {0, 384, 0}, {1, 1, 1});
  quad(corners, tris, {0, 0, 0}, {0, 384, 0}, {0, 384, 128}, {0, 0, 128}, {1, 0.1f, 0.1f});
  f.live.scene = bake::scene_from_triangles(corners, tris);
  bake::TexelAtlas atlas;
  atlas.width = atlas.height = 16;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bake::TexelSample s;
      s.position = Vec3(12 + 24 * x, 12 + 24 * y, 0);
      s.normal = s.face_normal = Vec3(0, 0, 1);
      s.tangent = Vec3(1, 0, 0);
      s.bitangent = Vec3(0, 1, 0);
      s.texel_size = 24;
      atlas.texels.emplace_back(s);
    }
  f.live.pages.push_back(atlas);
  for (int z = 0; z < kPointsZ; ++z)
    for (int y = 0; y < kPointsY; ++y)
      for (int x = 0; x < kPointsX; ++x) f.live.grid_points.push_back(Vec3(8 + 16 * x, 8 + 16 * y, 16 + 32 * z));
  f.live.ambient = Vec3(0.2f, 0.3f, 0.5f);
  for (auto& face : f.live.solution.sky)
    for (auto& t : face) t = Vec3(0.2f, 0.3f, 0.5f);
  f.live.solution.sun_direction = Vec3(1, 0, 0);
  f.live.solution.sun_colour = Vec3(3);
  bake::gi_trace_links(f.live, f.pool, [] {});
  f.lit = light(3.0f);
  f.dark = light(0.0f);
  f.lit_answer = gi_live::gi_relight(f.live, f.lit, f.pool);
  f.dark_answer = gi_live::gi_relight(f.live, f.dark, f.pool);

  // The light grid: every cell holds the point of its 4 x 4 x 4 block (the top layers the highest point).
  model_lighting::LightGrid grid;
  grid.size = {kCellsX, kCellsY, kCellsZ};
  grid.origin = {4096, 4096, 2048};
  const std::uint64_t cells = kCellsX * kCellsY * kCellsZ;
  grid.cell_point.resize(cells);
  std::size_t c = 0;
  for (std::uint64_t k = 0; k < kCellsZ; ++k)
    for (std::uint64_t j = 0; j < kCellsY; ++j)
      for (std::uint64_t i = 0; i < kCellsX; ++i, ++c) {
        const std::uint64_t pz = std::min<std::uint64_t>(k / 4, kPointsZ - 1);
        grid.cell_point[c] = {1, std::uint32_t((pz * kPointsY + j / 4) * kPointsX + i / 4)};
      }
  grid.cell_colour.assign(cells, glm::vec3(0.0f));
  grid.point_cube.assign(f.live.grid_points.size(), model_lighting::AmbientCube{});
  auto& w = f.app.world();
  f.app.init_resource<eng::Assets<eng::Image>>();
  auto& images = w.resource_mut<eng::Assets<eng::Image>>();
  eng::Image vol;
  vol.format = eng::ImageFormat::Rgb9e5Ufloat;
  vol.width = std::uint32_t(kCellsX);
  vol.height = std::uint32_t(2 * kCellsZ);
  vol.depth = std::uint32_t(3 * kCellsY);
  vol.data.assign(cells * 24, 0);
  const eng::Handle<eng::Image> volume = images.add(std::move(vol));
  eng::Image page;
  page.format = eng::ImageFormat::Rgba16Float;
  page.width = 16;
  page.height = 32;
  page.data.assign(16 * 32 * 8, 0);
  f.page = images.add(std::move(page));
  w.insert_resource(model_lighting::GridVolume{grid.cell_point, volume, grid.size, std::nullopt});
  w.insert_resource(std::move(grid));
  return f;
}

// The solve alone: one answer for a light.
void BM_GiSolve(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(gi_live::gi_relight(f.live, f.lit, f.pool));
}

// Installing answers that differ each time: the grid, its volume and the page rewritten.
void BM_GiInstallChanged(benchmark::State& state) {
  Fixture& f = fixture();
  const std::vector<eng::Handle<eng::Image>> pages = {f.page};
  bool flip = false;
  for (auto _ : state) {
    gi_live::install_gi_result(f.app.world(), pages, flip ? f.lit_answer : f.dark_answer);
    flip = !flip;
    (void)f.app.world().resource_mut<eng::Assets<eng::Image>>().take_events();
  }
}

// Installing the answer already shown: compared, nothing written or uploaded.
void BM_GiInstallSame(benchmark::State& state) {
  Fixture& f = fixture();
  const std::vector<eng::Handle<eng::Image>> pages = {f.page};
  gi_live::install_gi_result(f.app.world(), pages, f.lit_answer);
  for (auto _ : state) {
    gi_live::install_gi_result(f.app.world(), pages, f.lit_answer);
    (void)f.app.world().resource_mut<eng::Assets<eng::Image>>().take_events();
  }
}

BENCHMARK(BM_GiSolve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiInstallChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiInstallSame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
