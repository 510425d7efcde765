// Reading the campaign's mission table: tables of 1,000 to 100,000 rows
// (every tenth row repeats an earlier level in another case). The reference
// in the same run walks the same text line by line and splits each row into
// its fields, the least any reader of the table does, so the two grow alike
// when the reading is linear.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "base/split.hpp"
#include "game/campaign/missions.hpp"

namespace {

std::string table(std::int64_t rows) {
  std::string text;
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::int64_t level = i % 10 == 9 ? i / 2 : i;
    text += (i % 10 == 9 ? "SP_" : "sp_") + std::to_string(level) + "\tMission " + std::to_string(i) +
            "\t1\tsmg=SMG\t\t\t10 20 30 90\tOBJ=Reach=0 0 0\n";
  }
  return text;
}

void BM_MissionTable(benchmark::State& state) {
  const std::string text = table(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(campaign::parse_mission_table(text));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SplitRowsReference(benchmark::State& state) {
  const std::string text = table(state.range(0));
  for (auto _ : state) {
    std::size_t fields = 0;
    for (std::string_view line : base::split(text, '\n')) fields += base::split(line, '\t').size();
    benchmark::DoNotOptimize(fields);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_MissionTable)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitRowsReference)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
