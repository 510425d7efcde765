/*
 * Turns one frame of keyboard, mouse and pad input into changes to the menu state, and reports
 * start and quit requests to the caller. ui_input_step drives it: a pending key capture takes the
 * whole frame, otherwise focused settings, wheel scrolling, figure drags, hover, activation, text
 * entry and Escape follow in that order. The steps share the core state, above all the focused
 * item, the edited item and the list of open menus. Since scripts run by one step can change that
 * list, later steps look the focused or edited item up again instead of keeping an earlier
 * pointer.
 */
#include "game/ui/input.hpp"
#include "drelk/generic/menu.hpp"
#include "game/hq/hub.hpp"
#include "game/ui/pause_menus.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/settings_menu/settings_menu.hpp"

#include <algorithm>
#include <map>
#include <cmath>
#include <utility>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "game/ui/activation.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/items.hpp"
#include "game/bindings/keys.hpp"
#include "game/dev/list_filters.hpp"
#include "game/settings/settings.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/profiles/profiles.hpp"
#include "game/ui/script.hpp"
#include "game/ui/state_ops.hpp"

namespace ui {

namespace {

using eng::KeyCode;
using eng::MouseButton;

// This is menu script text, run through menu_run_script with an empty menu name, so the inner
// quotes are part of the script.
constexpr const char* kClickSound = "\"play\" \"mouse_click\"";

template <class T>
bool contains(const std::vector<T>& v, const T& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// The returned pointer points into core.open, so it must not be kept across anything that opens or
// closes a menu.
const OpenMenu* find_open(const MenuCore& core, std::string_view name) {
  for (const auto& e : core.open)
    if (e.name == name) return &e;
  return nullptr;
}

// Focus is stored as a menu name and an index and can outlive the menu it names. A closed menu or
// an index past its items therefore counts as no focus.
const Item* focused_item(const MenuCore& core) {
  if (!core.focus_menu) return nullptr;
  const OpenMenu* e = find_open(core, *core.focus_menu);
  if (!e || core.focus_item >= e->menu->items.size()) return nullptr;
  return &e->menu->items[core.focus_item];
}

// Halves move away from zero on both sides: 2.5 gives 3, and -2.5 gives -floor(3.0), which is -3.
double round_half_away(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// Removes the last Unicode scalar value of a UTF-8 text.
void pop_code_point(std::string& s) {
  if (s.empty()) return;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte, so a character is never cut in
  // half. For the bytes C3 A9, i goes from 1 to 0 and both bytes go.
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}
// Counts the bytes that are not continuation bytes, so C3 A9 counts as one. The length limit in
// typed_text is measured in this unit, not in bytes.
std::size_t code_point_count(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The label a settings page gives an action ("Inspect Weapon"), else its setting's name.
std::string binding_action_label_of(std::uint8_t action) {
  // The first matching entry in page order gives the label. An action on no page falls back to its
  // setting name, and an index past the action table gives an empty string.
  for (const ::settings::SettingsPage& page : ::settings::settings_pages())
    for (const ::settings::SettingEntry& entry : page.entries)
      if (entry.kind == ::settings::EntryKind::KeyBinding && entry.action == action) return std::string(entry.label);
  const auto actions = bindings::binding_actions();
  return action < actions.size() ? std::string(actions[action].setting) : std::string();
}

}  // namespace

// Builds the text shown after a key changes owner, such as "G moved from A to B. A is now
// unbound." for actions labelled A and B. The last sentence appears only when the old owner has no
// binding left.
std::string binding_moved_notice(const bindings::KeyBinding& key, std::uint8_t from, std::uint8_t to, bool from_left_unbound) {
  std::string out = bindings::key_binding_display_name(key) + " moved from " + binding_action_label_of(from) + " to " +
                    binding_action_label_of(to) + ".";
  if (from_left_unbound) out += " " + binding_action_label_of(from) + " is now unbound.";
  return out;
}

namespace {

// Gives k to one action and takes it from every other, so that no two input actions share a key.
// The new texts are worked out in a local map first, and only those that differ are written back.
// It also ends the capture and sets or clears the notice.
void assign_binding(MenuRecords state, std::uint8_t action, const bindings::KeyBinding& k) {
  const auto actions = bindings::binding_actions();
  // Each rebindable action's binding text as the settings record holds it.
  std::map<std::string, std::string> working;
  for (std::size_t a : bindings::input_actions())
    working[std::string(actions[a].setting)] = dvar_get(state.core, actions[a].setting);
  std::optional<std::uint8_t> taken_from;
  for (std::size_t a : bindings::input_actions()) {
    std::string& text = working[std::string(actions[a].setting)];
    const std::vector<bindings::KeyBinding> bound = bindings::binding_text_parse(text);
    // Only another action counts as the old owner, so pressing a key the action already has moves
    // nothing and brings no notice. If several actions held k, the last one is named.
    if (a != action && std::find(bound.begin(), bound.end(), k) != bound.end()) taken_from = static_cast<std::uint8_t>(a);
    const std::vector<std::optional<dev::Binding>> entries(bound.begin(), bound.end());
    std::string out;
    // k is removed from the target action too, which stops it from being listed twice. With "A B"
    // bound and A pressed, the list becomes "B" here and "B A" once k is appended below.
    for (const auto& b : dev::bindings_without(entries, k)) {
      if (!out.empty()) out += ' ';
      out += bindings::key_binding_name(b);
    }
    text = out;
  }
  const std::string name(actions[action].setting);
  auto it = working.find(name);
  std::vector<bindings::KeyBinding> list = bindings::binding_text_parse(it == working.end() ? std::string() : it->second);
  // A list of two or more loses its last binding to make room, and the earlier ones stay. "A B"
  // plus K becomes "A K", while "A" alone becomes "A K" with nothing lost.
  if (list.size() > 1) list.pop_back();
  list.push_back(k);
  std::string out;
  for (const auto& b : list) {
    if (!out.empty()) out += ' ';
    out += bindings::key_binding_name(b);
  }
  // An action outside input_actions has no entry in the map, so the write-back loop would miss it
  // and its setting is written directly.
  if (it != working.end()) it->second = out;
  else settings_menu::setting_set_synced(state.core, state.stats, name, out);
  for (const auto& [setting, text] : working)
    if (dvar_get(state.core, setting) != text)
      settings_menu::setting_set_synced(state.core, state.stats, setting, text);
  // The old owner's text is read from the map after k was removed, so an empty text means that k
  // was its only binding.
  state.core.binding_notice =
      taken_from
          ? binding_moved_notice(k, *taken_from, action, working[std::string(actions[*taken_from].setting)].empty())
          : std::string();
  // 255 means that no capture is running. ui_input_step tests for it before handling any other
  // input.
  state.core.capture_action = 255;
  menu_run_script(state, kClickSound, "");
}

// Waits for the key or button to bind to capture_action. Escape leaves the binding alone,
// Backspace or Delete empties it, and a bindable key or a mouse button goes to assign_binding.
// Keys are looked at before buttons.
void key_capture(MenuRecords state, const MenuInputFrame& f) {
  // Listening starts only after a frame with nothing held. Without this, the click or Enter that
  // started the capture could itself be bound.
  if (!state.core.capture_armed) {
    if (f.keys_held.empty() && f.buttons_held.empty()) state.core.capture_armed = true;
    return;
  }
  const auto actions = bindings::binding_actions();
  if (state.core.capture_action >= actions.size()) {
    state.core.capture_action = 255;
    return;
  }
  if (!f.keys_pressed.empty()) {
    // Tested before the pad's injected keys are skipped, so an Escape pressed by the pad layer
    // also cancels the capture.
    if (f.pressed(KeyCode::Escape)) {
      state.core.capture_action = 255;
      return;
    }
    for (KeyCode k : f.keys_pressed) {
      // Keys the pad layer made up are not the player's choice of key. If all pressed keys are
      // injected, the loop ends without returning and the mouse buttons are still tried.
      if (contains(f.pad_injected, k)) continue;
      if (k == KeyCode::Backspace || k == KeyCode::Delete) {
        settings_menu::setting_set_synced(state.core, state.stats, actions[state.core.capture_action].setting, "");
        state.core.capture_action = 255;
        return;
      }
      const auto& bindable = bindings::bindable_keys();
      if (std::find(bindable.begin(), bindable.end(), k) != bindable.end()) {
        assign_binding(state, state.core.capture_action, bindings::KeyBinding{k});
        return;
      }
      return;  // the first usable key is not bindable: keep listening
    }
  }
  if (!f.buttons_pressed.empty())
    assign_binding(state, state.core.capture_action, bindings::KeyBinding{f.buttons_pressed.front()});
}

void end_edit(MenuCore& core) { core.edit_menu.reset(); }

// Text entry: the typed text, Backspace, and Enter or Escape ending the
// edit. The pad's confirm and back end it too: the pad layer presses Enter
// and Escape, which bring no key events of their own. The Enter that began
// this frame's edit (the keyboard's or the pad's, activating the field) does
// not end it.
void typed_text(MenuRecords state, const MenuInputFrame& f, bool editing_at_start) {
  const OpenMenu* edit_entry = nullptr;
  // Finds the edited item anew for each event, because the accept script run on Enter may close or
  // change menus. It also sets edit_entry, which is valid only when an item was returned. If the
  // menu or item is gone, the edit ends.
  auto edit_item = [&]() -> const Item* {
    if (!state.core.edit_menu) return nullptr;
    edit_entry = find_open(state.core, *state.core.edit_menu);
    if (!edit_entry || state.core.edit_item >= edit_entry->menu->items.size()) {
      end_edit(state.core);
      return nullptr;
    }
    return &edit_entry->menu->items[state.core.edit_item];
  };
  std::vector<KeyCode> events = f.key_events;
  // The contains test keeps an Enter or Escape that also came as a real key event from being
  // handled twice.
  for (KeyCode k : f.pad_injected)
    if ((k == KeyCode::Enter || k == KeyCode::Escape) && f.pressed(k) && !contains(events, k)) events.push_back(k);
  // A field without a limit of at least 1 takes up to 32 characters.
  auto limit_of = [](const Item& item) -> std::size_t {
    if (const auto* ef = std::get_if<drelk::zone::generic::EditField>(&item.type_data))
      if (ef->max_chars >= 1) return static_cast<std::size_t>(ef->max_chars);
    return 32;
  };
  // The selected text of a field its menu started (see OpenMenu): the first
  // character typed, or Backspace, takes it away; Enter and Escape keep it.
  auto take_selection = [&](const Item& item) {
    // std::exchange clears the selected flag as it reads it, so the text is emptied once and later
    // characters are appended as usual.
    for (OpenMenu& e : state.core.open)
      if (state.core.edit_menu && e.name == *state.core.edit_menu && std::exchange(e.edit_selected, false))
        dvar_set(state.core, state.stats, item.dvar, "");
  };
  for (KeyCode k : events) {
    const Item* item = edit_item();
    if (!item) return;
    // With a selection, the text is already empty when the Backspace branch runs, and
    // pop_code_point leaves an empty string alone. The one key press thus clears the selected
    // text.
    if (k == KeyCode::Backspace) take_selection(*item);
    if (k == KeyCode::Enter || k == KeyCode::NumpadEnter) {
      if (!editing_at_start) continue;
      // The menu name and the accept script are copied before end_edit resets edit_menu and before
      // the script can change the open menus. The edit ends first, so the script may begin a new
      // one.
      const std::string menu = *state.core.edit_menu;
      const std::string accept = profiles::edit_field_accept(*edit_entry->menu, *item);
      end_edit(state.core);
      menu_run_script(state, accept, menu);
    } else if (k == KeyCode::Backspace) {
      std::string v = dvar_get(state.core, item->dvar);
      pop_code_point(v);
      dvar_set(state.core, state.stats, item->dvar, v);
    } else if (k == KeyCode::Escape) {
      end_edit(state.core);
    }
  }
  for (const std::string& text : f.typed) {
    const Item* item = edit_item();
    if (!item) return;
    // Text made only of control characters must not wipe the selection, since none of it would be
    // added.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 32 && c != 127; }))
      take_selection(*item);
    const std::size_t limit = limit_of(*item);
    std::string v = dvar_get(state.core, item->dvar);
    std::size_t count = code_point_count(v);
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t n = 1;
      const auto b = static_cast<unsigned char>(text[i]);
      // The lead byte gives the length of the sequence, and the std::min below keeps a sequence
      // cut off at the end of the text from reading past it.
      if (b >= 0xF0) n = 4;
      else if (b >= 0xE0) n = 3;
      else if (b >= 0xC0) n = 2;
      n = std::min(n, text.size() - i);
      std::string_view ch(text.data() + i, n);
      i += n;
      std::uint32_t cp = b;
      // Two-byte sequences are decoded because the control characters 128 to 159 are encoded that
      // way: C2 85 gives 133 and is dropped, C3 A9 gives 233 and is kept. For longer sequences the
      // lead byte stands in for the value, as it is at least 224 and passes the test.
      if (n == 2) cp = ((b & 0x1F) << 6) | (ch[1] & 0x3F);
      if (cp < 32 || (cp >= 127 && cp <= 159)) continue;
      // Drops the rest of this text once the field is full. A value that was already longer than
      // the limit is not shortened.
      if (count >= limit) break;
      v += ch;
      ++count;
    }
    dvar_set(state.core, state.stats, item->dvar, v);
  }
}

// Text typed while nothing is being edited, into a top menu that has a text
// field and no focused item (a popup asking for a name, just opened), goes
// to that menu's first shown text field: the player types at once.
void edit_first_field_on_typing(MenuRecords state, const MenuInputFrame& f) {
  if (state.core.edit_menu || state.core.open.empty()) return;
  const bool printable = std::any_of(f.typed.begin(), f.typed.end(), [](const std::string& t) {
    return std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) >= 32 && c != 127; });
  });
  if (!printable) return;
  const OpenMenu& top = state.core.open.back();
  // With an item of this menu in focus, typing does not start an edit by itself.
  if (state.core.focus_menu == top.name) return;
  const auto& items = top.menu->items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].item_type != 4 && items[i].item_type != 9) continue;
    if (i < top.item_visible.size() && !top.item_visible[i]) continue;
    // A field without a dvar has nowhere to store text, and setting items are changed by stepping
    // rather than typing.
    if (items[i].dvar.empty() || setting_item(state.core, items[i])) continue;
    menu_begin_edit_field(state.core, state.stats, state.content.content, top.name, i);
    return;
  }
}

}  // namespace

