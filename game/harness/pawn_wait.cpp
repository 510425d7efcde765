/*
 * Bounds how long a harness goes without its single pawn. pawn_wait_step decides each frame from
 * the state kept in the caller's PawnWait, pawn_wait_from_first_frame gives it the first frame's
 * time and ends the run on GiveUp, and the lean test's system turns the answer into a gate
 * resource ahead of the test. The same PawnWait has to come back every frame, or the count starts
 * over.
 */
#include "game/harness/pawn_wait.hpp"

#include "base/env.hpp"
#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input_plugin.hpp"
#include "game/harness/lean/lean_run.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace harness {

PawnWaitStep pawn_wait_step(PawnWait& wait, float t, std::size_t pawns, float needed_from, float limit) {
  if (pawns == 1) {
    wait.missing_since.reset();
    return PawnWaitStep::Go;
  }
  // Written as a negation so that a NaN time waits too, instead of starting the count.
  if (!(t >= needed_from)) return PawnWaitStep::Wait;
  if (!wait.missing_since) wait.missing_since = t;
  // With a limit of 30 and the pawn first missed at 5, a time of 34.9 still waits and 35 gives up.
  return t - *wait.missing_since >= limit ? PawnWaitStep::GiveUp : PawnWaitStep::Wait;
}

void end_without_pawn(eng::World& world, std::string_view harness, std::size_t pawns, float needed_from) {
  eng::log::log_to(eng::log::Level::Error, "autoshot",
                   "{}: no single local pawn to drive ({} found) for {:.0f} s after {:.0f} s; ending the run with a failure",
                   harness, pawns, kPawnWaitSecs, needed_from);
  world.send(eng::AppExit::error(1));
}

PawnWaitStep pawn_wait_from_first_frame(eng::World& world, PawnWait& wait, std::string_view harness, float t,
                                        std::size_t pawns) {
  if (!wait.first_frame) wait.first_frame = t;
  const PawnWaitStep step = pawn_wait_step(wait, t, pawns, *wait.first_frame);
  if (step == PawnWaitStep::GiveUp) end_without_pawn(world, harness, pawns, *wait.first_frame);
  return step;
}

void lean_test_wait(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  const std::size_t pawns = harness::lean::lean_test_pawn(world) ? 1 : 0;
  const bool go = pawn_wait_from_first_frame(world, world.local<PawnWait>(), "lean test", now, pawns) == PawnWaitStep::Go;
  // Written on Wait and GiveUp too, so a pawn lost later closes the gate in that same frame.
  world.set_resource_if_changed(harness::lean::LeanTestGate{go});
}

void LeanTestWaitPlugin::build(eng::App& app) {
  if (!base::env_present("TARNWICK_LEANTEST")) return;
  app.add_systems(eng::PreUpdate, lean_test_wait)
      .after(eng::InputSystems::Update)
      .before(harness::lean::lean_test)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Players);
}

}  // namespace harness
