/*
 * Walks the menus and then a match by a step counter, at most one step a second, and asks for a
 * picture after the steps that have something to show. The plugin registers the driver and the
 * press applier only when the folder variable is set. The driver keeps its place in ShotDriver; a
 * step that has to wait writes its own number back and so runs again. Menu entries go through
 * parse_menu_step and menu_step, match entries through match_step, which acts at once or queues a
 * SlotPress. apply_slot_presses later moves that queue into the players' input records.
 */
#include "game/harness/ui/shot.hpp"

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/player/input_set.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/ui/input.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/preview_render.hpp"
#include "game/ui/previews.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"

namespace harness::ui {
namespace {

struct ShotFolder {
  std::string folder;
  bool on = true;
};
struct ShotDriver {
  // The number of the next step to run. The driver raises it before the step acts, so a step that
  // returns early still counts as done.
  std::uint32_t step = 0;
  // The earliest real time, in seconds, at which the next step may run.
  double next = 0;
  std::optional<eng::KeyCode> held_key;  // a "hold:" key waiting for its release
  double held_since = -1;                // when a step began to wait for the previews
};

// A menu step's screenshot waits while a menu preview loads its figure or
// gun, so that it shows what the page leads to rather than its empty frame;
// 30 s at most.
bool previews_loading(eng::World& world, double now) {
  auto& driver = world.resource_mut<ShotDriver>();
  const auto& slots = world.resource<::ui::PreviewSlots>();
  // Both ways out reset held_since to -1, its "not waiting" value, so the next menu step gets a
  // full 30 s of its own.
  if (!slots.waiting || (driver.held_since >= 0 && now - driver.held_since > 30.0)) {
    if (driver.held_since >= 0 && slots.waiting) spdlog::warn("ui shot: a preview still loads after 30 s");
    driver.held_since = -1;
    return false;
  }
  // Only the first waiting call sets the time; the repeats keep it, so the limit runs from the
  // start of the wait.
  if (driver.held_since < 0) driver.held_since = now;
  return true;
}

void shot_take(eng::World& world, const std::string& name) {
  const auto& folder = world.resource<ShotFolder>().folder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const auto path = std::filesystem::path(folder) / (name + ".png");
  spdlog::info("ui shot: {}", path.string());
  // Without the render assets the path is still logged, but no picture is asked for.
  if (world.try_resource<eng::RenderAssets>()) world.send(eng::ScreenshotRequest{path, {}});
}

std::vector<std::string> env_list(const char* name) {
  auto v = base::env_text(name);
  // split_list turns empty text into one empty entry, which would count as a step; an empty
  // variable must give no steps at all.
  if (!v || v->empty()) return {};
  return split_list(*v);
}

// Null when the world has no such input resource; the callers check before they use it, and so for
// the mouse buttons below.
eng::ButtonInput<eng::KeyCode>* keys(eng::World& w) { return w.try_resource_mut<eng::ButtonInput<eng::KeyCode>>(); }
eng::ButtonInput<eng::MouseButton>* buttons(eng::World& w) {
  return w.try_resource_mut<eng::ButtonInput<eng::MouseButton>>();
}

// The tests compare these lines word for word, so the wording here and in the callers belongs
// together.
void step_failed(std::string_view entry, std::string_view why) {
  eng::log::error("ui shot: step {} failed: {}", entry, why);
}

// Called twice for an entry, with `press` true and then, on the next step, false. Labels, player
// steps and mouse holds act on the first call only. A "key:" step goes down on the first and up on
// the second, while a "hold:" step stays down until the driver lets it go.
void match_step(eng::World& world, ::ui::MenuRecords state, const std::string& entry, bool press) {
  if (entry.starts_with('#')) {
    if (press) ::ui::menu_press_item_by_label(state, entry.substr(1));
    return;
  }
  // None of the other step forms begins with "p", so the letter alone selects the player steps.
  if (entry.starts_with('p')) {
    if (!press) return;
    const auto colon = entry.find_first_of(":#");
    // Whichever of ":" and "#" comes first decides the form: "p2#Join" presses a label in player
    // 2's menus, "p2:KeyG" a key in that player's input.
    if (colon != std::string::npos && entry[colon] == '#') {
      const auto slot = parse_slot_index(std::string_view(entry).substr(1, colon - 1));
      if (!slot) step_failed(entry, "no player number");
      else if (!slot_menu_press(state, *slot, splitscreen::local_player_count(world), entry.substr(colon + 1)))
        step_failed(entry, fmt::format("no local player {}", *slot + 1));
      return;
    }
    std::string why;
    if (auto p = parse_slot_press(entry, why)) world.resource_mut<SlotPresses>().queue.push_back(std::move(*p));
    else step_failed(entry, why);
    return;
  }
  auto* b = buttons(world);
  if (entry == "hold:MouseLeft" || entry == "hold:MouseRight") {
    if (press && b) b->press(entry == "hold:MouseLeft" ? eng::MouseButton::left() : eng::MouseButton::right());
    return;
  }
  const bool hold = entry.starts_with("hold:");
  if (!hold && !entry.starts_with("key:")) {
    // An empty step or "~" only waits, as in the menu steps.
    if (press && !entry.empty() && !entry.starts_with('~')) step_failed(entry, "not a step");
    return;
  }
  // Skips the prefix: 5 characters for "hold:", 4 for "key:".
  auto k = key_name_parse(std::string_view(entry).substr(hold ? 5 : 4));
  if (!k) {
    // Reported on the first call only, so that a bad name logs one line and not two.
    if (press) step_failed(entry, "no such key");
    return;
  }
  auto* kb = keys(world);
  if (!kb) return;
  if (press) {
    kb->press(*k);
    // Remembered so that the driver can release it at its next press step, as the call with
    // `press` false leaves it down.
    if (hold) world.resource_mut<ShotDriver>().held_key = k;
  } else if (!hold) {
    kb->release(*k);
  }
}

void ui_shot_driver(eng::World& world) {
  const double now = world.resource<eng::RealTime>().elapsed_secs_f64();
  // Nothing happens in the first 3 s of real time.
  if (now < 3.0 || now < world.resource<ShotDriver>().next) return;
  if (!::ui::ui_records_present(world)) return;
  auto& driver = world.resource_mut<ShotDriver>();
  const std::uint32_t s = driver.step++;
  driver.next = now + 1.0;
  const auto menus = env_list("TARNWICK_UIMENUS");
  // The steps for L = 2 entries: 0 to 2 show and focus the main menu, 3 and 5 run the entries, 4
  // and 6 take their pictures, 7 asks for the match, and the match entries begin at V = 12.
  const std::uint32_t L = static_cast<std::uint32_t>(menus.size());
  const auto* app_state = world.try_resource<eng::State<GameState>>();
  const bool in_game = app_state && app_state->get() == GameState::InGame;

  if (s == 0) return shot_take(world, "0_main");
  if (s == 1) {
    auto state = ::ui::menu_records_mut(world);
    if (state.core.open.empty()) return;
    const ::ui::OpenMenu top = state.core.open.back();
    const auto& items = top.menu->items;
    // The first item whose action contains "createserver" wins; the name "modern_1" is tried only
    // when there is none. With neither, the focus stays as it was.
    std::optional<std::size_t> pick;
    for (std::size_t i = 0; i < items.size() && !pick; ++i)
      if (items[i].action.find("createserver") != std::string::npos) pick = i;
    for (std::size_t i = 0; i < items.size() && !pick; ++i)
      if (items[i].window.name == "modern_1") pick = i;
    if (pick) ::ui::menu_focus_item(state, std::pair{top.name, std::uint64_t(*pick)});
    return;
  }
  if (s == 2) return shot_take(world, "1_main_focus");
  if (s >= 3 && s <= 2 * L + 2) {
    // Steps 3 and 4 give entry 0, steps 5 and 6 entry 1. The odd one runs the entry, and the even
    // one takes the picture at least a second later.
    const std::uint32_t o = (s - 3) / 2;
    if (s % 2 == 1) {
      auto state = ::ui::menu_records_mut(world);
      menu_step(world, state, menus[o]);
    } else if (previews_loading(world, now)) {
      world.resource_mut<ShotDriver>().step = s;  // the step repeats
    } else {
      // The numbers start at 2 because the main menu's pictures took 0 and 1: the first entry
      // "options" is saved as "2_options".
      shot_take(world, std::to_string(o + 2) + "_" + shot_safe_name(menus[o], "@=:# <>|"));
    }
    return;
  }
  if (s == 2 * L + 3 && !in_game) {
    auto state = ::ui::menu_records_mut(world);
    if (lobby_busy(state.lobby.lobby)) {
      world.resource_mut<ShotDriver>().step = s;  // the step waits for the lobby
      return;
    }
    // The match is asked for by naming the map that the menus' own setting holds.
    state.core.pending_map = ::ui::dvar_get(state.core, "ui_mapname");
    return;
  }
  const std::uint32_t V = 2 * L + 8;
  if (!in_game || s < V) return;
  const auto game = env_list("TARNWICK_UIGAME");
  const std::uint32_t G = static_cast<std::uint32_t>(game.size());
  const std::uint32_t d = s - V;
  // Each even step after the first lets go of what the previous one held.
  if (d % 2 == 0 && d > 0 && d <= 2 * G) {
    auto& drv = world.resource_mut<ShotDriver>();
    // The range above includes the first closing step, so a hold in the last entry is released
    // too. A key is released only when one is remembered, the two mouse buttons in any case.
    if (drv.held_key) {
      if (auto* kb = keys(world)) kb->release(*drv.held_key);
      drv.held_key.reset();
    }
    if (auto* b = buttons(world)) {
      b->release(eng::MouseButton::right());
      b->release(eng::MouseButton::left());
    }
  }
  // The last two steps ask for the same "9_ingame" picture, at least 1.5 s apart, and the exit is
  // sent with the second. With no match entries they come at once, at d = 0 and 1.
  if (d == 2 * G) {
    shot_take(world, "9_ingame");
    world.resource_mut<ShotDriver>().next = now + 1.5;
    return;
  }
  if (d == 2 * G + 1) {
    shot_take(world, "9_ingame");
    world.send(eng::AppExit::success());
    return;
  }
  if (d > 2 * G) return;
  // Two steps an entry: d = 0 and 1 give entry 0, d = 2 and 3 entry 1.
  const std::uint32_t w = d / 2;
  auto state = ::ui::menu_records_mut(world);
  if (d % 2 == 0) {
    if (w < G) match_step(world, state, game[w], true);
  } else if (w < G) {
    // This call releases a "key:" step before its picture is asked for; a "hold:" key or button is
    // still down at that point.
    match_step(world, state, game[w], false);
    shot_take(world, "g" + std::to_string(w) + "_" + shot_safe_name(game[w], "#: "));
  }
}

}  // namespace

// A pending_action of 255 counts as nothing on the way; any other value is busy.
bool lobby_busy(const ::ui::LobbyState& lobby) { return lobby.connecting || lobby.pending_action != 255; }

bool slot_menu_press(::ui::MenuRecords state, std::uint32_t slot, std::uint32_t players, std::string_view label) {
  // A count of 0 is taken as one player, so slot 0 is still accepted.
  if (slot >= std::max(players, 1u)) return false;
  if (players < 2) {
    ::ui::menu_press_item_by_label(state, label);
    // True says that the player exists, not that an item with this label was found.
    return true;
  }
  // The slot's own menus stand in for the shared ones while its label is pressed.
  const std::uint32_t previous = state.local.active_slot;
  ::ui::ensure_local_player_ui(state.core, state.stats, state.content.content, state.lobby.lobby, state.local, slot);
  // The two ensure_local_player_ui calls are a pair: the first brings the slot's menus into the
  // shared core, the second puts them back. Nothing may return between them, or the shared menus
  // would stay swapped out and active_slot would name the wrong player.
  state.local.active_slot = slot;
  ::ui::menu_press_item_by_label(state, label);
  ::ui::ensure_local_player_ui(state.core, state.stats, state.content.content, state.lobby.lobby, state.local, slot);
  state.local.active_slot = previous;
  return true;
}

std::vector<std::string> split_list(std::string_view list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The last piece is stored before the loop ends, so a trailing comma yields an empty entry and
  // empty text yields one.
  for (;;) {
    auto c = list.find(',', start);
    out.emplace_back(list.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start));
    if (c == std::string_view::npos) break;
    start = c + 1;
  }
  return out;
}

