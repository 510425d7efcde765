/*
 * Rebuilds the camo popups of the custom classes and rewires the menus that lead to them.
 * build_camo_menus adds the table rows, derives the camo and pistol weapon lists, and then, class
 * by class, builds three popups from one template, adds the RPG's button to the class menu and
 * redirects the scripts of other popups. The map holds its menus as shared const objects, so a
 * change is made on a clone that then replaces the entry. A class without a camo popup is skipped
 * whole.
 */
#include "game/ui/camos/camo_popups.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/text_replace.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/camos/challenge_items.hpp"
#include "game/ui/camos/menu_clone.hpp"

namespace ui::camos {
namespace {

using drelk::zone::generic::ExprEntry;
using drelk::zone::generic::ExprFloat;
using drelk::zone::generic::ExprInt;
using drelk::zone::generic::ExprOp;
using drelk::zone::generic::ExprString;
using drelk::zone::generic::Item;
using drelk::zone::generic::Menu;

bool near(float a, float b) { return std::fabs(a - b) <= 0.5f; }
bool in_column(const Item& i) { return i.window.rect.x >= 0 && i.window.rect.x <= 220; }

// Replaces only strings that match whole, so a longer string that merely contains camo_none stays
// as it is.
void retarget_strings(Tokens& tokens, std::string_view key, std::string_view reference) {
  for (auto& t : tokens)
    if (auto* s = std::get_if<ExprString>(&t)) {
      if (s->value == "@MPUI_NONE") s->value = "@" + std::string(key);
      else if (s->value == "camo_none") s->value = std::string(reference);
    }
}

bool has_string(const Tokens& tokens, std::string_view value) {
  for (const auto& t : tokens)
    if (const auto* s = std::get_if<ExprString>(&t); s && s->value == value) return true;
  return false;
}

// op32 directly followed by the integer n somewhere in the list.
bool reads_stat(const Tokens& tokens, std::int32_t n) {
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const auto* op = std::get_if<ExprOp>(&tokens[i]);
    const auto* v = std::get_if<ExprInt>(&tokens[i + 1]);
    if (op && op->op == 32 && v && v->value == n) return true;
  }
  return false;
}
bool has_int(const Tokens& tokens, std::int32_t n) {
  for (const auto& t : tokens)
    if (const auto* v = std::get_if<ExprInt>(&t); v && v->value == n) return true;
  return false;
}

// One row to add. row counts 20-unit steps below the None row, while highlight is the index set on
// focus: Gold is row 6 in the primary popup and row 1 in the RPG's, but highlight 7 in both. The
// views own nothing and must outlive the call.
struct AddedRow {
  std::string_view reference, key;
  std::int32_t row, highlight;
  std::optional<std::string_view> command;  // the custom camo and reticle rows open a screen instead
};

// Copies each item of the None row and swaps its camo, place and highlight for those of r. The
// template's stats are moved from b to s before the weapon condition is added, since that
// condition already names s.
void append_row(Menu& popup, const std::vector<Item>& none_row, const AddedRow& r, float y0, std::int32_t b,
                std::int32_t s, const std::vector<std::int32_t>& camo_weapons, const std::vector<std::int32_t>& pistols) {
  const bool rpg = s % 10 == 5;
  for (const Item& source : none_row) {
    Item item = menu_item_copy(source);
    const float y = y0 + 20.0f * static_cast<float>(r.row);
    item.window.rect.y = y;
    // The expression is y - 100 * pistol: with y0 at 130 Gold sits at 250, or at 150 for a pistol,
    // which is row 1. The RPG popup places its rows there directly.
    if (!rpg) {
      // The row moves up five rows, into the place of the base game's hidden camos, while the slot holds a pistol.
      Tokens rect = {ExprFloat{y}, ExprOp{6}, ExprInt{100}, ExprOp{2}, ExprOp{16}};
      const Tokens pistol = camo_weapon_condition(s, pistols);
      rect.insert(rect.end(), pistol.begin(), pistol.end());
      static const Tokens kClose = {ExprOp{1}};
      rect.insert(rect.end(), kClose.begin(), kClose.end());
      item.rect_y_exp = std::move(rect);
    }
    item.window.name.clear();
    base::replace_all(item.action, "camo_none", r.reference);
    base::replace_all(item.on_focus, "camo_none", r.reference);
    item.on_focus = script_set_highlight_index(item.on_focus, r.highlight);
    retarget_strings(item.visible_exp, r.key, r.reference);
    retarget_strings(item.text_exp, r.key, r.reference);
    retarget_strings(item.material_exp, r.key, r.reference);
    expr_set_highlight_index(item.visible_exp, r.highlight);
    item_renumber_slot_stats(item, b, s);
    item.visible_exp = expr_and(camo_weapon_condition(s, camo_weapons), item.visible_exp);
    // A row with a command opens its screen with the slot stat, and only its button gets that
    // script. Without a command, a stat-setting script becomes camoPick for this row's camo.
    if (r.command) {
      if (item.item_type == 1)
        item.action = fmt::format("\"play\" \"mouse_click\" ; \"uiScript\" \"{}\" \"{}\" ;", *r.command, s);
    } else if (camo_statset_parse(item.action)) {
      item.action = camo_pick_script(item.action, s, r.reference);
    }
    popup.items.push_back(std::move(item));
  }
}

}  // namespace

