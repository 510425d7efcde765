/*
 * Turns the loaded menus and the top open menu into log lines for a developer. The line builders
 * only read the state they are given and return strings, so they can be tested without a log;
 * ui_dump_menus fetches the records from the world, calls the builders and writes the result. The
 * last key is kept in the world between frames, and the item lines are built only when the top
 * menu's key differs from it.
 */
#include "game/ui/frontend/menu_dump.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/debug_text.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/frontend/popup.hpp"
#include "game/ui/items.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_context.hpp"

namespace ui::frontend {
namespace {

namespace gen = drelk::zone::generic;

// The text a button shows: its text expression's value, else its text.
std::string display_text(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                         const gen::Item& item) {
  // The result is not localized: the popup lines print it as it is, while dump_menu_lines passes
  // it through localize_text.
  if (item.text_exp.empty()) return item.text;
  StateContext ctx(core, stats, content);
  return expr::menu_value_to_string(expr::evaluate(item.text_exp, ctx));
}

// Both axes must have alignment 2; a button centred on one axis only counts as not centred.
bool centred(const gen::Item& item) { return item.window.rect.horz_align == 2 && item.window.rect.vert_align == 2; }

std::string token_text(const gen::ExprEntry& e) {
  if (const auto* op = std::get_if<gen::ExprOp>(&e)) return fmt::format("Op({})", op->op);
  if (const auto* i = std::get_if<gen::ExprInt>(&e)) return fmt::format("Int({})", i->value);
  if (const auto* f = std::get_if<gen::ExprFloat>(&e)) return fmt::format("Float({})", base::format_shortest(f->value));
  // A string is the only kind expected here; std::get throws if the entry holds anything else.
  return fmt::format("String({})", base::debug_quote(std::get<gen::ExprString>(e).value));
}

}  // namespace

std::vector<std::string> dump_popup_lines(const MenuCore& core, const StatsStore& stats,
                                          const assets::ContentHandle& content) {
  std::vector<std::string> out;
  if (!content) return out;
  std::vector<std::string> names;
  for (const auto& [name, menu] : content->menus) names.push_back(name);
  // Sorting makes the output independent of the map's own order. The sort uses the map's key,
  // while the lines print the window name, which can differ.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const Menu& menu = *content->menus.at(name);
    if (menu.full_screen) continue;
    std::vector<const gen::Item*> buttons;
    for (const auto& item : menu.items)
      if (next_popup_button(item)) buttons.push_back(&item);
    std::vector<std::string> texts;
    for (const auto* b : buttons) texts.push_back(display_text(core, stats, content, *b));
    const std::string joined = fmt::format("{}", fmt::join(texts, " | "));
    // An eligible menu gets a line only if at least one button is off centre, so a menu with every
    // button centred, or with none, is left out.
    if (next_popup_eligible(menu)) {
      if (std::any_of(buttons.begin(), buttons.end(), [](const gen::Item* b) { return !centred(*b); }))
        out.push_back(fmt::format("UIDUMP popup+ {}: {}", menu.window.name, joined));
    } else if (!buttons.empty()) {
      // Types above 1 are listed in item order with repeats kept: two items of type 10 print as
      // [10, 10].
      std::vector<std::string> types;
      for (const auto& item : menu.items)
        if (item.item_type > 1) types.push_back(std::to_string(item.item_type));
      out.push_back(fmt::format("UIDUMP popup? {} ({} buttons, other types [{}]): {}", menu.window.name, buttons.size(),
                                fmt::join(types, ", "), joined));
    }
  }
  return out;
}

std::string dump_top_key(const MenuCore& core) {
  if (core.open.empty() || !core.open.back().menu) return {};
  // Only the name and the item count enter the key, so a change inside an item, such as its text,
  // does not cause a new dump.
  return fmt::format("{}#{}", core.open.back().name, core.open.back().menu->items.size());
}

// With a menu open, content must be loaded, because it is dereferenced for every item.
std::vector<std::string> dump_menu_lines(const MenuCore& core, const StatsStore& stats,
                                         const assets::ContentHandle& content, const BrowserView& browser) {
  std::vector<std::string> out;
  if (core.open.empty() || !core.open.back().menu) return out;
  const OpenMenu& top = core.open.back();
  const Menu& menu = *top.menu;
  out.push_back(fmt::format("UIDUMP menu {} (window {}) onOpen {} onEsc {}", top.name, menu.window.name,
                            base::debug_quote(menu.on_open), base::debug_quote(menu.on_esc)));
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const gen::Item& item = menu.items[i];
    const auto& r = item.window.rect;
    const std::string shown = localize_text(*content, display_text(core, stats, content, item));
    // Positions and sizes are rounded to whole numbers, so an x of 20.4 prints as 20.
    out.push_back(fmt::format(
        "UIDUMP {:>3} ty {:>2} {} [{:.0f},{:.0f} {:.0f}x{:.0f} a{}/{}] text {} shown {} action {} focus {}", i,
        item.item_type, base::debug_quote(item.window.name), r.x, r.y, r.w, r.h, r.horz_align, r.vert_align,
        base::debug_quote(shown), menu_item_visible(core, stats, content, browser, top, i) ? "true" : "false",
        base::debug_quote(item.action), base::debug_quote(item.on_focus)));
    // The dvar flags and test are printed only along with an expression; an item that has a dvar
    // test alone gets just the line above.
    if (!item.visible_exp.empty()) {
      std::vector<std::string> tokens;
      for (const auto& e : item.visible_exp) tokens.push_back(token_text(e));
      out.push_back(fmt::format("UIDUMP     visible [{}] dvar_flags {} dvar_test {}", fmt::join(tokens, ", "),
                                static_cast<std::uint32_t>(item.dvar_flags), base::debug_quote(item.dvar_test)));
    }
  }
  return out;
}

void ui_dump_menus(eng::World& world) {
  // This has to come first, since the resources below are fetched without a further test.
  if (!ui_records_present(world)) return;
  const MenuCore& core = world.resource<MenuCore>();
  const StatsStore& stats = world.resource<StatsStore>();
  const assets::ContentHandle& content = world.resource<assets::ContentRecord>().content;
  auto& remembered = world.local<std::string>();
  if (remembered.empty())
    for (const std::string& line : dump_popup_lines(core, stats, content))
      eng::log::log_to(eng::log::Level::Info, "tarnwick::ui::next::popup", "{}", line);
  const std::string key = dump_top_key(core);
  // An empty key leaves the remembered one in place, so closing "class#4" and opening it again
  // with no other menu between writes no second dump.
  if (key.empty() || key == remembered) return;
  remembered = key;
  for (const std::string& line : dump_menu_lines(core, stats, content, world.resource<BrowserView>()))
    eng::log::log_to(eng::log::Level::Info, "tarnwick::ui::next", "{}", line);
}

}  // namespace ui::frontend