void menu_step(eng::World& world, ::ui::MenuRecords state, std::string_view entry) {
  const MenuStep step = parse_menu_step(entry);
  ::ui::menu_focus_item(state, std::nullopt);
  if (!step.menu.empty() && !step.menu.starts_with('~')) ::ui::menu_open(state, step.menu);
  // Set after the menu has opened, so these values replace any that the opening wrote.
  for (const auto& [name, value] : step.settings) ::ui::dvar_set(state.core, state.stats, name, value);
  if (step.menu.starts_with('~'))
    if (auto distance = base::parse_f32(step.menu.substr(1)))
      ::ui::preview_drag_first(world.resource_mut<::ui::WeaponPreviews>(), *distance);
  // Pressed last, so that the item's action finds the settings in place.
  if (!step.label.empty()) ::ui::menu_press_item_by_label(state, step.label);
}

MenuStep parse_menu_step(std::string_view entry) {
  MenuStep step;
  // The first "#" or "@" ends the menu name. If that is "@", there is no label, and a later "#" is
  // part of a setting.
  const auto mark = entry.find_first_of("#@");
  step.menu = std::string(entry.substr(0, mark));
  if (mark == std::string_view::npos) return step;
  std::string_view rest = entry.substr(mark);
  if (rest.starts_with('#')) {
    const auto at = rest.find('@');
    // The length is at - 1 because the label starts after the "#": in "#Invert Mouse@x=1" the "@"
    // is at 13 and the label has 12 characters.
    step.label = std::string(rest.substr(1, at == std::string_view::npos ? std::string_view::npos : at - 1));
    rest = at == std::string_view::npos ? std::string_view{} : rest.substr(at);
  }
  if (rest.starts_with('@')) {
    // Settings are separated by ";" because split_list has already cut the whole list at its
    // commas. The returned vector lives until the loop ends.
    for (const std::string& s : [&] {
           std::vector<std::string> parts;
           std::string_view list = rest.substr(1);
           std::size_t start = 0;
           for (;;) {
             auto c = list.find(';', start);
             parts.emplace_back(list.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start));
             if (c == std::string_view::npos) break;
             start = c + 1;
           }
           return parts;
         }()) {
      // Only the first "=" splits, so "a=b=c" gives the value "b=c". "flag" and "flag=" both give
      // an empty value.
      const auto eq = s.find('=');
      if (eq == std::string::npos) step.settings.emplace_back(s, "");
      else step.settings.emplace_back(s.substr(0, eq), s.substr(eq + 1));
    }
  }
  return step;
}

