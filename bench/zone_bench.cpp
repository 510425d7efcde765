// Opening a large synthetic fastfile: inflation alone beside the whole
// open-and-read (inflate, then walk every asset), in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drelk/fastfile/fastfile.hpp"
#include "drelk/zone/zone.hpp"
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
