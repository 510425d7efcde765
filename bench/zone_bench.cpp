// Opening a large synthetic fastfile: inflation alone beside the whole
// open-and-read (inflate, then walk every asset), in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "drelk/fastfile/fastfile.hpp"
#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace {

// Thousands of assets, tens of MB of zone image: raw files with text-like
// bytes (so they compress as real data does), string tables and map entities.
const std::vector<std::uint8_t>& fastfile() {
  static const std::vector<std::uint8_t> ff = [] {
    testing::drelk::ZoneWriter w;
    constexpr int kRaw = 3000, kTables = 2000, kEnts = 20;
    std::vector<testing::drelk::AssetEntry> entries;
    for (int i = 0; i < kRaw; ++i) entries.push_back({31});
    for (int i = 0; i < kTables; ++i) entries.push_back({32});
    for (int i = 0; i < kEnts; ++i) entries.push_back({15});
    w.asset_list(entries);
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    auto next = [&] {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      return x;
    };
    static const char kWords[][8] = {"alpha ", "bravo ", "delta ", "echo ", "fox ", "gamma ", "\n", "kilo "};
    for (int i = 0; i < kRaw; ++i) {
      std::string text;
      while (text.size() < 8000) text += kWords[next() % 8];
      testing::drelk::write_raw_file(w, "raw/file" + std::to_string(i) + ".txt",
                                     std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    for (int i = 0; i < kTables; ++i) {
      std::vector<std::string> cells;
      for (int c = 0; c < 60; ++c) cells.push_back("cell" + std::to_string(next() % 100000));
      testing::drelk::write_string_table(w, "mp/table" + std::to_string(i) + ".csv", 6, cells);
    }
    for (int i = 0; i < kEnts; ++i) {
      std::vector<std::vector<std::pair<std::string, std::string>>> ents;
      for (int e = 0; e < 500; ++e)
        ents.push_back({{"classname", "script_model"}, {"origin", std::to_string(next() % 4096) + " 0 0"}});
      testing::drelk::write_map_ents(w, "maps/mp/m" + std::to_string(i) + ".d3dbsp",
                                     testing::drelk::build_entity_string(ents));
    }
    return testing::drelk::make_harnak_fastfile(w.image());
  }();
  return ff;
}

// Schema-read assets only: weapon definitions with sounds and menus with items.
const std::vector<std::uint8_t>& generic_fastfile() {
  static const std::vector<std::uint8_t> ff = [] {
    using namespace testing::drelk;
    ZoneWriter w;
    constexpr int kWeapons = 3000, kMenus = 1500;
    std::vector<AssetEntry> entries(kWeapons, AssetEntry{23});
    entries.resize(kWeapons + kMenus, AssetEntry{20});
    w.asset_list(entries);
    for (int i = 0; i < kWeapons; ++i) {
      GenStruct sound("snd_alias_list_t");
      sound.text("aliasName", "weap_fire_" + std::to_string(i));
      GenStruct wd("WeaponDef");
      wd.text("szInternalName", "gun" + std::to_string(i) + "_mp").text("szDisplayName", "WEAPON_GUN")
          .point("fireSound", GenData::of_asset({7, sound})).f32("fMinDamageRange", 1000.0f);
      for (int k = 0; k < 33; k += 3) wd.text("szXAnims[" + std::to_string(k) + "]", "viewmodel_anim" + std::to_string(k));
      write_generic_asset(w, {23, wd});
    }
    for (int i = 0; i < kMenus; ++i) {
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
    auto image = w.image();
    if (auto z = drelk::drelk_read_zone(image); !z) std::fprintf(stderr, "%s\n", z.error().to_string().c_str());
    return make_harnak_fastfile(image);
  }();
  return ff;
}

void BM_InflateOnlyGeneric(benchmark::State& state) {
  const auto& ff = generic_fastfile();
  for (auto _ : state) benchmark::DoNotOptimize(drelk::drelk_decode_fastfile(ff));
}
BENCHMARK(BM_InflateOnlyGeneric)->Unit(benchmark::kMillisecond);

void BM_OpenAndReadGeneric(benchmark::State& state) {
  const auto& ff = generic_fastfile();
  std::size_t assets = 0;
  for (auto _ : state) {
    auto zone = drelk::drelk_read_zone(*drelk::drelk_decode_fastfile(ff));
    assets = zone ? zone->assets.size() : 0;
    benchmark::DoNotOptimize(zone);
  }
  state.counters["assets"] = static_cast<double>(assets);
}
BENCHMARK(BM_OpenAndReadGeneric)->Unit(benchmark::kMillisecond);

void BM_InflateOnly(benchmark::State& state) {
  const auto& ff = fastfile();
  std::size_t image = 0;
  for (auto _ : state) {
    auto out = drelk::drelk_decode_fastfile(ff);
    image = out ? out->size() : 0;
    benchmark::DoNotOptimize(out);
  }
  state.counters["image_MB"] = static_cast<double>(image) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image));
}
BENCHMARK(BM_InflateOnly)->Unit(benchmark::kMillisecond);

void BM_OpenAndRead(benchmark::State& state) {
  const auto& ff = fastfile();
  std::size_t assets = 0;
  for (auto _ : state) {
    auto out = drelk::drelk_decode_fastfile(ff);
    auto zone = drelk::drelk_read_zone(*out);
    assets = zone ? zone->assets.size() : 0;
    benchmark::DoNotOptimize(zone);
  }
  state.counters["assets"] = static_cast<double>(assets);
}
BENCHMARK(BM_OpenAndRead)->Unit(benchmark::kMillisecond);

}  // namespace
