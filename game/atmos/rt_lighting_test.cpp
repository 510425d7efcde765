/*
 * Checks how the ray-traced lighting mode is chosen, first through the text parser with a table of
 * variable and setting pairs, then through a settings record that is read again after each change.
 */
#include "game/atmos/rt_lighting.hpp"

#include <gtest/gtest.h>

#include "testing/scoped_env.hpp"

namespace atmos {
namespace {

TEST(RtLighting, VariableBeforeSetting) {
  using M = RtLightingMode;
  // A variable that is present decides alone, even when empty or misspelt: "rt-high" over
  // "rt_high" gives Off. Case is ignored but spaces count, so "rt_high " is Off too.
  struct Case {
    std::optional<std::string_view> env;
    std::string_view setting;
    M want;
  } cases[] = {
      {"RT_HIGH", "", M::High},          {"rt_low", "rt_high", M::Low},    {"rt-high", "rt_high", M::Off},
      {"", "rt_high", M::Off},           {std::nullopt, "Rt_Low", M::Low}, {std::nullopt, "rt_high", M::High},
      {std::nullopt, "rt_high ", M::Off}, {std::nullopt, "", M::Off},
  };
  for (const Case& c : cases) EXPECT_EQ(settings::rt_lighting_from(c.env, c.setting), c.want) << (c.env ? *c.env : "unset");
}

// The mode is the record's typed field, read with the record's texts.
TEST(RtLighting, FollowsTheStoresSetting) {
  // Keeps a variable set in the surrounding shell from winning over the record's text.
  testing::ScopedEnv unset("TARNWICK_LIGHTING", nullptr);
  settings::Settings s;
  settings::read_typed(s);
  EXPECT_EQ(rt_lighting_mode(s), RtLightingMode::Off) << "no setting";
  s.values["r_lighting"] = "Rt_High";
  EXPECT_EQ(rt_lighting_mode(s), RtLightingMode::Off) << "a text not yet read";
  settings::read_typed(s);
  EXPECT_EQ(rt_lighting_mode(s), RtLightingMode::High);
  s.values["r_lighting"] = "baked";
  settings::read_typed(s);
  EXPECT_EQ(rt_lighting_mode(s), RtLightingMode::Off);
  testing::ScopedEnv set("TARNWICK_LIGHTING", "rt_low");
  settings::read_typed(s);
  EXPECT_EQ(rt_lighting_mode(s), RtLightingMode::Low);
}

}  // namespace
}  // namespace atmos
