/*
 * Checks the scoreboard in two stages. The plain functions for ordering, block building, cell
 * values and faction looks are called with small hand-made player lists. The drawing tests then
 * run hud_scoreboard_step on a painter taken from a PanelFixture and look in the fixture for the
 * texts and images it emitted. Those tests raise the scoreboard_visible flag in the fixture's
 * state and set tunables before the step, because the step reads both while drawing. Cases that
 * loop build a new fixture per pass, so what an earlier pass drew can't satisfy a later
 * expectation.
 */
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/hud/scoreboard.hpp"
#include "game/ui/menu.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/ui/hud/panel_test_support.hpp"

namespace ui::hud {
namespace {

// The entity index is the name's length, so names of equal length give equal entities, and a test
// that depends on a particular index sets the entity itself. The length is read before the name is
// moved into the record; swapping those two steps would read a moved-from string. The net id
// starts at 0.
ScoreboardPlayer player(std::string name, std::uint8_t side, std::uint32_t kills, std::uint32_t deaths,
                        std::uint32_t assists = 0, bool dead = false) {
  ScoreboardPlayer p;
  p.entity = eng::Entity{static_cast<std::uint32_t>(name.size()), 0};
  p.side = side;
  p.record = {std::move(name), kills, deaths, assists, 0};
  p.dead = dead;
  return p;
}

// Reads the rows through the block's pointers, so the player list the block was built from must
// still be alive.
std::vector<std::string> names(const ScoreboardBlock& b) {
  std::vector<std::string> out;
  for (const ScoreboardPlayer* p : b.rows) out.push_back(p->record.name);
  return out;
}

// Every sort key decides at least one neighbour pair. Dee leads with 40. Five players score 30,
// and among them Cid comes last despite having no deaths, because kills are compared before
// deaths. Ann's 5 deaths put her behind the three with 2. Those three fall to the name: Bo is a
// prefix of Bob, and an upper-case B has a lower byte than b.
TEST(ScoreboardSort, ScoreKillsDeathsThenNameBytes) {
  const std::vector<ScoreboardPlayer> players = {
      player("bob", 0, 3, 2),      player("Bob", 0, 3, 2),   player("Ann", 0, 3, 5),
      player("Cid", 0, 2, 0, 5),   // 2 kills and 5 assists score 30 like 3 kills
      player("Dee", 0, 4, 9),      player("Bo", 0, 3, 2),    player("Eve", 0, 0, 0),
  };
  const auto blocks = scoreboard_blocks(players, 0, 0, {});
  // Nobody plays on side 1, yet a side mode still yields its block, with no rows.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(names(blocks[0]), (std::vector<std::string>{"Dee", "Bo", "Bob", "bob", "Ann", "Cid", "Eve"}));
}

TEST(ScoreboardSort, LongListsSortTheSameWay) {
  std::vector<ScoreboardPlayer> players;
  // 7 and 30 share no factor, so the 30 names are all different and the strict name comparison
  // below can hold. Kills and deaths repeat together every 12 steps, which forces name ties: i =
  // 0, 12 and 24 all have 0 kills and 0 deaths and are called p100, p124 and p118.
  for (int i = 0; i < 30; ++i)
    players.push_back(player("p" + std::to_string(100 + (i * 7) % 30), 0, static_cast<std::uint32_t>(i % 4),
                             static_cast<std::uint32_t>(i % 3)));
  std::vector<const ScoreboardPlayer*> long_rows, short_rows;
  for (const auto& p : players) long_rows.push_back(&p);
  scoreboard_sort(long_rows);
  // More than 20 rows take the general sort; each neighbour pair must be in order.
  for (std::size_t i = 1; i < long_rows.size(); ++i) {
    const auto& a = long_rows[i - 1]->record;
    const auto& b = long_rows[i]->record;
    const auto sa = scoreboard_score(a), sb = scoreboard_score(b);
    ASSERT_GE(sa, sb);
    // A later key counts only while all earlier ones are equal, so the pair is settled at the
    // first difference.
    if (sa != sb) continue;
    ASSERT_GE(a.kills, b.kills);
    if (a.kills != b.kills) continue;
    ASSERT_LE(a.deaths, b.deaths);
    if (a.deaths == b.deaths) {
      ASSERT_LT(a.name, b.name);
    }
  }
}

// Modes 0 and 2 both give two side blocks that take their score from the view, and local_side 1
// swaps their order along with rows, scores and alive counts. Mode 1 merges everyone and ignores
// the team scores: its 50 is the leader x0's 5 kills x 10. One player on each side is dead, hence
// 1 alive per side and 2 in the merged block.
TEST(ScoreboardBlocks, SidesOwnFirstAndFreeForAll) {
  const std::vector<ScoreboardPlayer> players = {
      player("a0", 0, 1, 0), player("x0", 1, 5, 0, 0, true), player("a1", 0, 2, 0, 0, true), player("x1", 1, 0, 0),
  };
  HudMatchView view;
  view.team_scores[0] = 100;
  view.team_scores[1] = 250;
  struct Case {
    std::uint8_t mode, local_side;
    std::vector<BlockKind> kinds;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::int64_t> scores;
    std::vector<std::uint32_t> alive;
  };
  const Case cases[] = {
      {0, 0, {BlockKind::Own, BlockKind::Other}, {{"a1", "a0"}, {"x0", "x1"}}, {100, 250}, {1, 1}},
      {2, 1, {BlockKind::Own, BlockKind::Other}, {{"x0", "x1"}, {"a1", "a0"}}, {250, 100}, {1, 1}},
      {1, 1, {BlockKind::FreeForAll}, {{"x0", "a1", "a0", "x1"}}, {50}, {2}},
  };
  for (const Case& c : cases) {
    const auto blocks = scoreboard_blocks(players, c.mode, c.local_side, view);
    ASSERT_EQ(blocks.size(), c.kinds.size()) << int(c.mode);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i].kind, c.kinds[i]);
      EXPECT_EQ(names(blocks[i]), c.rows[i]);
      EXPECT_EQ(blocks[i].score, c.scores[i]);
      EXPECT_EQ(blocks[i].alive, c.alive[i]);
    }
  }
  // Without players the free-for-all block still exists, so indexing it is valid, and with no
  // leader its score is 0.
  EXPECT_EQ(scoreboard_blocks({}, 1, 0, view)[0].score, 0);
}

