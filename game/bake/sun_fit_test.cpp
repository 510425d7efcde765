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

// The model sun turned by the fit is the map's own sun at the fitted hour,
// highest at noon and below the horizon late in the evening.
TEST(SunFit, ModelSunDirectionTurnedToTheMapsSun) {
  const Vec3 d = glm::normalize(Vec3(0.3f, -0.6f, 0.5f));
  const SunFit f = sun_hour_fit(d, Vec3(1), 1);
  const Vec3 back = model_sun_direction(f, f.hour);
  EXPECT_NEAR(glm::length(back - d), 0.0f, 1e-4f);
  EXPECT_NEAR(model_sun_direction(f, 12).z, 0.819152f, 1e-5f);
  EXPECT_NEAR(glm::length(model_sun_direction(f, 16)), 1.0f, 1e-5f);
  EXPECT_LT(model_sun_direction(f, 21).z, 0.0f);
  // Morning and afternoon mirror each other in height.
  EXPECT_NEAR(model_sun_direction(f, 8).z, model_sun_direction(f, 16).z, 1e-5f);
}

}  // namespace
}  // namespace bake
