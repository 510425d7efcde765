#pragma once
// Leaving a match: everything the match added goes, what existed before it
// stays.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/state.hpp"
#include "game/state/game_state.hpp"

namespace match_exit {

// The entities that existed just before the current match began loading.
struct BeforeMatch {
  std::unordered_set<eng::Entity> entities;
};

// Message: leaving the match cleared its entities (sent by the clear, in
// the exit from the match). A feature that owns resources of the match
// removes them on it in an exit system of its own (add_match_resources).
struct MatchCleared {};
// The clear in the exit from the match; the features' removals run after it.
enum class MatchExitSet : std::uint8_t { Clear };

// Exit system: on MatchCleared, the match's resources Rs removed (deferred).
template <class... Rs>
void forget_match_resources(eng::World& world) {
  if (world.read<MatchCleared>().size() == 0) return;
  auto cmds = world.commands();
  (cmds.remove_resource<Rs>(), ...);
}
// For a feature's plugin build: its resources Rs go when the match is left
// (after the clear; not at all in an app without the session plugin).
template <class... Rs>
void add_match_resources(eng::App& app) {
  app.add_message<MatchCleared>();
  app.add_systems(eng::OnExit(state::GameState::InGame), forget_match_resources<Rs...>)
      .after(MatchExitSet::Clear)
      .template writes<Rs...>()
      .template reads<eng::Messages<MatchCleared>>();
}

struct MatchExitPlugin : eng::Plugin {
  void build(eng::App& app) override;
  void finish(eng::App& app) override;
};

// True for a top-level entity that a match may own: no parent, not a window,
// and carrying a transform, a UI node or a sound's playback settings (a
// match's sound with no place in the world still ends with it). Windows stay whenever they were
// made; observers are the world's, not entities, so they stay too.
bool is_match_level(const eng::World& world, eng::Entity e);

}  // namespace match_exit
