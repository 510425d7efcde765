// The settings as a player changes them: the home screen's Options opens the
// graphics page and Controls the look page, each a page of the settings'
// own rows with the other pages beside them; a graphics setting stepped with
// the arrow keys and a key bound by pressing it are shown at once, kept
// through a restart on the same per-user folder and applied in the match
// after it (the view's width, the new key walking the player forward). A
// key already bound elsewhere moves to its new action, the page says so, and
// the other action's row reads "Unbound".
#include "drelk/generic/menu.hpp"
#include "game/startup/play/play_test_support.hpp"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/render/render_plugin.hpp"
#include "game/movement/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"

namespace startup::play {
namespace {

void wait_for(Game& game, std::string_view text, int budget = 120) {
  ASSERT_TRUE(game.frames_until([&] { return game.shows(text); }, budget))
      << "no \"" << text << "\"; the screen shows:\n" << game.screen();
}

// The value shown on a settings row: the text drawn on the row's line to the right of its label.
std::optional<std::string> row_value(const Game& game, std::string_view label) {
  const auto row = game.text(label);
  if (!row) return std::nullopt;
  std::optional<ShownText> best;
  for (const ShownText& t : game.texts())
    if (std::fabs(t.y - row->y) < 4 && t.x > row->x + row->w + 40 && (!best || t.x < best->x)) best = t;
  if (!best) return std::nullopt;
  return best->text;
}

void back_home(Game& game) {
  for (int i = 0; i < 6 && game.top_menu() != "main_text"; ++i) {
    game.press(eng::KeyCode::Escape);
    game.frames(10);
  }
  ASSERT_EQ(game.top_menu(), "main_text") << game.screen();
}

std::optional<glm::vec3> local_position(const Game& game) {
  for (auto [e, tf] : game.world().query<const eng::Transform>(eng::With<movement::LocalPlayer>{})) return tf.translation;
  return std::nullopt;
}
std::optional<float> main_camera_fov_degrees(const Game& game) {
  for (auto [e, proj] : game.world().query<const eng::PerspectiveProjection>(eng::With<player::MainCamera>{}))
    return proj.fov_y * 57.29578f;
  return std::nullopt;
}

TEST(PlaySettings, AGraphicsSettingAndAKeyAreKeptThroughARestartAndApplied) {
  ::testing::ScratchDir folder("tarnwick_play_settings");
  {
    Game game({.user_folder = folder.path()});
    ASSERT_TRUE(game.click_text("Options"));
    wait_for(game, "Field of View");
    EXPECT_TRUE(game.shows("Quality Preset") && game.shows("Resolution")) << game.screen();
    EXPECT_EQ(row_value(game, "Field of View"), "65");
    ASSERT_TRUE(game.click_text("Field of View"));
    for (int i = 0; i < 5; ++i) game.press(eng::KeyCode::ArrowRight);
    ASSERT_TRUE(game.frames_until([&] { return row_value(game, "Field of View") == "70"; }, 30)) << game.screen();
    // Every page is a click away beside it: quality, sound, game options and the controls' pages.
    struct PageRow {
      const char* page;
      const char* row;
    };
    for (const PageRow& p : {PageRow{"Quality", "Sun Shadows"}, PageRow{"Sound", "Master Volume"},
                             PageRow{"Game Options", "Hit Markers"}, PageRow{"Interact", "Night Vision"},
                             PageRow{"Controller", "Look Sensitivity"}}) {
      ASSERT_TRUE(game.click_text(p.page)) << p.page << "\n" << game.screen();
      wait_for(game, p.row);
    }
    back_home(game);

    ASSERT_TRUE(game.click_text("Controls"));
    wait_for(game, "Mouse Sensitivity");
    ASSERT_TRUE(game.click_text("Move"));
    wait_for(game, "Forward");
    EXPECT_EQ(row_value(game, "Forward"), "W");
    ASSERT_TRUE(game.click_text("Forward"));
    game.frames(3);
    game.press(eng::KeyCode::KeyI);
    ASSERT_TRUE(game.frames_until([&] { return row_value(game, "Forward") == "W or I"; }, 30)) << game.screen();
    EXPECT_TRUE(game.shows_containing("I moved from Inspect Weapon to Forward. Inspect Weapon is now unbound."))
        << game.screen();
    // I was Inspect Weapon's key: the Combat page shows that action without one.
    ASSERT_TRUE(game.click_text("Combat"));
    wait_for(game, "Inspect Weapon");
    EXPECT_EQ(row_value(game, "Inspect Weapon"), "Unbound") << game.screen();
    back_home(game);
  }
  Game game({.user_folder = folder.path()});
  ASSERT_TRUE(game.click_text("Options"));
  wait_for(game, "Field of View");
  EXPECT_EQ(row_value(game, "Field of View"), "70") << game.screen();
  back_home(game);
  ASSERT_TRUE(game.click_text("Controls"));
  ASSERT_TRUE(game.click_text("Move"));
  wait_for(game, "Forward");
  EXPECT_EQ(row_value(game, "Forward"), "W or I") << game.screen();
  back_home(game);

  // In a match: the view is 70 degrees wide and I walks the player forward.
  ASSERT_TRUE(game.click_text("Private Match"));
  ASSERT_TRUE(game.click_text("Start Match"));
  ASSERT_TRUE(game.frames_until([&] { return game.shows("Choose Class"); }, 1200)) << game.screen();
  ASSERT_TRUE(game.click_row("ASSAULT"));
  ASSERT_TRUE(game.frames_until([&] { return game.in_match() && !game.top_menu() && local_position(game); }, 300));
  game.frames(30);
  const auto fov = main_camera_fov_degrees(game);
  ASSERT_TRUE(fov);
  EXPECT_NEAR(*fov, 70.0f, 0.5f);
  const glm::vec3 from = *local_position(game);
  game.key_down(eng::KeyCode::KeyI);
  game.frames(60);
  game.key_up(eng::KeyCode::KeyI);
  game.frame();
  const glm::vec3 to = *local_position(game);
  EXPECT_GT(glm::length(glm::vec2(to.x - from.x, to.z - from.z)), 1.0f) << "I did not walk the player";
}

// A choice row's arrows: a click on "<" steps the value back, on ">" on
// (the pages' canvas is the window scaled from 1920 x 1080; the arrows stand
// at canvas x 1408 and 1786).
TEST(PlaySettings, AClickOnAChoicesBackArrowStepsItBack) {
  Game game;
  ASSERT_TRUE(game.click_text("Options"));
  ASSERT_TRUE(game.click_text("Game Options"));
  wait_for(game, "Sniper Scope");
  EXPECT_EQ(row_value(game, "Sniper Scope"), "3D") << game.screen();
  const float k = 1280.0f / 1920.0f;
  const auto click_arrow = [&](float canvas_x) {
    const auto row = game.text("Sniper Scope");
    ASSERT_TRUE(row);
    game.click_at({canvas_x * k, row->y + row->h / 2});
    game.frames(2);
  };
  click_arrow(1408);
  EXPECT_EQ(row_value(game, "Sniper Scope"), "Lens") << "the back arrow did not step back";
  click_arrow(1408);
  EXPECT_EQ(row_value(game, "Sniper Scope"), "Classic");
  click_arrow(1786);
  EXPECT_EQ(row_value(game, "Sniper Scope"), "Lens") << "the forward arrow did not step on";
}

// The classic menu style's settings pages: each row names its setting with
// its value beside it (a toggle reads On or Off), and however many pages were
// visited, Escape goes back to the options' own menu and then home.
TEST(PlaySettings, ClassicPagesNameTheirRowsAndEscapeGoesStraightHome) {
  Game game;
  game.frame();
  auto menus = ui::menu_records_mut(game.world());
  ui::dvar_set(menus.core, menus.stats, "ui_menustyle", "classic");
  ASSERT_TRUE(game.click_text("Options")) << game.screen();
  ASSERT_TRUE(game.click_text("GRAPHICS")) << game.screen();
  wait_for(game, "Field of View");
  EXPECT_EQ(row_value(game, "Field of View"), "65") << game.screen();
  ASSERT_TRUE(game.click_text("Sound")) << game.screen();
  wait_for(game, "Mute When Unfocused");
  EXPECT_EQ(row_value(game, "Mute When Unfocused"), "Off") << game.screen();
  EXPECT_EQ(row_value(game, "Hit Marker Sound"), "On") << game.screen();
  ASSERT_TRUE(game.click_text("Game Options")) << game.screen();
  wait_for(game, "Hit Markers");
  EXPECT_EQ(row_value(game, "Hit Markers"), "On") << game.screen();
  EXPECT_FALSE(game.shows_containing("MENU_")) << game.screen();
  ASSERT_TRUE(game.click_text("Quality...")) << game.screen();
  wait_for(game, "Sun Shadows");
  int presses = 0;
  for (; presses < 8 && game.top_menu() != "main_text"; ++presses) {
    game.press(eng::KeyCode::Escape);
    game.frames(10);
  }
  EXPECT_EQ(game.top_menu(), "main_text") << game.screen();
  EXPECT_EQ(presses, 2) << "Escape walked back through the pages visited";
}

std::optional<glm::uvec2> window_size(const Game& game) {
  for (auto [e, w] : game.world().query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) return w.size;
  return std::nullopt;
}

// The window opens at 1280 x 720; the graphics page's Resolution gives it the
// size a player picks, at once and again after a restart.
TEST(PlaySettings, TheResolutionPickedSizesTheWindowAndIsKept) {
  ::testing::ScratchDir folder("tarnwick_play_resolution");
  {
    Game game({.user_folder = folder.path()});
    ASSERT_TRUE(game.click_text("Options"));
    wait_for(game, "Resolution");
    EXPECT_EQ(row_value(game, "Resolution"), "Desktop") << game.screen();
    EXPECT_EQ(window_size(game), glm::uvec2(1280, 720));
    ASSERT_TRUE(game.click_text("Resolution"));
    ASSERT_TRUE(game.frames_until(
        [&] {
          if (row_value(game, "Resolution") == "1920x1080") return true;
          // The window takes each size as it is stepped to: the row moves under the cursor.
          game.point_at_text("Resolution");
          game.press(eng::KeyCode::ArrowRight);
          return false;
        },
        60))
        << game.screen();
    EXPECT_TRUE(game.frames_until([&] { return window_size(game) == glm::uvec2(1920, 1080); }, 10))
        << "the window did not take the resolution picked";
    back_home(game);
  }
  Game game({.user_folder = folder.path()});
  EXPECT_TRUE(game.frames_until([&] { return window_size(game) == glm::uvec2(1920, 1080); }, 30))
      << "the resolution picked was not kept";
  ASSERT_TRUE(game.click_text("Options"));
  wait_for(game, "Resolution");
  EXPECT_EQ(row_value(game, "Resolution"), "1920x1080") << game.screen();
}

}  // namespace
}  // namespace startup::play
