// The play harness itself: a player's start opens the home screen, whose
// rows are found by the texts they show and clicked where they stand; keys
// reach the menus; the per-user folder is the test's own.
#include "game/startup/play/play_test_support.hpp"

#include "base/paths.hpp"

namespace startup::play {
namespace {

TEST(Play, AClickOnAShownTextOpensWhatItNames) {
  Game game;
  ASSERT_TRUE(game.frames_until([&] { return game.shows("Create a Class"); }, 120)) << game.screen();
  EXPECT_EQ(game.top_menu(), "main_text");
  EXPECT_FALSE(game.in_match());
  const auto row = game.text("Create a Class");
  ASSERT_TRUE(row);
  EXPECT_GT(row->w, 20.0f);
  EXPECT_GT(row->h, 5.0f);
  ASSERT_TRUE(game.click_text("Create a Class"));
  EXPECT_TRUE(game.frames_until([&] { return game.top_menu() == "pc_cac_popup"; }, 60)) << game.screen();
  // Escape, as a key pressed and let go, goes back to the home screen.
  game.press(eng::KeyCode::Escape);
  EXPECT_TRUE(game.frames_until([&] { return game.top_menu() == "main_text"; }, 60)) << game.screen();
}

TEST(Play, TheGameKeepsItsFilesInTheTestsPerUserFolder) {
  ::testing::ScratchDir folder("tarnwick_play_user");
  Game game({.user_folder = folder.path()});
  const auto dir = base::user_data_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, folder.path() / "tarnwick");
  for (const auto& [name, value] : base::env_all()) EXPECT_FALSE(name.starts_with("TARNWICK_")) << name;
}

}  // namespace
}  // namespace startup::play
