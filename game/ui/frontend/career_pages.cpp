// The new-style record's Overview, Challenges, Identity and Calling Cards pages.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/utf8.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/combat_record/menu.hpp"
#include "game/ui/combat_record/texts.hpp"
#include "game/ui/combat_record/weapons.hpp"
#include "game/ui/mastery/mastery.hpp"
#include "game/ui/frontend/record_painter.hpp"
#include "game/ui/frontend/record_restyle.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend::record {
namespace {

using drelk::zone::generic::Item;
namespace cr = combat_record;

}  // namespace

// Fills a column from x 826 to 1824: the player card, the heading, seven figure cards and then the
// preferred weapons. The figures are read from the stats store at each paint, so nothing is kept
// between frames.
void draw_overview_page(NextCanvas& c) {
  const StatsStore& st = c.stats;
  draw_player_card(c, {826, 192, 998, 200});
  next_draw_section_header(c, 826, 414, 998, "Career", 9);
  const auto s = [&](std::int32_t i) { return stat_get(st, i); };
  struct Card {
    const char* title;
    const char* atlas;
    std::uint32_t icon;
    std::string value, sub;
  };
  // The strings are formatted here, before the drawing loop. An empty last field means the card
  // has no third line, and the loop then leaves that text out.
  const Card cards[] = {
      {"K/D ratio", "next:icons_hud", 10, cr::ratio_text(s(2303), s(2305)),
       fmt::format("{} kills  \u00b7  {} deaths", s(2303), s(2305))},
      {"W/L ratio", "next:icons_menu", 9, cr::ratio_text(s(2316), s(2317)),
       fmt::format("{} wins  \u00b7  {} losses", s(2316), s(2317))},
      {"Time played", "next:icons_hud", 14, cr::time_played_text(s(2314)), ""},
      {"Headshots", "next:icons_menu", 1, std::to_string(s(2308)), ""},
      {"Assists", "next:icons_menu", 10, std::to_string(s(2307)), ""},
      {"Best streak", "next:icons_hud", 11, std::to_string(s(2304)), ""},
      {"Total XP", "next:icons_menu", 7, std::to_string(s(2301)), ""},
  };
  // The bound is written out by hand and must equal the number of cards above. A larger bound
  // would read past the array, and a smaller one would drop the last cards.
  for (int i = 0; i < 7; ++i) {
    // Three cards to a row: the remainder picks the column and the whole division picks the row.
    // Card 4 lands at x 1164, y 590, and card 6 stands alone on the third row at y 722. The steps
    // of 338 and 132 leave gaps of 16 and 12 around a 322 by 120 panel.
    const float x = 826 + (i % 3) * 338.0f, y = 458 + (i / 3) * 132.0f;
    const Card& k = cards[i];
    next_draw_frame_panel(c, {x, y, 322, 120}, 30, 0.7f);
    next_draw_atlas_icon(c, k.atlas, k.icon, x + 278, y + 42, 58, 40, {kAccent[0], kAccent[1], kAccent[2], 0.85f});
    next_draw_text(c, x + 24, y + 20, {13, 0.16f, 1, true}, k.title, kMuted, Align::Left);
    next_draw_text(c, x + 24, y + 44, {44, 0, 2, false}, k.value, kText, Align::Left);
    if (!k.sub.empty()) next_draw_text(c, x + 24, y + 92, {16, 0.02f, 0, false}, k.sub, kDim, Align::Left);
  }
  draw_preferred_weapons(c);
}

// The texts of one new-style challenge entry.
struct EntryLook {
  std::string title, status, line2, line3;
  // May lie outside 0 to 1 for a camo whose progress has passed its goal, so the painter clamps
  // it.
  double fraction = 0;
  bool done = false, camo = false;
};

