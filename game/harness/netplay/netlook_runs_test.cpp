#include "game/harness/netplay/netlook_runs.hpp"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace harness::netplay {
namespace {

TEST(NetLook, FirePulsesAndTheLookDirection) {
  struct Case {
    float distance;
    std::int64_t ms;
    bool fire;
  } cases[] = {{34, 0, true},    {34, 149, true}, {34, 150, false}, {34, 299, false}, {34, 300, true},
               {36, 0, false},   {35, 0, false},  {34, -5, true},   {std::nanf(""), 0, false}};
  for (const Case& c : cases) EXPECT_EQ(netlook_fire_pulse(c.distance, c.ms), c.fire) << c.distance << " " << c.ms;
  EXPECT_NEAR(look_yaw({0, 0, -1}), 0.0f, 1e-6f);        // straight ahead is -z
  EXPECT_NEAR(look_yaw({-1, 0, 0}), 1.5707963f, 1e-6f);  // a quarter turn left faces -x
}

}  // namespace
}  // namespace harness::netplay
