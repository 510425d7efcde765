#pragma once
// The font of the hint lines and the spectator's boxes, loaded once at
// start-up from the Windows folder's fonts when there is one; the HUD's hint
// overlay and the spectator's boxes use it.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/world.hpp"
#include "engine/ui/node.hpp"

namespace hint_font {

// Resource: the hint font, empty (or absent) until the start-up load finds
// the font file; while empty the engine's default font serves.
struct HintFont {
  std::optional<eng::FontId> font;
};
// The TextFont of hint lines and the spectator's boxes: the hint font when set.
eng::TextFont hint_text_font(const eng::World& world, float size);
// Where the hint font is read from: the Windows folder's "Fonts/bahnschrift.ttf"
// when WINDIR is set and not empty; none elsewhere.
std::optional<std::filesystem::path> hint_font_path(const std::optional<std::string>& windir);

}  // namespace hint_font
