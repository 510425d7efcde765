// The ragdoll test's own rules: where the victim goes, where the blast goes,
// where the view looks, and the stair search over a made-up flight of stairs.
#include "game/harness/ragdoll/ragdoll_harness.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <chrono>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/last_stand.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/mover.hpp"
#include "game/ragdoll/ragdoll.hpp"
#include "game/state/state.hpp"
#include "testing/scoped_env.hpp"

namespace harness::ragdoll {
namespace {

void expect_near(glm::vec3 a, glm::vec3 b, float eps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(RagdollHarness, VictimSpot) {
  struct Case {
    std::optional<std::string_view> text;
    TestSpot spot;
  };
  const Case cases[] = {
      {"100,200,0", glm::vec3(2.54f, 0.0f, -5.08f)},
      {" 100, 200 ,0 ", glm::vec3(2.54f, 0.0f, -5.08f)},
      {"0,0,50", glm::vec3(0.0f, 1.27f, 0.0f)},
      {"stairs", OnStairs{}},
      {"Stairs", AheadOfPlayer{}},
      {"1,2", AheadOfPlayer{}},
      {"1,2,3,4", AheadOfPlayer{}},
      {"a,b,c", AheadOfPlayer{}},
      {"nan,0,0", AheadOfPlayer{}},
      {"", AheadOfPlayer{}},
      {std::nullopt, AheadOfPlayer{}},
  };
  for (const Case& c : cases) {
    const TestSpot got = parse_test_spot(c.text);
    ASSERT_EQ(got.index(), c.spot.index()) << c.text.value_or("(unset)");
    if (const auto* v = std::get_if<glm::vec3>(&c.spot)) expect_near(std::get<glm::vec3>(got), *v, 1e-5f);
  }
}

TEST(RagdollHarness, PlacesViewAndBlast) {
  const glm::vec3 player(1.0f, 2.0f, 3.0f);
  // Yaw 0 looks along -z; a quarter turn left looks along -x.
  expect_near(spot_ahead(player, 0.0f), player + glm::vec3(0.0f, 0.0f, -3.81f), 1e-5f);
  expect_near(spot_ahead(player, 1.5707964f), player + glm::vec3(-3.81f, 0.0f, 0.0f), 1e-5f);

  const glm::vec3 spot = spot_ahead(player, 0.7f);
  const glm::vec3 blast = blast_position(spot, player);
  EXPECT_NEAR(glm::distance(blast, spot), 1.524f, 1e-5f);
  EXPECT_LT(glm::distance(blast, player), glm::distance(spot, player));
  EXPECT_LT(glm::distance(blast, spot), 1.5f * 6.5024f + 1.2192f);  // the blast rules apply

  // The view at the victim: facing it, looking down from eye height.
  const Look look = look_at_victim(spot_ahead(player, 0.7f), player, 1.524f);
  EXPECT_NEAR(look.yaw, 0.7f, 1e-5f);
  EXPECT_NEAR(look.pitch, std::atan2(0.508f - 1.524f, 3.81f), 1e-5f);

  expect_near(outside_inches(glm::vec3(2.54f, 0.0f, -5.08f)), {100.0f, 200.0f, 0.0f}, 1e-3f);
}

TEST(RagdollHarness, ShotTimes) {
  EXPECT_EQ(kShotTimes.front(), 0.0f);
  EXPECT_EQ(kShotTimes.back(), 5.0f);
  for (std::size_t i = 1; i < kShotTimes.size(); ++i) EXPECT_LT(kShotTimes[i - 1], kShotTimes[i]);
}

// Ground of flat floor at 0 with a flight of 8 in steps rising along +x from
// x = 6 m, 1 ft deep each; a wall (when `walled`) at z = -1 m between the
// player and the stairs hides them.
::ragdoll::RayCast stairs_world(bool walled) {
  return [walled](glm::vec3 o, glm::vec3 d, float len) -> std::optional<::ragdoll::WorldHit> {
    if (d.y < -0.99f) {
      float ground = 0.0f;
      if (o.x >= 6.0f && o.x < 12.0f && o.z > -3.0f && o.z < -1.5f)
        ground = std::floor((o.x - 6.0f) / 0.3048f + 1.0f) * 0.2032f;
      if (o.y < ground || o.y - ground > len) return std::nullopt;
      return ::ragdoll::WorldHit{o.y - ground, {0, 1, 0}};
    }
    if (walled && d.z < 0.0f && o.z > -1.0f) {
      const float u = (o.z + 1.0f) / -d.z;
      if (u <= len) return ::ragdoll::WorldHit{u, {0, 0, 1}};
    }
    return std::nullopt;
  };
}

TEST(RagdollHarness, StairSearch) {
  const glm::vec3 player(0.0f, 0.0f, 0.0f);
  const std::optional<glm::vec3> spot = find_stairs(player, 1.524f, stairs_world(false));
  ASSERT_TRUE(spot);
  EXPECT_GE(spot->x, 6.0f);  // on the flight
  EXPECT_LT(spot->z, -1.5f);
  EXPECT_GT(spot->y, 0.2f);  // above the floor, on a step
  // Hidden behind a wall, or no stairs at all: nothing.
  EXPECT_FALSE(find_stairs(player, 1.524f, stairs_world(true)));
  EXPECT_FALSE(find_stairs(player, 1.524f, [](glm::vec3 o, glm::vec3 d, float len) -> std::optional<::ragdoll::WorldHit> {
    if (d.y > -0.99f || o.y > len) return std::nullopt;
    return ::ragdoll::WorldHit{o.y, {0, 1, 0}};
  }));
}

// With its switch the test forces ragdolls on over a "0" switch and the
// setting off; without it the ragdolls follow them.
TEST(RagdollHarness, ItsSwitchForcesRagdollsOn) {
  struct Case {
    const char* test;
    bool on;
  };
  const Case cases[] = {{"/tmp/ragdoll_shots", true}, {nullptr, false}};
  for (const Case& c : cases) {
    testing::ScopedEnv test("TARNWICK_RAGDOLLTEST", c.test);
    testing::ScopedEnv off("TARNWICK_RAGDOLL", "0");
    eng::App app;
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<RagdollHarnessPlugin>();
    EXPECT_EQ(::ragdoll::ragdolls_enabled(app.world()), c.on) << (c.test ? c.test : "(unset)");
  }
}

// The kill at 8 s: the rifle shot and the blast both hit the upper torso, a
// victim with the last-stand perk dies all the same (the match's last-stand
// rule is gone from the kill on), and the blast's damage carries the name by
// which the ragdoll takes the death for an explosive one.
TEST(RagdollHarness, TheKillHitsTheUpperTorsoAndIsADeath) {
  struct Case {
    const char* blast;  // TARNWICK_RAGDOLLTEST_BLAST
    bool explosive;
  };
  for (const Case& c : {Case{nullptr, false}, Case{"1", true}}) {
    testing::ScopedEnv test("TARNWICK_RAGDOLLTEST", "/tmp/ragdoll_shots");
    testing::ScopedEnv at("TARNWICK_RAGDOLLTEST_AT", nullptr);
    testing::ScopedEnv blast("TARNWICK_RAGDOLLTEST_BLAST", c.blast);
    eng::App app;
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.add_message<combat::Damage>();
    app.init_resource<::ragdoll::Recent>();
    app.insert_resource(combat::LastStandRule{"specialty_pistoldeath", {}});
    app.add_plugin<RagdollHarnessPlugin>();
    eng::World& w = app.world();
    const eng::Entity local =
        w.spawn(movement::LocalPlayer{}, combat::Pawn{}, eng::Transform{}, movement::Mover{}, movement::ViewAngles{});
    const eng::Entity victim = w.spawn(combat::Pawn{}, eng::Transform{});
    std::vector<combat::Damage> sent;
    for (int frame = 0; frame < 100 && sent.empty(); ++frame) {
      app.update();
      for (const combat::Damage& d : w.resource<eng::Messages<combat::Damage>>().read_from(0)) sent.push_back(d);
    }
    const char* what = c.blast ? "blast" : "shot";
    ASSERT_EQ(sent.size(), 1u) << what;
    EXPECT_EQ(sent[0].victim, victim) << what;
    EXPECT_EQ(sent[0].attacker, std::optional(local)) << what;
    EXPECT_EQ(sent[0].amount, 1000.0f) << what;
    EXPECT_EQ(sent[0].location, combat::HitLocation::Torso) << what;
    EXPECT_FALSE(w.has_resource<combat::LastStandRule>()) << what;
    EXPECT_EQ(::ragdoll::explosive_death(sent[0].weapon), c.explosive) << what << " " << sent[0].weapon;
    if (!c.blast) {
      EXPECT_EQ(sent[0].weapon, "m16_mp");
    }
    EXPECT_EQ(w.resource<::ragdoll::Recent>().blasts.size(), c.blast ? 1u : 0u) << what;
  }
}

}  // namespace
}  // namespace harness::ragdoll
