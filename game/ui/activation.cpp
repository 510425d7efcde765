/*
 * Finds which menu item lies under a point and carries out a click on an item. menu_item_hit_test
 * yields a menu name and an item index, the same pair that menu_item_click takes. A click is tried
 * against the special cases in a fixed order: lobby rows, item slots, the server list, browser
 * controls, settings, then plain dvar items. Some cases return at once, while the others fall
 * through to the item's action script at the end. Scripts can change the menu stack, so what is
 * needed after one is copied or held beforehand.
 */
#include "game/ui/activation.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/browser/browser.hpp"
#include "game/ui/settings_menu/game_folders.hpp"
#include "game/ui/settings_menu/settings_menu.hpp"

#include <chrono>
#include <cmath>
#include <limits>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "game/ui/cac.hpp"
#include "game/ui/frontend/lobby_page.hpp"
#include "game/ui/frontend/settings_pages.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/input.hpp"
#include "game/ui/items.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui {
namespace {

// Indexed by the browser filter minus one. The six entries go with the modulo 7 in
// menu_item_click, so a change in their number must be made there too.
constexpr const char* kGameTypes[] = {"war", "dm", "dom", "sd", "koth", "sab"};

// Any non-zero number counts as on, so "2" becomes "0". Text that does not read as a number is on
// unless it is empty.
void toggle_setting(MenuCore& core, StatsStore& stats, const std::string& dvar) {
  std::string value = dvar_get(core, dvar);
  bool on = false;
  if (auto n = expr::text_number(value)) on = *n != 0.0f;
  else on = !value.empty();
  dvar_set(core, stats, dvar, on ? "0" : "1");
}

// Moves the dvar to the entry after its current one and wraps at the end: with three entries,
// index 2 goes to (2 + 1) % 3 = 0. A value that matches no entry is treated as the first, so the
// step leads to the second.
void step_multi(MenuCore& core, StatsStore& stats, const Item& item) {
  const auto* multi = std::get_if<drelk::zone::generic::Multi>(&item.type_data);
  if (!multi || multi->dvar_list.empty()) return;
  std::string value = dvar_get(core, item.dvar);
  std::size_t index = 0;
  if (multi->str_def) {
    for (std::size_t k = 0; k < multi->dvar_str.size(); ++k)
      if (base::iequals(multi->dvar_str[k], value)) {
        index = k;
        break;
      }
  } else {
    float number = expr::text_number(value).value_or(0.0f);
    // The dvar is stored as text, so its number is matched within a small tolerance instead of
    // exactly.
    for (std::size_t k = 0; k < multi->dvar_value.size(); ++k)
      if (std::fabs(multi->dvar_value[k] - number) < 1e-4f) {
        index = k;
        break;
      }
  }
  std::size_t next = (index + 1) % multi->dvar_list.size();
  if (multi->str_def) {
    // The length of dvar_list sets the cycle, but the value comes from another list, which may be
    // shorter; a missing entry leaves the dvar alone.
    if (next < multi->dvar_str.size()) dvar_set(core, stats, item.dvar, multi->dvar_str[next]);
  } else if (next < multi->dvar_value.size()) {
    dvar_set(core, stats, item.dvar, multi_number_text(multi->dvar_value[next]));
  }
}

// A click on the server list selects the row under the cursor; a second
// click on the same row within 0.4 seconds asks to join that server.
void server_list_pick(MenuCore& core, StatsStore& stats, const assets::ContentHandle& content, BrowserView& browser,
                      const Item& item) {
  const auto* box = std::get_if<drelk::zone::generic::ListBox>(&item.type_data);
  if (!core.cursor_inside || !box) return;
  const auto placement = draw::screen_placement(core.window_width, core.window_height);
  const Rect r = menu_item_rect(core, stats, content, item);
  const draw::PlacedRect p = draw::ui_place_rect(placement, r.x, r.y, r.w, r.h, r.horz_align, r.vert_align);
  // Except with vert_align 5, the element height is scaled for the screen: 20 at a scale of 1.5
  // gives rows of 30.
  const float row_h = box->element_height * (r.vert_align == 5 ? 1.0f : placement.scale);
  // Written as a negation so that NaN is turned away along with zero and negative heights, before
  // the division below.
  if (!(row_h > 0)) return;
  // With rows 20 high, a scroll of 10 and the cursor 45 below the top, floor(2.25) = 2 gives row
  // 12. A cursor above the top counts as the first visible row.
  const auto row =
      static_cast<std::int64_t>(std::max(0.0f, std::floor((core.cursor_y - p.y) / row_h))) + browser.scroll;
  // A click below the last row changes neither the selection nor the remembered click.
  if (row < 0 || static_cast<std::size_t>(row) >= browser.rows) return;
  const auto now = std::chrono::steady_clock::now();
  // This must be worked out before last_click is overwritten. The row includes the scroll, so
  // scrolling between two clicks at one spot makes them different rows.
  const bool twice = browser.last_click && browser.last_click->first == row &&
                     now - browser.last_click->second < std::chrono::milliseconds(400);
  browser.selected = row;
  browser.last_click = std::pair{row, now};
  if (twice) browser.join_requests.push_back(row);
}

}  // namespace

