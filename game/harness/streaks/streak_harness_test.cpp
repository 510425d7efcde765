// The streak test harness's scripts, their step timing and its texts.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/killstreaks/sentry.hpp"
#include "game/harness/streaks/streak_harness.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/mover.hpp"
#include "game/state/game_state.hpp"
#include "game/state/state.hpp"
#include "game/killstreaks/records/streaks.hpp"
#include "testing/scoped_env.hpp"

namespace harness::streaks {
namespace {

// Lengths and first marks are pinned per script, so adding or dropping a step in any of them must
// be matched here.
TEST(StreakTestScripts, ChoiceLengthsAndOrder) {
  // With both flags set the first argument wins, so Sorrel takes precedence over Laptop.
  EXPECT_EQ(script_choice(true, true), Script::Sorrel);
  EXPECT_EQ(script_choice(false, true), Script::Laptop);
  EXPECT_EQ(script_choice(false, false), Script::Default);
  const struct {
    Script script;
    std::size_t steps;
    const char* first_mark;
  } cases[] = {{Script::Default, 40, "uav_earned"}, {Script::Laptop, 35, "hold_00"}, {Script::Sorrel, 33, "cp_earned"}};
  for (const auto& c : cases) {
    const auto& steps = script_steps(c.script);
    ASSERT_EQ(steps.size(), c.steps);
    EXPECT_EQ(steps.back().action, StreakTestAction::Finish);
    // Neighbouring steps may share a time; going back in time is what fails.
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i - 1].t, steps[i].t) << i;
    for (const auto& s : steps)
      if (s.action == StreakTestAction::Mark) {
        // The break below means that just the first Mark of each script is compared.
        EXPECT_EQ(s.name, c.first_mark);
        break;
      }
  }
  // Index 33 of 35 is the step right before Finish, so this pins both the last hold picture and
  // when it is taken.
  EXPECT_EQ(script_steps(Script::Laptop)[33].name, "hold_31");
  EXPECT_FLOAT_EQ(script_steps(Script::Laptop)[33].t, 39.0f);
}

TEST(StreakTestScripts, AFrameThatJumpsRunsEveryDueStepInOrder) {
  const auto& steps = script_steps(Script::Default);
  // Passed by reference as a cursor: each call moves it past the steps it returns, so no step is
  // handed out twice.
  std::size_t index = 0;
  EXPECT_TRUE(due_steps(steps, index, 4.9f).empty());
  EXPECT_EQ(due_steps(steps, index, 5.0f), std::vector<std::size_t>{0});
  // The jump from 5.0 to 9.6 s covers four steps, and all of them come back from one call, in
  // script order.
  EXPECT_EQ(due_steps(steps, index, 9.6f), (std::vector<std::size_t>{1, 2, 3, 4}));
  // Asking again at the same time gives nothing, since the cursor already stands at 5.
  EXPECT_TRUE(due_steps(steps, index, 9.6f).empty());
  EXPECT_EQ(index, 5u);
}

// The laptop script earns no kills: its first step gives the player the
// airstrike, so that its press opens the laptop it photographs.
TEST(StreakTestScripts, TheLaptopScriptHoldsTheAirstrikeBeforeItsPress) {
  // Declared before the app, so it is destroyed after it and covers the app's whole life.
  testing::ScopedEnv laptop("TARNWICK_STREAKTEST_LAPTOP", "1");
  eng::App app;
  // Each update advances the clock by exactly 0.1 s, so the number of updates decides how much
  // test time passes, not the speed of the machine.
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_plugin<eng::physics::PhysicsPlugin>();
  build_streak_test(app, (std::filesystem::temp_directory_path() / "tw_streak_laptop_shots").string());
  auto& w = app.world();
  const eng::Entity player =
      w.spawn(combat::Pawn{}, movement::LocalPlayer{}, eng::Transform{}, killstreaks::Killstreak{},
              killstreaks::HardpointInput{});
  for (int i = 0; i < 16; ++i) app.update();  // past 5.2 s of test time
  const auto& ks = *w.get<killstreaks::Killstreak>(player);
  EXPECT_TRUE(ks.holds(killstreaks::StreakKind::Airstrike));
  // Equality with the single bit also shows that no other streak is held.
  EXPECT_EQ(ks.held, killstreaks::streak_bit(killstreaks::StreakKind::Airstrike));
  EXPECT_TRUE(w.get<killstreaks::HardpointInput>(player)->pressed);
}

