// Opening synthetic fastfiles: inflation alone beside the whole open-and-read
// as the game's loaders open a zone (the walk of every asset following the
// inflation on a second thread) and beside the inflation then the read on
// one thread (the read taking over the inflated image), in the same run, for
// each kind of zone:
// the mixed zone (mostly raw files), each hand-read kind alone (raw files,
// map entities, a map's models, clip map and world), and the schema-read
// kinds (string tables, weapons with their sounds, menus with their items,
// effects with their elements, sound aliases, localized texts). Each kind
// is read twice over: with the memory blocks earlier reads left for reuse
// (a program reading zone after zone) and from fresh memory (its first read).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drelk/fastfile/fastfile.hpp"
#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/fx_writer.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace {

using namespace testing::drelk;

struct Rng {
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  std::uint64_t operator()() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  }
};

void raw_files(ZoneWriter& w, Rng& next, int count) {
  static const char kWords[][8] = {"alpha ", "bravo ", "delta ", "echo ", "fox ", "gamma ", "\n", "kilo "};
  for (int i = 0; i < count; ++i) {
    std::string text;
    while (text.size() < 8000) text += kWords[next() % 8];
    write_raw_file(w, "raw/file" + std::to_string(i) + ".txt",
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
}
void string_tables(ZoneWriter& w, Rng& next, int count) {
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> cells;
    for (int c = 0; c < 60; ++c) cells.push_back("cell" + std::to_string(next() % 100000));
    write_string_table(w, "mp/table" + std::to_string(i) + ".csv", 6, cells);
  }
}
void map_ents(ZoneWriter& w, Rng& next, int count) {
  for (int i = 0; i < count; ++i) {
    std::vector<std::vector<std::pair<std::string, std::string>>> ents;
    for (int e = 0; e < 500; ++e)
      ents.push_back({{"classname", "script_model"}, {"origin", std::to_string(next() % 4096) + " 0 0"}});
    write_map_ents(w, "maps/mp/m" + std::to_string(i) + ".d3dbsp", build_entity_string(ents));
  }
}
void weapons(ZoneWriter& w, int count) {
  for (int i = 0; i < count; ++i) {
    GenStruct sound("snd_alias_list_t");
    sound.text("aliasName", "weap_fire_" + std::to_string(i));
    GenStruct wd("WeaponDef");
    wd.text("szInternalName", "gun" + std::to_string(i) + "_mp").text("szDisplayName", "WEAPON_GUN")
        .point("fireSound", GenData::of_asset({7, sound})).f32("fMinDamageRange", 1000.0f);
    for (int k = 0; k < 33; k += 3) wd.text("szXAnims[" + std::to_string(k) + "]", "viewmodel_anim" + std::to_string(k));
    write_generic_asset(w, {23, wd});
  }
}
void menus(ZoneWriter& w, int count) {
  for (int i = 0; i < count; ++i) {
    std::vector<GenStruct> items;
    for (int k = 0; k < 8; ++k) {
      GenStruct item("itemDef_s");
      item.text("window::name", "item" + std::to_string(k)).text("text", "@MENU_TEXT").text("action", "close self");
      items.push_back(item);
    }
    GenStruct menu("menuDef_t");
    menu.text("window::name", "menu" + std::to_string(i)).i32("itemCount", 8).point("items", GenData::of_structs(items));
    GenStruct list("MenuList");
    list.text("name", "ui/m" + std::to_string(i)).i32("menuCount", 1).point(
        "menus", GenData::of_assets({std::make_shared<GenAsset>(GenAsset{21, menu})}));
    write_generic_asset(w, {20, list});
  }
}

void effects(ZoneWriter& w, int count) {
  for (int i = 0; i < count; ++i) {
    GenStruct fx("FxEffectDef");
    fx.text("name", "fx/effect" + std::to_string(i)).i32("elemDefCountLooping", 2).i32("elemDefCountOneShot", 2);
    fx.point("elemDefs",
             GenData::of_structs({fx_elem_def(8, i), fx_elem_def(10, i), fx_elem_def(3, i), fx_elem_def(5, i)}));
    write_generic_asset(w, {25, fx});
  }
}
void sounds(ZoneWriter& w, int count) {
  for (int i = 0; i < count; ++i) {
    std::vector<GenStruct> heads;
    for (int k = 0; k < 4; ++k) {
      GenStruct file("SoundFile");
      file.u8("type", 2).text("u::streamSnd::dir", "sound/amb").text("u::streamSnd::name", "wind" + std::to_string(k) + ".mp3");
      GenStruct alias("snd_alias_t");
      alias.text("aliasName", "amb_wind" + std::to_string(i)).text("subtitle", "SUB").f32("volMax", 0.8f)
          .point("soundFile", GenData::of_structs({file}));
      heads.push_back(alias);
    }
    GenStruct list("snd_alias_list_t");
    list.text("aliasName", "amb_wind" + std::to_string(i)).i32("count", 4).point("head", GenData::of_structs(heads));
    write_generic_asset(w, {7, list});
  }
}
void localized(ZoneWriter& w, int count) {
  for (int i = 0; i < count; ++i) {
    GenStruct e("LocalizeEntry");
    e.text("name", "MENU_TEXT_" + std::to_string(i)).text("value", "A line of menu text number " + std::to_string(i));
    write_generic_asset(w, {22, e});
  }
}
// A map's hand-read kinds: models over shared-looking materials, a clip map
// of brushes, a world of surfaces.
void map_kinds(ZoneWriter& w, int models, int surfaces, int brushes) {
  for (int m = 0; m < models; ++m) {
    ModelSpec model;
    model.name = "model" + std::to_string(m);
    SurfaceSpec s;
    s.vertices.resize(2000);
    s.triangles.resize(3000);
    model.surfaces = {s, s};
    MaterialSpec mat;
    mat.name = "model_mtl" + std::to_string(m);
    model.materials = {mat, mat};
    model.lods = {{0, 2, 0}};
    write_model(w, model);
  }
  ClipMapSpec clip;
  clip.name = "clip";
  for (int i = 0; i < 6 * brushes; ++i) clip.planes.push_back({{1, 0, 0}, float(i)});
  for (std::uint32_t i = 0; i < 6u * brushes; ++i) clip.sides.push_back(clip_side(i, 0));
  for (std::uint32_t b = 0; b < static_cast<std::uint32_t>(brushes); ++b)
    clip.brushes.push_back(clip_brush({0, 0, 0}, {1, 1, 1}, 6 * b, 6));
  write_clip_map(w, clip);
  WorldSpec world;
  world.name = "world";
  for (int m = 0; m < 100; ++m) {
    MaterialSpec mat;
    mat.name = "mtl" + std::to_string(m);
    ImageSpec img;
    img.name = "img" + std::to_string(m);
    mat.textures = {texture(2, img)};
    world.materials.push_back(mat);
  }
  world.vertices.resize(4 * static_cast<std::size_t>(surfaces));
  world.indices.resize(6 * static_cast<std::size_t>(surfaces));
  for (int s = 0; s < surfaces; ++s) {
    WorldSurfaceSpec surf;
    surf.material = static_cast<std::size_t>(s % 100);
    surf.first_vertex = 4 * s;
    surf.vertex_count = 4;
    surf.tri_count = 2;
    surf.base_index = 6 * s;
    world.surfaces.push_back(surf);
  }
  write_world(w, world);
}

// A zone of the given (type, count) entries written by `fill` in that order.
std::vector<std::uint8_t> zone_fastfile(const std::vector<std::pair<std::uint32_t, int>>& entries,
                                        const std::function<void(ZoneWriter&, Rng&)>& fill) {
  ZoneWriter w;
  std::vector<AssetEntry> list;
  for (auto [type, n] : entries) list.resize(list.size() + static_cast<std::size_t>(n), AssetEntry{type});
  w.asset_list(list);
  Rng rng;
  fill(w, rng);
  auto image = w.image();
  if (auto z = drelk::drelk_read_zone(image); !z) std::fprintf(stderr, "%s\n", z.error().to_string().c_str());
  return make_harnak_fastfile(image);
}

// Each kind, tens of MB of zone image or thousands of assets.
const std::vector<std::uint8_t>& fastfile_of(const std::string& kind) {
  static std::map<std::string, std::vector<std::uint8_t>> files;
  if (auto it = files.find(kind); it != files.end()) return it->second;
  std::vector<std::uint8_t> ff;
  if (kind == "mixed")
    ff = zone_fastfile({{31, 3000}, {32, 2000}, {15, 20}}, [](ZoneWriter& w, Rng& r) {
      raw_files(w, r, 3000);
      string_tables(w, r, 2000);
      map_ents(w, r, 20);
    });
  else if (kind == "raw_files")
    ff = zone_fastfile({{31, 3000}}, [](ZoneWriter& w, Rng& r) { raw_files(w, r, 3000); });
  else if (kind == "string_tables")
    ff = zone_fastfile({{32, 6000}}, [](ZoneWriter& w, Rng& r) { string_tables(w, r, 6000); });
  else if (kind == "map_ents")
    ff = zone_fastfile({{15, 200}}, [](ZoneWriter& w, Rng& r) { map_ents(w, r, 200); });
  else if (kind == "weapons")
    ff = zone_fastfile({{23, 3000}}, [](ZoneWriter& w, Rng&) { weapons(w, 3000); });
  else if (kind == "menus")
    ff = zone_fastfile({{20, 3000}}, [](ZoneWriter& w, Rng&) { menus(w, 3000); });
  else if (kind == "effects")
    ff = zone_fastfile({{25, 3000}}, [](ZoneWriter& w, Rng&) { effects(w, 3000); });
  else if (kind == "sounds")
    ff = zone_fastfile({{7, 6000}}, [](ZoneWriter& w, Rng&) { sounds(w, 6000); });
  else if (kind == "localized")
    ff = zone_fastfile({{22, 40000}}, [](ZoneWriter& w, Rng&) { localized(w, 40000); });
  else if (kind == "map_kinds")
    ff = zone_fastfile({{3, 50}, {10, 1}, {16, 1}}, [](ZoneWriter& w, Rng&) { map_kinds(w, 50, 20000, 4000); });
  else if (kind == "weapons_and_menus")
    ff = zone_fastfile({{23, 3000}, {20, 1500}}, [](ZoneWriter& w, Rng&) {
      weapons(w, 3000);
      menus(w, 1500);
    });
  return files.emplace(kind, std::move(ff)).first->second;
}

// Every benchmark reports the same counters (the image's size and the
// assets read), so that the CSV output has one set of columns.
void report(benchmark::State& state, const std::vector<std::uint8_t>& ff) {
  state.counters["image_MB"] = 0;
  state.counters["assets"] = 0;
  auto image = drelk::drelk_decode_fastfile(ff);
  if (!image) return;
  state.counters["image_MB"] = static_cast<double>(image->size()) / 1e6;
  if (auto zone = drelk::drelk_read_zone(*image)) state.counters["assets"] = static_cast<double>(zone->assets.size());
}

void inflate_only(benchmark::State& state, const std::string& kind) {
  const auto& ff = fastfile_of(kind);
  for (auto _ : state) {
    auto out = drelk::drelk_decode_fastfile(ff);
    benchmark::DoNotOptimize(out);
  }
  report(state, ff);
}

// The game's open: the read follows the inflation on a second thread.
void open_and_read(benchmark::State& state, const std::string& kind) {
  const auto& ff = fastfile_of(kind);
  for (auto _ : state) {
    auto zone = drelk::drelk_open_zone(ff);
    benchmark::DoNotOptimize(zone);
  }
  report(state, ff);
}

// The read alone after the whole inflation, on one thread.
void inflate_then_read(benchmark::State& state, const std::string& kind) {
  const auto& ff = fastfile_of(kind);
  for (auto _ : state) {
    auto out = drelk::drelk_decode_fastfile(ff);
    auto zone = drelk::drelk_read_zone(std::move(*out));
    benchmark::DoNotOptimize(zone);
  }
  report(state, ff);
}

// The open with no memory kept from earlier reads: each read's storage
// starts from fresh blocks, as the first zone read of a program does.
void open_and_read_fresh(benchmark::State& state, const std::string& kind) {
  const auto& ff = fastfile_of(kind);
  for (auto _ : state) {
    state.PauseTiming();
    drelk::detail::storage_blocks_drop_cache();
    state.ResumeTiming();
    auto zone = drelk::drelk_open_zone(ff);
    benchmark::DoNotOptimize(zone);
  }
  report(state, ff);
}

const bool registered = [] {
  for (const char* kind : {"mixed", "raw_files", "string_tables", "map_ents", "map_kinds", "weapons", "menus", "effects",
                           "sounds", "localized", "weapons_and_menus"}) {
    benchmark::RegisterBenchmark((std::string("InflateOnly/") + kind).c_str(), inflate_only, std::string(kind))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("OpenAndRead/") + kind).c_str(), open_and_read, std::string(kind))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("InflateThenRead/") + kind).c_str(), inflate_then_read,
                                 std::string(kind))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("OpenAndReadFresh/") + kind).c_str(), open_and_read_fresh,
                                 std::string(kind))
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