// Steps a row's value forwards or backwards. Lobby rows are tried first because they have their
// own step function; everything else goes to setting_item_step. The result is false when direction
// is 0.
bool menu_item_step(MenuRecords state, const Item& item, int direction) {
  if (direction == 0) return false;
  if (const auto setting = lobby::lobby_row_setting(item)) {
    lobby::lobby_row_step(state, *setting, direction);
    return true;
  }
  return setting_item_step(state, item, direction);
}

// Tells whether the arrows and the right button should step this item: lobby rows, items with a
// settings entry, and type 12 items whose dvar starts with "ccamo_" in any letter case.
bool setting_item(const MenuCore& core, const Item& item) {
  if (lobby::lobby_row_setting(item)) return true;
  if (item.dvar.empty()) return false;
  if (menu_item_setting_entry(core, item)) return true;
  return item.item_type == 12 && base::to_ascii_lower(item.dvar).starts_with("ccamo_");
}

bool MenuInputFrame::held(eng::KeyCode k) const { return contains(keys_held, k); }
bool MenuInputFrame::pressed(eng::KeyCode k) const { return contains(keys_pressed, k); }
bool MenuInputFrame::held(eng::MouseButton b) const { return contains(buttons_held, b); }
bool MenuInputFrame::pressed(eng::MouseButton b) const { return contains(buttons_pressed, b); }

