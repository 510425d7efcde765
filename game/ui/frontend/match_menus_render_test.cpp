// A new-style in-match class menu drawn offscreen through the draw list:
// the focused row lights up green where its hit region lies and loses it
// when the focus moves on, and the overlay darkens the match behind it.
#include <gtest/gtest.h>

#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/match_menus.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/ui_render_test_support.hpp"

namespace ui {
namespace {

using drelk::zone::generic::Item;

Item row(std::string name, std::string text, float y, std::string response) {
  Item i;
  i.window.name = std::move(name);
  i.text = std::move(text);
  i.item_type = 1;
  i.window.rect = {-300, y, 200, 20, 2, 1};
  i.window.dynamic_flags = 4;
  i.action = "\"scriptMenuResponse\" \"" + response + "\" ; ";
  return i;
}

class MatchMenuRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(r.content);
    r.add_window();
    UiRecords state = r.new_state();
    Menu tmpl;
    tmpl.window.name = "changeclass";
    tmpl.on_esc = "\"scriptMenuResponse\" \"back\" ; ";
    tmpl.items = {row("assault", "Assault", 50, "assault_mp,0"), row("sniper", "Sniper", 80, "sniper_mp,0")};
    auto built = frontend::build_next_match_menu(state.core, state.stats, state.content.content, tmpl, "changeclass");
    ASSERT_TRUE(built);
    OpenMenu entry;
    entry.name = "changeclass";
    for (const Item& i : built->items) entry.item_visible.push_back((i.window.dynamic_flags & 4) != 0);
    entry.item_slots.resize(built->items.size());
    entry.menu = std::make_shared<const Menu>(std::move(*built));
    state.core.open.push_back(std::move(entry));
    ui_records_insert(r.world(), std::move(state));
  }
  void focus(std::string_view name) {
    auto ui = menu_records_mut(r.world());
    const auto& items = ui.core.open.back().menu->items;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].window.name == name) {
        ui.core.focus_menu = "changeclass";
        ui.core.focus_item = i;
        return;
      }
    ADD_FAILURE() << "no item " << name;
  }
  // The pixel under a canvas point (the canvas is 1920 x 1080 at a third here).
  static glm::ivec3 at(const eng::Image& img, float cx, float cy) {
    return testing_support::UiRenderApp::px(img, static_cast<int>(cx / 3), static_cast<int>(cy / 3));
  }
  static constexpr std::uint32_t kW = 640, kH = 360;
  testing_support::UiRenderApp r{kW, kH, {0.8f, 0.8f, 0.8f, 1}};
};

TEST_F(MatchMenuRenderTest, TheFocusedRowIsLitAndTheMatchIsDarkened) {
  focus("assault");
  const eng::Image a = r.menus_frame();
  focus("sniper");
  const eng::Image b = r.menus_frame();
  ASSERT_EQ(a.width, kW);
  // Rows: "assault" at canvas y 210, "sniper" at 260, 48 high, from x 96.
  for (auto [y, lit, dark] : {std::tuple{234.0f, &a, &b}, std::tuple{284.0f, &b, &a}}) {
    const glm::ivec3 on = at(*lit, 110, y), off = at(*dark, 110, y);
    EXPECT_GT(on.g - off.g, 20) << "row at " << y << ": green " << on.g << " focused, " << off.g << " not";
    EXPECT_GT(on.g - off.g, on.r - off.r) << "row at " << y;
  }
  // The light grey behind the menu shows only dimly through the overlay.
  const glm::ivec3 middle = at(a, 760, 600);
  EXPECT_LT(middle.r + middle.g + middle.b, 3 * 140) << middle.r << " " << middle.g << " " << middle.b;
}

}  // namespace
}  // namespace ui
