#include "game/world/lightmaps.hpp"

#include <fstream>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/light_bin/cache.hpp"
#include "game/world/blend.hpp"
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

}  // namespace
}  // namespace world
