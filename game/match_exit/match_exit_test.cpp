/*
 * Drives whole apps one update at a time through changes of game state and checks what outlives a
 * match. The Session tests share make_app, request and MatchRes: a request is queued, the next
 * update applies it, and the asserts then read the world. The entities spawned around those
 * updates differ in one trait each, such as a parent, a window or no spatial component, so a
 * failure points at one rule of is_match_level. The LoadingScreen tests use StatePlugin alone and
 * count the updates from Loading to InGame.
 */
#include "game/match_exit/match_exit.hpp"

#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/state/state.hpp"

namespace match_exit {
namespace {

using namespace std::chrono_literals;

struct MatchThing {};
struct Ping {};
struct MatchRes {
  int v = 0;
};

// Registers MatchRes the way a feature's plugin would, so leaving InGame removes it after the
// clear. No update has run when this returns, so a test can still spawn entities and add systems
// first.
eng::App& make_app(eng::App& app, GameState initial) {
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(16ms));
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(initial));
  app.add_plugin<MatchExitPlugin>();
  add_match_resources<MatchRes>(app);
  return app;
}

// Only queues the state. The enter and exit systems run in the next update, so a test that spawns
// between the two is still in the old state.
void request(eng::App& app, GameState s) { app.world().resource_mut<eng::NextState<GameState>>().set(s); }

TEST(Session, LeavingRemovesExactlyWhatTheMatchAdded) {
  eng::App app;
  make_app(app, GameState::Frontend);
  auto& w = app.world();
  // These four exist before Loading is entered, so the snapshot taken there holds them. Three
  // would count as match-level and survive only because of that snapshot.
  eng::Entity menu = w.spawn(eng::Transform{});
  eng::Entity plain = w.spawn(eng::Name{"no transform"});
  eng::Entity menu_ui = w.spawn(eng::Node{});
  eng::Entity menu_music = w.spawn(eng::audio::PlaybackSettings::loop());
  app.update();
  request(app, GameState::Loading);
  app.update();
  eng::Entity map_root = w.spawn(eng::Transform{});
  eng::Entity child = w.spawn(eng::Transform{}, eng::ChildOf{map_root});
  // Made during the match but parented to an older entity, so the clear skips it, and its parent
  // is not despawned either.
  eng::Entity under_menu = w.spawn(eng::Transform{}, eng::ChildOf{menu});
  // A window and an observer made during the match outlive it; the window
  // carries a transform like the match's own entities.
  eng::Entity window = w.spawn(eng::Window{}, eng::Transform{});
  eng::Entity ui_window = w.spawn(eng::Window{}, eng::Node{});
  int pings = 0;
  w.add_observer([&pings](eng::World&, const Ping&) { ++pings; });
  // Absent from the snapshot, yet it carries none of the components is_match_level looks for, so
  // being new is not enough to be cleared.
  eng::Entity bare = w.spawn();
  eng::Entity hud_root = w.spawn(eng::Node{});
  eng::Entity match_sound = w.spawn(eng::audio::PlaybackSettings::loop());
  w.insert_resource(MatchRes{3});
  request(app, GameState::InGame);
  app.update();
  // Two holders stop the clock; neither lets go before the match is left.
  w.resource_mut<eng::TimePauses>().hold("settling");
  w.resource_mut<eng::TimePauses>().hold("a dialog");
  app.update();
  ASSERT_TRUE(w.resource<const eng::Time>().is_paused());
  // A single update has to cover the clear, the removal of MatchRes that waits for MatchCleared,
  // and the release of the pauses, since the checks follow at once.
  request(app, GameState::Frontend);
  app.update();
  EXPECT_TRUE(w.is_alive(menu));
  EXPECT_TRUE(w.is_alive(plain));
  EXPECT_FALSE(w.is_alive(map_root));
  EXPECT_FALSE(w.is_alive(child)) << "descendants go with their root";
  EXPECT_TRUE(w.is_alive(under_menu)) << "children of older entities are their owners' business";
  EXPECT_TRUE(w.is_alive(window)) << "a window made during the match stays";
  EXPECT_TRUE(w.is_alive(ui_window));
  w.trigger(Ping{});
  EXPECT_EQ(pings, 1) << "an observer added during the match still runs";
  EXPECT_TRUE(w.is_alive(bare)) << "an entity with nothing spatial is not match-level";
  EXPECT_TRUE(w.is_alive(menu_ui));
  EXPECT_FALSE(w.is_alive(hud_root)) << "a top-level UI node made by the match goes too";
  EXPECT_FALSE(w.is_alive(match_sound)) << "a sound the match started, placed nowhere, ends with it";
  EXPECT_TRUE(w.is_alive(menu_music)) << "a sound playing before the match plays on";
  EXPECT_FALSE(w.has_resource<MatchRes>());
  EXPECT_FALSE(w.resource<const eng::TimePauses>().held()) << "leaving lets go of every hold";
  EXPECT_FALSE(w.resource<const eng::Time>().is_paused()) << "leaving unpauses the game clock";
}

