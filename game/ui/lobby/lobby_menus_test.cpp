// The lobby's classic menus built on a small synthetic create-a-class
// template: the frame and title kept, the rows cloned with their highlight
// numbers, the team columns, the bottom buttons, and CHOOSE MAP's rows.
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/lobby/lobby_menus.hpp"

#include <gtest/gtest.h>

#include "game/dev/dev.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"

namespace ui::lobby {
namespace {

namespace gen = drelk::zone::generic;

// Builds a 200 by 20 item whose horizontal alignment is `horz`. The helpers below tell items apart
// by alignment and type: horz 1 with type 1 counts as a row's button, and the default type 0 is a
// plain item such as a title or bar.
Item at(float x, float y, std::uint8_t horz, std::int32_t type = 0) {
  Item it;
  it.window.rect = gen::Rect{x, y, 200, 20, horz, 1};
  it.window.dynamic_flags = 4;
  it.item_type = type;
  return it;
}

// The template: a frame, the title, the first left row (a button and its
// highlight bar), a second left row, and a right-hand item.
std::shared_ptr<UiContent> template_content() {
  // The row's bar sits at y 34.3 and its button at 34, so the two belong to one row without
  // sharing an exact y.
  auto content = std::make_shared<UiContent>();
  auto m = std::make_shared<Menu>();
  m->window.name = "menu_cac_assault";
  m->items.push_back(at(0, 0, 0));
  Item title = at(0, 10, 0);
  title.text = "@MPUI_CREATE_A_CLASS_CAP";
  m->items.push_back(title);
  Item button = at(20, 34, 1, 1);
  button.text = "@MPUI_PRIMARY";
  // The 1 after "ui_highlight" is the number each cloned row must replace with its own index.
  button.mouse_enter = R"("play" "mouse_over" ; "setLocalVarInt" "ui_highlight" 1 ; )";
  m->items.push_back(button);
  Item bar = at(16, 34.3f, 1);
  bar.window.static_flags = 0x100000;
  m->items.push_back(bar);
  // This second left row and the right-hand item after it must not reach a built menu. The odd
  // position of the right-hand one, x -100 with alignment 3, is what the frame test searches for.
  m->items.push_back(at(20, 58, 1, 1));
  m->items.push_back(at(-100, 34, 3, 1));
  content->menus["menu_cac_assault"] = m;
  return content;
}

// Each call makes new content and new records, so a test can change its lobby without touching
// another's.
UiRecords state_with_template() { return ui_records_new(template_content(), default_setting_pages(), StatsStore{}); }

// Returns the first item with exactly this text, or null. The pointer goes into m.items, so the
// menu must stay alive and unchanged while it is used.
const Item* with_text(const Menu& m, std::string_view text) {
  for (const Item& it : m.items)
    if (it.text == text) return &it;
  return nullptr;
}
// The highlight bars share the alignment but have type 0, so they are left out. The order is that
// of m.items, which the tests index as top to bottom.
std::vector<const Item*> row_buttons(const Menu& m) {
  std::vector<const Item*> out;
  for (const Item& it : m.items)
    if (it.window.rect.horz_align == 1 && it.item_type == 1) out.push_back(&it);
  return out;
}
// A row that follows a setting has a text expression of three entries with the dvar's name as a
// string in the middle. Other shapes, such as a static text, give an empty string.
std::string setting_of(const Item& it) {
  if (it.text_exp.size() != 3) return {};
  const auto* s = std::get_if<gen::ExprString>(&it.text_exp[1]);
  return s ? s->value : std::string();
}

TEST(LobbyMenus, TemplateFrameTitleAndRows) {
  UiRecords s = state_with_template();
  const auto built = build_private_match_maps_menu(s, "private_match");
  ASSERT_TRUE(built);
  EXPECT_EQ(built->window.name, "private_match");
  EXPECT_EQ(built->on_esc, R"("play" "mouse_click" ; "close" "self" ; )");
  EXPECT_TRUE(with_text(*built, "PRIVATE MATCH")) << "the title";
  // Nine rows of the prototype, 1 to 9 from the top, each with its highlight number.
  const auto rows = row_buttons(*built);
  // An assert, because the checks below index rows up to 8.
  ASSERT_EQ(rows.size(), 9u);
  // The first eight rows step by 24, so the eighth is at 34 + 7 * 24 = 202. The start row stands
  // 34 further down, at 236, which leaves a wider gap above it.
  const float ys[] = {34, 58, 82, 106, 130, 154, 178, 202, 236};
  const char* settings[] = {"ui_pm_map", "ui_pm_mode", "ui_pm_time", "ui_pm_score", "ui_pm_difficulty",
                            "ui_pm_team", "ui_pm_hardcore", "ui_pm_split"};
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_FLOAT_EQ(rows[i]->window.rect.y, ys[i]);
    // The number is one-based: row 0 must contain "ui_highlight" 1. The closing " ;" in the sought
    // text keeps 1 from matching a number such as 10.
    EXPECT_NE(rows[i]->mouse_enter.find("\"ui_highlight\" " + std::to_string(i + 1) + " ;"), std::string::npos) << i;
    // The ninth row has a static text here, so there is no setting to compare.
    if (i < 8) {
      EXPECT_EQ(setting_of(*rows[i]), settings[i]) << "the row follows its setting";
    }
  }
  EXPECT_EQ(rows[0]->action, R"("play" "mouse_click" ; "open" "private_match_maps" ; )");
  EXPECT_EQ(rows[1]->action, R"("play" "mouse_click" ; "uiScript" lobbyNext mode ; )");
  EXPECT_EQ(rows[8]->text, "Start Match");
  // Offline: the invite row with the code field and Join.
  EXPECT_TRUE(with_text(*built, "Invite Friends"));
  EXPECT_TRUE(with_text(*built, "Join"));
  EXPECT_FALSE(with_text(*built, "Close Lobby"));
  EXPECT_TRUE(std::any_of(built->items.begin(), built->items.end(), [](const Item& it) { return it.dvar == "ui_pm_code"; }));
  // The template's own right-hand item must be gone; the builder's right-aligned buttons may stay
  // because they stand at another x.
  for (const Item& it : built->items) EXPECT_NE(it.window.rect.horz_align == 3 && it.window.rect.x == -100, true);

