#include "game/bots/bots.hpp"

#include "base/env.hpp"
#include "engine/core/task.hpp"
#include "game/bots/behaviour_stats.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/chat.hpp"
#include "game/bots/class_issue.hpp"
#include "game/bots/demos.hpp"
#include "game/bots/equipment.hpp"
#include "game/bots/grenade.hpp"
#include "game/bots/ground_weapons.hpp"
#include "game/bots/hardpoints.hpp"
#include "game/bots/lookstat.hpp"
#include "game/bots/melee.hpp"
#include "game/bots/nav.hpp"
#include "game/bots/nav_diagnostics.hpp"
#include "game/bots/nav_reset.hpp"
#include "game/bots/objective.hpp"
#include "game/bots/perception.hpp"
#include "game/bots/reactions.hpp"
#include "game/bots/record.hpp"
#include "game/bots/sim.hpp"
#include "game/bots/spectate.hpp"
#include "game/bots/tactical.hpp"
#include "game/combat/match_rules.hpp"
#include "game/movement/movement.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace bots {

void bot_match_reset(eng::World& world) {
  nav::nav_clear(world);
  tactical::tactical_clear(world);
  if (auto* intel = world.try_resource_mut<tactical::TeamIntel>())
    for (auto& list : intel->heat) {
      list.clear();
      list.shrink_to_fit();
    }
  if (auto* callouts = world.try_resource_mut<perception::Callouts>()) callouts->list.clear();
  if (auto* trouble = world.try_resource_mut<NavTrouble>()) trouble->counts.clear();
}

namespace {
bool sim_enabled(const eng::World&) { return base::env_present("TARNWICK_SIM"); }
bool looksrc_enabled(const eng::World&) { return base::env_present("TARNWICK_LOOKSRC"); }
}  // namespace

void BotsPlugin::build(eng::App& app) {
  // The graph and the tactical map are built on the background pools.
  if (!app.world().has_resource<eng::TaskPools>()) app.add_plugin<eng::TaskPoolPlugin>();
  chat::chat_register(app);
  app.init_resource<NavTrouble>();
  app.init_resource<LayoutChanged>();
  app.init_resource<perception::Callouts>();
  app.init_resource<tactical::TeamIntel>();
  lookstat::lookstat_register(app);
  demos::demos_setup(app);
  // The chained bot systems run before the movement step, so the inputs a
  // bot writes in a frame move its pawn in that frame.
  app.add_systems(eng::Update,
                  {floor_line_probe, nav_reset_after_edit, nav::build_nav_graph, tactical::tactical_build_system})
      .in_set(state::Phase::Input)
      .writes<LayoutChanged>()
      .chain()
      .in_set(BotSet::Knowledge)
      .before(movement::MovementSet::Move);
  app.add_systems(eng::Update, {bots_issue_pawn_class, nav_explain, bots_kill_reactions, bot_grenades, bot_equipment,
                                bots_use_hardpoints, bot_brain_system, bots_use_ground_weapons, bots_melee_decision,
                                objective_use_system})
      .in_set(state::Phase::Input)
      .chain()
      .after(tactical::tactical_build_system)
      .before(movement::MovementSet::Move)
      .run_if(eng::in_state(GameState::InGame))
      .reads<combat::MatchRules>();
  // Simulation statistics: switched by the environment as the game runs.
  app.add_systems(eng::Update, sim_shot_report)
      .in_set(state::Phase::Input)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(sim_enabled);
  app.add_systems(eng::Update, bot_damage_statistics)
      .in_set(state::Phase::Input)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(sim_enabled);
  app.add_systems(eng::Update, look_source_statistics)
      .in_set(state::Phase::Input)
      .run_if(eng::in_state(GameState::InGame))
      .run_if(looksrc_enabled);
  // The periodic reports exist only when the variable is there at start-up.
  if (base::env_present("TARNWICK_SIM"))
    app.add_systems(eng::Update, {sim_spacing_report, behaviour_statistics, kill_tally_report})
        .in_set(state::Phase::React)
        .run_if(eng::in_state(GameState::InGame));
  app.add_systems(eng::OnExit(GameState::InGame), bot_match_reset);
  // Matches with bots recorded to disk (ordinary play, --record or TARNWICK_RECORD).
  record::record_setup(app);
  // The observer camera, when one is asked for at start-up.
  spectate::spectate_register(app);
}

}  // namespace bots