TEST(ScoreboardCells, RatioAndTeamCells) {
  // Zero deaths divide by 1, so 3 kills read 3.00. The score below is 4 x 10 + 3 x 2 = 46; the
  // death has no part in it.
  EXPECT_EQ(scoreboard_kd_text({"a", 3, 0, 0, 0}), "3.00");
  EXPECT_EQ(scoreboard_kd_text({"a", 5, 2, 0, 0}), "2.50");
  EXPECT_EQ(scoreboard_kd_text({"a", 1, 3, 0, 0}), "0.33");
  EXPECT_EQ(scoreboard_score({"a", 4, 1, 3, 0}), 46);

  HudMatchView teams;
  teams.team_scores[0] = 7;
  teams.team_scores[1] = 9;
  // Copied after the scores are set, so the two views differ only in the free-for-all flag.
  HudMatchView ffa = teams;
  ffa.free_for_all = true;
  struct Case {
    const char* column;
    bool team_row;
    std::int32_t team;
    const HudMatchView* view;
    // Comparing variants also compares which alternative is held, so a number returned as text
    // would fail.
    ScoreboardCell want;
  };
  // Only a team row reads the team's values: the same score column gives 9 for team 1 as a team
  // row and 0 otherwise. A team row asked for a column without a team value, such as kills, also
  // gives 0.
  const Case cases[] = {
      {"score", true, 0, &teams, 7},
      {"score", true, 1, &teams, 9},
      {"score", false, 1, &teams, 0},
      {"name", true, 0, &teams, std::string("TEAM_ALLIES")},
      {"name", true, 1, &teams, std::string("TEAM_AXIS")},
      {"name", true, 1, &ffa, std::string("TEAM_FREE")},
      {"name", false, 0, &teams, std::string("TEAM_SPECTATOR")},
      {"kills", true, 0, &teams, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hud_scoreboard_cell(c.column, c.team_row, c.team, *c.view), c.want) << c.column << c.team;
}

TEST(ScoreboardFactions, KeysEmblemsAndTints) {
  struct Case {
    BlockKind kind;
    std::uint8_t side;
    std::optional<std::string_view> faction;
    std::string_view key, emblem;
  };
  // The faction name decides key and emblem, and the two can differ in wording, as with soviet.
  // Without a name, side 1 falls back to the opfor look. Free-for-all stays empty even when a
  // faction is given.
  const Case cases[] = {
      {BlockKind::Own, 0, "dez", "MPUI_DEZ", "dez"},
      {BlockKind::Other, 1, "soviet", "MPUI_SPETSNAZ", "ussr"},
      {BlockKind::Own, 0, "marines", "MPUI_MARINES", "usmc"},
      {BlockKind::Other, 1, std::nullopt, "MPUI_OPFOR", "arab"},
      {BlockKind::Own, 1, "opfor", "MPUI_OPFOR", "arab"},
      {BlockKind::FreeForAll, 0, "soviet", "", ""},
  };
  for (const Case& c : cases) {
    const FactionLook look = faction_look(c.kind, c.side, c.faction);
    EXPECT_EQ(look.key, c.key);
    EXPECT_EQ(look.emblem, c.emblem);
  }
}

using testing_support::PanelFixture;

// The match most drawing tests share: Ann (30) and the dead local player Bob (10) against Cy (50)
// and a bot (0). The totals of 40 and 50 come from the view and are not sums of the rows.
struct Board {
  std::vector<ScoreboardPlayer> players;
  ScoreboardInputs in;
  Board() {
    players = {player("Ann", 0, 3, 0), player("Bob", 0, 1, 2, 0, true), player("Cy", 1, 5, 1), player("Bot1", 1, 0, 4)};
    players[3].bot = BotRank{54, 0};
    players[3].record.net_id = 9;
    in.local = players[1].entity;
    in.local_side = 0;
    in.view.team_scores[0] = 40;
    in.view.team_scores[1] = 50;
  }
  // The span is bound on each call, so it follows the current players vector. The result points
  // into this Board and must not outlive it.
  ScoreboardInputs inputs() {
    ScoreboardInputs i = in;
    i.players = players;
    return i;
  }
};

bool has_text(const PanelFixture& f, std::string_view s) { return f.text(s) != nullptr; }

TEST(ScoreboardDraw, ShowsOnlyWhileHeldAndNeverInAKillcam) {
  struct Case {
    bool held, killcam, campaign;
    bool shown;
  };
  // Holding the input is necessary but not sufficient: the killcam and the campaign or hub flag
  // each hide the board on their own.
  const Case cases[] = {{true, false, false, true}, {false, false, false, false}, {true, true, false, false},
                        {true, false, true, false}};
  for (const Case& c : cases) {
    PanelFixture f;
    f.state.core.scoreboard_visible = c.held;
    Board b;
    b.in.killcam = c.killcam;
    b.in.campaign_or_hub = c.campaign;
    auto p = f.painter();
    hud_scoreboard_step(p, b.inputs());
    EXPECT_EQ(has_text(f, "SCORE"), c.shown) << c.held << c.killcam << c.campaign;
  }
}

TEST(ScoreboardDraw, PanelTitlesColumnsAndCellsPerMode) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    bool networked;
    float ping_switch;
    std::vector<std::string> titles;
    bool ping_column;
  };
  // The brackets hold alive over total: Bob is dead, so his side reads 1/2 and the merged block
  // 3/4. The ping column needs both a networked match and the tunable switched on.
  const Case cases[] = {
      {"teams", 0, false, 1, {"MARINES  [1/2]", "OPFOR  [2/2]"}, false},
      {"networked teams", 0, true, 1, {"MARINES  [1/2]", "OPFOR  [2/2]"}, true},
      {"networked, ping switched off", 0, true, 0, {"MARINES  [1/2]", "OPFOR  [2/2]"}, false},
      {"free-for-all", 1, false, 1, {"FREE-FOR-ALL  [3/4]"}, false},
  };
  for (const Case& c : cases) {
    PanelFixture f;
    f.tune("scoreboard.ping", c.ping_switch);
    f.state.core.scoreboard_visible = true;
    Board b;
    b.in.mode = c.mode;
    b.in.networked = c.networked;
    // Only the bot has net id 9. The other players keep id 0 and get no entry.
    b.in.ping_of = [](std::int32_t id) -> std::optional<std::string> {
      if (id == 9) return std::string("BOT");
      return std::nullopt;
    };
    auto p = f.painter();
    hud_scoreboard_step(p, b.inputs());
    for (const auto& t : c.titles) EXPECT_TRUE(has_text(f, t)) << c.what << ": " << t;
    EXPECT_EQ(has_text(f, "PING"), c.ping_column) << c.what;
    const auto strings = f.text_strings();
    // The column titles are drawn once per block, so their count equals the number of titles
    // expected.
    EXPECT_EQ(std::count(strings.begin(), strings.end(), "K/D RATIO"), static_cast<long>(c.titles.size())) << c.what;
    // Cy: 5 kills, 1 death.
    EXPECT_TRUE(has_text(f, "5.00")) << c.what;
    EXPECT_TRUE(has_text(f, "50")) << c.what;
    // The bot's persona rank 54 shows as 55, with its tag.
    EXPECT_TRUE(has_text(f, "55")) << c.what;
    EXPECT_TRUE(has_text(f, "BOT")) << c.what;
  }
}

