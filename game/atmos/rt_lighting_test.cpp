#include "game/atmos/rt_lighting.hpp"

#include <gtest/gtest.h>

#include "testing/scoped_env.hpp"

namespace atmos {
namespace {

TEST(RtLighting, VariableBeforeSetting) {
  using M = RtLightingMode;
  struct Case {
    std::optional<std::string_view> env;
    std::uint8_t setting;
    M want;
  } cases[] = {
      {"RT_HIGH", 0, M::High}, {"rt_low", 2, M::Low},      {"rt-high", 2, M::Off}, {"", 2, M::Off},
      {std::nullopt, 1, M::Low}, {std::nullopt, 2, M::High}, {std::nullopt, 7, M::Off}, {std::nullopt, 0, M::Off},
  };
  for (const Case& c : cases) EXPECT_EQ(rt_mode_from(c.env, c.setting), c.want) << (c.env ? *c.env : "unset");
}

TEST(RtLighting, FollowsTheSettingAtOnce) {
  testing::ScopedEnv unset("TARNWICK_LIGHTING", nullptr);
  apply_setting_r_lighting("Rt_High");
  EXPECT_EQ(rt_lighting_mode(), RtLightingMode::High);
  apply_setting_r_lighting("baked");
  EXPECT_EQ(rt_lighting_mode(), RtLightingMode::Off);
  testing::ScopedEnv set("TARNWICK_LIGHTING", "rt_low");
  EXPECT_EQ(rt_lighting_mode(), RtLightingMode::Low);
}

}  // namespace
}  // namespace atmos
