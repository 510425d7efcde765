/*
 * Makes items for new screens out of copies of items in loaded menus. Buttons and frames are
 * refitted to a target place, and an attachment popup gains a row for accepting the choice. What
 * ties a row together is its highlight number: the button's focus script puts it in ui_highlight
 * and the visibility tests of the row's other parts compare with it, so both must be given the
 * same number.
 */
#include "game/ui/camos/challenge_items.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/camos/menu_clone.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/script.hpp"
#include "game/ui/stats.hpp"

namespace ui::camos {
namespace {

using drelk::zone::generic::ExprInt;
using drelk::zone::generic::ExprOp;
using drelk::zone::generic::ExprString;

bool near(float a, float b) { return std::fabs(a - b) <= 0.5f; }

// The window of five tokens at i is a highlight test.
bool highlight_test_at(const Expression& t, std::size_t i) {
  // The bound is tested first, so subspan stays inside, and i + 5 avoids the unsigned wrap of
  // size() - 5 on a short expression.
  return i + 5 <= t.size() &&
         ui::expr::menu_action_ui_highlight(std::span<const drelk::zone::generic::ExprEntry>(t).subspan(i, 5));
}

bool mentions_highlight(const Expression& t) {
  return std::any_of(t.begin(), t.end(), [](const auto& e) {
    const auto* s = std::get_if<ExprString>(&e);
    return s && base::iequals(s->value, "ui_highlight");
  });
}

}  // namespace

void expr_set_highlight_index(Expression& tokens, std::int32_t n) {
  for (std::size_t i = 0; i + 5 <= tokens.size(); ++i)
    if (highlight_test_at(tokens, i)) std::get<ExprInt>(tokens[i + 4]).value = n;
}

Item challenge_button_item(const Item& source, const ChallengeButtonContext& c) {
  Item item = menu_item_copy(source);
  const bool reacts = mentions_highlight(source.visible_exp);
  auto& r = item.window.rect;
  r.y = c.target.y;
  r.h = c.target.h;
  r.horz_align = c.target.horz_align;
  r.vert_align = c.target.vert_align;
  const bool button = item.item_type == 1;
  if (button) {
    r.x = c.target.x;
    r.w = c.target.w;
  } else if (source.window.rect.x > 200) {
    // With a target from 0 to 220 and a side of 30, the right part covers 190 to 220 and the left
    // part 0 to 190, so they meet without overlap.
    r.x = c.target.x + c.target.w - c.side;
    r.w = c.side;
  } else {
    r.x = c.target.x;
    r.w = std::max(c.target.w - c.side, 0.0f);
  }
  item.window.name.clear();
  item.mouse_enter_text.clear();
  item.mouse_exit_text.clear();
  item.mouse_enter.clear();
  item.mouse_exit.clear();
  item.on_accept.clear();
  item.leave_focus.clear();
  item.dvar.clear();
  item.dvar_test.clear();
  item.enable_dvar.clear();
  item.rect_x_exp.clear();
  item.rect_y_exp.clear();
  item.rect_w_exp.clear();
  item.rect_h_exp.clear();
  item.forecolor_a_exp.clear();
  item.window.owner_draw = 0;
  item.window.owner_draw_flags = 0;
  item.window.dynamic_flags = 4;
  item.visible_exp.clear();
  // Parts that followed the highlight in the source follow the new number; on a selected row the
  // expression stays empty, so they no longer depend on focus.
  if (reacts && !c.selected)
    item.visible_exp = {ExprOp{16}, ExprOp{58}, ExprString{"ui_highlight"}, ExprOp{1}, ExprOp{12}, ExprInt{c.highlight}};
  if (button) {
    item.window.name = fmt::format("combat_row_{}", c.highlight);
    item.text = c.text;
    item.text_exp.clear();
    // The argument goes in unquoted, so "ccamoSlot 2" becomes a command word and its parameter.
    item.action = fmt::format("\"play\" \"mouse_click\" ; \"uiScript\" {} ;", c.argument);
    item.on_focus = fmt::format(
        "\"play\" \"mouse_over\" ; \"setLocalVarInt\" \"ui_highlight\" {} ; \"setLocalVarString\" \"ui_choicegroup\" \"\" ;",
        c.highlight);
    item.type_data = std::monostate{};
    // Without a template menu the source's colour stays, even on a selected row.
    if (c.selected && c.template_menu) item.window.fore_color = c.template_menu->disable_color;
  } else {
    item.window.static_flags |= kDecorationFlag;
  }
  return item;
}

Item challenge_frame_item(const Item& source, const ChallengeFrameContext& c) {
  Item item = menu_item_copy(source);
  auto& r = item.window.rect;
  // Source positions are taken relative to (-354, 34) and scaled: with c.x = -386 and c.sx = 0.5,
  // a source x of -254 is 100 in and lands at -336.
  r.x = c.x + (source.window.rect.x + 354) * c.sx;
  r.y = c.y + (source.window.rect.y - 34) * c.sy;
  r.w = source.window.rect.w * c.sx;
  r.h = source.window.rect.h * c.sy;
  r.horz_align = c.horz_align;
  r.vert_align = c.vert_align;
  item.window.owner_draw = 0;
  item.window.owner_draw_flags = 0;
  item.window.static_flags |= kDecorationFlag;
  item.window.dynamic_flags = 4;
  item.visible_exp.clear();
  item.rect_x_exp.clear();
  item.rect_y_exp.clear();
  item.rect_w_exp.clear();
  item.rect_h_exp.clear();
  return item;
}

std::optional<Menu> build_attachment_popup_menu(const Menu& popup) {
  struct Row {
    std::string attachment;
    std::size_t index;
    float y;
  };
  std::vector<Row> rows;
  for (std::size_t i = 0; i < popup.items.size(); ++i) {
    const Item& item = popup.items[i];
    if (item.item_type != 1) continue;
    if (auto choice = stat_set_using_table(item.action)) rows.push_back({choice->second, i, item.window.rect.y});
  }
  const auto none = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.attachment == "none"; });
  if (none == rows.end()) return std::nullopt;
  const Item& none_item = popup.items[none->index];
  const float column = none_item.window.rect.x;
  std::vector<float> ys;
  for (const Item& item : popup.items)
    if (item.item_type == 1 && near(item.window.rect.x, column)) ys.push_back(item.window.rect.y);
  // An item placed at NaN is no row (and `<` cannot order it).
  std::erase_if(ys, [](float y) { return std::isnan(y); });
  std::sort(ys.begin(), ys.end());
  std::vector<float> distinct;
  // Buttons within half a unit are one row: 40, 40.3, 64 gives 40, 64. Sorting first makes it
  // enough to compare with the last one kept.
  for (float y : ys)
    if (distinct.empty() || !near(y, distinct.back())) distinct.push_back(y);
  if (distinct.size() < 2) return std::nullopt;
  float pitch = distinct[1] - distinct[0];
  // The smallest gap counts, so a wider break does not stretch the spacing: rows at 40, 64 and 112
  // give 24, and the new row goes to 136.
  for (std::size_t i = 2; i < distinct.size(); ++i) pitch = std::min(pitch, distinct[i] - distinct[i - 1]);
  const float last = distinct.back();

  const auto model =
      std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.attachment != "gl" && r.attachment != "none"; });
  if (model == rows.end()) return std::nullopt;
  // The confirming row opens and closes the same menus as choosing an attachment.
  std::string action = "\"play\" \"mouse_click\" ; ";
  const auto tokens = menu_script_tokenize(popup.items[model->index].action);
  // Only open and close with their targets are carried over, in order; the model's stat setting is
  // left behind, so accepting does not choose the model's attachment.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const auto* word = std::get_if<ScriptText>(&tokens[i]);
    const auto* target = std::get_if<ScriptText>(&tokens[i + 1]);
    if (!word || !target || !(base::iequals(word->text, "open") || base::iequals(word->text, "close"))) continue;
    action += fmt::format("\"{}\" \"{}\" ; ", word->text, target->text);
  }

  std::int32_t highest = 0;
  bool any = false;
  for (const Item& item : popup.items)
    for (std::size_t i = 0; i + 5 <= item.visible_exp.size(); ++i)
      if (highlight_test_at(item.visible_exp, i)) {
        const std::int32_t n = std::get<ExprInt>(item.visible_exp[i + 4]).value;
        highest = any ? std::max(highest, n) : n;
        any = true;
      }
  // A number above those in use keeps the new row from lighting with an old one: highest 7 gives
  // 8, and no test at all gives 1.
  const std::int32_t o = any ? highest + 1 : 1;

  Menu out = menu_def_clone(popup);
  const float none_y = none_item.window.rect.y;
  // Reads popup while adding to out, so the loop's range is not changed. Items of other columns at
  // the same height are copied too.
  for (const Item& item : popup.items) {
    if (!near(item.window.rect.y, none_y)) continue;
    Item row = menu_item_copy(item);
    row.window.rect.y = last + pitch;
    expr_set_highlight_index(row.visible_exp, o);
    if (!row.text_exp.empty()) row.text_exp = {ExprOp{16}, ExprString{"@MENU_ACCEPT"}};
    if (row.item_type == 1) {
      row.action = action;
      row.on_focus = fmt::format(
          "\"play\" \"mouse_submenu_over\" ; \"setLocalVarInt\" \"ui_highlight\" {} ; \"setLocalVarString\" "
          "\"ui_choicegroup\" \"popmenu\" ; \"setdvar\" \"ui_attachment_highlighted\" \"\" ; ",
          o);
    }
    out.items.push_back(std::move(row));
  }
  return out;
}

}  // namespace ui::camos