// Finds the None row by its script, not its name, and uses it both as the origin of the row
// positions and as the pattern for the added rows. The template is only read; the clone is dropped
// if no description turns up near the end.
std::optional<Menu> build_camo_popup(const Menu& tmpl, std::string_view name, std::int32_t b, std::int32_t s,
                                     const std::vector<std::int32_t>& camo_weapons,
                                     const std::vector<std::int32_t>& pistols) {
  const Item* none = nullptr;
  for (const Item& i : tmpl.items)
    if (i.item_type == 1)
      if (auto pick = camo_statset_parse(i.action); pick && pick->second == "camo_none") {
        none = &i;
        break;
      }
  if (!none) return std::nullopt;
  const float y0 = none->window.rect.y;
  std::vector<Item> none_row;
  for (const Item& i : tmpl.items)
    if (in_column(i) && near(i.window.rect.y, y0)) none_row.push_back(menu_item_copy(i));

  Menu popup = menu_def_clone(tmpl);
  popup.window.name = std::string(name);
  items_remove_band(popup.items, y0);
  const bool rpg = s % 10 == 5;
  const std::vector<std::int32_t> harnak = camo_harnak_rows(camo_weapons, pistols);
  for (Item& item : popup.items) {
    auto& r = item.window.rect;
    // The 40 units make room for two more rows: a background 166 high becomes 206, while one of
    // 170 is outside the range and stays.
    if ((near(r.y, 126) || near(r.y, 128) || near(r.y, 130)) && r.h >= 164 && r.h <= 168) r.h += 40;
    else if (near(r.y, 294) && r.x >= 220) r.y += 40;
    item_renumber_slot_stats(item, b, s);
    if (rpg && near(r.y, 106) && !item.text_exp.empty()) item.text_exp = {ExprString{"Camouflage"}};
    if (auto pick = camo_statset_parse(item.action)) item.action = camo_pick_script(item.action, s, pick->second);
    // Strictly between y0 and y0 + 120 lie rows 1 to 5, and the height limit leaves out taller
    // items such as backgrounds. The RPG popup hides these rows, which frees their place for the
    // added ones.
    if (in_column(item) && r.y > y0 && r.y < y0 + 120 && r.h <= 18)
      item.visible_exp = rpg ? Tokens{ExprInt{0}} : expr_and(camo_weapon_condition(s, harnak), item.visible_exp);
    // The base game's description hides while Gold or Platinum is highlighted.
    if (has_string(item.text_exp, "ui_camo_highlighted") && near(r.y, 210))
      item.visible_exp = expr_and(camo_highlight_condition(0), item.visible_exp);
  }
  // The added rows take highlights 7 to 10 in turn and stand in rows 6 to 9, or 1 to 4 in the RPG
  // popup.
  for (std::int32_t i = 0; i < 2; ++i) {
    const auto& m = kMasteryCamoRows[i];
    append_row(popup, none_row, {m.reference, m.key, rpg ? i + 1 : i + 6, i + 7, std::nullopt}, y0, b, s, camo_weapons,
               pistols);
  }
  for (std::int32_t i = 0; i < 2; ++i) {
    const auto& e = kExtraCamoRows[i];
    append_row(popup, none_row, {e.reference, e.key, rpg ? i + 3 : i + 8, i + 9, e.command}, y0, b, s, camo_weapons,
               pistols);
  }
  // Searched in the template, so the goal copy comes without the highlight condition the clone's
  // description has gained. The text test matters because a camo row can share y 210: with y0 at
  // 130, row 4 does.
  const Item* description = nullptr;
  for (const Item& i : tmpl.items)
    if (near(i.window.rect.y, 210) && !i.text_exp.empty()) {
      description = &i;
      break;
    }
  if (!description) return std::nullopt;
  Item goal = menu_item_copy(*description);
  goal.window.rect.h = 82;
  goal.text_align_mode = 4;
  goal.text_align_y = 0;
  goal.text_scale = 0.3f;
  // The list leaves its first parenthesis open: the evaluator closes it at the end.
  goal.text_exp = {ExprOp{16}, ExprOp{31}, ExprString{"tarnwick_camo_goal"}, ExprOp{1}};
  goal.visible_exp = expr_and(camo_highlight_condition(1), {ExprInt{1}});
  popup.items.push_back(std::move(goal));
  return popup;
}

