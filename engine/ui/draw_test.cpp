// The overlay data model: ordering, batching, texture coordinates, rotation
// and the slice helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/draw.hpp"

namespace eng {
namespace {

// The remaining fields keep their defaults: white tint, no source, no clip, no rotation.
UiQuad quad(glm::vec2 pos, glm::vec2 size, std::uint32_t image = 0, std::uint8_t layer = 0) {
  UiQuad q;
  q.position = pos;
  q.size = size;
  q.image = render::ImageId{image};
  q.layer = layer;
  return q;
}

void expect_near(glm::vec2 a, glm::vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
}

// Of the five quads one has no width, leaving four with six vertices each. Each quad's x equals
// its place in the list, so the positions below tell which quad was drawn when.
TEST(Overlay, LayersDrawInOrderAndNeighboursShareABatch) {
  const UiQuad quads[] = {quad({0, 0}, {1, 1}, 1, 1), quad({1, 0}, {1, 1}, 1, 0), quad({2, 0}, {1, 1}, 1, 0),
                          quad({3, 0}, {1, 1}, 2, 0), quad({4, 0}, {0, 1}, 2, 0)};
  render::Overlay o;
  append_overlay_quads(o, quads, 0.5f);
  ASSERT_EQ(o.vertices.size(), 4u * 6);
  // Layer 0 in list order, then layer 1; the empty quad is dropped.
  EXPECT_EQ(o.vertices[0].position.x, 1);
  EXPECT_EQ(o.vertices[6].position.x, 2);
  EXPECT_EQ(o.vertices[12].position.x, 3);
  EXPECT_EQ(o.vertices[18].position.x, 0);
  ASSERT_EQ(o.batches.size(), 3u);
  // The quads at x 1 and 2 share image 1 and merge into 12 vertices.
  EXPECT_EQ(o.batches[0].vertex_count, 12u);
  EXPECT_EQ(o.batches[1].texture, render::ImageId{2});
  // The layer 1 quad uses image 1 again but gets its own batch, because image 2 was drawn in
  // between.
  EXPECT_EQ(o.batches[2].texture, render::ImageId{1});
  EXPECT_FLOAT_EQ(o.vertices[0].color.a, 0.5f);
}

// In a 100 by 50 image the source gives u from 0.1 to 0.6 and v from 0.1 to 0.9; flip_x swaps the
// two u values.
TEST(Overlay, SourceRectangleAndFlipsGiveTextureCoordinates) {
  UiQuad q = quad({0, 0}, {10, 10}, 1);
  q.image_size = {100, 50};
  q.source = glm::vec4(10, 5, 60, 45);
  q.flip_x = true;
  render::Overlay o;
  append_overlay_quads(o, std::span(&q, 1));
  // Corners clockwise from the top-left: 0 1 2 then 0 2 3.
  expect_near(o.vertices[0].uv, {0.6f, 0.1f});
  expect_near(o.vertices[1].uv, {0.1f, 0.1f});
  expect_near(o.vertices[2].uv, {0.1f, 0.9f});
  q.flip_x = false;
  q.flip_y = true;
  // Appending adds to what is there, so the overlay is emptied to make vertex 0 belong to the
  // second call.
  o = {};
  append_overlay_quads(o, std::span(&q, 1));
  expect_near(o.vertices[0].uv, {0.1f, 0.9f});
}

// The centre is (10, 5), and a quarter turn makes the 20 by 10 quad cover x 5 to 15 and y -5 to
// 15.
TEST(Overlay, RotationTurnsClockwiseAboutTheCentre) {
  UiQuad q = quad({0, 0}, {20, 10});
  q.rotation = 3.14159265f / 2;
  const auto c = quad_corners(q);
  // The top-left corner turns to the top-right of the turned rectangle.
  expect_near(c[0], {15, -5});
  expect_near(c[1], {15, 15});
  expect_near(c[2], {5, 15});
  expect_near(c[3], {5, -5});
}

// The two quads differ only in their clip, so the clip alone must cause the second batch.
TEST(Overlay, ClipBecomesAScissorAndSplitsBatches) {
  UiQuad a = quad({0, 0}, {4, 4}, 1), b = a;
  b.clip = glm::vec4(0.5f, 1, 10.2f, 3);
  const UiQuad quads[] = {a, b};
  render::Overlay o;
  append_overlay_quads(o, quads);
  ASSERT_EQ(o.batches.size(), 2u);
  EXPECT_FALSE(o.batches[0].scissor.has_value());
  // The right edge is 0.5 + 10.2 = 10.7, rounded up to 11, while the left edge is rounded down to
  // 0.
  EXPECT_EQ(o.batches[1].scissor, glm::ivec4(0, 1, 11, 3));
}

TEST(Slices, NineSliceKeepsCornersAndStretchesTheRest) {
  UiQuad base = quad({100, 100}, {200, 60}, 1);
  base.image_size = {569, 256};
  std::vector<UiQuad> out;
  // No source is set, so the borders are cut from the whole 569 by 256 image. Half the quad is 100
  // by 30, which leaves the corner width at 40 but lowers its height to 30.
  push_nine_slice(out, base, glm::vec4(84), glm::vec4(40));
  // The corners shrink to half the height, so the middle row has no height and is left out.
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0].position, glm::vec2(100, 100));
  EXPECT_EQ(out[0].size, glm::vec2(40, 30));
  EXPECT_EQ(*out[0].source, glm::vec4(0, 0, 84, 84));
  EXPECT_EQ(out[1].position, glm::vec2(140, 100));
  EXPECT_EQ(out[1].size, glm::vec2(120, 30));
  EXPECT_EQ(*out[1].source, glm::vec4(84, 0, 569 - 84, 84));
  // With two rows of three left, index 5 is the bottom right corner, at 100 + 200 - 40 = 260 and
  // 100 + 60 - 30 = 130.
  EXPECT_EQ(out[5].position, glm::vec2(260, 130));
  EXPECT_EQ(*out[5].source, glm::vec4(569 - 84, 256 - 84, 569, 256));
  out.clear();
  // At 200 high the corners keep their 40 and the middle gets 200 - 80 = 120 each way.
  base.size = {200, 200};
  push_nine_slice(out, base, glm::vec4(84), glm::vec4(40));
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(out[4].position, glm::vec2(140, 140));
  EXPECT_EQ(out[4].size, glm::vec2(120, 120));
}

