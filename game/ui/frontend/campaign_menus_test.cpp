// The new style's act list and mission grid made from the base game's
// single-player menus: which buttons qualify, the grid's columns, rows and
// card sizes, the Back button's action, and the menus opening in place of
// the base game's only in the new style.
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/campaign_menus.hpp"

#include <gtest/gtest.h>

#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend {
namespace {

namespace gen = drelk::zone::generic;
// The scale from the 1080-high layout to the 480-high menu space, 480 / 1080. Horizontal positions
// are also taken from the centre, so x = 96 becomes (96 - 960) * k = -384.
constexpr float k = 0.44444445f;

// The type is the one the builder accepts as a button, and the style is nonzero so that a test can
// see the builder reset it.
gen::Item button(std::string text, std::string action) {
  gen::Item i;
  i.item_type = 1;
  i.text = std::move(text);
  i.action = std::move(action);
  i.window.dynamic_flags = 4;
  i.window.style = 1;
  return i;
}

std::string load(int n) { return "\"exec\" \"ui_load_level\" \"level_" + std::to_string(n) + "\" ;"; }

// The window name is independent of the name handed to the builder, which goes by its own
// argument. The Escape script differs from the tests' Back actions, so the two origins of Back's
// action can be told apart.
Menu source(std::string name, std::vector<gen::Item> items) {
  Menu m;
  m.window.name = std::move(name);
  m.on_esc = "\"close\" \"self\" ;";
  m.items = std::move(items);
  return m;
}

UiRecords state() { return ui_records_new(std::make_shared<UiContent>(), {}, {}); }

TEST(CampaignMenus, MissionActions) {
  // The second row shows that other commands before the word and extra spaces before the level
  // name are accepted.
  struct Case {
    const char* action;
    bool mission;
  } cases[] = {
      {"\"ui_load_level\" \"bog\"", true}, {"\"play\" \"x\" ; \"ui_load_level\"   \"bog\" ;", true},
      {"ui_load_level \"bog\"", false},   // the word without its quotes
      {"\"ui_load_level\" bog", false},   // no quoted level name
      {"\"ui_load_level\" \"\"", false},  // an empty name
      {"\"ui_load_level\"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(campaign_mission_action(c.action), c.mission) << c.action;
}

TEST(CampaignMenus, ActsColumnAndBack) {
  UiRecords s = state();
  const Menu levels =
      source("levels", {button("Act I", "\"open\" \"popmenu_act_1\""), button("Options", "\"open\" \"x\""),
                        button("Act II", "\"open\" \"popmenu_act_2\""), button("Back", "\"close\" \"levels\"")});
  const auto m = next_campaign_menus_build(s.core, s.stats, s.content.content, levels, "sp:levels");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->window.name, "next_acts");
  // Two acts and the added Back: "Options" fails the action test, and the source's "Back" lends
  // its action without becoming an entry itself.
  ASSERT_EQ(m->items.size(), 3u);
  // Numbers count the buttons that qualified, not their places in the source: "Act II" is the
  // third source item but the second act, hence act_1.
  EXPECT_EQ(m->items[1].window.name, "act_1");
  EXPECT_EQ(m->items[1].text, "Act II");
  EXPECT_EQ(m->items[1].action, "\"open\" \"popmenu_act_2\"");
  EXPECT_FLOAT_EQ(m->items[1].window.rect.x, -384);
  EXPECT_FLOAT_EQ(m->items[1].window.rect.y, (226 + 56) * k);
  EXPECT_FLOAT_EQ(m->items[1].window.rect.w, 248.88889f);
  EXPECT_EQ(m->items[1].window.style, 0);
  const gen::Item& back = m->items[2];
  EXPECT_EQ(back.window.name, "cac_back");
  EXPECT_EQ(back.text, "Back");
  EXPECT_EQ(back.action, "\"close\" \"levels\"");  // the source's own "back" button
  EXPECT_EQ(back.on_focus, "\"play\" \"mouse_over\" ; ");
  // Without act buttons the base game's menu opens unchanged.
  EXPECT_FALSE(next_campaign_menus_build(s.core, s.stats, s.content.content, source("levels", {button("Options", "x")}),
                                         "sp:levels"));
  // The same menu with its act buttons is refused here because the name lacks the "sp:" prefix.
  EXPECT_FALSE(next_campaign_menus_build(s.core, s.stats, s.content.content, levels, "levels"));
}

TEST(CampaignMenus, MissionGrid) {
  // Sizes are in 1920 x 1080 layout units and are multiplied by k in the checks. One card is
  // bounded by the page height, as 0.75 * 1728 = 1296 exceeds 734; three cards are bounded by
  // their width, 0.75 * 560 = 420.
  struct Case {
    int missions;
    float w, h;
    int columns;
  } cases[] = {
      {1, 1728, 734, 1},
      {5, (1728 - 72) / 4.0f, 0.75f * 414, 4},  // the row height 355 is limited too
      {8, 414, 0.75f * 414, 4},
      {3, (1728 - 48) / 3.0f, 0.75f * (1728 - 48) / 3.0f, 3},
  };
  UiRecords s = state();
  for (const Case& c : cases) {
    std::vector<gen::Item> items;
    for (int i = 0; i < c.missions; ++i) items.push_back(button("Mission", load(i)));
    // Dropped by the builder because the word is unquoted, so the expected count stays at the
    // missions plus Back.
    items.push_back(button("Not a mission", "ui_load_level \"x\""));
    const auto m = next_campaign_menus_build(s.core, s.stats, s.content.content, source("popmenu_act_1", items),
                                             "sp:popmenu_act_1");
    ASSERT_TRUE(m) << c.missions;
    EXPECT_EQ(m->window.name, "next_missions|sp:popmenu_act_1");
    ASSERT_EQ(m->items.size(), static_cast<std::size_t>(c.missions + 1)) << c.missions;
    const gen::Item& last = m->items[c.missions - 1];
    EXPECT_EQ(last.window.name, "mission_" + std::to_string(c.missions - 1));
    EXPECT_NEAR(last.window.rect.w, c.w * k, 1e-3) << c.missions;
    EXPECT_NEAR(last.window.rect.h, c.h * k, 1e-3) << c.missions;
    // The last card tests both the column wrap and the row step: of 5 cards, index 4 lands in
    // column 0, row 1, so its y is (226 + 310.5 + 24) * k.
    const int column = (c.missions - 1) % c.columns, row = (c.missions - 1) / c.columns;
    EXPECT_NEAR(last.window.rect.x, (96 + (c.w + 24) * column - 960) * k, 1e-3) << c.missions;
    EXPECT_NEAR(last.window.rect.y, (226 + (c.h + 24) * row) * k, 1e-3) << c.missions;
    // No "back" button in the source: Back runs the menu's Escape script.
    EXPECT_EQ(m->items.back().action, "\"close\" \"self\" ;");
  }
}

TEST(CampaignMenus, OpenInPlaceOfTheBaseGamesInTheNewStyle) {
  // One content serves both styles, so the differing results below come from the setting and not
  // from different source menus.
  auto content = std::make_shared<UiContent>();
  content->menus["sp:levels"] =
      std::make_shared<const Menu>(source("levels", {button("Act I", "\"open\" \"sp:popmenu_act_1\"")}));
  content->menus["sp:popmenu_act_1"] =
      std::make_shared<const Menu>(source("popmenu_act_1", {button("Mission 1", load(1))}));
  for (const char* style : {"modern", "classic"}) {
    UiRecords s = ui_records_new(content, {}, {});
    // Set before either menu opens, because the checks look at the menus stored in the open list.
    dvar_set(s.core, s.stats, "ui_menustyle", style);
    menu_open(s, "sp:levels");
    menu_open(s, "sp:popmenu_act_1");
    ASSERT_EQ(s.core.open.size(), 2u);
    const bool modern = std::string_view(style) == "modern";
    // The open list runs from the first opened to the last, so the act list is at 0 and the popup
    // over it at 1. The classic names are the source window names, without the "sp:" of the
    // content keys.
    EXPECT_EQ(s.core.open[0].menu->window.name, modern ? "next_acts" : "levels");
    EXPECT_EQ(s.core.open[1].menu->window.name, modern ? "next_missions|sp:popmenu_act_1" : "popmenu_act_1");
  }
}

}  // namespace
}  // namespace ui::frontend
