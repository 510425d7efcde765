/*
 * Turns a copy of the in-match menu into a match, mission or hub pause menu by deleting items,
 * moving the left column's rows up and rewriting some buttons. Both builders first find the rows
 * they need by display text and return nothing if one is missing. Rows have no identity beyond
 * their y, so removals by row must run before the shifts that would put other items on the same y.
 * Deletions all go through one in-place pass, and renamed buttons get a literal text expression
 * that later lookups read instead of the item's own text.
 */
#include "game/ui/pause_menus.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "base/ascii.hpp"

#include "drelk/generic/menu.hpp"

namespace ui {
namespace {

using drelk::zone::generic::ExprEntry;
using drelk::zone::generic::Expression;
using drelk::zone::generic::ExprOp;
using drelk::zone::generic::ExprString;
using drelk::zone::generic::Item;
using drelk::zone::generic::Menu;

constexpr std::int32_t kButton = 1;
constexpr std::uint8_t kOpLeftParen = 16, kOpGameTypeName = 68, kOpGameTypeDescription = 70;

// The bound is strict: 100 and 100.4 share a row, 100 and 100.5 do not. A NaN matches no row, so
// such an item survives removal by row.
bool same_row(float a, float b) { return std::fabs(a - b) < 0.5f; }
bool is_button(const Item& item) { return item.item_type == kButton; }
bool in_any_row(float y, std::span<const float> rows) {
  return std::any_of(rows.begin(), rows.end(), [&](float r) { return same_row(y, r); });
}
bool action_has(const Item& item, std::string_view text) { return item.action.find(text) != std::string::npos; }

bool second_entry_is_op(const Expression& e, std::uint8_t op) {
  if (e.size() < 2) return false;
  const auto* o = std::get_if<ExprOp>(&e[1]);
  return o && o->op == op;
}

// A text shown as it stands: "(" and the string.
void set_literal_text(Item& item, std::string_view text) {
  // Only the expression is replaced; item.text keeps its old value. item_display_text reads this
  // two-entry shape first, so a renamed button no longer matches its former key.
  item.text_exp = Expression{ExprOp{kOpLeftParen}, ExprString{std::string(text)}};
}

bool is_map_item(const Item& item) {
  if (item.window.name.starts_with("mini_map") || item.window.name.starts_with("compass")) return true;
  return std::any_of(item.text_exp.begin(), item.text_exp.end(), [](const ExprEntry& e) {
    const auto* s = std::get_if<ExprString>(&e);
    return s && s->value.find("mapsTable") != std::string::npos;
  });
}

// Removes, in item order, the items `pred` selects; it may change the ones it keeps.
template <class Pred>
void remove_where(PauseItems& items, Pred pred) {
  // Calls `pred` exactly once per item, front to back. Callers depend on that: some predicates
  // remember what they have seen, and the hub's moves the item as it tests it, so a second call
  // would shift it twice.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (pred(items[i])) continue;
    if (kept != i) items[kept] = std::move(items[i]);
    ++kept;
  }
  items.resize(kept);
}

// How far the rows under the mute row move up to close the gap the vote and
// mute rows leave: they follow the last left-column button above the vote row
// (two row steps when there is none).
float vote_mute_gap(std::span<const Item> items, float yv, float ym) {
  // With the vote row at 240, mute at 280 and the nearest button above at 200, d is 40 and the
  // result is 320 - 240 = 80, so a row at 320 lands on 240. With no button above, vote 120 and
  // mute 150 give 60.
  const float d = ym - yv;
  std::optional<float> above;
  for (const Item& item : items) {
    const float y = item.window.rect.y;
    if (!is_button(item) || !left_column_item(item) || std::isnan(y) || !(y < yv)) continue;
    if (!above || y > *above) above = y;
  }
  return above ? (ym + d) - (d + *above) : d + d;
}

// Ends in a separator so that a further command can be appended directly.
constexpr std::string_view kClickClose = "\"play\" \"mouse_click\" ; \"close\" \"self\" ; ";

}  // namespace

