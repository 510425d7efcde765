/*
 * Turns a classic popup menu into a one-column picker. build_next_picker_menu collects the
 * positions of the source's choices, numbers them in reading order, copies the items standing
 * there as rows, and files the title and leftover right-hand items in front_end.picker_panels
 * under the new menu's name. That name links the steps: top_menu_is_secondary_weapon and
 * next_picker_menu_on_top know a built picker by its prefix, and the first also reads the stat row
 * back out of it. The menu stack in core is only read; front_end is the one argument that changes.
 */
#include "game/ui/frontend/picker.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/items.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/picker_panel.hpp"
#include "game/ui/state_context.hpp"

namespace ui::frontend {
namespace {

namespace gen = drelk::zone::generic;

constexpr std::int32_t kText = 0, kButton = 1, kMultiChoice = 12;

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

using GridPos = std::pair<std::int64_t, std::int64_t>;  // (2x, 2y) rounded, ties away from zero

// Doubling before rounding gives keys in half-unit steps that compare exactly, unlike the floats:
// y 100.1 and y 100.2 both give 200, while 100.3 gives 201.
GridPos grid_pos(const Item& item) {
  return {std::llround(2.0 * static_cast<double>(item.window.rect.x)),
          std::llround(2.0 * static_cast<double>(item.window.rect.y))};
}

bool has_text(const Item& item) { return !item.text.empty() || !item.text_exp.empty(); }

std::optional<std::int32_t> number_in(const gen::ExprEntry& e) {
  if (const auto* i = std::get_if<gen::ExprInt>(&e)) return i->value;
  // The bound of 1e9 keeps the cast inside the 32-bit range; a fractional, infinite or NaN value
  // falls through to no number.
  if (const auto* f = std::get_if<gen::ExprFloat>(&e))
    if (std::isfinite(f->value) && f->value == std::floor(f->value) && std::fabs(f->value) < 1e9f)
      return static_cast<std::int32_t>(f->value);
  if (const auto* s = std::get_if<gen::ExprString>(&e)) return base::parse_i32(base::trim_ascii(s->value));
  return std::nullopt;
}

// Unicode white space or a double quote.
bool blank_or_quote(char32_t c) { return c == U'"' || base::is_unicode_whitespace(c); }

// The word after the first `keyword` followed by a blank in `script`.
std::optional<std::string> word_after(std::string_view script, std::string_view keyword) {
  const std::size_t at = script.find(keyword);
  if (at == std::string_view::npos) return std::nullopt;
  // Decoded to code points because one white-space character can take several UTF-8 bytes. In
  // `ui_camo_highlighted "camo_a"; x` the opening quote is skipped and the closing one ends the
  // word, which gives camo_a.
  const std::u32string rest = base::decode_utf8(script.substr(at + keyword.size()));
  std::size_t i = 0;
  while (i < rest.size() && blank_or_quote(rest[i])) ++i;
  std::size_t j = i;
  while (j < rest.size() && rest[j] != U';' && !blank_or_quote(rest[j])) ++j;
  // A ';' straight after the skipped blanks means the keyword has no argument, so the next
  // statement's first word is not taken for one.
  if (j == i) return std::nullopt;
  return base::encode_utf8(std::u32string_view(rest).substr(i, j - i));
}

}  // namespace

bool is_picker_choice(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                      const Item& item) {
  if (item.item_type != kButton && item.item_type != kMultiChoice) return false;
  if (base::iequals(item.window.name, "back")) return false;
  // Written as negated "less than" tests so that a NaN size is refused too; a width of exactly 500
  // or a height of exactly 100 also fails.
  if (!(item.window.rect.w < 500) || !(item.window.rect.h < 100)) return false;
  return !menu_item_text_expr(core, stats, content, item).empty();
}

std::optional<std::int32_t> stats_primary_weapon_row(const Expression& image) {
  // A look-up of column 6 (the expression's last number) of the stats table,
  // by the highlighted primary setting or by a primary slot's literal row.
  bool table = false, highlighted = false;
  // Holds just the numbers that come after the table's name; the highlighted setting, in contrast,
  // may stand before or after it.
  std::vector<std::int32_t> numbers;
  for (const auto& e : image) {
    if (const auto* s = std::get_if<gen::ExprString>(&e)) {
      if (base::iequals(s->value, "ui_primary_highlighted")) highlighted = true;
      if (base::iequals(s->value, "mp/statstable.csv")) {
        table = true;
        continue;
      }
    }
    if (table)
      if (const auto n = number_in(e)) numbers.push_back(*n);
  }
  if (!table || numbers.empty() || numbers.back() != 6) return std::nullopt;
  // Tested before the row search, so the highlighted setting wins even when a literal row is also
  // present.
  if (highlighted) return 0;
  // The column has to go before the search for a row. With the numbers 1, 221, 6 the 6 is dropped,
  // 1 is out of range, and 221 is returned because it ends in 1.
  numbers.pop_back();
  for (std::int32_t n : numbers)
    if (n >= 201 && n <= 249 && (n % 10 == 1 || n % 10 == 3 || n % 10 == 5)) return n;
  return std::nullopt;
}

bool top_menu_is_secondary_weapon(std::span<const OpenMenu> open) {
  if (open.empty()) return false;
  const std::string& name = open.back().name;
  if (name.ends_with("2") || name.ends_with("secondary") || name.ends_with("pistol")) return true;
  // The entry's own name was tested above; a built picker is recognised by the name of the menu it
  // holds, which can differ from the entry's.
  const std::string& built = open.back().menu ? open.back().menu->window.name : name;
  if (built.starts_with("next_pick|")) {
    const std::string_view rest = std::string_view(built).substr(10);
    // "next_pick|213|popup" gives the slot "213" and so true; the "-" written when there is no row
    // does not parse and gives false.
    const std::string_view slot = rest.substr(0, rest.find('|'));
    return base::parse_i32(slot).has_value() && slot.ends_with('3');
  }
  return false;
}

bool picker_menu_wanted(const MenuCore& core, std::string_view name) {
  if (!menu_style_setting(core)) return false;
  // The editor may lie anywhere on the stack, since other popups can be open between it and the
  // one being asked for.
  const bool editor_open = std::any_of(core.open.begin(), core.open.end(), [](const OpenMenu& e) {
    return e.menu && e.menu->window.name == "next_cac_edit";
  });
  if (!editor_open) return false;
  return contains(name, "popup_cac_") || contains(name, "attachment_popup") || name.starts_with("peskar|") ||
         name.starts_with("ulkor|") || name.starts_with("tosvik|") || name == "tarnwick_camo_picker" ||
         name == "tarnwick_reticle";
}

std::string picker_title_from_name(std::string_view name, bool secondary_context) {
  std::string title = "Choose";
  // The order matters: the exact names come first because "tarnwick_camo_picker" also contains
  // "camo", and the numbered perks come before plain "perk".
  if (name == "tarnwick_camo_picker") title = "Custom Camos";
  else if (name == "tarnwick_reticle") title = "Reticle";
  else if (contains(name, "|game|")) title = "Choose a game";
  else if (contains(name, "attachment")) title = "Attachments";
  else if (contains(name, "camo")) title = "Camo";
  else if (contains(name, "perk1")) title = "Perk 1";
  else if (contains(name, "perk2")) title = "Perk 2";
  else if (contains(name, "perk3")) title = "Perk 3";
  else if (contains(name, "perk")) title = "Perk";
  else if (contains(name, "extra")) title = "Special Grenade";
  else if (name.ends_with("_primary") || name.ends_with("_primary2") || contains(name, "|primary")) title = "Weapon Class";
  else if (contains(name, "secondary")) title = "Secondary Weapon";
  if (title == "Weapon Class" && secondary_context) title = "Secondary Weapon";
  return title;
}

std::optional<Menu> build_next_picker_menu(const MenuCore& core, const StatsStore& stats,
                                           const assets::ContentHandle& content, FrontEndView& front_end,
                                           const Menu& source, std::string_view name) {
  // Row positions in reading order.
  std::vector<GridPos> grid;
  for (const Item& item : source.items)
    if (is_picker_choice(core, stats, content, item)) grid.push_back(grid_pos(item));
  if (grid.empty()) return std::nullopt;
  // Top to bottom, then left to right. Sorting also brings equal positions together, which
  // std::unique needs in order to merge them.
  std::sort(grid.begin(), grid.end(), [](const GridPos& a, const GridPos& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
  const std::size_t n = grid.size();
  const double y0 = static_cast<double>(grid.front().second) / 2;
  // n is at least 1 here. Up to 13 rows keep the full 54 units; 14 rows get 734 / 14, about 52.4.
  // draw_next_cac_editor repeats this formula, so change both together.
  const float pitch = std::min(734.0f / static_cast<float>(n), 54.0f);

  std::optional<std::int32_t> weapon_row;
  for (const Item& item : source.items)
    if (const auto row = stats_primary_weapon_row(item.material_exp)) {
      weapon_row = row;
      break;
    }
  const bool secondary = top_menu_is_secondary_weapon(core.open);

  // Copying the source keeps its other settings; just the items and the name are replaced.
  Menu menu = source;
  menu.items.clear();
  menu.window.name = "next_pick|" + (weapon_row ? std::to_string(*weapon_row) : std::string("-")) + "|" +
                     std::string(name);
  PickerPanel panel;
  std::optional<std::string> title_candidate;
  std::optional<std::size_t> first_button_row;
  for (const Item& item : source.items) {
    const GridPos pos = grid_pos(item);
    const auto at = std::find(grid.begin(), grid.end(), pos);
    const bool choice = is_picker_choice(core, stats, content, item);
    const std::string shown = menu_item_text_expr(core, stats, content, item);
    // A non-button with text that stands exactly on a choice's position shares that choice's row
    // number, which lets the painter show it when the choice is hidden.
    const bool on_grid = at != grid.end() && (choice || (item.item_type != kButton && !shown.empty()));
    if (on_grid) {
      const std::size_t i = static_cast<std::size_t>(at - grid.begin());
      // The copy keeps the item's type and scripts, which the painter reads later. The text is
      // settled now and its expression cleared, and the old colours and background go because the
      // painter draws the row itself.
      Item row = item;
      const bool pick = item.item_type == kButton || item.item_type == kMultiChoice;
      row.window.name = (pick ? "pick_" : "pick_label_") + std::to_string(i);
      row.text = shown;
      row.text_exp.clear();
      row.window.group.clear();
      row.window.background.reset();
      row.window.fore_color = row.window.back_color = row.window.border_color = row.window.outline_color = {};
      row.window.rect = next_item_rect({96, 226 + static_cast<float>(i) * pitch, 560, std::min(pitch - 4, 50.0f)});
      // Kept as an index because later push_backs can move the items in memory.
      if (item.item_type == kButton && !first_button_row) first_button_row = menu.items.size();
      menu.items.push_back(std::move(row));
      continue;
    }
    if (item.item_type == kButton) continue;
    const bool right = item.window.rect.x >= 200;
    if (item.item_type != kMultiChoice && has_text(item)) {
      // A left-hand text more than one unit above the first row is a title, and the last such text
      // wins. Other left-hand texts are dropped.
      if (!right && static_cast<double>(item.window.rect.y) < y0 - 1 && !shown.empty()) title_candidate = shown;
      else if (right) panel.side_texts.push_back(item);
      continue;
    }
    // Images that look up a primary weapon row are left out; the first of them has already given
    // the row in the menu's name.
    if (right && !item.material_exp.empty() && !stats_primary_weapon_row(item.material_exp))
      panel.side_values.push_back(item);
  }
  if (first_button_row) menu.items.push_back(next_back_item(menu.items[*first_button_row], source.on_esc));

  // For camo, perk and extra popups the name decides the title even when the popup has a heading
  // of its own.
  const bool name_rule = !title_candidate || contains(name, "camo") || contains(name, "perk") || contains(name, "extra");
  panel.title = name_rule ? picker_title_from_name(name, secondary) : *title_candidate;
  // Needed for a title taken from the popup's text, which has not been through
  // picker_title_from_name.
  if (panel.title == "Weapon Class" && secondary) panel.title = "Secondary Weapon";
  // The key must equal the menu's name, as the painter looks the panel up by it. Building the same
  // picker again replaces the entry.
  front_end.picker_panels[menu.window.name] = std::make_shared<const PickerPanel>(std::move(panel));
  return menu;
}

bool next_picker_menu_on_top(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content) {
  std::optional<std::size_t> picker;
  for (std::size_t i = core.open.size(); i-- > 0;)
    if (core.open[i].menu && core.open[i].menu->window.name.starts_with("next_pick|")) {
      picker = i;
      break;
    }
  if (!picker) return false;
  StateContext ctx(core, stats, content);
  for (std::size_t i = *picker + 1; i < core.open.size(); ++i) {
    const Menu& above = *core.open[i].menu;
    // A menu without a visibility expression counts as shown and so covers the picker.
    if (above.visible_exp.empty()) return false;
    const std::string value = expr::menu_value_to_string(expr::evaluate(above.visible_exp, ctx));
    // An empty value or one that reads as zero, such as "0" or "0.0", means hidden; a text that is
    // not a number means shown.
    const bool hidden = value.empty() || base::parse_f64(base::trim_ascii(value)) == std::optional<double>(0.0);
    if (!hidden) return false;
  }
  return true;
}

std::optional<std::string> item_script_arg_after(const Item& item, std::string_view keyword) {
  // The blank between the scripts keeps the last word of one from running into the first word of
  // the other.
  const std::string script = item.on_focus + " " + item.mouse_enter;
  return word_after(script, keyword);
}

}  // namespace ui::frontend
