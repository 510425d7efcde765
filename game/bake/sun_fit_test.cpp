#include "game/bake/sun_fit.hpp"

#include <gtest/gtest.h>

namespace bake {
namespace {

TEST(SunFit, HoursOfTheHorizonAndTheZenith) {
  struct Case {
    Vec3 dir;
    float hour;
  };
  const Case cases[] = {{{0, 0, 1}, 12.0f}, {{1, 0, 0}, 6.0f}, {{0, 0, 0}, 6.0f}};
  for (const auto& c : cases) EXPECT_NEAR(sun_hour_fit(c.dir, Vec3(1), 1).hour, c.hour, 1e-4f);
  // A height the model reaches is matched.
  const Vec3 d = glm::normalize(Vec3(0.3f, -0.6f, 0.5f));
  const SunFit f = sun_hour_fit(d, Vec3(2, 1, 0.5f), 7);
  EXPECT_NEAR(model_sun_height(f.hour), d.z, 1e-4f);
  EXPECT_EQ(f.colour, Vec3(1, 0.5f, 0.25f));
  EXPECT_EQ(f.intensity, 7.0f);
  EXPECT_EQ(sun_hour_fit(Vec3(0, 0, 1), Vec3(0), 1).colour, Vec3(0));
}

}  // namespace
}  // namespace bake
