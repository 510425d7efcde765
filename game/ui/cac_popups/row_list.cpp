/*
 * Builds a popup by measuring the template's rows, stripping a clone of the menu, then appending
 * patched copies of the first row's items for each entry. The measured top, bottom and pitch drive
 * both the resizing of the surroundings and the placing of the new rows. Small helpers recognise
 * rows and badges by their content and edit expressions entry by entry, in place.
 */
#include "game/ui/cac_popups/row_list.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/ascii.hpp"
#include "base/text_replace.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/camos/challenge_items.hpp"
#include "game/ui/camos/menu_clone.hpp"
#include "game/ui/pause_menus.hpp"

namespace ui::cac_popups {
namespace {

using drelk::zone::generic::ExprEntry;
using drelk::zone::generic::ExprInt;
using drelk::zone::generic::ExprOp;
using drelk::zone::generic::ExprString;
using drelk::zone::generic::Item;

constexpr std::uint8_t kCloseParen = 1, kOpenParen = 16, kBitAnd = 18, kStat = 32;

bool in_column(const Item& item) { return item.window.rect.x > -100 && item.window.rect.x < 230; }
bool near(float a, float b) { return std::fabs(a - b) < 0.5f; }
bool is_op(const ExprEntry& e, std::uint8_t op) {
  const auto* o = std::get_if<ExprOp>(&e);
  return o && o->op == op;
}

bool is_row(const Item& item) {
  // The quotes are part of the search, so a longer name that merely starts with ui_highlight does
  // not make a row.
  return item.item_type == 1 && in_column(item) && item.on_focus.find("\"ui_highlight\"") != std::string::npos;
}

bool badge_name(std::string_view s) { return s.starts_with("specialty_locked") || s.starts_with("specialty_new"); }
bool shows_badge(const Item& item) {
  if (item.window.background && badge_name(*item.window.background)) return true;
  return std::any_of(item.material_exp.begin(), item.material_exp.end(), [](const ExprEntry& e) {
    const auto* s = std::get_if<ExprString>(&e);
    return s && badge_name(s->value);
  });
}

// Matches exactly the two entries label_expr makes, with empty text; the build leaves such items
// unlabelled.
bool is_empty_label(const Expression& e) {
  if (e.size() != 2 || !is_op(e[0], kOpenParen)) return false;
  const auto* s = std::get_if<ExprString>(&e[1]);
  return s && s->value.empty();
}

void replace_strings(Expression& e, std::string_view from, std::string_view to) {
  for (auto& entry : e)
    if (auto* s = std::get_if<ExprString>(&entry); s && base::iequals(s->value, from)) s->value = std::string(to);
}

// Stat indices of the template's lock badges (3000..3399) become the entry's.
void relock(Expression& e, std::int32_t v) {
  // Starts at 1 because an integer counts only right after kStat: in ( stat 3012 ) & 1 the 3012 is
  // replaced and the mask 1 stays.
  for (std::size_t i = 1; i < e.size(); ++i)
    if (is_op(e[i - 1], kStat))
      if (auto* n = std::get_if<ExprInt>(&e[i]); n && n->value >= 3000 && n->value <= 3399) n->value = v;
}

}  // namespace

Expression label_expr(std::string_view text) { return {ExprOp{kOpenParen}, ExprString{std::string(text)}}; }

std::optional<Menu> cac_weapon_list_build(const Menu& template_menu, std::string_view name,
                                          std::span<const CacListEntry> entries,
                                          std::span<const std::int32_t> lock_values) {
  std::vector<float> ys;
  for (const Item& item : template_menu.items)
    if (is_row(item)) ys.push_back(item.window.rect.y);
  if (ys.empty()) return std::nullopt;
  std::sort(ys.begin(), ys.end());
  std::vector<float> rows;
  // Needs the sorted order: heights less than 0.5 above the last kept one merge into it, so 100,
  // 100.3 and 120 give two rows.
  for (float y : ys)
    if (rows.empty() || y - rows.back() >= 0.5f) rows.push_back(y);
  const float g = rows.front(), l = rows.back();
  float h = 20;
  if (rows.size() > 1) {
    h = rows[1] - rows[0];
    // The smallest gap is the pitch, so rows at 100, 120 and 160 still give 20.
    for (std::size_t i = 2; i < rows.size(); ++i) h = std::min(h, rows[i] - rows[i - 1]);
  }

  std::vector<Item> templates;
  // Takes items of any type at the first row's height, so icons and badges beside the button are
  // cloned with it.
  for (const Item& item : template_menu.items)
    if (in_column(item) && near(item.window.rect.y, g)) templates.push_back(camos::menu_item_copy(item));

  Menu menu = camos::menu_def_clone(template_menu);
  menu.window.name = std::string(name);
  remove_figure_rows(menu.items, rows);
  // Converted before subtracting, since the unsigned sizes would wrap when the list shrinks: 1
  // entry for 3 rows at pitch 20 gives -40.
  const float u = (static_cast<float>(entries.size()) - static_cast<float>(rows.size())) * h;
  for (Item& item : menu.items) {
    if (!in_column(item)) continue;
    auto& r = item.window.rect;
    // With rows 100 to 140 and 5 entries, a frame of 95..165 grows by 40 to height 110, and a
    // button at 200 moves to 240.
    if (r.y <= g + 0.5f && r.y + r.h >= l + h - 0.5f) r.h += u;
    else if (r.y > l + 0.5f) r.y += u;
  }

  // Clones are appended only after the loop above, which would otherwise shift them too.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const CacListEntry& entry = entries[i];
    const auto n = static_cast<std::int32_t>(i + 1);
    const std::optional<std::int32_t> lock = i < lock_values.size() ? std::optional(lock_values[i]) : std::nullopt;
    for (const Item& source : templates) {
      if (!lock && shows_badge(source)) continue;
      Item item = camos::menu_item_copy(source);
      const bool button = item.item_type == 1;
      item.window.rect.y = g + static_cast<float>(n - 1) * h;
      item.window.name.clear();
      if (entry.action.empty() && button) item.visible_exp = {ExprOp{kOpenParen}, ExprInt{0}};
      if (!lock) {
        // Without a lock value, a visibility test that reads any stat is dropped whole.
        if (std::any_of(item.visible_exp.begin(), item.visible_exp.end(),
                        [](const ExprEntry& e) { return is_op(e, kStat); }))
          item.visible_exp.clear();
      } else if (button) {
        item.visible_exp = {ExprOp{kOpenParen}, ExprOp{kStat}, ExprInt{*lock}, ExprOp{kCloseParen}, ExprOp{kBitAnd},
                            ExprInt{1}};
      } else {
        relock(item.visible_exp, *lock);
        relock(item.material_exp, *lock);
      }
      camos::expr_set_highlight_index(item.visible_exp, n);
      if (entry.replace_from) {
        replace_strings(item.visible_exp, *entry.replace_from, entry.replace_to);
        replace_strings(item.text_exp, *entry.replace_from, entry.replace_to);
        replace_strings(item.material_exp, *entry.replace_from, entry.replace_to);
        // The leading space and closing quote limit the match to the last word of a quoted
        // command, so m16 does not match inside m16_x.
        base::replace_all(item.on_focus, " " + *entry.replace_from + "\"", " " + entry.replace_to + "\"");
      }
      item.on_focus = camos::script_set_highlight_index(item.on_focus, n);
      if (!item.text_exp.empty() && !is_empty_label(item.text_exp)) item.text_exp = entry.label;
      if (button) {
        item.action = entry.action;
        item.dvar_flags = 0;
      }
      menu.items.push_back(std::move(item));
    }
  }
  return menu;
}

}  // namespace ui::cac_popups
