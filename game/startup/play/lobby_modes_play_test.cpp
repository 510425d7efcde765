// Every game mode of the private match's lobby, chosen and played as a
// player does: the Game Type page lists it, the lobby names it once chosen,
// Start Match loads it with its name on the card, the spawn's class is chosen
// and the pause menu names the mode of the match being played (and offers
// Change Team only where there are teams).
#include "game/startup/play/play_test_support.hpp"

namespace startup::play {
namespace {

TEST(PlayLobby, EveryGameModeIsChosenInTheLobbyAndPlayed) {
  const char* const modes[] = {"Team Deathmatch", "Free-for-all", "Domination", "Search and Destroy", "Headquarters",
                               "Sabotage"};
  for (const char* mode : modes) {
    SCOPED_TRACE(mode);
    Game game;
    ASSERT_TRUE(game.click_text("Private Match"));
    ASSERT_TRUE(game.click_text("Game Type"));
    ASSERT_TRUE(game.frames_until([&] { return game.top_menu() == "next_modes"; }, 60)) << game.screen();
    for (const char* listed : modes) EXPECT_TRUE(game.shows(listed)) << listed << " is not offered:\n" << game.screen();
    ASSERT_TRUE(game.click_text(mode));
    // Back in the lobby, whose match settings name the mode.
    ASSERT_TRUE(game.frames_until([&] { return game.top_menu() == "private_match" && game.shows(mode); }, 120))
        << game.screen();
    ASSERT_TRUE(game.click_text("Start Match"));
    // The card names the mode as the match loads, then the class menu opens.
    ASSERT_TRUE(game.frames_until([&] { return game.shows_containing(mode); }, 120)) << game.screen();
    ASSERT_TRUE(game.frames_until([&] { return game.shows("Choose Class"); }, 1200)) << game.screen();
    ASSERT_TRUE(game.click_row("ASSAULT"));
    ASSERT_TRUE(game.frames_until([&] { return game.in_match() && !game.top_menu(); }, 300)) << game.screen();
    game.frames(30);
    game.press(eng::KeyCode::Escape);
    ASSERT_TRUE(game.frames_until([&] { return game.shows("Paused") || game.shows("PAUSED"); }, 60)) << game.screen();
    EXPECT_TRUE(game.shows_containing(mode)) << "the pause menu does not name the mode:\n" << game.screen();
    // Free-for-all has no teams to change to.
    EXPECT_EQ(game.shows("Change Team"), std::string_view(mode) != "Free-for-all") << game.screen();
  }
}

// Without an online server set up, Invite Friends and Find Match say so in a
// player's words (no program switch, no address), on lines that stay in the
// left column, clear of the team panels (canvas x 826 on, window x 551 on).
TEST(PlayLobby, WithoutAnOnlineServerInviteAndFindMatchSaySoInAPlayersWords) {
  Game game;
  const auto told = [&] {
    std::string all;
    for (const ShownText& t : game.texts()) all += t.text + "\n";
    return all.find("Online play isn't available") != std::string::npos;
  };
  const auto check = [&](const char* where) {
    SCOPED_TRACE(where);
    for (const ShownText& t : game.texts()) {
      EXPECT_EQ(t.text.find("TARNWICK_"), std::string::npos) << t.text;
      EXPECT_EQ(t.text.find(":7777"), std::string::npos) << t.text;
    }
    bool in_line = false;
    for (const ShownText& t : game.texts())
      if (t.text.find("Online play") != std::string::npos || t.text.find("against bots") != std::string::npos) {
        in_line = true;
        EXPECT_LT(t.x + t.w, 551.0f) << "\"" << t.text << "\" runs under the panel beside it";
      }
    EXPECT_TRUE(in_line) << game.screen();
  };
  ASSERT_TRUE(game.click_text("Private Match"));
  ASSERT_TRUE(game.click_text("Invite Friends"));
  ASSERT_TRUE(game.frames_until(told, 600)) << game.screen();
  check("Invite Friends");
  for (int i = 0; i < 4 && game.top_menu() != "main_text"; ++i) {
    game.press(eng::KeyCode::Escape);
    game.frames(10);
  }
  ASSERT_TRUE(game.click_text("Server Browser"));
  ASSERT_TRUE(game.click_text("Find Match: Team Deathmatch"));
  ASSERT_TRUE(game.frames_until(told, 600)) << game.screen();
  check("Find Match");
}

}  // namespace
}  // namespace startup::play