std::string item_display_text(const Item& item) {
  // The size must be exactly two: a longer expression falls back to item.text even if its second
  // entry is a string.
  if (item.text_exp.size() == 2)
    if (const auto* s = std::get_if<ExprString>(&item.text_exp[1])) return base::to_ascii_upper(s->value);
  return base::to_ascii_upper(item.text);
}

bool left_column_item(const Item& item) { return item.window.rect.x < -200 && item.window.rect.horz_align == 2; }

// `key` has to be upper case, because the display text is upper-cased before the comparison.
// Labels with the same text are passed over.
std::optional<float> menu_find_button_row(std::span<const Item> items, std::string_view key) {
  for (const Item& item : items)
    if (is_button(item) && item_display_text(item) == key) return item.window.rect.y;
  return std::nullopt;
}

// Takes whole rows, so a left-column label beside the vote or mute button goes too.
void remove_vote_mute_rows(PauseItems& items, float vote_row, float mute_row) {
  const float rows[] = {vote_row, mute_row};
  remove_listed_rows(items, rows);
}

bool team_emblem_item(const Item& item) {
  const auto& r = item.window.rect;
  return !is_button(item) && r.horz_align == 1 && r.w >= 100 && std::fabs(r.w - r.h) <= 1;
}

void hq_pause_filter(PauseItems& items, float vote_row, float mute_row) {
  remove_where(items, [&](const Item& item) {
    const float y = item.window.rect.y;
    // The hub is no team's match: no map and no faction.
    if (is_map_item(item) || team_emblem_item(item)) return true;
    // Both ends are included: an item at 380 goes, one at 380.1 stays. Buttons are not exempt.
    if (item.window.rect.horz_align == 3 && y >= 110 && y <= 380) return true;
    return left_column_item(item) && (same_row(y, vote_row) || same_row(y, mute_row));
  });
}

void remove_endgame_buttons(PauseItems& items) {
  remove_where(items, [](const Item& item) { return is_button(item) && action_has(item, "popup_endgame"); });
}

void remove_listed_rows(PauseItems& items, std::span<const float> rows) {
  remove_where(items, [&](const Item& item) { return left_column_item(item) && in_any_row(item.window.rect.y, rows); });
}

void remove_spectator_buttons(PauseItems& items) {
  // The quotes are part of the search, so an action with the bare word spectator is kept.
  remove_where(items, [](const Item& item) { return is_button(item) && action_has(item, "\"spectator\""); });
}

void remove_figure_rows(PauseItems& items, std::span<const float> rows) {
  remove_where(items, [&](const Item& item) {
    const float x = item.window.rect.x;
    // Both x bounds are exclusive, and the item's type does not matter.
    return x > -100 && x < 230 && in_any_row(item.window.rect.y, rows);
  });
}

// Recognises the buttons by the literal text hq_menu_items gives them, so it finds nothing unless
// it runs after that step.
void remove_duplicate_leave_buttons(PauseItems& items) {
  bool seen = false;
  remove_where(items, [&](const Item& item) {
    if (!is_button(item) || item.text_exp.size() != 2) return false;
    const auto* s = std::get_if<ExprString>(&item.text_exp[1]);
    if (!s || s->value != "Leave Headquarters") return false;
    if (!seen) {
      seen = true;
      return false;
    }
    return true;
  });
}

