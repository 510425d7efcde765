#pragma once
// The scripted cover run (TARNWICK_COVER_TEST): finds a cover spot near the
// spawn, puts the local player in cover there, slides to the wall's end,
// peeks, fires blind, dashes to another spot, photographs each stage and ends
// the program.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/cover/cover.hpp"
#include "game/cover/probes.hpp"

namespace harness {

// The run's choice of spot from the spots near the pawn: those of the kind
// within 0.5 m of its height, nearest first, the first with a usable edge.
std::optional<::cover::CoverPoint> choose_test_point(const ::cover::Space& space, const std::vector<::cover::CoverPoint>& spots, glm::vec3 pawn,
                                            bool high);
// Places to run to from the point: within 0.5 m of its height, 4 to 16 m
// away, on a wall turned away from the point's by more than 60 degrees.
std::vector<::cover::CoverPoint> test_run_places(const std::vector<::cover::CoverPoint>& spots, const ::cover::CoverPoint& point);
// A spot as the spawn switch writes it: x and y in inches with one decimal,
// the height in inches plus 1 with none.
std::string spawn_text(glm::vec3 pos);

// Saves a screenshot of the window as folder/name.png (the folder is made).
void save_test_screenshot(eng::World& world, const std::string& folder, std::string_view name);

void cover_test(eng::World& world);
// TARNWICK_COVER_BUGS: a fixed sequence at three places of one test map
// (looking up steeply, a corner, aiming, leaving, going prone).
void cover_bugs_test(eng::World& world);
// TARNWICK_COVER_BOTSHOT: photographs bots holding cover from just behind them.
void cover_botshot_test(eng::World& world);

// Resource: the runs' switches, read when the plugin is built so that each
// app has its own. `test`: TARNWICK_COVER_TEST's folder, with `want_high`
// (TARNWICK_COVER_TEST_KIND=high) and `wait` (TARNWICK_COVER_TEST_WAIT, s);
// `bugs`: TARNWICK_COVER_BUGS's folder; `botshot`: TARNWICK_COVER_BOTSHOT's.
struct CoverRunSwitches {
  std::optional<std::string> test;
  bool want_high = false;
  float wait = 0.0f;
  std::optional<std::string> bugs;
  std::optional<std::string> botshot;
};
// The switches as the environment holds them now.
CoverRunSwitches cover_run_switches_from_env();

// The runs above, each doing nothing without its switch.
struct CoverRunsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness
