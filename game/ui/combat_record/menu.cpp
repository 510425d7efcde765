/*
 * Builds the two combat record pages as item lists and rewrites matching buttons of other menus to
 * open the record. A page is built from settings read at that moment, so a changed tab, page,
 * filter or weapon shows only in a newly built menu. The items carry command strings that lead
 * back to the record's commands, and the list of challenge rows is computed here too, with its
 * size driving the paging buttons. Both pages are made in the classic layout first and restyled
 * afterwards when the menu style asks for it. Menus passed in are never modified; a change is made
 * on a copy.
 */
#include "game/ui/combat_record/menu.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/panel_kit.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/combat_record/weapons.hpp"
#include "game/ui/mastery/mastery.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/frontend/record_restyle.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::combat_record {
namespace {

using camos::Rect;
using drelk::zone::generic::ExprString;
using drelk::zone::generic::Item;

// The index is the cr_tab value and the argument of combatTab, so the order here must match the
// tab branches in record_page.
constexpr const char* kTabs[] = {"Overview", "Weapons", "Challenges", "Identity", "Calling Cards"};
// The index is the cr_filter value that combat_record_weapon_list tests: 1 attachments, 2 camos, 3
// career.
constexpr const char* kFilters[] = {"All", "Attachments", "Camos", "Career"};

void push(Menu& menu, std::vector<Item> items) {
  for (Item& i : items) menu.items.push_back(std::move(i));
}

// A cloned challenges-page button; `look` adjusts the button item itself (the last of the clone).
template <class Look>
void push_button(ConstMenuRecords state, Menu& menu, const Rect& r, std::int32_t id, std::string_view label,
                 std::string_view command, bool selected, Look look) {
  auto items = camos::clone_challenges_button(*state.content.content, r, id, label, command, selected);
  // The clone can come back empty, and back() on an empty vector is undefined, so `look` runs only
  // when there is an item.
  if (!items.empty()) look(items.back());
  push(menu, std::move(items));
}
void push_button(ConstMenuRecords state, Menu& menu, const Rect& r, std::int32_t id, std::string_view label,
                 std::string_view command, bool selected) {
  push_button(state, menu, r, id, label, command, selected, [](Item&) {});
}

Rect left(float y) { return {0, y, 220, 22, 1, 1}; }
// Spans x from -377.29 to -28.71, which keeps the rows inside the frame that runs from -386 to -20
// with the same last two rect values.
Rect right(float y, float h) { return {-377.2857f, y, 348.5714f, h, 3, 1}; }

bool unlocked(const CallingCard& card, const StatsStore& stats) { return stat_get(stats, card.stat) >= card.threshold; }

Menu record_page(ConstMenuRecords state) {
  Menu page =
      camos::build_challenges_style_page(*state.content.content, "combat_record", "COMBAT RECORD", "combatBack");
  // Numbers above 4 land on the last tab and non-numbers on 0. Tab 0 has no branch below: that
  // page holds just the tab buttons and the frame.
  const std::uint64_t tab = std::min<std::uint64_t>(record_setting_number(state.core, "cr_tab"), 4);
  for (std::int32_t i = 0; i < 5; ++i)
    push_button(state, page, left(34 + 24.0f * i), i + 1, kTabs[i], fmt::format("combatTab {}", i),
                static_cast<std::uint64_t>(i) == tab);
  push(page, camos::clone_challenges_frame(*state.content.content, {-386, 34, 366, 382, 3, 1}));
  if (tab == 1) {
    const auto weapons = sorted_weapon_list(state.stats, state.content.content);
    // The page is clamped before it is multiplied: with 15 weapons and cr_page 9 the page is 2, so
    // the rows start at weapon 12 and the loop stops after three. The 6 here, in the loop and in
    // combat_page_buttons must stay equal.
    const std::uint64_t first = combat_record_page(state.core, weapons.size(), 6) * 6;
    for (std::uint64_t j = 0; j < 6 && first + j < weapons.size(); ++j) {
      const std::string& w = weapons[first + j];
      // Row ids restart at 20 in each tab that has rows, so an id identifies a button only
      // together with the current tab.
      push_button(state, page, right(84 + 46.0f * j, 42), static_cast<std::int32_t>(20 + j),
                  weapon_display_name(state.content.content, w), "combatWeapon " + w, false, [](Item& b) {
                    b.text_align_mode = 4;
                    b.text_align_x = 8;
                    b.text_align_y = 1;
                    b.text_scale = 0.375f;
                  });
    }
    camos::combat_page_buttons(state.content.content, page, weapons.size(), 6);
  } else if (tab == 2) {
    const std::uint64_t filter = record_setting_number(state.core, "cr_filter");
    for (std::int32_t i = 0; i < 4; ++i)
      push_button(state, page, left(178 + 24.0f * i), 10 + i, kFilters[i], fmt::format("combatFilter {}", i),
                  static_cast<std::uint64_t>(i) == filter);
    const std::string weapon = dvar_get(state.core, "cr_weapon");
    push_button(state, page, right(56, 22), 20,
                "Weapon: " + (weapon.empty() ? "All" : weapon_display_name(state.content.content, weapon)),
                "combatCycleWeapon", false);
    push_button(state, page, left(298), 21, "Previous gun", "combatCycleWeapon -1", false);
    push_button(state, page, left(322), 22, "All weapons", "combatWeapon all", false);
    // The catalogue lives only inside this branch, and the list's entries point into it. Just the
    // size is taken from the list, so no pointer outlives the catalogue.
    const auto catalogue = challenges::load_challenge_tables(*state.content.content);
    camos::combat_page_buttons(state.content.content, page,
                               combat_record_weapon_list(state.core, state.content.content, catalogue).size(), 5);
  } else if (tab == 3) {
    page.items.push_back(camos::classic_identity_edit_field(-422, 246, "cr_name_draft", 16));
    page.items.push_back(camos::classic_identity_edit_field(-164, 124, "cr_clan_draft", 4));
    const std::pair<const char*, const char*> buttons[] = {
        {"Save Name & Clan Tag", "combatApplyIdentity"}, {"Edit Emblem", "combatEditEmblem"}, {"Choose Calling Card", "combatTab 4"}};
    for (std::int32_t i = 0; i < 3; ++i)
      push_button(state, page, left(178 + 24.0f * i), 10 + i, buttons[i].first, buttons[i].second, false);
  } else if (tab == 4) {
    const auto cards = calling_cards();
    const std::size_t selected = selected_calling_card(state.stats);
    for (std::size_t i = 0; i < cards.size(); ++i) {
      const CallingCard& card = cards[i];
      const float y = 64 + 55.0f * static_cast<float>(i);
      // One card's strip is its image repeated in seven 49-wide tiles without gaps, from -374.5 to
      // -31.5. The tiles are pushed before the card's button, which covers the same 49 units of
      // height; cards follow every 55 units, leaving 6 between them.
      for (int j = 0; j < 7; ++j) {
        Item tile;
        tile.window.rect = {-374.5f + 49.0f * j, y, 49, 49, 3, 1};
        tile.window.style = 3;
        tile.window.background = std::string(card.image);
        tile.window.fore_color = {0.45f, 0.45f, 0.45f, 1};
        tile.window.static_flags = 0x100000;
        page.items.push_back(std::move(tile));
      }
      const bool open = unlocked(card, state.stats);
      // A locked card keeps its button and its command; here only the text colour tells it from an
      // unlocked one.
      push_button(state, page, right(y, 49), static_cast<std::int32_t>(20 + i), card.title,
                  "combatCard " + std::string(card.key), i == selected, [&](Item& b) {
                    b.text_align_mode = 4;
                    b.text_align_x = 8.714286f;
                    b.text_align_y = 4;
                    b.text_scale = 0.375f;
                    b.text_style = 3;
                    b.window.fore_color = open ? drelk::zone::generic::Color4{1, 1, 1, 0.9f}
                                               : drelk::zone::generic::Color4{0.69f, 0.69f, 0.69f, 1};
                  });
    }
  }
  return page;
}

Menu emblem_page(ConstMenuRecords state) {
  Menu page = camos::build_challenges_style_page(*state.content.content, "combat_emblem", "EMBLEM EDITOR",
                                                 "combatCancelEmblem");
  const std::pair<const char*, const char*> buttons[] = {{"Save Emblem", "combatSaveEmblem"},
                                                         {"Cancel", "combatCancelEmblem"},
                                                         {"Undo", "combatUndo"},
                                                         {"Clear", "combatClear"},
                                                         {"Reset to Chevrons", "combatResetEmblem"}};
  for (std::int32_t i = 0; i < 5; ++i)
    push_button(state, page, left(34 + 24.0f * i), i + 1, buttons[i].first, buttons[i].second, false);
  push(page, camos::clone_challenges_frame(*state.content.content, {-386, 34, 366, 382, 3, 1}));
  for (int n = 0; n < 256; ++n) {
    // Cells are numbered row by row, and the command carries only that number: n = 37 is row 2,
    // column 5, at x = 75 - 422 = -347. Widths of 15 at a pitch of 15 leave no dead space between
    // columns.
    const int r = n / 16, c = n % 16;
    Item cell = camos::classic_button_item(15.0f * c - 422, 88 + 15.0f * r * camos::kPanelSqueeze, 15, 13.071428f,
                                           fmt::format("combatPixel {}", n));
    cell.window.name = fmt::format("pixel_{}", n);
    page.items.push_back(std::move(cell));
  }
  // The sixteen colours form a 4 x 4 block in the same row order: n = 6 is row 1, column 2, at x =
  // 60 - 163 = -103. A pitch of 30 with 24-wide swatches leaves 6 between columns.
  for (int n = 0; n < 16; ++n)
    page.items.push_back(camos::classic_button_item(30.0f * (n % 4) - 163, 109 + 30.0f * (n / 4) * camos::kPanelSqueeze,
                                                    24, 20.914286f, fmt::format("combatColor {}", n)));
  return page;
}

bool reads_rank_and_challenges(const UiContent& content, std::string_view text) {
  // The text is localized before the comparison, so a key such as "@MENU_RANK" and the literal
  // words both match, in upper or lower case.
  return base::iequals(localize_text(content, text), "Rank & Challenges");
}

// The base game's "Rank & Challenges" buttons open the combat record instead.
std::shared_ptr<const Menu> redirect(const UiContent& content, std::shared_ptr<const Menu> menu) {
  if (!menu) return menu;
  // Made at the first match only. Without a match the caller gets back the very pointer it passed
  // in, so it can tell by identity that nothing changed.
  std::shared_ptr<Menu> copy;
  const std::string action = "uiScript combatOpen ;";
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    const Item& item = menu->items[i];
    // One matching string operand anywhere in the text expression is enough.
    const bool in_exp = std::any_of(item.text_exp.begin(), item.text_exp.end(), [&](const auto& e) {
      const auto* s = std::get_if<ExprString>(&e);
      return s && reads_rank_and_challenges(content, s->value);
    });
    const bool in_text = !in_exp && item.item_type == 1 && reads_rank_and_challenges(content, item.text);
    if (!in_exp && !in_text) continue;
    if (!copy) copy = std::make_shared<Menu>(*menu);
    // Items are replaced in place, so index i means the same item in both menus, while the tests
    // keep reading the untouched original.
    Item& out = copy->items[i];
    // Only items of type 1 get the new action. Their old expression is dropped, and a
    // single-string one is put back below if the match came from it; an item of another type
    // changes its expression alone.
    if (item.item_type == 1) {
      out.text_exp.clear();
      out.text = "Combat Record";
      out.action = action;
    }
    if (in_exp) out.text_exp = {ExprString{"Combat Record"}};
  }
  return copy ? std::shared_ptr<const Menu>(std::move(copy)) : menu;
}

}  // namespace

