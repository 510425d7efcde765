/*
 * Builds menu items and draws text in the look of the challenges menu. Text passes from font
 * choice to measuring, fitting and placing, with sizes in virtual units turned into pixels by the
 * UI scale and widths also squeezed into panel space. The cloned buttons, frame and page are
 * copied from "menu_challenges" by position or by matching fields, so they depend on the order of
 * that menu's items. When the template or the fonts are absent, the operations return empty
 * results or draw nothing.
 */
#include "game/ui/camos/panel_kit.hpp"

#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/challenge_items.hpp"
#include "game/ui/camos/menu_clone.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/menu.hpp"

namespace ui::camos {
namespace {

using drelk::zone::generic::EditField;
using drelk::zone::generic::ExprString;

// Template coordinates are matched within half a unit, since exact float equality would be too
// strict.
bool near(float a, float b) { return std::fabs(a - b) <= 0.5f; }

// The text's width in panel units at a size, with its font; none without fonts.
struct Measured {
  PanelFont font;
  float width_px = 0;
};
std::optional<Measured> measure(const assets::ContentHandle& content, float ui_scale, float size,
                                std::string_view text) {
  auto font = classic_panel_font(content, ui_scale, size);
  if (!font) return std::nullopt;
  // The width is in screen pixels, as the font's scale already includes the UI scale; callers
  // convert it to panel units.
  return Measured{*font, draw::text_measure_utf8(content->fonts[font->index], text, font->scale)};
}

}  // namespace

// Panel x from -440 to 260 maps to -386 to 224, so 700 units become 610.
float classic_panel_x(float x) { return (x + 440) * kPanelSqueeze - 386; }

std::optional<PanelFont> classic_panel_font(const assets::ContentHandle& content, float ui_scale, float size) {
  const auto& fonts = content->fonts;
  if (fonts.empty()) return std::nullopt;
  const float px = size * ui_scale;
  const std::uint64_t index = draw::ui_font_for_scale(content, 0, px);
  // An index outside the loaded fonts falls back to the first one, and the same test is repeated
  // in the result so that index and scale describe the same font.
  const auto& font = fonts[index < fonts.size() ? index : 0];
  // Size 14.4 at UI scale 1.5 is 21.6 pixels; a font 24 pixels high would get scale 0.9. A font
  // without a height gets scale 0 instead of a division by zero.
  return PanelFont{index < fonts.size() ? index : 0, font.pixel_height > 0 ? px / float(font.pixel_height) : 0.0f};
}

void classic_panel_draw_text(PanelCanvas& c, float x, float y, float size, std::string_view text,
                             const draw::Colour& colour) {
  const auto font = classic_panel_font(c.content, c.placement.scale, size);
  if (!font) return;
  // An empty rectangle is placed to turn a single point into screen pixels; only its x and y are
  // used.
  const draw::PlacedRect at = draw::ui_place_rect(c.placement, classic_panel_x(x), y, 0, 0, 3, 1);
  draw::draw_list_push(c.out, draw::Text{std::string(text), font->index, colour, at.x, at.y, font->scale,
                                         c.placement.scale});
}

std::string classic_panel_fit_text(const assets::ContentHandle& content, float ui_scale, float size, float max_width,
                                   std::string_view text) {
  const auto m = measure(content, ui_scale, size, text);
  // Converts panel units to pixels, to compare with the measured width: 100 units at UI scale 1
  // allow about 87.1 pixels.
  const float limit = max_width * kPanelSqueeze * ui_scale;
  // Without fonts there is nothing to measure with, so the text comes back whole.
  if (!m || m->width_px <= limit) return std::string(text);
  const auto& font = content->fonts[m->font.index];
  // Every shortened candidate is measured with the font and scale of the full text, so the result
  // is fitted for the font it will be drawn with.
  return base::fit_with_ellipsis(text, [&](std::string_view t) { return draw::text_measure_utf8(font, t, m->font.scale) <= limit; });
}

void classic_panel_draw_text_fit(PanelCanvas& c, float x, float y, float size, float max_width, std::string_view text,
                                 const draw::Colour& colour) {
  classic_panel_draw_text(c, x, y, size, classic_panel_fit_text(c.content, c.placement.scale, size, max_width, text),
                          colour);
}

float classic_panel_text_width(const assets::ContentHandle& content, float ui_scale, float size,
                               std::string_view text) {
  const auto m = measure(content, ui_scale, size, text);
  // Undoes the two factors of the fitting limit: 87.142855 pixels at UI scale 1 are 100 panel
  // units. A UI scale of 0 gives 0 and avoids the division.
  return m && ui_scale > 0 ? m->width_px / ui_scale / kPanelSqueeze : 0.0f;
}

void classic_panel_draw_title(PanelCanvas& c, std::string_view text) {
  if (!measure(c.content, c.placement.scale, 18, text)) return;
  const float width = classic_panel_text_width(c.content, c.placement.scale, 18, text);
  // The text starts half its width left of the centre: a title 100 units wide starts at -280.
  classic_panel_draw_text(c, -230 - width / 2, 47, 18, text, {1, 1, 1, 0.9f});
}

// The three lists run in parallel: entry i of each belongs to label i, so they must keep the same
// length and order.
Multi choice_item_data(std::span<const std::string> labels) {
  Multi m;
  m.dvar_list.assign(labels.begin(), labels.end());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    m.dvar_str.push_back(std::to_string(i));
    m.dvar_value.push_back(static_cast<float>(i));
  }
  m.str_def = true;
  return m;
}

