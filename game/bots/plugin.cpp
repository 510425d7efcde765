#include "game/dev/dev.hpp"
#include "game/bots/bots.hpp"

#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/physics/types.hpp"
#include "game/bots/behaviour_stats.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/chat.hpp"
#include "game/bots/class_issue.hpp"
#include "game/bots/demos.hpp"
#include "game/bots/equipment.hpp"
#include "game/bots/grenade.hpp"
#include "game/bots/ground_weapons.hpp"
#include "game/bots/hardpoints.hpp"
#include "game/bots/learned.hpp"
#include "game/bots/lookstat.hpp"
#include "game/bots/melee.hpp"
#include "game/bots/motion.hpp"
#include "game/bots/nav.hpp"
#include "game/bots/nav_diagnostics.hpp"
#include "game/bots/nav_reset.hpp"
#include "game/bots/objective.hpp"
#include "game/bots/order_set.hpp"
#include "game/bots/perception.hpp"
#include "game/bots/reactions.hpp"
#include "game/bots/record.hpp"
#include "game/bots/report_set.hpp"
#include "game/bots/rng.hpp"
#include "game/bots/sim.hpp"
#include "game/bots/switches.hpp"
#include "game/bots/spectate.hpp"
#include "game/bots/tactical.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/live_grenade.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/pickups/records/dropped_weapons.hpp"
#include "game/explosives/explosives.hpp"
#include "game/glass/order_set.hpp"
#include "game/grenades/grenades.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/records/objectives.hpp"
#include "game/player/input_set.hpp"
#include "game/melee/melee.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/killstreaks/records/helicopter.hpp"
#include "game/killstreaks/records/streaks.hpp"
#include "game/tune/map_look.hpp"
#include "game/weapons/explosive_defs.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/records.hpp"