std::uint64_t record_setting_number(const MenuCore& core, std::string_view name) {
  std::string_view s;
  // The view `s` points into this string, so the string has to live until the parse is done.
  const std::string value = dvar_get(core, name);
  s = value;
  if (s.starts_with('+')) s.remove_prefix(1);
  // One leading plus is allowed, so "+3" is 3, while "-1", "++3", " 3", "+" and an empty setting
  // are all 0.
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  return base::parse_u64(s).value_or(0);
}

std::uint64_t combat_record_page(const MenuCore& core, std::uint64_t count, std::uint64_t per_page) {
  // Rounds up: 15 entries at 6 a page give (15 + 5) / 6 = 3 pages, so the highest page is 2. The
  // zero checks prevent a division by zero and keep the unsigned pages - 1 from wrapping around.
  const std::uint64_t pages = per_page == 0 ? 0 : (count + per_page - 1) / per_page;
  return pages == 0 ? 0 : std::min(record_setting_number(core, "cr_page"), pages - 1);
}

std::string challenge_weapon(const challenges::Challenge& c) {
  for (const auto& t : c.tiers)
    if (t.reward && !t.reward->first.empty()) return t.reward->first;
  // The offsets 12 and 10 are the lengths of the two prefixes, so "ch_marksman_gun00" gives
  // "gun00". Change a prefix and its offset together.
  if (c.full_name.starts_with("ch_marksman_")) return c.full_name.substr(12);
  if (c.full_name.starts_with("ch_expert_")) return c.full_name.substr(10);
  return {};
}