bool hq_menu_items(HqItemsContext& context, Item& item) {
  // Applies to labels as well as buttons, and an item exactly at cut_y stays put.
  if (left_column_item(item) && item.window.rect.y > context.cut_y) item.window.rect.y -= context.shift;
  if (!is_button(item)) return true;
  const std::string text = item_display_text(item);
  if (text == "@MENU_LEAVE_GAME") {
    set_literal_text(item, "Leave Headquarters");
    item.visible_exp.clear();
    item.action = std::string(kClickClose) + "\"exec\" \"disconnect\" ; ";
  } else if (text == "@MPUI_CHANGE_TEAM") {
    set_literal_text(item, "Supply Drops");
    item.action = std::string(kClickClose) + "\"open\" \"supply_drops\" ; ";
  } else if (text == "@MPUI_CHOOSE_CLASS") {
    // The flag lives in the context, so one context must serve a whole menu and a new menu needs a
    // fresh one.
    if (context.class_seen) return false;
    context.class_seen = true;
    set_literal_text(item, "Create a Class");
    item.visible_exp.clear();
    item.action = std::string(kClickClose) + "\"open\" \"pc_cac_popup\" ; ";
  }
  return true;
}

std::optional<Menu> class_pause_menu_build(Menu menu, bool campaign, bool guest) {
  const std::optional<float> vote = menu_find_button_row(menu.items, "@MPUI_CALL_VOTE");
  const std::optional<float> mute = menu_find_button_row(menu.items, "@MPUI_MUTE_PLAYERS");
  if (!vote || !mute) return std::nullopt;
  const float yv = *vote, ym = *mute;
  // Must come before the shift: a row moved from 320 to 240 would otherwise stand where the vote
  // row was and be deleted with it.
  remove_vote_mute_rows(menu.items, yv, ym);
  // Close the gap: the rows under the mute row move up to follow the last row above the vote row.
  const float shift = vote_mute_gap(menu.items, yv, ym);
  for (Item& item : menu.items)
    if (left_column_item(item) && item.window.rect.y > ym) item.window.rect.y -= shift;
  // Only the button goes; the rows under it keep their places. A mission drops the button further
  // down whatever `guest` says.
  if (guest && !campaign) remove_endgame_buttons(menu.items);
  if (!campaign) return menu;

  // A mission has no end of game, no class or team to choose, and quits rather than leaves.
  remove_endgame_buttons(menu.items);
  std::vector<float> sorted;
  for (const Item& item : menu.items)
    if (is_button(item) && left_column_item(item)) sorted.push_back(item.window.rect.y);
  // A plain < would break the strict weak ordering std::sort requires as soon as one y is NaN.
  std::sort(sorted.begin(), sorted.end(), [](float a, float b) {
    // Total order of floats: NaNs sort as their bits say, not as unordered.
    auto key = [](float f) {
      const std::int32_t i = std::bit_cast<std::int32_t>(f);
      // Negative floats grow in magnitude as their bits grow, so flipping the lower 31 bits
      // reverses them and puts -2 before -1.
      return i < 0 ? i ^ 0x7fffffff : i;
    };
    return key(a) < key(b);
  });
  std::vector<float> rows;
  for (float y : sorted)
    if (rows.empty() || !same_row(y, rows.back())) rows.push_back(y);
  // The step is the smallest gap between neighbouring rows: 120, 160, 200, 240, 320 give 40, and
  // the wider gap of 80 is ignored.
  std::optional<float> step;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const float gap = rows[i] - rows[i - 1];
    if (gap > 0.5f && (!step || gap < *step)) step = gap;
  }
  std::vector<float> dropped;
  for (float row : rows) {
    // One other button on the row is enough to keep it, class button included; labels have no say.
    bool all = true;
    for (const Item& item : menu.items)
      if (is_button(item) && left_column_item(item) && same_row(item.window.rect.y, row) &&
          !action_has(item, "changeclass_") && !action_has(item, "changeteam"))
        all = false;
    if (all) dropped.push_back(row);
  }
  // With a single row there is no step to close up by, so nothing is removed.
  if (step && !dropped.empty()) {
    remove_listed_rows(menu.items, dropped);
    for (Item& item : menu.items) {
      if (!left_column_item(item)) continue;
      const float y = item.window.rect.y;
      // Counts the dropped rows above this item. With 160 and 200 dropped and a step of 40, an
      // item at 240 rises by 80, while one at 200.5 rises by only 40 because 200 is not more than
      // 0.5 above it.
      const auto below = std::count_if(dropped.begin(), dropped.end(), [&](float r) { return r < y - 0.5f; });
      item.window.rect.y -= *step * static_cast<float>(below);
    }
  }
  for (Item& item : menu.items)
    if (is_button(item) && action_has(item, "popup_leavegame")) {
      set_literal_text(item, "Quit Mission");
      item.visible_exp.clear();
    }
  return menu;
}

