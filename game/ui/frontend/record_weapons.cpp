// The new-style record's Weapons page and the Overview's preferred weapons.
#include <fmt/format.h>

#include "base/utf8.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/combat_record/weapons.hpp"
#include "game/ui/mastery/mastery.hpp"
#include "game/ui/frontend/record_painter.hpp"
#include "game/ui/frontend/record_restyle.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend::record {
namespace {

using drelk::zone::generic::Item;

// The text after the first `word` of an action, trimmed, without trailing ";".
std::string action_argument(std::string_view action, std::string_view word) {
  // The first match of the word counts, and an action without it gives an empty string.
  const auto at = action.find(word);
  if (at == std::string_view::npos) return {};
  // The trim has to come before the semicolon loop, which looks at the last character alone, and
  // the second trim takes the blank left in front of the semicolon. " ak47 ; " becomes "ak47 ;",
  // then "ak47 ", then "ak47".
  std::string_view rest = base::trim_unicode(action.substr(at + word.size()));
  while (!rest.empty() && rest.back() == ';') rest.remove_suffix(1);
  return std::string(base::trim_unicode(rest));
}

// Cell 6 of the weapon's stats table row: what its preview shows.
std::string preview_name(const assets::ContentHandle& content, std::string_view weapon) {
  // The row is found by matching the weapon against cell 4. Both callers test the answer for empty
  // and then leave the preview out.
  return ui_table_lookup(*content, "mp/statstable.csv", 4, weapon, 6);
}

}  // namespace

// The rows come from the menu's items: an item's action names the weapon and its window rect says
// where the row goes, so the drawing follows the item when it moves.
void draw_weapons_page(NextCanvas& c, const OpenMenu& entry) {
  next_draw_section_header(c, 826, 192, 998, "Weapon statistics", 2);
  next_draw_text(c, 826, 230, {18, 0.02f, 0, false}, "Select a weapon to see its challenges.", kDim, Align::Left);
  for (const Item& item : entry.menu->items) {
    // The blank after the word is part of the test, so an item whose action lacks it is passed
    // over.
    if (item.action.find("combatWeapon ") == std::string::npos) continue;
    const std::string weapon = action_argument(item.action, "combatWeapon");
    const NextRect r = record_canvas_rect(item.window.rect);
    const bool focused = item_focused(c.core, entry, item);
    next_draw_frame_panel(c, r, 26, focused ? 1.0f : 0.55f);
    if (focused) {
      next_draw_ramp(c, {r.x + 2, r.y + 2, r.w - 4, r.h - 4}, kAccent, 0.22f, 0, false);
      next_draw_solid(c, {r.x, r.y, 4, r.h}, kAccent);
    }
    // The preview is twice as wide as it is high. A row 100 high gives 168 by 84, which ends at
    // r.x + 188 and clears the name at r.x + 228; a row of 120 or more would run into it.
    if (const std::string preview = preview_name(c.content, weapon); !preview.empty())
      next_draw_model_preview(c, {r.x + 20, r.y + 8, 2 * (r.h - 16), r.h - 16}, preview);
    next_draw_text(c, r.x + 228, r.y + r.h / 2 - 13, {26, 0, 1, false},
                   combat_record::weapon_display_name(c.content, weapon), kText, Align::Left);
    // Whole minutes, rounded down: 119 seconds shows as "1m".
    const std::uint64_t held = mastery::weapon_record_get(c.stats, weapon, "seconds") / 60;
    const std::pair<const char*, std::string> columns[] = {
        {"Kills", std::to_string(mastery::weapon_record_get(c.stats, weapon, "kills"))},
        {"Heads", std::to_string(mastery::weapon_record_get(c.stats, weapon, "heads"))},
        {"Shots", std::to_string(mastery::weapon_record_get(c.stats, weapon, "shots"))},
        {"Held", fmt::format("{}m", held)}};
    for (int k = 0; k < 4; ++k) {
      const float x = r.x + 560 + 110.0f * k;
      next_draw_text(c, x, r.y + 14, {13, 0.16f, 1, true}, columns[k].first, kDim, Align::Left);
      next_draw_text(c, x, r.y + 50, {26, 0, 2, false}, columns[k].second, kText, Align::Left);
    }
  }
  draw_combat_page_indicator(c, combat_record::statstable_weapons(*c.content).size(), 6);
}

void draw_preferred_weapons(NextCanvas& c) {
  next_draw_section_header(c, 96, 500, 560, "Preferred weapons", 2);
  const auto preferred = combat_record::preferred_weapons(c.stats, c.content);
  if (preferred.empty())
    next_draw_text(c, 96, 540, {19, 0.02f, 0, false}, "Play a match to build your weapon record.", kDim, Align::Left);
  // An empty list skips this loop, so the message above stands where the first row would be. Rows
  // are 92 high and 100 apart, which leaves a gap of 8, and nothing here caps their number.
  for (std::size_t i = 0; i < preferred.size(); ++i) {
    const float y = 540 + 100.0f * static_cast<float>(i);
    next_draw_frame_panel(c, {96, y, 560, 92}, 26, 0.6f);
    if (const std::string preview = preview_name(c.content, preferred[i]); !preview.empty())
      next_draw_model_preview(c, {488, y + 10, 144, 72}, preview);
    next_draw_text(c, 116, y + 16, {26, 0, 1, false}, combat_record::weapon_display_name(c.content, preferred[i]),
                   kText, Align::Left);
    next_draw_text(c, 116, y + 54, {13, 0.16f, 1, true},
                   fmt::format("{} kills", mastery::weapon_record_get(c.stats, preferred[i], "kills")), kMuted,
                   Align::Left);
  }
}

}  // namespace ui::frontend::record
