// The map load's stages on the sample map and on a generated large map
// (thousands of surfaces, hundreds of brushes, many static models), each
// beside the reference of reading and inflating that map's zone alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/qzd/archive.hpp"
#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/state/match_config.hpp"
#include "game/state/state.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/build_world.hpp"
#include "game/world/lightmaps.hpp"
#include "game/world/static_models.hpp"
#include "game/world/world.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/world.hpp"

namespace {

namespace fs = std::filesystem;

// The install with both maps, written once for the run.
const fs::path& install() {
  // The lambda runs on the first call only, and later calls return the same path. The process id
  // in the name keeps two runs at the same time from writing into one directory.
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("tarnwick-world-bench-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left; a path that does not exist is
    // no error here.
    fs::remove_all(d);
    sample_install::LargeMap size;
    size.side = 64;  // 4096 surfaces
    size.brushes = 400;
    size.static_models = 600;
    // Without the two maps no benchmark has anything to load, so the run ends here.
    if (!sample_install::write_large_map(d, size)) std::abort();
    ::setenv("HARNAK_PATH", d.c_str(), 1);
    ::setenv("TARNWICK_NOPREFETCH", "1", 1);
    eng::log::init(eng::log::Filter::parse("warn"));
    // std::atexit takes a plain function pointer, so the lambda cannot capture d and builds the
    // path again. It must not use dir either: the handler is registered before dir is fully
    // constructed, so at exit dir is destroyed first. Both spellings of the name must stay equal,
    // or the directory stays behind.
    std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("tarnwick-world-bench-" + std::to_string(::getpid()))); });
    return d;
  }();
  return dir;
}

// The first benchmark argument picks the map: 0 is the sample map, any other value the generated
// large one.
const char* map_of(const benchmark::State& state) {
  return state.range(0) == 0 ? sample_install::kMapKey : sample_install::kLargeMapKey;
}

// The reference: the map's fastfile read, inflated and parsed, as the
// game's loader opens it.
void BM_ReadZone(benchmark::State& state) {
  // The first call of install() writes both maps, so it has to come before the loop to stay out of
  // the measured time.
  const fs::path path = drelk::drelk_map_fastfile_path(install(), map_of(state));
  for (auto _ : state) {
    auto zone = drelk::drelk_load_zone(path);
    benchmark::DoNotOptimize(zone);
  }
  state.SetLabel(map_of(state));
}

// The loaded zones and archives, kept for the stage benchmarks.
struct Loaded {
  std::shared_ptr<std::vector<drelk::Zone>> zones = std::make_shared<std::vector<drelk::Zone>>();
  std::shared_ptr<const drelk::QzdArchiveSet> archives;
};
// Each map is loaded once and kept for the whole run. References into a std::map stay valid when
// other keys are added, so the result for the first map survives the loading of the second.
const Loaded& loaded(const char* map) {
  static std::map<std::string, Loaded> cache;
  auto [it, added] = cache.try_emplace(map);
  if (added) {
    // The order matters: the map's own zone becomes index 0, where the stage benchmarks look for
    // its GfxWorldAsset, and common_mp becomes index 1.
    for (const char* name : {map, "common_mp"}) {
      it->second.zones->push_back(std::move(*drelk::drelk_load_zone(drelk::drelk_map_fastfile_path(install(), name))));
    }
    auto list = drelk::drelk_map_archives(install(), map);
    it->second.archives = *drelk::qzd_mount_archives(*list);
  }
  return it->second;
}

// The asset stores that the stages fill. The stage benchmarks make a new set in each iteration, so
// every iteration starts from empty stores and none finds assets added by the one before.
struct Stores {
  eng::Assets<eng::Mesh> meshes;
  eng::Assets<eng::StandardMaterial> materials;
  eng::Assets<world::WorldMaterial> world_materials;
  eng::Assets<eng::Image> images;
  world::SharedSurfaceMaps shared;
  world::WorldStores view() { return {meshes, materials, world_materials, images, shared, nullptr, {}}; }
};

