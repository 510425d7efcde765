/*
 * Turns a template menu into a restyled copy, then paints that copy from its item names. The
 * builder groups the template's left-hand buttons by height, gives each height one slot on the
 * canvas, and stores the match's texts in items with fixed names. The painter finds its menus by
 * the name prefix and reads those fixed names back, so a name changed on one side must change on
 * the other. Between frames, the last focused class is kept in ScreenMemory, which the caller
 * passes in.
 */
#include "game/ui/frontend/match_menus.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/items.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/match_panels.hpp"
#include "game/ui/pause_menus.hpp"
#include "game/ui/frontend/widgets.hpp"

namespace ui::frontend {
namespace {

constexpr std::int32_t kButton = 1;
constexpr std::string_view kPrefix = "next_match|";
// On the test's 1920-wide canvas the right edge, 826 + 998 = 1824, leaves 96 free, the same margin
// the rows have on the left.
constexpr NextRect kPanel{826, 192, 998, 760};
constexpr NextTextStyle kRowExtra{18, 0.02f, 0, false};

// The x test is strict: a button at -300 qualifies, one at exactly -200 does not.
bool row_candidate(const Item& item) {
  return item.item_type == kButton && item.window.rect.horz_align == 2 && item.window.rect.x < -200.0f &&
         !base::iequals(item.window.name, "back");
}

// A data item: the template item under a fixed name, without size or text scale.
Item data_item(Item item, std::string_view name) {
  // The fixed name is the key the painter later passes to next_item_text. The rest of the template
  // item, its text expression included, is carried over.
  item.window.name = std::string(name);
  item.window.rect.w = item.window.rect.h = 0;
  item.text_scale = 0;
  return item;
}

// Looks at index 1 alone. An expression with fewer than two entries, or whose second entry is not
// an operator, gives false.
bool second_entry_is_function(const Item& item, std::uint8_t function) {
  if (item.text_exp.size() < 2) return false;
  const auto* op = std::get_if<drelk::zone::generic::ExprOp>(&item.text_exp[1]);
  return op && op->op == function;
}

// Unlike the operator test above, the string may stand at any position in the expression.
bool reads_maps_table(const Item& item) {
  return std::any_of(item.text_exp.begin(), item.text_exp.end(), [](const auto& e) {
    const auto* s = std::get_if<drelk::zone::generic::ExprString>(&e);
    return s && s->value.find("mapsTable") != std::string::npos;
  });
}

// The icon cell of a pause or team row by its text.
std::optional<std::uint32_t> row_icon(std::string_view text) {
  // Labels are compared exactly and with case against the row's evaluated text, so a reworded row
  // loses its icon.
  static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 7> kIcons{{{"Options", 4},
                                                                                      {"Controls", 12},
                                                                                      {"Change Team", 10},
                                                                                      {"Auto-Assign", 14},
                                                                                      {"Choose Class", 2},
                                                                                      {"Create a Class", 2},
                                                                                      {"Supply Drops", 5}}};
  for (const auto& [label, cell] : kIcons)
    if (text == label) return cell;
  // Cell 0 is a real icon, which is why a row without one returns nullopt rather than 0.
  if (text.starts_with("Leave") || text.starts_with("End")) return 0u;
  return std::nullopt;
}

}  // namespace

// The numbers equal the values of MatchMenuKind, and the names are the ones
// match_menu_painter_kind accepts. A name added here alone would build a menu that the painter
// skips.
std::optional<std::uint8_t> match_menu_kind(std::string_view name) {
  if (name == "class" || name == "hq_pause") return 0;
  if (name == "team_marinesopfor") return 1;
  if (name == "changeclass" || name == "changeclass_marines" || name == "changeclass_opfor") return 2;
  return std::nullopt;
}

std::optional<Menu> build_next_match_menu(const MenuCore& core, const StatsStore& stats,
                                          const assets::ContentHandle& content, const Menu& tmpl,
                                          std::string_view name) {
  const std::optional<std::uint8_t> kind = match_menu_kind(name);
  if (!kind) return std::nullopt;
  // Copying the whole template keeps its other settings, such as on_esc; the name and the item
  // list are what get replaced.
  Menu menu = tmpl;
  menu.window.name = std::string(kPrefix) + std::string(name);
  menu.items.clear();

  // Height of the first item that serves as the custom classes heading. It stays empty when there
  // is none, and then no row goes into section 1.
  std::optional<float> threshold;
  for (const Item& item : tmpl.items)
    if ((item.item_type != kButton && item.text == "@MPUI_CUSTOM_CLASSES") ||
        menu_item_text_expr(core, stats, content, item) == "Custom Classes") {
      threshold = item.window.rect.y;
      break;
    }

  std::vector<float> ys;
  for (const Item& item : tmpl.items)
    if (menu_item_filter_side_button(core, stats, content, item)) ys.push_back(item.window.rect.y);
  // An item placed at NaN is no row (and `<` cannot order it).
  std::erase_if(ys, [](float y) { return std::isnan(y); });
  // Sorting first lets the merge below compare each height with just the last one kept.
  std::sort(ys.begin(), ys.end());
  std::vector<float> rows;
  // Heights closer than 0.5 to the last kept one count as the same row. The comparison is with the
  // kept height, not the previous item: 50, 50.3 and 50.6 give the rows 50 and 50.6.
  for (float y : ys)
    if (rows.empty() || !(std::fabs(y - rows.back()) < 0.5f)) rows.push_back(y);
  if (rows.empty()) return std::nullopt;

  // The headers and the slot of every row, down the canvas from y 176.
  std::vector<NextRect> slots;
  // Worked example with two rows in one section: the header sits at 176, the cursor moves 34 to
  // 210, and the slots land at 210 and 260.
  float cursor = 176;
  // Empty until the first row, so the first section gets no gap above it.
  std::optional<int> section;
  // The class menu's team row stands above both lists of classes, under neither heading.
  const auto team_row = [&](float y) {
    return *kind == 2 && std::any_of(tmpl.items.begin(), tmpl.items.end(), [&](const Item& item) {
             return row_candidate(item) && std::fabs(item.window.rect.y - y) < 0.5f &&
                    item.action.find("changeteam") != std::string::npos;
           });
  };
  for (float y : rows) {
    // Section -1 is the team row, 1 a class below the custom heading, 0 anything else. The team
    // row is tested first, so its height relative to the heading does not matter.
    const int s = team_row(y) ? -1 : *kind == 2 && threshold && y > *threshold ? 1 : 0;
    if (section != s) {
      if (section) cursor += 22;
      section = s;
      // The team row takes a slot but no header. Standing first, it gets 176 and moves the cursor
      // to 226; the next section adds 22, puts its header at 248 and its first slot at 282.
      if (s < 0) {
        slots.push_back({96, cursor, 560, 48});
        cursor += 50;
        continue;
      }
      Item header;
      // The section number in the name is what the painter uses to tell default from custom
      // classes.
      header.window.name = fmt::format("msec_{}", s);
      header.window.rect = next_item_rect({96, cursor, 560, 30});
      menu.items.push_back(std::move(header));
      cursor += 34;
      section = s;
    }
    // Each pass through the loop adds exactly one slot, here or in the team row branch, so slots
    // and rows share their indices. The item loop below relies on that.
    slots.push_back({96, cursor, 560, 48});
    cursor += 50;
  }

  std::optional<Item> first_row;
  for (const Item& item : tmpl.items) {
    if (row_candidate(item)) {
      // Uses the same 0.5 tolerance as the merge. Buttons at one height all map to the same slot
      // and are all kept; the painter then draws those that are visible. A candidate whose height
      // is not among the rows is dropped.
      const auto at = std::find_if(rows.begin(), rows.end(),
                                   [&](float y) { return std::fabs(item.window.rect.y - y) < 0.5f; });
      if (at == rows.end()) continue;
      Item row = item;
      // The text is evaluated once, at build time, and the expression is then cleared, so the row
      // keeps this string until the menu is built again.
      row.text = menu_item_text_expr(core, stats, content, item);
      row.text_exp.clear();
      row.window.rect = next_item_rect(slots[static_cast<std::size_t>(at - rows.begin())]);
      // Style, background and text scale are cleared because the painter draws the row itself. The
      // action stays as it was, since the painter reads the response word from it.
      row.window.style = 0;
      row.window.background.reset();
      row.text_scale = 0;
      if (row.window.name.empty()) row.window.name = "mrow";
      // The copy must be taken before the row is moved into the list on the next line.
      if (!first_row) first_row = row;
      menu.items.push_back(std::move(row));
      continue;
    }
    if (team_emblem_item(item)) {
      // An emblem item whose text is empty is not used as the faction and still goes through the
      // tests below.
      std::string text = menu_item_text_expr(core, stats, content, item);
      if (!text.empty()) {
        Item faction = data_item(item, "m_faction");
        faction.text = std::move(text);
        menu.items.push_back(std::move(faction));
        continue;
      }
    }
    // The first matching test wins, and an item that matches none is left out of the copy.
    if (second_entry_is_function(item, 68)) menu.items.push_back(data_item(item, "m_gametype"));
    else if (second_entry_is_function(item, 70)) menu.items.push_back(data_item(item, "m_gamedesc"));
    else if (reads_maps_table(item)) menu.items.push_back(data_item(item, "m_map"));
    // The hub's copy says in words what the hub is for, where a match's names its game type.
    else if (name == kHqPauseMenu && menu_item_text_expr(core, stats, content, item) == kHqPauseLine)
      menu.items.push_back(data_item(item, "m_gamedesc"));
  }
  // Can still be empty when rows exist, because the heights come from menu_item_filter_side_button
  // while the rows come from row_candidate.
  if (!first_row) return std::nullopt;
  menu.items.push_back(next_back_item(std::move(*first_row), tmpl.on_esc));
  return menu;
}

std::optional<MatchMenuKind> match_menu_painter_kind(std::string_view word) {
  if (word == "class" || word == "hq_pause") return MatchMenuKind::PauseMenu;
  if (word == "team_marinesopfor") return MatchMenuKind::TeamMenu;
  if (word == "changeclass" || word == "changeclass_opfor" || word == "changeclass_marines")
    return MatchMenuKind::ClassMenu;
  return std::nullopt;
}

std::optional<std::string> row_response_word(std::string_view action) {
  const std::size_t at = action.find("scriptMenuResponse");
  if (at == std::string_view::npos) return std::nullopt;
  // For an action holding "scriptMenuResponse" "assault_mp,0", the search starts inside the first
  // pair of quotes. The first quote found closes the command, the second opens the argument, and
  // cutting at the comma leaves assault_mp.
  std::string_view rest = action.substr(at);
  // The pieces between double quotes: the word, the blank, the argument.
  for (int piece = 0; piece < 2; ++piece) {
    const std::size_t quote = rest.find('"');
    if (quote == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(quote + 1);
  }
  // Without a closing quote or a comma, find returns npos and substr takes everything that
  // remains.
  std::string_view word = rest.substr(0, rest.find('"'));
  word = word.substr(0, word.find(','));
  if (word.empty() || word == "back") return std::nullopt;
  return std::string(word);
}

std::optional<std::string>& class_response_of(ScreenMemory& memory, std::uint32_t player) {
  // Returns a reference into the memory, so an assignment through it lasts beyond the frame.
  return memory.class_responses[std::min<std::size_t>(player, memory.class_responses.size() - 1)];
}

void draw_next_match_menu(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                          std::vector<draw::DrawCommand>& list, const MatchMenuCampaign& campaign,
                          ScreenMemory& memory) {
  if (!entry.menu || !entry.menu->window.name.starts_with(kPrefix)) return;
  // The view points into the menu's own name and is valid as long as entry.menu holds it.
  const std::string_view word = std::string_view(entry.menu->window.name).substr(kPrefix.size());
  const std::optional<MatchMenuKind> kind = match_menu_painter_kind(word);
  if (!kind) return;
  const bool hq = word == "hq_pause";
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, width, height);

  const NextRect v = next_visible_area(c);
  // The shading is queued before any text or row. One even layer covers the visible area, then
  // ramps add to the left 55 percent, the top 200 and the bottom 220 units.
  next_draw_solid(c, v, {kShade[0], kShade[1], kShade[2], 0.8f});
  next_draw_ramp(c, {v.x, v.y, v.w * 0.55f, v.h}, kShade, 0.75f, 0, false);
  next_draw_ramp(c, {v.x, v.y, v.w, 200}, kShade, 0.7f, 0, true);
  next_draw_ramp(c, {v.x, v.y + v.h - 220, v.w, 220}, kShade, 0, 0.8f, true);

  std::optional<std::string> game_type =
      next_item_text(ui.core, ui.stats, ui.content.content, ui.browser, entry, "m_gametype");
  const std::optional<std::string> map =
      next_item_text(ui.core, ui.stats, ui.content.content, ui.browser, entry, "m_map");
  const std::optional<std::string> faction =
      next_item_text(ui.core, ui.stats, ui.content.content, ui.browser, entry, "m_faction");
  // A running campaign wins over the hub here, while the breadcrumb and divider label below test
  // the hub first.
  if (campaign.running) game_type = campaign.mission_title.value_or("Campaign");
  else if (hq) game_type = "Headquarters";

  std::string breadcrumb, title;
  switch (*kind) {
    case MatchMenuKind::ClassMenu:
      // Falls back from the faction to the game type and then to a plain word, so the breadcrumb
      // is not left blank when neither item was found.
      breadcrumb = faction ? *faction : game_type.value_or("Match");
      title = "Choose Class";
      break;
    case MatchMenuKind::TeamMenu:
      breadcrumb = game_type.value_or("");
      title = "Choose Team";
      break;
    case MatchMenuKind::PauseMenu:
      if (hq) breadcrumb = "Headquarters";
      else if (campaign.running) breadcrumb = "Campaign";
      else if (map) breadcrumb = fmt::format("{}  \u00b7  {}", game_type.value_or(""), *map);
      else breadcrumb = game_type.value_or("");
      title = "Paused";
      break;
  }
  next_draw_standard_header(c, breadcrumb, title);

  const auto& items = entry.menu->items;
  for (const Item& item : items) {
    if (!item.window.name.starts_with("msec_")) continue;
    std::string_view label = "Match";
    if (*kind == MatchMenuKind::PauseMenu) label = hq ? "Headquarters" : campaign.running ? "Mission" : "Match";
    else if (*kind == MatchMenuKind::TeamMenu) label = "Teams";
    else label = item.window.name == "msec_0" ? "Default classes" : "Custom classes";
    const NextRect r = next_canvas_rect(item.window.rect);
    next_draw_label_divider(c, r.x, r.y, r.w, label);
  }

  const std::optional<std::size_t> focused = next_focused_index(ui.core, entry);
  std::optional<std::string> focused_response, first_response, focused_text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    // The Back item is a button too, but the footer stands for it. Hidden rows are skipped whole,
    // so they cannot supply the panel's first class either.
    if (item.item_type != kButton || item.window.name == "cac_back" ||
        !menu_item_visible(ui.core, ui.stats, ui.content.content, ui.browser, entry, i))
      continue;
    const NextRect r = next_canvas_rect(item.window.rect);
    const bool on = focused == i;
    const std::string text = menu_item_text_expr(ui.core, ui.stats, ui.content.content, item);
    const std::optional<std::string> response = row_response_word(item.action);
    // Stays empty outside the class menus and for a response that names no class, such as the team
    // row's.
    std::optional<camos::ClassLoadout> summary;
    if (*kind == MatchMenuKind::ClassMenu && response)
      summary = class_summary_for_response(ui.core, ui.stats, ui.content.content, *response);
    std::string label = text;
    // A custom class shows the name from its loadout; a default class keeps the row's own text.
    if (*kind == MatchMenuKind::ClassMenu && response && response->starts_with("custom") && summary)
      label = summary->name;
    next_draw_list_row(c, r, label, on, std::nullopt);
    // A focused row moves its right-hand content further in. For a row at x 96, 560 wide, right is
    // 600 when focused and 636 otherwise.
    const float right = r.x + r.w - (on ? 56.0f : 20.0f), centre = r.y + r.h / 2;
    if (*kind == MatchMenuKind::ClassMenu) {
      if (summary && !summary->weapons.empty())
        next_draw_text(c, right, centre - 9, kRowExtra, summary->weapons[0].display_name, kDim, Align::Right);
    } else if (const auto icon = row_icon(text)) {
      const Colour tint = on ? kText : Colour{kMuted[0], kMuted[1], kMuted[2], 0.6f};
      next_draw_atlas_icon(c, "next:icons_menu", *icon, right - (on ? 34.0f : 12.0f), centre, 34.8f, 24, tint);
    }
    if (on) {
      focused_response = response;
      // Keeps the row's text rather than the drawn label, because the team panel looks up its
      // emblem by that text.
      focused_text = text;
    }
    // The panel's first class: the first row that is a class (not the team row).
    if (!first_response && response && (*kind != MatchMenuKind::ClassMenu || summary)) first_response = response;
  }

