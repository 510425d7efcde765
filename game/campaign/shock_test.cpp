/*
 * Checks the blur arithmetic on bare records with hand-picked times, then the same record inside a
 * world with the campaign switched on and off. The world test is one sequence, in which each step
 * builds on the record left by those before it.
 */
#include "game/campaign/shock.hpp"

#include <gtest/gtest.h>

#include "game/campaign/campaign.hpp"

namespace campaign {
namespace {

TEST(ScreenShock, BlurFadesFromWhereItIs) {
  ScreenShock s;
  EXPECT_EQ(script_blur_at(s, 5), 0);
  script_blur_apply(s, 4, 2, 10);
  // One of two seconds has passed, so the fade from 0 to 4 stands at 2.
  EXPECT_FLOAT_EQ(script_blur_at(s, 11), 2);
  script_blur_apply(s, 0, 1, 11);  // the second fade starts from 2
  EXPECT_FLOAT_EQ(script_blur_at(s, 11), 2);
  EXPECT_FLOAT_EQ(script_blur_at(s, 11.5f), 1);
  EXPECT_FLOAT_EQ(script_blur_at(s, 20), 0);
  script_blur_apply(s, -3, 0, 21);  // a negative amount is none, at once
  EXPECT_FLOAT_EQ(script_blur_at(s, 21), 0);
  // A negative time is clamped to 0, so 5 holds from the first moment.
  script_blur_apply(s, 5, -1, 22);
  EXPECT_FLOAT_EQ(script_blur_at(s, 22), 5);
}

TEST(ScreenShock, ShockSettings) {
  const std::string_view settings =
      R"(bg_shock_screenType\"blurred"\BG_SHOCK_SCREENBLURBLENDTIME\"0.5"\bg_shock_screenBlurBlendFadeTime\1\bg_shock_volume\x)";
  struct Case {
    const char* key;
    std::optional<float> value;
  };
  const Case cases[] = {{"bg_shock_screenBlurBlendTime", 0.5f},
                        {"bg_shock_screenblurblendfadetime", 1.0f},
                        {"bg_shock_volume", std::nullopt},
                        {"bg_shock_missing", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(shock_setting_number(settings, c.key), c.value) << c.key;

  struct Shock {
    const char* name;
    float duration;
    std::optional<std::string_view> settings;
    std::vector<std::pair<float, float>> blur;  // (seconds since the start, blur)
  };
  const Shock shocks[] = {
      {"ramp, hold, fade", 3, settings, {{0, 0}, {0.25f, 3}, {0.5f, 6}, {2, 6}, {2.5f, 3}, {3, 0}, {4, 0}}},
      {"no settings: defaults", 3, std::nullopt, {{0.2f, 3}, {1, 6}, {2.5f, 3}}},
      {"another screen type", 3, R"(bg_shock_screenType\"flashed")", {{1, 0}}},
      {"no duration", 0, settings, {{0, 0}, {1, 0}}},
  };
  for (const Shock& k : shocks) {
    ScreenShock s;
    script_shellshock_apply(s, k.duration, k.settings, 100);
    // The tolerance is for rounding: 100.2 is not exact as a float, and the default ramp
    // multiplies the error by 6 / 0.4 = 15.
    for (const auto& [at, want] : k.blur) EXPECT_NEAR(shock_blur_at(s, 100 + at), want, 1e-4) << k.name << " " << at;
  }
}

TEST(ScreenShock, ReaderGivesNothingOutsideACampaign) {
  eng::World world;
  set_campaign_active(world, true);
  screen_shock_reset(world, 0);
  script_blur_set(world, 4, 0, 1);
  script_shellshock_set(world, 5, std::nullopt, 1);
  EXPECT_FLOAT_EQ(screen_blur_amount(world, 2), 6);  // the larger of 4 and the shock's 6
  // The shock is 4.9 s into its 5, so its fade leaves 6 * 0.1 = 0.6 and the script blur of 4 wins.
  EXPECT_FLOAT_EQ(screen_blur_amount(world, 5.9f), 4);
  script_shellshock_set(world, 0, std::nullopt, 3);  // stopped
  EXPECT_FLOAT_EQ(screen_blur_amount(world, 3), 4);
  EXPECT_EQ(screen_blur_amount(eng::World{}, 3), 0) << "a world without the campaign";
  // The record still holds the blur of 4 here; the inactive campaign alone makes the reader give
  // 0.
  set_campaign_active(world, false);
  EXPECT_EQ(screen_blur_amount(world, 3), 0);
  // Reset before the campaign is switched on again, so the last 0 comes from the record itself.
  screen_shock_reset(world, 4);
  set_campaign_active(world, true);
  EXPECT_EQ(screen_blur_amount(world, 4), 0);
}

}  // namespace
}  // namespace campaign
