// Reading a map-sized zone of hand-read kinds: a world of many surfaces over
// shared materials, models with large vertex buffers, and a clip map with
// many brushes whose sides are resolved to planes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"

namespace {
namespace tw = testing::drelk;

// Builds the zone image on the first call and returns the same bytes afterwards.
const std::vector<std::uint8_t>& image() {
  static const std::vector<std::uint8_t> bytes = [] {
    constexpr int kMaterials = 200, kSurfaces = 20000, kModels = 50, kBrushes = 4000;
    tw::ZoneWriter w;
    // The asset list must match the assets written below in number and order: 50 entries of type 3
    // for the models, one of type 10 for the clip map and one of type 16 for the world, 52 in all.
    std::vector<tw::AssetEntry> entries(kModels, {3});
    entries.push_back({10});
    entries.push_back({16});
    w.asset_list(entries);
    for (int m = 0; m < kModels; ++m) {
      tw::ModelSpec model;
      model.name = "model" + std::to_string(m);
      tw::SurfaceSpec s;
      s.vertices.resize(8000);
      s.triangles.resize(12000);
      model.surfaces = {s, s};
      tw::MaterialSpec mat;
      mat.name = "model_mtl" + std::to_string(m);
      model.materials = {mat, mat};
      model.lods = {{0, 2, 0}};
      tw::write_model(w, model);
    }
    tw::ClipMapSpec clip;
    clip.name = "clip";
    // Each brush owns six sides, and side i uses plane i. Brush 2 therefore starts at side 12 and
    // takes sides 12 to 17; 4000 brushes need 24000 planes and as many sides.
    for (int i = 0; i < 6 * kBrushes; ++i) clip.planes.push_back({{1, 0, 0}, float(i)});
    for (std::uint32_t i = 0; i < 6u * kBrushes; ++i) clip.sides.push_back(tw::clip_side(i, 0));
    for (std::uint32_t b = 0; b < kBrushes; ++b) clip.brushes.push_back(tw::clip_brush({0, 0, 0}, {1, 1, 1}, 6 * b, 6));
    tw::write_clip_map(w, clip);
    tw::WorldSpec world;
    world.name = "world";
    for (int m = 0; m < kMaterials; ++m) {
      tw::MaterialSpec mat;
      mat.name = "mtl" + std::to_string(m);
      tw::ImageSpec img;
      img.name = "img" + std::to_string(m);
      mat.textures = {tw::texture(2, img)};
      world.materials.push_back(mat);
    }
    world.vertices.resize(4 * kSurfaces);
    world.indices.resize(6 * kSurfaces);
    for (int s = 0; s < kSurfaces; ++s) {
      tw::WorldSurfaceSpec surf;
      // The materials are dealt out in turn, so each of the 200 is shared by 100 surfaces:
      // surfaces 5, 205 and 405 all use material 5.
      surf.material = static_cast<std::size_t>(s % kMaterials);
      // Every surface is a quad with its own ranges in the shared buffers: 4 vertices and 2
      // triangles, which take 6 indices. Surface 3 has vertices 12 to 15 and indices 18 to 23, so
      // the buffers above are sized 4 and 6 times the surface count.
      surf.first_vertex = 4 * s;
      surf.vertex_count = 4;
      surf.tri_count = 2;
      surf.base_index = 6 * s;
      world.surfaces.push_back(surf);
    }
    tw::write_world(w, world);
    return w.image();
  }();
  return bytes;
}

void BM_ReadKindsZone(benchmark::State& state) {
  // Fetched before the loop so that building the image is not timed.
  const auto& bytes = image();
  for (auto _ : state) {
    auto zone = drelk::drelk_read_zone(bytes);
    if (!zone) state.SkipWithError(zone.error().to_string().c_str());
    benchmark::DoNotOptimize(zone);
  }
  // Total bytes over all iterations, from which the library reports a rate in bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadKindsZone)->Unit(benchmark::kMillisecond);

}  // namespace
