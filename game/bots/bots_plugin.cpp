#include "game/bots/bots_plugin.hpp"

#include "engine/core/task.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/demos.hpp"
#include "game/bots/reactions.hpp"
#include "game/bots/lookstat.hpp"
#include "game/bots/nav.hpp"
#include "game/bots/perception.hpp"
#include "game/bots/tactical.hpp"
#include "game/movement/movement_plugin.hpp"
#include "game/state/game_state.hpp"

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

void BotsPlugin::build(eng::App& app) {
  // The graph and the tactical map are built on the background pools.
  if (!app.world().has_resource<eng::TaskPools>()) app.add_plugin<eng::TaskPoolPlugin>();
  app.init_resource<NavTrouble>();
  app.init_resource<perception::Callouts>();
  app.init_resource<tactical::TeamIntel>();
  lookstat::lookstat_register(app);
  demos::demos_setup(app);
  // The chained bot systems run before the movement step, so the inputs a
  // bot writes in a frame move its pawn in that frame.
  app.add_systems(eng::Update, {nav::build_nav_graph, tactical::tactical_build_system})
      .chain()
      .in_set(BotSet::Knowledge)
      .before(movement::MovementSet::Move);
  app.add_systems(eng::Update, {bots_kill_reactions, bot_brain_system})
      .chain()
      .after(tactical::tactical_build_system)
      .before(movement::MovementSet::Move)
      .run_if(eng::in_state(GameState::InGame));
  app.add_systems(eng::OnExit(GameState::InGame), bot_match_reset);
}

}  // namespace bots