// Turns a slider position from 0 to 1 into the text to store, snapped to multiples of step counted
// from zero. For 0 to 10 with step 0.5, a position of 0.33 gives 3.3, then 6.6 steps, rounded to
// 7, so 3.5. A step of 0 counts as 1.
std::string slider_value_text(float min, float max, float step, float f) {
  const double s = step != 0 ? step : 1.0;
  const double raw = min + f * (static_cast<double>(max) - min);
  // The second rounding, to three decimals, removes the tiny error left by multiplying by a step
  // such as 0.1 that has no exact binary form.
  const double v = round_half_away(round_half_away(raw / s) * s * 1000.0) / 1000.0;
  return base::format_shortest(static_cast<float>(v));
}

// Maps a pointer x to a position along the item's slider track, or to nothing when x is not on it.
// The track is worked out from the item's placed rectangle, so it has to agree with where the
// slider is drawn.
std::optional<float> slider_fraction(const MenuCore& core, const StatsStore& stats,
                                     const assets::ContentHandle& content, const draw::ScreenPlacement& placement,
                                     const Item& item, float x) {
  const Rect r = menu_item_rect(core, stats, content, item);
  const draw::PlacedRect p = draw::ui_place_rect(placement, r.x, r.y, r.w, r.h, r.horz_align, r.vert_align);
  float start = 0, length = 0;
  // For these rows the track is a fixed share of the row's width. A row placed at x 100 and 400
  // wide has its track start near 332 and run for about 116.
  if (base::to_ascii_lower(item.window.name).starts_with("set_")) {
    start = p.x + 0.5811623f * p.w;
    length = (0.8717435f - 0.5811623f) * p.w;
  } else {
    // For other items the track starts 46 menu units after the text position and is 64 units long.
    // The scale depends on the horizontal alignment: with alignment 4 and a placement width of
    // 1280, k is 2 and the track is 128 long.
    const float k = (r.horz_align == 4 || r.horz_align == 6) ? placement.width / 640.0f
                    : r.horz_align == 5                        ? 1.0f
                                                               : placement.scale;
    start = p.x + (item.text_align_x + 46) * k;
    length = 64 * k;
  }
  // The pointer may overshoot either end by 8 and is then clamped to 0 or 1, which makes the end
  // values easy to reach. Refusing lengths of 1 or less also keeps the division below away from
  // zero.
  if (!(length > 1) || x < start - 8 || x > start + length + 8) return std::nullopt;
  return std::clamp((x - start) / length, 0.0f, 1.0f);
}