// Writes whole numbers without a decimal part, so 2.0 gives "2" and 0.5 gives "0.5". Infinities
// and values beyond the 64-bit integer range become the nearest end of that range.
std::string multi_number_text(float value) {
  if (std::isnan(value)) return "0";
  if (std::isinf(value) || value != std::trunc(value)) {
    if (std::isinf(value))
      return std::to_string(value > 0 ? std::numeric_limits<std::int64_t>::max()
                                      : std::numeric_limits<std::int64_t>::min());
    return base::format_shortest(value);
  }
  // As a float this bound is exactly 2^63, one more than the largest 64-bit integer. The cast
  // below would be undefined from there on, so the limit is returned directly.
  if (value >= 9.2233720368547758e18f) return std::to_string(std::numeric_limits<std::int64_t>::max());
  if (value <= -9.2233720368547758e18f) return std::to_string(std::numeric_limits<std::int64_t>::min());
  return std::to_string(static_cast<std::int64_t>(value));
}

void menu_item_click(MenuRecords state, std::string_view menu_name, std::uint64_t index) {
  const OpenMenu* entry = nullptr;
  for (const auto& e : state.core.open)
    if (e.name == menu_name) {
      entry = &e;
      break;
    }
  // The menu may have closed since the item was picked, and the index is the caller's, so either
  // mismatch drops the click.
  if (!entry || index >= entry->menu->items.size()) return;
  // A copy, because the view may point into a stack entry that a script removes.
  const std::string name(menu_name);
  const auto menu = entry->menu;  // keeps the item alive while scripts change the stack
  const Item& item = menu->items[index];

  // A click on a lobby row's back arrow steps its setting back instead of
  // running the row (which steps it forward, or opens the mode chooser).
  if (state.core.click_by_mouse && frontend::lobby_row_click_steps_back(state.core, state.stats, state.content.content,
                                                                        state.lobby.lobby, item, state.core.click_x))
    if (const auto setting = lobby::lobby_row_setting(item)) {
      state.core.click_by_mouse = false;
      menu_run_script(state, "play mouse_click", name);
      lobby::lobby_row_step(state, *setting, -1);
      return;
    }

  // item_slots may be shorter than the item list, and an entry may be empty; such items go on to
  // the checks below.
  if (index < entry->item_slots.size() && entry->item_slots[index]) {
    const auto& [stat_plus_one, key] = *entry->item_slots[index];
    const auto v = static_cast<std::int32_t>(stat_plus_one - 1);
    // Copied before the script runs, since the slot belongs to a stack entry that the script may
    // remove.
    const std::string key_copy = key;
    const std::int32_t w = stat_get(state.stats, v);
    // A value of 400 or more with "none" dispatches 0 and then carries on to the item's own
    // action. A value under 400 with "gl" or "none" does nothing here and carries on as well.
    // Other pairs toggle the key and end the click.
    if (w >= 400 && key_copy == "none") {
      cac::cac_ownerdraw_dispatch(state.stats, state.content.content, v, 0);
    } else if (!(w < 400 && (key_copy == "gl" || key_copy == "none"))) {
      menu_run_script(state, "play mouse_click", name);
      const std::int32_t bits = cac::weapon_unlock_stat_lookup(state.stats, state.content.content, v);
      cac::cac_ownerdraw_dispatch(state.stats, state.content.content, v, cac::toggle_for_weapon(w, bits, key_copy));
      return;
    }
  }
  if (item.item_type == 6 && item.special == 2.0f) {
    server_list_pick(state.core, state.stats, state.content.content, state.browser, item);
    return;
  }
  if (item.item_type == 8) {
    if (item.window.owner_draw == 253) {
      // Cycles from 0 to 6. Filter 0 requests no game type, 1 requests "war" and 6 "sab", after
      // which it returns to 0.
      state.browser.filter = (state.browser.filter + 1) % 7;
      state.browser.filter_requests.push_back(state.browser.filter == 0
                                                  ? std::nullopt
                                                  : std::optional<std::string>(kGameTypes[state.browser.filter - 1]));
    } else if (item.window.owner_draw == 220) {
      browser::browser_net_source_set(state.core, state.stats, state.browser,
                                      static_cast<std::uint8_t>((state.browser.source + 1) % 3));
    }
  }
  // Both are saved before the flag is cleared, because the settings code below needs them and the
  // flag must not mark a later activation as a mouse click.
  const bool by_mouse = state.core.click_by_mouse;
  const float click_x = state.core.click_x;
  state.core.click_by_mouse = false;
  // A click on the back arrow ends here only if the step succeeds; otherwise it is handled like
  // any other click on the row.
  if (by_mouse &&
      frontend::settings::settings_row_click_steps_back(state.core, state.stats, state.content.content,
                                                        menu->window.name, item, click_x) &&
      setting_item_step(state, item, -1)) {
    menu_run_script(state, item.action, name);
    return;
  }
  if (const SettingDefault* entry = menu_item_setting_entry(state.core, item)) {
    if (entry->kind == SettingKind::GameFolder) {
      settings_menu::folder_picker_spawn(entry->game);
      menu_run_script(state, item.action, name);
      return;
    }
    if (entry->kind == SettingKind::KeyBinding) {
      // Only starts the capture: the binding itself is not changed here, and any earlier notice is
      // cleared.
      state.core.capture_action = entry->binding;
      state.core.capture_armed = false;
      state.core.binding_notice.clear();
      menu_run_script(state, item.action, name);
      return;
    }
    if (entry->kind == SettingKind::Slider) {
      const auto placement = draw::screen_placement(state.core.window_width, state.core.window_height);
      // A mouse click sets the slider to the clicked position, and one that yields no fraction
      // changes nothing. Without the mouse there is no position, so the value goes one step up.
      // The action script runs in each case.
      std::optional<float> f =
          by_mouse ? slider_fraction(state.core, state.stats, state.content.content, placement, item, click_x)
                   : std::nullopt;
      if (f) {
        const std::string text = slider_value_text(entry->min, entry->max, entry->step, *f);
        if (text != dvar_get(state.core, entry->key))
          settings_menu::setting_set_synced(state.core, state.stats, entry->key, text);
      } else if (!by_mouse) {
        setting_item_step(state, item, 1);
      }
      menu_run_script(state, item.action, name);
      return;
    }
  }
  // The item type decides only when the item cannot be stepped as a setting, so one click does not
  // change a value twice.
  if (!setting_item_step(state, item, 1)) {
    switch (item.item_type) {
      case 4:
      case 9: menu_begin_edit_field(state.core, state.stats, state.content.content, name, index); break;
      case 11: toggle_setting(state.core, state.stats, item.dvar); break;
      case 12: step_multi(state.core, state.stats, item); break;
      default: break;
    }
  }
  menu_run_script(state, item.action, name);
}

