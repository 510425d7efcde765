// The sample install's main menu drawn offscreen through the draw list and
// the engine's UI: its pixels show the menu's background, its items'
// rectangles in their colours, the text of its buttons and the cursor; the
// same list shown as image nodes (as in a match) gives the same picture.
#include <gtest/gtest.h>

#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/plugin.hpp"
#include "engine/window/window.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/plugin.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "tools/sample_install/ui.hpp"

namespace ui {
namespace {

class MenuRenderTest : public ::testing::Test {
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
    w().spawn(camera, FrontendCamera{});
    UiState state = ui_state_new(content, default_setting_pages(), StatsStore{});
    menu_open(state, "main");
    w().insert_resource(std::move(state));
    w().init_resource<UiImageCaches>();
    w().init_resource<draw::DrawList>();
    w().init_resource<draw::SpritePool>();
    w().init_resource<draw::NodePool>();
  }
  void TearDown() override { EXPECT_EQ(w().resource<const eng::RenderStats>().validation_errors, 0u); }
  eng::World& w() { return app.world(); }
  eng::Image frame() {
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
  static void expect_near(glm::ivec3 got, const std::uint8_t (&want)[3], const char* what) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 2) << what << " channel " << c;
  }
  // The main menu's pixels: background, start button, title bar, button text.
  void expect_main_menu(const eng::Image& img) {
    ASSERT_EQ(img.width, 640u);
    expect_near(px(img, 5, 5), sample_install::kMainBackground, "background");
    expect_near(px(img, 600, 470), sample_install::kMainBackground, "background");
    const auto& r = sample_install::kMainStartRect;
    expect_near(px(img, int(r[0]) + 2, int(r[1]) + 2), sample_install::kButtonBackground, "start button");
    expect_near(px(img, int(r[0] + r[2]) - 3, int(r[1] + r[3]) - 3), sample_install::kButtonBackground, "start button");
    expect_near(px(img, int(r[0]) - 3, int(r[1]) + 10), sample_install::kMainBackground, "left of the button");
    const std::uint8_t orange[3] = {255, 158, 51};
    expect_near(px(img, 300, 125), orange, "title bar");
    // The button's label is drawn in white glyphs inside the button.
    int bright = 0;
    for (int y = int(r[1]); y < int(r[1] + r[3]); ++y)
      for (int x = int(r[0]); x < int(r[0] + r[2]); ++x)
        if (px(img, x, y).r > 200 && px(img, x, y).b > 200) ++bright;
    EXPECT_GT(bright, 30) << "no text in the start button";
  }

  std::shared_ptr<const UiContent> content;
  eng::App app;
  eng::ImageId target;
};

TEST_F(MenuRenderTest, TheMainMenuAsSprites) {
  frontend_menu_draw(w());
  ASSERT_FALSE(w().resource<draw::DrawList>().items.empty());
  draw::draw_list_to_sprites(w());
  eng::Image img = frame();
  expect_main_menu(img);

  // A later frame with fewer items reuses the pool and hides the rest.
  const std::size_t pooled = w().resource<draw::SpritePool>().sprites.size();
  w().resource_mut<draw::DrawList>().items.resize(3);
  draw::draw_list_to_sprites(w());
  EXPECT_EQ(w().resource<draw::SpritePool>().sprites.size(), pooled);
  img = frame();
  const auto& r = sample_install::kMainStartRect;
  expect_near(px(img, int(r[0]) + 2, int(r[1]) + 2), sample_install::kMainBackground, "hidden start button");
}

TEST_F(MenuRenderTest, TheCursorIsDrawnWhereThePointerIs) {
  // No window here: the cursor is given through a window entity.
  eng::Window window;
  window.size = {640, 480};
  window.cursor_position_ = glm::vec2(400, 300);
  w().spawn(window, eng::PrimaryWindow{});
  frontend_menu_draw(w());
  draw::draw_list_to_sprites(w());
  eng::Image img = frame();
  // The arrow's tip lies at the pointer, white inside a dark edge.
  EXPECT_GT(px(img, 403, 308).r, 200);
  expect_near(px(img, 395, 290), sample_install::kMainBackground, "above and left of the arrow");
}

TEST_F(MenuRenderTest, TheSameListAsImageNodes) {
  frontend_menu_draw(w());
  draw::draw_list_to_nodes(w());
  expect_main_menu(frame());
  const auto& pool = w().resource<draw::NodePool>();
  EXPECT_TRUE(pool.roots[1]);
  EXPECT_FALSE(pool.roots[0]);  // nothing on the lower layer
  EXPECT_EQ(pool.nodes[1].size(), w().resource<draw::DrawList>().items.size());
}

}  // namespace
}  // namespace ui
