/*
 * Checks the arithmetic of live_light, up_for and snowy_fog on hand-built climate values, with no
 * world or app. Each test changes a few inputs at a time and compares the result with numbers
 * worked out by hand.
 */
#include "game/atmos/daylight.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace atmos::daylight {
namespace {

// Equal channels keep this sun out of the blue moonlit case, and the round numbers make ratios
// easy to follow: ambient 1000 is half of 2000.
climate::MapSun white_sun() {
  climate::MapSun sun;
  sun.colour = {1, 1, 1};
  sun.illuminance = 10000;
  sun.ambient_brightness = 2000;
  return sun;
}

TEST(Daylight, TheBrighterOfSunAndMoonLightsTheMap) {
  climate::TimeOfDay tod;
  tod.sun_illuminance = 0;
  tod.moon_illuminance = 300;
  tod.moon_colour = {0.62f, 0.72f, 1.0f};
  tod.moon_direction = glm::normalize(glm::vec3(0.2f, 0.5f, 0.1f));
  tod.night = 1;
  climate::Weather w;
  // Column 0 rules out overcast, so the moon's 300 lux must arrive unchanged.
  LiveLight l = live_light(tod, w, white_sun(), 0, 0.35f);
  EXPECT_EQ(l.colour, glm::vec3(0.62f, 0.72f, 1.0f));
  EXPECT_EQ(l.illuminance, 300.0f);
  EXPECT_NEAR(glm::distance(l.forward, -tod.moon_direction), 0.0f, 1e-6f);
  // By day the sun, coloured by the map's own sun.
  tod.sun_illuminance = 5000;
  tod.sun_colour = {1, 0.8f, 0.5f};
  tod.sun_direction = {0, 1, 0};
  tod.night = 0;
  climate::MapSun warm = white_sun();
  warm.colour = {1, 0.5f, 0.5f};
  l = live_light(tod, w, warm, 0, 0.35f);
  // Channel by channel, the sun's colour times the map's: 0.8 x 0.5 = 0.4 and 0.5 x 0.5 = 0.25.
  EXPECT_NEAR(glm::distance(l.colour, glm::vec3(1, 0.4f, 0.25f)), 0.0f, 1e-6f);
  EXPECT_EQ(l.up, glm::vec3(0, 0, 1)) << "straight overhead needs another up";
  EXPECT_EQ(up_for({0, -1, 0}), glm::vec3(0, 0, 1));
  EXPECT_EQ(up_for(glm::normalize(glm::vec3(1, -1, 0))), glm::vec3(0, 1, 0));
}

TEST(Daylight, OvercastFollowsRainAndNight) {
  climate::TimeOfDay tod;
  tod.sun_illuminance = 1000;
  tod.sun_direction = glm::normalize(glm::vec3(1, 1, 0));
  climate::Weather w;
  // Rain 0.8 is where the overcast curve reaches 1, so the column and the night alone decide the
  // cases: 150, 575 and 1000 lux.
  w.rain = 0.8f;
  struct Case {
    float night, column, want;  // want: the illuminance after overcast
  } cases[] = {
      {0, 1, 1000 * (1 - 0.85f)},        // noon: J is the column
      {1, 1, 1000 * (1 - 0.85f * 0.5f)},  // night halves J
      {0, 0, 1000},                       // no overcast column: never dimmed
  };
  for (const Case& c : cases) {
    tod.night = c.night;
    EXPECT_NEAR(live_light(tod, w, white_sun(), c.column, 0.35f).illuminance, c.want, 0.01f) << c.night;
  }
  // A moonlit map keeps a share of its own light at night.
  climate::MapSun blue = white_sun();
  // Blue 1.0 exceeds 1.15 x red 0.5, which opens the moonlit case. Its 0.35 x 10000 beats the
  // moon's 10, and at full night the colour is wholly the map's.
  blue.colour = {0.5f, 0.6f, 1.0f};
  tod.sun_illuminance = 0;
  tod.moon_illuminance = 10;
  tod.night = 1;
  w.rain = 0;
  const LiveLight l = live_light(tod, w, blue, 0, 0.35f);
  EXPECT_NEAR(l.illuminance, 3500.0f, 0.1f);
  EXPECT_EQ(l.colour, blue.colour);
}

TEST(Daylight, ReflectionAndFogColour) {
  climate::TimeOfDay tod;
  tod.ambient_brightness = 1000;
  tod.ambient_colour = {0.5f, 0.6f, 1.0f};
  tod.sun_colour = {1, 1, 1};
  climate::Weather w;
  const LiveLight day = live_light(tod, w, white_sun(), 0, 0.35f);
  // 1000 over the map's 2000.
  EXPECT_NEAR(day.reflection, 0.5f, 1e-6f);
  EXPECT_NEAR(day.ambient_brightness, 1000.0f, 1e-3f);
  // Z = 0.35 + 0.65 ambient; fog = 0.4 x 0.5 x Z.
  EXPECT_NEAR(day.fog_colour.b, 0.4f * 0.5f * (0.35f + 0.65f), 1e-5f);
  tod.night = 1;
  tod.ambient_brightness = 0;
  const LiveLight night = live_light(tod, w, white_sun(), 0, 0.35f);
  // No ambient at all gives a ratio of 0, which the clamp lifts to its lower limit.
  EXPECT_EQ(night.reflection, 0.05f);
  // At full night the day term is multiplied by 0, leaving the blue of the night base.
  EXPECT_NEAR(night.fog_colour.b, 0.024f, 1e-6f);
}

TEST(Daylight, SnowTintsAndShortensTheFog) {
  eng::render::FogSettings map;
  map.color = {0.2f, 0.4f, 0.5f, 0.9f};
  map.falloff = eng::render::FogFalloff::Linear;
  map.start = 12;
  map.end = 80;
  const auto snowy = snowy_fog(map, 1);
  // Full snow gives s = 0.6, and 80 / 1.6 = 50.
  EXPECT_NEAR(snowy.end, 50.0f, 1e-4f);
  EXPECT_EQ(snowy.start, 12.0f);
  // 0.4 of the map's red plus 0.6 of the brightest channel, 0.5, times the red tint: 0.08 + 0.231
  // = 0.311.
  EXPECT_NEAR(snowy.color.r, 0.2f * 0.4f + 0.5f * 0.6f * 0.77f, 1e-6f);
  EXPECT_EQ(snowy.color.a, 0.9f);
  EXPECT_EQ(snowy_fog(map, 0).color, map.color);
  auto dense = map;
  dense.falloff = eng::render::FogFalloff::Exponential;
  EXPECT_EQ(snowy_fog(dense, 1).end, map.end) << "only the start/halfway kind is shortened";
}

}  // namespace
}  // namespace atmos::daylight
