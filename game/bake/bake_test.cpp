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
    testing::ScopedEnv p("TARNWICK_BAKE_PROFILE", c.profile), s("TARNWICK_BAKE_SKY", c.sky),
        sc("TARNWICK_BAKE_SCALE", c.scale), sa("TARNWICK_BAKE_SAMPLES", c.samples), b("TARNWICK_BAKE_BOUNCES", c.bounces),
        f("TARNWICK_BAKE_FLOOR", c.floor);
    const BakeSettings got = bake_settings_from_env();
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
  EXPECT_FLOAT_EQ(profile_named(std::string("other")).saturation, 1.35f);
  EXPECT_FALSE(profile_named(std::string("modern")).explained_ramp);
  EXPECT_EQ(profile_text(Profile{}),
            "Profile { sky_lift: 1.0, floor: 0.3, dark_floor: 0.5, lamp_scale: 1.0, saturation: 1.35, contact: 0.6, "
            "sun_bounce: 1.0, lamp_miss_floor: 0.7, explained_ramp: true, sky: None }");
}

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

}  // namespace
}  // namespace bake
