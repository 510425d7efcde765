#pragma once
// Test fixtures of the classic screens: the shared camo table emptied, a small "menu_challenges" template
// (a title item, "back", one challenge row of four decorations and its
// button, then fillers up to the ten frame items at 137 to 146), fonts of
// known widths, and a UI state holding them.
#include <memory>
#include <string>

#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::camos::testing_support {

using drelk::zone::generic::ExprString;
using drelk::zone::generic::Font;
using drelk::zone::generic::Glyph;
using drelk::zone::generic::Item;
using drelk::zone::generic::Menu;

inline Item template_item(float x, float y, float w, float h, std::int32_t type = 0) {
  Item i;
  i.item_type = type;
  i.window.rect = {x, y, w, h, 1, 0};
  return i;
}

inline Menu challenges_template() {
  Menu m;
  m.window.name = "menu_challenges";
  m.disable_color = {0.5f, 0.5f, 0.5f, 1};
  Item title = template_item(0, 10, 200, 20);
  title.text_exp = {ExprString{"@MENU_RANK_AND_CHALLENGES_CAP"}};
  m.items.push_back(title);
  Item back = template_item(20, 420, 160, 36, 1);
  back.window.name = "BACK";
  back.action = "close menu_challenges";
  m.items.push_back(back);
  // The row: background, highlight (reacts to ui_highlight), a strip at x 250, a bar at x 150.
  m.items.push_back(template_item(0, 34, 220, 22));
  Item glow = template_item(0, 34, 220, 22);
  glow.visible_exp = {drelk::zone::generic::ExprOp{58}, ExprString{"ui_highlight"}, drelk::zone::generic::ExprOp{1},
                      drelk::zone::generic::ExprOp{12}, drelk::zone::generic::ExprInt{1}};
  m.items.push_back(glow);
  m.items.push_back(template_item(250, 34, 10, 22));
  m.items.push_back(template_item(150, 34, 60, 22));
  Item button = template_item(0, 34, 220, 22, 1);
  button.window.name = "challenge_1";
  button.on_accept = "x";
  button.dvar = "y";
  m.items.push_back(button);
  while (m.items.size() < 137) m.items.push_back(template_item(0, 0, 0, 0));
  for (int k = 0; k < 10; ++k) m.items.push_back(template_item(-354 + 10.0f * k, 34 + 20.0f * k, 278, 358));
  return m;
}

// Every printable glyph advances 8 pixels; the fonts are named by size class.
inline Font fixed_font(const char* name, std::int32_t pixel_height) {
  Font font;
  font.name = name;
  font.pixel_height = pixel_height;
  for (char32_t c = 32; c < 127; ++c) {
    Glyph g;
    g.letter = static_cast<std::uint16_t>(c);
    g.dx = 8;
    g.pixel_width = 8;
    g.pixel_height = 12;
    font.glyphs.push_back(g);
  }
  return font;
}

inline UiRecords screens_state(bool with_template = true) {
  auto content = std::make_shared<UiContent>();
  content->fonts.push_back(fixed_font("fonts/smallFont", 10));
  content->fonts.push_back(fixed_font("fonts/normalFont", 16));
  content->fonts.push_back(fixed_font("fonts/bigFont", 24));
  if (with_template) content->menus["menu_challenges"] = std::make_shared<Menu>(challenges_template());
  return ui_records_new(content, {}, {});
}

}  // namespace ui::camos::testing_support
