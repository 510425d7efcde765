// Model lighting each frame: the wetness factor, the grid probe's intensity
// and when it is rewritten, the choice of the sun, the view-model sun's
// visibility and the first-person switches.
#include "game/model_lighting/model_lighting.hpp"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "game/atmos/climate.hpp"

namespace model_lighting {
namespace {

TEST(ModelLighting, WetnessFactorAndGridIntensity) {
  atmos::climate::Weather w;
  w.wetness = 1.0f;
  w.active = true;
  EXPECT_FLOAT_EQ(wetness_factor(&w), 0.6f);
  w.wetness = 3.0f;  // clamped
  EXPECT_FLOAT_EQ(wetness_factor(&w), 0.6f);
  w.active = false;
  EXPECT_FLOAT_EQ(wetness_factor(&w), 1.0f);
  EXPECT_FLOAT_EQ(wetness_factor(nullptr), 1.0f);
  struct Case {
    const char* what;
    float current, base, wet;
    bool off;
    float night;
    std::optional<float> write;
  };
  const Case cases[] = {
      {"by day the base", 0, 3900, 1, false, 1, 3900.0f},
      {"at night a share of it", 3900, 3900, 1, false, 0.035f, 136.5f},
      {"wet weather dims it", 3900, 3900, 0.6f, false, 1, 2340.0f},
      {"switched off", 3900, 3900, 1, true, 1, 0.0f},
      {"within half a percent it stays", 3890, 3900, 1, false, 1, std::nullopt},
      {"just past half a percent it moves", 3880, 3900, 1, false, 1, 3900.0f},
  };
  for (const Case& c : cases) {
    const auto got = grid_intensity_update(c.current, c.base, c.wet, c.off, c.night);
    ASSERT_EQ(got.has_value(), c.write.has_value()) << c.what;
    if (got) EXPECT_NEAR(*got, *c.write, 0.01f) << c.what;
  }
}

TEST(ModelLighting, TheSunIsTheShadowCasterElseTheBrightest) {
  struct Case {
    const char* what;
    std::vector<SunCandidate> lights;
    std::optional<std::size_t> sun;
  };
  const Case cases[] = {
      {"none", {}, std::nullopt},
      {"a dim shadow caster beats a bright light", {{100000, false}, {500, true}}, 1},
      {"the first shadow caster", {{10, true}, {20, true}}, 0},
      {"the brightest without shadows", {{10, false}, {30, false}, {20, false}}, 1},
      {"the last of equal ones", {{30, false}, {30, false}}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(pick_sun(c.lights), c.sun) << c.what;
}

TEST(ModelLighting, VisibilityFollowsTheRaysWithATimeConstant) {
  // Two of five rays blocked: towards 0.6, about 63 % of the way after 0.15 s.
  float v = 1.0f;
  for (int i = 0; i < 15; ++i) v = smooth_visibility(v, 3, 0.01f);
  EXPECT_NEAR(v, 1.0f - 0.4f * (1.0f - std::exp(-1.0f)), 1e-4f);
  for (int i = 0; i < 300; ++i) v = smooth_visibility(v, 3, 0.01f);
  EXPECT_NEAR(v, 0.6f, 1e-4f);
  EXPECT_FLOAT_EQ(smooth_visibility(0.3f, 5, 0.0f), 0.3f);
}

TEST(ModelLighting, FirstPersonSwitches) {
  struct Case {
    const char* value;  // nullptr: unset
    bool fallback, want;
  };
  const Case cases[] = {{nullptr, true, true}, {nullptr, false, false}, {"0", true, false},
                        {"1", false, true},    {"", false, true},       {"00", false, true}};
  for (const Case& c : cases) {
    if (c.value) setenv("TARNWICK_FP_LIGHTING", c.value, 1);
    else unsetenv("TARNWICK_FP_LIGHTING");
    EXPECT_EQ(fp_env_switch(c.fallback, "LIGHTING"), c.want) << (c.value ? c.value : "unset");
  }
  unsetenv("TARNWICK_FP_LIGHTING");
}

}  // namespace
}  // namespace model_lighting
