// A name typed into a new profile, as a player makes one: Select Profile,
// New Profile, the name typed into its field and Create. The new profile is
// the one in use; its name shows in the profile list and the header, in the
// private match's lobby as the player's own row, and in the kill feed of the
// match played from there (the player's frag cooked in hand until it goes
// off), where no "You" or "Player" stands in for it.
#include "game/startup/play/play_test_support.hpp"

#include "game/combat/dead.hpp"
#include "game/movement/local_player.hpp"

namespace startup::play {
namespace {

bool local_player_dead(const Game& game) {
  for (auto [e, local] : game.world().query<const movement::LocalPlayer>())
    return game.world().has<movement::Dead>(e);
  return false;
}

TEST(PlayProfileName, ANameTypedIntoANewProfileShowsInTheLobbyAndTheKillFeed) {
  constexpr std::string_view kName = "Corvin";
  Game game;
  ASSERT_TRUE(game.click_text("Select Profile"));
  ASSERT_TRUE(game.click_text("New Profile"));
  ASSERT_TRUE(game.frames_until([&] { return game.top_menu() == "profile_create_popmenu"; }, 60))
      << "New Profile opened nothing:\n" << game.screen();
  ASSERT_TRUE(game.click_text("Player Name"));
  game.type(kName);
  ASSERT_TRUE(game.click_text("Create"));
  // The new profile is listed and in use, under its name.
  ASSERT_TRUE(game.frames_until([&] { return game.shows(kName) && game.shows("In use"); }, 60)) << game.screen();
  EXPECT_TRUE(game.shows("Player")) << "the default profile stays listed:\n" << game.screen();
  game.press(eng::KeyCode::Escape);

  // The lobby's own row.
  ASSERT_TRUE(game.click_text("Private Match"));
  ASSERT_TRUE(game.frames_until([&] { return game.top_menu() == "private_match"; }, 60)) << game.screen();
  const std::optional<ShownText> you = game.text("YOU");
  ASSERT_TRUE(you) << game.screen();
  const std::optional<ShownText> own = game.text(kName);
  ASSERT_TRUE(own) << "the lobby does not name the player:\n" << game.screen();
  EXPECT_NEAR(own->y, you->y, 8) << "the name is not on the player's own row:\n" << game.screen();

  // The kill feed of a match: the frag held past its fuse.
  ASSERT_TRUE(game.click_text("Start Match"));
  ASSERT_TRUE(game.frames_until([&] { return game.shows("Choose Class"); }, 1200)) << game.screen();
  ASSERT_TRUE(game.click_text("ASSAULT"));
  ASSERT_TRUE(game.frames_until([&] { return game.in_match() && !game.top_menu(); }, 300)) << game.screen();
  game.frames(260);  // past the spawn's protection
  ASSERT_FALSE(game.shows(kName)) << "the name shows before any kill:\n" << game.screen();
  game.key_down(eng::KeyCode::KeyG);
  const bool died = game.frames_until([&] { return local_player_dead(game); }, 400);
  game.key_up(eng::KeyCode::KeyG);
  ASSERT_TRUE(died) << "the frag held in hand never went off:\n" << game.screen();
  ASSERT_TRUE(game.frames_until([&] { return game.shows(kName); }, 30))
      << "the kill feed does not name the player:\n" << game.screen();
  EXPECT_FALSE(game.shows("You")) << game.screen();
  EXPECT_FALSE(game.shows("Player")) << game.screen();
}

}  // namespace
}  // namespace startup::play
