/*
 * Checks the parts of the bake that need no map: settings read from the environment, profile and
 * report text, and the arithmetic for sky, texel budget, sun and time of day. Most tests loop over
 * a table of inputs and wanted results, and print a row's label when it fails. Only the settings
 * test touches state outside itself, the process environment, which has to be set before the
 * settings are read. The remaining tests pass plain values in and compare what comes back, so they
 * can run in any order.
 */
#include "game/bake/bake.hpp"

#include <gtest/gtest.h>

#include "testing/scoped_env.hpp"

namespace bake {
namespace {

TEST(BakeSettings, EnvironmentTable) {
  struct Case {
    const char* profile;
    const char* sky;
    const char* scale;
    const char* samples;
    const char* bounces;
    const char* floor;
    SkyMode want_sky;
    float want_scale;
    std::uint32_t want_samples, want_bounces;
    float want_floor;
  };
  // Numbers out of range are clamped, not refused: scale to 1..8, so "0.5" gives 1 and "12" gives
  // 8; bounces to 1..8; floor to 0..1; samples to at least 16, so "5" gives 16 while "17" stays.
  // Text that is no number, like "word", leaves the default 2.0, yet "+4" reads as 4. Case is
  // ignored in sky and profile names, but the trailing space in "Physical " stops the match and
  // the sky falls back to Middle. With no sky given, "Modern" brings its own, Physical.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, SkyMode::Middle, 2.0f, 512, 3, 0.3f},
      {nullptr, "FIT", "0.5", "5", "0", "1.5", SkyMode::Fit, 1.0f, 16, 1, 1.0f},
      {nullptr, "Physical ", "12", "17", "20", "-1", SkyMode::Middle, 8.0f, 17, 8, 0.0f},
      {"Modern", nullptr, "word", nullptr, "+4", nullptr, SkyMode::Physical, 2.0f, 512, 4, 0.06f},
      {"modern", "", nullptr, nullptr, nullptr, nullptr, SkyMode::Middle, 2.0f, 512, 3, 0.06f},
      {"safe", nullptr, nullptr, nullptr, nullptr, nullptr, SkyMode::Middle, 2.0f, 512, 3, 0.55f},
      {"bold", "physical", nullptr, nullptr, nullptr, nullptr, SkyMode::Physical, 2.0f, 512, 3, 0.3f},
  };
  for (const auto& c : cases) {
    // These are named objects so that they live to the end of the loop body; unnamed temporaries
    // would be gone before the settings are read.
    testing::ScopedEnv p("TARNWICK_BAKE_PROFILE", c.profile), s("TARNWICK_BAKE_SKY", c.sky),
        sc("TARNWICK_BAKE_SCALE", c.scale), sa("TARNWICK_BAKE_SAMPLES", c.samples), b("TARNWICK_BAKE_BOUNCES", c.bounces),
        f("TARNWICK_BAKE_FLOOR", c.floor);
    const BakeSettings got = bake_settings_from_env();
    // Building a string from a null pointer is undefined, so unset entries are shown as "-".
    const std::string what = std::string(c.profile ? c.profile : "-") + "/" + (c.sky ? c.sky : "-");
    EXPECT_EQ(got.sky, c.want_sky) << what;
    EXPECT_FLOAT_EQ(got.scale, c.want_scale) << what;
    EXPECT_EQ(got.samples, c.want_samples) << what;
    EXPECT_EQ(got.bounces, c.want_bounces) << what;
    EXPECT_FLOAT_EQ(got.floor, c.want_floor) << what;
  }
}

TEST(BakeSettings, ProfilesAndTheirText) {
  EXPECT_FLOAT_EQ(profile_named(std::string("safe")).dark_floor, 0.85f);
  // An unknown name is no error: it yields the built-in profile, whose saturation is 1.35.
  EXPECT_FLOAT_EQ(profile_named(std::string("other")).saturation, 1.35f);
  EXPECT_FALSE(profile_named(std::string("modern")).explained_ramp);
  // Whole floats keep one decimal, so 1 prints as "1.0", and an empty optional prints as "None".
  EXPECT_EQ(profile_text(Profile{}),
            "Profile { sky_lift: 1.0, floor: 0.3, dark_floor: 0.5, lamp_scale: 1.0, saturation: 1.35, contact: 0.6, "
            "sun_bounce: 1.0, lamp_miss_floor: 0.7, explained_ramp: true, sky: None }");
}

// Each number has its own fixed precision, rounded: scale two decimals (1.376 to 1.38), the skies
// four (0.36516 to 0.3652), seconds one (12.34 to 12.3). Quotes in the map name are escaped. The
// version is written by the function, as the report has no field for it.
TEST(BakeReport, JsonLayout) {
  BakeReport r;
  r.map = "mp_\"x\"";
  r.scale = 1.376f;
  r.samples = 64;
  r.bounces = 2;
  r.texels = 1000;
  r.grid_points = 12;
  r.sky_fit = 0.5f;
  r.sky_used = 0.36516f;
  r.seconds = 12.34;
  r.threads = 6;
  EXPECT_EQ(bake_json_text(r),
            "{\n  \"map\": \"mp_\\\"x\\\"\",\n  \"version\": 2,\n  \"scale\": 1.38,\n  \"samples\": 64,\n  \"bounces\": 2,\n"
            "  \"texels\": 1000,\n  \"grid_points\": 12,\n  \"sky_fit\": 0.5000,\n  \"sky\": \"Middle\",\n"
            "  \"sky_used\": 0.3652,\n  \"seconds\": 12.3,\n  \"threads\": 6\n}\n");
}

// The sky the bake lights with: the fitted one as it is, the physical one,
// or the geometric middle of the two raised by the profile's lift.
TEST(BakeCalibration, TheSkyBrightnessOfEachMode) {
  struct Case {
    const char* what;
    float fit;
    SkyMode mode;
    float lift;
    float want;
  };
  // The middle is the square root of fit times physical, then times the lift. A fit of 0.0667
  // gives sqrt(0.0667 * 0.2667) = 0.1333, and a lift of 1.2 makes it 0.16. A fit of zero makes the
  // product zero, whatever the lift.
  const float physical = 0.26666668f;
  const Case cases[] = {
      {"fit keeps the fitted sky", 0.9f, SkyMode::Fit, 1.5f, 0.9f},
      {"physical ignores the fit and the lift", 0.9f, SkyMode::Physical, 1.5f, physical},
      {"middle of equal skies", physical, SkyMode::Middle, 1.0f, physical},
      {"middle of a sky four times dimmer", physical / 4, SkyMode::Middle, 1.0f, physical / 2},
      {"middle raised by the lift", physical / 4, SkyMode::Middle, 1.2f, physical / 2 * 1.2f},
      {"middle of no fitted light", 0.0f, SkyMode::Middle, 1.2f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(sky_brightness_used(c.fit, c.mode, c.lift), c.want, 1e-6f) << c.what;
}

// Over the texel budget the scale drops so the covered area (which grows
// with the square of the scale) fits again; it never drops below 1.
TEST(BakeCalibration, TheScaleKeptUnderTheTexelBudget) {
  // The wanted scales hold only for this budget, so a change to the bake's own limit has to be
  // repeated here. Sixteen times over divides 8 by sqrt(16) to give 2; a hundred times over would
  // give 2 / 10 = 0.2, which is held at 1.
  constexpr std::uint64_t kBudget = 950000;
  struct Case {
    const char* what;
    std::uint64_t texels;
    float scale, want;
  };
  const Case cases[] = {
      {"under the budget", kBudget / 2, 2.0f, 2.0f},
      {"at the budget", kBudget, 3.0f, 3.0f},
      {"four times over", kBudget * 4, 4.0f, 2.0f},
      {"sixteen times over", kBudget * 16, 8.0f, 2.0f},
      {"so far over it would go under 1", kBudget * 100, 2.0f, 1.0f},
      {"just over at 1", kBudget + 1, 1.0f, 1.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(scale_within_texel_budget(c.texels, c.scale), c.want) << c.what;
}

// The sun points where its pitch and yaw say (a negative pitch above the
// horizon); its light is what it gives over the ambient, all of it with the
// live sun, else only the share that is not diffuse.
TEST(BakeCalibration, TheSunOfTheMapsSunParameters) {
  struct Case {
    const char* what;
    float pitch, yaw;
    float sun_light, ambient, diffuse;
    bool live;
    Vec3 direction;
    float red;  // of a sun coloured (1, 0.5, 0), bounce 1
  };
  // Lightmap units for one unit of sun light, about 1.273. The overhead row gives (2 - 1) * (1 -
  // 0.5) * 1.273 = 0.637 in red, and the live sun the full 1.273. In the last row 1 - 1.5 is
  // negative and must come out as zero, not as negative light.
  const float unit = 12000.0f * 1.0610329e-4f;
  const Case cases[] = {
      {"overhead", -90.0f, 30.0f, 2.0f, 1.0f, 0.5f, false, {0, 0, 1}, 0.5f * unit},
      {"on the horizon to the east", 0.0f, 0.0f, 2.0f, 1.0f, 0.5f, false, {1, 0, 0}, 0.5f * unit},
      {"on the horizon to the north", 0.0f, 90.0f, 2.0f, 1.0f, 0.5f, false, {0, 1, 0}, 0.5f * unit},
      {"the live sun takes the diffuse share too", -90.0f, 0.0f, 2.0f, 1.0f, 0.5f, true, {0, 0, 1}, unit},
      {"no light over the ambient", -90.0f, 0.0f, 1.0f, 1.5f, 0.0f, false, {0, 0, 1}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drelk::SunParams sp;
    sp.angles = {c.pitch, c.yaw, 0.0f};
    sp.sun_light = c.sun_light;
    sp.ambient_scale = c.ambient;
    sp.diffuse_fraction = c.diffuse;
    sp.sun_color = {1.0f, 0.5f, 0.0f};
    const SunLight sun = sun_light_of(sp, c.live, 1.0f);
    // The tolerance is needed because the cosine of 90 degrees is not exactly zero in floating
    // point.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(sun.direction[i], c.direction[i], 1e-6f);
    EXPECT_NEAR(sun.colour.x, c.red, 1e-5f);
    EXPECT_NEAR(sun.colour.y, c.red / 2, 1e-5f);
    EXPECT_EQ(sun.colour.z, 0.0f);
  }
  // Comparing two results with each other leaves the unset fields out of the expectation: halving
  // the bounce must halve the colour.
  drelk::SunParams sp;
  sp.sun_light = 2.0f;
  sp.sun_color = {1.0f, 1.0f, 1.0f};
  EXPECT_NEAR(sun_light_of(sp, false, 0.5f).colour.x, sun_light_of(sp, false, 1.0f).colour.x / 2, 1e-5f);
}

// The showcase rebake's suns: the map's sun moved along the model sun's day,
// its colour kept by day, fading at the horizon and gone at night; the sky
// and ambient light kept by daylight.
TEST(BakeKeyframes, SunsAndDaylightOfTheHours) {
  SunLight map_sun;
  map_sun.direction = glm::normalize(Vec3(0.3f, -0.6f, 0.5f));
  map_sun.colour = Vec3(2, 1, 0.5f);
  // At the hour fitted to the map's own sun, the keyframe must hand that sun back. The colour is
  // compared exactly, so the horizon fade has to be a full 1 at this height, about 37 degrees up.
  const float own = sun_hour_fit(map_sun.direction, map_sun.colour, 1).hour;
  const SunLight same = keyframe_sun(map_sun, own);
  EXPECT_NEAR(glm::length(same.direction - map_sun.direction), 0.0f, 1e-4f);
  EXPECT_EQ(same.colour, map_sun.colour);
  EXPECT_GT(keyframe_sun(map_sun, 12).direction.z, map_sun.direction.z);
  EXPECT_EQ(keyframe_sun(map_sun, 21).colour, Vec3(0.0f));
  EXPECT_EQ(keyframe_sun(map_sun, 19.5f).colour, Vec3(0.0f));
  const SunLight dawn = keyframe_sun(map_sun, 6.2f);
  EXPECT_GT(dawn.colour.x, 0.0f);
  EXPECT_LT(dawn.colour.x, map_sun.colour.x);  // low: fading in
  EXPECT_FLOAT_EQ(keyframe_daylight(12), 1.0f);
  EXPECT_FLOAT_EQ(keyframe_daylight(8), 1.0f);
  EXPECT_FLOAT_EQ(keyframe_daylight(21), 0.05f);
  // Daylight is the same at equal distances from noon, and at 6 it is still partway between the
  // night's 0.05 and full day.
  EXPECT_NEAR(keyframe_daylight(6), keyframe_daylight(18), 1e-5f);
  EXPECT_GT(keyframe_daylight(6), 0.05f);
  EXPECT_LT(keyframe_daylight(6), 1.0f);
}

}  // namespace
}  // namespace bake
