// The whole main update of the seeded headless bot match on the sample
// install's map, 17 pawns a side: the game app as the program builds it
// without a display, stepped 16 ms a frame by hand. After 600 frames of play
// (the match under way, the idle local player at its class menu) each
// benchmark iteration is one update. The reference in the same run is the
// same match watched by a spectator (no local pawn, no class menu); beside
// them the same match with 32 pawns a side.
// Reports wall and main-thread CPU milliseconds per update, the pawns and
// whether the class menu is open. The task pools are waited for after each
// frame, outside the timing, as the seeded whole-app tests do.
#include <ctime>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "game/bots/persona/lobby.hpp"
#include "game/combat/pawn.hpp"
#include "game/match/bot_names.hpp"
#include "game/state/match_config.hpp"
#include "game/startup/frame_test_support.hpp"
#include "game/startup/game_app.hpp"
#include "game/ui/ingame.hpp"
#include "game/ui/menu_core.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace {

constexpr int kWarmFrames = 600;

const std::filesystem::path& install_dir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("tarnwick-match-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    if (auto written = sample_install::write_sample_install(d); !written) {
      std::fprintf(stderr, "match_bench: no sample install: %s\n", written.error().to_string().c_str());
      std::exit(1);
    }
    std::atexit([] {
      std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                  ("tarnwick-match-bench-" + std::to_string(::getpid())));
    });
    return d;
  }();
  return dir;
}

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A load past a real match's (9 players a team, which the command line
// keeps to): `team` players a side, the bots named from the app's lobby as
// the command line names its own, so the roster is the one "--bots team" gave.
void run_match(benchmark::State& state, bool spectate, bool paced, std::uint32_t team = 17) {
  ::setenv("HARNAK_PATH", install_dir().c_str(), 1);
  ::setenv("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt", 1);
  ::setenv("TARNWICK_SEED", "7", 1);
  std::vector<std::string> args{"--map", "mp_drillyard", "--bots", "0"};
  if (spectate) args.push_back("--spectate");
  auto in = startup::read_startup_inputs(args);
  if (!in) {
    state.SkipWithError(in.error().to_string().c_str());
    return;
  }
  auto app = std::make_unique<eng::App>();
  app->insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
  startup::build_game_app(*app, *in);
  {
    auto& lobby = app->world().resource_mut<bots::persona::BotLobby>();
    auto& config = app->world().resource_mut<state::MatchConfig>();
    for (std::uint32_t k = 0; k + 1 < team; ++k) config.friendly_bots.push_back(match::bot_default_name(lobby, k));
    for (std::uint32_t k = 0; k < team; ++k) config.enemy_bots.push_back(match::bot_default_name(lobby, team - 1 + k));
  }
  for (int f = 0; f < kWarmFrames; ++f) startup::testing_support::update_settled(*app);

  double wall_ms = 0.0, cpu_ms = 0.0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const double c0 = thread_cpu_ms();
    const auto t0 = std::chrono::steady_clock::now();
    app->update();
    wall_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    cpu_ms += thread_cpu_ms() - c0;
    ++frames;
    // The workers' leftovers land before the next frame, outside the timing,
    // so every run of the seeded match takes the same course.
    state.PauseTiming();
    startup::testing_support::wait_for_task_pools(*app);
    if (paced) std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667));
    state.ResumeTiming();
  }
  int pawns = 0;
  for (auto [e, p] : app->world().query<const combat::Pawn>()) {
    (void)e;
    (void)p;
    ++pawns;
  }
  bool class_menu = false;
  if (const auto* core = app->world().try_resource<ui::MenuCore>())
    for (const auto& m : core->open) class_menu = class_menu || m.name == ui::ingame::kClassMenu;
  const double n = double(std::max<std::int64_t>(frames, 1));
  state.counters["update_ms"] = wall_ms / n;
  state.counters["main_cpu_ms"] = cpu_ms / n;
  state.counters["pawns"] = pawns;
  state.counters["class_menu"] = class_menu ? 1 : 0;
}

void BM_MatchClassMenu(benchmark::State& state) { run_match(state, false, false); }
void BM_MatchSpectating(benchmark::State& state) { run_match(state, true, false); }
void BM_MatchClassMenuPaced(benchmark::State& state) { run_match(state, false, true); }
void BM_MatchSpectatingPaced(benchmark::State& state) { run_match(state, true, true); }
// 32 pawns a side, the class menu open: how the update grows with the pawns.
void BM_Match64ClassMenu(benchmark::State& state) { run_match(state, false, false, 32); }

BENCHMARK(BM_MatchClassMenu)->Iterations(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchSpectating)->Iterations(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchClassMenuPaced)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchSpectatingPaced)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Match64ClassMenu)->Iterations(1200)->Unit(benchmark::kMillisecond);

}  // namespace
