#include "game/harness/hud/hitmarker_run.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harness::hud {
namespace {

// Captures 0 to 6 follow the hit, 7 to 13 the kill, each at the same delays.
TEST(HitmarkerRun, CaptureNamesAndDelays) {
  struct Case {
    std::uint32_t e;
    std::string name;
    float delay;
  };
  const std::vector<Case> cases = {{0, "hit_0.png", 0.0f},  {3, "hit_3.png", 0.06f},   {6, "hit_6.png", 0.4f},
                                   {7, "kil_0.png", 0.0f},  {10, "kil_3.png", 0.06f},  {13, "kil_6.png", 0.4f}};
  for (const Case& c : cases) {
    EXPECT_EQ(hitmarker_capture_name(c.e), c.name) << c.e;
    EXPECT_FLOAT_EQ(hitmarker_capture_delay(c.e), c.delay) << c.e;
  }
}

}  // namespace
}  // namespace harness::hud
