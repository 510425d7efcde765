// A few HUD items drawn offscreen through the draw list and the engine's UI
// image nodes: a snapped fill, a frame with its border and interior, and the
// crosshair's painted ticks, each read back from the rendered pixels.
#include <gtest/gtest.h>

#include "game/ui/hud/compass_material.hpp"
#include "game/ui/hud/crosshair.hpp"
#include "game/ui/hud/painter.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/ui_render_test_support.hpp"

namespace ui::hud {
namespace {

class HudRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(r.content);
    ui_records_insert(w(), r.new_state());
  }
  eng::World& w() { return r.world(); }
  // Resolves the painted commands into the draw list, shows them as image nodes and renders.
  eng::Image render(std::vector<draw::DrawCommand> commands) {
    r.resolve(std::move(commands));
    draw::draw_list_to_nodes(w());
    return r.frame();
  }
  static glm::ivec3 px(const eng::Image& img, int x, int y) { return testing_support::UiRenderApp::px(img, x, y); }
  testing_support::UiRenderApp r{640, 480};
};

TEST_F(HudRenderTest, FillsFramesAndTicks) {
  std::vector<draw::DrawCommand> items;
  HudPainter p{items, w().resource<MenuCore>(), w().resource<StatsStore>(),
               w().resource<assets::ContentRecord>().content, screen_map(640, 480)};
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

// The minimap's map picture through its own UI material: the image sampled
// round the player's place (the white image here), the black fill where the
// square looks past the image's edge, nothing outside the square or the
// circle; and the picture lies under the marks drawn after it.
TEST_F(HudRenderTest, CompassMaterialDrawsTheMapInItsSquare) {
  w().resource_mut<eng::RenderAssets>().add_shader(std::string(kCompassShaderPath),
                                                   std::string(compass_shader_source()));
  auto view = [](float cx, float roundness) {
    MinimapView v;
    v.x = 100;
    v.y = 100;
    v.w = 100;
    v.h = 100;
    v.material = "white";
    v.center_scale = {cx, 0.5f, 0.25f, 0.25f};
    v.dir_alpha = {0, -1, 1, 0};  // facing north: up in the image
    v.shape = {roundness, 0, 1, 50};
    v.outline_color = {1, 0, 0, 1};
    return v;
  };
  std::vector<draw::DrawCommand> items;
  HudPainter p{items, w().resource<MenuCore>(), w().resource<StatsStore>(),
               w().resource<assets::ContentRecord>().content, screen_map(640, 480)};
  // A backdrop under it (pushed with the flag cleared, as the HUD's backdrops are).
  hud_draw_image(p, "white", UiRect{0, 0, 640, 480, 5, 5}, {0.5f, 0.5f, 0.5f, 1}, std::nullopt, 0, false);
  const std::size_t first = items.size();
  hud_draw_fill(p, UiRect{148, 148, 4, 4, 5, 5}, {0, 1, 0, 1});  // a mark over the middle
  insert_compass_map(items, first, view(0.5f, 0));
  // Centred on the image's left edge: the left half looks past it.
  items.push_back(compass_map_quad(view(0.0f, 0)));
  std::get<draw::MaterialQuad>(items.back()).x = 300;
  // A circle.
  items.push_back(compass_map_quad(view(0.5f, 1)));
  std::get<draw::MaterialQuad>(items.back()).x = 450;
  const eng::Image img = render(std::move(items));
  EXPECT_GT(px(img, 120, 130).r, 240);                  // the map
  EXPECT_EQ(px(img, 150, 150), glm::ivec3(0, 255, 0));  // the mark over it
  EXPECT_NEAR(px(img, 95, 150).r, 128, 10);             // outside the square
  EXPECT_LT(px(img, 320, 150).r, 20);                   // past the image: the black fill
  EXPECT_GT(px(img, 380, 150).r, 240);
  EXPECT_NEAR(px(img, 453, 103).r, 128, 10);            // the circle's corner
  EXPECT_GT(px(img, 500, 150).r, 240);
}

}  // namespace
}  // namespace ui::hud
