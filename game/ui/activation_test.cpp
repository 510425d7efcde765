/*
 * Drives clicks and hit tests against small in-memory menus, then checks the dvars, browser state
 * and sound queue they leave behind. The menu tests build items with button(), open them as one
 * menu through with_menu(), and address them by their index in that list, so moving an item
 * changes what a click means. State carries over from click to click, and several expected values
 * depend on the click before.
 */
#include "drelk/generic/menu.hpp"
#include "game/ui/activation.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/ui/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/state_ops.hpp"

namespace ui {
namespace {

using drelk::zone::generic::Item;
using drelk::zone::generic::Multi;

// Without a type or action given, the item plays "click". The hit test relies on dynamic_flags
// being 4 here: clearing it takes an item out of play.
Item button(float x, float y, std::int32_t type = 1, std::string action = "play click") {
  Item i;
  i.window.dynamic_flags = 4;
  i.window.rect = {x, y, 100, 20, 0, 0};
  i.item_type = type;
  i.action = std::move(action);
  return i;
}

// The menu has to be in the content under its name before the records are built from it and the
// menu is opened by that name.
UiRecords with_menu(std::vector<Item> items, std::string name = "m") {
  auto content = std::make_shared<UiContent>();
  auto m = std::make_shared<Menu>();
  m->items = std::move(items);
  content->menus[name] = m;
  UiRecords s = ui_records_new(content, {}, {});
  dvar_set(s.core, s.stats, "ui_menustyle", "classic");  // the menu as loaded (the new style restyles small popups)
  menu_open(s, name);
  return s;
}

TEST(MenuActivation, SettingItems) {
  Item yes_no = button(0, 0, 11, "");
  yes_no.dvar = "ui_yes";
  Item numbers = button(0, 0, 12, "");
  numbers.dvar = "ui_num";
  numbers.type_data = Multi{{"Off", "Half", "On"}, {}, {0.0f, 0.5f, 1.0f}, false};
  Item texts = button(0, 0, 12, "");
  texts.dvar = "ui_txt";
  // Three labels but two values, so the last label has nothing to write.
  texts.type_data = Multi{{"A", "B", "C"}, {"low", "mid"}, {}, true};
  UiRecords s = with_menu({yes_no, numbers, texts});

  // Empty text and a numeric zero such as "0.0" count as off and become "1". Text that is no
  // number, "abc", counts as on and becomes "0".
  const std::vector<std::pair<const char*, const char*>> toggles = {{"abc", "0"}, {"", "1"}, {"0.0", "1"}, {"2", "0"}};
  for (const auto& [before, after] : toggles) {
    dvar_set(s.core, s.stats, "ui_yes", before);
    menu_item_click(s, "m", 0);
    EXPECT_EQ(dvar_get(s.core, "ui_yes"), after) << before;
  }
  // "0.5" steps to the third value and "1" wraps to the first. "junk" and "7" match no value and
  // go to the second, as if the first had been current.
  const std::vector<std::pair<const char*, const char*>> steps = {{"0.5", "1"}, {"1", "0"}, {"junk", "0.5"}, {"7", "0.5"}};
  for (const auto& [before, after] : steps) {
    dvar_set(s.core, s.stats, "ui_num", before);
    menu_item_click(s, "m", 1);
    EXPECT_EQ(dvar_get(s.core, "ui_num"), after) << before;
  }
  // The current value is matched without regard to case: "LOW" is found as "low" and steps to
  // "mid".
  dvar_set(s.core, s.stats, "ui_txt", "LOW");
  menu_item_click(s, "m", 2);
  EXPECT_EQ(dvar_get(s.core, "ui_txt"), "mid");
  menu_item_click(s, "m", 2);
  EXPECT_EQ(dvar_get(s.core, "ui_txt"), "mid") << "no value for the third label: nothing written";
}

TEST(MenuActivation, ActionsBrowserSwitchesAndAttachments) {
  Item filter = button(0, 0, 8, "");
  filter.window.owner_draw = 253;
  Item source = button(0, 0, 8, "");
  source.window.owner_draw = 220;
  Item att = button(0, 0, 1, "statsetusingtable 202 tablelookup mp/attachmenttable.csv 4 silencer 9; play ran");
  Item gl = button(0, 0, 1, "statsetusingtable 202 tablelookup mp/attachmenttable.csv 4 gl 9; play ran_gl");
  UiRecords s = with_menu({filter, source, att, gl, button(0, 0)});
  std::vector<std::optional<std::string>> filters;
  // Seven clicks make one full round: six game types, then no filter, which brings the index back
  // to 0.
  for (int i = 0; i < 7; ++i) menu_item_click(s, "m", 0);
  EXPECT_EQ(s.browser.filter, 0u);
  EXPECT_EQ(s.browser.filter_requests,
            (std::vector<std::optional<std::string>>{"war", "dm", "dom", "sd", "koth", "sab", std::nullopt}));
  std::vector<int> sources;
  for (int i = 0; i < 3; ++i) {
    menu_item_click(s, "m", 1);
    sources.push_back(s.browser.source);
  }
  EXPECT_EQ(sources, (std::vector<int>{1, 2, 0}));
  // Each click on the source asks the browser for the new source's list.
  EXPECT_EQ(dvar_get(s.core, "ui_netSource"), "0");
  // Stops the test before it indexes a list that is too short.
  ASSERT_EQ(s.browser.requests.size(), 3u);
  EXPECT_EQ(s.browser.requests[0].kind, BrowserRequest::Kind::Source);
  EXPECT_EQ(s.browser.requests[0].key, 1);

  menu_item_click(s, "m", 2);
  menu_item_click(s, "m", 3);
  menu_item_click(s, "m", 4);
  menu_item_click(s, "nope", 4);
  // The silencer item yields only "mouse_click" and its "play ran" never reaches the queue, while
  // the gl item runs on to its sound. The ten browser clicks and the click on an unknown menu add
  // nothing.
  EXPECT_EQ(s.core.sound_queue, (std::vector<std::string>{"mouse_click", "ran_gl", "click"}));
}

TEST(MenuActivation, HitTestTakesTheTopmostCandidate) {
  // At scale 2 this item covers x 200 to 400 and y 200 to 240 in pixels, and the next one x 300 to
  // 500 and y 210 to 250.
  Item under = button(100, 100);
  Item over = button(150, 105);
  // This item and the two after it lie exactly over the second and come later, so they would win
  // if they counted. Each drops out for its own reason: no type or action, a static flag, no
  // dynamic flags.
  Item inert = button(150, 105, 0, "");
  Item decoration = button(150, 105);
  decoration.window.static_flags = 0x100000;
  Item hidden = button(150, 105);
  hidden.window.dynamic_flags = 0;
  UiRecords s = with_menu({under, over, inert, decoration, hidden});
  auto p = draw::screen_placement(1280, 960);  // scale 2, no offset
  using Hit = std::optional<std::pair<std::string, std::uint64_t>>;
  EXPECT_EQ(menu_item_hit_test(s.core, s.stats, s.content.content, s.browser, p, 210, 210), (Hit{{"m", 0}}));
  // Inside both rectangles, so the later item wins.
  EXPECT_EQ(menu_item_hit_test(s.core, s.stats, s.content.content, s.browser, p, 310, 215), (Hit{{"m", 1}}));
  EXPECT_EQ(menu_item_hit_test(s.core, s.stats, s.content.content, s.browser, p, 499, 249), (Hit{{"m", 1}}));
  EXPECT_EQ(menu_item_hit_test(s.core, s.stats, s.content.content, s.browser, p, 350, 250), Hit{})
      << "the bottom edge is outside";
  EXPECT_EQ(menu_item_hit_test(s.core, s.stats, s.content.content, s.browser, p, 500, 215), Hit{});
  EXPECT_EQ(menu_item_hit_test(s.core, s.stats, s.content.content, s.browser, p, 199, 210), Hit{});
  s.core.open.clear();
  EXPECT_EQ(menu_item_hit_test(s.core, s.stats, s.content.content, s.browser, p, 210, 210), Hit{});
}

TEST(MenuActivation, MultiNumberText) {
  EXPECT_EQ(multi_number_text(2.0f), "2");
  EXPECT_EQ(multi_number_text(-3.0f), "-3");
  EXPECT_EQ(multi_number_text(0.1f), "0.1");
  EXPECT_EQ(multi_number_text(NAN), "0");
  // Too large for a signed 64-bit integer, so the text shows that type's greatest value.
  EXPECT_EQ(multi_number_text(1e30f), "9223372036854775807");
}

}  // namespace
}  // namespace ui