TEST(ScoreboardDraw, OwnRowTintedAndDeadRowsHalved) {
  PanelFixture f;
  f.state.core.scoreboard_visible = true;
  Board b;
  auto p = f.painter();
  hud_scoreboard_step(p, b.inputs());
  constexpr float k = 1.0f / 255;
  const auto whites = f.images_named("white");
  const auto own = std::find_if(whites.begin(), whites.end(), [&](const draw::HudImage& i) {
    // The alpha is the full 0.3 x 0.8 = 0.24. Bob is dead, but only his text is halved, not the
    // tint behind it.
    return std::abs(i.colour[0] - 115 * k) < 1e-5 && std::abs(i.colour[3] - 0.3f * 0.8f) < 1e-5;
  });
  EXPECT_NE(own, whites.end()) << "the local (dead) player's row keeps its green tint";
  const draw::Text* bob = f.text("Bob");
  ASSERT_NE(bob, nullptr);
  EXPECT_FLOAT_EQ(bob->colour[3], 0.5f);
  const draw::Text* ann = f.text("Ann");
  ASSERT_NE(ann, nullptr);
  EXPECT_FLOAT_EQ(ann->colour[3], 1);
  EXPECT_EQ(f.images_named("hud_status_dead").size(), 1u);
  // Own side first: Ann (30) above Bob (10), then the other block.
  EXPECT_LT(ann->y, bob->y);
  ASSERT_NE(f.text("Cy"), nullptr);
  EXPECT_LT(bob->y, f.text("Cy")->y);
  // Emblems of the default factions, pushed with the flag cleared.
  EXPECT_EQ(f.images_named("faction_128_usmc").size(), 1u);
  EXPECT_EQ(f.images_named("faction_128_arab").size(), 1u);
}