// The rocket that wrecks the sentry comes from the dummy held before it,
// also after the hold has ended and when another enemy comes first.
TEST(StreakTestScripts, TheSentrysDummyFiresTheRocketAtIt) {
  testing::ScopedEnv sorrel("TARNWICK_STREAKTEST_SORREL", "1");
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_message<combat::Damage>();
  app.add_plugin<eng::physics::PhysicsPlugin>();
  build_streak_test(app, (std::filesystem::temp_directory_path() / "tw_streak_sentry_shots").string());
  auto& w = app.world();
  const eng::Entity player = w.spawn(combat::Pawn{"You", 0, 0, 0, 1, combat::Team::Allies}, movement::LocalPlayer{},
                                     eng::Transform{}, killstreaks::Killstreak{}, killstreaks::HardpointInput{});
  // On the dummy's team and spawned before it, so a shooter chosen as the first enemy found would
  // be this one and the attacker check at the end would fail.
  const eng::Entity bot = w.spawn(combat::Pawn{"bot", 0, 0, 0, 2, combat::Team::Axis}, eng::Transform{});
  const eng::Entity dummy = w.spawn(combat::Pawn{"dummy", 0, 0, 0, 3, combat::Team::Axis}, eng::Transform{});
  killstreaks::sentry::Sentry gun;
  gun.owner = player;
  const eng::Entity sentry = w.spawn(std::move(gun), eng::Transform::from_xyz(5, 0, 0));
  // The Sorrel script under way, just before the dummy is placed.
  const auto& steps = script_steps(Script::Sorrel);
  // The step is looked up by its action, so the test does not depend on its index in the script.
  std::size_t at = 0;
  while (steps[at].action != StreakTestAction::DummyBeforeSentry) ++at;
  // The clock and harness state are overwritten to enter the script midway, without playing the
  // steps that lead up to this one.
  w.resource_mut<Clock>() = Clock{true, 0.0f};
  Harness& h = w.resource_mut<Harness>();
  h.sorrel_started = true;
  // Start plus step time comes to 8.05 whatever the step's own time is, so retiming the step in
  // the script leaves this set-up unchanged.
  h.sorrel_start = 4.1f - steps[at].t + 3.95f;  // 0.05 s before the step
  h.index = at;
  std::vector<combat::Damage> hits;
  // 40 updates of 0.1 s give 4 s, enough for the 0.05 s before the step and the 3.5 s up to the
  // shot.
  for (int i = 0; i < 40; ++i) {  // past the shot, 3.5 s on
    app.update();
    // Damage is gathered over the whole run, so the count of one below rules out a second hit as
    // well as a missing one.
    for (const combat::Damage& d : w.read<combat::Damage>()) hits.push_back(d);
  }
  // Fatal on failure, because the checks after it read hits[0].
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].victim, sentry);
  EXPECT_EQ(hits[0].weapon, "RPG-7");
  EXPECT_EQ(hits[0].attacker, std::optional<eng::Entity>(dummy)) << "not the bot " << bot.index;
}

