#include <gtest/gtest.h>

#include "game/fx/runtime.hpp"

namespace fx {
namespace {

// A flat ribbon: one strip from -1 to 1 across, texture across 0 to 1.
FxState trail_state(std::int32_t scroll_ms, float repeat) {
  FxState s;
  drelk::fx::ElemDef e;
  e.kind = drelk::fx::ElemKind::Trail;
  drelk::fx::TrailDef t;
  t.verts = {{{-1, 0}, {0, 0}, 0.0f}, {{1, 0}, {0, 0}, 1.0f}};
  t.inds = {0, 1, 1};  // the odd last index is ignored
  t.scroll_time_msec = scroll_ms;
  t.repeat_dist = repeat;
  e.trail = t;
  FxDef d;
  d.elems = {e};
  d.visuals = {{VisualMaterial{0}}};
  s.defs = {d};
  s.camera = {true, {0, 0, 10}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}};
  return s;
}

std::map<std::pair<std::uint32_t, std::uint16_t>, TrailGroup> one_group(std::vector<TrailPoint> points) {
  return {{{0, 0}, TrailGroup{0, 0, batch_key(0, 0, 0), std::move(points)}}};
}

TrailPoint point(double ms, glm::vec3 at, float alpha = 1.0f) { return {{1, 1, 1, alpha}, ms, at, 2.0f}; }

TEST(FxTrails, RibbonsThroughThePointsInTimeOrder) {
  FxState s = trail_state(0, 10);
  // Out of order: drawn 0 -> 1 -> 2 along x, 10 inches a segment.
  build_trails(s, one_group({point(2, {20 * kInch, 0, 0}), point(0, {0, 0, 0}), point(1, {10 * kInch, 0, 0})}));
  const auto& quads = s.frame_batches.at(batch_key(0, 0, 0));
  ASSERT_EQ(quads.size(), 2u);
  // Side axis: +x cross up is +z, scaled by the size (2 inches) and the vertex places -1 and 1.
  EXPECT_NEAR(glm::distance(quads[0].corners[0], glm::vec3(0, 0, -2 * kInch)), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::distance(quads[0].corners[1], glm::vec3(0, 0, 2 * kInch)), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::distance(quads[0].corners[2], glm::vec3(10 * kInch, 0, 2 * kInch)), 0.0f, 1e-6f);
  EXPECT_NEAR(quads[0].uvs[2].y, 1.0f, 1e-6f);  // 10 inches of a 10-inch repeat
  EXPECT_NEAR(quads[1].uvs[0].y, 1.0f, 1e-6f);
  EXPECT_NEAR(quads[1].uvs[2].y, 2.0f, 1e-6f);
  EXPECT_EQ(quads[0].uvs[1].x, 1.0f);
}

TEST(FxTrails, EdgeCases) {
  struct Case {
    const char* what;
    std::int32_t scroll;
    float repeat;
    double now;
    std::vector<TrailPoint> points;
    std::size_t quads;
    float first_v;  // texture coordinate along the ribbon at the first emitted quad's start
  } cases[] = {
      {"one point", 0, 10, 0, {point(0, {0, 0, 0})}, 0, 0},
      {"two points at one place", 0, 10, 0, {point(0, {0, 0, 0}), point(1, {0, 0, 0})}, 0, 0},
      {"an invisible segment still advances", 0, 10, 0,
       {point(0, {0, 0, 0}, 0), point(1, {10 * kInch, 0, 0}, 0), point(2, {20 * kInch, 0, 0})}, 1, 1.0f},
      {"a coincident pair does not advance", 0, 10, 0,
       {point(0, {0, 0, 0}), point(1, {0, 0, 0}), point(2, {10 * kInch, 0, 0})}, 1, 0.0f},
      {"scrolling half way", 1000, 10, 2500, {point(0, {0, 0, 0}), point(1, {10 * kInch, 0, 0})}, 1, 0.5f},
      {"a repeat of 0 counts as 1 inch", 0, 0, 0,
       {point(0, {0, 0, 0}), point(1, {3 * kInch, 0, 0}), point(2, {4 * kInch, 0, 0})}, 2, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FxState s = trail_state(c.scroll, c.repeat);
    s.now_ms = c.now;
    build_trails(s, one_group(c.points));
    const auto it = s.frame_batches.find(batch_key(0, 0, 0));
    const std::size_t n = it == s.frame_batches.end() ? 0 : it->second.size();
    ASSERT_EQ(n, c.quads);
    if (n) {
      EXPECT_NEAR(it->second[0].uvs[0].y, c.first_v, 1e-5f);
    }
  }
  // A vertical ribbon takes the camera's right axis as its side.
  FxState s = trail_state(0, 10);
  build_trails(s, one_group({point(0, {0, 0, 0}), point(1, {0, 1, 0})}));
  const auto& q = s.frame_batches.at(batch_key(0, 0, 0));
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NEAR(glm::distance(q[0].corners[0], glm::vec3(-2 * kInch, 0, 0)), 0.0f, 1e-6f);
}

}  // namespace
}  // namespace fx
