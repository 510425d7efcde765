/*
 * Rebuilds the classic camo menu as rows on a fixed canvas layout and paints the result. The
 * builder and the painter both call the same layout function, so the hit rectangles and the drawn
 * rows agree as long as neither uses its own numbers. The link between them is the item's window
 * name, "camo_row_" plus the label, which the painter cuts apart to find the row again. The draft
 * camo is fetched anew for each paint, so changed settings show up in the next one.
 */
#include "game/ui/frontend/camo_editor.hpp"

#include <algorithm>
#include <array>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/items.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/frontend/lobby_page.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend {
namespace {

namespace gen = drelk::zone::generic;

constexpr Colour kOutline{1, 1, 1, 0.42f};
constexpr NextTextStyle kTagStyle{13, 0.16f, 1, true};
constexpr std::int32_t kButton = 1, kEditField = 4;

// "Colour N" with N a decimal number (an optional "+"); none otherwise.
std::optional<std::uint32_t> colour_row_number(std::string_view label) {
  // Examples: "Colour 3" and "Colour +3" give 3, while "Colour x", "Colour " and "Colour ++3" give
  // none. "Colour 0" gives 0, so code that indexes with number - 1 has to check for at least 1.
  if (!label.starts_with("Colour ")) return std::nullopt;
  std::string_view rest = label.substr(7);
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const auto n = base::parse_u64(rest);
  // The bound also keeps the narrowing cast below from losing bits.
  if (!n || *n > 1000) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

Colour rgb(const camos::Rgb8& c) { return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1}; }

}  // namespace

CamoSwatchLayout camo_swatch_row_layout() {
  struct Group {
    std::string_view heading;
    std::vector<std::string_view> rows;
  };
  // The labels are string literals, so the views in the returned layout stay valid after the call.
  static const std::array<Group, 3> kGroups{{{"Pattern", {"Pattern", "Colours", "Scale", "Rotation", "Finish"}},
                                             {"Colours", {"Colour 1", "Colour 2", "Colour 3", "Colour 4"}},
                                             {"Name", {"Name"}}}};
  CamoSwatchLayout out;
  // The column keeps a running y, so the order of the calls below is the order on screen.
  NextRowColumn column{192};
  for (const Group& g : kGroups) {
    // Headings after the first get 14 extra units above, and 32 lie between a heading and its
    // first row. After Finish at 416 the next free y is 464, so "Colours" stands at 478 and Colour
    // 1 at 510.
    out.headings.emplace_back(g.heading, column.heading(out.headings.empty() ? 0 : 14, 32));
    for (std::string_view row : g.rows) out.rows.emplace_back(row, column.row());
  }
  out.rows.emplace_back("Save Camo", column.row(20));
  out.rows.emplace_back("Cancel", column.row());
  return out;
}

std::optional<Menu> custom_camo_swatch_menu_build(const Menu& source) {
  const CamoSwatchLayout layout = camo_swatch_row_layout();
  // Copying first keeps the source's other menu settings; just the items and the window name are
  // replaced.
  Menu menu = source;
  menu.items.clear();
  menu.window.name = "next_camo_edit";
  std::optional<Item> first;
  for (const Item& item : source.items) {
    // Goes by the name, because a swatch's text can equal a row label.
    if (item.window.name.find("ccamoSwatch") != std::string::npos) continue;
    // Spaces go first, then colons: "  Colour 3: " becomes "Colour 3".
    std::string text(base::trim_ascii(item.text));
    while (!text.empty() && text.back() == ':') text.pop_back();
    if (text.empty()) continue;
    const auto row = std::find_if(layout.rows.begin(), layout.rows.end(),
                                  [&](const auto& r) { return base::iequals(r.first, text); });
    if (row == layout.rows.end()) continue;
    // The first matching item, still unchanged, is the template for the Back item.
    if (!first) first = item;
    Item it = next_item_from_template(item, row->second, "camo_row_" + text, item.text);
    // Keeps the source text with its colon; the cleaned label travels in the window name, which is
    // what the painter reads.
    it.text = item.text;
    if (const auto n = colour_row_number(text)) {
      it.item_type = kButton;
      it.text = text;
      // The old choice data has to go: the painter tests for gen::Multi before it looks for a
      // colour number, and would draw this button as a value row.
      it.type_data = {};
      it.action = "\"play\" \"mouse_click\" ; \"uiScript\" ccamoColor " + std::to_string(*n) + " ;";
    }
    menu.items.push_back(std::move(it));
  }
  if (!first) return std::nullopt;
  menu.items.push_back(next_back_item(*first, source.on_esc));
  return menu;
}