// crate_wait gives the seconds by which a due walk is overdue while the crate has not settled, and
// 0 in every other case. A walk due at T and asked about at T + 3 gives 3.
TEST(StreakTestScripts, TheWalkToTheCrateWaitsForTheCrateToSettle) {
  const auto& steps = script_steps(Script::Sorrel);
  std::size_t walk = 0;
  while (walk < steps.size() && steps[walk].action != StreakTestAction::WalkToCrate) ++walk;
  // Fatal on failure, since the step's time is read next and the cases use the index before it.
  ASSERT_LT(walk, steps.size());
  const float at = steps[walk].t;
  const struct {
    std::size_t index;
    float t;
    bool settled;
    float held;
  } cases[] = {
      {walk, at + 0.25f, false, 0.25f},  // due, the crate still tumbling: held at the step
      {walk, at + 3.0f, false, 3.0f},
      {walk, at, false, 0.0f},           // just due: nothing past it yet
      {walk, at - 1.0f, false, 0.0f},    // not yet due
      {walk, at + 0.25f, true, 0.0f},    // the crate has settled: the walk goes ahead
      {walk - 1, at + 0.25f, false, 0.0f},  // another step next
      {steps.size(), at + 0.25f, false, 0.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(crate_wait(steps, c.index, c.t, c.settled), c.held) << c.index << " " << c.t << " " << c.settled;
}

// The angles go back through the movement code's own view_direction, so the test checks that the
// two agree and fixes no angle convention itself. The points lie level, 45 degrees up and below
// the eye.
TEST(StreakTestScripts, LookAnglesPointTheView) {
  const glm::vec3 eye(1, 2, 3);
  for (const glm::vec3 point : {glm::vec3(5, 2, 3), glm::vec3(1, 9, -4), glm::vec3(-3, -1, 8)}) {
    const auto [yaw, pitch] = look_angles(eye, point);
    const glm::vec3 want = glm::normalize(point - eye);
    const glm::vec3 got = movement::view_direction(yaw, pitch);
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
  }
}

// The counts that are set all differ, so two values printed in each other's place would show.
// Fields left alone print as 0, and an unset lock_off prints as None.
TEST(StreakTestScripts, TheFightingLine) {
  Fighting f;
  f.frames = 87;
  f.shots = 2;
  f.later_shots = 4;
  f.player_shots = 3;
  EXPECT_EQ(fighting_line(f),
            "streak test: fighting with the call-in's hands up (0 of 87 frames): 2 shots, 0 grenades, 0 knife swings "
            "(want 0); a dummy's UAV: 0 shots while locked (want 0), lock off at None s, 4 shots after (want > 0); "
            "the gun back in hand: 3 shots (want > 0)");
  f.lock_off = 9.2f;
  EXPECT_NE(fighting_line(f).find("lock off at Some(9.2) s"), std::string::npos);
}

// The sentry test's dummy goes where the gun can see it: a gun at the origin
// on a floor, a blocker (if any) across its line ahead, the dummy asked for
// 400 in out.
TEST(StreakTestSentryDummy, TheSpotIsOneTheGunCanEngage) {
  // 400 in is 10.16 m, the distance at which the full-range spots are expected.
  constexpr float kIn = 0.0254f, d = 400 * kIn;
  const float deg = std::numbers::pi_v<float> / 180.0f;
  // Degrees turn from +X towards -Z, the same way as the gun's rotation about +Y: bearing(0, r) is
  // (r, 0, 0) and bearing(90, r) is (0, 0, -r).
  const auto bearing = [&](float a, float r) { return glm::vec3(r * std::cos(a * deg), 0, -r * std::sin(a * deg)); };
  const std::uint32_t hedge = ::collision::bits(::collision::Layer::SightBlock), wall = ::collision::bits(::collision::Layer::World);
  struct Case {
    const char* what;
    float gun_yaw;                // degrees
    std::uint32_t blocker;        // layers, 0 for none
    glm::vec3 blocker_at, blocker_half;
    glm::vec3 want;
    bool seen;  // whether the gun can engage a pawn there
  };
  // The blocker sizes decide the answers. The short one reaches 1 m to each side with its face at
  // x = 2.85, where the 30 degree line is already 1.65 m out and clears it. The long one cannot be
  // passed, but the near spot, 3.56 m out at 45 degrees, has x = 2.51 and stays in front. With the
  // face at x = 1.35 even that spot is hidden, so the full distance straight ahead is expected,
  // unseen.
  const Case cases[] = {
      {"open ground: straight ahead", 0, 0, {}, {}, bearing(0, d), true},
      {"open ground, the gun turned: along its facing", 90, 0, {}, {}, bearing(90, d), true},
      {"a hedge ahead: the first bearing past it", 0, hedge, {3, 1, 0}, {0.15f, 2, 1}, bearing(30, d), true},
      {"a wall ahead: the same", 0, wall, {3, 1, 0}, {0.15f, 2, 1}, bearing(30, d), true},
      {"a hedge across the arc: the near spot before it", 0, hedge, {3, 1, 0}, {0.15f, 2, 20}, bearing(45, 0.35f * d), true},
      {"nothing in view: straight ahead", 0, hedge, {1.5f, 1, 0}, {0.15f, 2, 20}, bearing(0, d), false},
  };
  for (const Case& c : cases) {
    // A new world for each case, so no blocker is carried over into the next.
    eng::World w;
    auto& space = w.init_resource<eng::physics::SpatialQuery>();
    const auto add = [&](glm::vec3 at, glm::vec3 half, std::uint32_t layers) {
      eng::physics::BodyDesc b;
      b.shape = eng::physics::Shape::box(half);
      b.pose.position = at;
      b.layers.memberships = layers;
      ASSERT_TRUE(space.world().add(w.spawn(eng::Transform::from_translation(at)), b));
    };
    // The floor's centre is 0.5 m down and its half height 0.5 m, which puts its top at y = 0,
    // level with the gun.
    add({0, -0.5f, 0}, {50, 0.5f, 50}, wall);
    if (c.blocker) add(c.blocker_at, c.blocker_half, c.blocker);
    eng::Transform gun;
    gun.rotation = glm::angleAxis(c.gun_yaw * deg, glm::vec3(0, 1, 0));
    const glm::vec3 spot = spot_before_sentry(&space, gun, 400);
    EXPECT_NEAR(glm::distance(spot, c.want), 0.0f, 1e-3f) << c.what << ": at " << spot.x << ", " << spot.z;
    // The spot is judged by the sentry's own rule, from its eye height. The last case expects
    // false: there the spot is merely a fallback.
    EXPECT_EQ(killstreaks::sentry::can_engage(&space, glm::vec3(0, killstreaks::sentry::kEyeHeight, 0), c.gun_yaw * deg, spot), c.seen)
        << c.what;
  }
}

}  // namespace
}  // namespace harness::streaks
