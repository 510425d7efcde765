#pragma once
// Pictures the program draws for the menus and the HUD instead of reading
// them: reticle tiles and glows, hit markers, minimap icons and the diamond
// camo swatch, each 8-bit sRGB RGBA, rows from the top.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "game/textures/textures.hpp"

namespace ui::assets {

struct GeneratedImage {
  textures::CpuImage image;
  bool cacheable = true;  // false: built anew on every request
};

// The generated picture a lookup key names; none when the key names none
// (or names one with numbers that do not read).
std::optional<GeneratedImage> generated_ui_image(std::string_view key);
// True for keys of the generator families (also when their numbers do not
// read): such misses are not remembered and go no further.
bool is_generated_name(std::string_view key);

// A reticle code: optional "+", decimal digits, at most 65535.
std::optional<std::uint16_t> parse_reticle_code(std::string_view text);

float reticle_shape_value(std::uint32_t shape, float x, float y, float w);
std::vector<std::uint8_t> reticle_tile_pixels(std::uint16_t code);  // 128 x 128
std::vector<std::uint8_t> reticle_glow_pixels(std::uint16_t code);  // 256 x 256
std::vector<std::uint8_t> hitmarker_pixels(float length, float thickness, float gap, float outline, float taper);
std::vector<std::uint8_t> minimap_icon_pixels(std::string_view style, float strength, float size);
std::vector<std::uint8_t> diamond_camo_pixels();  // 128 x 128

}  // namespace ui::assets