// Turns one record entry into ready strings and flags, so the page painter needn't know which kind
// it has. A camo entry returns early. What is left must be a tier entry, because std::get throws
// on another alternative.
EntryLook entry_look(const StatsStore& stats, const assets::ContentHandle& content, const cr::CombatRecordEntry& e) {
  EntryLook look;
  if (const auto* m = std::get_if<cr::MasteryEntry>(&e)) {
    look.camo = true;
    const auto g = mastery::mastery_goal_for_weapon(stats, *content, m->weapon, m->camo);
    // The goal label comes back in two parts: the first fills the second line, and the other
    // shares the third line with the XP reward.
    const auto [line2, inner] = cr::split_goal_label(g.label, true);
    look.title = fmt::format("{}  {}", cr::mastery_camo_name(m->camo), cr::weapon_display_name(content, m->weapon));
    look.done = g.done;
    // Done is tested before unlocked, so a finished camo reads Complete whatever the unlock test
    // would say.
    look.status = g.done                                                                ? "Complete"
                  : mastery::mastery_camo_unlocked(stats, *content, m->weapon, m->camo) ? "In progress"
                                                                                        : "Locked";
    look.line2 = line2;
    look.line3 = fmt::format("{}  \u00b7  {} XP", inner, cr::mastery_camo_xp(m->camo));
    // The goal is raised to at least 1 so that a goal of zero can't divide by zero. Progress of 30
    // towards 120 gives 0.25.
    look.fraction = static_cast<double>(g.progress) / static_cast<double>(std::max<std::uint64_t>(g.goal, 1));
    return look;
  }
  const auto& t = std::get<cr::TierEntry>(e);
  const auto& ch = *t.challenge;
  const auto& tier = ch.tiers[t.tier];
  const std::int64_t state = stat_get(stats, ch.state_stat), progress = stat_get(stats, tier.progress_stat);
  // The tier index counts from 0 but the state counts stages from 1, hence n. With state 2, tier 0
  // is complete, tier 1 shows its progress and tier 2 reads "Locked stage". The target is floored
  // at 0 because std::clamp below needs its upper bound to be no less than its lower one.
  const std::int64_t target = std::max(tier.target, 0), n = static_cast<std::int64_t>(t.tier) + 1;
  look.done = state == challenges::kAllTiersDone || state > n;
  const std::int64_t shown = look.done ? target : std::clamp<std::int64_t>(progress, 0, target);
  if (look.done) look.status = "Complete";
  else if (state != 0) look.status = state < n ? "Locked stage" : fmt::format("{} / {}", shown, tier.target);
  else {
    // State 0 means the challenge hasn't opened yet. The level that opens it is shown when there
    // is one, and plain "Locked" otherwise.
    const auto level = cr::challenge_unlock_level(*content, ch);
    look.status = level ? fmt::format("Level {}", *level) : "Locked";
  }
  const std::string weapon = cr::challenge_weapon(ch);
  look.title = fmt::format("{}  {}", localize_text(*content, "@" + tier.name_key),
                           weapon.empty() ? std::string() : cr::weapon_display_name(content, weapon));
  look.line2 = cr::challenge_description(*content, ch.full_name, tier);
  look.line3 = tier.description_key.empty()
                   ? fmt::format("{} XP", tier.xp)
                   : fmt::format("{} XP  \u00b7  {}", tier.xp, localize_text(*content, "@" + tier.description_key));
  // A target below 2 divides by 1, which keeps zero and negative targets out of the divisor. With
  // 20 shown of 50 the fraction is 0.4.
  look.fraction = static_cast<double>(shown) / static_cast<double>(tier.target < 2 ? 1 : tier.target);
  return look;
}

