// A match ended from its pause menu, as a player ends it: Escape opens the
// pause menu, End Game (or Leave Game) asks its question, Yes ends the match
// and the front end is back; No keeps the match going.
#include "game/startup/play/play_test_support.hpp"

namespace startup::play {
namespace {

// A match from the private match, its spawn's class chosen.
void into_a_match(Game& game) {
  ASSERT_TRUE(game.click_text("Private Match"));
  ASSERT_TRUE(game.click_text("Start Match"));
  ASSERT_TRUE(game.frames_until([&] { return game.shows("Choose Class"); }, 1200)) << game.screen();
  ASSERT_TRUE(game.click_text("ASSAULT"));
  ASSERT_TRUE(game.frames_until([&] { return game.in_match() && !game.top_menu(); }, 300)) << game.screen();
}

TEST(PlayEndMatch, ThePauseMenuEndsOrLeavesTheMatchAfterItsQuestion) {
  struct Case {
    const char* row;
    const char* question;
  };
  for (const Case& c : {Case{"End Game", "End the match for everyone?"}, Case{"Leave Game", "Leave this match?"}}) {
    SCOPED_TRACE(c.row);
    Game game;
    into_a_match(game);
    if (HasFatalFailure()) return;
    game.press(eng::KeyCode::Escape);
    ASSERT_TRUE(game.frames_until([&] { return game.shows("Paused") || game.shows("PAUSED"); }, 60)) << game.screen();
    // No: the question goes and the match goes on.
    ASSERT_TRUE(game.click_text(c.row));
    ASSERT_TRUE(game.frames_until([&] { return game.shows(c.question); }, 60)) << game.screen();
    ASSERT_TRUE(game.click_text("No"));
    game.frames(30);
    EXPECT_TRUE(game.in_match());
    EXPECT_FALSE(game.shows(c.question)) << game.screen();
    // Yes: the match ends and the front end is back.
    if (!game.top_menu()) game.press(eng::KeyCode::Escape);
    ASSERT_TRUE(game.click_text(c.row));
    ASSERT_TRUE(game.frames_until([&] { return game.shows(c.question); }, 60)) << game.screen();
    ASSERT_TRUE(game.click_text("Yes"));
    ASSERT_TRUE(game.frames_until([&] { return !game.in_match() && game.top_menu(); }, 300)) << game.screen();
    EXPECT_TRUE(game.frames_until([&] { return game.shows("Private Match") || game.shows("Start Match"); }, 300))
        << game.screen();
  }
}

}  // namespace
}  // namespace startup::play
