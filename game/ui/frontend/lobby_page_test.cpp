// The lobby page: the settings rows and what follows them, the hardcore
// suffix, the summary line, the members panel for both lobby sizes, the
// "Add Bot" slot, the join-team button's column, the code field's caret,
// and the fade.
#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/lobby_page.hpp"

#include <gtest/gtest.h>

#include "game/ui/activation.hpp"
#include "game/ui/input.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/lobby/lobby_menus.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend {
namespace {

namespace gen = drelk::zone::generic;
using namespace testing_support;

gen::Item named(std::string name, std::string text = {}, std::int32_t type = 1) {
  gen::Item i;
  i.item_type = type;
  i.window.name = std::move(name);
  i.text = std::move(text);
  i.window.dynamic_flags = 4;
  return i;
}

struct Page {
  UiRecords ui = fixed_font_state();
  OpenMenu entry;
  lobby::LobbyView view;
  Page() {
    auto m = std::make_shared<Menu>();
    m->window.name = "next_lobby";
    m->items = {named("lobby_set_0", "Map: Drill Yard"), named("lobby_set_1", "Game Type: Team Deathmatch"),
                named("lobby_set_2", "Time Limit: 10 Minutes"), named("lobby_set_3", "Score Limit: 7500"),
                named("lobby_start", "Start Match"), named("lobby_join_team", "Join OpFor"),
                named("lobby_add_1_0"), named("ui_pm_code", "", 4), named("cac_back", "Back")};
    set(m);
    view.map_key = "mp_drillyard";
    view.map_title = "Drill Yard";
    view.rosters[0] = {lobby::roster::You{"Me", 0, 0}};
    ui.front_end.next_opened.lobby = 0;
  }
  void set(std::shared_ptr<Menu> m) {
    entry.name = "private_match";
    entry.item_visible.assign(m->items.size(), true);
    entry.item_slots.resize(m->items.size());
    entry.menu = std::move(m);
  }
  std::size_t index(std::string_view name) const {
    for (std::size_t i = 0; i < entry.menu->items.size(); ++i)
      if (entry.menu->items[i].window.name == name) return i;
    return SIZE_MAX;
  }
  std::int64_t now_ms = 10000;
  std::vector<draw::DrawCommand> draw() const {
    std::vector<draw::DrawCommand> list;
    draw_next_lobby_from(ui, entry, 1920, 1080, list, view, now_ms);
    return list;
  }
};

std::optional<float> quad_y(const std::vector<draw::DrawCommand>& list, const std::string& image, float x) {
  for (const auto& q : quads_of(list, image))
    if (std::abs(q.x - x) < 0.5f) return q.y;
  return std::nullopt;
}

// A focused settings row draws an arrow on each side of its value: a click
// on the left one steps the setting back, a click anywhere else on the row
// (its right arrow, its label) forward, as do the Left and Right keys.
TEST(LobbyPage, TheRowsArrowsStepTheirSettingBothWays) {
  const NextRect row{96, 322, 560, 44};
  struct Case {
    const char* what;
    std::optional<float> click_x;  // canvas x; none: the Left key
    std::uint8_t time_limit;
  };
  std::vector<draw::DrawCommand> none;
  UiRecords probe = fixed_font_state();
  const float back = next_tick_row_back_arrow(
      next_canvas(probe.core, probe.stats, probe.content.content, none, 1920, 1080), row, "10 Minutes");
  const Case cases[] = {
      {"the left arrow", back, 0},       {"just right of it", back + 14, 0}, {"the right arrow", row.x + row.w - 24, 2},
      {"the label", row.x + 40, 2},     {"the Left key", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    UiRecords ui = fixed_font_state();
    ui.core.window_width = 1920;
    ui.core.window_height = 1080;
    auto m = std::make_shared<Menu>();
    m->window.name = "next_lobby";
    gen::Item time = named("lobby_set_2", "Time Limit: 10 Minutes");
    time.window.rect = next_item_rect(row);
    time.action = R"("play" "mouse_click" ; "uiScript" lobbyNext time ; )";
    m->items = {time};
    ui.core.open.push_back(OpenMenu{"next_lobby", {true}, {std::nullopt}, m});
    ASSERT_EQ(ui.lobby.lobby.time_limit, 1u);
    if (c.click_x) {
      const NextCanvas canvas = next_canvas(ui.core, ui.stats, ui.content.content, none, 1920, 1080);
      ui.core.click_by_mouse = true;
      ui.core.click_x = canvas.ox + *c.click_x * canvas.s;
      menu_item_click(ui, "next_lobby", 0);
    } else {
      EXPECT_TRUE(menu_item_step(ui, m->items[0], -1));
    }
    EXPECT_EQ(ui.lobby.lobby.time_limit, c.time_limit) << c.what;
  }
}

// Free-for-all has no teams: the two columns are one list of players under
// one heading, with one count and no button to join the other team.
TEST(LobbyPage, FreeForAllListsPlayersUnderNoTeam) {
  for (const bool ffa : {false, true}) {
    Page p;
    p.view.free_for_all = ffa;
    p.view.rosters[1] = {lobby::roster::Bot{"Fox"}};
    const auto list = p.draw();
    const std::string letters = joined_letters(list);
    EXPECT_EQ(drew_letters(letters, "MARINES"), !ffa);
    EXPECT_EQ(drew_letters(letters, "OPFOR"), !ffa);
    EXPECT_EQ(drew_letters(letters, "FREE-FOR-ALL"), ffa);
    EXPECT_EQ(drew_letters(letters, "2/18"), ffa);
    EXPECT_EQ(drew_letters(letters, "Join"), !ffa) << "the join-team button";
    EXPECT_TRUE(drew_letters(letters, "Fox")) << "the other column's bot is listed";
  }
}

TEST(LobbyPage, OtherMenusDrawNothing) {
  Page p;
  auto m = std::make_shared<Menu>(*p.entry.menu);
  m->window.name = "next_lobby2";
  p.set(m);
  EXPECT_TRUE(p.draw().empty());
}

TEST(LobbyPage, SettingsRowsEndAtTheFirstMissingRow) {
  Page p;
  // Four rows: the start button's chevron slice starts at 226 + 48 * 4 + 14.
  EXPECT_EQ(quad_y(p.draw(), "next:panels/btn_chevron", 96), 432.0f);
  // Row 2 hidden: rows end after two even though row 3 shows.
  p.entry.item_visible[p.index("lobby_set_2")] = false;
  const auto list = p.draw();
  EXPECT_EQ(quad_y(list, "next:panels/btn_chevron", 96), 336.0f);
  const std::string letters = joined_letters(list);
  EXPECT_FALSE(drew_letters(letters, "ScoreLimit"));
  // The summary line still takes row 3 (the rows 1 to 3 that show).
  EXPECT_TRUE(drew_letters(letters, "TEAMDEATHMATCH\u00b77500"));
}

TEST(LobbyPage, SummaryLineAndHardcore) {
  struct Case {
    std::vector<bool> shown;  // rows 1 to 3
    std::vector<std::string> parts;
  } cases[] = {
      {{true, true, true}, {"Team Deathmatch", "10 Minutes", "7500"}},
      {{false, true, false}, {"10 Minutes"}},
      {{false, false, false}, {}},
  };
  for (const Case& c : cases) {
    Page p;
    for (int k = 1; k <= 3; ++k) p.entry.item_visible[p.index("lobby_set_" + std::to_string(k))] = c.shown[k - 1];
    EXPECT_EQ(lobby_settings_summary(p.ui.core, p.ui.stats, p.ui.content.content, p.ui.browser, p.entry, 1, 3),
              c.parts);
  }
  Page p;
  p.view.hardcore = true;
  EXPECT_TRUE(drew_letters(joined_letters(p.draw()), "TeamDeathmatch(Hardcore)"));
  // A row without ": " is a plain row without the suffix.
  auto m = std::make_shared<Menu>(*p.entry.menu);
  m->items[1].text = "Game Type";
  p.set(m);
  EXPECT_FALSE(drew_letters(joined_letters(p.draw()), "(Hardcore)"));
}

TEST(LobbyPage, MembersPanelBySizeOfLobby) {
  struct Case {
    std::uint32_t slots;
    float panel_h;
  } cases[] = {{6, 360}, {9, 489}};
  std::vector<float> help_y;
  for (const Case& c : cases) {
    Page p;
    p.view.setting_rows = c.slots;
    const auto list = p.draw();
    bool panel = false;
    for (const auto& q : quads_of(list, "next:solid"))
      panel = panel || (q.x == 810 && q.y == 398 && q.w == 1030 && q.h == c.panel_h);
    EXPECT_TRUE(panel) << c.slots;
    for (const auto& t : entries_of<draw::Text>(list))
      if (t.text == "S" && std::abs(t.x - 826) < 1) help_y.push_back(t.y);
  }
  // The help line sits 43 units lower per slot: 726 and 855.
  ASSERT_EQ(help_y.size(), 2u);
  EXPECT_NEAR(help_y[1] - help_y[0], 129, 0.5);
}

TEST(LobbyPage, AddSlotNumbers) {
  struct Case {
    std::vector<std::string> names;
    std::optional<std::uint32_t> slot;
  } cases[] = {
      {{"lobby_add_1_4"}, 4},
      {{"lobby_add_1_+2"}, 2},
      {{"lobby_add_1_+"}, std::nullopt},
      {{"lobby_add_1_-"}, std::nullopt},
      {{"lobby_add_1_3x"}, std::nullopt},
      {{"lobby_add_0_3"}, std::nullopt},
      {{"lobby_add_1_x", "lobby_add_1_5", "lobby_add_1_6"}, 5},
  };
  for (const Case& c : cases) {
    Menu m;
    for (const auto& n : c.names) m.items.push_back(named(n));
    EXPECT_EQ(lobby_add_slot(m, 1), c.slot) << c.names.front();
  }
}

TEST(LobbyPage, AddBotOpenAndAFullTeam) {
  Page p;
  const auto count = [](const std::string& letters, std::string_view word) {
    std::size_t n = 0;
    for (std::size_t at = letters.find(word); at != std::string::npos; at = letters.find(word, at + 1)) ++n;
    return n;
  };
  std::string letters = joined_letters(p.draw());
  EXPECT_EQ(count(letters, "AddBot"), 1u);
  EXPECT_EQ(count(letters, "Open"), 8u + 8u);  // team 0: 8 free slots; team 1: 9 less the add slot
  for (int i = 0; i < 9; ++i) p.view.rosters[1].push_back(lobby::roster::Bot{"B" + std::to_string(i)});
  letters = joined_letters(p.draw());
  EXPECT_EQ(count(letters, "AddBot"), 0u);
  EXPECT_EQ(count(letters, "Open"), 8u);
}

TEST(LobbyPage, JoinTeamButtonOnlyInTheOtherColumn) {
  for (std::uint8_t own : {0, 1}) {
    Page p;
    p.view.own_team = own;
    const float other_x = 826 + 511.0f * (1 - own) + 257;
    const float own_x = 826 + 511.0f * own + 257;
    bool other = false, mine = false;
    for (const auto& q : quads_of(p.draw(), "next:solid")) {
      if (q.y == 416 && q.w == 160 && q.h == 36) other = other || q.x == other_x, mine = mine || q.x == own_x;
    }
    EXPECT_TRUE(other) << int(own);
    EXPECT_FALSE(mine) << int(own);
  }
}

TEST(LobbyPage, CodeFieldCaretOnlyWhileEditing) {
  Page p;
  // Empty and merely focused: the placeholder.
  p.ui.core.focus_menu = p.entry.name;
  p.ui.core.focus_item = p.index("ui_pm_code");
  EXPECT_TRUE(drew_letters(joined_letters(p.draw()), "Enterafriend'scode"));
  // Being edited: the text with a caret during even half-seconds.
  dvar_set(p.ui.core, p.ui.stats, "ui_pm_code", "AB12");
  p.ui.core.edit_menu = p.entry.name;
  p.ui.core.edit_item = p.index("ui_pm_code");
  for (auto [now, caret] : std::vector<std::pair<std::int64_t, bool>>{{10000, true}, {10499, true}, {10500, false}}) {
    p.now_ms = now;
    EXPECT_EQ(drew_letters(joined_letters(p.draw()), "AB12_"), caret) << now;
  }
  p.now_ms = 10000;
  p.ui.core.edit_menu.reset();
  EXPECT_FALSE(drew_letters(joined_letters(p.draw()), "AB12_"));
}

TEST(LobbyPage, FadesInOver180Milliseconds) {
  const std::vector<std::pair<std::int64_t, float>> cases = {{-50, 0}, {0, 0}, {90, 0.875f}, {180, 1}, {900, 1}};
  for (auto [t, a] : cases) EXPECT_NEAR(next_page_fade(1000 + t, 1000), a, 1e-6) << t;
  EXPECT_EQ(next_page_fade(5, INT64_MIN), 1);
}

}  // namespace
}  // namespace ui::frontend