  // Two separate reasons for an empty result: content without the template menu, then a name the
  // builder does not handle although the template is there.
  UiRecords bare = ui_records_new(std::make_shared<UiContent>(), default_setting_pages(), StatsStore{});
  EXPECT_FALSE(build_private_match_maps_menu(bare, "private_match")) << "no template: nothing built";
  EXPECT_FALSE(build_private_match_maps_menu(s, "main"));
}

TEST(LobbyMenus, WhoIsInTheLobbyShapesTheButtons) {
  // A guest: the host's settings, no map choice, and Leave.
  {
    UiRecords s = state_with_template();
    s.lobby.lobby.in_lobby = true;
    // A nonzero own_peer makes this game a guest. The next block leaves it at its default and so
    // builds the host's menu from the same in_lobby flag.
    s.lobby.lobby.own_peer = 2;
    lobby_add_bot(s.lobby.lobby, s.core.bot_lobby, 1);
    const Menu m = *build_private_match_maps_menu(s, "private_match");
    const auto rows = row_buttons(m);
    EXPECT_EQ(rows[8]->text, "Waiting for the host");
    EXPECT_TRUE(rows[0]->action.empty());
    const Item* leave = with_text(m, "Leave Lobby");
    ASSERT_TRUE(leave);
    EXPECT_FLOAT_EQ(leave->window.rect.x, -136);
    EXPECT_FLOAT_EQ(leave->window.rect.y, 340);
    EXPECT_FALSE(with_text(m, "+ Add Bot"));
    EXPECT_TRUE(with_text(m, s.lobby.lobby.bots[1][0])->action.empty()) << "a locked lobby's bots have no action";
  }
  // The host of a relay lobby: Close Lobby instead of the invite row.
  {
    UiRecords s = state_with_template();
    s.lobby.lobby.in_lobby = true;
    const Menu m = *build_private_match_maps_menu(s, "private_match");
    EXPECT_TRUE(with_text(m, "Close Lobby"));
    EXPECT_FALSE(with_text(m, "Invite Friends"));
  }
  // A public lobby: the start row follows ui_mm_start.
  {
    UiRecords s = state_with_template();
    s.lobby.lobby.in_lobby = true;
    // Only the listing differs from the host's case above, yet the start row changes from a static
    // text to one read from a dvar.
    s.lobby.lobby.listing.kind = ListingSlot::Kind::Unpublished;
    const Menu m = *build_private_match_maps_menu(s, "private_match");
    EXPECT_EQ(setting_of(*row_buttons(m)[8]), "ui_mm_start");
  }
  // Two local players on team 0 and a bot there: the bot is the third row; a full team offers no bot.
  {
    UiRecords s = state_with_template();
    // Only the keyboard is connected, so player 2's gamepad 7 is not found in the list and its row
    // reads "Disconnected".
    s.local.connected_devices = {{false, 0, "Keyboard and mouse"}};
    s.lobby.lobby.local_count = 2;
    s.lobby.lobby.devices[1] = LocalDevice{LocalDevice::Kind::Gamepad, 7};
    // This bot joins the two local players, giving team 0 three of its nine places. The loop after
    // it fills team 1 to nine, so just one "+ Add Bot" may appear.
    lobby_add_bot(s.lobby.lobby, s.core.bot_lobby, 0);
    while (lobby_team_count(s.lobby.lobby, 1) < 9) lobby_add_bot(s.lobby.lobby, s.core.bot_lobby, 1);
    const Menu m = *build_private_match_maps_menu(s, "private_match");
    const Item* bot = with_text(m, s.lobby.lobby.bots[0][0]);
    ASSERT_TRUE(bot);
    EXPECT_FLOAT_EQ(bot->window.rect.y, 100);
    EXPECT_FLOAT_EQ(bot->window.rect.x, -420);
    // The two numbers are the team and the bot's place among that team's bots. Local players are
    // not counted, so the bot in the third row is still bot 0.
    EXPECT_EQ(bot->action, R"("play" "mouse_click" ; "uiScript" lobbyRemove 0 0 ; )");
    EXPECT_TRUE(with_text(m, "Player 1 - Keyboard and mouse"));
    EXPECT_TRUE(with_text(m, "Player 2 - Disconnected"));
    EXPECT_TRUE(with_text(m, "P"));
    std::size_t add = 0;
    for (const Item& it : m.items)
      if (it.text == "+ Add Bot") {
        ++add;
        EXPECT_FLOAT_EQ(it.window.rect.x, -420) << "only team 0 has room";
      }
    EXPECT_EQ(add, 1u);
  }
}

TEST(LobbyMenus, ChooseMap) {
  // Number of maps, row height, text scale. 21 rows of 19 take 399; 40 rows shrink to 10.15 and
  // take 406, about the same space. Ten maps keep 19, so a short list does not grow its rows.
  const std::vector<std::tuple<std::size_t, float, float>> cases = {{21, 19, 0.3f}, {40, 10.15f, 0.24f}, {10, 19, 0.3f}};
  for (const auto& [n, h, scale] : cases) {
    const auto [got_h, got_scale] = choose_map_rows(n);
    EXPECT_NEAR(got_h, h, 1e-4) << n;
    EXPECT_NEAR(got_scale, scale, 1e-4) << n;
  }
  UiRecords s = state_with_template();
  // Building the menu sets the hover dvar to the lobby's current map, so a map is marked before
  // the mouse enters a row.
  s.lobby.lobby.map = 3;
  const Menu m = *build_private_match_maps_menu(s, "private_match_maps");
  EXPECT_EQ(dvar_get(s.core, "ui_pm_hover"), "3");
  EXPECT_TRUE(with_text(m, "CHOOSE MAP"));
  const auto& maps = dev::multiplayer_maps();
  const auto rows = row_buttons(m);
  ASSERT_EQ(rows.size(), maps.size());
  const auto [h, scale] = choose_map_rows(maps.size());
  EXPECT_EQ(rows[2]->text, maps[2].title);
  EXPECT_FLOAT_EQ(rows[2]->window.rect.y, 34 + 2 * h);
  EXPECT_FLOAT_EQ(rows[2]->text_scale, scale);
  // The button may not be taller than the row step, or it would overlap the next row when the list
  // is long.
  EXPECT_LE(rows[2]->window.rect.h, h);
  EXPECT_EQ(rows[2]->action, R"("play" "mouse_click" ; "uiScript" lobbyMap 2 ; "close" "self" ; )");
  // Two numberings meet in this script: the highlight is one-based (3 for the third row), while
  // the hover dvar and lobbyMap use the zero-based map index 2.
  EXPECT_EQ(rows[2]->mouse_enter,
            R"("play" "mouse_over" ; "setLocalVarInt" "ui_highlight" 3 ; "setdvar" "ui_pm_hover" "2" ; )");
}

TEST(LobbyMenus, ChooseMapMarksMapsTheInstallLacks) {
  const std::vector<dev::MapEntry> maps = {{"mp_drillyard", "Drill Yard", true}, {"mp_kettlerow", "Kettle Row", false}};
  UiRecords s = state_with_template();
  // The template is fetched directly because this overload takes its own map list, which keeps the
  // result independent of the maps on the machine. The menu builder consumes the template through
  // the move.
  auto t = lobby_menu_from_template(s.content.content, "private_match_maps", "CHOOSE MAP");
  ASSERT_TRUE(t);
  const Menu m = build_choose_map_menu(s.core, s.stats, s.lobby.lobby, std::move(*t), maps);
  const auto rows = row_buttons(m);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->text, "Drill Yard");
  EXPECT_EQ(rows[1]->text, "Kettle Row (not installed)");
  EXPECT_EQ(rows[1]->action, R"("play" "mouse_click" ; "uiScript" lobbyMap 1 ; "close" "self" ; )")
      << "choosing it says why it is not taken";
}

TEST(LobbyMenus, Scripts) {
  const std::vector<std::string> commands = {R"("open" "x")", R"("close" "self")"};
  EXPECT_EQ(click_script_from_cmds(commands), R"("play" "mouse_click" ; "open" "x" ; "close" "self" ; )");
  // Runs of blanks shrink to one and the trailing blank is dropped.
  EXPECT_EQ(lobby_command("lobbyRemove   1  2 "), R"("uiScript" lobbyRemove 1 2)");
}

}  // namespace
}  // namespace ui::lobby
