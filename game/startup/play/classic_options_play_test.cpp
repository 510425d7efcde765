// The classic menu style's options pages as a player reads them: the
// description of the row under the pointer stands apart from the rows (no
// row's text under it) and inside the window; the Game page has the Player
// Name row the new style's has, typed in place.
#include "game/startup/play/play_test_support.hpp"

#include <set>

#include "game/ui/frontend/settings_pages.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/record_set.hpp"

namespace startup::play {
namespace {

bool overlaps(const ShownText& a, const ShownText& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(PlayClassicOptions, ARowsDescriptionCoversNoRowAndStaysInTheWindow) {
  Game game;
  use_menu_style(game, true);
  ASSERT_TRUE(game.click_text("Options")) << game.screen();
  for (const char* page : {"GRAPHICS", "Quality...", "Sound", "Game Options"}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(game.click_text(page)) << game.screen();
    game.frames(10);
    // The rows: the texts right of the side column, with the pointer away from them.
    game.point_at({1270, 710});
    game.frames(3);
    std::vector<ShownText> rows;
    std::set<std::string> before;
    for (const ShownText& t : game.texts()) {
      before.insert(t.text);
      if (t.x > 450 && t.w > 0) rows.push_back(t);
    }
    ASSERT_GT(rows.size(), 4u) << game.screen();
    int described = 0;
    for (const ShownText& row : rows) {
      if (row.x > 700) continue;  // a value; its row's name is hovered
      game.point_at({row.x + 5, row.y + row.h / 2});
      game.frames(3);
      for (const ShownText& t : game.texts()) {
        if (before.contains(t.text) || t.w <= 0) continue;
        ++described;
        EXPECT_LE(t.x + t.w, 1280.5f) << "\"" << t.text << "\" runs off the window";
        EXPECT_LE(t.y + t.h, 720.5f) << "\"" << t.text << "\" runs off the window";
        for (const ShownText& r : rows)
          EXPECT_FALSE(overlaps(t, r)) << "\"" << row.text << "\"'s description \"" << t.text << "\" is drawn over \""
                                       << r.text << "\"";
      }
      if (HasFailure()) return;
    }
    EXPECT_GT(described, 0) << "no row shows a description";
  }
}

TEST(PlayClassicOptions, TheGamePageHasAPlayerNameRowTypedInPlace) {
  constexpr std::string_view kName = "Halloran";
  Game game;
  use_menu_style(game, true);
  ASSERT_TRUE(game.click_text("Options")) << game.screen();
  ASSERT_TRUE(game.click_text("Game Options")) << game.screen();
  ASSERT_TRUE(game.click_text("Player Name"));
  game.type(kName);
  game.press(eng::KeyCode::Enter);
  EXPECT_EQ(ui::dvar_get(ui::menu_records(game.world()).core, std::string(ui::frontend::settings::kPlayerNameSetting)), kName);
  EXPECT_TRUE(game.frames_until([&] { return game.shows(kName); }, 30)) << game.screen();
}

}  // namespace
}  // namespace startup::play