bool setting_item_step(MenuRecords state, const Item& item, int direction) {
  if (direction == 0) return false;
  // Items the settings pages do not know may be the camo editor's choices.
  if (!menu_item_setting_entry(state.core, item)) return camos::ccamo_cycle_choice(state, item, direction);
  // Only the sign of direction matters for a settings entry, so a combined input of -2 still moves
  // one step.
  return settings_menu::setting_item_step(state.core, state.stats, item, direction > 0 ? 1 : -1);
}

// Focuses and clicks the item of the top menu whose text matches the label, ignoring letter case.
// It passes over items with the 0x100000 flag, type 0 items without an action, and hidden items.
void menu_press_item_by_label(MenuRecords state, std::string_view label) {
  if (state.core.open.empty()) return;
  // A copy, because focusing and clicking can change the open menus while top.name is still
  // needed.
  const OpenMenu top = state.core.open.back();
  const auto& items = top.menu->items;
  // Searches from the last item to the first, so the later of two items with the same label is
  // pressed.
  for (std::size_t i = items.size(); i-- > 0;) {
    const Item& item = items[i];
    if (item.window.static_flags & 0x100000u) continue;
    if (item.item_type == 0 && item.action.empty()) continue;
    if (!menu_item_visible(state.core, state.stats, state.content.content, state.browser, top, i)) continue;
    if (!base::iequals(menu_item_text_expr_untrimmed(state.core, state.stats, state.content.content, item), label))
      continue;
    menu_focus_item(state, std::pair{top.name, std::uint64_t(i)});
    menu_item_click(state, top.name, i);
    return;
  }
  spdlog::warn("ui shot: nothing labelled {}", label);
}

