// Probe box fitting against analytic rooms: the ray fans' depths, the
// seventh-of-nine choice, open sides, probes inside walls; the merging of
// close centres.
#include "game/probe_parallax/probe_parallax.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace probe_parallax {
namespace {

// Rays inside an axis-aligned room [lo, hi] (its walls, floor and
// ceiling); open sides (by axis index +X, -X, +Y, -Y, +Z, -Z) let rays out.
RayCast room(glm::vec3 lo, glm::vec3 hi, std::array<bool, 6> open = {}) {
  return [=](glm::vec3 o, glm::vec3 d, float max) -> std::optional<float> {
    float best = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a) {
      if (d[a] > 0 && !open[2 * a]) best = std::min(best, (hi[a] - o[a]) / d[a]);
      if (d[a] < 0 && !open[2 * a + 1]) best = std::min(best, (lo[a] - o[a]) / d[a]);
    }
    if (!(best >= 0.0f && best <= max)) return std::nullopt;
    return best;
  };
}

void expect_vec(glm::vec3 got, glm::vec3 want, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-4f) << what << " axis " << k;
}

TEST(ProbeBoxes, FittedToRooms) {
  // A closed room 10 m long (x), 4 m high (y) and 6 m wide (z), the probe in its middle.
  const FittedBox box = fit_probe_box({5, 2, 3}, room({0, 0, 0}, {10, 4, 6}));
  ASSERT_TRUE(box.fitted);
  expect_vec(box.lo, {0, 0, 0}, "lowest corner");
  expect_vec(box.hi, {10, 4, 6}, "highest corner");

  // Off centre: the slanted rays meet the floor or a side wall first, yet the
  // seventh depth is still the wall straight ahead.
  const FittedBox near_floor = fit_probe_box({5, 0.4f, 3}, room({0, 0, 0}, {10, 4, 6}));
  ASSERT_TRUE(near_floor.fitted);
  expect_vec(near_floor.lo, {0, 0, 0}, "lowest corner near the floor");
  expect_vec(near_floor.hi, {10, 4, 6}, "highest corner near the floor");

  // Out in the open (no walls but a floor): the open sides reach 40 m.
  const FittedBox open = fit_probe_box({0, 2, 0}, room({-100, 0, -100}, {100, 100, 100}, {true, true, true, false, true, true}));
  ASSERT_TRUE(open.fitted);
  expect_vec(open.lo, {-40, 0, -40}, "open lowest corner");
  expect_vec(open.hi, {40, 42, 40}, "open highest corner");

  // In a corner of the room (inside two walls): no box.
  EXPECT_FALSE(fit_probe_box({0.01f, 2, 0.02f}, room({0, 0, 0}, {10, 4, 6})).fitted);
  // Touching one wall only still fits.
  EXPECT_TRUE(fit_probe_box({0.01f, 2, 3}, room({0, 0, 0}, {10, 4, 6})).fitted);
}

TEST(ProbeBoxes, DistinctCentres) {
  const std::vector<glm::vec3> c = {{1, 1, 1}, {1.005f, 1, 1}, {1.02f, 1, 1}, {1, 1, 1}};
  const auto d = distinct_centres(c);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1], glm::vec3(1.02f, 1, 1));
}

}  // namespace
}  // namespace probe_parallax