std::vector<Item> clone_challenges_button(const UiContent& content, const Rect& target, std::int32_t id,
                                          std::string_view label, std::string_view command, bool selected) {
  const auto menu = ui_menu_find(content, "menu_challenges");
  if (!menu) return {};
  const auto& items = menu->items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& r = items[i].window.rect;
    // The template button is recognised by its type, place and size, not by name; the first item
    // that fits is used.
    if (items[i].item_type != 1 || !near(r.y, 34) || !near(r.w, 220) || r.horz_align != 1 || r.vert_align != 0)
      continue;
    // The button's four decorations stand directly before it, so a match too near the front ends
    // the search with no button.
    if (i < 4) return {};
    // The side strip keeps the template's proportion of 5.5 to a height of 22, so a target 44 high
    // gets a strip of 11.
    ChallengeButtonContext context{target, target.h * 5.5f / 22, id, selected, std::string(label),
                                   std::string(command), menu.get()};
    std::vector<Item> out;
    // Keeps the template's order, which leaves the clickable item last, at index 4.
    for (std::size_t k = i - 4; k <= i; ++k) out.push_back(challenge_button_item(items[k], context));
    return out;
  }
  return {};
}

std::vector<Item> clone_challenges_frame(const UiContent& content, const Rect& target) {
  const auto menu = ui_menu_find(content, "menu_challenges");
  // The frame is taken by fixed index up to 146, so the menu needs at least 147 items.
  if (!menu || menu->items.size() < 147) return {};
  // The last two values are scale factors from the template frame of 278 by 358: a target 556 wide
  // gives 2 across.
  const ChallengeFrameContext context{target.x, target.y, target.horz_align, target.vert_align, target.w / 278,
                                      target.h / 358};
  std::vector<Item> out;
  for (std::size_t k = 137; k <= 146; ++k) out.push_back(challenge_frame_item(menu->items[k], context));
  return out;
}

Item classic_button_item(float x, float y, float width, float height, std::string_view command) {
  Item item;
  item.item_type = 1;
  // Only x and width are squeezed; y and height pass through as given.
  item.window.rect = {classic_panel_x(x), y, width * kPanelSqueeze, height, 3, 1};
  item.window.fore_color = {1, 1, 1, 0.9f};
  item.window.dynamic_flags = 4;
  item.text_align_x = 8;
  item.text_align_y = -2;
  item.text_scale = 0.375f;
  item.text_style = 3;
  item.action = fmt::format("uiScript {} ;", command);
  return item;
}

Item classic_identity_edit_field(float x, float width, std::string_view setting, std::int32_t max_chars) {
  // Takes the button's place and text style, then changes what makes it an edit field. The command
  // given here is dropped again when the action is cleared below, so a click does not apply the
  // identity; accepting the field does.
  Item item = classic_button_item(x, 224, width, 30, "combatApplyIdentity");
  item.item_type = 4;
  item.window.name = std::string(setting);
  item.dvar = std::string(setting);
  item.action.clear();
  item.on_accept = "uiScript combatApplyIdentity ;";
  EditField field;
  field.max_chars = max_chars;
  item.type_data = field;
  item.window.style = 1;
  item.window.border = 1;
  item.window.border_size = 0.5f;
  item.window.back_color = {0.1f, 0.1f, 0.1f, 0.35f};
  item.window.border_color = {0.9f, 0.9f, 0.95f, 0.3f};
  return item;
}

void combat_page_buttons(const assets::ContentHandle& content, Menu& menu, std::uint64_t count,
                         std::uint64_t page_size) {
  if (count <= page_size) return;
  // At 22 units high, the first button ends at 392 and leaves a gap of 2 before the second.
  for (auto [label, command, y, id] : {std::tuple{"Previous", "combatPage -1", 370.0f, 30},
                                       std::tuple{"Next", "combatPage 1", 394.0f, 31}})
    for (Item& item : clone_challenges_button(*content, {0, y, 220, 22, 1, 1}, id, label, command, false))
      menu.items.push_back(std::move(item));
}

std::set<std::uint8_t> item_columns_by_x(std::span<const float> xs) {
  std::set<std::uint8_t> out;
  // The limits belong to the higher column: 169.9 gives 0, 170 gives 1 and 360 gives 3. The code 2
  // is not produced, and the set drops repeats.
  for (float x : xs) out.insert(x < 170 ? 0 : x < 360 ? 1 : 3);
  return out;
}

Menu build_challenges_style_page(const UiContent& content, std::string_view name, std::string_view title,
                                 std::string_view back_command) {
  Menu page;
  // The loaded menu is shared, so all changes below are made on a copy.
  if (auto menu = ui_menu_find(content, "menu_challenges")) page = menu_def_clone(*menu);
  page.window.name = std::string(name);
  page.on_open.clear();
  page.on_close.clear();
  page.key_handlers.clear();
  page.visible_exp.clear();
  page.full_screen = true;
  // One script serves both Escape and the back items, so the two ways out do the same thing.
  const std::string back = fmt::format("\"play\" \"mouse_click\" ; \"uiScript\" {} ;", back_command);
  page.on_esc = back;
  for (Item& item : page.items) {
    // Title items are found by the localization key in their text expression, ignoring case,
    // before that expression is replaced.
    const bool titled = std::any_of(item.text_exp.begin(), item.text_exp.end(), [](const auto& e) {
      const auto* s = std::get_if<ExprString>(&e);
      return s && base::iequals(s->value, "@MENU_RANK_AND_CHALLENGES_CAP");
    });
    if (titled) {
      // The plain text is emptied so that the title comes from the expression alone.
      item.text.clear();
      item.text_exp = {ExprString{std::string(title)}};
    }
    if (base::iequals(item.window.name, "back")) item.action = back;
  }
  return page;
}

}  // namespace ui::camos