// Updates the dragged figure and returns true while the drag owns the mouse, in which case
// ui_input_step skips hover and mouse activation. With the cursor outside the window nothing
// changes and the current state is returned.
bool figure_drag(Figures& figures, bool cursor_inside, float x, float y, bool held, bool pressed, bool has_action) {
  if (!cursor_inside) return figures.dragging;
  if (!held) {
    figures.dragging = false;
    return false;
  }
  // A drag begins only on the press itself and only if the focused item has no action, so buttons
  // lying over a figure keep their clicks. The first shown figure under the pointer is taken.
  if (pressed && !has_action) {
    figures.dragging = false;
    for (const FigureEntry& e : figures.entries)
      if (e.shown && x >= e.x && x < e.x + e.w && y >= e.y && y < e.y + e.h) {
        figures.dragging = true;
        figures.drag_id = e.id;
        break;
      }
    // Starting from the press position makes the first movement zero, so the figure does not jump
    // when grabbed.
    figures.last_x = x;
    figures.last_y = y;
    if (!figures.dragging) return false;
  } else if (!figures.dragging) {
    return false;
  }
  for (FigureEntry& e : figures.entries)
    if (e.id == figures.drag_id) {
      // Each unit of movement turns the figure by 0.01: a drag of 50 to the right adds 0.5 to yaw.
      // Yaw is unbounded, while pitch stops at 0.6 either way.
      e.yaw += (x - figures.last_x) * 0.01f;
      e.pitch = std::clamp(e.pitch + (y - figures.last_y) * 0.01f, -0.6f, 0.6f);
      break;
    }
  figures.last_x = x;
  figures.last_y = y;
  return true;
}

