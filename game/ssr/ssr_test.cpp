#include "game/ssr/ssr.hpp"

#include <gtest/gtest.h>

#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/hq/current_map.hpp"
#include "game/player/main_camera.hpp"
#include "game/splitscreen/player_input.hpp"

namespace ssr {
namespace {

TEST(SsrSourceImage, SizeFollowsTheLowResolutionOrTheWindow) {
  struct Case {
    std::optional<glm::uvec2> low;
    glm::uvec2 window, want;
  };
  const Case cases[] = {
      {std::nullopt, {2560, 1440}, {2560, 1440}},
      {glm::uvec2{1920, 1080}, {2560, 1440}, {1920, 1080}},
      {std::nullopt, {0, 0}, {1, 1}},  // a minimised window
      {std::nullopt, {0, 720}, {1, 720}},
  };
  for (const Case& c : cases) EXPECT_EQ(ssr_wanted_size(c.low, c.window), c.want);
  EXPECT_TRUE(ssr_tags_cameras(1));
  EXPECT_FALSE(ssr_tags_cameras(2));
}

// Under a showcase preset the main camera gets the marker and the copy into
// the slot's image, which follows the window; a second build keeps the image.
TEST(SsrSourceImage, TagsMainCamerasAndSizesTheImageUnderAShowcase) {
  auto& generic = hq::per_map_values().generic_climate_preset;
  const auto saved = generic.load();
  generic = 1;
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  app.init_resource<eng::Assets<eng::Image>>();
  app.add_plugin<SsrPlugin>();
  const auto image = ssr_source_image();
  ASSERT_TRUE(image);
  eng::Window w;
  w.size = {800, 600};
  app.world().spawn(w, eng::PrimaryWindow{});
  const eng::Entity cam = app.world().spawn(eng::Camera{}, player::MainCamera{});
  const eng::Entity other = app.world().spawn(eng::Camera{});
  app.update();
  app.update();
  EXPECT_TRUE(app.world().has<SsrSource>(cam));
  ASSERT_TRUE(app.world().get<eng::LitColorCopy>(cam));
  EXPECT_EQ(app.world().get<eng::LitColorCopy>(cam)->target.asset.id(), image->id());
  EXPECT_FALSE(app.world().has<SsrSource>(other));
  const eng::Image* img = app.world().resource<eng::Assets<eng::Image>>().get(*image);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 800u);
  EXPECT_EQ(img->height, 600u);
  EXPECT_EQ(img->format, eng::ImageFormat::Rgba16Float);

  eng::App second;
  second.init_resource<eng::Assets<eng::Image>>();
  second.add_plugin<SsrPlugin>();
  EXPECT_EQ(ssr_source_image()->id(), image->id());

  // Split screen: new main cameras are not tagged.
  splitscreen::set_local_player_count(2);
  const eng::Entity split = app.world().spawn(eng::Camera{}, player::MainCamera{});
  app.update();
  EXPECT_FALSE(app.world().has<SsrSource>(split));
  splitscreen::set_local_player_count(1);
  generic = saved;
}

}  // namespace
}  // namespace ssr
