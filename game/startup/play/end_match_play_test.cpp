// A match ended from its pause menu, as a player ends it: Escape opens the
// pause menu, End Game (or Leave Game) asks its question; No keeps the match
// going. Leave's Yes goes straight home; End Game's Yes ends the match for
// everyone: the final board shows its result, then the match summary with
// the match's XP, then home.
#include "game/startup/play/play_test_support.hpp"

#include <charconv>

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

// The final board: both teams' score columns.
bool shows_board(const Game& game) {
  return game.shows("SCORE") && game.shows("KILLS") && game.shows("DEATHS");
}
// The largest "+N" the screen shows (the summary's XP earned and its sources).
int shown_xp(const Game& game) {
  int best = 0;
  for (const ShownText& t : game.texts()) {
    const std::string_view s = base::trim_ascii(t.text);
    int n = 0;
    if (s.size() > 1 && s[0] == '+' && std::from_chars(s.data() + 1, s.data() + s.size(), n).ptr == s.data() + s.size())
      best = std::max(best, n);
  }
  return best;
}

TEST(PlayEndMatch, ThePauseMenuEndsOrLeavesTheMatchAfterItsQuestion) {
  struct Case {
    const char* row;
    const char* question;
    bool ends;  // the match ends for everyone: its board and summary before home
  };
  for (const Case& c : {Case{"End Game", "End the match for everyone?", true}, Case{"Leave Game", "Leave this match?", false}}) {
    SCOPED_TRACE(c.row);
    Game game;
    into_a_match(game);
    if (HasFatalFailure()) return;
    // Long enough in the match for its bonus to be worth some XP.
    if (c.ends) game.frames(1600);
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
    if (c.ends) {
      // The final board, in the match, with the pause menu gone.
      ASSERT_TRUE(game.frames_until([&] { return game.in_match() && shows_board(game); }, 300))
          << "no final board after End Game:\n" << game.screen();
      EXPECT_FALSE(game.top_menu()) << game.screen();
      // Then the summary, out of the match, with the match's XP.
      ASSERT_TRUE(game.frames_until([&] { return !game.in_match() && game.shows("Match Summary"); }, 1200))
          << "no summary after the final board:\n" << game.screen();
      EXPECT_TRUE(game.shows("Match bonus")) << game.screen();
      EXPECT_TRUE(game.frames_until([&] { return shown_xp(game) > 0; }, 300)) << "no match XP:\n" << game.screen();
      // Continue: home.
      ASSERT_TRUE(game.click_text("Continue"));
      EXPECT_TRUE(game.frames_until([&] { return !game.shows("Match Summary"); }, 600)) << game.screen();
    } else {
      ASSERT_TRUE(game.frames_until([&] { return !game.in_match() && game.top_menu(); }, 300)) << game.screen();
      EXPECT_FALSE(game.shows("Match Summary")) << game.screen();
    }
    EXPECT_TRUE(game.frames_until([&] { return game.shows("Private Match") || game.shows("Start Match"); }, 300))
        << game.screen();
  }
}

}  // namespace
}  // namespace startup::play