namespace {

struct ClassSlot {
  const char* name;
  std::int32_t base;
};
constexpr ClassSlot kCamoClassSlots[] = {
    {"assault", 201}, {"specops", 211}, {"heavygunner", 221}, {"demolitions", 231}, {"sniper", 241}};

// Adds the RPG camo button, made from the rename button's row, and RPG copies of the preview
// items. old and rename point into the menu the map holds, so the entry may be replaced only at
// the very end.
void class_menu_rpg_camo(MenuMap& menus, const std::string& c, std::int32_t b, const std::vector<std::int32_t>& a) {
  const auto it = menus.find("menu_cac_" + c);
  if (it == menus.end()) return;
  const Menu& old = *it->second;
  const Item* rename = nullptr;
  for (const Item& i : old.items)
    if (i.item_type == 1 && i.action.find("_pc_rename") != std::string::npos) {
      rename = &i;
      break;
    }
  if (!rename) return;
  Menu menu = menu_def_clone(old);
  const std::string popup = c + "_popup_cac_camorpg";
  for (const Item& source : old.items) {
    if (!near(source.window.rect.y, rename->window.rect.y) || !in_column(source)) continue;
    Item item = menu_item_copy(source);
    item.window.name.clear();
    // Position and width shrink by the same factor, so the copied pieces keep their proportions:
    // the column from 0 to 220 becomes -138 to -84.
    item.window.rect.x = item.window.rect.x * 0.24545455f - 138;
    item.window.rect.w *= 0.24545455f;
    item.window.rect.y = 236;
    item.window.rect.horz_align = 3;
    item.visible_exp = expr_and(camo_weapon_condition(b + 4, a), item.visible_exp);
    expr_set_highlight_index(item.visible_exp, 11);
    if (!item.text_exp.empty()) item.text_exp = {ExprString{"Camo"}};
    if (item.item_type == 1) {
      item.action = fmt::format("\"play\" \"mouse_click\" ; \"open\" \"{}\" ;", popup);
      item.on_focus = script_set_highlight_index(item.on_focus, 11);
    }
    menu.items.push_back(std::move(item));
  }
  // While the RPG's camo popup is open the class menu shows the RPG in place of the primary weapon.
  const std::size_t count = menu.items.size();
  // Stops at the count taken before the loop, because each match appends a copy that must not be
  // visited itself.
  for (std::size_t n = 0; n < count; ++n) {
    Item& z = menu.items[n];
    const bool m = reads_stat(z.material_exp, b);
    const bool t = reads_stat(z.text_exp, b);
    // The camo backdrop is known by b + 8, 209 for assault. The name test keeps an item that
    // already carries the new name from being wrapped again.
    const bool k = !z.material_exp.empty() && has_int(z.material_exp, b + 8) && !z.window.name.starts_with("tarnwick_");
    if (!m && !t && !k) continue;
    // Copied before z is wrapped, so that the copy's own wrap starts from the plain expression.
    Item v = menu_item_copy(z);
    if (k) {
      camo_stat_display_wrap(z.material_exp, b + 8);
      z.window.name = "tarnwick_camo_backdrop";
    }
    // The two conditions are opposites, 0 here and 1 on the copy, so the pair never shows
    // together.
    z.visible_exp = expr_and({ExprOp{44}, ExprString{popup}, ExprOp{1}, ExprOp{12}, ExprInt{0}}, z.visible_exp);
    item_renumber_slot_stats(v, b, b + 4);
    if (k) {
      camo_stat_display_wrap(v.material_exp, b + 4604);
      v.window.name = "tarnwick_camo_backdrop";
    }
    for (auto& e : v.forecolor_a_exp)
      if (auto* i = std::get_if<ExprInt>(&e); i && i->value == b + 8) i->value = b + 4604;
    if (t) v.text_exp = {ExprString{"@WEAPON_RPG"}};
    v.visible_exp = expr_and({ExprOp{44}, ExprString{popup}, ExprOp{1}, ExprOp{12}, ExprInt{1}}, v.visible_exp);
    // May reallocate the items and leave z dangling, so it comes last.
    menu.items.push_back(std::move(v));
  }
  it->second = std::make_shared<const Menu>(std::move(menu));
}

// Every menu of the map whose name passes the test, changed by `edit`; an
// edit that changes nothing leaves the menu as loaded.
template <typename Test, typename Edit>
void rewrite_menus(MenuMap& menus, Test test, Edit edit) {
  // The names are gathered first, so the test judges the map as it stood on entry. Each menu that
  // passes gets a new object, even where edit alters no item.
  std::vector<std::string> names;
  for (const auto& [name, menu] : menus)
    if (test(name, *menu)) names.push_back(name);
  for (const auto& name : names) {
    Menu copy = menu_def_clone(*menus.at(name));
    for (Item& item : copy.items) edit(item);
    menus[name] = std::make_shared<const Menu>(std::move(copy));
  }
}

}  // namespace

