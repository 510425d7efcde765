// The classic score panel drawn offscreen through the UI draw list: its rows'
// bars fill to the score share in the side colours over their dark background.
#include <gtest/gtest.h>

#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/plugin.hpp"
#include "game/tune/store.hpp"
#include "game/ui/draw/draw_list.hpp"
#include "game/ui/hud/painter.hpp"
#include "game/ui/hud/score_panel.hpp"
#include "game/ui/plugin.hpp"
#include "game/ui/sample_content_test_support.hpp"

namespace ui::hud {
namespace {

TEST(ScorePanelRender, BarsFillInTheSideColours) {
  tune::reset_store_for_tests();
  auto content = ui::testing_support::sample_content();
  ASSERT_TRUE(content);
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  eng::RenderPlugin render;
  render.validation = true;
  app.add_plugin(render);
  app.add_plugin<eng::UiPlugin>();
  auto& w = app.world();
  const eng::ImageId target = w.resource_mut<eng::RenderAssets>().add_render_target({640, 480});
  w.insert_resource(eng::UiDefaultTarget{target, {640, 480}, glm::vec4(0.5f, 0.5f, 0.5f, 1)});
  eng::Camera2d camera;
  camera.clear_color = eng::ClearColorConfig::custom({0.5f, 0.5f, 0.5f, 1});
  w.spawn(camera, FrontendCamera{});
  UiState state = ui_state_new(content, default_setting_pages(), StatsStore{});
  dvar_set(state, "ui_scorelimit", "100");
  w.insert_resource(std::move(state));
  w.init_resource<UiImageCaches>();
  w.init_resource<draw::DrawList>();
  w.init_resource<draw::SpritePool>();

  std::vector<draw::DrawCommand> commands;
  HudPainter painter{commands, w.resource<UiState>(), screen_map(640, 480)};
  HudMatchView view;
  view.on_side = true;
  view.team_scores[0] = 25;
  view.team_scores[1] = 50;
  hud_score_panel(painter, view, true);
  ASSERT_FALSE(commands.empty());
  {
    assets::ImageAdder add = image_adder(w);
    draw::ImageSource images{*w.resource<UiState>().content, w.resource_mut<UiImageCaches>().cache, add};
    draw::draw_list_resolve(images, commands, w.resource_mut<draw::DrawList>());
  }
  draw::draw_list_to_sprites(w);
  app.update();
  for (const eng::RenderError& e : w.read<eng::RenderError>()) ADD_FAILURE() << e.message;
  auto img = eng::read_render_target(w, target);
  ASSERT_TRUE(img) << img.error().to_string();
  auto px = [&](int x, int y) {
    const std::uint8_t* p = &img->data[(static_cast<std::size_t>(y) * img->width + x) * 4];
    return glm::ivec3(p[0], p[1], p[2]);
  };
  // Rows 11 high from y 115.5 (the panel's bottom 325 above the screen's bottom) and 129; 110 wide from x 2.
  const glm::ivec3 ours = px(15, 121), ours_empty = px(80, 121), theirs = px(40, 134), outside = px(300, 300);
  EXPECT_GT(ours.g, ours.r + 40) << "our bar is cyan";
  EXPECT_GT(ours.b, ours.r + 40);
  EXPECT_GT(theirs.r, theirs.g + 40) << "their bar is red";
  EXPECT_LT(ours_empty.r, outside.r - 40) << "the unfilled part shows the dark background";
  EXPECT_LT(ours_empty.g, ours.g - 40);
  EXPECT_EQ(w.resource<const eng::RenderStats>().validation_errors, 0u);
  tune::reset_store_for_tests();
}

}  // namespace
}  // namespace ui::hud
