// The automatic cover key: a tap asked of a networked guest's input once
// every 3 s while its prompt offers a spot it is not in, with cover on, and
// never otherwise.
#include "game/harness/cover/autokey.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "game/combat/match_rules.hpp"
#include "game/netplay/netplay.hpp"
#include "game/player/local_player.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/splitscreen/player_input.hpp"
#include "testing/scoped_env.hpp"

namespace harness::cover {
namespace {

struct Taps {
  int count = 0;
};
// The frame's requested tap counted and taken, as the guest's input sending
// does, and the player's keys emptied, as the next gather would.
void count_and_clear(eng::World& w) {
  if (auto* tap = w.try_resource_mut<::netplay::ScriptedCoverTap>(); tap && tap->pending) {
    ++w.resource_mut<Taps>().count;
    tap->pending = false;
  }
  for (auto [e, input] : w.query<eng::Mut<splitscreen::PlayerInput>>()) {
    input.keys.release_all();
    input.keys.clear();
  }
}

TEST(CoverAutokey, OnceEveryThreeSecondsOnAGuestWithASpotOnOffer) {
  struct Case {
    const char* what;
    bool switch_on = true, guest = true;
    std::uint8_t mode = 6;
    ::cover::CoverPrompt prompt{true, false, false};
    std::uint8_t device = splitscreen::kKeyboardMouse;
    int taps = 3;  // 7 s of half-second frames: at its first frame, 3 s and 6 s later
  };
  const Case cases[] = {
      {"a spot on offer"},
      {"no switch", false, true, 6, {true, false, false}, splitscreen::kKeyboardMouse, 0},
      {"the host", true, false, 6, {true, false, false}, splitscreen::kKeyboardMouse, 0},
      {"cover off in this mode", true, true, 1, {true, false, false}, splitscreen::kKeyboardMouse, 0},
      {"no spot", true, true, 6, {false, false, false}, splitscreen::kKeyboardMouse, 0},
      {"already in cover", true, true, 6, {true, true, false}, splitscreen::kKeyboardMouse, 0},
      {"a pad player", true, true, 6, {true, false, false}, 0, 3},
  };
  for (const Case& c : cases) {
    ::testing::ScopedEnv autokey("TARNWICK_COVER_AUTOKEY", c.switch_on ? "1" : nullptr);
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(500)));
    app.insert_resource(::netplay::NetRole{true, c.guest});
    app.insert_resource(combat::MatchRules{c.mode, false});
    app.init_resource<Taps>();
    app.add_plugin<CoverAutokeyPlugin>();
    app.add_systems(eng::Last, count_and_clear);
    splitscreen::PlayerInput input;
    input.device = c.device;
    app.world().spawn(movement::LocalPlayer{}, input, c.prompt);
    for (int i = 0; i < 14; ++i) app.update();
    EXPECT_EQ(app.world().resource<Taps>().count, c.taps) << c.what;
  }
}

// A cover key the player pressed this frame is the tap already: the
// automatic key neither adds to it nor counts it as its own, so it comes on
// the next frame.
TEST(CoverAutokey, APlayersOwnPressComesFirst) {
  std::optional<double> last;
  const ::cover::CoverPrompt spot{true, false, false};
  EXPECT_TRUE(cover_autokey_due(10.0, true, spot, last));
  EXPECT_FALSE(cover_autokey_due(12.9, true, spot, last));
  EXPECT_TRUE(cover_autokey_due(13.0, true, spot, last));
  EXPECT_FALSE(cover_autokey_due(20.0, false, spot, last));
  EXPECT_EQ(last, 13.0);

  ::testing::ScopedEnv autokey("TARNWICK_COVER_AUTOKEY", "1");
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(500)));
  app.insert_resource(::netplay::NetRole{true, true});
  app.insert_resource(combat::MatchRules{6, false});
  app.init_resource<Taps>();
  app.add_plugin<CoverAutokeyPlugin>();
  app.add_systems(eng::Last, count_and_clear);
  const eng::Entity me = app.world().spawn(movement::LocalPlayer{}, splitscreen::PlayerInput{}, spot);
  app.world().get_mut<splitscreen::PlayerInput>(me)->keys.press(eng::KeyCode::KeyX);
  app.update();
  EXPECT_EQ(app.world().resource<Taps>().count, 0) << "the player's own press";
  app.update();
  EXPECT_EQ(app.world().resource<Taps>().count, 1) << "the automatic key, the frame after";
  app.update();
  EXPECT_EQ(app.world().resource<Taps>().count, 1);
}

}  // namespace
}  // namespace harness::cover