// Different texts can end up the same; the callers put the step's number in front, which keeps the
// file names apart.
std::string shot_safe_name(std::string_view text, std::string_view chars) {
  std::string out(text);
  for (char& c : out)
    if (chars.find(c) != std::string_view::npos) c = '_';
  return out;
}

std::optional<eng::KeyCode> key_name_parse(std::string_view text) {
  using K = eng::KeyCode;
  static constexpr std::pair<std::string_view, K> kKeys[] = {
      {"F5", K::F5},         {"Tab", K::Tab},       {"KeyG", K::KeyG},           {"KeyR", K::KeyR},
      {"KeyW", K::KeyW},     {"KeyF", K::KeyF},     {"KeyC", K::KeyC},           {"KeyA", K::KeyA},
      {"KeyD", K::KeyD},     {"Enter", K::Enter},   {"Space", K::Space},         {"Digit1", K::Digit1},
      {"Digit2", K::Digit2}, {"Digit3", K::Digit3}, {"Digit4", K::Digit4},       {"Digit5", K::Digit5},
      {"Digit6", K::Digit6}, {"Digit7", K::Digit7}, {"Digit8", K::Digit8},       {"Digit9", K::Digit9},
      {"Escape", K::Escape}, {"ShiftLeft", K::ShiftLeft}, {"ControlLeft", K::ControlLeft}};
  // The match is exact and case counts: "Escape" is found, "escape" is not.
  for (const auto& [name, key] : kKeys)
    if (name == text) return key;
  return std::nullopt;
}

