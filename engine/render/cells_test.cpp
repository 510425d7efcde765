/*
 * Runs the portal culling on small hand-built layouts, with no renderer involved. One helper lays
 * out rooms and another turns an eye and a look-at point into frustum planes. A third chains the
 * steps a sphere goes through: the plain view test, the cells its box overlaps, then the flood
 * through portals from the eye's cell. The tests compare that answer, and the per-cell results
 * behind it, with what the geometry allows.
 */
#include "engine/render/cells.hpp"

#include <string>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace eng::render {
namespace {

// Four rooms 4 m high: A, B and C in a row along x joined by doorways
// (z 4..6, up to 3 m) at x = 10 and x = 20, and D beside A (z 10..20)
// with no opening. A also names a cell that does not exist.
VisibilityCells rooms() {
  VisibilityCells v;
  // One polygon serves both sides of a doorway, since the flood turns the portal's plane away from
  // the eye whatever the winding.
  const auto door = [](float x) {
    return std::vector<glm::vec3>{{x, 0, 4}, {x, 0, 6}, {x, 3, 6}, {x, 3, 4}};
  };
  // Index 99 is past the end of the list, so the flood has to skip that portal before using it as
  // an index.
  v.cells.push_back({{0, 0, 0}, {10, 4, 10}, {{1, door(10)}, {99, door(10)}}});
  v.cells.push_back({{10, 0, 0}, {20, 4, 10}, {{0, door(10)}, {2, door(20)}}});
  v.cells.push_back({{20, 0, 0}, {30, 4, 10}, {{1, door(20)}}});
  v.cells.push_back({{0, 0, 10}, {10, 4, 20}, {}});
  return v;
}

Frustum view(glm::vec3 eye, glm::vec3 at) {
  const glm::mat4 proj = glm::perspectiveRH_ZO(1.2f, 1.0f, 0.1f, 200.0f);
  return frustum_planes(proj * glm::lookAt(eye, at, glm::vec3(0, 1, 0)));
}

bool seen(const VisibilityCells& cells, glm::vec3 eye, glm::vec3 at, glm::vec3 center, float radius) {
  const Frustum f = view(eye, at);
  // This test has to come first: a sphere touching no cell counts as seen by the cells, so only
  // the view can reject it.
  if (sphere_outside(f, center, radius)) return false;
  std::vector<std::uint32_t> touched;
  cells_touched(cells, center, radius, touched);
  return see_cells(cells, f, eye).sees(touched, center, radius);
}

TEST(CellCulling, WhatACameraSeesThroughThePortals) {
  const VisibilityCells cells = rooms();
  struct Case {
    const char* what;
    glm::vec3 eye, at, center;
    float radius;
    bool seen;
  };
  // Seen from (2, 1.5, 5), the first door's edge at z 4 limits the view to z = 5 - 13/8 = 3.375 at
  // x 15, so a sphere reaching only z 1.5 is hidden. Through the second door the view reaches z =
  // 5 + 23/18, about 6.28, at x 25, short of the sphere starting at z 8.5. An eye at x 10 lies in
  // both A and B; their volumes are equal, so the first, A, is taken, and the door in the eye's
  // plane passes the view on unnarrowed.
  const Case cases[] = {
      {"in A, through the door into B", {2, 1.5f, 5}, {30, 1.5f, 5}, {15, 1.5f, 5}, 0.5f, true},
      {"in A, B's corner beside the door", {2, 1.5f, 5}, {30, 1.5f, 5}, {15, 1.5f, 1}, 0.5f, false},
      {"in A, through both doors into C", {2, 1.5f, 5}, {30, 1.5f, 5}, {25, 1.5f, 5}, 0.5f, true},
      {"in A, C seen past the second door's frame", {2, 1.5f, 5}, {30, 1.5f, 5}, {25, 1.5f, 9}, 0.5f, false},
      {"in A, the closed room D in view", {5, 1.5f, 2}, {5, 1.5f, 20}, {5, 1.5f, 15}, 0.5f, false},
      {"in A, a box reaching from A into D", {5, 1.5f, 2}, {5, 1.5f, 20}, {5, 1.5f, 10}, 1.0f, true},
      {"in A, a box above every room", {2, 1.5f, 5}, {15, 10, 5}, {15, 10, 5}, 0.5f, true},
      {"outside every room, B's corner", {-5, 1.5f, 5}, {30, 1.5f, 5}, {15, 1.5f, 1}, 0.5f, true},
      {"outside every room, D", {5, 1.5f, -5}, {5, 1.5f, 20}, {5, 1.5f, 15}, 0.5f, true},
      {"standing in the doorway, B's corner", {10, 1.5f, 5}, {30, 1.5f, 5}, {15, 1.5f, 3}, 0.5f, true},
      {"standing in the doorway, C through the far door", {10, 1.5f, 5}, {30, 1.5f, 5}, {25, 1.5f, 5}, 0.5f, true},
      {"in B, back through the door into A", {15, 1.5f, 5}, {-10, 1.5f, 5}, {5, 1.5f, 5}, 0.5f, true},
      {"in B, D past A's wall", {18, 1.5f, 8}, {5, 1.5f, 15}, {5, 1.5f, 15}, 0.5f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(seen(cells, c.eye, c.at, c.center, c.radius), c.seen) << c.what;
}

TEST(CellCulling, CellsSeenAndTheCellOfAPoint) {
  const VisibilityCells cells = rooms();
  EXPECT_EQ(cell_at(cells, {5, 1, 5}), 0);
  EXPECT_EQ(cell_at(cells, {25, 1, 5}), 2);
  EXPECT_EQ(cell_at(cells, {5, 1, 15}), 3);
  EXPECT_EQ(cell_at(cells, {5, 9, 5}), -1);
  // A cell inside another is the one a point in both is in.
  VisibilityCells nested = cells;
  // Its volume is 8 against A's 400, so index 4 wins although A comes first in the list.
  nested.cells.push_back({{2, 0, 2}, {4, 2, 4}, {}});
  EXPECT_EQ(cell_at(nested, {3, 1, 3}), 4);

  const CellVisibility v = see_cells(cells, view({2, 1.5f, 5}, {30, 1.5f, 5}), {2, 1.5f, 5});
  ASSERT_TRUE(v.active());
  EXPECT_TRUE(v.cell_seen(0));
  EXPECT_TRUE(v.cell_seen(1));
  EXPECT_TRUE(v.cell_seen(2));
  EXPECT_FALSE(v.cell_seen(3));
  // An index past the last cell must read as not seen rather than run off the offsets.
  EXPECT_FALSE(v.cell_seen(99));
  EXPECT_FALSE(see_cells(cells, view({5, 9, 5}, {30, 1.5f, 5}), {5, 9, 5}).active());
}

TEST(CellCulling, RingsOfPortalsEndAndBadPortalsAreSkipped) {
  // Eight cells in a ring along x, each open to both neighbours through
  // its whole end wall, plus portals with too few points or no area.
  VisibilityCells ring;
  const int n = 8;
  for (int i = 0; i < n; ++i) {
    const float x0 = float(i) * 10, x1 = x0 + 10;
    const auto wall = [](float x) {
      return std::vector<glm::vec3>{{x, 0, 0}, {x, 0, 10}, {x, 4, 10}, {x, 4, 0}};
    };
    VisibilityCell c{{x0, 0, 0}, {x1, 4, 10}, {}};
    c.portals.push_back({std::uint32_t((i + 1) % n), wall(x1)});
    // Adding n before the modulo keeps cell 0's neighbour at 7 instead of going negative.
    c.portals.push_back({std::uint32_t((i + n - 1) % n), wall(x0)});
    c.portals.push_back({std::uint32_t((i + 2) % n), {{x0, 0, 0}, {x0, 1, 0}}});
    // Three equal points pass the point count but give a zero normal, which must be dropped before
    // it is normalized.
    c.portals.push_back({std::uint32_t((i + 3) % n), {{x0, 0, 0}, {x0, 0, 0}, {x0, 0, 0}}});
    ring.cells.push_back(c);
  }
  const CellVisibility v = see_cells(ring, view({5, 2, 5}, {100, 2, 5}), {5, 2, 5});
  ASSERT_TRUE(v.active());
  // Cell 7 lies seven portals from the eye, within kMaxPortalDepth; its portal on to cell 0 is not
  // followed because cell 0 is already on the path.
  for (int i = 0; i < n; ++i) EXPECT_TRUE(v.cell_seen(std::uint32_t(i))) << i;
  std::vector<std::uint32_t> touched;
  cells_touched(ring, {45, 2, 5}, 0.5f, touched);
  EXPECT_EQ(touched, std::vector<std::uint32_t>{4});
  EXPECT_TRUE(v.sees(touched, {45, 2, 5}, 0.5f));
}

}  // namespace
}  // namespace eng::render
