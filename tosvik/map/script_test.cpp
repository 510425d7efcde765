/*
 * Checks the script scan against a table of call spellings, and against an absent script.
 */
#include "tosvik/map/script.hpp"

#include <gtest/gtest.h>

namespace tosvik {
namespace {

TEST(SorrelLevelScript, CallArguments) {
  struct Case {
    const char* script;
    std::optional<float> value;
  };
  // The refused rows cover a second argument, a non-number ahead of a valid call, another setting
  // and an unquoted name. The last row has no closing parenthesis and still gives 3.
  const Case cases[] = {
      {"setDvar(\"r_lightGridIntensity\", 0.2);", 0.2f},
      {"setDvar( \"r_lightGridIntensity\" , \"0.2\" );", 0.2f},
      {"setDvar(\"r_lightGridIntensity\", 0.2, 1);", std::nullopt},
      {"setDvar(\"r_lightGridIntensity\", x);\nsetDvar(\"r_lightGridIntensity\", 0.5);", std::nullopt},
      {"setDvar(\"r_lightGridContrast\", 0.2);", std::nullopt},
      {"setDvar(r_lightGridIntensity, 0.2);", std::nullopt},
      {"setDvar(\"r_lightGridIntensity\", 3", 3.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(sorrel_script_call_arg(c.script, "r_lightGridIntensity"), c.value) << c.script;
  EXPECT_EQ(sorrel_script_call_arg(std::nullopt, "r_lightGridIntensity"), std::nullopt);
}

}  // namespace
}  // namespace tosvik