std::optional<std::uint32_t> parse_slot_index(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // At most nine digits, so the largest value, 999999999, fits in 32 bits and the sum below cannot
  // overflow. A lone "+" is empty by now and is refused.
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  // Players count from 1 and slots from 0; refusing 0 keeps the subtraction from wrapping round.
  if (v < 1) return std::nullopt;
  return v - 1;
}

std::optional<SlotPress> parse_slot_press(std::string_view step, std::string& why) {
  // The first colon ends the player number: "p2:dir:up" gives the number "2" and leaves "dir:up".
  const auto colon = step.find(':');
  const auto slot = step.starts_with('p') && colon != std::string_view::npos
                        ? parse_slot_index(step.substr(1, colon - 1))
                        : std::nullopt;
  if (!slot) {
    why = "no player number";
    return std::nullopt;
  }
  SlotPress p;
  p.step = std::string(step);
  p.slot = *slot;
  const std::string_view rest = step.substr(colon + 1);
  if (rest.starts_with("dir:")) {
    static constexpr std::pair<std::string_view, std::pair<std::int32_t, std::int32_t>> kDirections[] = {
        {"up", {0, -1}}, {"down", {0, 1}}, {"left", {-1, 0}}, {"right", {1, 0}}};
    for (const auto& [name, d] : kDirections)
      if (rest.substr(4) == name) {
        p.direction = true;
        std::tie(p.dx, p.dy) = d;
        return p;
      }
    why = "no such direction";
    return std::nullopt;
  }
  // A returned press has either a key or a direction, never both and never neither;
  // apply_slot_presses relies on this when it reads the key.
  p.key = key_name_parse(rest);
  if (!p.key) {
    why = "no such key";
    return std::nullopt;
  }
  return p;
}

