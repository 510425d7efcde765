#pragma once
// Text with the menus' bitmap fonts: width of a text (colour codes "^0".."^9"
// take no room, a missing glyph advances 0.3 of the font's height), words
// wrapped to a width, the font for an item's font number or pixel size, and
// one line drawn at a virtual-screen point.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/draw/placement.hpp"

namespace ui::draw {

using drelk::zone::generic::Font;

float text_measure_utf8(const Font& font, std::string_view text, float scale);
std::vector<std::string> ui_wrap_words(const Font& font, std::string_view text, float max_width, float scale);
// The font's name chosen by a pixel size alone.
std::string_view font_name_for_size(float size);
std::uint64_t ui_font_for_scale(const assets::ContentHandle& content, std::int32_t font_enum, float size);

struct PanelTextContext {
  const assets::ContentHandle& content;
  const ScreenPlacement& placement;
  std::vector<DrawCommand>& commands;
  std::uint8_t horz_align = 0;
};
// Draws one line anchored left (0), centred (1) or right (2 and up); returns
// its width in virtual units (0 and nothing drawn without fonts).
float ui_panel_text(PanelTextContext& ctx, float x, float y, std::uint8_t anchor, float text_scale,
                    std::string_view text, const Colour& colour);

}  // namespace ui::draw
