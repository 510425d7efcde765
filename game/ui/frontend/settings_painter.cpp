// The settings page painter: header, the sidebar of pages, the content
// panel with one row per setting (choices, sliders, key bindings, game
// folders), the help line and the footer prompts.
#include <cmath>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/items.hpp"
#include "game/ui/frontend/settings_pages.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/settings_menu/game_folders.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend::settings {
namespace {

using ::settings::EntryKind;

// Grey marks placeholder values ("Unbound", "Not found"); dark green fills pips and sliders of
// rows without focus, where a focused row uses the accent.
constexpr Colour kGrey{0.4275f, 0.4392f, 0.4118f, 1};
constexpr Colour kDarkGreen{0.2902f, 0.5608f, 0.2275f, 1};
constexpr NextTextStyle kSmallCaps{16, 0.2f, 1, true};

// The colour is taken by value, so the shared constants keep their own alpha.
Colour with_alpha(Colour c, float a) {
  c[3] = a;
  return c;
}

// The number after "set_": a leading "+" allowed, anything else 0.
std::size_t row_number(std::string_view name) {
  // The name must have at least four characters or substr throws; both callers check for "set_"
  // first.
  std::string_view rest = name.substr(4);
  if (rest.starts_with('+')) rest.remove_prefix(1);
  // "set_+7" gives 7 and "set_7a" gives 0. Only digits get past this line, so the fallback below
  // is for numbers too large to hold, which also land on row 0.
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  return static_cast<std::size_t>(base::parse_u64(rest).value_or(0));
}

void outline(NextCanvas& c, const NextRect& r, const Colour& colour) { next_draw_rect_outline(c, r, 1, colour); }

// A setting row's backing (the focus ramp and bar, else the rule under it)
// and its label; the style of its texts.
NextTextStyle draw_row_label(NextCanvas& c, std::string_view label, float y, float h, bool on) {
  if (on) {
    next_draw_ramp(c, {826, y, 998, h}, kAccent, 0.22f, 0.02f, false);
    next_draw_solid(c, {826, y, 4, h}, kAccent);
  } else {
    // The rule lies in the middle of the 6 unit gap between this row and the next.
    next_draw_line(c, 850, y + h + 3, 1824, y + h + 3, 1, kRule);
  }
  const NextTextStyle row_style{std::clamp(h / 2, 20.0f, 26.0f), 0.01f, 1, false};
  next_draw_text(c, 850, y + h / 2 - row_style.size / 2, row_style, label, on ? kText : kMuted, Align::Left);
  return row_style;
}

// The Player Name row: its label, and the name (with a cursor while it is
// typed), "Player" while none is set.
void draw_name_row(NextCanvas& c, const MenuCore& core, const OpenMenu& entry, std::size_t index, float y, float h,
                   bool on) {
  const NextTextStyle row_style = draw_row_label(c, kPlayerNameLabel, y, h, on);
  // Both the menu and the item index must match, so an edit in another menu puts no cursor here.
  const bool editing = core.edit_menu == entry.name && core.edit_item == index;
  std::string value = dvar_get(core, std::string(kPlayerNameSetting));
  // The cursor is added before the blank check is reached, so an empty name being typed shows "_"
  // and not "Player". Both change a local copy; the setting stays as it is.
  if (editing) value += "_";
  else if (base::trim_ascii(value).empty()) value = "Player";
  next_draw_text(c, 1597, y + h / 2 - row_style.size / 2, row_style, value, on ? kText : kMuted, Align::Centre);
}

void draw_value(NextCanvas& c, const MenuCore& core, const Item& item, const SettingEntry& entry, float y, float h,
                bool focused) {
  const float centre = y + h / 2;
  // The same size rule as in draw_row_label; change both together or a row's label and value
  // differ in size.
  const NextTextStyle row_style{std::clamp(h / 2, 20.0f, 26.0f), 0.01f, 1, false};
  const std::string value = dvar_get(core, item.dvar);
  switch (entry.kind) {
    case EntryKind::Toggle:
    case EntryKind::Choice: {
      const ChoiceView view = settings_choice_view(entry, value);
      // With one option or none there is nothing to step to, so no arrows. The left arrow is the
      // one settings_row_click_steps_back tests clicks against, so moving it means checking that
      // method too.
      if (view.count > 1) {
        const Colour chevron = focused ? kAccent : with_alpha(kMuted, 0.45f);
        next_draw_line(c, 1412, centre - 8, 1404, centre, 2, chevron);
        next_draw_line(c, 1404, centre, 1412, centre + 8, 2, chevron);
        next_draw_line(c, 1782, centre - 8, 1790, centre, 2, chevron);
        next_draw_line(c, 1790, centre, 1782, centre + 8, 2, chevron);
      }
      next_draw_text(c, 1597, centre - row_style.size / 2, row_style, view.label, focused ? kText : kMuted,
                     Align::Centre);
      // Pips are 22 wide with gaps of 4, so n of them span 26n - 4, centred on 1597. Three span 74
      // and start at 1560, 1586 and 1612. Eight span 204 and still fit between the arrows; longer
      // lists show the label alone.
      if (view.count >= 2 && view.count <= 8) {
        const float left = 1597 - (26.0f * static_cast<float>(view.count) - 4) / 2;
        for (std::size_t i = 0; i < view.count; ++i) {
          const Colour pip = i == view.chosen ? (focused ? kAccent : kDarkGreen) : Colour{1, 1, 1, 0.2f};
          next_draw_solid(c, {left + 26.0f * static_cast<float>(i), y + h - 6, 22, 2}, pip);
        }
      }
      break;
    }
    case EntryKind::Slider: {
      // The fraction lies between 0 and 1, so the fill stays inside the 290 wide track. At 0.5 the
      // fill is 145 long and the 6 wide handle runs from 1548 to 1554, centred on the fill's end.
      const float f = settings_slider_fraction(entry, value);
      next_draw_solid(c, {1406, centre - 2, 290, 4}, {1, 1, 1, 0.2f});
      next_draw_solid(c, {1406, centre - 2, 290 * f, 4}, focused ? kAccent : kDarkGreen);
      next_draw_solid(c, {1406 + 290 * f - 3, centre - 11, 6, 22}, focused ? kText : kMuted);
      next_draw_text(c, 1788, centre - row_style.size / 2, row_style, menu_item_dvar_text(core, item).value_or(""),
                     focused ? kText : kMuted, Align::Right);
      break;
    }
    case EntryKind::KeyBinding: {
      // The box spans 1406 to 1788, whose middle is the 1597 that the value texts centre on.
      const NextRect box{1406, y + 6, 382, h - 12};
      // The row waiting for a key is found by its action, not by focus. Its pulse p swings between
      // 0.55 and 1 about twice a second, and drives fill and outline together.
      if (core.capture_action == entry.action) {
        const float p = 0.55f + 0.45f * std::fabs(std::sin(6 * c.time));
        next_draw_solid(c, box, with_alpha(kAccent, 0.12f * p));
        outline(c, box, with_alpha(kAccent, p));
        next_draw_text(c, 1597, centre - row_style.size / 2, row_style, "Press a key...", kAccent, Align::Centre);
      } else {
        outline(c, box, {1, 1, 1, focused ? 0.42f : 0.1f});
        const std::string text = menu_item_dvar_text(core, item).value_or("");
        // A binding text of blanks alone counts as unbound, so the box is not left looking empty.
        const bool blank = base::trim_ascii(text).empty();
        next_draw_text(c, 1597, centre - row_style.size / 2, row_style, blank ? std::string("Unbound") : text,
                       blank ? kGrey : (focused ? kText : kMuted), Align::Centre);
      }
      break;
    }
    case EntryKind::GameFolder: {
      outline(c, {1406, y + 6, 382, h - 12}, {1, 1, 1, focused ? 0.42f : 0.1f});
      const std::string status = settings_menu::game_folder_status_text(entry.game);
      // The grey depends on this exact status text; if game_folder_status_text words it
      // differently, the colour has to follow.
      next_draw_text(c, 1597, centre - row_style.size / 2, row_style, status,
                     status == "Not found" ? kGrey : (focused ? kText : kMuted), Align::Centre);
      break;
    }
  }
}

}  // namespace