namespace bots {

void bot_match_reset(eng::World& world) {
  nav::nav_clear(world);
  tactical::tactical_clear(world);
  for (auto& list : world.resource_mut<tactical::TeamIntel>().heat) {
    list.clear();
    list.shrink_to_fit();
  }
  world.resource_mut<perception::Callouts>().clear();
  world.resource_mut<NavTrouble>().counts.clear();
}

void BotsPlugin::build(eng::App& app) {
  // The bots' sight, aim checks, throws and probes cast against the collision world.
  eng::needs<BotsPlugin, eng::physics::PhysicsPlugin>(app);
  // The spectator's box shows the combat's kill feed; the bots plant the
  // explosives the weapons' definitions describe.
  eng::needs<BotsPlugin, combat::CombatPlugin, weapons::WeaponsPlugin>(app);
  // The graph and the tactical map are built on the background pools.
  if (!app.world().has_resource<eng::TaskPools>()) app.add_plugin<eng::TaskPoolPlugin>();
  if (!app.world().has_resource<BotSwitches>()) {
    BotSwitches switches = BotSwitches::from_env();
    switches.sim = dev::sim_run(app.world()).on;
    app.insert_resource(std::move(switches));
  }
  chat::chat_register(app);
  app.init_resource<NavTrouble>();
  app.init_resource<LayoutChanged>();
  app.init_resource<perception::Callouts>();
  app.init_resource<tactical::TeamIntel>();
  app.init_resource<nav::PathJob>();
  const BotSwitches switches = app.world().resource<BotSwitches>();
  const eng::Condition sim_enabled = [sim = switches.sim](const eng::World&) { return sim; };
  const eng::Condition looksrc_enabled = [on = switches.look_sources](const eng::World&) { return on; };
  lookstat::lookstat_register(app);
  demos::demos_setup(app);
  // The chained bot systems run before the movement step, so the inputs a
  // bot writes in a frame move its pawn in that frame.
  const eng::SystemFn knowledge[] = {floor_line_probe, nav_reset_after_edit, nav::build_nav_graph,
                                     tactical::tactical_build_system};
  for (std::size_t i = 0; i < std::size(knowledge); ++i) {
    eng::SystemConfig c = app.add_systems(eng::Update, knowledge[i]);
    if (i > 0) c.after(knowledge[i - 1]);
    if (knowledge[i] == tactical::tactical_build_system) c.in_set(tactical::TacticalOrder::TacticalBuildSystem);
    c.in_set(state::Step::World)
        .writes<LayoutChanged>()
        .in_set(BotSet::Knowledge)
        .reads<bots::LearnedHabits, collision::MantleSurface, eng::physics::Collider, eng::physics::CollisionLayers,
               eng::physics::Position, eng::physics::Rotation, eng::physics::SpatialQuery, world::MapInfo>()
        .reads<bots::BotSwitches>()
        .writes<bots::nav::NavBuildPending, bots::nav::NavCollision, bots::nav::NavGraph,
                bots::tactical::TacticalMap, bots::tactical::TacticalPending, eng::TaskPools>();
    // After a layout edit it forgets the routes, the heat and the
    // trouble counts gathered on the old graph.
    if (knowledge[i] == nav_reset_after_edit) c.writes<bots::Bot, bots::NavTrouble, bots::tactical::TeamIntel>();
  }
  // The bots remember a kill (streaks, grudges, the killer's place) in the
  // frame it is made, once the damage is resolved; their next decision acts
  // on it.
  app.add_systems(eng::Update, bots_kill_reactions)
      .in_set(state::Step::Score)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, eng::Time, eng::Transform>()
      .writes<bots::Bot, bots::BotRandom, state::MatchRandom>()
      .reads<eng::Messages<combat::Killed>>();
  app.add_systems(eng::Update, {bots_issue_pawn_class, nav_explain, bot_grenades, bot_equipment,
                                bots_use_hardpoints, bot_brain_system, bots_use_ground_weapons, bots_melee_decision,
                                objective_use_system})
      .in_set(state::Step::World)
      .in_set(BotSet::Decide)
      .chain()
      .after(tactical::TacticalOrder::TacticalBuildSystem)
      // Before the local players' input, which writes the same inputs of
      // the pawns.
      .run_if(eng::in_state(GameState::InGame))
      .reads<bots::MotionDatabase, bots::nav::NavGraph, bots::tactical::TacticalMap, combat::Health,
             combat::LoadoutFacts, combat::Pawn, content::Content, eng::State<state::GameState>, eng::Time,
             eng::Transform, eng::physics::SpatialQuery, explosives::Explosive, weapons::ExplosiveDefs,
             grenades::Flashed, grenades::GrenadeDefs, grenades::Grenades, combat::LiveGrenade, grenades::Offhand,
             grenades::Stunned, killstreaks::Killstreak, killstreaks::carepackage::CrateGoals,
             killstreaks::helicopter::Helicopter, killstreaks::uav::Radar, loadout::Loadout,
             match::Objectives, match::UseObjective, movement::Mover, pickups::Pickup,
             weapons::WeaponState, world::MapInfo>()
      .writes<bots::Bot, bots::NavTrouble, bots::nav::PathJob, bots::perception::Callouts, bots::tactical::TeamIntel, bots::BotRandom, eng::TaskPools, grenades::GrenadeInput, killstreaks::HardpointInput, killstreaks::carepackage::UseCrate, loadout::SwitchInput, melee::MeleeInput, movement::MoveInput, movement::ViewAngles, state::MatchRandom, weapons::WeaponInput>()
      .reads<combat::MatchRules>()
      .reads<bots::BotSwitches>()
      .reads<tune::ShowcasePresetInForce>()
      .reads<combat::Hitbox>()
      .writes<match::UseObjective, pickups::PickupInput>()
      .reads<eng::Messages<combat::Damage>, eng::Messages<combat::Killed>, eng::Messages<weapons::ShotFired>>()
                                .in_set(bots_issue_pawn_class, bots::BotsOrder::BotsIssuePawnClass)
          .inserts<loadout::PawnClass>()
      // A bot decides the frame's moves and shots before they are made: it hears a shot and feels
      // a hit in its next decision.
      .reads_previous<::eng::Messages<::combat::Damage>, ::eng::Messages<::combat::Killed>, ::eng::Messages<::weapons::ShotFired>>();
  // Simulation statistics, with the app's switch: the shots the frame's
  // decisions fired.
  app.add_systems(eng::Update, sim_shot_report)
      .in_set(state::Step::World)
      .after(BotSet::Decide)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(sim_enabled)
      .reads<eng::State<state::GameState>>()
      .reads<bots::Bot, eng::Time>()
      .reads<eng::Transform>()
      .reads<eng::Messages<weapons::ShotFired>>()
      .in_set(bots::BotsOrder::SimShotReport)
      // A report of the match's counts: a frame later changes no count.
      .reads_previous<::eng::Messages<::weapons::ShotFired>>();
  // The damage figures follow the shot figures, so the report's lines keep
  // one order in the log.
  app.add_systems(eng::Update, bot_damage_statistics)
      .in_set(state::Step::World)
      .after(sim_shot_report)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(sim_enabled)
      .reads<eng::State<state::GameState>>()
      .reads<eng::Time>()
      .reads<eng::Messages<combat::Damage>>()
      // A report of the match's counts: a frame later changes no count.
      .reads_previous<::eng::Messages<::combat::Damage>>();
  // The figures read the bots' views before the local players' input turns
  // theirs.
  app.add_systems(eng::Update, look_source_statistics)
      .in_set(state::Step::World)
      .run_if(eng::in_state(GameState::InGame))
      .after(objective_use_system)
      .run_if(looksrc_enabled)
      .reads<eng::State<state::GameState>>()
      .reads<bots::Bot, eng::Time, movement::Mover, movement::ViewAngles>();
  // The match's reports read the places the glass's breaks move, and the
  // guns the pickups before them swap (bots::ReportSet).
  app.configure_sets(eng::Update, {ReportSet::Match})
      .in_set(state::Step::Reports);
  // The periodic reports exist only when the switch is on.
  if (switches.sim)
    app.add_systems(eng::Update, {sim_spacing_report, behaviour_statistics, kill_tally_report})
        .in_set(state::Step::Reports)
        .in_set(ReportSet::Match)
        .run_if(eng::in_state(GameState::InGame))
        .reads<bots::Bot, bots::nav::NavGraph, combat::Health, combat::Pawn, eng::State<state::GameState>, eng::Time,
               eng::Transform, eng::physics::SpatialQuery, movement::MoveInput, movement::Mover, movement::ViewAngles,
               weapons::WeaponInput, weapons::WeaponState>()
        .reads<eng::Messages<combat::Damage>, eng::Messages<combat::Killed>>();
  app.add_systems(eng::OnExit(GameState::InGame), bot_match_reset)
      .writes<bots::tactical::TeamIntel, bots::perception::Callouts, bots::NavTrouble, bots::nav::NavGraph,
              bots::nav::NavCollision, bots::nav::NavBuildPending, bots::tactical::TacticalMap,
              bots::tactical::TacticalPending>();
  // Matches with bots recorded to disk (ordinary play, --record or TARNWICK_RECORD).
  record::record_setup(app);
  // The observer camera, when one is asked for at start-up.
  spectate::spectate_register(app);
}

}  // namespace bots
