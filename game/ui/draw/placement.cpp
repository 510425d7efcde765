/*
 * Maps the menus' virtual coordinates to window pixels: a placement is worked out from a size, and
 * each rectangle is then placed through it, one axis at a time.
 */
#include "game/ui/draw/placement.hpp"

namespace ui::draw {

ScreenPlacement screen_placement(float window_width, float window_height) {
  ScreenPlacement p;
  p.width = window_width;
  p.height = window_height;
  p.scale = window_height / 480.0f;
  // Negative in a window narrower than 4:3: 480x480 gives scale 1 and offset -80, so the centred
  // area overhangs both sides.
  p.x_offset = (window_width - 640.0f * p.scale) / 2.0f;
  return p;
}

PlacedRect ui_place_rect(const ScreenPlacement& p, float x, float y, float w, float h, std::uint8_t horz,
                         std::uint8_t vert) {
  const float s = p.scale;
  PlacedRect r;
  switch (horz) {
    case 1: r.x = x * s; r.w = w * s; break;
    case 2: case 7: r.x = p.width / 2 + x * s; r.w = w * s; break;
    case 3: r.x = p.width + x * s; r.w = w * s; break;
    case 4: case 6: r.x = x * p.width / 640.0f; r.w = w * p.width / 640.0f; break;
    case 5: r.x = x; r.w = w; break;
    default: r.x = x * s + p.x_offset; r.w = w * s; break;
  }
  switch (vert) {
    case 2: case 7: r.y = p.height / 2 + y * s; r.h = h * s; break;
    case 3: r.y = p.height + y * s; r.h = h * s; break;
    case 4: case 6: r.y = y * p.height / 480.0f; r.h = h * p.height / 480.0f; break;
    case 5: r.y = y; r.h = h; break;
    // No vertical offset is needed: the scale comes from the height, so 480 units fill it exactly.
    default: r.y = y * s; r.h = h * s; break;  // 0, 1 and 8 up: from the top edge
  }
  return r;
}

void draw_list_push(std::vector<DrawCommand>& commands, DrawCommand command) { commands.push_back(std::move(command)); }

}  // namespace ui::draw
