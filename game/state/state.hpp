#pragma once
// The app states and the match-start sets, installed by StatePlugin.
#include "engine/core/app.hpp"
#include "game/state/game_state.hpp"

namespace state {

struct StatePlugin : eng::Plugin {
  GameState initial = GameState::Frontend;
  StatePlugin() = default;
  explicit StatePlugin(GameState s) : initial(s) {}
  void build(eng::App& app) override;
};

}  // namespace state
