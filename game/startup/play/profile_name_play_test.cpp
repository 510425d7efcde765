// The player's name as a player sets it: typed into a new profile (Select
// Profile, New Profile, the name typed into its field and Create), saved on
// the combat record's Identity page, or typed into the Options' Player Name
// row. The name shows in the private match's lobby as the player's own row,
// on the scoreboard, and in the kill feed of the match played from there
// (the player's frag cooked in hand until it goes off), where no "You" or
// "Player" stands in for it.
#include "game/startup/play/play_test_support.hpp"

#include "game/combat/dead.hpp"
#include "game/movement/local_player.hpp"
#include "game/ui/profiles/profiles.hpp"

namespace startup::play {
namespace {

bool local_player_dead(const Game& game) {
  for (auto [e, local] : game.world().query<const movement::LocalPlayer>())
    return game.world().has<movement::Dead>(e);
  return false;
}

// The name in the private match's lobby as the player's own row, then in the
// kill feed of the match played from there (the frag held past its fuse).
void name_shows_in_the_lobby_and_the_kill_feed(Game& game, std::string_view name) {
  // Back home from the page the name was set on.
  game.press(eng::KeyCode::Escape);
  ASSERT_TRUE(game.frames_until([&] { return game.shows("Private Match"); }, 60)) << game.screen();
  ASSERT_TRUE(game.click_text("Private Match"));
  ASSERT_TRUE(game.frames_until([&] { return game.top_menu() == "private_match"; }, 60)) << game.screen();
  const std::optional<ShownText> you = game.text("YOU");
  ASSERT_TRUE(you) << game.screen();
  const std::optional<ShownText> own = game.text(name);
  ASSERT_TRUE(own) << "the lobby does not name the player:\n" << game.screen();
  EXPECT_NEAR(own->y, you->y, 8) << "the name is not on the player's own row:\n" << game.screen();

  ASSERT_TRUE(game.click_text("Start Match"));
  ASSERT_TRUE(game.frames_until([&] { return game.shows("Choose Class"); }, 1200)) << game.screen();
  ASSERT_TRUE(game.click_row("ASSAULT"));
  ASSERT_TRUE(game.frames_until([&] { return game.in_match() && !game.top_menu(); }, 300)) << game.screen();
  game.frames(260);  // past the spawn's protection
  ASSERT_FALSE(game.shows(name)) << "the name shows before any kill:\n" << game.screen();
  // The scoreboard, while its key is held, lists the player by name.
  game.key_down(eng::KeyCode::Tab);
  EXPECT_TRUE(game.frames_until([&] { return game.shows("KILLS") && game.shows(name); }, 30))
      << "the scoreboard does not name the player:\n" << game.screen();
  game.key_up(eng::KeyCode::Tab);
  ASSERT_TRUE(game.frames_until([&] { return !game.shows(name); }, 30)) << game.screen();
  game.key_down(eng::KeyCode::KeyG);
  const bool died = game.frames_until([&] { return local_player_dead(game); }, 400);
  game.key_up(eng::KeyCode::KeyG);
  ASSERT_TRUE(died) << "the frag held in hand never went off:\n" << game.screen();
  ASSERT_TRUE(game.frames_until([&] { return game.shows(name); }, 30))
      << "the kill feed does not name the player:\n" << game.screen();
  EXPECT_FALSE(game.shows("You")) << game.screen();
  EXPECT_FALSE(game.shows("Player")) << game.screen();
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
  name_shows_in_the_lobby_and_the_kill_feed(game, kName);
}

// A new profile's name typed as soon as the place that asks for it opens,
// with no click into its field first: New Profile's popup (Enter creates the
// profile), or in the classic style the profile page's own name field.
TEST(PlayProfileName, ANewProfilesNameCanBeTypedAsSoonAsItsFieldShows) {
  for (const bool classic : {false, true}) {
    SCOPED_TRACE(classic ? "classic style" : "new style");
    const std::string name = classic ? "Ashford" : "Belwick";
    Game game;
    use_menu_style(game, classic);
    ASSERT_TRUE(game.click_text("Select Profile"));
    const std::string asks = classic ? "player_profile" : "profile_create_popmenu";
    if (!classic) ASSERT_TRUE(game.click_text("New Profile"));
    ASSERT_TRUE(game.frames_until([&] { return game.top_menu() == asks; }, 60))
        << asks << " is not open:\n" << game.screen();
    game.type(name);
    EXPECT_TRUE(game.frames_until([&] { return game.shows_containing(name); }, 10))
        << "the name typed went nowhere:\n" << game.screen();
    if (classic) {
      ASSERT_TRUE(game.click_text("Create Profile"));
    } else {
      game.press(eng::KeyCode::Enter);
      EXPECT_TRUE(game.frames_until([&] { return game.top_menu() != asks; }, 30)) << game.screen();
      EXPECT_TRUE(game.frames_until([&] { return game.shows(name) && game.shows("In use"); }, 60)) << game.screen();
    }
    // The profile's folder holds its stats.
    const auto stats = ui::profiles::profile_stats_path(base::to_ascii_lower(name));
    ASSERT_TRUE(stats);
    EXPECT_TRUE(game.frames_until([&] { return std::filesystem::exists(*stats); }, 30)) << "no " << *stats;
  }
}

// The profile in use renamed on the combat record's Identity page.
TEST(PlayProfileName, ANameSavedOnTheIdentityPageShowsInTheLobbyAndTheKillFeed) {
  constexpr std::string_view kName = "Wrenna";
  Game game;
  ASSERT_TRUE(game.click_text("Combat Record"));
  ASSERT_TRUE(game.click_text("Identity"));
  ASSERT_TRUE(game.frames_until([&] { return game.shows("NAME"); }, 60)) << game.screen();
  // The name field: the "Player" under the NAME caption.
  const std::optional<ShownText> caption = game.text("NAME");
  std::optional<ShownText> field;
  for (const ShownText& t : game.texts())
    if (t.text == "Player" && t.y > caption->y && t.y < caption->y + 60) field = t;
  ASSERT_TRUE(field) << game.screen();
  game.click_at({field->x + field->w / 2, field->y + field->h / 2});
  for (int i = 0; i < 6; ++i) game.press(eng::KeyCode::Backspace);
  game.type(kName);
  ASSERT_TRUE(game.click_text("Save Name & Clan Tag"));
  ASSERT_TRUE(game.frames_until([&] { return game.shows(kName); }, 60)) << game.screen();
  name_shows_in_the_lobby_and_the_kill_feed(game, kName);
}

// The Player Name row of the Options' Game page, typed in place.
TEST(PlayProfileName, ANameTypedIntoTheOptionsPlayerNameRowShowsInTheLobbyAndTheKillFeed) {
  constexpr std::string_view kName = "Halloran";
  Game game;
  ASSERT_TRUE(game.click_text("Options"));
  ASSERT_TRUE(game.click_text("Game Options"));
  ASSERT_TRUE(game.click_text("Player Name"));
  game.type(kName);
  game.press(eng::KeyCode::Enter);
  ASSERT_TRUE(game.frames_until([&] { return game.shows(kName); }, 60)) << game.screen();
  name_shows_in_the_lobby_and_the_kill_feed(game, kName);
}

}  // namespace
}  // namespace startup::play
