// Opening synthetic fastfiles: inflation alone beside the whole open-and-read
// (inflate, then walk every asset), in the same run, for each kind of zone:
// the mixed zone (mostly raw files), each hand-read kind alone, and the
// schema-read kinds (weapons with their sounds, menus with their items).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drelk/fastfile/fastfile.hpp"
#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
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
  else if (kind == "weapons_and_menus")
    ff = zone_fastfile({{23, 3000}, {20, 1500}}, [](ZoneWriter& w, Rng&) {
      weapons(w, 3000);
      menus(w, 1500);
    });
  return files.emplace(kind, std::move(ff)).first->second;
}

void inflate_only(benchmark::State& state, const std::string& kind) {
  const auto& ff = fastfile_of(kind);
  std::size_t image = 0;
  for (auto _ : state) {
    auto out = drelk::drelk_decode_fastfile(ff);
    image = out ? out->size() : 0;
    benchmark::DoNotOptimize(out);
  }
  state.counters["image_MB"] = static_cast<double>(image) / 1e6;
}

void open_and_read(benchmark::State& state, const std::string& kind) {
  const auto& ff = fastfile_of(kind);
  std::size_t assets = 0;
  for (auto _ : state) {
    auto out = drelk::drelk_decode_fastfile(ff);
    auto zone = drelk::drelk_read_zone(*out);
    assets = zone ? zone->assets.size() : 0;
    benchmark::DoNotOptimize(zone);
  }
  state.counters["assets"] = static_cast<double>(assets);
}

const bool registered = [] {
  for (const char* kind : {"mixed", "raw_files", "string_tables", "map_ents", "weapons", "menus", "weapons_and_menus"}) {
    benchmark::RegisterBenchmark((std::string("InflateOnly/") + kind).c_str(), inflate_only, std::string(kind))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("OpenAndRead/") + kind).c_str(), open_and_read, std::string(kind))
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
