/*
 * Decides which base menus can become dialogs, rebuilds such a menu as a "next_popup|" menu and
 * paints it. The build resolves labels and sets the row rectangles; the painter works out the same
 * places again from the item counts and the message. Both take their sizes from
 * popup_message_lines and popup_panel_height, so a change to the layout in one has to be made in
 * the other, or clicks and drawing drift apart. Items are stored with buttons before fields but
 * shown with fields above buttons.
 */
#include "game/ui/frontend/popup.hpp"

#include <algorithm>
#include <string>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/items.hpp"
#include "game/ui/pause_menus.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend {
namespace {

constexpr std::int32_t kEditField = 4;
constexpr NextTextStyle kMessage{30, 0, 1, false};
constexpr NextTextStyle kField{24, 0.01f, 1, false};

// The script with each "setfocus" naming `from` (any letter case, quoted or
// not) made to name `to`: the popup's own scripts keep finding a field the
// rebuild renamed.
std::string setfocus_renamed(std::string_view script, std::string_view from, std::string_view to) {
  // Copies the script word by word and keeps all separators as they were. Quotes are plain
  // separators, so quoted and bare words compare alike. `armed` is true just for the word after
  // "setfocus", which is the one place where a match is replaced.
  std::string out;
  std::size_t i = 0;
  bool armed = false;
  while (i < script.size()) {
    const char ch = script[i];
    if (ch == ' ' || ch == '\t' || ch == '"' || ch == ';' || ch == '\n' || ch == '\r') {
      // A semicolon ends the statement, so a "setfocus" without a name does not reach into the
      // next one.
      if (ch == ';') armed = false;
      out += ch;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < script.size() && std::string_view(" \t\";\n\r").find(script[end]) == std::string_view::npos) ++end;
    const std::string_view word = script.substr(i, end - i);
    if (armed && base::iequals(word, from)) out += to;
    else out += word;
    // The word after "setfocus" is a name even if it reads "setfocus" itself, so it cannot arm the
    // next word.
    armed = !armed && base::iequals(word, "setfocus");
    i = end;
  }
  return out;
}

}  // namespace

bool next_popup_button(const drelk::zone::generic::Item& item) {
  if (item.item_type != 1) return false;
  std::string action = item.action;
  // Semicolons go first, since they may have blanks between them: "; ;" becomes a single blank,
  // which the trim then empties.
  std::erase(action, ';');
  if (base::trim_ascii(action).empty()) return false;
  return item.window.rect.w > 20 && item.window.rect.w < 500;
}

bool next_popup_eligible(const Menu& menu) {
  if (menu.full_screen) return false;
  if (menu.window.name.size() >= 5 && menu.window.name.starts_with("next_")) return false;
  std::vector<const drelk::zone::generic::Item*> buttons;
  std::size_t texts = 0;
  for (const auto& item : menu.items) {
    if (next_popup_button(item)) buttons.push_back(&item);
    switch (item.item_type) {
      // One such control rules the menu out, whatever its buttons look like. Edit fields (type 4)
      // are not listed, so a popup that asks for a name still qualifies.
      case 6: case 8: case 10: case 11: case 12: case 13: case 14: return false;
      case 0:
        if (!item.text.empty() || !item.text_exp.empty()) ++texts;
        break;
      default: break;
    }
  }
  if (buttons.empty() || buttons.size() > 5 || texts > 4) return false;
  auto centred = [](const drelk::zone::generic::Item* b) {
    return b->window.rect.horz_align == 2 && b->window.rect.vert_align == 2;
  };
  // Centred buttons are accepted at once, without a look at how far apart they are.
  if (std::all_of(buttons.begin(), buttons.end(), centred)) return true;
  // Otherwise the box around all the buttons must stay under 480 by 200. Coordinates with
  // different alignments have different origins and cannot be compared, so a mix is refused first.
  const auto& first = buttons.front()->window.rect;
  float x0 = first.x, y0 = first.y, x1 = first.x + first.w, y1 = first.y + first.h;
  for (const auto* b : buttons) {
    const auto& r = b->window.rect;
    if (r.horz_align != first.horz_align || r.vert_align != first.vert_align) return false;
    x0 = std::min(x0, r.x);
    y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.x + r.w);
    y1 = std::max(y1, r.y + r.h);
  }
  return x1 - x0 < 480 && y1 - y0 < 200;
}

