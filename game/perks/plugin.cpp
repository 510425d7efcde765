/*
 * Runs last stand and the held breath inside the game's frame order. A Downed component drives the
 * first: its pawn's movement input is overwritten before the move, and after the frame's shots and
 * damage its grenades are taken, its health is capped and its clock is checked. Death is not
 * applied here but sent as a Damage message, and Downed comes off in a later run, once the pawn is
 * Dead. The sway keeps a Breath per entity between frames and turns the view before anything that
 * aims or moves by it.
 */
#include "game/perks/perks.hpp"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/grenades/grenades.hpp"
#include "game/grenades/order_set.hpp"
#include "game/melee/order_set.hpp"
#include "game/movement/movement.hpp"
#include "game/perks/hold_breath.hpp"
#include "game/perks/last_stand.hpp"
#include "game/perks/order_set.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace perks {

// The call inside picks the overload for a single MoveInput, which zeroes the walking and forces
// the prone stance.
void downed_move_input(eng::World& world) {
  for (auto [e, downed, input] : world.query<Downed, eng::Mut<movement::MoveInput>>()) downed_move_input(input);
}

void install_last_stand_rule(eng::World& world) { world.insert_resource(last_stand_rule()); }

void last_stand_enter(eng::World& world) {
  // The entities are gathered first because removing Offhand changes a pawn's components, which
  // must not happen while the query is being walked.
  std::vector<eng::Entity> fresh;
  // The Added filter limits this to pawns whose Downed is new since the last run, so the grenades
  // are cleared and the sound is played once per fall.
  for (auto [e, d] : world.query<Downed>(eng::Added<Downed>{})) fresh.push_back(e);
  for (eng::Entity e : fresh) {
    if (auto* g = world.get_mut<grenades::Grenades>(e)) {
      g->frags = 0;
      g->specials = 0;
    }
    if (world.has<grenades::Offhand>(e)) world.remove<grenades::Offhand>(e);
    if (world.has<movement::LocalPlayer>(e)) {
      world.resource_mut<audio::Sfx>().play("mp_last_stand");
      eng::log::info("last stand: {}s to live", base::format_plain(kBleedOutSeconds));
    }
  }
}

void last_stand_bleed(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  // Removals and finishing blows wait in these lists until the query is done.
  std::vector<eng::Entity> dead;
  std::vector<combat::Damage> finish;
  for (auto [e, d, health, input] :
       world.query<eng::Mut<Downed>, eng::Mut<combat::Health>, const splitscreen::PlayerInput*>()) {
    // A dead pawn skips the clock; otherwise its passed `bleed_out_at` would send another blow on
    // each run.
    if (world.has<movement::Dead>(e)) {
      dead.push_back(e);
      continue;
    }
    // Only lowers health: 40 becomes 1, while 0.5 stays 0.5.
    if (health.hp > 1.0f) health.hp = 1.0f;
    // A local player gives up by its own slot's use input: F or the pad's west button.
    const bool held =
        input && input->active && (input->key_held(eng::KeyCode::KeyF) || input->pad_west_held);
    // The 1000 damage far exceeds the 1 health left. With no known attacker the pawn counts as its
    // own. A pawn without PlayerInput never counts as holding use, so it can only bleed out.
    if (last_stand_gives_up(d, held, now))
      finish.push_back({e, d.weapon, d.attacker.value_or(e), 1000.0f, combat::HitLocation::Torso});
  }
  for (eng::Entity e : dead) world.remove<Downed>(e);
  for (combat::Damage& m : finish) world.send(std::move(m));
}

void hold_breath_sway(eng::World& world) {
  auto& breaths = world.local<std::unordered_map<eng::Entity, Breath>>();
  const auto& time = world.resource<eng::Time>();
  std::vector<std::string_view> sounds;
  // Each local player holds its breath by its own slot's input: left Shift
  // or its pad's left stick pressed in.
  for (auto [e, state, mover, view, input, facts] :
       world.query<weapons::WeaponState, movement::Mover, eng::Mut<movement::ViewAngles>,
                   const splitscreen::PlayerInput, const combat::LoadoutFacts*>()) {
    // An inactive slot counts as released even with the key down, which ends a running hold.
    const bool shift =
        input.active && (input.key_held(eng::KeyCode::ShiftLeft) || input.pad_left_stick_pressed);
    BreathFrame f;
    f.now = time.elapsed_secs();
    f.dt = time.delta_secs();
    f.weapon = state.stats.get();
    f.ads = state.ads;
    f.dead = world.has<movement::Dead>(e);
    f.hold_down = shift;
    // `facts` is null for a pawn without a loadout, which then gets the shorter limit of 4.5 s.
    f.long_breath =
        facts && std::find(facts->perks.begin(), facts->perks.end(), "specialty_holdbreath") != facts->perks.end();
    f.stance = mover.stance;
    for (auto s : breath_step(breaths[e], f, view)) sounds.push_back(s);
  }
  // Most frames queue nothing, so the sound resource is borrowed for writing only when there is
  // something to play.
  if (sounds.empty()) return;
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (auto s : sounds) sfx.play(s);
}

void PerksPlugin::build(eng::App& app) {
  // Last stand and the held breath queue their sounds.
  eng::needs<PerksPlugin, audio::SfxPlugin>(app);
  // Set during the build, so the rule is in the world before the first update.
  install_last_stand_rule(app.world());
  // The chain empties a fresh pawn's hands before its first bleed check. Running after the damage
  // is resolved lets the cap of 1 act on the health that the frame's hits left.
  app.add_systems(eng::Update, {last_stand_enter, last_stand_bleed})
      .chain()
      .after(weapons::WeaponSet::Fire)
      .after(combat::CombatSet::Resolve)
      .in_set(state::Step::Score)
      .reads<eng::Time, splitscreen::PlayerInput>()
      .writes<combat::Downed, combat::Health>()
      .writes<grenades::Grenades, weapons::OffhandHeld>();
  // A guest sends its pawn's input with the hold applied.
  app.add_systems(eng::Update, downed_move_input)
      .after(player::InputSet::Read)
      .before(netplay::NetInputSet::SendGuest)
      .before(movement::MovementSet::Move)
      .in_set(state::Step::Players)
      .reads<combat::Downed>()
      .writes<movement::MoveInput>()
      .in_set(perks::PerksOrder::DownedMoveInput);
  // The sway turns the view before the melee lunge, the stun's slowdown and
  // the move take it (they write the view and the mover it reads).
  app.add_systems(eng::Update, hold_breath_sway)
      .after(player::InputSet::Read)
      .before(melee::MeleeOrder::MeleeAttack)
      .before(grenades::GrenadesOrder::StunSlowdown)
      .before(movement::MovementSet::Move)
      .before(weapons::WeaponSet::Fire)
      .in_set(state::Step::Move)
      .reads<combat::LoadoutFacts, eng::Time, movement::Mover, splitscreen::PlayerInput, weapons::WeaponState>()
      .writes<movement::ViewAngles>();
}

}  // namespace perks