TEST(Slices, NegativeSizesDrawNothing) {
  UiQuad base = quad({10, 10}, {-50, -20}, 1);
  base.image_size = {64, 64};
  std::vector<UiQuad> out;
  // The caps clamp to 0, so the whole negative extent falls to the middle column and row.
  push_nine_slice(out, base, glm::vec4(8), glm::vec4(8));
  for (const UiQuad& q : out) EXPECT_TRUE(q.size.x <= 0 || q.size.y <= 0) << "no piece has an area";
}

TEST(Slices, ThreeSliceCapsKeepScaleButNeverExceedHalfTheWidth) {
  UiQuad base = quad({0, 0}, {300, 57}, 1);
  base.image_size = {396, 57};
  std::vector<UiQuad> out;
  // The quad is as high as its source, so the scale is 1 and the middle gets 300 - 30 - 80 = 190.
  push_three_slice(out, base, 30, 80);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].size, glm::vec2(30, 57));
  EXPECT_EQ(out[1].position.x, 30);
  EXPECT_EQ(out[1].size.x, 190);
  EXPECT_EQ(*out[1].source, glm::vec4(30, 0, 316, 57));
  EXPECT_EQ(out[2].position.x, 220);
  out.clear();
  // Twice the source height doubles the caps, and both are then cut to half of the width, 30.
  base.size = {60, 114};  // caps would be 60 and 160 wide
  push_three_slice(out, base, 30, 80);
  ASSERT_EQ(out.size(), 2u);  // no middle
  EXPECT_EQ(out[0].size.x, 30);
  // With the middle left out, index 1 is the right cap.
  EXPECT_EQ(out[1].position.x, 30);
  EXPECT_EQ(out[1].size.x, 30);
}

}  // namespace
}  // namespace eng