// Paints the weapon filter row and one page of up to five entries. The open entry must hold a
// menu, since it is dereferenced without a test.
void draw_challenges_page(NextCanvas& c, const OpenMenu& entry) {
  // The search text ends in a space and a semicolon, so an action that gives the command an
  // argument doesn't match. The loop stops at the first match, so one filter row is drawn.
  for (const Item& item : entry.menu->items)
    if (item.action.find("combatCycleWeapon ;") != std::string::npos) {
      const std::string w = dvar_get(c.core, "cr_weapon");
      const std::string value = w.empty() ? std::string("All") : cr::weapon_display_name(c.content, w);
      next_draw_tick_row(c, record_canvas_rect(item.window.rect), "Weapon", value, item_focused(c.core, entry, item));
      break;
    }
  // The list is built from this catalogue and its tier entries reach their challenge through a
  // dereference, so keep the catalogue alive until the last card is drawn.
  const auto catalogue = challenges::load_challenge_tables(*c.content);
  const auto list = cr::combat_record_weapon_list(c.core, c.content, catalogue);
  if (list.empty()) next_draw_text(c, 826, 282, {24, 0, 1, false}, "No challenges in this selection.", kText, Align::Left);
  // The page size of 5 is repeated in the loop and in the page indicator, and they must change
  // together. With 12 entries and page 2, first is 10 and the loop stops after entries 10 and 11.
  const std::uint64_t first = cr::combat_record_page(c.core, list.size(), 5) * 5;
  for (std::uint64_t j = 0; j < 5 && first + j < list.size(); ++j) {
    const float y = 296 + 130.0f * static_cast<float>(j);
    next_draw_frame_panel(c, {826, y, 998, 120}, 26, 0.55f);
    const EntryLook look = entry_look(c.stats, c.content, list[first + j]);
    next_draw_nine_slice(c, {846, y + 24, 64, 64}, "next:panels/box_square", 130, 126, 30, 0.4923077f, kWhite);
    next_draw_atlas_icon(c, look.camo ? "next:icons_menu" : "next:icons_hud", look.camo ? 5 : 11, 878, y + 56, 52.2f, 36,
                         look.done ? kAccent : kMuted);
    next_draw_text(c, 930, y + 18, {26, 0, 1, false}, look.title, kText, Align::Left);
    next_draw_text(c, 1796, y + 22, {16, 0.2f, 1, true}, look.status, look.done ? kAccent : kMuted, Align::Right);
    next_draw_text(c, 930, y + 54, {19, 0, 0, false}, look.line2, kMuted, Align::Left);
    next_draw_text(c, 930, y + 80, {16, 0.02f, 0, false}, look.line3, kDim, Align::Left);
    // The finite test has to come before the clamp, because std::clamp hands a NaN straight back
    // and the bar's width would then be NaN. A fraction of 1.4 becomes 1.
    const float f = static_cast<float>(std::clamp(std::isfinite(look.fraction) ? look.fraction : 0.0, 0.0, 1.0));
    next_draw_solid(c, {930, y + 106, 866, 5}, {1, 1, 1, 0.12f});
    // Drawn over the faint full-width track. A quarter done fills 216.5 of the 866 units.
    next_draw_solid(c, {930, y + 106, 866 * f, 5}, kAccent);
    next_draw_image_region(c, {1766.57f, y + 52.8f, 34.85f, 26.4f}, "next:icons_menu",
                           next_atlas_cell("next:icons_menu", 8), look.done ? kAccent : kText);
  }
  draw_combat_page_indicator(c, list.size(), 5);
}

// Paints an input box at the rectangle of each type 4 item. It reads the edit state and the dvars
// but changes neither, so typing has to be handled elsewhere.
void draw_identity_page(NextCanvas& c, const OpenMenu& entry) {
  draw_player_card(c, {826, 192, 998, 200});
  const OpenMenu* editing = nullptr;
  if (c.core.edit_menu && *c.core.edit_menu == entry.name) editing = &entry;
  for (std::size_t u = 0; u < entry.menu->items.size(); ++u) {
    const Item& item = entry.menu->items[u];
    if (item.item_type != 4) continue;
    const NextRect r = record_canvas_rect(item.window.rect);
    // The index is checked against the item count before it is used. The match is then made on the
    // dvar and not the index, so two boxes showing the same dvar light up together.
    const bool edited =
        editing && c.core.edit_item < entry.menu->items.size() && entry.menu->items[c.core.edit_item].dvar == item.dvar;
    const bool lit = edited || item_focused(c.core, entry, item);
    next_draw_text(c, r.x, r.y - 30, {16, 0.2f, 1, true}, item.dvar.find("clan") != std::string::npos ? "Clan tag" : "Name",
                   kMuted, Align::Left);
    next_draw_solid(c, r, {0, 0, 0, 0.5f});
    const Colour frame = lit ? kAccent : Colour{1, 1, 1, 0.2f};
    next_draw_solid(c, {r.x, r.y, r.w, 1.5f}, frame);
    next_draw_solid(c, {r.x, r.y + r.h - 1.5f, r.w, 1.5f}, frame);
    // The side strips start below the top strip and stop above the bottom one. The unlit frame is
    // translucent, so overlapping corners would show brighter.
    next_draw_solid(c, {r.x, r.y + 1.5f, 1.5f, r.h - 3}, frame);
    next_draw_solid(c, {r.x + r.w - 1.5f, r.y + 1.5f, 1.5f, r.h - 3}, frame);
    std::string text = dvar_get(c.core, item.dvar);
    // The cursor is shown for half of each second: 1200 ms divides to 2 and shows it, 1700 ms
    // divides to 3 and hides it. It is added to a local copy, so the dvar is untouched.
    if (edited && (next_now_ms(c.core) / 500) % 2 == 0) text += "_";
    next_draw_text(c, r.x + 18, r.y + r.h / 2 - 13, {26, 0.01f, 1, false}, text, kText, Align::Left);
  }
  next_draw_section_header(c, 826, 424, 998, "Player identity", 3);
  next_draw_text(c, 826, 662, {20, 0, 0, false}, "Your name and clan tag show in matches.", kMuted, Align::Left);
  next_draw_text(c, 826, 694, {18, 0.02f, 0, false}, "Name up to 16 characters, clan tag up to 4.", kDim, Align::Left);
}