std::size_t popup_message_lines(std::string_view message) {
  if (base::trim_ascii(message).empty()) return 0;
  // An estimate from the byte count, not from measured text: 45 bytes give 1, 46 give 2, and 200
  // would give 5 but are held at 4.
  return std::min<std::size_t>(message.size() / 46 + 1, 4);
}

float popup_panel_height(std::size_t buttons, std::size_t fields, std::size_t m) {
  // Example with 2 buttons, 1 field and 2 lines: the head is 44 + 76 + 30 = 150, the rows take 3 *
  // 58 = 174, and with 30 below the panel is 354 high.
  const float head = m > 0 ? 44 + 38 * static_cast<float>(m) + 30 : 44;
  return static_cast<float>(buttons + fields) * 58 + head + 30;
}

Menu next_popup_build(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                      const Menu& popup) {
  using drelk::zone::generic::Item;
  std::string message;
  // The leave popup gets a fixed question, and its own texts are not read at all.
  if (base::iequals(popup.window.name, "popup_leavegame")) {
    message = std::string(leave_question(core.in_campaign, core.in_hub));
  } else {
    for (const Item& item : popup.items) {
      if (item.item_type == kEditField || next_popup_button(item) || (item.text.empty() && item.text_exp.empty()))
        continue;
      const std::string label = menu_item_text_expr(core, stats, content, item);
      if (label.empty()) continue;
      if (!message.empty()) message += ' ';
      message += label;
    }
  }
  // Points into `popup`, not into the copy made below, so clearing the copy's items leaves these
  // valid. Buttons come first, so an index under `buttons` means a button and the rest are fields.
  std::vector<const Item*> rows;
  for (const Item& item : popup.items)
    if (next_popup_button(item)) rows.push_back(&item);
  const std::size_t buttons = rows.size();
  for (const Item& item : popup.items)
    if (item.item_type == kEditField) rows.push_back(&item);
  const std::size_t lines = popup_message_lines(message);
  const float panel = popup_panel_height(buttons, rows.size() - buttons, lines);
  // Top of the first row: panel top, 44 of margin, then the message block if there is one. The
  // painter's `C` must give the same value.
  const float first = 540 - panel / 2 + 44 + (lines > 0 ? 38 * static_cast<float>(lines) + 30 : 0);

  Menu out = popup;
  out.window.name = "next_popup|" + popup.window.name;
  out.items.clear();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Item row = *rows[i];
    std::string label = menu_item_text_expr(core, stats, content, row);
    // Trailing colons go before the trim, so "No ::" ends as "No".
    if (i < buttons) {
      while (label.ends_with(':')) label.pop_back();
      label = std::string(base::trim_ascii(label));
    } else {
      const std::string renamed = "popup_" + std::to_string(i);
      // Works on the already changed script, so with several fields each rename builds on the one
      // before.
      if (!row.window.name.empty()) out.on_open = setfocus_renamed(out.on_open, row.window.name, renamed);
      row.window.name = renamed;
    }
    row.text = std::move(label);
    // The label is resolved by now, and the painter reads `text` alone.
    row.text_exp.clear();
    // Drawn with the fields above the buttons (a name is typed, then
    // confirmed), so each row is placed where it is drawn and clicked.
    const std::size_t fields = rows.size() - buttons;
    // With 2 buttons and 1 field, the field (i = 2) gets place 0 and the buttons get places 1 and
    // 2.
    const std::size_t place = i < buttons ? fields + i : i - buttons;
    const auto rect = next_item_rect({620, first + 58 * static_cast<float>(place), 680, 52});
    // A fresh window drops the base item's other window settings, while the action, dvar and
    // scripts stay on the item. The name has to be moved out before the old window is overwritten.
    drelk::zone::generic::Window window;
    window.name = std::move(row.window.name);
    window.rect = rect;
    window.dynamic_flags = 4;
    row.window = std::move(window);
    row.text_scale = 0;
    out.items.push_back(std::move(row));
  }
  // Added even when the message is empty. The painter finds it by name, not by position.
  Item text;
  text.window.name = "popup_message";
  text.text = std::move(message);
  out.items.push_back(std::move(text));
  return out;
}

