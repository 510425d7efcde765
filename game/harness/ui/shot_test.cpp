// The UI screenshot driver's step texts and its switch.
#include "game/harness/ui/shot.hpp"

#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "engine/core/app.hpp"
#include "game/state/state.hpp"
#include "testing/scoped_env.hpp"

namespace ui::shot {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

TEST(UiShot, MenuSteps) {
  struct Case {
    std::string_view entry;
    std::string menu, label;
    Settings settings;
  };
  const Case cases[] = {
      {"options", "options", "", {}},
      {"options#Invert Mouse", "options", "Invert Mouse", {}},
      {"options#Invert Mouse@sensitivity=12", "options", "Invert Mouse", {{"sensitivity", "12"}}},
      {"next_camo_color@ccamo_pick_h=120;ui_x=;flag", "next_camo_color", "",
       {{"ccamo_pick_h", "120"}, {"ui_x", ""}, {"flag", ""}}},
      {"~@ui_menustyle=classic", "~", "", {{"ui_menustyle", "classic"}}},
      {"-main_text@ui_menustyle=classic", "-main_text", "", {{"ui_menustyle", "classic"}}},
      {"#Sample Carbine", "", "Sample Carbine", {}},
      {"player_profile#Create Profile@ui_playerprofilenamenew=Run Tester", "player_profile", "Create Profile",
       {{"ui_playerprofilenamenew", "Run Tester"}}},
  };
  for (const Case& c : cases) {
    const MenuStep step = parse_menu_step(c.entry);
    EXPECT_EQ(step.menu, c.menu) << c.entry;
    EXPECT_EQ(step.label, c.label) << c.entry;
    EXPECT_EQ(step.settings, c.settings) << c.entry;
  }
}

// A list keeps its empty entries: "~,~" is two steps that only wait.
TEST(UiShot, ListsNamesSlotsAndKeys) {
  EXPECT_EQ(split_list("main_text,~,~"), (std::vector<std::string>{"main_text", "~", "~"}));
  EXPECT_EQ(split_list("a,,b,"), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(shot_safe_name("options#Invert Mouse@x=1", "@=:# <>|"), "options_Invert_Mouse_x_1");

  const std::pair<std::string_view, std::optional<std::uint32_t>> slots[] = {
      {"1", 0u}, {"+2", 1u}, {"12", 11u}, {"0", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},
      {"2x", std::nullopt}, {"-1", std::nullopt}, {"1234567890", std::nullopt}};
  for (const auto& [text, slot] : slots) EXPECT_EQ(parse_slot_index(text), slot) << text;

  EXPECT_EQ(key_name_parse("Escape"), eng::KeyCode::Escape);
  EXPECT_EQ(key_name_parse("Digit9"), eng::KeyCode::Digit9);
  EXPECT_EQ(key_name_parse("ControlLeft"), eng::KeyCode::ControlLeft);
  EXPECT_EQ(key_name_parse("escape"), std::nullopt);
  EXPECT_EQ(key_name_parse("KeyZ"), std::nullopt);
}

// A start without the switch gets nothing of the driver (its silence included).
TEST(UiShot, DriverOnlyWithItsSwitch) {
  {
    testing::ScopedEnv off("TARNWICK_UISHOT", nullptr);
    eng::App app;
    app.add_plugin(state::StatePlugin(GameState::Frontend));
    app.add_plugin<UiShotPlugin>();
    EXPECT_FALSE(app.world().has_resource<SlotPresses>());
    EXPECT_FALSE(app.world().has_resource<eng::audio::GlobalVolume>());
  }
  testing::ScopedEnv on("TARNWICK_UISHOT", "/tmp/ui_shots");
  eng::App app;
  app.add_plugin(state::StatePlugin(GameState::Frontend));
  app.add_plugin<UiShotPlugin>();
  EXPECT_TRUE(app.world().has_resource<SlotPresses>());
  ASSERT_TRUE(app.world().has_resource<eng::audio::GlobalVolume>());
  EXPECT_EQ(app.world().resource<eng::audio::GlobalVolume>().volume, 0.0f);
}

}  // namespace
}  // namespace ui::shot
