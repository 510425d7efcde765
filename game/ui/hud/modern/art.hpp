#pragma once
// The pictures the sprite-sheet HUD carries inside the program, painted by
// the program itself: the elements sheet and the number glyph sheet (each
// sprite inside its manifest rectangle, its content inside the rectangle
// shrunk by 6 pixels) and the 256-pixel equipment ("oh:") and kill-streak
// ("ks:") icons. Charcoal and gunmetal plates with thin desert-tan borders,
// olive accents and warm-ivory glyphs.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ui::hud::modern {

struct HudPicture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // 8-bit RGBA rows from the top, straight alpha
};

// The keys of the pictures, compared exactly: "hudm:elements", "hudm:glyphs",
// then the eight "oh:" and the five "ks:" icons.
std::span<const std::string_view> hud_embedded_image_keys();
bool hud_embedded_image_known(std::string_view key);
// The picture of a key, painted anew (the PNG bytes of hud_embedded_image
// decode to these pixels); none for any other key.
std::optional<HudPicture> hud_embedded_picture(std::string_view key);

}  // namespace ui::hud::modern
