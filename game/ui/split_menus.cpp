#include "game/settings/settings.hpp"
#include "game/ui/match_settings.hpp"
#include "game/ui/split_menus.hpp"
#include "drelk/generic/menu.hpp"
#include "game/bodycam/overlay_set.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/window/window.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/dead.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/loadout/loadout.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/game_state.hpp"
#include "game/state/modal.hpp"
#include "game/ui/activation.hpp"
#include "game/ui/ingame.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/pad/pad.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"

namespace ui::split_menus {

SlotView slot_view(const draw::WindowView& window, std::uint32_t players, std::uint32_t slot) {
  const draw::ViewportFraction frac = draw::split_viewport(players, slot).value_or(draw::ViewportFraction{});
  const float k = window.scale_factor > 0 ? window.scale_factor : 1.0f;
  SlotView v;
  v.left = frac.left * window.physical_width / k;
  v.top = frac.top * window.physical_height / k;
  v.width = std::max((frac.right - frac.left) * window.physical_width / k, 1.0f);
  v.height = std::max((frac.bottom - frac.top) * window.physical_height / k, 1.0f);
  v.placement = draw::screen_placement(v.width, v.height);
  return v;
}

namespace {

void focus_to(MenuRecords state, const std::string& menu, std::uint64_t item) {
  if (state.core.focus_menu == menu && state.core.focus_item == item) return;
  menu_focus_item(state, std::pair{menu, item});
}

// The keyboard-and-mouse player: the item under the cursor takes the focus,
// a click or Enter activates the focused one.
void mouse_player(MenuRecords state, const draw::WindowView& window, const SlotView& view, const SlotInput& in) {
  const std::string top = state.core.open.back().name;
  if (window.cursor) {
    const float k = window.scale_factor > 0 ? window.scale_factor : 1.0f;
    const float x = window.cursor->first / k - view.left, y = window.cursor->second / k - view.top;
    if (x >= 0 && x < view.width && y >= 0 && y < view.height)
      if (auto hit =
              menu_item_hit_test(state.core, state.stats, state.content.content, state.browser, view.placement, x, y);
          hit && hit->first == top)
        focus_to(state, hit->first, hit->second);
  }
  if ((in.click || in.enter) && state.core.focus_menu == top) menu_item_click(state, top, state.core.focus_item);
}

// A pad player: direction steps move the focus between the top menu's
// focusable items; a menu newly on top gets back the item last focused in it.
void pad_player(MenuRecords state, LocalPlayerUi& ctx, const SlotView& view, const SlotInput& in, bool same_menu) {
  const std::string top = state.core.open.back().name;
  const std::vector<pad::Candidate> candidates =
      pad::menu_pad_candidates(state.core, state.stats, state.content.content, state.browser, view.placement);
  auto by_index = [&](std::uint64_t i) -> std::optional<pad::Candidate> {
    for (const pad::Candidate& c : candidates)
      if (c.index == i) return c;
    return std::nullopt;
  };
  std::optional<pad::Candidate> current;
  if (state.core.focus_menu == top) current = by_index(state.core.focus_item);
  std::optional<pad::Candidate> next;
  if (current) {
    ctx.remembered_focus[top] = current->index;
    if (in.nav.present && (in.nav.x != 0 || in.nav.y != 0))
      next = pad::menu_pad_focus_search(candidates, *current, static_cast<float>(in.nav.x), static_cast<float>(in.nav.y));
  } else if (same_menu) {
    if (in.nav.present) next = pad::menu_pad_focus_step(candidates);
  } else {
    if (auto it = ctx.remembered_focus.find(top); it != ctx.remembered_focus.end()) next = by_index(it->second);
    if (!next) next = pad::menu_pad_focus_step(candidates);
  }
  if (next) focus_to(state, top, next->index);
  if (in.enter && state.core.focus_menu == top) menu_item_click(state, top, state.core.focus_item);
}

}  // namespace

namespace {

bool slot_has_menus(const LocalMenus& local, std::uint32_t slot) {
  return slot < local.local_player_uis.size() && !local.local_player_uis[slot].open.empty();
}

bool cursor_in(const draw::WindowView& window, const SlotView& view) {
  if (!window.cursor) return false;
  const float k = window.scale_factor > 0 ? window.scale_factor : 1.0f;
  const float x = window.cursor->first / k - view.left, y = window.cursor->second / k - view.top;
  return x >= 0 && x < view.width && y >= 0 && y < view.height;
}

// Which of the slots the keyboard and mouse answer takes this frame's click
// and which its Enter, as the menus stand before any of them runs.
struct SharedKeys {
  std::optional<std::uint32_t> click, enter;
};
SharedKeys shared_keys(const LocalMenus& local, const draw::WindowView& window, std::uint32_t players,
                       std::span<const SlotInput> inputs) {
  SharedKeys out;
  std::optional<std::uint32_t> own, first_borrower, under_cursor;
  for (const SlotInput& in : inputs) {
    if (in.own_pad || in.menu_state == 2 || in.slot >= players || !slot_has_menus(local, in.slot)) continue;
    if (!in.borrows_keyboard && !own) own = in.slot;
    if (in.borrows_keyboard && !first_borrower) first_borrower = in.slot;
    if (!under_cursor && cursor_in(window, slot_view(window, players, in.slot))) under_cursor = in.slot;
  }
  out.enter = own ? own : first_borrower;
  out.click = under_cursor ? under_cursor : own;
  return out;
}

}  // namespace

bool split_menu_step(MenuRecords state, const draw::WindowView& window, std::uint32_t players,
                     std::span<const SlotInput> inputs, const SlotMenuLogic& logic) {
  if (players < 2 || state.core.hud_copy) return false;
  bool mouse_menus = false;
  const SharedKeys shared = shared_keys(state.local, window, players, inputs);
  for (SlotInput in : inputs) {
    if (in.menu_state == 2 || in.slot >= players) continue;
    if (!in.own_pad) {
      // One keyboard and one mouse: each press works one slot's menus.
      in.enter = in.enter && shared.enter == in.slot;
      in.click = in.click && shared.click == in.slot;
      if (in.borrows_keyboard) in.escape = false;
    }
    const bool pad_held = in.own_pad && in.modal;
    if (pad_held) {
      in.escape = in.enter = false;
      in.nav = {};
    }
    const bool open =
        in.slot < state.local.local_player_uis.size() && !state.local.local_player_uis[in.slot].open.empty();
    if (!open) {
      if (in.menu_state == 0 && in.escape) set_local_player_team(state, in.slot, "class", in.team);
      if (!in.own_pad && in.slot < state.local.local_player_uis.size() &&
          !state.local.local_player_uis[in.slot].open.empty())
        mouse_menus = true;
      continue;
    }
    ensure_local_player_ui(state.core, state.stats, state.content.content, state.lobby.lobby, state.local, in.slot);
    state.local.active_slot = in.slot;
    LocalPlayerUi& ctx = state.local.local_player_uis[in.slot];
    const std::string top = state.core.open.back().name;
    const bool same_menu = ctx.last_top_menu == top;
    ctx.last_top_menu = top;
    const SlotView view = slot_view(window, players, in.slot);
    if (!in.own_pad) mouse_player(state, window, view, in);
    else if (!pad_held) pad_player(state, ctx, view, in, same_menu);
    // Escape works the menu only once it has been on top for a frame.
    if (same_menu && in.escape && !state.core.open.empty() && state.core.open.back().name == top)
      menu_run_script(state, state.core.open.back().menu->on_esc, top);
    if (logic) logic(state, in);
    if (state.core.open.empty()) ctx.last_top_menu.reset();
    if (!in.own_pad && !state.core.open.empty()) mouse_menus = true;
    ensure_local_player_ui(state.core, state.stats, state.content.content, state.lobby.lobby, state.local, in.slot);
  }
  return mouse_menus;
}

bool slot_holds_keyboard_mouse(const splitscreen::LocalPlayers* locals, std::uint32_t slot) {
  return locals && slot < locals->devices.size() &&
         locals->devices[slot].kind == splitscreen::SlotDevice::Kind::KeyboardMouse;
}

bool slot_answered_by_mouse(const splitscreen::LocalPlayers* locals, std::uint32_t slot) {
  return locals && slot < locals->devices.size() &&
         locals->devices[slot].kind != splitscreen::SlotDevice::Kind::Pad;
}

std::vector<draw::DrawCommand> split_draw_commands(MenuRecords state, const frontend::ScreenRecords& records,
                                                   const draw::WindowView& window, std::uint32_t players,
                                                   const splitscreen::LocalPlayers* locals) {
  std::vector<draw::DrawCommand> out;
  for (std::uint32_t i = 0; i < players && i < state.local.local_player_uis.size(); ++i) {
    auto commands = draw::split_slot_commands(state, records, window, players, i, !slot_answered_by_mouse(locals, i));
    out.insert(out.end(), std::make_move_iterator(commands.begin()), std::make_move_iterator(commands.end()));
  }
  return out;
}

void split_menu_system(eng::World& world) {
  const std::uint32_t players = splitscreen::local_player_count(world);
  if (players < 2 || !ui_records_present(world)) return;
  const auto* locals = world.try_resource<splitscreen::LocalPlayers>();
  const bool modal = state::modal_held(world);
  // The keyboard and mouse as a slot without a device of its own borrows
  // them: the keyboard slot's record (its taps and rebound keys), else the
  // devices themselves when every slot plays with a pad.
  std::optional<std::pair<bool, bool>> keyboard_keys;  // Enter, click
  for (auto [e, slot, input] : world.query<const splitscreen::LocalSlot, const splitscreen::PlayerInput>())
    if (slot_holds_keyboard_mouse(locals, static_cast<std::uint32_t>(slot.slot)))
      keyboard_keys = std::pair{input.key_pressed(eng::KeyCode::Enter), input.mouse_pressed(eng::MouseButton::left())};
  if (!keyboard_keys) {
    const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>();
    const auto* buttons = world.try_resource<eng::ButtonInput<eng::MouseButton>>();
    keyboard_keys = std::pair{keys && keys->just_pressed(eng::KeyCode::Enter),
                              buttons && buttons->just_pressed(eng::MouseButton::left())};
  }
  std::vector<SlotInput> inputs;
  for (auto [e, slot, input] : world.query<const splitscreen::LocalSlot, const splitscreen::PlayerInput>()) {
    SlotInput in;
    in.slot = static_cast<std::uint32_t>(slot.slot);
    const bool keyboard = slot_holds_keyboard_mouse(locals, static_cast<std::uint32_t>(slot.slot));
    // A slot still waiting for its pad is answered by the keyboard and mouse.
    const bool borrows = !keyboard && !input.pad_entity;
    in.own_pad = !keyboard && !borrows;
    in.borrows_keyboard = borrows;
    in.escape = !borrows && input.key_pressed(eng::KeyCode::Escape);
    in.enter = borrows ? keyboard_keys->first : input.key_pressed(eng::KeyCode::Enter);
    in.click = borrows ? keyboard_keys->second : keyboard && input.mouse_pressed(eng::MouseButton::left());
    in.nav = input.pad.nav;
    in.team = locals && slot.slot < locals->teams.size() ? locals->teams[slot.slot] : 0;
    // A slot that must answer the class menu does not open it again with
    // Escape, nor does one without a device (the keyboard's Escape is its own slot's).
    in.menu_state = borrows || world.has<player::AwaitingClass>(e) ? 1 : 0;
    in.modal = modal;
    inputs.push_back(in);
  }
  std::sort(inputs.begin(), inputs.end(), [](const SlotInput& a, const SlotInput& b) { return a.slot < b.slot; });
  draw::WindowView window;
  const eng::Window* win = nullptr;
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) win = &w;
  if (win) {
    window.physical_width = static_cast<float>(win->size.x);
    window.physical_height = static_cast<float>(win->size.y);
    window.scale_factor = win->scale_factor;
    if (auto c = eng::requested_cursor_position(world)) window.cursor = std::pair{c->x, c->y};
  }
  auto state = menu_records_mut(world);
  std::vector<std::pair<std::uint32_t, ingame::ResponseEffects>> effects;
  const auto logic = [&](MenuRecords live, const SlotInput& in) {
    effects.emplace_back(in.slot, ingame::ingame_class_menu(world, live, in.slot, ingame::slot_player_facts(world, in.slot)));
  };
  const bool mouse = split_menu_step(state, window, players, inputs, logic);
  for (auto& [slot, effect] : effects) ingame::apply_effects(world, slot, std::move(effect));
  state.local.local_menus_have_mouse = mouse;
  // The keyboard-and-mouse player's menus take the cursor; it goes back to
  // the game when they close. The flag lives in the state, so a match left
  // with those menus open does not keep the next match's menus off the cursor.
  if (mouse != state.local.local_menus_took_cursor) {
    state.local.local_menus_took_cursor = mouse;
    // The menus draw their own cursor.
    eng::request_cursor(world, {false, mouse ? eng::CursorGrabMode::None : eng::CursorGrabMode::Locked});
  }
}