  switch (*kind) {
    case MatchMenuKind::PauseMenu:
      // The hub is no team's match on a map: its panel shows neither.
      next_draw_match_panel(c, ui.core, ui.stats, ui.content.content, ui.browser, entry, game_type.value_or(""), map,
                            campaign.running || hq ? std::nullopt : std::optional<std::string_view>(faction),
                            campaign.running, !hq);
      break;
    case MatchMenuKind::TeamMenu:
      // A focused row that names a team shows that team, with the last argument telling whether it
      // is the player's own. Other rows, such as Auto-Assign, fall back to the player's team, and
      // without a faction to the match panel.
      if (focused_text && team_emblem_for_name(ui.core, ui.stats, ui.content.content, items, *focused_text))
        next_draw_team_panel(c, ui.core, ui.stats, ui.content.content, entry, *focused_text,
                             faction && base::iequals(*focused_text, *faction));
      else if (faction) next_draw_team_panel(c, ui.core, ui.stats, ui.content.content, entry, *faction, true);
      else
        next_draw_match_panel(c, ui.core, ui.stats, ui.content.content, ui.browser, entry, game_type.value_or(""), map,
                              campaign.running ? std::nullopt : std::optional<std::string_view>(faction),
                              campaign.running);
      break;
    case MatchMenuKind::ClassMenu: {
      std::optional<std::string> shown;
      {
        std::optional<std::string>& kept = class_response_of(memory, ui.local.active_slot);
        // A focus without a response, such as on Back, leaves the kept class alone, so the panel
        // does not change. The first class is a fallback for display and is not stored.
        if (focused && focused_response) kept = focused_response;
        shown = kept ? kept : first_response;
      }
      if (shown) {
        const bool custom = shown->starts_with("custom");
        next_draw_class_panel(c, kPanel, *shown, custom ? "Custom class" : "Default class", custom ? 9200 : 9100);
      }
      break;
    }
  }

  // Select must stay first: when there is no visible Back item, the footer is drawn from the first
  // prompt alone.
  const std::array<Prompt, 2> prompts{{{0, "Select"}, {1, *kind == MatchMenuKind::PauseMenu ? "Resume" : "Back"}}};
  // A menu whose Back row is hidden (a class that must be chosen) offers no way back.
  bool back = false;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].window.name == "cac_back" && menu_item_visible(ui.core, ui.stats, ui.content.content, ui.browser, entry, i))
      back = true;
  if (back) next_draw_standard_footer(c, entry, prompts);
  else next_draw_footer_prompts(c, std::span<const Prompt>(prompts).first(1));
}

void draw_next_match_menus(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                           std::vector<draw::DrawCommand>& list, ScreenMemory& memory) {
  if (!entry.menu || !entry.menu->window.name.starts_with(kPrefix)) return;
  MatchMenuCampaign campaign;
  campaign.running = ui.core.in_campaign;
  // The title is copied just while a campaign runs, as the painter ignores it otherwise.
  if (campaign.running) campaign.mission_title = ui.core.campaign_title;
  draw_next_match_menu(ui, entry, width, height, list, campaign, memory);
}

}  // namespace ui::frontend
