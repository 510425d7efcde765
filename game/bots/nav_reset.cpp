#include "game/bots/nav_reset.hpp"

#include "game/bots/bot.hpp"
#include "game/bots/nav.hpp"
#include "game/bots/perception.hpp"
#include "game/bots/tactical.hpp"

namespace bots {

void nav_reset_after_edit(eng::World& world) {
  auto* layout = world.try_resource_mut<LayoutChanged>();
  if (!layout || !layout->changed) return;
  layout->changed = false;
  nav::nav_clear(world);
  tactical::tactical_clear(world);
  // Heat is kept per node of the graph it was gathered on: it goes with it.
  if (auto* intel = world.try_resource_mut<tactical::TeamIntel>())
    for (auto& list : intel->heat) list.clear();
  if (auto* trouble = world.try_resource_mut<NavTrouble>()) trouble->counts.clear();
  for (auto [e, bot] : world.query<eng::Mut<Bot>>()) {
    bot.route.clear();
    bot.route_cursor = 0;
    bot.nav_trouble_key.reset();
    bot.hold_plan.reset();
    bot.last_post_spot.reset();
    bot.destination.reset();
  }
}

}  // namespace bots
