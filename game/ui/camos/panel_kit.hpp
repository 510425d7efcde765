#pragma once
// The classic screens' kit for dressing menus in the look of the base game's
// challenges menu: a side panel with its own 700-unit-wide space (texts drawn
// there with the menus' fonts), buttons and the panel frame cloned from
// "menu_challenges", plain classic buttons and edit fields, multiple-choice
// data, page buttons, the challenge-style base page, and item columns by x.
//
// Panel space: x' = (x + 440) * 0.87142855 - 386 and w' = w * 0.87142855 in
// the menu's virtual units, aligned right and top (3, 1); y and heights kept.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/generic/menu.hpp"
#include "game/ui/draw/placement.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/record_set.hpp"

namespace ui::camos {

using drelk::zone::generic::Item;
using drelk::zone::generic::Multi;
using drelk::zone::generic::Rect;

inline constexpr float kPanelSqueeze = 0.87142855f;  // 610 / 700
float classic_panel_x(float x);

// What the kit's text operations draw into.
struct PanelCanvas {
  const assets::ContentHandle& content;
  const draw::ScreenPlacement& placement;
  std::vector<draw::DrawCommand>& out;
};

// The font for a text of `size` virtual units: pixel size p = size * UI scale;
// "fonts/smallFont" up to 12, "fonts/normalFont" up to 20, "fonts/bigFont" up
// to 34, else "fonts/extraBigFont" (the first loaded font when it is missing).
// None without fonts; `scale` is p over the font's pixel height.
struct PanelFont {
  std::uint64_t index = 0;
  float scale = 0;
};
std::optional<PanelFont> classic_panel_font(const assets::ContentHandle& content, float ui_scale, float size);

void classic_panel_draw_text(PanelCanvas& c, float x, float y, float size, std::string_view text,
                             const draw::Colour& colour);
// Shortened by whole characters with "..." until it fits `max_width` panel units.
void classic_panel_draw_text_fit(PanelCanvas& c, float x, float y, float size, float max_width, std::string_view text,
                                 const draw::Colour& colour);
// The text as fitted, without drawing it (what the fitted draw shows).
std::string classic_panel_fit_text(const assets::ContentHandle& content, float ui_scale, float size, float max_width,
                                   std::string_view text);
// The text's width in panel units (0 without fonts).
float classic_panel_text_width(const assets::ContentHandle& content, float ui_scale, float size, std::string_view text);
// Size 18 at y 47, centred on panel x = -230, in (1, 1, 1, 0.9).
void classic_panel_draw_title(PanelCanvas& c, std::string_view text);

// Labels kept, values "0", "1", ... (as text and as numbers), compared as text.
Multi choice_item_data(std::span<const std::string> labels);

// The five items of a challenge-style button, named "combat_row_<id>", whose
// action runs `"uiScript" <command>`; none without a fitting template.
std::vector<Item> clone_challenges_button(const UiContent& content, const Rect& target, std::int32_t id,
                                          std::string_view label, std::string_view command, bool selected);
// The ten items of the challenge panel frame scaled into `target`; none without the template.
std::vector<Item> clone_challenges_frame(const UiContent& content, const Rect& target);

// A plain button in panel space with the action `uiScript <command> ;`.
Item classic_button_item(float x, float y, float width, float height, std::string_view command);
// An edit field at panel (x, 224) on a setting, running combatApplyIdentity on Enter.
Item classic_identity_edit_field(float x, float width, std::string_view setting, std::int32_t max_chars);
// "Previous" and "Next" (ids 30, 31) when the entries do not fit one page.
void combat_page_buttons(const assets::ContentHandle& content, Menu& menu, std::uint64_t count,
                         std::uint64_t page_size);
// Column codes of item x positions: 0 below 170, 1 below 360, else 3.
std::set<std::uint8_t> item_columns_by_x(std::span<const float> xs);

// A copy of "menu_challenges" (an empty menu when it is not loaded) renamed
// `name`: no open, close or key scripts, full screen, its title items showing
// `title`, and Escape and every item named "back" running `"uiScript" <back>`.
Menu build_challenges_style_page(const UiContent& content, std::string_view name, std::string_view title,
                                 std::string_view back_command);

}  // namespace ui::camos
