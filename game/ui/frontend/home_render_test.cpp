// The home screen of the sample install's main menu drawn offscreen through
// the draw list: the focused row shows its green highlight where its hit
// region lies, other rows do not, and the preview panel changes with the
// tile it previews.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "drelk/generic/menu.hpp"
#include "game/ui/draw/placement.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/ui_render_test_support.hpp"

namespace ui {
namespace {

class HomeRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(r.content);
    r.add_window();  // 16:9
    UiRecords state = r.new_state();
    menu_open(state, "main");
    menu_open(state, "main_text");
    state.front_end.next_opened.home -= 10000;  // past the open animation
    ui_records_insert(w(), std::move(state));
  }
  eng::World& w() { return r.world(); }
  eng::Image frame() { return r.menus_frame(); }
  static glm::ivec3 px(const eng::Image& img, int x, int y) { return testing_support::UiRenderApp::px(img, x, y); }
  // The window pixel at the left end of an item's hit region, halfway down.
  glm::ivec2 row_point(std::size_t item) {
    const auto& r = menu_records(w()).core.open.back().menu->items.at(item).window.rect;
    const auto placed = draw::ui_place_rect(draw::screen_placement(kW, kH), r.x, r.y, r.w, r.h, r.horz_align,
                                            r.vert_align);
    const glm::ivec2 p{static_cast<int>(placed.x + 6), static_cast<int>(placed.y + placed.h / 2)};
    EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x < int(kW) && p.y < int(kH)) << "outside the window";
    return {std::clamp(p.x, 0, int(kW) - 1), std::clamp(p.y, 0, int(kH) - 1)};
  }
  std::size_t item_named(const char* name) {
    const auto& items = menu_records(w()).core.open.back().menu->items;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].window.name == name) return i;
    ADD_FAILURE() << "no item " << name;
    return 0;
  }
  void focus(std::size_t item) {
    auto state = menu_records_mut(w());
    state.core.focus_menu = state.core.open.back().name;
    state.core.focus_item = item;
  }

  static constexpr std::uint32_t kW = 1280, kH = 720;
  testing_support::UiRenderApp r{kW, kH};
};

TEST_F(HomeRenderTest, TheFocusedRowAndThePreviewPanel) {
  ASSERT_EQ(menu_records(w()).core.open.back().menu->window.name, "main_modern");
  const std::size_t options = item_named("modern_10"), quit = item_named("modern_13"), cac = item_named("modern_5");
  focus(options);
  const eng::Image a = frame();
  ASSERT_EQ(a.width, kW);
  focus(quit);
  const eng::Image b = frame();
  // Each row turns green where its hit region lies when it takes the focus.
  for (auto [item, lit, dark] : {std::tuple{options, &a, &b}, std::tuple{quit, &b, &a}}) {
    const glm::ivec2 p = row_point(item);
    const glm::ivec3 on = px(*lit, p.x, p.y), off = px(*dark, p.x, p.y);
    EXPECT_GT(on.g - off.g, 20) << "item " << item << ": green " << on.g << " focused, " << off.g << " not";
    EXPECT_GT(on.g - off.g, on.r - off.r) << "item " << item;
  }
  // The preview panel (canvas 826..1824 x 176..796) shows another picture for another tile.
  focus(cac);
  const eng::Image c = frame();
  int differing = 0;
  for (int y = 150; y < 500; y += 7)
    for (int x = 600; x < 1200; x += 11)
      if (px(a, x, y) != px(c, x, y)) ++differing;
  EXPECT_GT(differing, 20) << "the preview panel did not change with the previewed tile";
}

}  // namespace
}  // namespace ui