void apply_slot_presses(eng::World& world) {
  auto* queued = world.try_resource_mut<SlotPresses>();
  if (!queued || queued->queue.empty()) return;
  // The queue is emptied before any press is tried, so one that fails is logged once and not tried
  // again in the next frame.
  const std::vector<SlotPress> presses = std::exchange(queued->queue, {});
  const bool split = splitscreen::local_player_count(world) >= 2;
  const auto* locals = world.try_resource<splitscreen::LocalPlayers>();
  for (const SlotPress& p : presses) {
    // The pawn is looked up by slot for each press. The query asks for a PlayerInput, so the
    // record read below is there.
    std::optional<eng::Entity> pawn;
    for (auto [e, slot] : world.query<const splitscreen::LocalSlot>(eng::With<splitscreen::PlayerInput>{}))
      if (slot.slot == p.slot) pawn = e;
    if (!pawn) {
      step_failed(p.step, fmt::format("no local player {}", p.slot + 1));
      continue;
    }
    splitscreen::PlayerInput& input = *world.get_mut<splitscreen::PlayerInput>(*pawn);
    // A single player counts as being on the keyboard whatever the device list says. In split
    // screen the list decides, and a slot it does not cover is treated as a pad player.
    const bool keyboard = !split || (locals && p.slot < locals->devices.size() &&
                                     locals->devices[p.slot].kind == splitscreen::SlotDevice::Kind::KeyboardMouse);
    // This stops keys as well as directions: a pad player without a pad entity gets neither.
    if (!keyboard && !input.pad_entity) {
      step_failed(p.step, fmt::format("player {} waits for its pad", p.slot + 1));
      continue;
    }
    if (!p.direction) {
      input.keys.press(*p.key);
      continue;
    }
    // Only a split-screen player's own menus follow the direction of its
    // input record; the single player's menus read the pad themselves.
    if (!split || !input.pad_entity) {
      step_failed(p.step, split ? fmt::format("player {} has no pad", p.slot + 1)
                                : std::string("a direction steps only a split-screen player's menus"));
      continue;
    }
    input.pad.nav = pads::device::PadNav{1, p.dx, p.dy};
  }
}

// The test rig calls this by itself, to try the presses without the driver.
void add_slot_presses(eng::App& app) {
  app.init_resource<SlotPresses>();
  // After the input was gathered, so that the presses stay for this frame,
  // and before the players' input and the split-screen menus read it.
  app.add_systems(eng::Update, apply_slot_presses)
      .in_set(state::Step::Players)
      .after(splitscreen::InputGathered::Gather)
      .before(player::InputSet::Read)
      .reads<splitscreen::LocalPlayerCount, splitscreen::LocalPlayers, splitscreen::LocalSlot>()
      .writes<splitscreen::PlayerInput, harness::ui::SlotPresses>();
}

void UiShotPlugin::build(eng::App& app) {
  // The steps wait on the menus' previews and drag the gun preview.
  eng::needs<UiShotPlugin, ::ui::UiPlugin>(app);
  const auto folder = base::env_text("TARNWICK_UISHOT");
  // Without the variable only the need for the UI plugin, stated above, has any effect; the
  // resources, the systems and the muted sound all come after this line.
  if (!folder) return;
  app.insert_resource(ShotFolder{*folder, true});
  // The driver reads this resource without checking for it, so it must exist before the first
  // frame.
  app.init_resource<ShotDriver>();
  add_slot_presses(app);
  app.insert_resource(eng::audio::GlobalVolume{0.0f});
  // What the driver sets in the menus is applied later in the same frame.
  app.add_systems(eng::PreUpdate, ui_shot_driver)
      .in_set(state::Step::Menus)
      .after(eng::InputSystems::Update);
}

}  // namespace harness::ui
