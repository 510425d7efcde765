#pragma once
// The lean test (TARNWICK_LEANTEST, a screenshot folder): the first local
// pawn is put at a wall's edge (or the spot TARNWICK_LEANTEST_SPOT gives),
// aims so auto-lean leans it out, and the view is photographed upright and
// leaning and at two aim field-of-view rules; the program then ends. At the
// placing step the shot of TARNWICK_SHOTTRACE is traced and everything it
// passes through is logged.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::lean {

struct LeanTestStep {
  float at;
  const char* name;
  bool screenshot;
};
extern const std::array<LeanTestStep, 8> kLeanTestSteps;

// Comma-separated numbers, exactly `count` of them; none otherwise.
std::optional<std::vector<float>> parse_number_list(std::string_view text, std::size_t count);

// The pawn's position and yaw for a spot given in the outside game's inches
// and degrees (x, y, z, yaw): one inch above the given height.
struct SpotPose {
  glm::vec3 position;
  float yaw;
};
SpotPose lean_spot_pose(const std::vector<float>& spot);

// Whether the test may drive its pawn this frame, written before the test by
// the harnesses' pawn wait (autoshot), which also ends the run when the pawn
// stays missing. Without it the test drives its pawn whenever there is one.
struct LeanTestGate {
  bool go = false;
  friend bool operator==(const LeanTestGate&, const LeanTestGate&) = default;
};

// The pawn the lean test drives: the first local player with a view.
std::optional<eng::Entity> lean_test_pawn(const eng::World& world);

// Whether the right mouse button is held at test time t.
bool lean_test_aims(float t);

void lean_test(eng::World& world);

// Registers the test when TARNWICK_LEANTEST is set at build time.
struct LeanRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::lean