void draw_next_settings(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                        const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list) {
  // Every check comes before the canvas is made, so a menu that is not a settings page adds
  // nothing to the list.
  if (!entry.menu) return;
  const std::string& name = entry.menu->window.name;
  if (name.size() < 14 || !name.starts_with(kMenuPrefix)) return;
  // A view into the menu's own name, good for as long as the entry holds the menu.
  const std::string_view page_name = std::string_view(name).substr(kMenuPrefix.size());
  const SettingsPage* page = settings_page_by_menu(page_name);
  if (!page) return;
  const bool controls = settings_page_is_controls(page_name);
  NextCanvas c = next_canvas(core, stats, content, list, width, height);
  next_draw_background(c, 0.5f);

  // Header.
  next_draw_line(c, 106, 56, 98, 64, 2, kMuted);
  next_draw_line(c, 98, 64, 106, 72, 2, kMuted);
  next_draw_text(c, 118, 56, kSmallCaps, controls ? "Controls" : "Options", kMuted, Align::Left);
  next_draw_text(c, 96, 78, {64, 0.02f, 2, true}, page->title, kText, Align::Left);
  next_draw_player_card(c);
  next_draw_supply_counter(c, 1164);
  next_draw_line(c, 96, 160, 1824, 160, 1, kRule);

  // Setting rows compare focus by item index, the sidebar and Back by item name.
  const std::optional<std::size_t> focus_index = next_focused_index(core, entry);
  const std::optional<std::string_view> focus = next_focused_name(core, entry);

  // Sidebar.
  const SidebarLayout layout = settings_sidebar_layout(controls);
  for (const SidebarHeader& h : layout.headers) {
    const float w = next_draw_text(c, 96, h.y, kSmallCaps, h.label, kMuted, Align::Left);
    // The divider starts 14 after the label's drawn width and ends at 656, the rows' right edge
    // (96 + 560). A label that reaches that far gets none, which keeps the width above zero.
    const float x0 = 96 + w + 14;
    if (x0 < 656) next_draw_three_slice(c, {x0, h.y + 1, 656 - x0, 14}, "next:panels/divider", 354, 28, 120, 120, kWhite);
  }
  for (const SidebarRow& row : layout.rows) {
    const bool on = focus == std::optional<std::string_view>("nav_" + std::string(row.name));
    const bool current = row.name == page_name;
    const bool reset = row.name.starts_with("reset_");
    // Each row not named "reset_" must be a page name, as the title is read straight from the
    // lookup. A new sidebar row therefore needs its page in the table.
    const std::string_view label = reset ? std::string_view("Reset to Defaults") : settings_page_by_menu(row.name)->title;
    next_draw_list_row(c, row.rect, label, on, std::nullopt);
    const NextRect& r = row.rect;
    // The open page's label is painted again in the accent over the list row's own, so this has to
    // follow next_draw_list_row. With focus on the row, the focus look stands alone.
    if (current && !on) {
      next_draw_solid(c, {r.x, r.y + 8, 4, r.h - 16}, kAccent);
      next_draw_text(c, r.x + 24, r.y + r.h / 2 - 14, {28, 0.01f, 1, false}, label, kAccent, Align::Left);
    }
    if (const auto icon = settings_page_icon(row.name)) {
      const Colour tint = on ? kText : current ? kAccent : with_alpha(kMuted, 0.6f);
      next_draw_atlas_icon(c, icon->atlas, icon->index, r.x + r.w - (on ? 66 : 34), r.y + r.h / 2, 34.8f, 24, tint);
    }
  }

  // Content panel and the setting rows.
  next_draw_frame_panel(c, {814, 198, 1022, 762}, 70, 1);
  const auto page_icon = settings_page_icon(page_name);
  // The header takes a bare index, so only "next:icons_menu" icons are passed on: the Move page
  // gives 13, while the Sound page, whose icon is in the other atlas, gives none.
  next_draw_section_header(c, 826, 176, 998, page->title,
                           page_icon && page_icon->atlas == "next:icons_menu" ? std::optional(page_icon->index)
                                                                              : std::nullopt);
  std::size_t n = 0;
  for (const Item& item : entry.menu->items) n += item.window.name.starts_with("set_") ? 1 : 0;
  // The same rule as settings_row_pitch, counted over the menu's own rows, the name row included.
  // The builder's item rects use that pitch too, so a change in one place alone would part the
  // painted rows from their items. The floor of 1 avoids dividing by zero.
  const float pitch = std::min(648.0f / static_cast<float>(std::max<std::size_t>(n, 1)), 54.0f);
  const SettingEntry* focused_entry = nullptr;
  bool name_focused = false;
  // k counts through all items, sidebar included, because the focus index does; the row's place on
  // the panel comes from the number in its name.
  for (std::size_t k = 0; k < entry.menu->items.size(); ++k) {
    const Item& item = entry.menu->items[k];
    if (!item.window.name.starts_with("set_")) continue;
    const SettingEntry* e = ::settings::setting_name_table_find(item.dvar);
    if (!e) {
      // A row whose setting is not in the table is painted only if it is the player name field.
      // Other such rows are skipped, though they still counted towards the pitch.
      if (item.item_type == 4 && item.dvar == kPlayerNameSetting) {
        const float y = 212 + static_cast<float>(row_number(item.window.name)) * pitch, h = pitch - 6;
        draw_name_row(c, core, entry, k, y, h, focus_index == std::optional<std::size_t>(k));
        if (focus_index == std::optional<std::size_t>(k)) name_focused = true;
      }
      continue;
    }
    const bool on = focus_index == std::optional<std::size_t>(k);
    if (on) focused_entry = e;
    // "set_3" at a pitch of 54 starts at 212 + 162 = 374 and is 48 high.
    const float y = 212 + static_cast<float>(row_number(item.window.name)) * pitch, h = pitch - 6;
    draw_row_label(c, e->label, y, h, on);
    draw_value(c, core, item, *e, y, h, on);
  }

  // Help line.
  std::string help;
  // Help follows the focus: a setting row, the name row, then a sidebar button by the name after
  // "nav_". Only with nothing focused does the page's own help show. Back has focus but no "nav_",
  // so its help stays empty and the line is left out.
  if (focused_entry) {
    help = focused_setting_help(core);
  } else if (name_focused) {
    help = "Your name in the lobby, on the scoreboard and in the kill feed, up to 16 characters.";
  } else if (focus) {
    if (const std::size_t at = focus->find("nav_"); at != std::string_view::npos)
      help = std::string(settings_page_help(focus->substr(at + 4)));
  } else {
    help = std::string(settings_page_help(page_name));
  }
  // A key just taken from another action says so in place of the help.
  const bool notice = !core.binding_notice.empty();
  // A notice shows even where there is no help text.
  if (notice || !help.empty()) {
    next_draw_line(c, 850, 874, 1800, 874, 1, {1, 1, 1, 0.2f});
    next_draw_wrapped_text(c, 850, 892, 950, {20, 0, 0, false}, notice ? core.binding_notice : help,
                           notice ? kAccent : kMuted, 1.3f);
  }

  // Footer.
  next_draw_back_button(c, focus == std::optional<std::string_view>("cac_back"));
  next_draw_divider(c, {96, 964, 1728, 16}, 120.0f * 16 / 28);
  // 255 means no capture; during one, paging and accepting are not offered.
  if (core.capture_action != 255) {
    const Prompt prompts[] = {{1, "Cancel"}};
    next_draw_button_prompt(c, 1824, 1006, prompts);
  } else {
    // The accept label needs the entry found in the row loop, so the footer comes after it. The
    // name row sets no entry and reads "Select".
    const Prompt prompts[] = {{4, ""}, {5, "Page"}, {0, std::string(settings_accept_label(focused_entry))}, {1, "Back"}};
    next_draw_button_prompt(c, 1824, 1006, prompts);
  }
}

}  // namespace ui::frontend::settings
