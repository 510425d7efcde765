/*
 * Turns a single-player menu into a flat set of placed buttons: the menu name chooses the act
 * column or the mission grid, a test on the actions picks the source buttons, and entry_of copies
 * them to positions on a 1920 x 1080 layout. Texts are evaluated once, at build time, against the
 * state passed in. Nothing is kept between calls, and an empty result means there is nothing to
 * restyle.
 */
#include "game/ui/frontend/campaign_menus.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/items.hpp"
#include "game/ui/frontend/kit.hpp"

namespace ui::frontend {
namespace {

using drelk::zone::generic::Item;

constexpr std::int32_t kButton = 1;

// Starts from a full copy so that the action, visibility rule and focus scripts survive; just the
// name, text, place and window decoration are replaced.
Item entry_of(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content, const Item& source,
              std::string name, const NextRect& at) {
  Item e = source;
  e.window.name = std::move(name);
  e.text = menu_item_text_expr(core, stats, content, source);
  // The text was resolved above, so its expression is dropped and the stored string stands alone.
  e.text_exp.clear();
  e.window.rect = next_item_rect(at);
  e.window.style = 0;
  e.window.border = 0;
  e.window.border_size = 0;
  e.window.owner_draw = 0;
  e.window.owner_draw_flags = 0;
  e.window.static_flags = 0;
  return e;
}

// The Back button after the entries: the source's first "back" button's
// action, else the menu's Escape script.
Item back_of(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content, const Menu& source,
             const Item& first) {
  Item back = first;
  back.window.name = "cac_back";
  back.text = "Back";
  back.window.rect = next_item_rect({96, 984, 150, 44});
  // The first entry, copied here, may carry a visibility rule of its own, and Back must not
  // disappear with it.
  back.visible_exp.clear();
  back.mouse_enter.clear();
  back.on_focus = "\"play\" \"mouse_over\" ; ";
  back.window.dynamic_flags = 4;
  back.text_scale = 0;
  back.action = source.on_esc;
  for (const Item& item : source.items)
    if (item.item_type == kButton && base::iequals(menu_item_text_expr(core, stats, content, item), "back")) {
      back.action = item.action;
      break;
    }
  return back;
}

}  // namespace

bool campaign_mission_action(std::string_view action) {
  constexpr std::string_view kWord = "\"ui_load_level\"";
  // A failed match moves on to the next occurrence, so a malformed call early in the script
  // doesn't hide a valid one after it.
  for (std::size_t at = action.find(kWord); at != std::string_view::npos; at = action.find(kWord, at + 1)) {
    std::string_view rest = base::trim_ascii(action.substr(at + kWord.size()));
    if (rest.size() < 3 || rest.front() != '"') continue;
    const std::size_t close = rest.find('"', 1);
    if (close != std::string_view::npos && close > 1) return true;
  }
  return false;
}

std::optional<Menu> next_campaign_menus_build(const MenuCore& core, const StatsStore& stats,
                                              const assets::ContentHandle& content, const Menu& source,
                                              std::string_view name) {
  const bool acts = name == "sp:levels";
  const bool missions = name.size() >= 15 && name.starts_with("sp:popmenu_act_");
  if (!acts && !missions) return std::nullopt;
  std::vector<const Item*> buttons;
  for (const Item& item : source.items)
    if (item.item_type == kButton &&
        (acts ? item.action.find("popmenu_act_") != std::string::npos : campaign_mission_action(item.action)))
      buttons.push_back(&item);
  // Past this point there is at least one entry, which items.front() at the end relies on.
  if (buttons.empty()) return std::nullopt;
  Menu out = source;
  // The pointers in buttons lead into source.items, not into this copy, so they stay valid.
  out.items.clear();
  if (acts) {
    out.window.name = "next_acts";
    for (std::size_t j = 0; j < buttons.size(); ++j)
      out.items.push_back(entry_of(core, stats, content, *buttons[j], "act_" + std::to_string(j),
                                   {96, 226 + 56 * static_cast<float>(j), 560, 50}));
  } else {
    out.window.name = "next_missions|" + std::string(name);
    const std::size_t n = buttons.size();
    const std::size_t columns = std::clamp<std::size_t>(n, 1, 4);
    // Rounds up: 5 cards in 4 columns give (5 + 3) / 4 = 2 rows.
    const std::size_t rows = (n + columns - 1) / columns;
    const float w = (1728 - static_cast<float>(columns - 1) * 24) / static_cast<float>(columns);
    // Takes the smaller of the height share and three quarters of the width: for 5 cards, (734 -
    // 24) / 2 = 355 against 0.75 * 414 = 310.5, so 310.5.
    const float h = std::min((734 - static_cast<float>(rows - 1) * 24) / static_cast<float>(rows), 0.75f * w);
    for (std::size_t i = 0; i < n; ++i) {
      const float x = 96 + (w + 24) * static_cast<float>(i % columns);
      const float y = 226 + (h + 24) * static_cast<float>(i / columns);
      out.items.push_back(entry_of(core, stats, content, *buttons[i], "mission_" + std::to_string(i), {x, y, w, h}));
    }
  }
  out.items.push_back(back_of(core, stats, content, source, out.items.front()));
  return out;
}

}  // namespace ui::frontend
