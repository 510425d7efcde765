/*
 * Tests the reflection images at three depths: the size and tagging rules as plain functions, one
 * app under a showcase climate, and two apps side by side in one process. The apps have no
 * renderer, so the tests insert the climate row, image store and window by hand and then check
 * components, handles and image sizes after a few updates. The image store has to be added before
 * SsrPlugin, whose build looks for it.
 */
#include "game/ssr/ssr.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/atmos/climate.hpp"
#include "game/state/current_map.hpp"
#include "game/player/main_camera.hpp"
#include "game/render_scale/render_scale.hpp"
#include "game/settings/plugin.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/world/world_material.hpp"
#include "testing/scoped_env.hpp"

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
  // One and two players are the two sides of the limit.
  EXPECT_TRUE(ssr_tags_cameras(1));
  EXPECT_FALSE(ssr_tags_cameras(2));
}

// Under a showcase preset the main camera gets the marker, the copy into the
// app's image and a prepass writing the scene depth; both images follow the
// window.
TEST(SsrSourceImage, TagsMainCamerasAndSizesTheImageUnderAShowcase) {
  eng::App app;
  // The plugin's systems run only under a showcase, and this row is what their run condition
  // reads.
  app.insert_resource(atmos::climate::GenericClimateRow{1, state::current_map_changes()});
  app.add_plugin<eng::TransformPlugin>();
  app.init_resource<eng::Assets<eng::Image>>();
  app.add_plugin<SsrPlugin>();
  const auto image = ssr_source_image(app.world());
  ASSERT_TRUE(image);
  ASSERT_TRUE(app.world().try_resource<SsrImages>());
  // A copy of the handles, so it stays usable while the world changes below.
  const SsrImages own = app.world().resource<SsrImages>();
  EXPECT_EQ(image->id(), own.history.id());
  eng::Window w;
  w.size = {800, 600};
  app.world().spawn(w, eng::PrimaryWindow{});
  const eng::Entity cam = app.world().spawn(eng::Camera{}, player::MainCamera{});
  // The control: a camera without MainCamera, which must come through untouched.
  const eng::Entity other = app.world().spawn(eng::Camera{});
  // World materials get both images, unless they name their own.
  auto& materials = app.world().init_resource<eng::Assets<world::WorldMaterial>>();
  const auto plain = materials.add(world::make_world_material({}, {}));
  world::WorldLighting given;
  // Names a history but no depth, so this material should keep the one and be given the other.
  given.ssr_history = app.world().resource_mut<eng::Assets<eng::Image>>().add(eng::Image::hdr_target(4, 4));
  const auto named = materials.add(world::make_world_material({}, given));
  // Tagging queues its components as commands, while the prepass system looks for the marker; two
  // updates leave time for the marker to arrive.
  app.update();
  app.update();
  EXPECT_TRUE(app.world().has<SsrSource>(cam));
  ASSERT_TRUE(app.world().get<eng::LitColorCopy>(cam));
  EXPECT_EQ(app.world().get<eng::LitColorCopy>(cam)->target.asset.id(), own.history.id());
  // Its prepass writes the scene depth the reflections march.
  const auto depth = std::optional(own.depth);
  EXPECT_TRUE(app.world().has<eng::DepthPrepass>(cam));
  ASSERT_TRUE(app.world().get<eng::MotionVectorPrepass>(cam));
  EXPECT_EQ(app.world().get<eng::MotionVectorPrepass>(cam)->target.asset.id(), depth->id());
  EXPECT_FALSE(app.world().has<eng::DepthPrepass>(other));
  EXPECT_FALSE(app.world().has<SsrSource>(other));
  const auto* bound = app.world().resource<eng::Assets<world::WorldMaterial>>().get(plain);
  const auto* kept = app.world().resource<eng::Assets<world::WorldMaterial>>().get(named);
  ASSERT_TRUE(bound && kept);
  // Indices 6 and 9 are the history and the scene depth.
  EXPECT_EQ(bound->textures[6].image.asset.id(), own.history.id());
  EXPECT_EQ(bound->textures[9].image.asset.id(), own.depth.id());
  EXPECT_EQ(kept->textures[6].image.asset.id(), given.ssr_history.asset.id());
  EXPECT_EQ(kept->textures[9].image.asset.id(), own.depth.id());
  const eng::Image* img = app.world().resource<eng::Assets<eng::Image>>().get(own.history);
  ASSERT_TRUE(img);
  // No upscaler is present here, so both images take the window's 800x600 in place of the
  // 1920x1080 they were built with.
  EXPECT_EQ(img->width, 800u);
  EXPECT_EQ(img->height, 600u);
  // The format has to survive the resize, which puts a whole new image under the handle.
  EXPECT_EQ(img->format, eng::ImageFormat::Rgba16Float);
  const eng::Image* depth_img = app.world().resource<eng::Assets<eng::Image>>().get(*depth);
  ASSERT_TRUE(depth_img);
  EXPECT_EQ(depth_img->width, 800u);
  EXPECT_EQ(depth_img->height, 600u);

  // Split screen: new main cameras are not tagged.
  app.world().insert_resource(splitscreen::LocalPlayerCount{2});
  // Spawned after the count became 2. The first camera was tagged before that and is not looked at
  // again.
  const eng::Entity split = app.world().spawn(eng::Camera{}, player::MainCamera{});
  app.update();
  EXPECT_FALSE(app.world().has<SsrSource>(split));
}

