/*
 * Carries menu and lobby state over to the split-screen input code. publish_input_context reads
 * the menu resources and the settings and rewrites its own fields of the shared InputContext,
 * while players_from_lobby separately turns the lobby's device choices into the match's player
 * list.
 */
#include "game/settings/settings.hpp"
#include "game/ui/splitscreen_link.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <string>

#include "game/bindings/keys.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/ui/menu_set.hpp"
#include "game/ui/front_end_records.hpp"
#include "game/ui/lobby_records.hpp"
#include "game/ui/menu_core.hpp"

namespace ui {

std::span<const splitscreen::BindingRow> input_binding_rows() {
  // Built on the first call and kept unchanged, so the returned span stays valid for later
  // callers.
  static const std::vector<splitscreen::BindingRow> rows = [] {
    std::vector<splitscreen::BindingRow> out;
    const auto actions = bindings::binding_actions();
    for (std::size_t a : bindings::input_actions()) out.push_back({a, actions[a].setting, actions[a].default_binding});
    return out;
  }();
  return rows;
}


splitscreen::LocalPlayers players_from_lobby(const LobbyState& lobby,
                                             const std::vector<std::pair<std::uint32_t, eng::Entity>>& pads) {
  using splitscreen::SlotDevice;
  splitscreen::LocalPlayers p;
  const std::size_t n = std::min<std::size_t>(lobby.local_count, lobby.devices.size());
  if (n < 2) return p;
  for (std::size_t i = 0; i < n; ++i) {
    const LocalDevice& d = lobby.devices[i];
    // A gamepad whose id is not among the pads keeps this default and waits for the next pad.
    SlotDevice device = SlotDevice::next_pad();
    if (d.kind == LocalDevice::Kind::KeyboardMouse) device = SlotDevice::keyboard_mouse();
    if (d.kind == LocalDevice::Kind::Gamepad)
      for (const auto& [id, entity] : pads)
        if (id == d.id) device = SlotDevice::with_pad(entity);
    p.devices.push_back(device);
    p.teams.push_back(lobby.teams[i]);
  }
  return p;
}

void publish_input_context(eng::World& world) {
  // Either pointer is null when the world has no menus; the flags then come out false and
  // slot_menus empty, but the modes are still read.
  const auto* core = world.try_resource<MenuCore>();
  const auto* local = world.try_resource<LocalMenus>();
  const settings::Settings& record = settings::settings_of(world);
  splitscreen::update_input_context(world, [core, local, &record](splitscreen::InputContext& context) {
    context.menu_open = core && !core->open.empty();
    context.binding_capture = core && (core->capture_armed || core->capture_action != 255);
    // The context outlives the call, so old entries must go first. A slot with nothing open still
    // pushes nullopt, which keeps each index equal to its slot.
    context.slot_menus.clear();
    if (local)
      for (const auto& player : local->local_player_uis)
        context.slot_menus.push_back(player.open.empty() ? std::nullopt
                                                         : std::optional<std::string>(player.open.back().name));
    context.modes = splitscreen::read_input_modes(input_binding_rows(), record);
  });
}

void add_input_context(eng::App& app) {
  app.add_systems(eng::Update, publish_input_context)
      .in_set(state::Step::Menus)
      .in_set(MenuSet::Link)
      .reads<ui::MenuCore, ui::LocalMenus>()
      .reads<settings::Settings>()
      .writes<splitscreen::InputContext>();
}

}  // namespace ui
