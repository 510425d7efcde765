// The headquarters hub as a player enters and uses it: the home screen's
// Headquarters tile loads the hub, whose card names the hub and no team
// game's score line; the player lands on the hub's floor and stands; walking
// forward from the hub's spawn brings the Character station's prompt, and F
// opens its character choice; Escape opens the hub's pause menu, whose rows
// stand one under the other and name no team or match map.
#include <cmath>

#include "engine/core/transform.hpp"
#include "game/hq/hub.hpp"
#include "game/player/main_camera.hpp"
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include "game/startup/play/play_test_support.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"

namespace startup::play {
namespace {

std::optional<glm::vec3> player_position(Game& game) {
  const auto e = hq::single_local_player(game.world());
  if (!e) return std::nullopt;
  const auto* t = game.world().get<eng::GlobalTransform>(*e);
  if (!t) return std::nullopt;
  return t->translation();
}

// In either menu style: the new one, and the classic one a player has chosen.
class PlayHub : public ::testing::TestWithParam<bool> {};

TEST_P(PlayHub, TheHomeTileLoadsTheHubWhosePlayerStandsUsesAStationAndPauses) {
  Game game;
  use_menu_style(game, GetParam());
  ASSERT_TRUE(game.click_text("Headquarters"));
  // The load, watched frame by frame: its card names the hub and shows no
  // team game's mode or score line.
  bool named = false, score_line = false, team_mode = false;
  ASSERT_TRUE(game.frames_until(
      [&] {
        const bool card = game.shows_containing("Loading  ") || game.shows("Ready");
        named = named || (card && game.shows("Headquarters"));
        score_line = score_line || game.shows_containing(" to win");
        team_mode = team_mode || game.shows_containing("Team Deathmatch");
        return game.in_match() && player_position(game) && !game.shows_containing("Loading ");
      },
      2400))
      << game.screen();
  // (The classic style's loading screen is the level's picture alone, with no texts.)
  if (!GetParam()) EXPECT_TRUE(named) << "the loading card never named the hub";
  EXPECT_FALSE(score_line) << "the hub's card showed a score line";
  EXPECT_FALSE(team_mode) << "the hub's card named a team game";

  // The player lands on the floor and stands there (not falling).
  game.frames(90);
  const glm::vec3 landed = *player_position(game);
  game.frames(60);
  const glm::vec3 later = *player_position(game);
  EXPECT_LT(std::fabs(later.y - landed.y), 0.01f) << "still falling: " << landed.y << " then " << later.y;
  EXPECT_GT(later.y, -1.0f) << "below the hub's floor";

  // Forward from the spawn (it faces the Character station) until its prompt shows.
  game.key_down(eng::KeyCode::KeyW);
  const bool prompted = game.frames_until([&] { return game.shows_containing("to choose your character"); }, 900);
  game.key_up(eng::KeyCode::KeyW);
  game.frame();
  ASSERT_TRUE(prompted) << "no station's prompt on the way; the player stands at " << player_position(game)->x << ", "
                        << player_position(game)->z << "\n"
                        << game.screen();
  // Still on the floor, and standing once stopped.
  game.frames(30);
  const glm::vec3 stopped = *player_position(game);
  game.frames(30);
  EXPECT_GT(stopped.y, -1.0f) << "walked off the floor";
  EXPECT_LT(std::fabs(player_position(game)->y - stopped.y), 0.01f) << "falling after the walk";
  // F uses it: the character choice opens.
  game.press(eng::KeyCode::KeyF);
  ASSERT_TRUE(game.frames_until([&] { return game.menu_open("supply_character") || game.menu_open("next_character"); }, 60))
      << "F at the Character station opened " << game.top_menu().value_or("nothing") << "\n"
      << game.screen();
  // Closed again, the world is back; Escape opens the hub's pause menu.
  for (int i = 0; i < 4 && game.top_menu(); ++i) game.press(eng::KeyCode::Escape);
  ASSERT_FALSE(game.top_menu()) << game.screen();
  game.frames(10);
  game.press(eng::KeyCode::Escape);
  ASSERT_TRUE(game.frames_until([&] { return game.shows("Leave Headquarters"); }, 60)) << game.screen();
  EXPECT_TRUE(game.menu_open("hq_pause") || game.top_menu()->ends_with("hq_pause")) << *game.top_menu();
  for (const char* row : {"Create a Class", "Supply Drops"}) EXPECT_TRUE(game.shows(row)) << row << "\n" << game.screen();
  for (const char* other : {"Choose Class", "Change Team", "Your team", "Marines", "Team Deathmatch"})
    EXPECT_FALSE(game.shows(other)) << other << " in the hub's pause menu:\n" << game.screen();
  // One menu's rows: no two of them on the same line.
  std::vector<ShownText> rows;
  for (const char* row : {"Resume Game", "Create a Class", "Supply Drops", "Options", "Controls", "End Game",
                          "Leave Headquarters"})
    if (auto t = game.text(row)) rows.push_back(*t);
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j)
      EXPECT_GT(std::fabs(rows[i].y - rows[j].y), 0.5f * std::max(rows[i].h, rows[j].h))
          << "\"" << rows[i].text << "\" is drawn over \"" << rows[j].text << "\"\n"
          << game.screen();
}

INSTANTIATE_TEST_SUITE_P(Styles, PlayHub, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Classic" : "New"; });

}  // namespace
}  // namespace startup::play

