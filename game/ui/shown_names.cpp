/*
 * Keeps the record of the names the local players are shown by. Each update builds the full set
 * anew from the main stats and the other slots' own stats, then compares it with the stored one.
 */
#include "game/ui/shown_names.hpp"

#include <utility>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/state/phase.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/front_end_records.hpp"
#include "game/ui/stats.hpp"

namespace ui {

ShownNames shown_names_of(const StatsStore& stats, const LocalMenus& local) {
  ShownNames names;
  names.slots[0] = combat_record::player_identity(stats);
  // Slot 0 is filled above, so the loop starts at 1 and stops at the shorter list. A slot without
  // stats keeps its default entry.
  for (std::size_t s = 1; s < names.slots.size() && s < local.local_player_uis.size(); ++s)
    if (const auto& own = local.local_player_uis[s].stats) names.slots[s] = combat_record::player_identity(*own);
  return names;
}

namespace {

void shown_names_update(eng::World& world) {
  const auto* stats = world.try_resource<StatsStore>();
  const auto* local = world.try_resource<LocalMenus>();
  if (!stats || !local) return;
  ShownNames names = shown_names_of(*stats, *local);
  // The record is opened for writing only when a name differs.
  if (world.resource<ShownNames>() != names) world.resource_mut<ShownNames>() = std::move(names);
}

}  // namespace

void add_shown_names(eng::App& app) {
  app.init_resource<ShownNames>();
  app.add_systems(eng::Update, shown_names_update)
      .in_set(state::Step::World)
      .reads<StatsStore, LocalMenus>()
      .writes<ShownNames>();
}

}  // namespace ui