// The given name replaces the pawn's on the local row only, in both looks; the other player's name
// is untouched. Without one, the pawn's own name shows.
TEST(ScoreboardDraw, LocalRowReadsTheGivenName) {
  struct Case {
    float style;  // 1 the panel, 0 the classic look
    std::optional<std::string> local_name;
    std::vector<std::string> shown, hidden;
  };
  const Case cases[] = {
      {1, "[TW] Brannock", {"[TW] Brannock", "Dask"}, {"You"}},
      {0, "[TW] Brannock", {"[TW] Brannock", "Dask"}, {"You"}},
      {1, std::nullopt, {"You", "Dask"}, {"[TW] Brannock"}},
  };
  for (const Case& c : cases) {
    PanelFixture f;
    f.tune("scoreboard.style", c.style);
    f.state.core.scoreboard_visible = true;
    std::vector<ScoreboardPlayer> players = {player("You", 0, 2, 1), player("Dask", 1, 1, 2)};
    players[1].entity = eng::Entity{7, 0};
    ScoreboardInputs in;
    in.local = players[0].entity;
    in.local_name = c.local_name;
    in.players = players;
    auto p = f.painter();
    hud_scoreboard_step(p, in);
    for (const auto& s : c.shown) EXPECT_TRUE(has_text(f, s)) << c.style << " " << s;
    for (const auto& s : c.hidden) EXPECT_FALSE(has_text(f, s)) << c.style << " " << s;
  }
}

