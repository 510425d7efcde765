#pragma once
// The white shapes the front end tints: "next:ramp" (alpha rising along a
// 2.2 power curve), "next:solid", "next:tri" (opaque below the rising
// diagonal), "next:disc" and "next:glow" (a Gaussian spot). Only the alpha
// carries the shape.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::frontend {

struct KitTexture {
  std::string name;
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows from the top
};

// The five textures in the order ramp, solid, tri, disc, glow.
std::vector<KitTexture> build_next_kit_textures();
// One of them by its name; none for any other name.
std::optional<KitTexture> next_kit_texture(std::string_view name);

}  // namespace ui::frontend
