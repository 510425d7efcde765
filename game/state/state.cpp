/*
 * Starts the game's state machine at `initial` and orders match-start content before spawning.
 */
#include "game/state/state.hpp"

namespace state {

void StatePlugin::build(eng::App& app) {
  app.init_state<GameState>(initial);
  app.configure_sets(eng::OnEnter(GameState::InGame), {MatchStartSet::Content, MatchStartSet::Spawn}).chain();
}

}  // namespace state