void SplitMenusPlugin::build(eng::App& app) {
  // Drawn over the body camera's overlay laid out this frame. A split-screen
  // player's page reads the settings record and sends sets of it as the
  // menus' input does; run with that player's input in the present phase,
  // its sets are applied in the next frame's.
  app.add_systems(eng::Update, split_menu_system)
      .in_set(state::Step::Screens)
      .in_set(MenuSet::MenuInput)
      .run_if(eng::in_state(GameState::InGame))
      .reads<combat::MatchStart, splitscreen::LocalPlayers, hq::HubActive>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<eng::State<state::GameState>, eng::Time, splitscreen::LocalSlot, splitscreen::PlayerInput>()
      .reads<state::ModalDialog>()
      .reads<eng::Window, eng::ButtonInput<eng::KeyCode>, eng::ButtonInput<eng::MouseButton>>()
      .writes<eng::CursorRequest, ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView, ui::BrowserView,
              ui::FrontEndView, ui::ClassEditor, ui::LocalMenus>()
      .reads<ui::assets::ContentRecord>()
      .writes<loadout::PendingClasses>()
      .reads<settings::Settings>()
      .reads<ui::MatchFigures>()
      .sends<settings::Set>()
      .reads<combat::Pawn, combat::RespawnHolds, player::AwaitingClass>()
      .writes<movement::Dead>()
      .in_set(ui::split_menus::SplitMenusOrder::SplitMenuSystem);
}

}  // namespace ui::split_menus
