#include "game/bots/bots_plugin.hpp"

#include "engine/core/task.hpp"
#include "game/bots/demos.hpp"
#include "game/bots/lookstat.hpp"
#include "game/bots/nav.hpp"
#include "game/bots/tactical.hpp"
#include "game/state/game_state.hpp"

namespace bots {

void bot_match_reset(eng::World& world) {
  nav::nav_clear(world);
  tactical::tactical_clear(world);
  if (auto* intel = world.try_resource_mut<tactical::TeamIntel>())
    for (auto& list : intel->heat) list.clear();
}

void BotsPlugin::build(eng::App& app) {
  // The graph and the tactical map are built on the background pools.
  if (!app.world().has_resource<eng::TaskPools>()) app.add_plugin<eng::TaskPoolPlugin>();
  app.init_resource<tactical::TeamIntel>();
  lookstat::lookstat_register(app);
  demos::demos_setup(app);
  app.add_systems(eng::Update, {nav::build_nav_graph, tactical::tactical_build_system})
      .chain()
      .in_set(BotSet::Knowledge);
  app.add_systems(eng::OnExit(GameState::InGame), bot_match_reset);
}

}  // namespace bots
