#pragma once
// Pictures the program paints itself (HUD sprite sheets and icons, pad button
// sheets): shapes given by signed distances, painted with one pixel of
// anti-aliasing onto a float RGBA canvas, and a small alphabet of stroked
// capitals, digits and signs.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace textures {

// Premultiplied while painting; rgba8() gives straight alpha.
struct PaintCanvas {
  std::uint32_t width = 0, height = 0;
  std::vector<glm::vec4> px;
  PaintCanvas(std::uint32_t w, std::uint32_t h);
  // 8-bit RGBA rows from the top: each straight channel clamped to 0..1, times 255, rounded.
  std::vector<std::uint8_t> rgba8() const;
};

// Where a shape lands: the pixel centre (column + 0.5, row + 0.5) is the
// shape point (centre - origin) / unit, and only pixels inside the clip box
// [x0, x1) x [y0, y1) are painted.
struct PaintFrame {
  glm::vec2 origin{0, 0};
  float unit = 1;
  std::int32_t x0 = 0, y0 = 0, x1 = 1 << 30, y1 = 1 << 30;
};
// A frame in pixels (unit 1, origin 0) clipped to the rectangle x, y, w, h.
PaintFrame pixel_frame(float x, float y, float w, float h);
// The frame's clip box narrowed to the pixels within `reach` of the bounds
// (left, top, right, bottom) of a pixel frame's shape.
PaintFrame narrowed(PaintFrame frame, glm::vec4 bounds, float reach);

// Signed distance in shape units, negative inside.
using Distance = std::function<float(glm::vec2)>;
// The straight colour and the weight (0..1) of a shape at a point.
using Shade = std::function<glm::vec4(glm::vec2)>;

// Source-over of the colour weighted by the coverage clamp(0.5 - unit x d, 0, 1) x weight.
void paint(PaintCanvas& canvas, const PaintFrame& frame, const Distance& shape, glm::vec3 colour, float weight = 1);
void paint(PaintCanvas& canvas, const PaintFrame& frame, const Distance& shape, const Shade& shade);
// One shape painted as bands, in order, each the shape grown by `grow`
// (shape units): an outline under a face costs one distance per pixel.
struct PaintLayer {
  float grow = 0;
  glm::vec3 colour{1, 1, 1};
  float weight = 1;
};
void paint_layers(PaintCanvas& canvas, const PaintFrame& frame, const Distance& shape,
                  std::span<const PaintLayer> layers);

float sd_disc(glm::vec2 p, glm::vec2 centre, float radius);
// A box of half extents `half` centred on `centre` with corners rounded by `radius`.
float sd_box(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float radius);
// Unsigned distance to the segment a-b.
float sd_segment(glm::vec2 p, glm::vec2 a, glm::vec2 b);
float sd_triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c);
// A closed polygon (either winding).
float sd_polygon(glm::vec2 p, std::span<const glm::vec2> points);

using Polyline = std::vector<glm::vec2>;
// Unsigned distance to the nearest of the lines (a one-point line is a point).
float sd_polylines(glm::vec2 p, std::span<const Polyline> lines);
// The bounds (left, top, right, bottom) of the lines' points.
glm::vec4 polyline_bounds(std::span<const Polyline> lines);
// Points along an elliptic arc from angle a0 to a1 (radians, y down, 0 along +x).
Polyline arc(glm::vec2 centre, glm::vec2 radii, float a0, float a1, int steps = 24);

// The centre lines of a character drawn to fill the box (left, top, right,
// bottom; y down): the digits, A B L R S T X Y, + - . / : and x (a
// multiplication cross); none for any other character.
std::vector<Polyline> stroke_glyph(char c, glm::vec4 box);
// The width of a character's box at a height (its proportion).
float stroke_glyph_width(char c, float height);
// A line of characters `height` high, centred on `centre`, `gap` apart.
std::vector<Polyline> stroke_text(std::string_view text, glm::vec2 centre, float height, float gap);

}  // namespace textures