// Two apps in one process, the first with the upscaler on: each binds its own
// source image into its surfaces and sizes it by its own upscaler, whichever
// app ran last.
TEST(RecordsPerApp, EachAppKeepsItsOwnSourceImageAndItsSize) {
  testing::ScopedEnv upscaler("TARNWICK_UPSCALER", nullptr);
  struct Case {
    const char* r_upscaler;
    glm::uvec2 want;
  };
  // Both windows are 800x600: performance halves each axis to 400x300, off keeps the window's
  // size.
  const Case cases[] = {{"performance", {400, 300}}, {"off", {800, 600}}};
  std::array<std::unique_ptr<eng::App>, 2> apps;
  for (std::size_t i = 0; i < 2; ++i) {
    apps[i] = std::make_unique<eng::App>();
    eng::App& app = *apps[i];
    auto& images = app.world().init_resource<eng::Assets<eng::Image>>();
    // The first app gets 0 fillers and the second 3, added before the plugin's images, so the two
    // apps' handles differ and a mix-up between them shows in the id checks.
    for (std::size_t k = 0; k < 3 * i; ++k) images.add(eng::Image::solid(1, 1, {0, 0, 0, 0}));
    app.insert_resource(atmos::climate::GenericClimateRow{1, state::current_map_changes()});
    settings::Settings s;
    s.values.emplace("r_upscaler", cases[i].r_upscaler);
    // Done before the settings are moved into the plugin on the next line.
    settings::read_typed(s);
    app.add_plugin(settings::SettingsRecordPlugin{std::move(s)});
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<SsrPlugin>();
    app.add_plugin<render_scale::RenderScalePlugin>();
    eng::Window w;
    w.size = {800, 600};
    app.world().spawn(w, eng::PrimaryWindow{});
  }
  // Updates alternate, so in the second round the first app runs after the second one has. A size
  // or handle shared between them would then carry the wrong app's value.
  for (int round = 0; round < 2; ++round)
    for (auto& app : apps) app->update();
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].r_upscaler);
    const eng::World& world = apps[i]->world();
    const SsrImages& own = world.resource<SsrImages>();
    EXPECT_EQ(ssr_source_image(world)->id(), own.history.id());
    // The build stores the history here as well, and it must be the same image that the app's own
    // record names.
    const auto& shared = world.resource<world::SharedSurfaceMaps>().ssr_history;
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->id(), own.history.id()) << "the surfaces bind this app's image";
    const eng::Image* img = world.resource<eng::Assets<eng::Image>>().get(own.history);
    ASSERT_TRUE(img);
    EXPECT_EQ(glm::uvec2(img->width, img->height), cases[i].want);
  }
}

}  // namespace
}  // namespace ssr
