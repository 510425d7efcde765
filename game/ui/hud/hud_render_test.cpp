// A few HUD items drawn offscreen through the draw list and the engine's UI
// image nodes: a snapped fill, a frame with its border and interior, and the
// crosshair's painted ticks, each read back from the rendered pixels.
#include <gtest/gtest.h>

#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/plugin.hpp"
#include "game/ui/hud/crosshair.hpp"
#include "game/ui/hud/painter.hpp"
#include "game/ui/plugin.hpp"
#include "game/ui/sample_content_test_support.hpp"

namespace ui::hud {
namespace {

class HudRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content = testing_support::sample_content();
    ASSERT_TRUE(content);
    app.add_plugin<eng::TransformPlugin>();
    eng::RenderPlugin render;
    render.validation = true;
    app.add_plugin(render);
    app.add_plugin<eng::UiPlugin>();
    target = w().resource_mut<eng::RenderAssets>().add_render_target({640, 480});
    w().insert_resource(eng::UiDefaultTarget{target, {640, 480}, glm::vec4(0, 0, 0, 1)});
    eng::Camera2d camera;
    camera.clear_color = eng::ClearColorConfig::custom({0, 0, 0, 1});
    w().spawn(camera);
    w().insert_resource(ui_state_new(content, default_setting_pages(), StatsStore{}));
    w().init_resource<UiImageCaches>();
    w().init_resource<draw::DrawList>();
    w().init_resource<draw::NodePool>();
  }
  void TearDown() override { EXPECT_EQ(w().resource<const eng::RenderStats>().validation_errors, 0u); }
  eng::World& w() { return app.world(); }
  // Resolves the painted commands into the draw list, shows them as image nodes and renders.
  eng::Image render(std::vector<draw::DrawCommand> commands) {
    assets::ImageAdder add = image_adder(w());
    auto& caches = w().resource_mut<UiImageCaches>();
    draw::ImageSource images{*content, caches.cache, add};
    auto& list = w().resource_mut<draw::DrawList>();
    list.clear();
    draw::draw_list_resolve(images, commands, list);
    draw::draw_list_to_nodes(w());
    app.update();
    for (const eng::RenderError& e : w().read<eng::RenderError>()) ADD_FAILURE() << e.message;
    auto img = eng::read_render_target(w(), target);
    EXPECT_TRUE(img) << img.error().to_string();
    return img ? *img : eng::Image{};
  }
  static glm::ivec3 px(const eng::Image& img, int x, int y) {
    const std::uint8_t* p = &img.data[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
  }
  std::shared_ptr<const UiContent> content;
  eng::App app;
  eng::ImageId target;
};

TEST_F(HudRenderTest, FillsFramesAndTicks) {
  std::vector<draw::DrawCommand> items;
  HudPainter p{items, w().resource<UiState>(), screen_map(640, 480)};
  hud_draw_fill(p, UiRect{10, 10, 20, 10, 1, 1}, {0, 1, 0, 1});
  hud_draw_frame(p, UiRect{100, 100, 40, 30, 1, 1}, {0, 0, 1, 1}, 3, {1, 0, 0, 1});
  hud_draw_fill(p, UiRect{300, 300, 10, 10, 1, 1}, {1, 1, 1, 0});  // invisible: nothing drawn
  // One square-ended tick, 4 x 8 units with a 1-unit outline and margin (8 x 12 units in all),
  // drawn at three pixels a unit over grey so that outline and margin show.
  hud_draw_fill(p, UiRect{390, 90, 50, 60, 1, 1}, {0.5f, 0.5f, 0.5f, 1});
  hud_draw_image(p, tick_image_name(8, 4, 1, 0), UiRect{400, 100, 24, 36, 1, 1}, {1, 1, 1, 1}, std::nullopt, 0,
                 true);
  const eng::Image img = render(std::move(items));
  ASSERT_EQ(img.width, 640u);
  EXPECT_EQ(px(img, 15, 15), glm::ivec3(0, 255, 0));
  EXPECT_EQ(px(img, 29, 19), glm::ivec3(0, 255, 0));
  EXPECT_EQ(px(img, 30, 15), glm::ivec3(0, 0, 0));  // the fill ends at its snapped edge
  EXPECT_EQ(px(img, 101, 101), glm::ivec3(255, 0, 0));  // border
  EXPECT_EQ(px(img, 138, 128), glm::ivec3(255, 0, 0));
  EXPECT_EQ(px(img, 103, 103), glm::ivec3(0, 0, 255));  // interior starts three pixels in
  EXPECT_EQ(px(img, 120, 115), glm::ivec3(0, 0, 255));
  EXPECT_EQ(px(img, 305, 305), glm::ivec3(0, 0, 0));
  // The tick: white in the middle, a dark outline round it, clear margin outside.
  EXPECT_GT(px(img, 412, 118).r, 240);          // the tick
  EXPECT_LT(px(img, 404, 118).r, 20);           // its outline
  EXPECT_NEAR(px(img, 401, 118).r, 128, 10);    // the clear margin shows the grey
  EXPECT_NEAR(px(img, 395, 118).r, 128, 10);
}

}  // namespace
}  // namespace ui::hud
