/*
 * Runs the input lock of last stand and the scope sway as two systems. Both follow the reading of
 * input: one overwrites a downed pawn's movement input before the move, the other turns the local
 * player's view before the shot. `hold_breath_sway` keeps one Breath per entity between frames,
 * passes it to `breath_step` and plays the collected sounds after the query.
 */
#include "game/perks/perks.hpp"

#include <unordered_map>

#include "engine/core/schedule.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/dead.hpp"
#include "game/movement/movement_plugin.hpp"
#include "game/perks/hold_breath.hpp"
#include "game/perks/last_stand.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace perks {

void downed_move_input(eng::World& world) {
  for (auto [e, downed, input] : world.query<Downed, eng::Mut<movement::MoveInput>>()) downed_move_input(input);
}

void hold_breath_sway(eng::World& world) {
  // Indexing this map makes a zeroed Breath the first time an entity is seen, so its sway fades in
  // from 0.
  auto& breaths = world.local<std::unordered_map<eng::Entity, Breath>>();
  const auto& time = world.resource<eng::Time>();
  const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>();
  // Without a keyboard resource, Shift counts as released.
  const bool shift = keys && keys->pressed(eng::KeyCode::ShiftLeft);
  std::vector<std::string_view> sounds;
  // The local player's keyboard is its hold input.
  for (auto [e, state, mover, view] : world.query<weapons::WeaponState, movement::Mover, eng::Mut<movement::ViewAngles>>(
           eng::With<player::LocalPlayer>{})) {
    BreathFrame f;
    f.now = time.elapsed_secs();
    f.dt = time.delta_secs();
    f.weapon = state.stats.get();
    f.ads = state.ads;
    f.dead = world.has<combat::Dead>(e);
    f.hold_down = shift;
    f.stance = mover.stance;
    for (auto s : breath_step(breaths[e], f, view)) sounds.push_back(s);
  }
  if (sounds.empty()) return;
  if (auto* sfx = world.try_resource_mut<audio::Sfx>())
    for (auto s : sounds) sfx->play(s);
}

void PerksPlugin::build(eng::App& app) {
  app.add_systems(eng::Update, downed_move_input).after(player::InputSet::Read).before(movement::MovementSet::Move);
  app.add_systems(eng::Update, hold_breath_sway).after(player::InputSet::Read).before(weapons::WeaponSet::Fire);
}

}  // namespace perks
