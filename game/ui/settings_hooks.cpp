#include "game/ui/settings_hooks.hpp"

#include <utility>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/settings_engine/hooks.hpp"
#include "game/state/phase.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/state.hpp"
#include "game/ui/state_ops.hpp"

namespace ui {

void lend_menu_store(eng::World& world) {
  const auto* state = world.try_resource<UiState>();
  if (!state || !(world.resource_added<UiState>() || world.resource_changed<UiState>())) return;
  // Marked changed whether or not a value differs: the menus' sync reads
  // the store again in every frame the menus touched it.
  auto& store = world.resource_mut<settings_engine::MenuStore>();
  if (!store.values || *store.values != state->settings) store.values = state->settings;
}

void take_menu_sets(eng::World& world) {
  const auto* store = world.try_resource<settings_engine::MenuStore>();
  if (!store || store->sets.empty()) return;
  const auto sets = std::exchange(world.resource_mut<settings_engine::MenuStore>().sets, {});
  if (auto* state = world.try_resource_mut<UiState>())
    for (const auto& [name, value] : sets) dvar_set(*state, name, value);
}

void menu_store_register(eng::App& app) {
  app.init_resource<settings_engine::MenuStore>();
  app.add_systems(eng::PreUpdate, lend_menu_store)
      .before(settings_engine::MenuSyncSet::Sync)
      .in_set(state::Step::Menus)
      .reads<UiState>()
      .writes<settings_engine::MenuStore>()
      .in_set(ui::UiOrder::LendMenuStore);
  app.add_systems(eng::PreUpdate, take_menu_sets)
      .after(lend_menu_store)
      .after(settings_engine::MenuSyncSet::Sync)
      .in_set(state::Step::Menus)
      .writes<UiState, settings_engine::MenuStore>();
}

}  // namespace ui
