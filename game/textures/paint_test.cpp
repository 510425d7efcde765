// The painting kit: one pixel of anti-aliasing at a shape's edge, layers of
// one shape equal to painting them one by one, the clip box, the polygon's
// sign, and the stroked alphabet staying inside the box it is given.
#include "game/textures/paint.hpp"

#include <gtest/gtest.h>

#include <string>

namespace textures {
namespace {

using glm::vec2;

TEST(Paint, EdgesCoverOnePixelAndTheClipHolds) {
  PaintCanvas c(8, 1);
  // A half-plane x < 4 in pixels: full to the left, half on the edge pixel's centre line, none right.
  PaintFrame f;
  f.x1 = 7;
  paint(c, f, [](vec2 p) { return p.x - 3.5f; }, {1, 0, 0});
  EXPECT_FLOAT_EQ(c.px[0].a, 1);
  EXPECT_FLOAT_EQ(c.px[3].a, 0.5f);
  EXPECT_FLOAT_EQ(c.px[4].a, 0);
  // The clip box stops a shape covering everything.
  paint(c, f, [](vec2) { return -1.0f; }, {0, 0, 1}, 0.5f);
  EXPECT_FLOAT_EQ(c.px[6].a, 0.5f);
  EXPECT_FLOAT_EQ(c.px[7].a, 0);
  const auto rgba = c.rgba8();
  EXPECT_EQ(rgba[0], 128);  // red under half-covering blue: (0.5 x 1) / 1
  EXPECT_EQ(rgba[2], 128);
  EXPECT_EQ(rgba[3], 255);
  EXPECT_EQ(rgba[7 * 4 + 3], 0);
}

TEST(Paint, LayersAreTheShapePaintedBandByBand) {
  const Distance ring = [](vec2 p) { return sd_disc(p, {16, 16}, 9); };
  PaintCanvas one(32, 32), many(32, 32);
  const PaintLayer layers[] = {{3, {0, 0, 0}, 0.8f}, {0, {1, 0.5f, 0.25f}, 1}};
  paint_layers(one, PaintFrame{}, ring, layers);
  for (const PaintLayer& l : layers)
    paint(many, PaintFrame{}, [&](vec2 p) { return ring(p) - l.grow; }, l.colour, l.weight);
  for (std::size_t i = 0; i < one.px.size(); ++i)
    for (int k = 0; k < 4; ++k) ASSERT_NEAR(one.px[i][k], many.px[i][k], 1e-6f) << i;
  EXPECT_EQ(narrowed(pixel_frame(0, 0, 32, 32), {10, 12, 20, 14}, 2).x0, 8);
  EXPECT_EQ(narrowed(pixel_frame(0, 0, 32, 32), {10, 12, 40, 14}, 2).x1, 32);
}

TEST(Paint, Distances) {
  const vec2 square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_FLOAT_EQ(sd_polygon({5, 5}, square), -5);
  EXPECT_FLOAT_EQ(sd_polygon({13, 5}, square), 3);
  EXPECT_FLOAT_EQ(sd_box({13, 5}, {5, 5}, {5, 5}, 0), 3);
  EXPECT_FLOAT_EQ(sd_triangle({0, -1}, {-1, 0}, {1, 0}, {0, 2}), 1);
  EXPECT_FLOAT_EQ(sd_segment({3, 4}, {0, 0}, {0, 0}), 5);  // a segment of no length is its point
  const std::vector<Polyline> lines = {{vec2(0, 0)}, {vec2(10, 0), vec2(10, 10)}};
  EXPECT_FLOAT_EQ(sd_polylines({0, 2}, lines), 2);
  EXPECT_FLOAT_EQ(sd_polylines({12, 5}, lines), 2);
}

TEST(Paint, TheStrokedAlphabetFillsItsBox) {
  const glm::vec4 box{10, 20, 40, 70};
  for (char c : std::string("0123456789ABLRSTXY+-./:x")) {
    const auto lines = stroke_glyph(c, box);
    ASSERT_FALSE(lines.empty()) << c;
    const glm::vec4 b = polyline_bounds(lines);
    EXPECT_GE(b.x, box.x - 1e-3f) << c;
    EXPECT_GE(b.y, box.y - 1e-3f) << c;
    EXPECT_LE(b.z, box.z + 1e-3f) << c;
    EXPECT_LE(b.w, box.w + 1e-3f) << c;
  }
  for (char c : std::string("CZaz ?")) EXPECT_TRUE(stroke_glyph(c, box).empty()) << c;
  // A line of text is centred on its point.
  const glm::vec4 b = polyline_bounds(stroke_text("LB", {100, 50}, 20, 4));
  EXPECT_NEAR((b.x + b.z) / 2, 100, 1.5f);
  EXPECT_FLOAT_EQ(b.y, 40);
  EXPECT_FLOAT_EQ(b.w, 60);
}

}  // namespace
}  // namespace textures
