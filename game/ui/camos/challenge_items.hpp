#pragma once
// Item surgery on copies of the base game's menus: the highlight number of a
// visibility expression, the two transforms that give template items the
// challenge-page look (a button and the panel frame), and the attachment
// popup rebuilt with a confirming "Accept" row under its option column.
//
// A highlight test is the five tokens [op58, "ui_highlight", op1, op12, N]:
// the menu's local integer ui_highlight equals N.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "drelk/generic/menu.hpp"

namespace ui::camos {

using drelk::zone::generic::Expression;
using drelk::zone::generic::Item;
using drelk::zone::generic::Menu;
using drelk::zone::generic::Rect;

inline constexpr std::uint32_t kDecorationFlag = 0x100000;  // never hovered, focused or clicked

// Sets N to n in every highlight test of the list.
void expr_set_highlight_index(Expression& tokens, std::int32_t n);

struct ChallengeButtonContext {
  Rect target;
  float side = 0;  // width of the strip along the right edge
  std::int32_t highlight = 0;
  bool selected = false;
  std::string text, argument;  // the button's caption and its uiScript argument
  const Menu* template_menu = nullptr;
};
Item challenge_button_item(const Item& item, const ChallengeButtonContext& context);

struct ChallengeFrameContext {
  float x = 0, y = 0;
  std::uint8_t horz_align = 0, vert_align = 0;
  float sx = 1, sy = 1;
};
Item challenge_frame_item(const Item& item, const ChallengeFrameContext& context);

// The popup with one more row: a button "@MENU_ACCEPT" under the last row of
// the option column that opens and closes what choosing an attachment does;
// none when the template has no "none" row, fewer than two row heights in
// its column, or no attachment other than "gl" and "none".
std::optional<Menu> build_attachment_popup_menu(const Menu& popup);

}  // namespace ui::camos
