#pragma once
// The pictures the program carries under fixed names: the modern start
// screens' emblem and background and the front end's "next:" table
// (backgrounds, previews, cursors, panels, pad button glyphs). Each is a PNG
// file; the artwork is drawn by the program once and kept encoded. The
// program's own menus take the drawn pixels instead of decoding the file.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "game/textures/textures.hpp"

namespace ui::assets {

// The PNG bytes of a built-in picture (a lookup key: lower-cased), or none.
std::optional<std::span<const std::uint8_t>> builtin_picture_png(std::string_view key);

// The names of the front-end table, without their "next:" prefix, in order.
std::span<const std::string_view> frontend_picture_names();

// A built-in picture drawn straight into an sRGB picture with the default
// sampler (the pixels its PNG decodes to, without encoding it), or none.
std::optional<textures::CpuImage> builtin_picture_image(std::string_view key);

// 8-bit RGBA rows from the top as an sRGB picture with the default sampler.
textures::CpuImage srgb_picture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba);

// PNG bytes decoded into an sRGB picture with the default sampler; none
// when they do not decode.
std::optional<textures::CpuImage> decode_builtin_picture(std::span<const std::uint8_t> png);

}  // namespace ui::assets
