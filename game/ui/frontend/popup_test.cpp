// The popup dialog: the room its message takes, its height and place, its
// rows, the focused field's frame, and that only "next_popup|" menus paint.
#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/popup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/ui/frontend/frontend_test_support.hpp"

namespace ui::frontend {
namespace {

using testing_support::entries_of;
using testing_support::fixed_font_state;
using testing_support::quads_of;

// The byte counts sit on both sides of each step of 46: 45 stays at one line and 46 makes two, 137
// is still three and 138 is four. The 200 bytes would make five and show the cap. A message of
// blanks takes no room, although it has four bytes.
TEST(Popup, MessageRoomAndPanelHeight) {
  struct Case {
    std::size_t bytes;
    std::size_t lines;
  } cases[] = {{0, 0}, {10, 1}, {45, 1}, {46, 2}, {137, 3}, {138, 4}, {200, 4}};
  for (const Case& k : cases) EXPECT_EQ(popup_message_lines(std::string(k.bytes, 'a')), k.lines) << k.bytes;
  EXPECT_EQ(popup_message_lines("    "), 0u);
  // No message: 2 * 58 for the rows, 44 above and 30 below make 190. The next case adds a field
  // and four lines, 4 * 38 = 152, plus the gap of 30 under them.
  EXPECT_FLOAT_EQ(popup_panel_height(2, 0, 0), 190);
  EXPECT_FLOAT_EQ(popup_panel_height(2, 1, 4), 3 * 58 + 44 + 152 + 30 + 30);
}

// Makes by hand an open menu for the painter, without going through the build. The entry and its
// menu share one name, so a test can focus it through `entry.name`. With a field, the field is
// item 0 and the buttons move to 1 and 2; without one, "Yes" is 0 and "No" is 1.
OpenMenu popup_entry(std::string name, bool with_field) {
  auto menu = std::make_shared<Menu>();
  menu->window.name = name;
  auto item = [](std::string n, std::string text, std::int32_t type) {
    drelk::zone::generic::Item i;
    i.window.name = std::move(n);
    i.text = std::move(text);
    i.item_type = type;
    return i;
  };
  if (with_field) {
    auto field = item("name_field", "Name", 4);
    field.dvar = "ui_profile_name";
    menu->items.push_back(field);
  }
  menu->items.push_back(item("popup_yes", "Yes", 1));
  menu->items.push_back(item("popup_no", "No", 1));
  // Neither a button, a field nor "popup_message", so the painter must leave it out.
  menu->items.push_back(item("other", "Ignored", 0));
  OpenMenu entry;
  entry.name = name;
  entry.menu = menu;
  // One flag for each item, counted after the last one was added.
  entry.item_visible.assign(menu->items.size(), true);
  return entry;
}

TEST(Popup, TwoButtonsCentreTheirPanelAndTheFocusedOneIsHighlighted) {
  UiRecords ui = fixed_font_state();
  const OpenMenu entry = popup_entry("next_popup|popup_leave", false);
  ui.core.focus_menu = entry.name;
  ui.core.focus_item = 1;  // "No"
  std::vector<draw::DrawCommand> list;
  // At 1920 by 1080 one canvas unit is one pixel, so the quads can be compared with canvas numbers
  // directly.
  draw_next_popup(ui.core, ui.stats, ui.content.content, entry, 1920, 1080, list);
  const auto frame = quads_of(list, "next:panels/frame_big");
  ASSERT_FALSE(frame.empty());
  // Two buttons and no message give a height of 190, so the panel runs from 540 - 95 = 445 to 635.
  EXPECT_FLOAT_EQ(frame.front().y, 445);
  EXPECT_FLOAT_EQ(frame.back().y + frame.back().h, 635);
  const auto focus = quads_of(list, "next:panels/row_focus");
  ASSERT_EQ(focus.size(), 3u);
  // The first row starts 44 below the panel's top and the second 58 further on; the highlight art
  // begins 3 above its row.
  EXPECT_FLOAT_EQ(focus[0].y, 445 + 44 + 58 - 3);  // the second row
  std::string texts;
  // The text commands arrive one letter each, so joining them with bars turns "Yes" into "Y|e|s|".
  // The searches below are written in that form.
  for (const auto& t : entries_of<draw::Text>(list)) texts += t.text + "|";
  EXPECT_NE(texts.find("Y|e|s|"), std::string::npos);
  EXPECT_EQ(texts.find("I|g|n"), std::string::npos);
  EXPECT_NE(texts.find("S|e|l|e|c|t"), std::string::npos);
}

TEST(Popup, AFocusedFieldIsFramedInGreenAndShowsItsSetting) {
  UiRecords ui = fixed_font_state();
  ui.core.settings["ui_profile_name"] = "Kestrel";
  const OpenMenu entry = popup_entry("next_popup|profile_create_popmenu", true);
  // Paints afresh at each call and reads `ui` by reference, so a change of focus between two calls
  // shows in the count.
  auto green_edges = [&] {
    std::vector<draw::DrawCommand> list;
    draw_next_popup(ui.core, ui.stats, ui.content.content, entry, 1920, 1080, list);
    std::size_t n = 0;
    // Counts thin green quads. The green strip along the panel's top is 4 high and so falls
    // outside the 1.5 limit, and the unfocused white edges fail the test on red.
    for (const auto& q : quads_of(list, "next:solid"))
      if (q.colour[1] > 0.8f && q.colour[0] < 0.5f && (q.w <= 1.5f || q.h <= 1.5f)) ++n;
    std::string texts;
    for (const auto& t : entries_of<draw::Text>(list)) texts += t.text + "|";
    EXPECT_NE(texts.find("K|e|s|t|r|e|l"), std::string::npos);
    return n;
  };
  EXPECT_EQ(green_edges(), 0u);
  ui.core.focus_menu = entry.name;
  // Item 0 is the field, since the entry was made with one.
  ui.core.focus_item = 0;
  // One edge for each side of the box. The field is focused but not being typed into, which is
  // enough for the green frame.
  EXPECT_EQ(green_edges(), 4u);
}

// The bar is part of the prefix: "next_popup" alone is refused like any base name. The list must
// stay empty, so not even the dimming of the screen is painted.
TEST(Popup, OnlyMenusNamedWithTheBarArePainted) {
  UiRecords ui = fixed_font_state();
  std::vector<draw::DrawCommand> list;
  draw_next_popup(ui.core, ui.stats, ui.content.content, popup_entry("next_popup", false), 1920, 1080, list);
  draw_next_popup(ui.core, ui.stats, ui.content.content, popup_entry("popup_leave", false), 1920, 1080, list);
  EXPECT_TRUE(list.empty());
}

// The defaults describe a centred button (alignment 2 on both axes) with a real action, so each
// case spells out just what it changes.
drelk::zone::generic::Item button(float x, float y, float w, float h, std::uint8_t ha = 2, std::uint8_t va = 2,
                                  std::string action = "\"close\" \"self\"") {
  drelk::zone::generic::Item i;
  i.item_type = 1;
  i.action = std::move(action);
  i.window.rect.x = x;
  i.window.rect.y = y;
  i.window.rect.w = w;
  i.window.rect.h = h;
  i.window.rect.horz_align = ha;
  i.window.rect.vert_align = va;
  return i;
}

// Both width limits are exclusive: 20 fails and 21 passes, and 500 fails. An action of semicolons
// and blanks counts as none, and a text item is no button even with an action and a fitting width.
TEST(PopupRule, WhatCountsAsAPopupButton) {
  EXPECT_FALSE(next_popup_button(button(0, 0, 20, 20)));
  EXPECT_TRUE(next_popup_button(button(0, 0, 21, 20)));
  EXPECT_FALSE(next_popup_button(button(0, 0, 500, 20)));
  EXPECT_FALSE(next_popup_button(button(0, 0, 100, 20, 2, 2, "; ;")));
  auto text = button(0, 0, 100, 20);
  text.item_type = 0;
  EXPECT_FALSE(next_popup_button(text));
}

TEST(PopupRule, WhichMenusQualify) {
  // The default name has no "next_" prefix, so the name decides nothing except in the case that
  // passes its own.
  auto with = [](std::vector<drelk::zone::generic::Item> items, std::string name = "popup_x") {
    Menu m;
    m.window.name = std::move(name);
    m.items = std::move(items);
    return m;
  };
  // Leaves the item type at its default, which counts as a text: four of these pass and a fifth
  // refuses the menu.
  auto label = [] {
    drelk::zone::generic::Item i;
    i.text = "Sure?";
    return i;
  };
  auto typed = [](std::int32_t type) {
    drelk::zone::generic::Item i;
    i.item_type = type;
    return i;
  };
  // The box cases sit right at the limit: a button at 379, 179 of 100 by 20 ends at 479 and 199
  // and passes, while one at 380 ends at 480 and fails. The centred pair spans far more and still
  // passes, because its box is not measured. The mixed pair lies close together and fails on
  // alignment alone.
  struct Case {
    const char* what;
    Menu menu;
    bool eligible;
  } cases[] = {
      {"one button, four texts", with({button(0, 0, 100, 20), label(), label(), label(), label()}), true},
      {"five texts", with({button(0, 0, 100, 20), label(), label(), label(), label(), label()}), false},
      {"no button", with({label()}), false},
      {"six buttons", with(std::vector(6, button(0, 0, 100, 20))), false},
      {"a slider", with({button(0, 0, 100, 20), typed(10)}), false},
      {"a list box", with({button(0, 0, 100, 20), typed(6)}), false},
      {"new-style", with({button(0, 0, 100, 20)}, "next_x"), false},
      {"left/top within 479 x 199", with({button(0, 0, 100, 20, 1, 1), button(379, 179, 100, 20, 1, 1)}), true},
      {"left/top 480 wide", with({button(0, 0, 100, 20, 1, 1), button(380, 179, 100, 20, 1, 1)}), false},
      {"mixed alignment", with({button(0, 0, 100, 20, 1, 1), button(10, 30, 100, 20, 3, 1)}), false},
      {"centred, box unchecked", with({button(0, 0, 100, 20), button(900, 700, 100, 20)}), true},
  };
  for (const Case& k : cases) EXPECT_EQ(next_popup_eligible(k.menu), k.eligible) << k.what;
  // The same single button passes in an ordinary menu, so the full-screen flag alone refuses this
  // one.
  Menu full = with({button(0, 0, 100, 20)});
  full.full_screen = true;
  EXPECT_FALSE(next_popup_eligible(full));
}

// The restyled copy of a base-game popup: the fixed leave message, the
// other popups' texts, labels without trailing colons, buttons before edit
// fields, the rows' places on the canvas, and the scripts kept.
TEST(PopupBuild, MessageRowsAndPlaces) {
  UiRecords ui = fixed_font_state();
  auto text = [](std::string t) {
    drelk::zone::generic::Item i;
    i.text = std::move(t);
    return i;
  };
  // The mixed-case name must still be known as the leave popup, and its own text "Are you sure?"
  // must not appear in the result.
  Menu popup;
  popup.window.name = "Popup_LeaveGame";
  popup.items = {text("Are you sure?"), button(0, 0, 100, 20, 2, 2, "\"exec\" \"disconnect\" ;"),
                 button(0, 30, 100, 20)};
  // Item 0 is the text, so the buttons are items 1 and 2 here but 0 and 1 in the rebuilt menu.
  popup.items[1].text = "Yes:";
  popup.items[1].window.name = "yes";
  popup.items[2].text = "No ::";
  popup.items[2].window.name = "no";
  {
    const Menu m = next_popup_build(ui.core, ui.stats, ui.content.content, popup);
    EXPECT_EQ(m.window.name, "next_popup|Popup_LeaveGame");
    // Two buttons and the message item; the source's text item is not carried over as a row.
    ASSERT_EQ(m.items.size(), 3u);
    EXPECT_EQ(m.items[0].text, "Yes");
    EXPECT_EQ(m.items[0].window.name, "yes");
    // The script has to survive unchanged, since it is what the rebuilt button still runs.
    EXPECT_EQ(m.items[0].action, "\"exec\" \"disconnect\" ;");
    EXPECT_EQ(m.items[1].text, "No");
    EXPECT_EQ(m.items[2].window.name, "popup_message");
    EXPECT_EQ(m.items[2].text, "Leave this match?");
    // One message line: panel 44 + 68 + 2 * 58 + 30 = 258 high, first row at 540 - 129 + 44 + 68.
    const float first = 540 - 129 + 44 + 68;
    // The row's y in canvas units, scaled by 480 / 1080.
    EXPECT_FLOAT_EQ(m.items[0].window.rect.y, first * 0.44444445f);
    EXPECT_FLOAT_EQ(m.items[1].window.rect.y, (first + 58) * 0.44444445f);
    // Horizontal places count from the centre: (620 - 960) * 0.44444445 is -151.11, and the width
    // of 680 becomes 302.22.
    EXPECT_FLOAT_EQ(m.items[0].window.rect.x, -151.11111f);
    EXPECT_FLOAT_EQ(m.items[0].window.rect.w, 302.22223f);
    EXPECT_EQ(m.items[0].window.rect.horz_align, 2);
    EXPECT_EQ(m.items[0].window.dynamic_flags, 4u);
  }
  // A mission is quit and the headquarters left, in their own words.
  struct Where {
    bool campaign, hub;
    const char* message;
  };
  // The last case sets both flags, and the mission's question wins over that of the headquarters.
  for (const Where& w : {Where{true, false, "Quit this mission?"}, Where{false, true, "Leave Headquarters?"},
                         Where{true, true, "Quit this mission?"}}) {
    UiRecords there = fixed_font_state();
    there.core.in_campaign = w.campaign;
    there.core.in_hub = w.hub;
    const Menu m = next_popup_build(there.core, there.stats, there.content.content, popup);
    ASSERT_EQ(m.items.size(), 3u);
    EXPECT_EQ(m.items[2].text, w.message);
  }
  // With another name the same items now supply the message from their own texts.
  popup.window.name = "popup_overwrite";
  drelk::zone::generic::Item field;
  field.item_type = 4;
  field.text = "Name:";
  field.dvar = "ui_name";
  // Put first in the source, to show that the build moves fields behind the buttons whatever their
  // order.
  popup.items.insert(popup.items.begin(), field);
  // A text of blanks adds nothing, not even a second space, to the joined message checked below.
  popup.items.push_back(text("   "));
  popup.items.push_back(text("Overwrite it?"));
  const Menu m = next_popup_build(ui.core, ui.stats, ui.content.content, popup);
  ASSERT_EQ(m.items.size(), 4u);
  // The field after both buttons, named by its row; its label keeps the colon.
  EXPECT_EQ(m.items[2].item_type, 4);
  // The number is the item's index in the rebuilt menu, counting the two buttons before it, and
  // not the place where it is drawn.
  EXPECT_EQ(m.items[2].window.name, "popup_2");
  EXPECT_EQ(m.items[2].text, "Name:");
  EXPECT_EQ(m.items[2].dvar, "ui_name");
  // Placed above the buttons, where it is drawn: the first row, then the buttons in their order.
  EXPECT_LT(m.items[2].window.rect.y, m.items[0].window.rect.y);
  // Rows are 58 canvas units apart, from field to first button just as from button to button.
  EXPECT_FLOAT_EQ(m.items[1].window.rect.y - m.items[0].window.rect.y, 58 * 0.44444445f);
  EXPECT_FLOAT_EQ(m.items[0].window.rect.y - m.items[2].window.rect.y, 58 * 0.44444445f);
  EXPECT_EQ(m.items[3].text, "Are you sure? Overwrite it?");
  // The popup's script that starts typing into the field follows its new name.
  popup.items[0].window.name = "NameField";
  // Covers a quoted name in lower case, a bare one in the field's own spelling and a focus on some
  // other item, which must stay. The first statement holds "ui_name" and must come through
  // untouched, quotes and spacing included.
  popup.on_open = "\"setfromlocstring ui_name @X\" ; \"setfocus\" \"namefield\" ; setfocus other ; setfocus NameField";
  EXPECT_EQ(next_popup_build(ui.core, ui.stats, ui.content.content, popup).on_open,
            "\"setfromlocstring ui_name @X\" ; \"setfocus\" \"popup_2\" ; setfocus other ; setfocus popup_2");
  // A popup without texts has no text block: the first row 44 below the panel's top.
  popup.items = {button(0, 0, 100, 20)};
  const Menu bare = next_popup_build(ui.core, ui.stats, ui.content.content, popup);
  // The panel is 44 + 58 + 30 = 132 high, so its top is at 474 and the row at 518.
  EXPECT_FLOAT_EQ(bare.items[0].window.rect.y, (540 - (44 + 58 + 30) / 2.0f + 44) * 0.44444445f);
  // The message item is still there, with empty text, so it stays the last item in every case.
  EXPECT_EQ(bare.items[1].text, "");
}

}  // namespace
}  // namespace ui::frontend