namespace startup::play {
namespace {

// A station's prompt answered by one F, in either style, pressed as a
// player presses it or tapped within one slow frame: the first press opens
// the station, with the view kept as it was (no turn, no other camera).
TEST_P(PlayHub, OneFAtAStationsPromptOpensIt) {
  Game game;
  use_menu_style(game, GetParam());
  enter_the_hub(game);
  if (HasFatalFailure()) return;
  game.frames(90);
  for (const bool tapped : {false, true}) {
    SCOPED_TRACE(tapped ? "tapped" : "pressed");
    game.key_down(eng::KeyCode::KeyW);
    const bool prompted = game.frames_until([&] { return game.shows_containing("to choose your character"); }, 900);
    game.key_up(eng::KeyCode::KeyW);
    game.frame();
    ASSERT_TRUE(prompted) << game.screen();
    ASSERT_TRUE(game.shows_containing("to choose your character")) << "the prompt went as the player stopped";
    const auto camera = [&]() -> std::optional<eng::Transform> {
      for (auto [e, tf] : game.world().query<const eng::Transform>(eng::With<player::MainCamera>{})) return tf;
      return std::nullopt;
    };
    // The player comes to a stop first, the view with him.
    std::optional<eng::Transform> last = camera();
    for (int i = 0; i < 60; ++i) {
      game.frame();
      const auto now = camera();
      if (now && last && glm::distance(now->translation, last->translation) < 1e-4f) break;
      last = now;
    }
    ASSERT_TRUE(game.shows_containing("to choose your character")) << "the prompt went as the player stopped";
    const auto before = camera();
    if (tapped) game.tap(eng::KeyCode::KeyF);
    else game.press(eng::KeyCode::KeyF);
    EXPECT_TRUE(game.frames_until([&] { return game.menu_open("supply_character") || game.menu_open("next_character"); }, 30))
        << "one F at the prompt opened " << game.top_menu().value_or("nothing") << "\n"
        << game.screen();
    if (const auto after = camera(); before && after) {
      EXPECT_LT(glm::distance(before->translation, after->translation), 0.05f) << "the view moved at the F";
      EXPECT_GT(std::fabs(glm::dot(before->rotation, after->rotation)), 0.999f) << "the view turned at the F";
    }
    for (int i = 0; i < 4 && game.top_menu(); ++i) game.press(eng::KeyCode::Escape);
    ASSERT_FALSE(game.top_menu()) << game.screen();
    // Back a little, for the second way.
    game.key_down(eng::KeyCode::KeyS);
    game.frames(40);
    game.key_up(eng::KeyCode::KeyS);
    game.frames(10);
  }
}

}  // namespace
}  // namespace startup::play
