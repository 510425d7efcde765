#include "game/ui/state_view.hpp"

#include <utility>

#include "engine/core/world.hpp"
#include "game/settings/settings.hpp"

namespace ui {

bool ui_records_present(const eng::World& world) { return world.has_resource<MenuCore>(); }

void ui_records_insert(eng::World& world, UiState state) {
  UiRecords r = std::move(state).take_records();
  // What the state set while it was made alone (the player's file among
  // it) goes to the settings now; a world without the settings' sets keeps
  // it as the menus' own.
  const settings::Settings* record = world.try_resource<settings::Settings>();
  const bool sets = world.has_resource<eng::Messages<settings::Set>>();
  for (PendingSet& pending : r.core.setting_sets)
    if (sets && !pending.sent) {
      world.send(pending.set);
      pending.sent = true;
      pending.revision = record ? record->revision : 0;
    }
  world.insert_resource(std::move(r.core));
  world.insert_resource(std::move(r.stats));
  world.insert_resource(std::move(r.content));
  world.insert_resource(std::move(r.lobby));
  world.insert_resource(std::move(r.find_match));
  world.insert_resource(std::move(r.browser));
  world.insert_resource(std::move(r.front_end));
  world.insert_resource(std::move(r.class_editor));
  world.insert_resource(std::move(r.local));
}

void ui_records_remove(eng::World& world) {
  world.remove_resource<MenuCore>();
  world.remove_resource<StatsStore>();
  world.remove_resource<assets::ContentRecord>();
  world.remove_resource<LobbyView>();
  world.remove_resource<FindMatchView>();
  world.remove_resource<BrowserView>();
  world.remove_resource<FrontEndView>();
  world.remove_resource<ClassEditor>();
  world.remove_resource<LocalMenus>();
}

// The content is only read once the records are in the world: a view reads
// it whether it writes the rest or not.
UiState ui_state_mut(eng::World& world) {
  return UiState(UiState::Parts{&world.resource_mut<MenuCore>(), &world.resource_mut<StatsStore>(),
                                const_cast<assets::ContentRecord*>(&world.resource<assets::ContentRecord>()),
                                &world.resource_mut<LobbyView>(), &world.resource_mut<FindMatchView>(),
                                &world.resource_mut<BrowserView>(), &world.resource_mut<FrontEndView>(),
                                &world.resource_mut<ClassEditor>(), &world.resource_mut<LocalMenus>(),
                                MenuSettingsLink{&world, &world}});
}

// A view to read: the records are the world's, and what reads through it
// does not write them (the state's const functions take it).
UiState ui_state(const eng::World& world) {
  return UiState(UiState::Parts{const_cast<MenuCore*>(&world.resource<MenuCore>()),
                                const_cast<StatsStore*>(&world.resource<StatsStore>()),
                                const_cast<assets::ContentRecord*>(&world.resource<assets::ContentRecord>()),
                                const_cast<LobbyView*>(&world.resource<LobbyView>()),
                                const_cast<FindMatchView*>(&world.resource<FindMatchView>()),
                                const_cast<BrowserView*>(&world.resource<BrowserView>()),
                                const_cast<FrontEndView*>(&world.resource<FrontEndView>()),
                                const_cast<ClassEditor*>(&world.resource<ClassEditor>()),
                                const_cast<LocalMenus*>(&world.resource<LocalMenus>()),
                                MenuSettingsLink{&world, nullptr}});
}

std::optional<UiState> try_ui_state_mut(eng::World& world) {
  if (!ui_records_present(world)) return std::nullopt;
  return std::optional<UiState>(std::in_place, ui_state_mut(world));
}

std::optional<UiState> try_ui_state(const eng::World& world) {
  if (!ui_records_present(world)) return std::nullopt;
  return std::optional<UiState>(std::in_place, ui_state(world));
}

}  // namespace ui
