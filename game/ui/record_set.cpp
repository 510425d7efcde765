/*
 * Moves the menus' nine records between a UiRecords value and the world, and builds sets of
 * references over the ones the world holds. Insertion first sends the setting changes still
 * waiting in the core record, then ties that record to the world and moves the nine in as separate
 * resources. MenuCore alone answers whether the set is present, which holds as long as the nine go
 * in and out together. The try forms ask that question first, so the plain forms behind them find
 * their resources.
 */
#include "game/ui/record_set.hpp"

#include <utility>

#include "engine/core/world.hpp"
#include "game/settings/settings.hpp"

namespace ui {

bool ui_records_present(const eng::World& world) { return world.has_resource<MenuCore>(); }

void ui_records_insert(eng::World& world, UiRecords records) {
  // What the records set while they were made alone (the player's file
  // among it) goes to the settings now; a world without the settings' sets
  // keeps it as the menus' own.
  const settings::Settings* record = world.try_resource<settings::Settings>();
  const bool sets = world.has_resource<eng::Messages<settings::Set>>();
  for (PendingSet& pending : records.core.setting_sets)
    if (sets && !pending.sent) {
      // A set already marked sent is passed over, so none goes out twice. The mark travels with
      // the core into the world.
      world.send(pending.set);
      pending.sent = true;
      pending.revision = record ? record->revision : 0;
    }
  // Both halves of the link point at this world. It has to be filled in here, since the next line
  // moves the core away.
  records.core.settings_link = MenuSettingsLink{&world, &world};
  world.insert_resource(std::move(records.core));
  world.insert_resource(std::move(records.stats));
  world.insert_resource(std::move(records.content));
  world.insert_resource(std::move(records.lobby));
  world.insert_resource(std::move(records.find_match));
  world.insert_resource(std::move(records.browser));
  world.insert_resource(std::move(records.front_end));
  world.insert_resource(std::move(records.class_editor));
  world.insert_resource(std::move(records.local));
}

void ui_records_remove(eng::World& world) {
  // References made earlier by menu_records_mut or menu_records must not be used after this.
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

MenuRecords menu_records_mut(eng::World& world) {
  return MenuRecords(
      world.resource_mut<MenuCore>(), world.resource_mut<StatsStore>(), world.resource<assets::ContentRecord>(),
      world.resource_mut<LobbyView>(), world.resource_mut<FindMatchView>(), world.resource_mut<BrowserView>(),
      world.resource_mut<FrontEndView>(), world.resource_mut<ClassEditor>(), world.resource_mut<LocalMenus>());
}

ConstMenuRecords menu_records(const eng::World& world) {
  return ConstMenuRecords(world.resource<MenuCore>(), world.resource<StatsStore>(),
                          world.resource<assets::ContentRecord>(), world.resource<LobbyView>(),
                          world.resource<FindMatchView>(), world.resource<BrowserView>(),
                          world.resource<FrontEndView>(), world.resource<ClassEditor>(), world.resource<LocalMenus>());
}

std::optional<MenuRecords> try_menu_records_mut(eng::World& world) {
  if (!ui_records_present(world)) return std::nullopt;
  return std::optional<MenuRecords>(std::in_place, menu_records_mut(world));
}

std::optional<ConstMenuRecords> try_menu_records(const eng::World& world) {
  if (!ui_records_present(world)) return std::nullopt;
  return std::optional<ConstMenuRecords>(std::in_place, menu_records(world));
}

}  // namespace ui
