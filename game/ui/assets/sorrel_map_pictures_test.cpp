// A Sorrel map's pictures are found where a Sorrel install keeps them: under
// Sorrel's own names in its archives, which the menus' content mounts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/ui/assets/content.hpp"
#include "game/ui/assets/images.hpp"
#include "game/ui/draw/map_picture.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace ui::assets {
namespace {

TEST(SorrelMapPictures, FoundInTheSorrelInstall) {
  ::testing::ScratchDir harnak("sorrel_pictures_harnak"), sorrel("sorrel_pictures_sorrel");
  ASSERT_TRUE(sample_install::write_sample_install(harnak.path()));
  ASSERT_TRUE(sample_install::write_sample_sorrel_install(sorrel.path()));
  const ::testing::ScopedEnv h("HARNAK_PATH", harnak.path().c_str()), s("SORREL_PATH", sorrel.path().c_str());
  auto content = ui_content_load(false);
  ASSERT_TRUE(content) << content.error().to_string();
  ImageCache cache;
  int added = 0;
  ImageAdder add = [&](textures::CpuImage) -> std::optional<eng::render::ImageId> {
    return eng::render::ImageId{static_cast<std::uint32_t>(++added)};
  };
  for (std::string_view kind : {draw::kLoadscreenPicture, draw::kCompassMapPicture}) {
    const std::string name = draw::map_picture(kind, "sorrel_mp_gantry");
    EXPECT_TRUE(ui_assets_load(*content, cache, name, add)) << name;
    // The name the map key alone makes is no picture of either install.
    EXPECT_FALSE(ui_assets_load(*content, cache, std::string(kind) + "sorrel_mp_gantry", add)) << kind;
  }
  // A Harnak map's pictures stay Harnak's.
  EXPECT_TRUE(ui_assets_load(*content, cache, draw::map_picture(draw::kLoadscreenPicture, "mp_saltmarsh"), add));
}

}  // namespace
}  // namespace ui::assets
