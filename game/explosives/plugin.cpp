#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input_plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/explosives/explosives.hpp"
#include "game/explosives/order_set.hpp"
#include "game/fx/records/request.hpp"
#include "game/grenades/grenades.hpp"
#include "game/gunmodel/content_for.hpp"
#include "game/models/asset_records.hpp"
#include "game/movement/dead.hpp"
#include "game/movement/mover.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/world/order_set.hpp"

namespace explosives {

void ExplosivesPlugin::build(eng::App& app) {
  // Flights, claymore sights and blasts cast against the collision world.
  eng::needs<ExplosivesPlugin, eng::physics::PhysicsPlugin>(app);
  // Plants, claymore triggers and blasts queue their sounds.
  eng::needs<ExplosivesPlugin, audio::SfxPlugin>(app);
  app.init_resource<weapons::ExplosiveDefs>();
  app.init_resource<Blasts>();
  app.add_message<weapons::Launch>();
  app.add_message<grenades::Exploded>();
  app.add_message<weapons::ShotFired>();
  app.add_systems(eng::OnEnter(GameState::InGame), load_explosive_defs)
      .in_set(MatchStartSet::Content)
      .after(world::WorldOrder::LoadWorld)
      .reads<content::Content>()
      .writes<weapons::ExplosiveDefs>()
      .in_set(explosives::ExplosivesOrder::LoadExplosiveDefs);
  eng::SystemConfig explosives =
      app.add_systems(eng::Update, {launch_explosives, fly_explosives, detonate_c4, chain_explosives, trigger_claymores,
                                    apply_blasts})
          .chain()
          .in_set(ExplosiveSet::Chain)
          // After the grenades' step: both blast the pawns and draw from the
          // match's random stream.
          .run_if(eng::in_state(GameState::InGame))
          .in_set(state::Step::Fire)
          .reads<combat::MatchRules>()
          .reads<movement::Dead, combat::Pawn, eng::State<state::GameState>, eng::Time, eng::Transform,
                 eng::physics::SpatialQuery, weapons::ExplosiveDefs, movement::Mover, splitscreen::PlayerInput,
                 weapons::WeaponInput, weapons::WeaponState>()
          .writes<audio::Sfx, explosives::Blasts, explosives::Explosive>()
          .writes<state::MatchRandom>()
          // A launch spawns the round (named, placed, shown); a flight tests the
          // hit boxes under the pawns it passes; a blast weighs each pawn's
          // spawn protection and loadout and asks for its effect.
          .reads<combat::Hitbox, combat::LoadoutFacts, combat::Spawned, eng::Children>()
          .writes<fx::PlayRequests>()
          .reads<eng::Messages<grenades::Exploded>, eng::Messages<weapons::Launch>,
                 eng::Messages<weapons::ShotFired>>()
          .inserts<eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::Transform, eng::Visibility>();
  // A launched round is shown as its model, an Ostvald round's from that
  // game's content.
  models::writes_model_building(explosives);
  gunmodel::writes_gun_contents(explosives);
}

}  // namespace explosives
