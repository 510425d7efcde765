// The list menus the front end builds: mode rows and the hardcore switch by
// lobby kind, the streak rows, the campaign menu's grouping and layout, and
// the profile rows with New and Delete.
#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/lists.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/ui/frontend/frontend_test_support.hpp"

namespace ui::frontend {
namespace {

// The pointer refers into the menu's own items, so the menu has to outlive it; null means no item
// has that name.
const Item* find(const Menu& m, std::string_view name) {
  for (const Item& i : m.items)
    if (i.window.name == name) return &i;
  return nullptr;
}
// The canvas y of an item.
float canvas_y(const Item& i) { return i.window.rect.y / 0.44444445f; }

// Names come in item order, so comparing the lists checks order and count as well as presence.
std::vector<std::string> names(const Menu& m) {
  std::vector<std::string> out;
  for (const Item& i : m.items) out.push_back(i.window.name);
  return out;
}

TEST(ModesMenu, RowsFollowTheLobbyKind) {
  // Each case gives the lobby kind and the full row list expected. The expected heights follow 226
  // + 54 * modes + 64: 614 for six modes and 668 for seven.
  struct Case {
    bool online, third_person, locked;
    std::vector<std::string> names;
    std::vector<bool> actions;  // per mode row
    float hardcore_y;           // 0: none
  } cases[] = {
      {false, false, false,
       {"mode_0", "mode_1", "mode_2", "mode_3", "mode_4", "mode_5", "mode_hardcore", "cac_back"},
       {true, true, true, true, true, true}, 614},
      {false, true, false,
       {"mode_0", "mode_1", "mode_2", "mode_3", "mode_4", "mode_5", "mode_6", "mode_hardcore", "cac_back"},
       {true, true, true, true, true, true, true}, 668},
      {true, false, true,  // a guest online: objective modes listed without actions, no hardcore
       {"mode_0", "mode_1", "mode_2", "mode_3", "mode_4", "mode_5", "cac_back"},
       {true, true, false, false, false, false}, 0},
  };
  for (const Case& k : cases) {
    LobbyState lobby;
    lobby.in_lobby = k.online;
    // The lock is passed by hand, so it is tested apart from how the lobby would decide it.
    const Menu m = build_next_modes_menu_from(lobby_mode_names(lobby, k.third_person), k.locked);
    EXPECT_EQ(m.window.name, "next_modes");
    EXPECT_EQ(names(m), k.names);
    // The mode rows come first, so position i in the menu is also position i in the expected
    // actions. An unavailable mode shows up as an empty action.
    for (std::size_t i = 0; i < k.actions.size(); ++i)
      EXPECT_EQ(!m.items[i].action.empty(), k.actions[i]) << m.items[i].window.name;
    if (k.hardcore_y > 0) {
      // A fatal check, because the next lines dereference the result.
      ASSERT_TRUE(find(m, "mode_hardcore"));
      EXPECT_NEAR(canvas_y(*find(m, "mode_hardcore")), k.hardcore_y, 1e-3);
      EXPECT_EQ(find(m, "mode_hardcore")->action, "\"play\" \"mouse_click\" ; \"uiScript\" \"lobbyNext\" \"hardcore\" ; ");
    }
    EXPECT_EQ(m.on_esc, "\"play\" \"mouse_click\" ; \"close\" \"self\" ; ");
    // The length pins the spacing as well, including the trailing blank that lets scripts be
    // joined.
    EXPECT_EQ(m.on_esc.size(), 40u);
    EXPECT_EQ(find(m, "cac_back")->action, m.on_esc);
  }
  // An offline lobby, because mode 5 is an objective mode and has an action only there.
  LobbyState lobby;
  const Menu m = build_next_modes_menu_from(lobby_mode_names(lobby, false), false);
  EXPECT_EQ(find(m, "mode_5")->action,
            "\"play\" \"mouse_click\" ; \"uiScript\" \"lobbyMode\" \"5\" ; \"close\" \"self\" ; ");
  EXPECT_EQ(find(m, "mode_5")->text, "Sabotage");
  EXPECT_EQ(find(m, "mode_0")->on_focus, "\"play\" \"mouse_over\" ; ");
  EXPECT_EQ(find(m, "mode_0")->item_type, 1);
}

TEST(ModesMenu, DescriptionsByDisplayName) {
  EXPECT_EQ(mode_description("Domination"), (ModeDescription{"next:icons_hud", 12, "Capture and hold three flags."}));
  EXPECT_EQ(mode_description("Free-for-all").atlas, "next:icons_menu");
  // This name has no branch of its own, so it has to give the same result as an unknown one.
  EXPECT_EQ(mode_description("3rd Person TDM"), mode_description("anything else"));
  EXPECT_EQ(mode_description("3rd Person TDM").icon, 3u);
}

TEST(StreaksMenu, FiveToggleRowsAndBack) {
  const Menu m = build_next_streaks_menu();
  EXPECT_EQ(names(m), (std::vector<std::string>{"streak_uav", "streak_care_package", "streak_airstrike",
                                                "streak_sentry_gun", "streak_helicopter", "cac_back"}));
  EXPECT_NEAR(canvas_y(m.items[1]) - canvas_y(m.items[0]), 62, 1e-3);
  // Kind 4 is the fifth row: 226 + 4 * 62 = 474.
  EXPECT_NEAR(canvas_y(m.items[4]), 474, 1e-3);
  EXPECT_EQ(m.items[3].text, "Sentry Gun");
  EXPECT_EQ(m.items[3].action, "\"play\" \"mouse_click\" ; \"uiScript\" \"streakToggle\" \"sentry_gun\" ; ");
}

// A campaign source menu of buttons with these texts; `hidden` ones have a visibility expression of 0.
Menu campaign_source(std::initializer_list<std::pair<const char*, bool>> buttons) {
  Menu m;
  m.window.name = "sp:main_text";
  // A script set on the menu itself lets the test see that the frame was copied.
  m.on_open = "\"setfocus\" \"x\"";
  for (const auto& [text, shown] : buttons) {
    Item i;
    i.item_type = 1;
    i.text = text;
    // The action contains the button's text, so a row can be traced back to the source item whose
    // script it kept.
    i.action = std::string("\"do\" \"") + text + "\"";
    // Without this bit the builder would treat the button as hidden whatever its expression says.
    i.window.dynamic_flags = 4;
    // An empty expression counts as visible, so hiding takes an explicit constant 0.
    if (!shown) i.visible_exp = {drelk::zone::generic::ExprInt{0}};
    m.items.push_back(i);
  }
  Item label;  // not a button: left out
  label.text = "New Game";
  m.items.push_back(label);
  return m;
}

TEST(CampaignMenu, GroupsAndPlacesTheShownButtons) {
  // The builder takes references into this state, so it stays alive for the whole test.
  UiRecords ui = testing_support::fixed_font_state();
  // The first case hides Resume Game, which falls back to 176 while New Game takes the first place
  // at 210. The second has only the last group, so it starts at the top. The third drops the
  // unknown "Jump", ignores case and outer blanks, and gives both Options buttons one place
  // although one is hidden. The last fills all groups: from 410 the next group starts at 410 + 50
  // + 22 + 34 = 516.
  struct Case {
    std::vector<std::pair<const char*, bool>> buttons;
    std::vector<std::pair<std::string, float>> rows;  // name and canvas y
  } cases[] = {
      {{{"Resume Game", false}, {"New Game", true}, {"Options", true}},
       {{"sp_modern_0", 176}, {"sp_modern_1", 210}, {"sp_modern_6", 316}}},
      {{{"Multiplayer", true}, {"Quit", true}}, {{"sp_modern_8", 210}, {"sp_modern_9", 260}}},
      {{{"  new game  ", true}, {"Jump", true}, {"OPTIONS", true}, {"Options", false}},
       {{"sp_modern_1", 210}, {"sp_modern_6", 316}, {"sp_modern_6", 316}}},
      {{{"Resume Game", true}, {"New Game", true}, {"Mission Select", true}, {"Arcade Mode", true}, {"Credits", true},
        {"Select Profile", true}, {"Options", true}, {"Controls", true}, {"Multiplayer", true}, {"Quit", true}},
       {{"sp_modern_0", 210}, {"sp_modern_1", 260}, {"sp_modern_2", 310}, {"sp_modern_3", 360}, {"sp_modern_4", 410},
        {"sp_modern_5", 516}, {"sp_modern_6", 566}, {"sp_modern_7", 616}, {"sp_modern_8", 722}, {"sp_modern_9", 772}}},
  };
  for (const Case& k : cases) {
    Menu source;
    source.window.name = "sp:main_text";
    // Taking only items[0] leaves out the extra label that campaign_source adds, so the source
    // holds just the case's buttons.
    for (const auto& b : k.buttons) source.items.push_back(campaign_source({b}).items[0]);
    const Menu m = build_next_campaign_menu(ui.core, ui.stats, ui.content.content, source);
    EXPECT_EQ(m.window.name, "sp_modern");
    // Fatal on a mismatch, since the loop indexes both lists together.
    ASSERT_EQ(m.items.size(), k.rows.size());
    for (std::size_t i = 0; i < k.rows.size(); ++i) {
      EXPECT_EQ(m.items[i].window.name, k.rows[i].first);
      EXPECT_NEAR(canvas_y(m.items[i]), k.rows[i].second, 1e-3) << k.rows[i].first;
    }
  }
  // Here the source keeps its extra non-button item with the text "New Game"; a single resulting
  // row proves that the item type is checked before the text.
  const Menu m = build_next_campaign_menu(ui.core, ui.stats, ui.content.content, campaign_source({{"New Game", true}}));
  ASSERT_EQ(m.items.size(), 1u);
  EXPECT_EQ(m.items[0].text, "New Game");
  EXPECT_EQ(m.items[0].action, "\"do\" \"New Game\"");  // scripts kept
  EXPECT_EQ(m.on_open, "\"setfocus\" \"x\"");        // the frame is the source's
}

TEST(ProfilesMenu, RowsNewAndDelete) {
  using profiles::ProfileEntry;
  Menu source;
  source.window.name = "player_profile";
  // An empty folder is a valid key: the row is named "profile_" and its scripts carry an empty
  // argument. A lone profile also gets no Delete row.
  const Menu one = build_next_profiles_menu_from(source, std::vector<ProfileEntry>{{"", "Player", 0}});
  EXPECT_EQ(names(one), (std::vector<std::string>{"profile_", "profile_new", "cac_back"}));
  // One row moves New Profile down by 50, from 266 to 316.
  EXPECT_NEAR(canvas_y(*find(one, "profile_new")), 316, 1e-3);
  EXPECT_EQ(one.items[0].action,
            "\"play\" \"mouse_click\" ; \"setdvar\" \"ui_playerProfileAlreadyChosen\" 1 ; \"uiScript\" \"loadProfile\" "
            "\"\" ; \"close\" \"player_profile\" ; ");
  EXPECT_EQ(one.items[0].on_focus, "\"play\" \"mouse_over\" ; \"uiScript\" \"selectProfile\" \"\" ; ");
  EXPECT_EQ(one.on_esc.size(), 96u);
  EXPECT_EQ(find(one, "cac_back")->action, one.on_esc);

  std::vector<ProfileEntry> twelve;
  // Twelve profiles exceed the limit of nine, so the result is nine rows plus New, Delete and
  // Back.
  for (int i = 0; i < 12; ++i) twelve.push_back({"p" + std::to_string(i), "P" + std::to_string(i), 0});
  const Menu many = build_next_profiles_menu_from(source, twelve);
  EXPECT_EQ(many.items.size(), 9u + 3u);
  // The last listed profile is p8, so the list keeps the first nine in their given order.
  EXPECT_EQ(many.items[8].window.name, "profile_p8");
  EXPECT_NEAR(canvas_y(*find(many, "profile_new")), 716, 1e-3);
  EXPECT_NEAR(canvas_y(*find(many, "profile_delete")), 766, 1e-3);
  EXPECT_EQ(find(many, "profile_delete")->action, "\"play\" \"mouse_click\" ; \"open\" \"profile_del_sure_popmenu\" ; ");

  // Without profiles, New Profile becomes the first item and Back is built from it.
  const Menu none = build_next_profiles_menu_from(source, {});
  EXPECT_EQ(names(none), (std::vector<std::string>{"profile_new", "cac_back"}));
}

}  // namespace
}  // namespace ui::frontend