// Looks only at the top menu of the stack, so menus beneath it get no hits even where the top one
// has no item.
std::optional<std::pair<std::string, std::uint64_t>> menu_item_hit_test(const MenuCore& core, const StatsStore& stats,
                                                                        const assets::ContentHandle& content,
                                                                        const BrowserView& browser,
                                                                        const draw::ScreenPlacement& placement, float x,
                                                                        float y) {
  if (core.open.empty()) return std::nullopt;
  const OpenMenu& top = core.open.back();
  const auto& items = top.menu->items;
  // Goes from last to first, so where items overlap the later one wins.
  for (std::size_t i = items.size(); i-- > 0;) {
    const Item& item = items[i];
    if (item.window.static_flags & 0x100000u) continue;
    // An item of type 0 without an action has nothing to run, so it lets the point through to
    // items behind it.
    if (item.item_type == 0 && item.action.empty()) continue;
    if (!menu_item_visible(core, stats, content, browser, top, i)) continue;
    Rect r = menu_item_rect(core, stats, content, item);
    draw::PlacedRect p = draw::ui_place_rect(placement, r.x, r.y, r.w, r.h, r.horz_align, r.vert_align);
    // The right and bottom edges are excluded, so a point on the border of two adjoining items
    // belongs to just one.
    if (p.x <= x && x < p.x + p.w && p.y <= y && y < p.y + p.h) return std::pair{top.name, std::uint64_t(i)};
  }
  return std::nullopt;
}

}  // namespace ui
