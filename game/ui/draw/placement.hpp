#pragma once
// The menus' 640x480 virtual screen placed in the window: scale = height /
// 480, the 640-wide area centred; each axis of a rectangle carries an
// alignment code choosing its origin (centred area, window edge, centre,
// far edge, stretched, or already window pixels). And the frame's draw
// commands in window pixels, as producers append them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ui::draw {

struct ScreenPlacement {
  float width = 640, height = 480, scale = 1, x_offset = 0;
};
ScreenPlacement screen_placement(float window_width, float window_height);

struct PlacedRect {
  float x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PlacedRect&, const PlacedRect&) = default;
};
PlacedRect ui_place_rect(const ScreenPlacement& p, float x, float y, float w, float h, std::uint8_t horz,
                         std::uint8_t vert);

using Colour = std::array<float, 4>;  // sRGB red, green, blue, straight alpha

struct Fill {
  Colour colour{};
  float x = 0, y = 0, w = 0, h = 0;
};
struct Image {
  std::string image;
  float x = 0, y = 0, w = 0, h = 0;
  Colour colour{};
};
struct Text {
  std::string text;
  std::uint64_t font = 0;
  Colour colour{};
  float x = 0, y = 0, scale = 1, shadow = 0;
  // One letter of a text drawn letter by letter, whose TextBox came before it.
  bool letter = false;
};
// Where a text drawn letter by letter stands as a whole (y its top); draws
// nothing, it only goes into the frame's record of shown texts.
struct TextBox {
  std::string text;
  float x = 0, y = 0, w = 0, h = 0;
};
struct HudImage {
  std::string image;
  float x = 0, y = 0, w = 0, h = 0;
  Colour colour{};
  std::uint32_t has_tex = 0;
  float s0 = 0, t0 = 0, s1 = 1, t1 = 1, rotation = 0;
  std::uint8_t layer = 1;
  bool flag = true;  // the HUD's own mark: clear on its backdrops, which lie in the lower layer
};
struct Preview {
  std::string spec, fallback;
  float x = 0, y = 0, w = 0, h = 0;
  std::uint64_t camo = 0;
  std::optional<std::int32_t> slot;
};
// A rectangle drawn with a UI material: its fragment shader (an embedded
// path), its uniform block and its texture, an image looked up by name.
struct MaterialQuad {
  std::string shader;
  std::vector<std::uint8_t> uniforms;
  std::string texture;
  float x = 0, y = 0, w = 0, h = 0;
  Colour colour{1, 1, 1, 1};
  std::uint8_t layer = 1;
};
using DrawCommand = std::variant<Fill, Image, Text, HudImage, Preview, MaterialQuad, TextBox>;

void draw_list_push(std::vector<DrawCommand>& commands, DrawCommand command);

}  // namespace ui::draw