void build_camo_menus(MenuMap& menus, StringTables& tables, Localized& localized) {
  add_camo_rows(tables, localized);
  const auto stats = tables.find("mp/statstable.csv");
  const auto* stats_table = stats == tables.end() ? nullptr : &stats->second;
  const std::vector<std::int32_t> a = camo_weapon_rows(stats_table);
  const std::vector<std::int32_t> pistols = camo_pistol_rows(stats_table, a);
  for (const auto& [name, b] : kCamoClassSlots) {
    const std::string c = name;
    const auto found = menus.find(c + "_popup_cac_camo");
    if (found == menus.end()) continue;
    const std::shared_ptr<const Menu> tmpl = found->second;  // stays in use for the later popups
    // For assault the slots are 201, 203 and 205. The first pass can replace the entry tmpl came
    // from, yet all three build from the original template. A popup that can't be built leaves its
    // entry as it was.
    for (auto [suffix, s] : {std::pair{"camo", b}, {"camo2", b + 2}, {"camorpg", b + 4}}) {
      const std::string popup_name = c + "_popup_cac_" + suffix;
      if (auto popup = build_camo_popup(*tmpl, popup_name, b, s, a, pistols))
        menus[popup_name] = std::make_shared<const Menu>(std::move(*popup));
    }
    class_menu_rpg_camo(menus, c, b, a);
    // A secondary weapon's attachment leads on to the secondary camo popup.
    const std::string primary_open = fmt::format("\"open\" \"{}_popup_cac_camo\"", c);
    const std::string secondary_open = fmt::format("\"open\" \"{}_popup_cac_camo2\"", c);
    // The text searched for ends in a quote, so a script that already opens camo2 isn't matched.
    rewrite_menus(
        menus,
        [&](const std::string& n, const Menu&) {
          return n.starts_with(c + "_attachment_popup_") && (n.ends_with("2") || n.ends_with("pistol"));
        },
        [&](Item& item) { base::replace_all(item.action, primary_open, secondary_open); });
    // Choosing the primary weapon leads on to the primary camo popup.
    const std::string fake = fmt::format("\"open\" \"{}_attachment_popup_fake\" ; {}", c, secondary_open);
    // Quoted, so 201 doesn't match inside a longer number. Items without this stat keep the script
    // that leads to the secondary popup.
    const std::string primary_stat = fmt::format("\"{}\"", b);
    rewrite_menus(
        menus,
        [&](const std::string& n, const Menu& m) {
          return n.starts_with(c + "_popup_cac_") && std::any_of(m.items.begin(), m.items.end(), [&](const Item& i) {
                   return i.action.find(fake) != std::string::npos;
                 });
        },
        [&](Item& item) {
          if (item.action.find(primary_stat) != std::string::npos) base::replace_all(item.action, fake, primary_open);
        });
  }
}

}  // namespace ui::camos