TEST(Session, AMatchStartedAtLaunchRemovesWhatStartupMade) {
  eng::App app;
  make_app(app, GameState::InGame);
  // Launching into InGame never enters Loading, so the snapshot from MatchExitPlugin::finish
  // decides. This entity is spawned after the plugins are added and must still be in it, while
  // what Startup spawns must not.
  eng::Entity before = app.world().spawn(eng::Transform{});
  app.add_systems(eng::Startup, +[](eng::World& w) { w.spawn(eng::Transform{}, MatchThing{}); });
  app.update();
  // Without this check the count of zero at the end would also pass if the Startup system had
  // never run.
  ASSERT_EQ(app.world().query<const MatchThing>().count(), 1u);
  request(app, GameState::Frontend);
  app.update();
  EXPECT_EQ(app.world().query<const MatchThing>().count(), 0u);
  EXPECT_TRUE(app.world().is_alive(before));
}

TEST(Session, MatchStartSetsRunContentBeforeSpawnInOnePass) {
  eng::App app;
  make_app(app, GameState::InGame);
  // Static because the systems are captureless lambdas turned into function pointers and could not
  // capture a local. It outlives the test body, hence the clear before use.
  static std::vector<int> order;
  order.clear();
  // Spawn is registered before Content on purpose: the expected order {1, 2} then comes from the
  // sets and not from the order of registration.
  app.add_systems(eng::OnEnter(GameState::InGame), +[](eng::World& w) {
        w.resource<MatchRes>();
        order.push_back(2);
      }).in_set(MatchStartSet::Spawn);
  app.add_systems(eng::OnEnter(GameState::InGame), +[](eng::World& w) {
        w.insert_resource(MatchRes{1});
        order.push_back(1);
      }).in_set(MatchStartSet::Content);
  app.update();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace match_exit

namespace state {
namespace {

TEST(LoadingScreen, HandsOverToTheMatchAfterThreeFrames) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
  app.add_plugin(StatePlugin(GameState::Frontend));
  auto state = [&] { return app.world().resource<const eng::State<GameState>>().get(); };
  app.update();
  app.world().resource_mut<eng::NextState<GameState>>().set(GameState::Loading);
  app.update();  // enters Loading, first frame drawn
  EXPECT_EQ(state(), GameState::Loading);
  app.update();
  app.update();  // third frame drawn: InGame requested
  // The request made in the third frame is applied by the following update, so the state still
  // reads Loading here.
  EXPECT_EQ(state(), GameState::Loading);
  app.update();
  EXPECT_EQ(state(), GameState::InGame);
}

TEST(LoadingScreen, CampaignFlagHoldsItBack) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
  app.add_plugin(StatePlugin(GameState::Loading));
  app.world().resource_mut<CampaignLoadingScreen>().held = true;
  // Six updates are more than the handover needs when nothing holds it, so still being in Loading
  // shows that the flag works.
  for (int i = 0; i < 6; ++i) app.update();
  EXPECT_EQ(app.world().resource<const eng::State<GameState>>().get(), GameState::Loading);
  app.world().resource_mut<CampaignLoadingScreen>().held = false;
  // Enough for three drawn frames and one more update to apply the request, even if no frame
  // counted while the flag was set.
  for (int i = 0; i < 4; ++i) app.update();
  EXPECT_EQ(app.world().resource<const eng::State<GameState>>().get(), GameState::InGame);
}

}  // namespace
}  // namespace state
