// When the lens effects are on.
#include "game/vision/film.hpp"

#include <gtest/gtest.h>

namespace vision {
namespace {

// Each row that expects off changes one input from a row that is on, so a failing row points at
// the rule that broke.
TEST(LensEffects, TheSwitchTheSettingOnePlayerAndNotForcedOff) {
  struct Case {
    const char* what;
    std::optional<std::string_view> filmfx;
    bool setting;
    // Zero and one both leave the effects on; two, the split screen, turns them off.
    std::uint32_t players;
    bool forced_off, on;
  } cases[] = {
      {"the setting alone", std::nullopt, true, 1, false, true},
      {"no local player yet", std::nullopt, true, 0, false, true},
      {"any switch but 0", "1", true, 1, false, true},
      {"switched off", "0", true, 1, false, false},
      {"the setting off", std::nullopt, false, 1, false, false},
      {"split screen", std::nullopt, true, 2, false, false},
      {"forced off", std::nullopt, true, 1, true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(lens_effects_on(c.filmfx, c.setting, c.players, c.forced_off), c.on) << c.what;
}

}  // namespace
}  // namespace vision
