// The new-style emblem editor drawn offscreen through the draw list in a
// small window: the painted chevrons and an empty cell of the grid, the red
// swatch, and a cell painted red by the editor's commands.
#include <gtest/gtest.h>

#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/plugin.hpp"
#include "engine/window/window.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/draw/placement.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/plugin.hpp"
#include "game/ui/sample_content_test_support.hpp"

namespace ui {
namespace {

class RecordRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content = testing_support::sample_content();
    ASSERT_TRUE(content);
    app.add_plugin<eng::TransformPlugin>();
    eng::RenderPlugin render;
    render.validation = true;
    app.add_plugin(render);
    app.add_plugin<eng::UiPlugin>();
    target = w().resource_mut<eng::RenderAssets>().add_render_target({kW, kH});
    w().insert_resource(eng::UiDefaultTarget{target, {kW, kH}, glm::vec4(0, 0, 0, 1)});
    eng::Camera2d camera;
    camera.clear_color = eng::ClearColorConfig::custom({0, 0, 0, 1});
    w().spawn(camera, FrontendCamera{});
    eng::Window window;
    window.size = {kW, kH};
    w().spawn(window, eng::PrimaryWindow{});
    UiState state = ui_state_new(content, default_setting_pages(), StatsStore{});
    combat_record::combat_command(state, std::vector<std::string>{"combateditemblem"});
    w().insert_resource(std::move(state));
    w().init_resource<UiImageCaches>();
    w().init_resource<draw::DrawList>();
    w().init_resource<draw::SpritePool>();
  }
  void TearDown() override { EXPECT_EQ(w().resource<const eng::RenderStats>().validation_errors, 0u); }
  eng::World& w() { return app.world(); }
  UiState& ui() { return w().resource_mut<UiState>(); }
  eng::Image frame() {
    frontend_menu_draw(w());
    draw::draw_list_to_sprites(w());
    app.update();
    for (const eng::RenderError& e : w().read<eng::RenderError>()) ADD_FAILURE() << e.message;
    auto img = eng::read_render_target(w(), target);
    EXPECT_TRUE(img) << img.error().to_string();
    return img ? *img : eng::Image{};
  }
  // The pixel under a canvas point (the canvas is 1920 x 1080 scaled by 0.1 here).
  static glm::ivec3 at(const eng::Image& img, float cx, float cy) {
    const int x = static_cast<int>(cx * 0.1f), y = static_cast<int>(cy * 0.1f);
    const std::uint8_t* p = &img.data[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
  }
  static constexpr std::uint32_t kW = 192, kH = 108;
  std::shared_ptr<const UiContent> content;
  eng::App app;
  eng::ImageId target;
};

// A cell's centre on the canvas.
float cell_x(int column) { return 826 + 40.0f * column + 20; }
float cell_y(int row) { return 236 + 40.0f * row + 20; }

TEST_F(RecordRenderTest, GridSwatchesAndAPaintedCell) {
  ASSERT_EQ(ui().open.back().menu->window.name, "next_emblem");
  const eng::Image a = frame();
  ASSERT_EQ(a.width, kW);
  const glm::ivec3 gold = at(a, cell_x(2), cell_y(4)), empty = at(a, cell_x(0), cell_y(0));
  EXPECT_GT(gold.r, empty.r + 80) << "the chevron cell is not painted";
  EXPECT_GT(gold.r, gold.b + 60) << "the chevron cell is not gold";
  const glm::ivec3 red = at(a, 1543, 391);  // swatch 4
  EXPECT_GT(red.r, red.g + 80);
  EXPECT_GT(red.r, red.b + 80);
  // Paint the top-left cell with red: the grid shows it at once, before anything is saved.
  combat_record::combat_command(ui(), std::vector<std::string>{"combatcolor", "4"});
  combat_record::combat_command(ui(), std::vector<std::string>{"combatpixel", "0"});
  const eng::Image b = frame();
  const glm::ivec3 painted = at(b, cell_x(0), cell_y(0));
  EXPECT_GT(painted.r, empty.r + 80);
  EXPECT_GT(painted.r, painted.g + 80);
  EXPECT_EQ(at(b, cell_x(2), cell_y(4)), gold);
}

}  // namespace
}  // namespace ui
