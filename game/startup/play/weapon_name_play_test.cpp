// The weapon's name on the HUD as a player meets it: a class given outside
// the menus (the stock class a networked guest stands with until its own
// class is known, the host's stand-in class) names its guns by their
// weapons' raw names, and the HUD still shows each weapon by its display
// name, from the first frame it is in hand.
#include "game/startup/play/play_test_support.hpp"

#include "game/loadout/loadout.hpp"
#include "game/movement/local_player.hpp"

namespace startup::play {
namespace {

std::optional<eng::Entity> local_player(const Game& game) {
  for (auto [e, local] : game.world().query<const movement::LocalPlayer>()) return e;
  return std::nullopt;
}

TEST(PlayWeaponName, AClassGivenOutsideTheMenusShowsItsWeaponsDisplayName) {
  Game game;
  ASSERT_TRUE(game.click_text("Private Match"));
  ASSERT_TRUE(game.click_text("Start Match"));
  ASSERT_TRUE(game.frames_until([&] { return game.shows("Choose Class"); }, 1200)) << game.screen();
  ASSERT_TRUE(game.click_row("ASSAULT"));
  ASSERT_TRUE(game.frames_until([&] { return game.in_match() && !game.top_menu(); }, 300)) << game.screen();
  game.frames(30);
  const auto me = local_player(game);
  ASSERT_TRUE(me);
  // The stock class, as the guest's game gives it to a soldier with no class yet.
  ASSERT_TRUE(loadout::issue_loadout(game.world(), *me, loadout::stock_class()));
  int raw_frames = 0;
  bool shown = false;
  for (int i = 0; i < 60 && !shown; ++i) {
    game.frame();
    raw_frames += game.shows("AK47");
    shown = game.shows("AK-47");
  }
  EXPECT_TRUE(shown) << "the AK-47 is not named:\n" << game.screen();
  EXPECT_EQ(raw_frames, 0) << "frames naming the gun by its raw name";
}

}  // namespace
}  // namespace startup::play
