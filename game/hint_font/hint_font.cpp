/*
 * Picks the hint font, falling back to a default FontId, and builds the font file's path without
 * checking that the file exists.
 */
#include "game/hint_font/hint_font.hpp"

namespace hint_font {

eng::TextFont hint_text_font(const eng::World& world, float size) {
  const auto* hint = world.try_resource<HintFont>();
  return eng::TextFont{hint && hint->font ? *hint->font : eng::FontId{}, size};
}

std::optional<std::filesystem::path> hint_font_path(const std::optional<std::string>& windir) {
  if (!windir || windir->empty()) return std::nullopt;
  return std::filesystem::path(*windir) / "Fonts" / "bahnschrift.ttf";
}

}  // namespace hint_font
