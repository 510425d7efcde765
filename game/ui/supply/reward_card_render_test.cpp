// The classic supply-drop screen's slots drawn offscreen through the UI draw
// list, 64 x 64: the card turned this moment shows its white flash over its
// slot, the slots still waiting show their dark closed boxes.
#include <gtest/gtest.h>

#include "drelk/generic/menu.hpp"
#include "game/loadout/variants.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/classic_menus.hpp"
#include "game/ui/supply/commands.hpp"
#include "game/ui/ui_render_test_support.hpp"

namespace ui::supply {
namespace {

TEST(SupplyCardRender, ATurnedCardIsDrawnAWaitingSlotIsNot) {
  testing_support::UiRenderApp r(64, 64);
  ASSERT_TRUE(r.content);
  auto& w = r.world();
  UiRecords state = r.new_state();
  dvar_set(state.core, state.stats, "ui_supply_opened", "1000");
  ui_records_insert(w, std::move(state));
  const auto& catalog = loadout::weapon_catalog();
  ASSERT_GE(catalog.size(), 3u);
  menu_records(w).core.supply.with([&](::supply::SupplyState& s) {
    s.last_rewards = {{false, catalog[0].id, true}, {false, catalog[1].id, false}, {false, catalog[2].id, false}};
  });
  OpenMenu entry;
  entry.name = "supply_drops";
  entry.menu = std::make_shared<Menu>();
  std::vector<draw::DrawCommand> commands;
  // 1450 ms: the first card turns, the others wait 550 and 1100 ms more.
  supply_menu_draw(menu_records(w), entry, draw::screen_placement(64, 64), commands, 1450);
  r.resolve(std::move(commands));
  draw::draw_list_to_sprites(w);
  const eng::Image img = r.frame();
  ASSERT_EQ(img.width, 64u);
  auto px = [&](int x, int y) { return testing_support::UiRenderApp::px(img, x, y); };
  // The slots stand 144 units apart from 446 left of the right edge, 136 wide, 50 to 330 down (2/15 px a unit).
  const glm::ivec3 turned = px(8, 40), waiting = px(27, 40), beyond = px(62, 5);
  EXPECT_GT(turned.r, 180) << "the flash of the turn whitens the first card";
  EXPECT_GT(turned.b, 180);
  EXPECT_LT(waiting.r, 60) << "a waiting slot shows a dark box";
  EXPECT_LT(waiting.g, 60);
  EXPECT_LT(beyond.r, 30) << "nothing past the slots";
}

}  // namespace
}  // namespace ui::supply
