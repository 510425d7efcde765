/*
 * Builds the class editor's menus from template menus: it copies the template's buttons, keeps
 * their actions and evaluated texts, strips their look and places them on fixed rectangles. The
 * two builders pick items by text or by action and return nothing when none fits. The names they
 * give, next_cac_edit and next_cac_select, matter beyond display, since the editor's way out and
 * next_cac_menu_on_top search the open menus for them.
 */
#include "game/ui/frontend/cac.hpp"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/items.hpp"
#include "game/ui/state_context.hpp"

namespace ui::frontend {
namespace {

constexpr std::string_view kFocusSound = "\"play\" \"mouse_over\" ; ";
constexpr NextRect kBackRect{96, 984, 150, 44};

// Unlike next_item_from_template, this also replaces the action and focus sound and drops
// mouse_enter and visible_exp, so the borrowed item's own condition cannot hide the new region.
Item hit_region(Item item, const NextRect& rect, std::string_view name, std::string_view text, std::string_view action) {
  Item it = next_item_from_template(std::move(item), rect, name, text);
  it.action = std::string(action);
  it.on_focus = std::string(kFocusSound);
  it.mouse_enter.clear();
  it.visible_exp.clear();
  return it;
}

}  // namespace

// Only name, place and look change; actions, handlers and visible_exp stay as the item had them.
// The colours get zero alpha and the text scale becomes 0, so nothing of the old look remains.
void next_item_as_region(Item& item, const NextRect& rect, std::string_view name) {
  auto& w = item.window;
  w.name = std::string(name);
  w.group.clear();
  w.background.reset();
  w.fore_color = w.back_color = w.border_color = w.outline_color = {0, 0, 0, 0};
  w.rect = next_item_rect(rect);
  w.style = w.border = 0;
  w.border_size = 0;
  w.owner_draw = w.owner_draw_flags = 0;
  w.static_flags = 0;
  w.dynamic_flags = 4;
  item.text_scale = 0;
}

Item next_item_from_template(Item item, const NextRect& rect, std::string_view name, std::string_view text) {
  next_item_as_region(item, rect, name);
  item.text = std::string(text);
  item.text_exp.clear();
  return item;
}

Item next_back_item(Item item, std::string_view action) {
  return hit_region(std::move(item), kBackRect, "cac_back", "Back", action);
}

bool next_menu_covers(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                      const Menu& above) {
  // A menu without a condition always covers; otherwise the answer follows the current state and
  // can change between calls.
  if (above.visible_exp.empty()) return true;
  StateContext ctx(core, stats, content);
  return expr::expr_truthy(expr::evaluate(above.visible_exp, ctx));
}

CacEditorLayout cac_editor_layout() {
  CacEditorLayout out;
  float y = 176;
  std::optional<std::string_view> previous;
  for (std::size_t i = 0; i < CAC_EDITOR_ROWS.size(); ++i) {
    const auto& row = CAC_EDITOR_ROWS[i];
    // Rows of one section must be adjacent in CAC_EDITOR_ROWS, or its header appears twice. The
    // first header sits at 176 and its row at 208; if the next row opens a section, y goes from
    // 250 to 268 for the header and 300 for the row.
    if (previous != row.section) {
      if (previous) y += 18;
      out.headers.emplace_back(y, row.section);
      y += 32;
      previous = row.section;
    }
    out.rows[i] = {96, y, 560, 38};
    y += 42;
  }
  return out;
}

std::optional<Menu> build_next_cac_edit_menu(const MenuCore& core, const StatsStore& stats,
                                             const assets::ContentHandle& content, const Menu& tmpl) {
  Menu menu = tmpl;
  menu.items.clear();
  menu.window.name = "next_cac_edit";
  // With the class list among the open menus, leaving the editor also has to open pc_cac_popup, so
  // the same suffix goes on both Esc and Back.
  const bool list_open = std::any_of(core.open.begin(), core.open.end(), [](const OpenMenu& e) {
    return e.menu && e.menu->window.name == "next_cac_select";
  });
  const std::string suffix = list_open ? " \"open\" \"pc_cac_popup\" ; " : "";
  menu.on_esc = tmpl.on_esc + suffix;
  const CacEditorLayout layout = cac_editor_layout();
  for (const Item& item : tmpl.items) {
    if (item.item_type != 1) continue;
    const std::string t(base::trim_ascii(menu_item_text_expr_untrimmed(core, stats, content, item)));
    NextRect rect;
    std::string_view name;
    if (t == "Back") {
      rect = kBackRect;
      name = "cac_back";
    } else {
      std::optional<std::size_t> row;
      for (std::size_t i = 0; i < CAC_EDITOR_ROWS.size() && !row; ++i)
        if (!CAC_EDITOR_ROWS[i].harnak_text.empty() && CAC_EDITOR_ROWS[i].harnak_text == t) row = i;
      // The index is a position in CAC_EDITOR_ROWS, as are 3, 6 and 11 below: reordering the rows
      // means changing them too.
      if (!row && t == "Side Arm") row = 4;
      if (!row) {
        spdlog::debug("new class editor: no place for {}", t);
        continue;
      }
      rect = layout.rows[*row];
      name = CAC_EDITOR_ROWS[*row].item;
    }
    Item it = next_item_from_template(item, rect, name, t);
    if (name == "cac_back") it.action = item.action + suffix;
    menu.items.push_back(std::move(it));
  }
  if (menu.items.empty()) return std::nullopt;
  if (std::none_of(menu.items.begin(), menu.items.end(), [](const Item& i) { return i.window.name == "cac_back"; }))
    menu.items.push_back(next_back_item(menu.items.front(), menu.on_esc));
  // A copy, since a reference into the vector would dangle once push_back reallocates. The check
  // for an empty list above makes front() valid.
  const Item first = menu.items.front();
  menu.items.push_back(hit_region(first, layout.rows[3], "cac_primary_laser", "IR Laser",
                                  "\"play\" \"mouse_click\" ; \"uiScript\" \"cacLaser\" \"1\" ; "));
  menu.items.push_back(hit_region(first, layout.rows[6], "cac_secondary_laser", "IR Laser",
                                  "\"play\" \"mouse_click\" ; \"uiScript\" \"cacLaser\" \"3\" ; "));
  menu.items.push_back(hit_region(first, layout.rows[11], "cac_streaks", "Kill Streaks",
                                  "\"play\" \"mouse_click\" ; \"open\" \"next_streaks\" ; "));
  return menu;
}

std::optional<Menu> build_next_cac_select_menu(const MenuCore& core, const StatsStore& stats,
                                               const assets::ContentHandle& content, const Menu& tmpl) {
  Menu menu = tmpl;
  menu.items.clear();
  menu.window.name = "next_cac_select";
  std::optional<Item> back_template;
  for (const Item& item : tmpl.items) {
    if (item.item_type != 1) continue;
    const std::string action = base::to_ascii_lower(item.action);
    std::optional<std::size_t> slot;
    // The search includes the closing quote, so a key that begins another key does not match it.
    // The action is lower-cased, so the keys have to be lower case too.
    for (std::size_t k = 0; k < kClassKeys.size() && !slot; ++k)
      if (action.find("menu_cac_" + std::string(kClassKeys[k]) + "\"") != std::string::npos) slot = k;
    if (!slot) continue;
    // Slot 0 is at 226 and slot 2 at 350; regions 56 high in steps of 62 leave gaps of 6.
    const float y = 226.0f + 62.0f * static_cast<float>(*slot);
    menu.items.push_back(next_item_from_template(item, {96, y, 560, 56}, "cac_slot_" + std::to_string(*slot),
                                                 menu_item_text_expr_untrimmed(core, stats, content, item)));
    if (!back_template) back_template = item;
  }
  if (!back_template) return std::nullopt;
  menu.items.push_back(next_back_item(*back_template, tmpl.on_esc));
  return menu;
}

bool next_cac_menu_on_top(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content) {
  for (std::size_t i = core.open.size(); i-- > 0;) {
    const auto& menu = core.open[i].menu;
    if (!menu || (menu->window.name != "next_cac_edit" && menu->window.name != "next_cac_select")) continue;
    // Only the topmost of the two menus counts: one covering menu above it settles the answer as
    // false, without a look further down.
    for (std::size_t j = i + 1; j < core.open.size(); ++j)
      if (core.open[j].menu && next_menu_covers(core, stats, content, *core.open[j].menu)) return false;
    return true;
  }
  return false;
}

}  // namespace ui::frontend
