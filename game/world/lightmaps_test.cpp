#include "game/world/lightmaps.hpp"

#include <fstream>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/light_bin/cache.hpp"
#include "game/world/blend.hpp"
#include "testing/log_capture.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"

namespace world {
namespace {

// The map's rebake is taken when the environment asks for it, and, with the
// variable unset, when the player's lightmap setting does; an environment
// value other than a rebake or live lighting keeps the map's own lightmaps
// whatever the setting says.
TEST(MapLightingChoice, TheSettingChoosesTheRebakeWhenTheEnvironmentIsSilent) {
  testing::ScratchDir dir("tarnwick_lightmaps_choice");
  std::filesystem::create_directories(dir.path() / "tarnwick");
  testing::ScopedEnv local("LOCALAPPDATA", dir.path().c_str());
  testing::ScopedEnv profile("TARNWICK_BAKE_PROFILE", nullptr);
  const auto source = dir.path() / "mp_choice.ff";
  std::ofstream(source) << "fastfile";
  const auto folder = light_bin::light_bin_path("mp_choice", light_bin::bake_profile_from_env());
  ASSERT_TRUE(folder);
  const std::vector<std::uint16_t> halves(16, float_to_half(1.0f));
  const light_bin::PageOut pages[] = {{2, 1, halves}};
  ASSERT_TRUE(light_bin::light_bin_write(*folder, light_bin::light_bin_encode(light_bin::map_light_stamp(source, 0), pages, {})));

  struct Case {
    const char* variable;  // nullptr: unset
    bool setting_wants;
    bool rebaked;
  };
  const Case cases[] = {
      {nullptr, false, false},   {nullptr, true, true},      {"rebaked", false, true}, {"LIVE", false, true},
      {"original", true, false}, {"baked", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.variable ? c.variable : "(unset)") << ", setting " << c.setting_wants);
    testing::ScopedEnv variable("TARNWICK_MAPLIGHTING", c.variable);
    eng::Assets<eng::Image> images;
    const auto lighting = load_map_lighting("mp_choice", source, images, 0, c.setting_wants);
    EXPECT_EQ(lighting.has_value(), c.rebaked);
    if (lighting) {
      EXPECT_EQ(lighting->lightmaps.size(), 1u);
    }
  }
}

// A bake made without the sun (profile "livesun") comes before the map's
// plain bake, and its sun is then drawn live; a custom bake profile never
// takes it.
TEST(MapLightingChoice, TheSunlessBakeComesFirstUnlessACustomProfileIsAsked) {
  testing::ScratchDir dir("tarnwick_lightmaps_sunless");
  std::filesystem::create_directories(dir.path() / "tarnwick");
  testing::ScopedEnv local("LOCALAPPDATA", dir.path().c_str());
  testing::ScopedEnv variable("TARNWICK_MAPLIGHTING", "rebaked");
  const auto source = dir.path() / "mp_sunless.ff";
  std::ofstream(source) << "fastfile";
  // Each bake's one page has a width of its own, to tell them apart.
  auto write = [&](const std::optional<std::string>& profile, std::uint32_t width) {
    const auto folder = light_bin::light_bin_path("mp_sunless", profile);
    ASSERT_TRUE(folder);
    const std::vector<std::uint16_t> halves(8 * width, float_to_half(1.0f));
    const light_bin::PageOut pages[] = {{width, 1, halves}};
    ASSERT_TRUE(light_bin::light_bin_write(*folder, light_bin::light_bin_encode(light_bin::map_light_stamp(source, 0), pages, {})));
  };
  write(std::nullopt, 4);
  write(std::string("livesun"), 2);
  write(std::string("mine"), 8);
  struct Case {
    const char* profile;  // TARNWICK_BAKE_PROFILE; nullptr: unset
    std::uint32_t width;
    bool sun_drawn_live;
  };
  const Case cases[] = {{nullptr, 2, true}, {"default", 2, true}, {"mine", 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile ? c.profile : "(unset)");
    testing::ScopedEnv profile("TARNWICK_BAKE_PROFILE", c.profile);
    eng::Assets<eng::Image> images;
    const testing::LogCapture log;
    const auto lighting = load_map_lighting("mp_sunless", source, images, 0, false);
    EXPECT_EQ(log.matching("rebaked lighting: mp_sunless loaded in ").size(), 1u);
    ASSERT_TRUE(lighting);
    ASSERT_EQ(lighting->lightmaps.size(), 1u);
    const eng::Image* page = images.get(lighting->lightmaps[0].id());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->width, c.width);
    EXPECT_EQ(lighting->sun_drawn_live, c.sun_drawn_live);
  }
}

}  // namespace
}  // namespace world