// The world builder: groups, materials, meshes, shadow proxy; its textures
// read and decoded at once (second argument 1) or one by one as the
// materials are converted (0, the serial reference).
void BM_BuildWorld(benchmark::State& state) {
  const bool prefetch = state.range(1) != 0;
  const Loaded& l = loaded(map_of(state));
  for (auto _ : state) {
    // The spawn context, the empty world and the lightmap and probe textures are inputs of the
    // builder, so they are made with the clock stopped. BM_Lightmaps measures those textures by
    // themselves.
    state.PauseTiming();
    auto ctx = content::new_model_spawn_ctx(l.zones, l.archives);
    Stores stores;
    eng::World world;
    auto cmds = world.commands();
    const auto* gfx = world::first_asset<drelk::GfxWorldAsset>(ctx.zone(0));
    auto lightmaps = world::harnak_lightmap_textures(gfx->lightmaps, ctx.zone(0), stores.images);
    auto probes = world::probe_cube_textures(gfx->reflection_probes, ctx.zone(0), stores.images);
    state.ResumeTiming();
    auto report = world::build_world(cmds, ctx, lightmaps, probes, stores.view(), {}, false, {}, false, prefetch);
    benchmark::DoNotOptimize(report);
    // Applying the recorded commands to the world is left out of the measurement. The clock has to
    // run again before the iteration ends, because the library stops it itself after the last one.
    state.PauseTiming();
    world.apply_commands();
    state.ResumeTiming();
  }
  state.SetLabel(std::string(map_of(state)) + (prefetch ? ", textures at once" : ", textures one by one"));
}

// The static-model batcher.
void BM_StaticModels(benchmark::State& state) {
  const Loaded& l = loaded(map_of(state));
  for (auto _ : state) {
    // As in BM_BuildWorld, only the stage's own call is meant to be measured, so its context,
    // stores and world are set up with the clock stopped.
    state.PauseTiming();
    auto ctx = content::new_model_spawn_ctx(l.zones, l.archives);
    Stores stores;
    eng::World world;
    auto cmds = world.commands();
    state.ResumeTiming();
    auto report = world::spawn_static_models(cmds, ctx, stores.view(), {}, false, true, nullptr, world::LayoutRemovals{},
                                             world::StaticModelSwitches::from_env());
    benchmark::DoNotOptimize(report);
    state.PauseTiming();
    world.apply_commands();
    state.ResumeTiming();
  }
  state.SetLabel(map_of(state));
}

// Lightmap and probe textures.
void BM_Lightmaps(benchmark::State& state) {
  const Loaded& l = loaded(map_of(state));
  // Looked up once, before the loop: the zones live in the static cache of loaded(), so the
  // pointer holds for all iterations.
  const auto* gfx = world::first_asset<drelk::GfxWorldAsset>((*l.zones)[0]);
  for (auto _ : state) {
    Stores stores;
    auto lightmaps = world::harnak_lightmap_textures(gfx->lightmaps, (*l.zones)[0], stores.images);
    auto probes = world::probe_cube_textures(gfx->reflection_probes, (*l.zones)[0], stores.images);
    benchmark::DoNotOptimize(lightmaps);
    benchmark::DoNotOptimize(probes);
  }
  state.SetLabel(map_of(state));
}

// The whole load: archives, both zones, every stage, the spawn points.
void BM_LoadWorld(benchmark::State& state) {
  // Called for its effects alone. load_world_stages is given no path, so the maps must be written
  // and HARNAK_PATH set before it runs.
  install();
  for (auto _ : state) {
    state.PauseTiming();
    eng::App app;
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin(state::StatePlugin(GameState::Frontend));
    app.add_plugin<world::WorldPlugin>();
    // The stages receive only the app's world, so the choice of map reaches them through this
    // resource.
    app.insert_resource(state::SelectedMap{map_of(state)});
    state.ResumeTiming();
    auto r = world::load_world_stages(app.world());
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    state.PauseTiming();
    app.world().apply_commands();
    state.ResumeTiming();
  }
  state.SetLabel(map_of(state));
}

}  // namespace

BENCHMARK(BM_ReadZone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lightmaps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The pairs are map, then texture mode: {1, 0} is the large map with textures one by one, {1, 1}
// the same map with textures at once.
BENCHMARK(BM_BuildWorld)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticModels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWorld)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
