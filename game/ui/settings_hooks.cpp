/*
 * Keeps the menus' setting texts and the setting store equal through one shared record of agreed
 * texts. send_menu_sets runs ahead of the settings' sync and sends menu texts that differ from the
 * record; take_setting_sets runs behind it and writes differing store texts into the menu records.
 * Both update the record as they move a text, so what one side took over does not look like a new
 * choice to the other.
 */
#include "game/ui/settings_hooks.hpp"

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/settings/settings.hpp"
#include "game/settings_engine/hooks.hpp"
#include "game/state/phase.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"

namespace ui {
namespace {

// Whether a text of `texts` differs from the agreed one (or was never agreed).
template <class Texts>
bool any_disagrees(const Texts& texts, const MenuSettingsAgreed& agreed) {
  // One direction only: a name found in `agreed` but missing from `texts` is no difference.
  for (const auto& [name, value] : texts) {
    auto it = agreed.values.find(name);
    if (it == agreed.values.end() || it->second != value) return true;
  }
  return false;
}

}  // namespace

void send_menu_sets(eng::World& world) {
  const auto state = try_menu_records(world);
  if (!state || !(world.resource_added<MenuCore>() || world.resource_changed<MenuCore>())) return;
  const MenuSettingsAgreed& agreed = world.resource<MenuSettingsAgreed>();
  // Read before `sent` is set below, so the first batch goes out as File and later ones as Menus.
  const settings::SetFrom from = agreed.sent ? settings::SetFrom::Menus : settings::SetFrom::File;
  // The first pass skips this comparison, so `sent` becomes true even when there is nothing to
  // send.
  if (agreed.sent && !any_disagrees(state->core.settings, agreed)) return;
  MenuSettingsAgreed& out = world.resource_mut<MenuSettingsAgreed>();
  out.sent = true;
  for (const auto& [name, value] : state->core.settings) {
    auto it = out.values.find(name);
    if (it != out.values.end() && it->second == value) continue;
    // Agreed on at sending, before the store holds the text; take_setting_sets then sees a
    // difference only if the store ends up with another one.
    out.values.insert_or_assign(name, value);
    world.send(settings::Set{name, value, from});
  }
  // What the store holds that the menus never had (the start-up's defaults)
  // stays out of UiState.
  if (from == settings::SetFrom::File)
    for (const auto& [name, value] : world.resource<settings::Settings>().values)
      if (!state->core.settings.contains(name)) out.values.emplace(name, value);
}

void take_setting_sets(eng::World& world) {
  if (!world.resource_changed<settings::Settings>() || !ui_records_present(world)) return;
  const settings::Settings& store = world.resource<settings::Settings>();
  const MenuSettingsAgreed& agreed = world.resource<MenuSettingsAgreed>();
  if (!any_disagrees(store.values, agreed)) return;
  MenuSettingsAgreed& out = world.resource_mut<MenuSettingsAgreed>();
  MenuRecords state = menu_records_mut(world);
  for (const auto& [name, value] : store.values) {
    auto it = out.values.find(name);
    if (it != out.values.end() && it->second == value) continue;
    // Recorded along with the menus' copy; otherwise send_menu_sets would send the same text out
    // again as a menu choice.
    out.values.insert_or_assign(name, value);
    dvar_set(state.core, state.stats, name, value);
  }
}

void menu_store_register(eng::App& app) {
  app.init_resource<MenuSettingsAgreed>();
  app.add_message<settings::Set>();
  app.add_systems(eng::PreUpdate, send_menu_sets)
      .before(settings_engine::MenuSyncSet::Sync)
      .in_set(state::Step::Menus)
      .reads<ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView, ui::BrowserView, ui::FrontEndView,
             ui::ClassEditor, ui::LocalMenus, ui::assets::ContentRecord, settings::Settings>()
      .writes<MenuSettingsAgreed>()
      .sends<settings::Set>()
      .in_set(ui::UiOrder::SendMenuSets);
  // Running between the send and the sync would undo menu choices: after a change from 80 to 65
  // the record says 65 while the store still says 80, and that 80 would be taken as set elsewhere.
  app.add_systems(eng::PreUpdate, take_setting_sets)
      .after(send_menu_sets)
      .after(settings_engine::MenuSyncSet::Sync)
      .in_set(state::Step::Menus)
      .reads<settings::Settings>()
      .writes<ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView, ui::BrowserView, ui::FrontEndView,
              ui::ClassEditor, ui::LocalMenus, MenuSettingsAgreed>()
      .reads<ui::assets::ContentRecord>();
}

}  // namespace ui