void draw_next_popup(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                     const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list) {
  if (!entry.menu || !entry.menu->window.name.starts_with("next_popup|")) return;
  const auto& items = entry.menu->items;
  std::string message;
  std::vector<std::size_t> fields, buttons;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string& name = items[i].window.name;
    if (name == "popup_message") message = items[i].text;
    else if (items[i].item_type == kEditField) fields.push_back(i);
    else if (items[i].item_type == 1) buttons.push_back(i);
  }
  NextCanvas c = next_canvas(core, stats, content, list, width, height);
  next_draw_solid(c, next_visible_area(c), {0.00784314f, 0.0117647f, 0.0117647f, 0.82f});
  const std::size_t m = popup_message_lines(message);
  const float H = popup_panel_height(buttons.size(), fields.size(), m);
  const float T = 540 - H / 2;
  next_draw_frame_panel(c, {580, T, 760, H}, 70, 1);
  next_draw_solid(c, {580, T, 760, 4}, kAccent);
  next_draw_wrapped_text(c, 620, T + 44, 680, kMessage, message, kText, 1.15f);
  const float C = T + 44 + (m > 0 ? 38 * static_cast<float>(m) + 30 : 0);
  // This is an index into the menu's items, so it is compared with `i` and not with the row
  // counters `f` and `j`.
  const std::optional<std::size_t> focused = next_focused_index(core, entry);
  const bool editing_here = core.edit_menu && *core.edit_menu == entry.name;
  // The edit fields, then the buttons under them.
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const std::size_t i = fields[f];
    const float y = C + 58 * static_cast<float>(f);
    const float k = next_draw_text(c, 620, y + 14, kField, items[i].text, kMuted, Align::Left);
    const bool editing = editing_here && core.edit_item == i;
    // The box starts 20 after the label and gives up the label's width, so its right end stays at
    // 1300, level with the rows below.
    const NextRect box{620 + k + 20, y + 4, 660 - k, 44};
    next_draw_solid(c, box, {0, 0, 0, 0.5f});
    const Colour edge = editing || focused == i ? kAccent : Colour{1, 1, 1, 0.2f};
    next_draw_solid(c, {box.x, y + 4, box.w, 1}, edge);
    next_draw_solid(c, {box.x, y + 47, box.w, 1}, edge);
    // The side edges start below the top line and stop above the bottom one, so the translucent
    // corners are not painted twice.
    next_draw_solid(c, {box.x, y + 5, 1, 42}, edge);
    next_draw_solid(c, {box.x + box.w - 1, y + 5, 1, 42}, edge);
    std::string value = dvar_get(core, items[i].dvar);
    // Text the dialog opened with stands selected: the first key typed replaces it.
    if (editing && entry.edit_selected && !value.empty())
      next_draw_solid(c, {620 + k + 30, y + 10, next_text_size(c, kField, value) + 8, 32},
                      {kAccent[0], kAccent[1], kAccent[2], 0.35f});
    // The cursor shows for 400 ms and hides for 400 ms. It is added to the local copy after the
    // selection was measured, so neither the setting nor the highlight includes it.
    if (editing && (next_now_ms(core) / 400) % 2 == 0) value += "_";
    next_draw_text(c, 620 + k + 34, y + 14, kField, value, kText, Align::Left);
  }
  for (std::size_t j = 0; j < buttons.size(); ++j) {
    const std::size_t i = buttons[j];
    // The same rectangle that the build gave this button: its place counts the fields above it.
    next_draw_list_row(c, {620, C + 58 * static_cast<float>(fields.size() + j), 680, 52}, items[i].text, focused == i,
                       std::nullopt);
  }
  const Prompt prompts[] = {{0, "Select"}, {1, "Cancel"}};
  next_draw_button_prompt(c, 1340, T + H + 40, prompts);
}

}  // namespace ui::frontend
