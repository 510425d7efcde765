/*
 * Gives a test run a player to drive when the match has not made one. One function reads the
 * switches; the other spawns an allied pawn through the match's own spawn point choice and marks
 * it as the local player in slot 0.
 */
#include "game/harness/harness_pawn.hpp"

#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/combat/spawn.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/weapons/state.hpp"
#include "game/world/records.hpp"
#include "game/state/match_random.hpp"

namespace harness {

bool harness_needs_local_pawn() {
  return base::env_present("TARNWICK_MOVETEST") || base::env_present("TARNWICK_LIPTEST") ||
         base::env_present("TARNWICK_WALK") || base::env_present("TARNWICK_LEANTEST") ||
         base::env_present("TARNWICK_COVER_TEST") || base::env_present("TARNWICK_COVER_BUGS");
}

void spawn_local_pawn_for_harness(eng::World& world) {
  const auto* info = world.try_resource<world::MapInfo>();
  if (!info) return;
  // Once a spawned pawn is in the world, later calls stop here, so the function can be called
  // repeatedly.
  if (!world.query<>(eng::With<movement::LocalPlayer>{}).empty()) return;
  const auto point = combat::choose_spawn_point(
      info->spawn_points,
      combat::first_spawn_request(combat::Team::Allies, combat::match_mode(world), combat::sd_attacking_side(world)),
      state::match_random(world));
  auto cmds = world.commands();
  const eng::Entity e = combat::spawn_pawn(cmds, "Player", combat::Team::Allies, combat::spawn_place(point));
  // The pawn goes when the match state is left; one left behind would stop the next match's spawn
  // at the check above.
  cmds.insert(e, movement::LocalPlayer{}, splitscreen::LocalSlot{0}, splitscreen::PlayerInput{}, weapons::WeaponInput{},
              eng::DespawnOnExit{GameState::InGame});
  eng::log::info_to("autoshot", "harness: the local pawn spawned for the test run");
}

}  // namespace harness
