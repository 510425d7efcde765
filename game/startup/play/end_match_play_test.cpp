// A match ended from its pause menu, as a player ends it: Escape opens the
// pause menu, End Game (or Leave Game) asks its question; No keeps the match
// going. Leave's Yes goes straight home; End Game's Yes ends the match for
// everyone: the final board shows its result, then the match summary with
// the match's XP, then home.
#include "game/startup/play/play_test_support.hpp"

#include <charconv>
#include <regex>

#include "game/viewmodel/records/root.hpp"

namespace startup::play {
namespace {

// A match from the private match, its spawn's class chosen.
void into_a_match(Game& game) {
  ASSERT_TRUE(game.click_text("Private Match"));
  ASSERT_TRUE(game.click_text("Start Match"));
  ASSERT_TRUE(game.frames_until([&] { return game.shows("Choose Class"); }, 1200)) << game.screen();
  ASSERT_TRUE(game.click_row("ASSAULT"));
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

// The match clocks the screen shows ("9:58"), in drawing order.
std::vector<std::string> shown_clocks(const Game& game) {
  static const std::regex clock("[0-9]{1,2}:[0-5][0-9]");
  std::vector<std::string> out;
  for (const ShownText& t : game.texts())
    if (std::regex_match(std::string(base::trim_ascii(t.text)), clock)) out.push_back(t.text);
  return out;
}

// Whether the local player's first-person gun and hands are drawn.
bool first_person_view_shown(const Game& game) {
  for (auto [e, root, vis] : game.world().query<const viewmodel::ViewModelRoot, const eng::Visibility>())
    if (vis != eng::Visibility::Hidden) return true;
  return false;
}

// The final board after End Game stands over a still match: no first-person
// gun swaying under its rows, and the match clock stopped where it ended.
TEST(PlayEndMatch, TheFinalBoardStandsOverAStillMatch) {
  Game game;
  into_a_match(game);
  if (HasFatalFailure()) return;
  game.frames(300);
  ASSERT_TRUE(first_person_view_shown(game)) << "no first-person view while playing";
  ASSERT_FALSE(shown_clocks(game).empty()) << "no match clock while playing:\n" << game.screen();
  game.press(eng::KeyCode::Escape);
  ASSERT_TRUE(game.click_text("End Game"));
  ASSERT_TRUE(game.click_text("Yes"));
  ASSERT_TRUE(game.frames_until([&] { return game.in_match() && shows_board(game); }, 300)) << game.screen();
  const std::vector<std::string> at_end = shown_clocks(game);
  int live_frames = 0;
  for (int i = 0; i < 180 && game.in_match() && shows_board(game); ++i) {
    game.frame();
    live_frames += first_person_view_shown(game);
    if (shows_board(game)) EXPECT_EQ(shown_clocks(game), at_end) << "the clock runs on under the final board";
    if (HasFailure()) break;
  }
  EXPECT_EQ(live_frames, 0) << "frames of the first-person gun under the final board";
}

}  // namespace
}  // namespace startup::play