std::optional<Menu> hq_pause_menu_build(Menu menu) {
  const std::optional<float> vote = menu_find_button_row(menu.items, "@MPUI_CALL_VOTE");
  const std::optional<float> mute = menu_find_button_row(menu.items, "@MPUI_MUTE_PLAYERS");
  const std::optional<float> leave = menu_find_button_row(menu.items, "@MENU_LEAVE_GAME");
  // The leave row only has to exist; its position is not used.
  if (!vote || !mute || !leave) return std::nullopt;
  menu.window.name = std::string(kHqPauseMenu);
  // The rows under the mute row close the vote and mute rows' gap, as in the
  // match's pause menu: whatever stands between the mute and the leave row
  // (options, controls) keeps a row of its own.
  const float shift = vote_mute_gap(menu.items, *vote, *mute);
  // Compares against the original vote and mute rows, so it has to run before hq_menu_items moves
  // anything.
  hq_pause_filter(menu.items, *vote, *mute);
  for (Item& item : menu.items) {
    if (second_entry_is_op(item.text_exp, kOpGameTypeDescription)) set_literal_text(item, kHqPauseLine);
    else if (second_entry_is_op(item.text_exp, kOpGameTypeName)) set_literal_text(item, kHqPauseTitle);
  }
  HqItemsContext context{*mute, shift};
  remove_where(menu.items, [&](Item& item) { return !hq_menu_items(context, item); });
  remove_duplicate_leave_buttons(menu.items);
  // No match to end in the hub: its End Game row goes, and the rows under it close up.
  std::optional<float> end;
  // These positions are already shifted, and if several buttons match, the last one sets the row.
  for (const Item& item : menu.items)
    if (is_button(item) && left_column_item(item) && action_has(item, "popup_endgame")) end = item.window.rect.y;
  if (end) {
    remove_listed_rows(menu.items, std::span<const float>(&*end, 1));
    std::optional<float> next;
    for (const Item& item : menu.items) {
      const float y = item.window.rect.y;
      // Looks for the nearest button below, so a label between the rows does not shorten the move.
      // With End Game at 320 and the next button at 360, everything lower rises by 40.
      if (is_button(item) && left_column_item(item) && y > *end && (!next || y < *next)) next = y;
    }
    if (next)
      for (Item& item : menu.items)
        if (left_column_item(item) && item.window.rect.y > *end) item.window.rect.y -= *next - *end;
  }
  // Catches End Game buttons outside the left column or on a row other than the one just closed.
  remove_endgame_buttons(menu.items);
  return menu;
}

std::string_view leave_question(bool campaign, bool hub) {
  // Campaign is tested first and wins if both flags are set.
  if (campaign) return "Quit this mission?";
  if (hub) return "Leave Headquarters?";
  return "Leave this match?";
}

Menu leave_popup_with_question(Menu popup, std::string_view question) {
  bool first = true;
  for (Item& item : popup.items) {
    // Items with neither text nor expression are skipped, so a blank one ahead of the message does
    // not use up the question.
    if (item.item_type != 0 || (item.text.empty() && item.text_exp.empty())) continue;
    set_literal_text(item, first ? question : std::string_view());
    first = false;
  }
  return popup;
}

std::string_view pause_menu_name(bool hub_active) { return hub_active ? kHqPauseMenu : kClassPauseMenu; }

}  // namespace ui
