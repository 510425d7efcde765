// The class editor's choice screens: the header with the class name and
// the picker's title, the list of choices (labels with the locked level,
// option rows, camo swatches, perk pictures, attachment boxes), the panel of
// the popup's side texts and the footer.
#include <algorithm>
#include <array>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/cac.hpp"
#include "game/ui/camos/class_loadout.hpp"
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/items.hpp"
#include "game/ui/next/picker.hpp"
#include "game/ui/next/widgets.hpp"

namespace ui::custom_camo {
namespace {

using namespace ui::next;
namespace gen = drelk::zone::generic;

constexpr Colour kMark{0.0431f, 0.0510f, 0.0392f, 1};
constexpr Colour kFrameWhite{1, 1, 1, 0.2f}, kBoxWhite{1, 1, 1, 0.42f}, kBoxShade{0, 0, 0, 0.4f};
// Regions of the next:icons_menu image. kCheck marks the current choice, and kChevron ends a label
// row.
constexpr TexRect kCheck{0.0645f, 0.5654f, 0.2373f, 0.6963f}, kChevron{0.5615f, 0.3115f, 0.6846f, 0.4795f};

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// The row number after a prefix ("pick_7", "pick_+7"); none otherwise.
std::optional<std::size_t> row_number(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  std::string_view rest = name.substr(prefix.size());
  if (rest.starts_with('+')) rest.remove_prefix(1);
  // This also keeps label rows apart from choices: "pick_label_3" tested against "pick_" leaves
  // "label_3", which is refused for its letters.
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const auto n = base::parse_u64(rest);
  // The row count is the highest number plus one and sets the length of the drawing loop, so the
  // limit stops one odd name from causing a huge loop.
  if (!n || *n > 4096) return std::nullopt;
  return static_cast<std::size_t>(*n);
}

// Several items may share a name under different conditions; the first one that is visible now
// stands for the row.
std::optional<std::size_t> first_visible(const UiState& ui, const OpenMenu& entry, const std::string& name) {
  for (std::size_t i = 0; i < entry.menu->items.size(); ++i)
    if (entry.menu->items[i].window.name == name && menu_item_visible(ui, entry, i)) return i;
  return std::nullopt;
}

// Finds the row whose column 4 holds the key and reads the given column. A cell that is not a
// whole number gives none, so callers can tell it from a real 0.
std::optional<std::int32_t> statstable_int(const UiState& ui, std::string_view key, std::int32_t column) {
  return base::parse_i32(base::trim_ascii(ui_table_lookup(ui, "mp/statstable.csv", 4, key, column)));
}

void frame_box(NextCanvas& c, float x, float y, float w, float h, float t, const Colour& colour) {
  next_draw_solid(c, {x, y, w, t}, colour);
  next_draw_solid(c, {x, y + h - t, w, t}, colour);
  // The side bars leave out the corners, which the top and bottom bars already cover. The frame
  // colours are translucent, and a corner painted twice would show up brighter.
  next_draw_solid(c, {x, y + t, t, h - 2 * t}, colour);
  next_draw_solid(c, {x + w - t, y + t, t, h - 2 * t}, colour);
}

// What the menu's name and the class slot say about the picker, worked out once and then passed to
// the rows. A row draws its check mark for a camo or perk only when the matching stat is known.
struct Screen {
  bool perk = false, camo = false, attachment = false;
  std::optional<std::int32_t> slot_stat, perk_stat;
  std::uint32_t icon = 2;
};

// The class slot of the editor the picker was opened over (0 to 4), none outside a custom class.
std::optional<std::int32_t> class_slot(const UiState& ui) {
  static constexpr std::array<std::string_view, 5> kClasses = {"assault", "specops", "heavygunner", "demolitions",
                                                               "sniper"};
  // Searches from the top of the stack, so the editor nearest to the picker decides. The window
  // name identifies the editor, while the entry's own name tells the class: "menu_cac_sniper"
  // gives 4. An editor opened under another name ends the search with none.
  for (std::size_t i = ui.open.size(); i-- > 0;) {
    if (!ui.open[i].menu || ui.open[i].menu->window.name != "next_cac_edit") continue;
    for (std::size_t k = 0; k < kClasses.size(); ++k)
      if (ui.open[i].name == "menu_cac_" + std::string(kClasses[k])) return static_cast<std::int32_t>(k);
    return std::nullopt;
  }
  return std::nullopt;
}

void draw_label_row(NextCanvas& c, const UiState& ui, const OpenMenu& entry, const gen::Item& label, std::size_t r,
                    float y, float b) {
  const float cy = y + b / 2;
  next_draw_line(c, 120, y + b, 656, y + b, 1, kRule);
  next_draw_text(c, 120, cy - 14, {28, 0.01f, 1, false}, label.text, kDim, Align::Left);
  next_draw_image_region(c, {622.09f, cy - 10.8f, 15.83f, 21.6f}, "next:icons_menu", kChevron, kDim);
  // The row shows a label because its choice is not visible, but that hidden item still carries
  // the key in its script. Column 10 of the key's table row then names the localized text drawn at
  // the right.
  const std::string pick = "pick_" + std::to_string(r);
  for (const gen::Item& item : entry.menu->items) {
    if (item.window.name != pick) continue;
    auto value = item_script_arg_after(item, "ui_primary_highlighted");
    if (!value) value = item_script_arg_after(item, "ui_perk_highlighted");
    if (!value) break;
    const std::string key = ui_table_lookup(ui, "mp/statstable.csv", 4, *value, 10);
    const std::string text = key.empty() ? std::string() : localize_text(*ui.content, "@" + key);
    if (!text.empty()) next_draw_text(c, 604, cy - 8.5f, {17, 0.02f, 0, false}, text, kDim, Align::Right);
    break;
  }
}

// A row takes one of three shapes: an option with its current value, the accept button, or a list
// row. A list row may also get a camo swatch, a perk or grenade picture, or an attachment box,
// depending on which script arguments and slot its item has.
void draw_choice_row(NextCanvas& c, const UiState& ui, const OpenMenu& entry, const Screen& screen, std::size_t index,
                     float y, float b, bool focused) {
  const gen::Item& item = entry.menu->items[index];
  const float cy = y + b / 2;
  if (const auto* multi = std::get_if<gen::Multi>(&item.type_data)) {
    std::string label = item.text;
    while (label.ends_with(':')) label.pop_back();
    std::string value;
    if (!multi->dvar_list.empty()) {
      const std::string current = dvar_get(ui, item.dvar);
      // Values and labels are parallel lists, so the loop stops at the shorter one. A setting that
      // matches no value shows the first label.
      std::size_t chosen = 0;
      for (std::size_t i = 0; i < multi->dvar_str.size() && i < multi->dvar_list.size(); ++i)
        if (multi->dvar_str[i] == current) {
          chosen = i;
          break;
        }
      value = localize_text(*ui.content, multi->dvar_list[chosen]);
    }
    next_draw_tick_row(c, {96, y, 560, b}, label, value, focused);
    return;
  }
  if (base::iequals(item.text, "accept")) {
    next_draw_chevron_button(c, {96, y, 560, b}, item.text, focused);
    return;
  }
  next_draw_list_row(c, {96, y, 560, b}, item.text, focused, std::nullopt);
  // Right edge for the swatch, picture and check mark, which move 32 units to the left on the
  // focused row. A focused swatch therefore spans 560 to 600 and an unfocused one 592 to 632.
  const float xr = focused ? 604 : 636;
  if (const auto camo = item_script_arg_after(item, "ui_camo_highlighted")) {
    const float sx = xr - 44, sy = cy - 20;
    // These two choices have an icon and no picture from the table, and they get no check mark.
    if (*camo == "camo_reticle" || *camo == "camo_custom") {
      next_draw_atlas_icon(c, "next:icons_menu", *camo == "camo_reticle" ? 1 : 7, sx + 20, sy + 20, 40, 40, kMuted);
    } else {
      const std::string image = ui_table_lookup(ui, "mp/attachmenttable.csv", 4, *camo, 6);
      if (!image.empty() && image != "weapon_missing_image") {
        next_draw_image(c, {sx, sy, 40, 40}, image, kWhite);
        frame_box(c, sx, sy, 40, 40, 1, kFrameWhite);
      } else {
        // Without a usable picture the swatch becomes an empty frame with a diagonal stroke, so
        // the row still shows that a camo belongs there.
        frame_box(c, sx, sy, 40, 40, 1, kFrameWhite);
        next_draw_line(c, sx + 6, sy + 34, sx + 34, sy + 6, 1.5f, kDim);
      }
      const auto number =
          base::parse_i32(base::trim_ascii(ui_table_lookup(ui, "mp/attachmenttable.csv", 4, *camo, 11)));
      // The sign is checked before the cast, since -1 would turn into 4294967295 and be compared
      // as a real camo number.
      if (screen.slot_stat && number && *number >= 0 &&
          static_cast<std::uint32_t>(*number) == camos::class_slot_camo(ui, *screen.slot_stat))
        next_draw_image_region(c, {xr - 70 - 12.675f, cy - 9.6f, 25.35f, 19.2f}, "next:icons_menu", kCheck, kAccent);
    }
  }
  // Perks and special grenades share the same table, so either key can go through the same steps
  // below.
  auto perk = item_script_arg_after(item, "ui_perk_highlighted");
  if (!perk) perk = item_script_arg_after(item, "ui_sgrenade_highlighted");
  if (perk) {
    const std::string image = ui_table_lookup(ui, "mp/statstable.csv", 4, *perk, 6);
    if (!image.empty()) next_draw_image(c, {xr - 46, cy - 21, 42, 42}, image, {1, 1, 1, focused ? 1.0f : 0.8f});
    if (screen.perk_stat) {
      const std::int32_t held = stat_get(ui.stats, *screen.perk_stat);
      const auto id = statstable_int(ui, *perk, 1);
      // The stat is compared with the id in column 1, or with column 0 when column 1 holds no
      // number. If neither does, the comparison is with an empty optional, which never equals the
      // held value, and no mark is drawn.
      const bool current = id ? held == *id : statstable_int(ui, *perk, 0) == std::optional<std::int32_t>(held);
      if (current)
        next_draw_image_region(c, {xr - 70 - 14.255f, cy - 10.8f, 28.51f, 21.6f}, "next:icons_menu", kCheck, kAccent);
    }
  }
  // item_slots can be shorter than the item list, hence the bounds check before the access.
  if (index < entry.item_slots.size() && entry.item_slots[index] && entry.item_slots[index]->second != "none") {
    const auto& [stat, key] = *entry.item_slots[index];
    // The slot's stat is the attachment's, and the lookup takes the one just before it: 202 asks
    // with 201, the primary weapon stat of the first class. The result is a bit mask, so more than
    // one box can be ticked, and an attachment without a known bit counts as not selected.
    const std::int32_t mask = cac::weapon_unlock_stat_lookup(ui, static_cast<std::int32_t>(stat - 1));
    const auto bit = assets::attachment_bit(base::to_ascii_lower(key));
    const bool selected = bit && (mask & *bit) != 0;
    const std::string image = ui_table_lookup(ui, "mp/attachmenttable.csv", 4, key, 6);
    if (!image.empty() && image != "weapon_missing_image")
      next_draw_image(c, {518, cy - 20, 40, 40}, image, {1, 1, 1, focused ? 1.0f : 0.75f});
    const float ty = cy - 13;
    next_draw_solid(c, {574, ty, 26, 26}, selected ? kAccent : kBoxShade);
    frame_box(c, 574, ty, 26, 26, 1.5f, selected ? kAccent : kBoxWhite);
    if (selected) next_draw_image_region(c, {575.91f, ty + 4.6f, 22.18f, 16.8f}, "next:icons_menu", kCheck, kMark);
  }
}

}  // namespace

// Draws the picker for menus named "next_pick|" plus a kind, and nothing for others. The kind and
// the class slot first settle which stats hold the current choice; then come the header, the rows,
// the side panel and the footer.
void draw_next_cac_editor(const UiState& ui, const OpenMenu& entry, float width, float height,
                          std::vector<draw::DrawCommand>& list) {
  if (!entry.menu) return;
  const std::string& name = entry.menu->window.name;
  // The prefix is exactly ten characters long, which is where the kind starts.
  if (name.size() < 10 || !name.starts_with("next_pick|")) return;
  const std::string_view kind = std::string_view(name).substr(10);
  Screen screen;
  screen.perk = contains(kind, "perk") || contains(kind, "extra");
  screen.camo = contains(kind, "camo");
  screen.attachment = contains(kind, "attachment");
  screen.icon = screen.perk ? 7 : screen.camo ? 5 : 2;
  const std::optional<std::int32_t> k = class_slot(ui);
  // A number in front of the next bar names the stat directly, so "203|camo" gives 203. Otherwise
  // it follows from the class: slot 2 gives 221 for the primary weapon and 223 for the secondary.
  const auto number = base::parse_i32(kind.substr(0, kind.find('|')));
  if (number) screen.slot_stat = number;
  else if (k) screen.slot_stat = 201 + 10 * *k + (top_menu_is_secondary_weapon(ui.open) ? 2 : 0);
  std::optional<std::int32_t> offset;
  if (contains(kind, "perk1")) offset = 5;
  else if (contains(kind, "perk2")) offset = 6;
  else if (contains(kind, "perk3")) offset = 7;
  else if (contains(kind, "extra")) offset = 8;
  // Each class has a block of ten stats: perk 3 of class slot 4 is 200 + 40 + 7 = 247. Outside a
  // custom class there is no stat, and no row is marked as current.
  if (k && offset) screen.perk_stat = 200 + 10 * *k + *offset;

  // The panel is copied inside the callback, so drawing doesn't depend on access to the shared
  // map. If the store is poisoned or has no entry for this menu, the panel stays empty and the
  // rest of the screen is still drawn.
  PickerPanel panel;
  auto& panels = picker_panels();
  if (!panels.poisoned())
    panels.with([&](const std::map<std::string, PickerPanel>& m) {
      if (auto it = m.find(name); it != m.end()) panel = it->second;
    });
  std::string class_name = "Create a Class";
  // Class slots count from 0 but loadout names from 1, so slot 0 reads custom1. A missing or
  // unnamed loadout keeps the general title.
  if (k)
    if (auto loadout = camos::class_loadout_by_name(ui, "custom" + std::to_string(*k + 1)); loadout && !loadout->name.empty())
      class_name = loadout->name;

  NextCanvas c = next_canvas(ui, list, width, height);
  next_draw_loadout_backdrop(c);
  // The fade is applied after the backdrop, which therefore appears at full strength. The same
  // value drives the slide: at 0 the list starts 20 units to the left and the side panel 20 to the
  // right, and at 1 both are in place.
  const float e = next_open_fade(next_now_ms(ui), ui.next_opened.picker);
  c.alpha = e;
  next_draw_line(c, 106, 56, 98, 64, 2, kMuted);
  next_draw_line(c, 98, 64, 106, 72, 2, kMuted);
  next_draw_text(c, 118, 56, {16, 0.2f, 1, true}, "Create a Class  /  " + class_name, kMuted, Align::Left);
  next_draw_text(c, 96, 78, {64, 0.02f, 2, true}, panel.title, kText, Align::Left);
  next_draw_player_card(c);
  next_draw_supply_counter(c, 1164);
  next_draw_line(c, 96, 160, 1824, 160, 1, kRule);

  // The list.
  c.dx = -20 * (1 - e);
  next_draw_section_header(c, 96, 192, 560, "Choose", screen.icon);
  // Hidden items count too, so rows keep their places when visibility changes. With pick_0 and
  // pick_label_4 there are five rows, and a number without a visible item leaves a gap.
  std::size_t rows = 0;
  for (const gen::Item& item : entry.menu->items) {
    if (auto n = row_number(item.window.name, "pick_label_")) rows = std::max(rows, *n + 1);
    else if (auto m = row_number(item.window.name, "pick_")) rows = std::max(rows, *m + 1);
  }
  const std::optional<std::size_t> focused = next_focused_index(ui, entry);
  if (rows > 0) {
    // Rows shrink to fit a height of 734. Up to 13 rows keep the full pitch of 54 with bars 50
    // high; 20 rows get a pitch of 36.7 and bars of 32.7. The check for zero rows guards the
    // division.
    const float p = std::min(734.0f / static_cast<float>(rows), 54.0f), b = std::min(p - 4, 50.0f);
    for (std::size_t r = 0; r < rows; ++r) {
      // A visible choice takes precedence over the label of the same number; the label is drawn
      // only when no such choice is visible.
      const float y = 226 + static_cast<float>(r) * p;
      if (const auto i = first_visible(ui, entry, "pick_" + std::to_string(r)))
        draw_choice_row(c, ui, entry, screen, *i, y, b, focused == i);
      else if (const auto l = first_visible(ui, entry, "pick_label_" + std::to_string(r)))
        draw_label_row(c, ui, entry, entry.menu->items[*l], r, y, b);
    }
  }

  // The panel of the popup's own texts.
  c.dx = 20 * (1 - e);
  const float h = screen.perk ? 430.0f : entry.name == "tarnwick_reticle" ? 780.0f : 600.0f;
  next_draw_frame_panel(c, {826, 192, 998, h}, 84, 1);
  float x = 870, y = 228;
  StateContext ctx(ui);
  std::vector<std::string> shown;
  // On perk screens the first text that passes the checks below becomes the large heading, and the
  // others follow as wrapped body text.
  bool heading = screen.perk;
  for (const gen::Item& item : panel.side_texts) {
    if (!item.visible_exp.empty()) {
      const std::string v = expr::menu_value_to_string(expr::evaluate(item.visible_exp, ctx));
      // An empty result or any number equal to zero, such as "0.0", hides the text. A result that
      // is no number at all counts as true.
      if (v.empty() || base::parse_f64(base::trim_ascii(v)) == std::optional<double>(0.0)) continue;
    }
    const std::string text = menu_item_text_expr(ui, item);
    // Texts of at most two bytes are dropped, and so is one already shown, because several side
    // items can evaluate to the same text.
    if (text.size() <= 2 || std::find(shown.begin(), shown.end(), text) != shown.end()) continue;
    shown.push_back(text);
    if (heading) {
      next_draw_text(c, x, y, {48, 0.02f, 2, true}, text, kText, Align::Left);
      y += 72;
      heading = false;
      continue;
    }
    y += next_draw_wrapped_text(c, x, y, 1780 - x, {22, 0, 0, false}, text, kMuted, 1.3f) + 10;
    // Stops once the next text would begin within 60 units of the panel's bottom edge, which is
    // below 562 on a perk screen.
    if (y > 192 + h - 60) break;
  }

  // Footer.
  c.dx = 0;
  // The offset is back at 0 here, so the footer doesn't slide with the list and the panel, though
  // it still fades in with them.
  next_draw_back_button(c, next_focused_name(ui, entry) == std::optional<std::string_view>("cac_back"));
  next_draw_divider(c, {96, 964, 1728, 16}, 120.0f * 16 / 28);
  const Prompt prompts[] = {{0, "Select"}, {1, "Back"}};
  next_draw_button_prompt(c, 1824, 1006, prompts);
}

}  // namespace ui::custom_camo
