#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/core/state.hpp"
#include "game/audio/audio.hpp"
#include "game/audio/bank.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/content/content.hpp"
#include "game/fx/records/request.hpp"
#include "game/grenades/exploded.hpp"
#include "game/grenades/grenades.hpp"
#include "game/grenades/order_set.hpp"
#include "game/models/asset_records.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/movement.hpp"
#include "game/player/input_set.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/order_set.hpp"

namespace grenades {

void GrenadesPlugin::build(eng::App& app) {
  // Throws, flights and blasts cast against the collision world.
  eng::needs<GrenadesPlugin, eng::physics::PhysicsPlugin>(app);
  // Bounces and blasts queue their sounds; a flash ducks the others.
  eng::needs<GrenadesPlugin, audio::SfxPlugin>(app);
  app.init_resource<GrenadeDefs>();
  app.init_resource<Pending>();
  app.init_resource<LastView>();
  app.add_message<WentOff>();
  app.add_message<combat::Damage>();
  app.add_message<grenades::Exploded>();
  // A grenade in hand holds the gun: the fire system sees it by its marker.
  app.add_observer(
      [](eng::World& w, const eng::OnAdd<Offhand>& ev) { w.commands().insert(ev.entity, weapons::OffhandHeld{}); });
  app.add_observer([](eng::World& w, const eng::OnRemove<Offhand>& ev) {
    if (w.is_alive(ev.entity)) w.commands().remove<weapons::OffhandHeld>(ev.entity);
  });
  app.add_systems(eng::OnEnter(GameState::InGame), read_grenade_defs)
      .in_set(MatchStartSet::Content)
      .after(world::WorldOrder::LoadWorld)
      .reads<content::Content>()
      .writes<grenades::GrenadeDefs>()
      .in_set(grenades::GrenadesOrder::ReadGrenadeDefs);
  const auto in_game = eng::in_state(GameState::InGame);
  app.add_systems(eng::Update, grenade_keys)
      .in_set(player::InputSet::Read)
      .run_if(in_game)
      .in_set(state::Step::Players)
      .reads<eng::State<state::GameState>, grenades::GrenadeInput, splitscreen::PlayerInput>()
      .writes<grenades::GrenadeInput>();
  eng::SystemConfig throwing = app.add_systems(eng::Update, {grenade_throw, spawn_thrown_grenades});
  throwing.chain()
      .in_set(GrenadeSet::Throw)
      .run_if(in_game)
      .in_set(state::Step::Rules)
      .reads<combat::LoadoutFacts, eng::State<state::GameState>, eng::Time, eng::Transform, eng::physics::SpatialQuery,
             grenades::GrenadeDefs, grenades::GrenadeInput, movement::Mover, movement::ViewAngles>()
      .writes<grenades::Grenades, grenades::Pending, weapons::WeaponState>()
      .writes<eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::Transform, eng::Visibility,
              combat::LiveGrenade>()
      .writes<grenades::Offhand, weapons::OffhandHeld>();
  // A thrown grenade is shown as its kind's model.
  models::writes_model_building(throwing);
  app.add_systems(eng::Update,
                  {restock_grenades, martyrdom_drop, grenade_flight, detonate_grenades, expire_grenade_effects})
      .chain()
      .in_set(GrenadeSet::Chain)
      // After the frame's shots, whose view the throws read (the data orders
      // it); the blasts' damage is taken up with theirs.
      .run_if(in_game)
      .in_set(state::Step::Fire)
      .reads<combat::MatchRules>()
      .reads<audio::bank::SoundBank, movement::Dead, combat::LoadoutFacts, combat::Pawn, eng::State<state::GameState>,
             eng::Time, eng::Transform, eng::physics::SpatialQuery, grenades::GrenadeDefs, combat::LiveGrenade,
             movement::LocalPlayer, splitscreen::LocalSlot>()
      .writes<audio::Sfx, grenades::GrenadeInput, grenades::Grenades, grenades::Pending, state::MatchRandom>()
      // A blast blinds, stuns or smokes; the effects end at their time.
      .writes<grenades::Flashed, grenades::Stunned>()
      .reads<collision::Surfaces, combat::Spawned, eng::Children, movement::Mover, movement::ViewAngles>()
      .writes<eng::Transform, fx::PlayRequests, combat::LiveGrenade>()
      .reads<eng::ChildOf>()
      
      .sends<combat::Damage, grenades::Exploded, grenades::WentOff>()
          .inserts<eng::Children, eng::GlobalTransform, eng::Name, grenades::SmokeCloud>()
      // The bodies' parts as the last frame left them; the charges and guns
      // the frame's shots and blasts hang come after it.
      .reads_previous<eng::ChildOf>();
  app.add_systems(eng::Update, stun_slowdown)
      .before(movement::MovementSet::Move)
      .run_if(in_game)
      .in_set(state::Step::Move)
      .reads<eng::State<state::GameState>, eng::Time, grenades::LastView, grenades::Stunned>()
      .writes<movement::MoveInput, movement::ViewAngles>()
      .in_set(grenades::GrenadesOrder::StunSlowdown);
  // The view as the grenades' step leaves it closes the step.
  app.add_systems(eng::Update, record_last_view)
      .in_set(GrenadeSet::Chain)
      .run_if(in_game)
      .in_set(state::Step::Fire)
      .reads<eng::State<state::GameState>, movement::ViewAngles>()
      .writes<grenades::LastView>();
}

}  // namespace grenades
