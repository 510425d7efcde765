// Create a Class played from the home screen: the five custom classes, a
// class's primary weapon, special grenade and name chosen, the class offered
// by the class menu of a match started from the private match and worn
// there, and still there after a restart on the same per-user folder.
#include "game/startup/play/play_test_support.hpp"

#include "game/grenades/grenades.hpp"
#include "game/movement/local_player.hpp"
#include "game/weapons/state.hpp"

namespace startup::play {
namespace {

// Waits for `label`, clicks it, and waits for `then` to show.
void choose(Game& game, std::string_view label, std::string_view then) {
  ASSERT_TRUE(game.click_text(label));
  ASSERT_TRUE(game.frames_until([&] { return game.shows(then); }, 120))
      << "after \"" << label << "\" no \"" << then << "\"; the screen shows:\n"
      << game.screen();
}

// Escape until the home screen is on top.
void back_home(Game& game) {
  for (int i = 0; i < 6 && game.top_menu() != "main_text"; ++i) {
    game.press(eng::KeyCode::Escape);
    game.frames(10);
  }
  ASSERT_EQ(game.top_menu(), "main_text") << game.screen();
}

// The local pawn's gun in hand and its special grenade's kind, once it has its class.
std::optional<std::pair<std::string, std::uint8_t>> local_loadout(const Game& game) {
  for (auto [e, ws, g] :
       game.world().query<const weapons::WeaponState, const grenades::Grenades>(eng::With<movement::LocalPlayer>{}))
    if (ws.stats) return std::pair{ws.stats->name, g.special_kind};
  return std::nullopt;
}

// The class panel's title: the class it describes, drawn right of the list.
std::optional<std::string> panel_class(const Game& game) {
  for (const ShownText& t : game.texts())
    if (t.text.starts_with("CUSTOM CLASS ") && t.x > 500) return t.text;
  return std::nullopt;
}

// Create a Class opened by a click, the pointer left where the home screen's
// row was, over one of its classes: from its first frame the panel describes
// the class under the pointer, and never another for a frame.
TEST(PlayCreateAClass, TheFirstFrameShowsTheClassThePointerIsOn) {
  Game game;
  std::optional<ShownText> row;
  ASSERT_TRUE(game.frames_until([&] { return (row = game.text("Create a Class")).has_value(); }, 300)) << game.screen();
  game.frames(20);
  game.point_at({row->x + row->w / 2, row->y + row->h / 2});
  game.frame();
  game.button_down();
  ASSERT_TRUE(game.frames_until([&] { return game.shows("Custom Class 5"); }, 3)) << game.screen();
  const std::optional<std::string> first = panel_class(game);
  ASSERT_TRUE(first) << "the first frame shows no class:\n" << game.screen();
  game.button_up();
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    game.frame();
    EXPECT_EQ(panel_class(game), first) << game.screen();
  }
  // The class under the pointer.
  const std::optional<ShownText> under = [&]() -> std::optional<ShownText> {
    for (const ShownText& t : game.texts())
      if (t.text.starts_with("Custom Class ") && t.x < 500 && std::abs(t.y + t.h / 2 - (row->y + row->h / 2)) < t.h)
        return t;
    return std::nullopt;
  }();
  ASSERT_TRUE(under) << "no class under the pointer:\n" << game.screen();
  EXPECT_EQ(first, base::to_ascii_upper(under->text)) << game.screen();
}

TEST(PlayCreateAClass, AClassMadeInTheMenusIsOfferedInAMatchAndKept) {
  ::testing::ScratchDir folder("tarnwick_play_cac");
  {
    Game game({.user_folder = folder.path()});
    choose(game, "Create a Class", "Custom Class 5");
    for (const char* slot : {"Custom Class 1", "Custom Class 2", "Custom Class 3", "Custom Class 4"})
      EXPECT_TRUE(game.shows(slot)) << slot << " is not offered; the screen shows:\n" << game.screen();
    // The second class starts as the second default class: an AK-47 and a stun grenade.
    choose(game, "Custom Class 2", "Primary");
    EXPECT_TRUE(game.shows("AK-47")) << game.screen();
    EXPECT_TRUE(game.shows("Stun Grenade")) << game.screen();
    choose(game, "Primary", "Sniper Rifles");
    choose(game, "Sniper Rifles", "Sample Sniper");
    ASSERT_TRUE(game.click_text("Sample Sniper"));
    ASSERT_TRUE(game.frames_until([&] { return game.top_menu() == "menu_cac_specops" && game.shows("Sample Sniper"); }, 120))
        << "the pick is not shown in the class; the screen shows:\n" << game.screen();
    choose(game, "Special Grenade", "Smoke Grenade");
    ASSERT_TRUE(game.click_text("Smoke Grenade"));
    ASSERT_TRUE(game.frames_until([&] { return game.top_menu() == "menu_cac_specops"; }, 120)) << game.screen();
    EXPECT_TRUE(game.shows("Smoke Grenade")) << game.screen();
    // The name: the field shows the class's name in words and takes the
    // keys as the dialog opens; Enter keeps the name typed and closes it.
    choose(game, "Rename", "Rename Class");
    const auto field = game.text_containing("Custom Class 2"), ok = game.text("OK");
    ASSERT_TRUE(field && ok) << game.screen();
    EXPECT_LT(field->y, ok->y) << "OK stands above the name it confirms";
    for (int i = 0; i < 16; ++i) game.press(eng::KeyCode::Backspace);
    game.type("Ranger");
    game.press(eng::KeyCode::Enter);
    ASSERT_TRUE(game.frames_until([&] { return game.top_menu() == "menu_cac_specops"; }, 30))
        << "Enter left the dialog open:\n" << game.screen();
    ASSERT_TRUE(game.frames_until([&] { return game.shows("RANGER"); }, 120)) << game.screen();
    back_home(game);

    // A match from the private match: the class menu offers the class by its name.
    choose(game, "Private Match", "Start Match");
    ASSERT_TRUE(game.click_text("Start Match"));
    ASSERT_TRUE(game.frames_until([&] { return game.shows("Choose Class"); }, 1200)) << game.screen();
    EXPECT_TRUE(game.shows("Custom classes") || game.shows("CUSTOM CLASSES")) << game.screen();
    ASSERT_TRUE(game.click_row("Ranger"));
    // Spawned with it: the sniper rifle in hand (the HUD names it as it comes up) and smoke grenades.
    ASSERT_TRUE(game.frames_until([&] { return !game.top_menu() && game.shows("Sample Sniper"); }, 300))
        << game.screen();
    const auto worn = local_loadout(game);
    ASSERT_TRUE(worn);
    EXPECT_EQ(worn->first, "sample_sniper_mp");
    EXPECT_EQ(worn->second, static_cast<std::uint8_t>(grenades::GrenadeKind::Smoke));
  }
  // A restart on the same folder keeps the class.
  Game again({.user_folder = folder.path()});
  choose(again, "Create a Class", "Ranger");
  EXPECT_TRUE(again.shows("Sample Sniper")) << again.screen();
}

}  // namespace
}  // namespace startup::play
