// The pause menus as a player opens and closes them. In the headquarters
// hub, in either menu style: Escape opens the hub's pause menu, and Resume
// Game, Escape and Back each close it; it offers no End Game (there is no
// match to end) and its panel says what the hub is for. In a match: the
// class chosen at the start, the player stands at once in a living view; the
// first Escape opens the pause menu with no developers' overlay over the
// view, and the scoreboard shows while Tab is held.
#include "game/startup/play/play_test_support.hpp"

#include "game/combat/dead.hpp"
#include "game/hq/hub.hpp"
#include "game/movement/local_player.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/ui/pause_menus.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/record_set.hpp"

namespace startup::play {
namespace {

// The developers' controls overlay ("Click to play | WASD move ...").
bool shows_controls_overlay(const Game& game) { return game.shows_containing("Click to play"); }

bool local_player_dead(const Game& game) {
  for (auto [e, local] : game.world().query<const movement::LocalPlayer>()) return game.world().has<movement::Dead>(e);
  return true;
}
// The view a dead player looks through (fallen, tilted): dead, and no longer waiting for a class.
bool shows_death_view(const Game& game) {
  for (auto [e, local] : game.world().query<const movement::LocalPlayer>())
    return game.world().has<movement::Dead>(e) && !game.world().has<player::AwaitingClass>(e);
  return false;
}

bool hub_pause_open(const Game& game) {
  const auto top = game.top_menu();
  return top && top->ends_with(ui::kHqPauseMenu);
}

class PlayHubPause : public ::testing::TestWithParam<bool> {};

TEST_P(PlayHubPause, ResumeEscapeAndBackCloseIt) {
  const bool classic = GetParam();
  Game game;
  use_menu_style(game, classic);
  enter_the_hub(game);
  if (HasFatalFailure()) return;
  game.frames(60);
  struct Way {
    const char* name;
    std::function<void()> close;
  };
  const std::vector<Way> ways = {
      {"Resume Game", [&] { ASSERT_TRUE(game.click_text("Resume Game")); }},
      {"Escape", [&] { game.press(eng::KeyCode::Escape); }},
      {"Back", [&] { ASSERT_TRUE(game.click_text(classic ? "Resume Game" : "Back")); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_FALSE(game.top_menu()) << *game.top_menu();
    game.press(eng::KeyCode::Escape);
    ASSERT_TRUE(game.frames_until([&] { return hub_pause_open(game) && game.shows("Leave Headquarters"); }, 60))
        << game.top_menu().value_or("no menu") << "\n"
        << game.screen();
    // No match to end here; the panel says what the hub is for.
    EXPECT_FALSE(game.shows("End Game")) << game.screen();
    // (The panel may wrap the line: its start is enough.)
    EXPECT_TRUE(game.shows_containing(ui::kHqPauseLine.substr(0, 24))) << "the hub's pause panel is empty:\n"
                                                                        << game.screen();
    way.close();
    EXPECT_TRUE(game.frames_until([&] { return !game.top_menu(); }, 60))
        << way.name << " left " << game.top_menu().value_or("") << " open:\n"
        << game.screen();
    game.frames(10);
    EXPECT_FALSE(game.top_menu());
  }
}

INSTANTIATE_TEST_SUITE_P(Styles, PlayHubPause, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Classic" : "New"; });

bool class_menu_open(const Game& game) {
  const auto top = game.top_menu();
  return top && top->find("changeclass") != std::string::npos;
}

// The screen's Back row at the foot of the left column (not the Escape prompt's word).
std::optional<ShownText> back_row(const Game& game) {
  for (const ShownText& t : game.texts())
    if (base::trim_ascii(t.text) == "Back" && t.x < 400) return t;
  return std::nullopt;
}

// A match from the private match, up to its first class menu.
void to_the_class_menu(Game& game) {
  ASSERT_TRUE(game.click_text("Private Match"));
  ASSERT_TRUE(game.click_text("Start Match"));
  ASSERT_TRUE(game.frames_until([&] { return class_menu_open(game) && game.shows("ASSAULT"); }, 1200)) << game.screen();
}

TEST(PlayMatchPause, AChosenClassStandsAtOnceAndTheFirstEscapePauses) {
  Game game;
  to_the_class_menu(game);
  if (HasFatalFailure()) return;
  // The class clicked, then every frame watched: once the menu has gone the
  // player stands, and no frame shows a death's view or a respawn notice.
  std::optional<ShownText> row;
  for (const ShownText& t : game.texts())
    if (!row && t.text == "ASSAULT") row = t;  // the row, drawn before the panel that names it too
  ASSERT_TRUE(row) << game.screen();
  game.point_at({row->x + row->w / 2, row->y + row->h / 2});
  game.frame();
  game.button_down();
  int death_frames = 0, notice_frames = 0;
  bool standing = false;
  for (int i = 0; i < 30 && !standing; ++i) {
    game.frame();
    if (i == 0) game.button_up();
    if (game.top_menu()) continue;
    death_frames += shows_death_view(game);
    notice_frames += game.shows_containing("Respawning in");
    standing = !local_player_dead(game);
  }
  EXPECT_TRUE(standing) << "still dead after the class choice:\n" << game.screen();
  EXPECT_EQ(death_frames, 0) << "frames of a death's view between the class menu and the standing player";
  EXPECT_EQ(notice_frames, 0) << "frames of \"Respawning in\" after the class choice";
  game.frames(200);
  EXPECT_FALSE(local_player_dead(game));
  EXPECT_FALSE(game.shows_containing("Respawning in")) << game.screen();
  // Playing: the mouse taken by a click into the view.
  game.click_at({640, 360});
  game.frames(30);
  EXPECT_FALSE(shows_controls_overlay(game)) << game.screen();
  // The scoreboard while Tab is held.
  game.key_down(eng::KeyCode::Tab);
  EXPECT_TRUE(game.frames_until([&] { return game.shows("KILLS"); }, 10)) << "no board under Tab:\n" << game.screen();
  game.key_up(eng::KeyCode::Tab);
  game.frames(10);
  // Three times over: the first Escape pauses, with no overlay on the way; Escape resumes.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    game.key_down(eng::KeyCode::Escape);
    game.frame();
    game.key_up(eng::KeyCode::Escape);
    bool overlay = shows_controls_overlay(game);
    const bool paused = game.frames_until(
        [&] {
          overlay = overlay || shows_controls_overlay(game);
          return game.shows("Paused") || game.shows("PAUSED") || game.shows("Resume Game");
        },
        20);
    EXPECT_TRUE(paused) << "one Escape did not pause:\n" << game.screen();
    EXPECT_FALSE(overlay) << "the developers' overlay showed on the way to the pause menu";
    game.press(eng::KeyCode::Escape);
    EXPECT_TRUE(game.frames_until([&] { return !game.top_menu(); }, 30)) << game.screen();
    game.click_at({640, 360});
    game.frames(20);
  }
}

}  // namespace
}  // namespace startup::play

namespace startup::play {
namespace {

// Rename Class typed in every place it is reached (the home screen, the
// hub's pause menu), in either style: the name typed replaces the one the
// dialog opens with, and keeps its capital and small letters as typed.
TEST(PlayRenameClass, TheTypedNameKeepsEveryLetter) {
  struct Case {
    const char* from;
    std::function<void(Game&)> reach;  // up to the Create a Class list
  };
  const std::vector<Case> cases = {
      {"home", [](Game& g) { ASSERT_TRUE(g.click_text("Create a Class")); }},
      {"hub",
       [](Game& g) {
         enter_the_hub(g);
         if (::testing::Test::HasFatalFailure()) return;
         g.frames(30);
         g.press(eng::KeyCode::Escape);
         ASSERT_TRUE(g.click_text("Create a Class"));
       }},
  };
  for (const bool classic : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + (classic ? ", classic style" : ", new style"));
    Game game;
    use_menu_style(game, classic);
    c.reach(game);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(game.click_text("Custom Class 3"));
    ASSERT_TRUE(game.click_text("Rename"));
    ASSERT_TRUE(game.frames_until([&] { return game.shows("Rename Class"); }, 60)) << game.screen();
    // The dialog opens with the class's name in its field: the name typed
    // takes its place (the field holds no more than 15 letters).
    ASSERT_TRUE(game.shows_containing("Custom Class 3")) << game.screen();
    game.type("Rusher");
    game.type(" abc", true);
    game.press(eng::KeyCode::Enter);
    EXPECT_TRUE(game.frames_until([&] { return !game.shows("Rename Class"); }, 30)) << game.screen();
    const auto name = ui::dvar_get(ui::menu_records(game.world()).core, "customclass3");
    EXPECT_EQ(name, "Rusher abc") << game.screen();
    // The list of classes names it so.
    game.press(eng::KeyCode::Escape);
    EXPECT_TRUE(game.frames_until([&] { return game.shows("Rusher abc") && game.shows("Custom Class 4"); }, 60))
        << game.screen();
  }
}

}  // namespace
}  // namespace startup::play

namespace startup::play {
namespace {

// The match's first class menu, in either style, must be answered (Escape
// and its "back" close nothing until a class is chosen): it offers no Back
// and no Escape prompt for one, and Escape leaves it open. Chosen later from
// the pause menu, the class menu has its Back, and Back closes it.
class PlayFirstClassMenu : public ::testing::TestWithParam<bool> {};

TEST_P(PlayFirstClassMenu, OffersNoWayBackUntilAClassIsChosen) {
  const bool classic = GetParam();
  Game game;
  use_menu_style(game, classic);
  to_the_class_menu(game);
  if (HasFatalFailure()) return;
  game.frames(5);
  EXPECT_FALSE(game.shows("Back")) << "the first class menu offers a Back that does nothing:\n" << game.screen();
  EXPECT_FALSE(game.shows("ESC")) << "the first class menu offers Escape:\n" << game.screen();
  // With the pointer on no row, the panel shows the first class.
  if (!classic) {
    game.point_at({300, 700});
    game.frames(3);
    EXPECT_TRUE(game.shows("Default class")) << "the class panel is empty:\n" << game.screen();
  }
  // Change Team is no default class: it stands above that list's heading.
  if (const auto team = game.text("Change Team"), heading = game.text("Default classes"); team && heading)
    EXPECT_LT(team->y, heading->y) << "Change Team under the default classes' heading:\n" << game.screen();
  game.press(eng::KeyCode::Escape);
  game.frames(10);
  EXPECT_TRUE(class_menu_open(game)) << game.screen();
  ASSERT_TRUE(game.click_row("ASSAULT"));
  ASSERT_TRUE(game.frames_until([&] { return !game.top_menu(); }, 60)) << game.screen();
  game.frames(30);
  if (classic) return;
  // From the pause menu, the class menu can be left.
  game.press(eng::KeyCode::Escape);
  ASSERT_TRUE(game.click_text("Choose Class"));
  std::optional<ShownText> back;
  ASSERT_TRUE(game.frames_until([&] { return class_menu_open(game) && (back = back_row(game)); }, 60)) << game.screen();
  EXPECT_TRUE(game.shows("ESC")) << game.screen();
  game.click_at({back->x + back->w / 2, back->y + back->h / 2});
  EXPECT_TRUE(game.frames_until([&] { return !class_menu_open(game); }, 60)) << game.screen();
}

INSTANTIATE_TEST_SUITE_P(Styles, PlayFirstClassMenu, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Classic" : "New"; });

}  // namespace
}  // namespace startup::play