// Runs once per input frame with the window and input of that frame. Requests set in the core
// state, by scripts for instance, are handed over in the result and cleared, so each is reported
// once.
MenuInputResult ui_input_step(MenuRecords state, const MenuInputFrame& f) {
  MenuInputResult result;
  state.core.escape_handled = false;
  const draw::ScreenPlacement placement = draw::window_placement(f.window);
  state.core.window_width = placement.width;
  state.core.window_height = placement.height;
  const float k = f.window.scale_factor > 0 ? f.window.scale_factor : 1.0f;
  state.core.cursor_inside = false;
  state.core.cursor_x = state.core.cursor_y = 0;
  if (f.window.cursor) {
    const auto [px, py] = *f.window.cursor;
    // The bounds are checked in physical pixels, then the position is divided by the scale factor:
    // pixel 1500 at a factor of 1.5 becomes 1000.
    if (px >= 0 && px < f.window.physical_width && py >= 0 && py < f.window.physical_height) {
      state.core.cursor_inside = true;
      state.core.cursor_x = px / k;
      state.core.cursor_y = py / k;
    }
  }
  const MouseButton left = MouseButton::left(), right = MouseButton::right();

  auto finish = [&] {
    (void)stats_save_if_dirty(state.stats);  // a failure is logged by the save
    result.quit = state.core.quit_requested;
    return result;
  };

  // Returning here keeps the captured key from also moving focus, activating items or closing
  // menus. Start requests stay set and are picked up by a later frame.
  if (state.core.capture_action != 255) {
    key_capture(state, f);
    return finish();
  }

  // A focused setting item steps with the arrows and the right button; a slider follows a held left button.
  if (const Item* item = focused_item(state.core); item && setting_item(state.core, *item) && !state.core.edit_menu) {
    // Opposite inputs cancel out, and the right button counts as a step back. Focus is still that
    // of the previous frame, because hover runs further down.
    const int direction = (f.pressed(KeyCode::ArrowRight) ? 1 : 0) - (f.pressed(KeyCode::ArrowLeft) ? 1 : 0) -
                          (f.pressed(right) ? 1 : 0);
    if (direction != 0) {
      menu_item_step(state, *item, direction);
      menu_run_script(state, kClickSound, "");
    }
    // The step or its script may have changed the menus, so the item is looked up again before the
    // slider is handled.
    item = focused_item(state.core);
    const SettingDefault* entry = item ? menu_item_setting_entry(state.core, *item) : nullptr;
    // The frame of the press itself is left to the activation step, which passes the pointer's x
    // on in click_x. Only the following frames of the hold are handled here.
    if (item && item->item_type == 10 && f.held(left) && !f.pressed(left) && entry &&
        entry->kind == SettingKind::Slider && state.core.cursor_inside) {
      if (auto fr =
              slider_fraction(state.core, state.stats, state.content.content, placement, *item, state.core.cursor_x)) {
        const std::string text = slider_value_text(entry->min, entry->max, entry->step, *fr);
        // Writes only when the snapped text changes, so holding the button still does not set the
        // dvar every frame.
        if (text != dvar_get(state.core, item->dvar)) dvar_set(state.core, state.stats, item->dvar, text);
      }
    }
  }

  // The server list scrolls with the wheel.
  if (f.wheel != 0)
    if (const Item* item = focused_item(state.core); item && item->item_type == 6 && item->special == 2.0f)
      if (const auto* box = std::get_if<drelk::zone::generic::ListBox>(&item->type_data)) {
        const Rect r = menu_item_rect(state.core, state.stats, state.content.content, *item);
        // A box 200 high with elements 20 high shows 10 rows, so 45 servers give a last scroll
        // position of 35. The lower bounds of 1 avoid dividing by zero and a page of no rows.
        const auto rows = std::max<std::int64_t>(1, static_cast<std::int64_t>(r.h / std::max(box->element_height, 1.0f)));
        const std::int64_t last = std::max<std::int64_t>(0, static_cast<std::int64_t>(state.browser.rows) - rows);
        // Moves three rows per frame with wheel input, whatever the wheel's amount; a positive
        // wheel scrolls towards the top.
        state.browser.scroll = std::clamp<std::int64_t>(state.browser.scroll - 3 * (f.wheel > 0 ? 1 : -1), 0, last);
      }

  // A figure preview turns with a drag of the left button; the drag takes the mouse.
  bool has_action = false;
  if (const Item* item = focused_item(state.core))
    for (const ScriptToken& t : menu_script_tokenize(item->action))
      if (std::holds_alternative<ScriptText>(t)) has_action = true;
  const bool taken = figure_drag(state.front_end.figures, state.core.cursor_inside, state.core.cursor_x,
                                 state.core.cursor_y, f.held(left), f.pressed(left), has_action);

  // Hover.
  auto hover = [&] {
    if (!state.core.cursor_inside || taken) return;
    auto hit = menu_item_hit_test(state.core, state.stats, state.content.content, state.browser, placement,
                                  state.core.cursor_x, state.core.cursor_y);
    if (hit) {
      // Focus is set only when the hit item differs from the current one, so a resting pointer
      // does not focus the same item again each frame.
      if (!state.core.focus_menu || *state.core.focus_menu != hit->first || state.core.focus_item != hit->second)
        menu_focus_item(state, hit);
    } else if (state.core.focus_menu) {
      menu_focus_item(state, std::nullopt);
    }
  };
  hover();

  // Read before activation, which may begin an edit. It lets the steps below tell an edit already
  // running from one begun by this frame's Enter or click.
  const bool editing_at_start = state.core.edit_menu.has_value();
  // Activation.
  if ((f.pressed(left) && !taken) || (f.pressed(KeyCode::Enter) && !editing_at_start)) {
    state.core.click_by_mouse = state.core.cursor_inside && f.pressed(left);
    state.core.click_x = state.core.cursor_x;
    if (state.core.focus_menu) {
      // Copied because the click can change focus_menu while it runs.
      const std::string menu = *state.core.focus_menu;
      const std::optional<std::string> top =
          state.core.open.empty() ? std::nullopt : std::optional(state.core.open.back().name);
      menu_item_click(state, menu, state.core.focus_item);
      // A menu it opened takes the pointer's hover at once: its first frame
      // already shows the row under the pointer, as every later one does.
      if (!state.core.open.empty() && state.core.open.back().name != top) hover();
    }
  }

  // Comes before typed_text so that the characters which open the field are also entered into it
  // in the same frame.
  edit_first_field_on_typing(state, f);
  typed_text(state, f, editing_at_start);

  // Escape, and a click away from the edit field.
  if (!editing_at_start && f.pressed(KeyCode::Escape) && !state.core.open.empty()) {
    // A copy, since the on_esc script may close this very menu while its name is in use.
    const OpenMenu top = state.core.open.back();
    if (top.name == "sp:main" || top.name == "sp:main_text") {
      menu_close(state, "sp:main_text");
      menu_close(state, "sp:main");
    } else {
      state.core.escape_handled = true;
      menu_run_script(state, top.menu->on_esc, top.name);
    }
  } else if (!editing_at_start && f.pressed(KeyCode::Escape) && state.core.open.empty() && state.core.in_match &&
             state.core.in_hub) {
    // The hub's pause.
    menu_open(state, kHqPauseMenu);
  } else if (editing_at_start && state.core.edit_menu && f.pressed(left)) {
    // A click on the field being edited keeps the edit going, and so does one that moved the edit
    // to the item now in focus.
    if (!(state.core.focus_menu == state.core.edit_menu && state.core.focus_item == state.core.edit_item))
      end_edit(state.core);
  }

  // Start requests.
  if (state.core.start_campaign) {
    state.core.start_campaign = false;
    result.start_campaign = true;
  }
  if (state.core.start_hub) {
    state.core.start_hub = false;
    result.start_hub = true;
  }
  // The private match's start: its settings and its map.
  if (auto config = lobby::take_private_match_settings(state.lobby.lobby)) {
    result.match_config = std::move(config);
    // A map that was already requested takes precedence over the one in ui_mapname.
    if (!state.core.pending_map) state.core.pending_map = dvar_get(state.core, "ui_mapname");
  }
  if (state.core.pending_map) {
    result.start_map = std::move(state.core.pending_map);
    // Moving from an optional leaves it engaged, so without the reset the map would be started
    // again on the next frame.
    state.core.pending_map.reset();
    spdlog::info("ui: starting {}", *result.start_map);
  }
  return finish();
}

}  // namespace ui