void draw_next_camo_editor_at(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                              std::vector<DrawCommand>& list, std::int64_t now_ms) {
  if (!entry.menu || entry.menu->window.name != "next_camo_edit") return;
  const CamoSwatchLayout layout = camo_swatch_row_layout();
  const camos::CustomCamoPreview draft = camos::ccamo_preview_target(ui.core, ui.stats, ui.content.content);
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, width, height);
  c.alpha = next_page_fade(now_ms, ui.front_end.next_opened.camo_edit);
  next_draw_loadout_backdrop(c);
  next_draw_standard_header(c, "Create a Class  /  Custom Camos", "Camo Editor");

  const std::optional<std::size_t> focused = next_focused_index(ui.core, entry);
  const auto& items = entry.menu->items;
  // The edit index means something just for the menu being edited, so it is ignored unless
  // edit_menu names this entry.
  const std::optional<std::size_t> edited = ui.core.edit_menu == std::optional<std::string>(entry.name)
                                                ? std::optional(static_cast<std::size_t>(ui.core.edit_item))
                                                : std::nullopt;
  for (const auto& [heading, y] : layout.headings) next_draw_column_heading(c, 96, y, heading);
  const auto colours = draft.colours.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    // The prefix test must come before substr(9), which cuts exactly those nine characters; it
    // also leaves out the Back item.
    if (!item.window.name.starts_with("camo_row_") ||
        !menu_item_visible(ui.core, ui.stats, ui.content.content, ui.browser, entry, i))
      continue;
    const std::string label = item.window.name.substr(9);
    // A row the layout does not know has an empty rectangle: nothing of it shows.
    const auto place = std::find_if(layout.rows.begin(), layout.rows.end(),
                                    [&](const auto& row) { return base::iequals(row.first, label); });
    if (place == layout.rows.end()) continue;
    const NextRect r = place->second;
    const bool on = focused == i;
    const float cy = r.y + r.h / 2;
    const std::optional<std::uint32_t> colour = colour_row_number(label);
    if (const auto* multi = std::get_if<gen::Multi>(&item.type_data)) {
      // Turns the stored value into its label. The value stays blank when nothing matches, and the
      // last match wins if a value occurs twice.
      const std::string current = dvar_get(ui.core, item.dvar);
      std::string value;
      for (std::size_t k = 0; k < multi->dvar_str.size() && k < multi->dvar_list.size(); ++k)
        if (multi->dvar_str[k] == current) value = localize_text(*ui.content.content, multi->dvar_list[k]);
      next_draw_tick_row(c, r, label, value, on);
      // Colour numbers start at 1 and the draft may have fewer colours than there are rows, so
      // both ends are checked before indexing with number - 1.
      if (colour && *colour >= 1 && *colour <= colours) {
        // The swatch follows the label's measured width: for a label 90 wide, 96 + 24 + 90 + 16 =
        // 226.
        const float sx = r.x + 24 + next_text_size(c, {26, 0.01f, 1, false}, label) + 16;
        next_draw_solid(c, {sx, cy - 12, 24, 24}, rgb(draft.colours[*colour - 1]));
        next_draw_rect_outline(c, {sx, cy - 12, 24, 24}, 1.5f, kOutline);
        if (*colour == draft.active_row)
          next_draw_text(c, sx + 24 + 12, cy - 6.5f, kTagStyle, "Palette", kAccent, Align::Left);
      }
    } else if (item.item_type == kEditField) {
      const bool editing = edited == i;
      std::string value = dvar_get(ui.core, item.dvar);
      // The caret is added to the local copy, so it never reaches the dvar.
      if (editing && (now_ms / 500) % 2 == 0) value += "_";
      next_draw_tick_row(c, r, label, value, on || editing);
    } else if (colour) {
      next_draw_list_row(c, r, label, on, std::nullopt);
      if (*colour <= colours && *colour >= 1) {
        // The swatch ends 24 units inside the row's right edge and moves 30 further left when the
        // row is focused.
        const NextRect sw{r.x + r.w - (on ? 150.0f : 120.0f), cy - 14, 96, 28};
        next_draw_solid(c, sw, rgb(draft.colours[*colour - 1]));
        next_draw_rect_outline(c, sw, 1.5f, kOutline);
      }
    } else if (label == "Save Camo") {
      next_draw_chevron_button(c, r, label, on);
    } else {
      next_draw_list_row(c, r, label, on, std::nullopt);
    }
  }

  next_draw_frame_panel(c, {904, 192, 920, 500}, 84, 1);
  // The stats table is searched by the part before the first ':', while the preview gets the full
  // string. Without a colon, find gives npos and the whole name is kept.
  const std::string weapon = draft.weapon.substr(0, draft.weapon.find(':'));
  next_draw_preview(c, {968, 222, 792, 330}, draft.figure, draft.weapon, static_cast<std::uint64_t>(draft.camo),
                    ui_table_lookup(*ui.content.content, "mp/statstable.csv", 4, weapon, 6));
  next_draw_image(c, {948, 576, 72, 72}, draft.texture, kWhite);
  next_draw_nine_slice(c, {954, 582, 60, 60}, "next:panels/box_square", 130, 126, 30, 0.5538f, kWhite);
  next_draw_text(c, 1040, 578, {40, 0.02f, 2, true}, draft.name, kText, Align::Left);
  next_draw_text(c, 1040, 626, {19, 0.02f, 0, false}, "Select a colour row to pick its colour.", kMuted, Align::Left);
  const std::array<Prompt, 2> prompts{{{0, "Select"}, {1, "Cancel"}}};
  next_draw_standard_footer(c, entry, prompts);
}

// Supplies the UI clock; the variant with now_ms lets a caller paint at a chosen moment.
void draw_next_camo_editor(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                           std::vector<DrawCommand>& list) {
  if (!entry.menu || entry.menu->window.name != "next_camo_edit") return;
  draw_next_camo_editor_at(ui, entry, width, height, list, next_now_ms(ui.core));
}

}  // namespace ui::frontend
