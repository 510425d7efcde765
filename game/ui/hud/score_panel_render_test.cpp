// The classic score panel drawn offscreen through the UI draw list: its rows'
// bars fill to the score share in the side colours over their dark background.
#include <gtest/gtest.h>

#include "game/tune/store.hpp"
#include "game/ui/hud/painter.hpp"
#include "game/ui/hud/score_panel.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui_render_test_support.hpp"

namespace ui::hud {
namespace {

TEST(ScorePanelRender, BarsFillInTheSideColours) {
  tune::reset_store_for_tests();
  testing_support::UiRenderApp r(640, 480, glm::vec4(0.5f, 0.5f, 0.5f, 1));
  ASSERT_TRUE(r.content);
  auto& w = r.world();
  UiRecords state = r.new_state();
  dvar_set(state.core, state.stats, "ui_scorelimit", "100");
  ui_records_insert(w, std::move(state));

  std::vector<draw::DrawCommand> commands;
  HudPainter painter{commands, w.resource<MenuCore>(), w.resource<StatsStore>(),
                     w.resource<assets::ContentRecord>().content, screen_map(640, 480)};
  HudMatchView view;
  view.on_side = true;
  view.team_scores[0] = 25;
  view.team_scores[1] = 50;
  hud_score_panel(painter, view, true);
  ASSERT_FALSE(commands.empty());
  r.resolve(std::move(commands));
  draw::draw_list_to_sprites(w);
  const eng::Image img = r.frame();
  ASSERT_EQ(img.width, 640u);
  auto px = [&](int x, int y) { return testing_support::UiRenderApp::px(img, x, y); };
  // Rows 11 high from y 115.5 (the panel's bottom 325 above the screen's bottom) and 129; 110 wide from x 2.
  const glm::ivec3 ours = px(15, 121), ours_empty = px(80, 121), theirs = px(40, 134), outside = px(300, 300);
  EXPECT_GT(ours.g, ours.r + 40) << "our bar is cyan";
  EXPECT_GT(ours.b, ours.r + 40);
  EXPECT_GT(theirs.r, theirs.g + 40) << "their bar is red";
  EXPECT_LT(ours_empty.r, outside.r - 40) << "the unfilled part shows the dark background";
  EXPECT_LT(ours_empty.g, ours.g - 40);
  tune::reset_store_for_tests();
}

}  // namespace
}  // namespace ui::hud
