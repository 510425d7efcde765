// The campaign pages' painter: its small rules as tables (act numbers,
// titles, level keys, the mission grid, the picture crop, the forced row and
// the previews), and what the three pages draw for small menus: the preview
// kept on the last focused row, locked acts and unreached missions, a
// missions page whose act menu is missing.
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/campaign.hpp"

#include <gtest/gtest.h>

#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/record_set.hpp"

namespace ui::frontend {
namespace {

namespace ts = testing_support;
using drelk::zone::generic::Item;

TEST(CampaignPages, SmallRules) {
  struct Act {
    const char* name;
    std::optional<std::uint32_t> n;
  };
  // The whole remainder must be a number: trailing letters, a minus sign, or a plus without digits
  // give none, while zero is a valid act number and not a missing one.
  for (const Act& a : {Act{"act_0", 0u}, Act{"act_+2", 2u}, Act{"act_12", 12u}, Act{"act_x", std::nullopt},
                       Act{"act_", std::nullopt}, Act{"act_2b", std::nullopt}, Act{"act_-1", std::nullopt},
                       Act{"mission_1", std::nullopt}, Act{"act_+", std::nullopt}})
    EXPECT_EQ(campaign_act_number(a.name), a.n) << a.name;

  struct Title {
    const char* menu;
    const char* title;
  };
  // The prefix may be repeated or absent, and what is left is matched with its case: "Two" and the
  // digit "1" both fall back to "Missions".
  for (const Title& t : {Title{"sp:popmenu_act_two", "Act II"}, Title{"sp:popmenu_act_pre", "Prologue"},
                         Title{"sp:popmenu_act_sp:popmenu_act_ep", "Epilogue"}, Title{"one", "Act I"},
                         Title{"sp:popmenu_act_three", "Act III"}, Title{"sp:popmenu_act_1", "Missions"},
                         Title{"sp:popmenu_act_Two", "Missions"}})
    EXPECT_EQ(campaign_act_title(t.menu), t.title) << t.menu;

  struct Level {
    const char* action;
    const char* key;
  };
  // The word counts with or without its own quotes, which is looser than campaign_mission_action.
  // The first argument wins over a later one ("yard", not "x"), and a missing or unclosed argument
  // gives an empty key.
  for (const Level& l : {Level{"\"ui_load_level\" \"sp_outpost\"", "sp_outpost"},
                         Level{"\"play\" \"mouse_click\" ; \"ui_load_level\" \"yard\" \"x\" ;", "yard"},
                         Level{"ui_load_level \"relay\"", "relay"}, Level{"\"ui_load_level\"", ""},
                         Level{"\"open\" \"levels\"", ""}, Level{"\"ui_load_level\" \"open", ""}})
    EXPECT_EQ(level_from_action(l.action), l.key) << l.action;

  struct Grid {
    std::size_t n;
    std::uint32_t columns, rows;
    float w, h;
  };
  // No cards give the same grid as one, so the size is never divided by zero columns. With 9 cards
  // the three rows set the limit: (734 - 48) / 3 = 228.67, less than 0.75 * 414 = 310.5. With 2
  // the width does: 0.75 * 852 = 639.
  for (const Grid& g : {Grid{0, 1, 1, 1728, 734}, Grid{1, 1, 1, 1728, 734}, Grid{5, 4, 2, 414, 310.5f},
                        Grid{8, 4, 2, 414, 310.5f}, Grid{2, 2, 1, 852, 639}, Grid{9, 4, 3, 414, 228.66667f}}) {
    const MissionGrid m = campaign_mission_grid(g.n);
    EXPECT_EQ(m.columns, g.columns) << g.n;
    EXPECT_EQ(m.rows, g.rows) << g.n;
    EXPECT_FLOAT_EQ(m.w, g.w) << g.n;
    EXPECT_FLOAT_EQ(m.h, g.h) << g.n;
  }
  // Index 4 wraps to the first column of the second row: x returns to 96 and y is 226 + 310.5 + 24
  // = 560.5.
  const NextRect fifth = campaign_mission_grid(5).card(4);
  EXPECT_EQ(fifth, (NextRect{96, 226 + 310.5f + 24, 414, 310.5f}));  // the second row holds one card

  // The longer side of the box shows the full texture and the shorter side a centred part of it:
  // 200 / 400 is one half, so the range runs from 0.25 to 0.75. This keeps a square picture from
  // being stretched.
  const TexRect wide = campaign_card_crop(400, 200), tall = campaign_card_crop(100, 200);
  EXPECT_FLOAT_EQ(wide.v0, 0.25f);
  EXPECT_FLOAT_EQ(wide.v1, 0.75f);
  EXPECT_FLOAT_EQ(wide.u1, 1);
  EXPECT_FLOAT_EQ(tall.u0, 0.25f);
  EXPECT_FLOAT_EQ(tall.u1, 0.75f);
  EXPECT_FLOAT_EQ(tall.v1, 1);

  // Rows are counted from zero in the list of labels, and the text before the colon is not part of
  // the match.
  EXPECT_EQ(campaign_forced_row("campaign:Arcade Mode"), 3u);
  EXPECT_EQ(campaign_forced_row("Arcade Mode"), std::nullopt);  // no colon: nothing forced
  EXPECT_EQ(campaign_forced_row("a:b:Quit"), std::nullopt);     // the text after the first colon
  EXPECT_EQ(campaign_forced_row(std::nullopt), std::nullopt);

  EXPECT_EQ(campaign_preview("Options").heading, "System");
  EXPECT_EQ(campaign_preview("Quit").description, "Leave the game.");
  // A label that isn't known still gets a preview, under the heading "Leave", so callers need no
  // check for an empty one.
  EXPECT_EQ(campaign_preview("Something").heading, "Leave");
  EXPECT_EQ(campaign_preview("Resume Game").description, "Pick up from your last checkpoint.");
}

// Builds a button already in menu units, as the menu builder would leave it: x = -384 is layout x
// 96, and 248.9 x 21.3 is close to 560 x 48 scaled by 480 / 1080. The flag value 4 marks the item
// as shown; with 0 the painter treats it as locked or not reached.
Item row(std::string name, std::string text, float y, bool shown = true) {
  Item i;
  i.item_type = 1;
  i.window.name = std::move(name);
  i.text = std::move(text);
  i.window.rect = {-384, y, 248.9f, 21.3f, 2, 1};
  i.window.dynamic_flags = shown ? 4 : 0;
  return i;
}

// Each call starts with an empty list, but `remembered` is the caller's, so the preview choice
// carries over from one paint to the next.
std::vector<draw::DrawCommand> paint(ConstMenuRecords ui, const OpenMenu& entry,
                                     std::optional<std::uint32_t>& remembered,
                                     std::optional<std::string_view> uinext = std::nullopt) {
  std::vector<draw::DrawCommand> list;
  draw_next_campaign(ui, entry, 1920, 1080, list, uinext, remembered);
  return list;
}

// The steps build on each other: the focus and `remembered` left by one paint are the starting
// point of the next, so their order matters.
TEST(CampaignPages, MainScreenPreviewFollowsTheLastFocusedRow) {
  UiRecords ui = ts::fixed_font_state();
  Menu m;
  m.window.name = "sp_modern";
  m.items = {row("sp_modern_1", "New Game", 90), row("sp_modern_2", "Mission Select", 112),
             row("sp_modern_6", "Options", 150), row("cac_back", "Back", 437)};
  ui.core.open.push_back(ts::entry_of(m, "sp:main_text"));
  std::optional<std::uint32_t> remembered;

  // Nothing focused yet: the first present row is previewed.
  auto list = paint(ui, ui.core.open.back(), remembered);
  EXPECT_EQ(ts::image_count(list, "next:logo"), 1u);
  EXPECT_EQ(ts::image_count(list, "next:preview_campaign"), 1u);
  std::string letters = ts::joined_letters(list);
  EXPECT_TRUE(ts::drew_letters(letters, "STORY"));
  EXPECT_TRUE(ts::drew_letters(letters, "SETTINGS"));  // a divider before each group's first row

  // Focusing Options shows its preview, and it stays when the focus moves to Back.
  ui.core.focus_menu = "sp:main_text";
  // This is a position in the menu's item list, while `remembered` is an index into the ten
  // labels. Options is item 2 here but label 6, so the two must not be mixed.
  ui.core.focus_item = 2;
  letters = ts::joined_letters(paint(ui, ui.core.open.back(), remembered));
  EXPECT_TRUE(ts::drew_letters(letters, "Graphics, sound and game settings."));
  EXPECT_EQ(remembered, 6u);
  // Item 3 is Back, which has no preview of its own, so `remembered` keeps the 6 written by the
  // previous paint.
  ui.core.focus_item = 3;
  letters = ts::joined_letters(paint(ui, ui.core.open.back(), remembered));
  EXPECT_TRUE(ts::drew_letters(letters, "Graphics, sound and game settings."));

  // A forced row wins over the focus; a remembered row that is absent gives way to the first.
  letters = ts::joined_letters(paint(ui, ui.core.open.back(), remembered, "campaign:Mission Select"));
  EXPECT_TRUE(ts::drew_letters(letters, "Play any mission you've reached, act by act."));
  // Index 9 is the last of the ten labels, so it is a valid value, but this menu has no row for
  // it. The focus is cleared as well, so that it can't supply a row.
  remembered = 9u;
  ui.core.focus_menu.reset();
  letters = ts::joined_letters(paint(ui, ui.core.open.back(), remembered));
  EXPECT_TRUE(ts::drew_letters(letters, campaign_preview("New Game").description));

  // Without rows: the logo and the footer, no preview panel.
  Menu empty;
  empty.window.name = "sp_modern";
  UiRecords bare = ts::fixed_font_state();
  bare.core.open.push_back(ts::entry_of(empty, "sp:main_text"));
  // Here `remembered` still holds a value from the earlier paints, which must not bring up a
  // preview when the menu has no rows.
  list = paint(bare, bare.core.open.back(), remembered);
  EXPECT_EQ(ts::image_count(list, "next:logo"), 1u);
  EXPECT_EQ(ts::image_count(list, "next:preview_campaign"), 0u);
  EXPECT_GT(ts::image_count(list, "next:panels/divider"), 0u);
}

// The mission page draws on two menus: the open one supplies the cards, and the act menu in the
// content supplies their pictures and descriptions, matched by level name.
TEST(CampaignPages, ActsAndMissions) {
  auto content = std::make_shared<UiContent>();
  Menu act;
  act.window.name = "popmenu_act_two";
  Item pic;
  // The names join "image_" or "desc_" to the level key taken from a card's action, here
  // "sp_yard"; the picture itself is the item's background.
  pic.window.name = "image_sp_yard";
  pic.window.background = "yard_picture";
  Item desc;
  desc.window.name = "desc_sp_yard";
  desc.text = "Hold the yard.";
  act.items = {pic, desc};
  // The key has to equal the text after the "|" in the mission page's window name, as that is how
  // the page reaches this menu.
  content->menus["sp:popmenu_act_two"] = std::make_shared<const Menu>(act);
  UiRecords ui = ts::fixed_font_state(content);
  std::optional<std::uint32_t> remembered;

  Menu acts;
  acts.window.name = "next_acts";
  // Three cases in one list: an open act, a locked one whose text is still drawn, and an item
  // whose name holds no act number and is left out.
  acts.items = {row("act_0", "Act I: The Outpost", 100), row("act_1", "Act II: The Relay", 125, false),
                row("act_x", "Not an act", 150)};
  ui.core.open.push_back(ts::entry_of(acts, "sp:levels"));
  std::string letters = ts::joined_letters(paint(ui, ui.core.open.back(), remembered));
  EXPECT_TRUE(ts::drew_letters(letters, "Act I: The Outpost"));
  EXPECT_TRUE(ts::drew_letters(letters, "Act II: The Relay"));  // locked, drawn dim
  EXPECT_FALSE(ts::drew_letters(letters, "Not an act"));
  EXPECT_TRUE(ts::drew_letters(letters, "CHOOSE AN ACT"));

  Menu missions;
  missions.window.name = "next_missions|sp:popmenu_act_two";
  Item yard = row("mission_0", "Yard", 100);
  yard.action = "\"ui_load_level\" \"sp_yard\"";
  // The act menu has no picture or description for this level, and the card is not shown as
  // reached, so it tests both fallbacks: the picture name made from "levelshot_" and the level
  // key, and the "Not reached yet" text.
  Item relay = row("mission_1", "Relay", 100, false);
  relay.action = "\"ui_load_level\" \"sp_relay\"";
  missions.items = {yard, relay};
  // From here the acts page is no longer the last entry in the open list, which is what changes
  // its drawing.
  ui.core.open.push_back(ts::entry_of(missions, "sp:popmenu_act_two"));
  // The acts page under it draws only its backdrop now.
  EXPECT_FALSE(ts::drew_letters(ts::joined_letters(paint(ui, ui.core.open.front(), remembered)), "CHOOSE AN ACT"));
  const auto list = paint(ui, ui.core.open.back(), remembered);
  letters = ts::joined_letters(list);
  EXPECT_TRUE(ts::drew_letters(letters, "ACT II"));
  EXPECT_TRUE(ts::drew_letters(letters, "Hold the yard."));
  EXPECT_TRUE(ts::drew_letters(letters, "Not reached yet"));
  EXPECT_EQ(ts::image_count(list, "yard_picture"), 1u);
  EXPECT_EQ(ts::image_count(list, "levelshot_sp_relay"), 1u);

  // A missions page whose act menu is missing draws nothing.
  Menu orphan = missions;
  // The cards are the same as on the page that painted fully, so the empty result comes from the
  // act menu that the content lacks.
  orphan.window.name = "next_missions|sp:popmenu_act_nine";
  ui.core.open.push_back(ts::entry_of(orphan, "sp:popmenu_act_nine"));
  EXPECT_TRUE(paint(ui, ui.core.open.back(), remembered).empty());
}

}  // namespace
}  // namespace ui::frontend