// Finds the calling card behind each menu item by reading the key out of its action, then paints
// the card at that item's rectangle. Items with no card command or an unknown key are passed over.
void draw_cards_page(NextCanvas& c, const OpenMenu& entry) {
  next_draw_section_header(c, 826, 192, 998, "Calling cards", 7);
  const auto cards = cr::calling_cards();
  const std::size_t selected = cr::selected_calling_card(c.stats);
  for (const Item& item : entry.menu->items) {
    const auto at = item.action.find("combatCard");
    // The word must also occur with a space after it, so a longer command name that merely starts
    // the same way is skipped.
    if (at == std::string::npos || item.action.find("combatCard ") == std::string::npos) continue;
    // From "combatCard commander ;" the ten letters of the command are cut, then outer spaces,
    // then the semicolon. That leaves a space at the end, which is why the key is trimmed a second
    // time before the lookup.
    std::string_view id = base::trim_unicode(std::string_view(item.action).substr(at + 10));
    while (!id.empty() && id.back() == ';') id.remove_suffix(1);
    id = base::trim_unicode(id);
    const auto card = std::find_if(cards.begin(), cards.end(), [&](const auto& k) { return k.key == id; });
    if (card == cards.end()) continue;
    // Compared with the selected index further down, so both must count in the order of
    // calling_cards().
    const std::size_t v = static_cast<std::size_t>(card - cards.begin());
    const std::int32_t have = stat_get(c.stats, card->stat), need = card->threshold;
    const bool locked = have < need;
    const NextRect row = record_canvas_rect(item.window.rect);
    const NextRect r{row.x, row.y + 4, row.w, row.h - 8};
    // The image is repeated as squares as tall as the row. A box 998 wide and 88 tall needs 12
    // tiles, the last just 30 wide. The height is a divisor, so a row must be taller than the 8
    // units taken off above.
    const int tiles = static_cast<int>(std::ceil(r.w / r.h));
    const float grey = locked ? 0.28f : 0.62f;
    for (int i = 0; i < tiles; ++i) {
      const float x = r.x + i * r.h, w = std::min(r.h, r.x + r.w - x);
      // The texture region is cut by the same share as the tile, so the narrow last tile is
      // cropped and not squeezed.
      next_draw_image_region(c, {x, r.y, w, r.h}, card->image, {0, 0, w / r.h, 1}, {grey, grey, grey, 1});
    }
    next_draw_ramp(c, r, kBackdrop, 0.85f, 0.1f, false);
    if (item_focused(c.core, entry, item)) {
      next_draw_rect_outline(c, r, 2, kText);
      next_draw_corner_brackets(c, {r.x - 5, r.y - 5, r.w + 10, r.h + 10}, 16, 3, kAccent);
    } else {
      next_draw_rect_outline(c, r, 1, {1, 1, 1, 0.2f});
    }
    next_draw_text(c, row.x + 28, r.y + 18, {30, 0.02f, 2, true}, card->title, locked ? kMuted : kText, Align::Left);
    next_draw_text(c, row.x + 28, r.y + 58, {18, 0.02f, 0, false}, card->goal, kMuted, Align::Left);
    const float right = row.x + row.w, cy = r.y + r.h / 2;
    // Equipped is tested before locked, so the chosen card reads Equipped even below its
    // threshold, though its image and title still take the locked shades.
    if (v == selected) {
      next_draw_text(c, right - 28, cy - 10, {16, 0.2f, 1, true}, "Equipped", kAccent, Align::Right);
      next_draw_menu_icon(c, right - 150, cy - 2, 20, kAccent);
    } else if (locked) {
      // The commander card shows both numbers one higher: 4 of 9 reads "5 / 10", where another
      // card reads "4 / 9". This touches the text alone, as the lock test above uses the raw
      // values. A negative stat is shown as if it were zero.
      const std::int64_t plus = card->key == "commander" ? 1 : 0;
      const std::int64_t shown = have < 1 ? plus : have + plus;
      next_draw_text(c, right - 28, cy - 22, {16, 0.2f, 1, true}, fmt::format("{} / {}", shown, need + plus), kMuted,
                     Align::Right);
      next_draw_atlas_icon(c, "next:icons_menu", 6, right - 38, cy + 16, 20, 20, kDim);
    } else {
      next_draw_text(c, right - 28, cy - 10, {16, 0.2f, 1, true}, "Available", kMuted, Align::Right);
    }
  }
}

}  // namespace ui::frontend::record