TEST(ScoreboardDraw, EndScreenPushesTheBoardDown) {
  float first_y[2] = {};
  for (int up = 0; up < 2; ++up) {
    PanelFixture f;
    f.state.core.scoreboard_visible = true;
    Board b;
    b.in.end_screen_up = up == 1;
    auto p = f.painter();
    hud_scoreboard_step(p, b.inputs());
    ASSERT_NE(f.text("Ann"), nullptr);
    first_y[up] = f.text("Ann")->y;
  }
  // The same board is drawn twice, so the difference in Ann's row is purely the shift caused by
  // the end screen.
  EXPECT_FLOAT_EQ(first_y[1] - first_y[0], 46);
}

TEST(ScoreboardDraw, ClassicLookOverTheMenu) {
  PanelFixture f;
  f.tune("scoreboard.style", 0);
  f.state.core.scoreboard_visible = true;
  Board b;
  b.in.networked = false;
  auto p = f.painter();
  // Board leaves ping_of an empty std::function. Calling it would throw std::bad_function_call, so
  // the look has to manage without a ping source here.
  hud_scoreboard_step(p, b.inputs());
  EXPECT_EQ(f.images_named("line_horizontal_scorebar").size(), 2u);
  EXPECT_TRUE(has_text(f, "Marines"));
  EXPECT_TRUE(has_text(f, "Score"));
  EXPECT_TRUE(has_text(f, "Ping"));
  // A bot without a ping entry reads BOT, anyone else 0.
  const auto strings = f.text_strings();
  EXPECT_EQ(std::count(strings.begin(), strings.end(), "BOT"), 1);
  const draw::Text* bob = f.text("Bob");
  ASSERT_NE(bob, nullptr);
  EXPECT_FLOAT_EQ(bob->colour[3], 0.6f);
  const auto rows = f.images_named("white");
  // One white image per player row, in drawing order: Ann, Bob, Cy, Bot1. The index used next
  // relies on that order.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_FLOAT_EQ(rows[1].colour[0], 0.9f);  // the local player's row, second in its block
}

// The classic look draws the outside game's "scoreboard" menu as its
// backdrop from the HUD's own menu entries, once, and only while the board shows.
TEST(ScoreboardDraw, TheHudsScoreboardMenuIsTheClassicBackdrop) {
  struct Case {
    const char* what;
    bool held, listed, on_the_stack;
    std::size_t backdrops;
  };
  // The last case has the menu both listed by the HUD and open on the stack, and still expects one
  // backdrop, not two.
  const Case cases[] = {
      {"held, in the HUD's menus", true, true, false, 1},
      {"not held", false, true, false, 0},
      {"held, not in the HUD's menus", true, false, false, 0},
      {"held, also open on the menu stack", true, true, true, 1},
  };
  for (const Case& c : cases) {
    PanelFixture f;
    f.tune("scoreboard.style", 0);
    Menu menu;
    menu.window.name = "scoreboard";
    drelk::zone::generic::Item backdrop;
    backdrop.window.name = "backdrop";
    backdrop.window.rect = {0, 0, 100, 20, 0, 0};
    backdrop.window.dynamic_flags = 4;
    backdrop.window.fore_color = {1, 1, 1, 1};
    backdrop.text = "BACKDROP";
    backdrop.text_scale = 0.5f;
    menu.items.push_back(backdrop);
    // The menu goes into a copy of the content that then replaces the fixture's handle, so the
    // content object the fixture started with stays unchanged.
    auto content = std::make_shared<UiContent>(*f.state.content.content);
    content->menus["scoreboard"] = std::make_shared<const Menu>(menu);
    f.state.content.content = content;
    // Must follow the content swap, because the entry is looked up by name in the current content.
    if (c.on_the_stack) f.state.core.open.push_back(*open_menu_entry(*f.state.content.content, "scoreboard"));
    f.state.core.scoreboard_visible = c.held;
    Board b;
    // The inputs keep only a span of this list, so it has to live until the step has run.
    const std::vector<std::string> hud_menus{"scoreboard"};
    if (c.listed) b.in.hud_menus = hud_menus;
    auto p = f.painter();
    hud_scoreboard_step(p, b.inputs());
    const auto strings = f.text_strings();
    EXPECT_EQ(static_cast<std::size_t>(std::count(strings.begin(), strings.end(), "BACKDROP")), c.backdrops) << c.what;
  }
}

}  // namespace
}  // namespace ui::hud
