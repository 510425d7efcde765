#pragma once
// Scripted movement checks on the local pawn: the movement test walks it
// through fixed phases and logs a measurement line per phase
// (TARNWICK_MOVETEST); the ledge test places it before each ledge of a case
// file, walks it forward and logs the cases it failed to cross
// (TARNWICK_LIPTEST, with _JUMP, _STAIRS and _SPRINT variants).
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness {

struct MovePhase {
  const char* name;
  float duration;
  float forward;
  float right;
  std::uint8_t stance;
  bool jump;
  bool sprint;
};
extern const MovePhase kMovePhases[10];
// The game time of one frame while the movement test runs (1/64 s: two
// movement sub-steps of 7.8125 ms, and every phase a whole number of frames).
inline constexpr std::chrono::microseconds kMoveTestFrame{15625};

// Outside-game inches and axes: position x, y, z and approach dx, dy.
struct LipCase {
  float x = 0, y = 0, z = 0, dx = 0, dy = 0;
  friend bool operator==(const LipCase&, const LipCase&) = default;
};

struct LipTest {
  std::vector<LipCase> cases;
  std::vector<std::uint64_t> failed;
  std::uint64_t current = 0;
  std::uint64_t crossed = 0;
  std::uint64_t skipped = 0;
  std::uint64_t hinted = 0;
  float start = 0.0f;
  float ground = 0.0f;
  bool jump = false;
  bool stairs = false;
  bool sprint = false;
  bool hint_seen = false;
};

// Cases from a case file's text: lines of at least five numbers.
std::vector<LipCase> lip_test_cases(std::string_view text);

// The log lines the tests write.
std::string vec3_debug(glm::vec3 v);
std::string move_phase_line(const char* name, float speed, float peak_inches, float eye_inches, float sprint_left,
                            glm::vec3 pos, bool ground, glm::vec3 vel);
std::string lip_summary_line(const LipTest& t);

void move_test(eng::World& world);
void lip_test(eng::World& world);

struct MoveTestPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness
