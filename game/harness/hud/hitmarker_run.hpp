#pragma once
// The hit marker test (TARNWICK_HITMARKERTEST, a screenshot folder): in a
// running match the HUD is made to show a hit at 6 s and a kill at 8 s, each
// photographed seven times as its marker pops and fades, then the program ends.
#include <cstdint>
#include <string>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::hud {

void hud_hitmarker_test(eng::World& world);

// The capture name and its delay after the marker's hit for capture e (0 to 13).
std::string hitmarker_capture_name(std::uint32_t e);
float hitmarker_capture_delay(std::uint32_t e);

// Adds the test when its switch holds a folder.
struct HitmarkerRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::hud