std::vector<CombatRecordEntry> combat_record_weapon_list(const MenuCore& core, const assets::ContentHandle& content,
                                                         const std::vector<challenges::Challenge>& catalogue) {
  std::vector<CombatRecordEntry> out;
  const std::uint64_t filter = record_setting_number(core, "cr_filter");
  const std::string weapon = dvar_get(core, "cr_weapon");
  if (filter == 0 || filter == 2) {
    // The gold variant has no mastery rows of its own: it is skipped in the loop, and choosing it
    // shows the rows of "deserteagle".
    const std::string_view wanted = weapon == "deserteaglegold" ? std::string_view("deserteagle") : weapon;
    for (const auto& w : mastery::mastery_weapon_list(*content)) {
      if (w.name == "deserteaglegold") continue;
      if (!weapon.empty() && w.name != wanted) continue;
      out.push_back(MasteryEntry{w.name, mastery::kGold});
      out.push_back(MasteryEntry{w.name, mastery::kPlatinum});
    }
  }
  for (const challenges::Challenge& c : catalogue) {
    if (!weapon.empty() && challenge_weapon(c) != weapon) continue;
    // Career is decided for the whole challenge: one tier with a reward weapon, or a marksman or
    // expert name, rules out all of its tiers.
    const bool names_weapon = std::any_of(c.tiers.begin(), c.tiers.end(),
                                          [](const auto& t) { return t.reward && !t.reward->first.empty(); });
    const bool career = !names_weapon && !c.full_name.starts_with("ch_marksman_") && !c.full_name.starts_with("ch_expert_");
    for (std::size_t i = 0; i < c.tiers.size(); ++i) {
      const auto& t = c.tiers[i];
      const bool has_weapon = t.reward && !t.reward->first.empty();
      const std::string item = t.reward ? t.reward->second : std::string();
      const bool camo = item.size() >= 5 && item.starts_with("camo_");
      // Attachments and camos are decided tier by tier. A reward of gun00 with "camo_red" passes
      // filter 2, one of gun01 with "grip" passes filter 1, and a tier without a reward passes
      // neither.
      const bool keep = filter == 1 ? has_weapon && !camo : filter == 2 ? has_weapon && camo : filter == 3 ? career : true;
      // Stores the address of an element of `catalogue`, so the caller must keep that vector alive
      // and unchanged while it uses the list.
      if (keep) out.push_back(TierEntry{&c, i});
    }
  }
  return out;
}

std::shared_ptr<const Menu> build_combat_record_menu(ConstMenuRecords state, std::string_view name,
                                                     std::shared_ptr<const Menu> menu) {
  const bool new_style = menu_style_setting(state.core);
  if (name == "combat_record") {
    Menu page = record_page(state);
    // The tab is read and clamped just as in record_page, so the restyled page treats the same tab
    // as current.
    if (new_style)
      page = frontend::restyle_combat_record_menu(
          page, false, std::min<std::uint64_t>(record_setting_number(state.core, "cr_tab"), 4));
    return std::make_shared<const Menu>(std::move(page));
  }
  if (name == "combat_emblem") {
    Menu page = emblem_page(state);
    if (new_style) page = frontend::restyle_combat_record_menu(page, true, 0);
    return std::make_shared<const Menu>(std::move(page));
  }
  return redirect(*state.content.content, std::move(menu));
}

}  // namespace ui::combat_record
