#pragma once
// The match summary's test run: with TARNWICK_SUMMARYTEST the summary gets a
// fixed record while the home screen is on top, so that it opens there; with
// TARNWICK_SUMMARYSHOT (a path) the open summary is photographed to that path
// after 3 s and the program ends 1.5 s later.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::frontend {

// What the run does this frame while the summary is open, `elapsed` seconds
// after it opened, with `shot_state` its progress (0 nothing yet, 1
// photographed, 2 ending).
enum class SummaryRunStep : std::uint8_t { None, Screenshot, Exit };
SummaryRunStep summary_run_step(double elapsed, std::uint8_t shot_state);

// Resource: the run's switches, read when the plugin is built so that each
// app has its own. `record`: TARNWICK_SUMMARYTEST is set; `shot`:
// TARNWICK_SUMMARYSHOT's path.
struct SummaryRunSwitches {
  bool record = false;
  std::optional<std::string> shot;
};

void summary_test_run(eng::World& world);

// Adds the run's system when either switch is set; nothing otherwise.
struct SummaryRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::frontend
