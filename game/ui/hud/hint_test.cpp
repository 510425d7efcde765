#include "game/ui/hud/hint.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/node.hpp"
#include "game/bots/spectate.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/cover/cover.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "testing/scoped_env.hpp"

namespace ui::hud::hints {
namespace {

TEST(HintHud, ControlsHintOnlyWhileTheMouseIsFree) {
  struct Case {
    const char* name;
    void (*change)(ControlsHintFacts&);
    bool shown;
  };
  const std::vector<Case> cases = {
      {"mouse free", [](ControlsHintFacts&) {}, true},
      {"clicked into the game", [](ControlsHintFacts& f) { f.cursor_grabbed = true; }, false},
      {"a menu open", [](ControlsHintFacts& f) { f.menu_open = true; }, false},
      {"a pad in use", [](ControlsHintFacts& f) { f.pad_active = true; }, false},
      {"choosing an airstrike", [](ControlsHintFacts& f) { f.selecting_airstrike = true; }, false},
      {"split screen", [](ControlsHintFacts& f) { f.local_players = 2; }, false},
      {"the hub", [](ControlsHintFacts& f) { f.hub = true; }, false},
      {"a campaign mission", [](ControlsHintFacts& f) { f.campaign = true; }, false},
      {"a screenshot run", [](ControlsHintFacts& f) { f.shot_run = true; }, false},
  };
  for (const auto& c : cases) {
    ControlsHintFacts f;
    c.change(f);
    EXPECT_EQ(controls_hint_shown(f), c.shown) << c.name;
  }
}

// While the spectator watches, the controls hint stays hidden: its boxes
// stand where the hint would.
TEST(HintHud, TheSpectatorHidesTheControlsHint) {
  for (const bool spectating : {false, true}) {
    eng::App app;
    HudPlugin{}.build(app);
    eng::World& world = app.world();
    if (spectating) world.insert_resource(bots::spectate::Spectator{});
    const eng::Entity hint = world.spawn(HintText{}, eng::Visibility::Hidden);
    world.spawn(movement::LocalPlayer{});
    hud_hint_update(world);
    EXPECT_EQ(*world.get<eng::Visibility>(hint), spectating ? eng::Visibility::Hidden : eng::Visibility::Inherited);
  }
}

// The screenshot switch is the start's own: each app takes the value set
// while it was built, whatever an app built before it in the same process
// saw, and the controls hint follows it.
TEST(HintHud, EachAppFollowsTheScreenshotSwitchItWasBuiltWith) {
  struct Case {
    const char* shot;  // TARNWICK_SHOT while the app is built; null: unset
    bool shown;
  };
  const Case cases[] = {{"/tmp/shots", false}, {nullptr, true}, {"", false}, {nullptr, true}};
  for (const Case& c : cases) {
    eng::App app;
    {
      ::testing::ScopedEnv shot("TARNWICK_SHOT", c.shot);
      HudPlugin{}.build(app);
    }
    eng::World& world = app.world();
    const eng::Entity hint = world.spawn(HintText{}, eng::Visibility::Hidden);
    world.spawn(movement::LocalPlayer{});
    hud_hint_update(world);
    EXPECT_EQ(*world.get<eng::Visibility>(hint), c.shown ? eng::Visibility::Inherited : eng::Visibility::Hidden)
        << (c.shot ? c.shot : "(unset)");
  }
}

// The update takes the hub from the world: while the hub is active the
// controls hint stays hidden, in a match it shows.
TEST(HintHud, ControlsHintHiddenWhileTheHubIsActive) {
  struct Case {
    const char* name;
    std::optional<bool> hub;  // HubActive's value; none: no such resource
    bool shown;
  };
  const Case cases[] = {{"no hub resource", std::nullopt, true}, {"hub left", false, true}, {"in the hub", true, false}};
  for (const Case& c : cases) {
    eng::World world;
    const eng::Entity hint = world.spawn(HintText{}, eng::Visibility::Hidden);
    world.spawn(movement::LocalPlayer{});
    if (c.hub) world.insert_resource(hq::HubActive{*c.hub});
    hud_hint_update(world);
    EXPECT_EQ(*world.get<eng::Visibility>(hint), c.shown ? eng::Visibility::Inherited : eng::Visibility::Hidden)
        << c.name;
  }
}

TEST(HintHud, CoverHintRules) {
  struct Case {
    const char* name;
    CoverHintFacts f;
    bool shown;
  };
  const Case cases[] = {
      {"a spot to take", {true, true, false, false, 1}, true},
      {"cover play off", {false, true, false, false, 1}, false},
      {"no spot", {true, false, false, false, 1}, false},
      {"already in cover", {true, true, true, false, 1}, false},
      {"a pad in use (the pad prompt shows instead)", {true, true, false, true, 1}, false},
      {"split screen", {true, true, false, false, 2}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(cover_hint_shown(c.f), c.shown) << c.name;
}

// The hint follows the cover flags frame by frame: shown while a spot is
// there, gone in cover, back once out, gone when the player dies.
TEST(HintHud, CoverHintFollowsTheCoverFlags) {
  eng::World world;
  world.insert_resource(combat::MatchRules{6, false});  // third-person team deathmatch: cover play
  const eng::Entity hint = world.spawn(CoverHint{}, eng::Visibility::Hidden);
  const eng::Entity me = world.spawn(movement::LocalPlayer{});
  struct Step {
    bool available, engaged, dead;
    bool shown;
  };
  const Step steps[] = {
      {false, false, false, false}, {true, false, false, true}, {false, true, false, false},
      {true, false, false, true},   {true, false, true, false}, {false, false, false, false},
  };
  int i = 0;
  for (const Step& s : steps) {
    world.insert(me, cover::CoverPrompt{s.available, s.engaged, false});
    if (s.dead) world.insert(me, movement::Dead{});
    else if (world.has<movement::Dead>(me)) world.remove<movement::Dead>(me);
    hud_hint_cover_update(world);
    EXPECT_EQ(*world.get<eng::Visibility>(hint), s.shown ? eng::Visibility::Inherited : eng::Visibility::Hidden)
        << "step " << i++;
  }
}

// The hint font: read from the Windows folder's fonts when there is one; once
// loaded, the hint lines (and the spectator's boxes) take it, else the
// engine's default font.
TEST(HintHud, TheHintFontWhenLoadedElseTheDefault) {
  struct Case {
    std::optional<std::string> windir;
    std::optional<std::filesystem::path> path;
  };
  const Case cases[] = {
      {std::string("C:/Windows"), std::filesystem::path("C:/Windows") / "Fonts" / "bahnschrift.ttf"},
      {std::string(""), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(hint_font::hint_font_path(c.windir), c.path) << c.windir.value_or("(unset)");

  eng::World world;
  world.insert_resource(hint_font::HintFont{});
  EXPECT_EQ(hint_font::hint_text_font(world, 16).font, eng::FontId{});
  world.insert_resource(hint_font::HintFont{eng::FontId{3}});
  EXPECT_EQ(hint_font::hint_text_font(world, 20).font, eng::FontId{3});
  EXPECT_EQ(hint_font::hint_text_font(world, 20).size, 20.0f);
  hud_controls_hint(world);
  std::size_t lines = 0;
  for (auto [e, text, font] : world.query<const eng::Text, const eng::TextFont>()) {
    ++lines;
    EXPECT_EQ(font.font, eng::FontId{3});
  }
  EXPECT_EQ(lines, 3u);
}

}  // namespace
}  // namespace ui::hud::hints
