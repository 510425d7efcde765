#pragma once
// The settle photographs (TARNWICK_SETTLESHOT, a folder): from entering a
// match, a screenshot every frame while the settle gate holds the world
// back and for five frames after it opens, each named for its number, the
// frame's time and whether the gate was still closed.
#include <cstdint>
#include <string>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::settle {

// A settle screenshot's file name: "007_16ms_settling.png".
std::string settle_shot_name(std::uint32_t shot, float frame_seconds, bool gate_closed);

// Present with TARNWICK_SETTLESHOT: the screenshots' folder.
struct SettleShot {
  std::string folder;
};

void settle_shots(eng::World& world);

// Adds the photographs only with their switch, after the gate's own check.
struct SettleShotsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::settle
