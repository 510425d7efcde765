#pragma once
// The harnesses that drive the one local pawn wait for it, but only so long:
// when there is none (or more than one) for a bounded stretch of elapsed time
// after the harness first needs it, the run ends with an error line and a
// failing status instead of holding the program (and a scripted run) for ever.
#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness {

// Elapsed seconds a harness waits without its pawn before it gives up.
inline constexpr float kPawnWaitSecs = 30.0f;

struct PawnWait {
  std::optional<float> missing_since;  // elapsed time the pawn went missing, while it is
  std::optional<float> first_frame;    // elapsed time of the harness's first frame (pawn_wait_from_first_frame)
};

enum class PawnWaitStep {
  Go,      // exactly one pawn: drive it
  Wait,    // no single pawn yet: do nothing this frame
  GiveUp,  // missing for the whole wait: end the run
};

// One frame's decision at elapsed time `t` with `pawns` pawns under test.
// Frames before `needed_from` never count towards the wait; a pawn found
// ends the wait, so a later loss starts it afresh.
PawnWaitStep pawn_wait_step(PawnWait& wait, float t, std::size_t pawns, float needed_from,
                            float limit = kPawnWaitSecs);

// Logs why `harness` stops at error level and sends the failing exit.
void end_without_pawn(eng::World& world, std::string_view harness, std::size_t pawns, float needed_from);

// The wait of a harness that needs its pawn from the first frame it runs:
// that frame's time is remembered in `wait` and the frame decided as by
// pawn_wait_step; on GiveUp the run has been ended by end_without_pawn.
PawnWaitStep pawn_wait_from_first_frame(eng::World& world, PawnWait& wait, std::string_view harness, float t,
                                        std::size_t pawns);

// The lean test's wait for its pawn (TARNWICK_LEANTEST): each frame before
// the test, its gate (harness::lean::LeanTestGate) from pawn_wait_from_first_frame.
void lean_test_wait(eng::World& world);
struct LeanTestWaitPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness
