// Lines for one frame: the shapes' segments and their mesh, and a box
// outline drawn offscreen.
#include "engine/render/lines.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/offscreen_app_test_support.hpp"

namespace eng {
namespace {

TEST(Gizmos, ShapesAsSegments) {
  struct Case {
    const char* what;
    void (*draw)(Gizmos&);
    std::size_t segments;
  };
  const Case cases[] = {
      {"box", [](Gizmos& g) { g.box({0, 0, 0}, glm::quat(1, 0, 0, 0), {1, 2, 3}, {1, 1, 1, 1}); }, 12},
      {"circle", [](Gizmos& g) { g.circle({0, 0, 0}, glm::quat(1, 0, 0, 0), 1, 32, {1, 1, 1, 1}); }, 32},
      {"sphere", [](Gizmos& g) { g.sphere({0, 0, 0}, 1, 32, {1, 1, 1, 1}); }, 96},
      {"cross", [](Gizmos& g) { g.cross({0, 0, 0}, glm::quat(1, 0, 0, 0), 0.3f, {1, 1, 1, 1}); }, 3},
      {"arrow", [](Gizmos& g) { g.arrow({0, 0, 0}, {0, 0, -1}, 0.1f, {1, 1, 1, 1}); }, 5},
      {"flat arrow", [](Gizmos& g) { g.arrow({0, 0, 0}, {0, 0, 0}, 0.1f, {1, 1, 1, 1}); }, 1},
  };
  for (const Case& c : cases) {
    Gizmos g;
    c.draw(g);
    EXPECT_EQ(g.segments.size(), c.segments) << c.what;
  }
  // The box's corners are the centre plus or minus the turned half size.
  Gizmos g;
  const glm::quat turn = glm::angleAxis(1.5707964f, glm::vec3(0, 1, 0));
  g.box({1, 0, 0}, turn, {2, 1, 0.5f}, {1, 0, 0, 1});
  float max_x = -1e9f, max_z = -1e9f;
  for (const LineSegment& s : g.segments)
    for (glm::vec3 p : {s.a, s.b}) max_x = std::max(max_x, p.x), max_z = std::max(max_z, p.z);
  EXPECT_NEAR(max_x, 1.25f, 1e-5f);  // the 0.5 depth now lies along x
  EXPECT_NEAR(max_z, 1.0f, 1e-5f);   // the 2 m width along z
  // Points of a circle lie at its radius in the plane square to the turned +z.
  Gizmos c;
  c.circle({0, 1, 0}, glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0)), 2.0f, 8, {1, 1, 1, 1});
  for (const LineSegment& s : c.segments) {
    EXPECT_NEAR(s.a.y, 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(s.a - glm::vec3(0, 1, 0)), 2.0f, 1e-5f);
  }
}

TEST(Gizmos, MeshOfSegments) {
  const LineSegment segs[] = {{{0, 0, 0}, {1, 0, 0}, {1, 0, 0, 1}}, {{0, 0, 0}, {0, 0, 0}, {1, 1, 1, 1}}};
  const Mesh m = line_mesh(segs, 0.1f);
  // The empty segment gives nothing; the other two quads of four corners.
  ASSERT_EQ(m.positions.size(), 8u);
  EXPECT_EQ(m.index_count(), 12u);
  EXPECT_TRUE(m.validate());
  for (const glm::vec4& c : m.colors) EXPECT_EQ(c, glm::vec4(1, 0, 0, 1));
  for (const glm::vec3& p : m.positions) {
    EXPECT_TRUE(p.x == 0.0f || p.x == 1.0f);
    EXPECT_NEAR(std::hypot(p.y, p.z), 0.05f, 1e-6f);
  }
}

void draw_test_box(World& w) {
  auto& g = w.resource_mut<Gizmos>();
  g.width = 0.08f;
  g.box({0, 0, -3}, glm::quat(1, 0, 0, 0), {1, 1, 1}, {1, 0, 0, 1});
}

// A box outline 3 m ahead: its edges are drawn, its middle stays clear.
TEST(GizmosRender, BoxOutline) {
  constexpr std::uint32_t kW = 64, kH = 64;
  render::test::OffscreenApp off(kW, kH);
  off.app.add_plugin<GizmoPlugin>();
  off.camera();
  off.app.add_systems(Update, draw_test_box);
  auto img = off.frame(4);
  ASSERT_TRUE(img);
  EXPECT_EQ(off.rgb(*img, kW / 2, kH / 2), glm::ivec3(0, 0, 0));
  int red = 0, left = 0, right = 0;
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) {
      const glm::ivec3 c = off.rgb(*img, x, y);
      if (c.r > 100 && c.g < 60) {
        ++red;
        (x < kW / 2 ? left : right) += 1;
      }
    }
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
  EXPECT_LT(red, static_cast<int>(kW * kH / 4)) << "an outline, not a filled box";
  EXPECT_EQ(off.validation_errors(), 0u);
}

}  // namespace
}  // namespace eng
