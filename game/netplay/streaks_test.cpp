/*
 * Checks the host's side of a guest's streak requests. The first three tests feed tables of input
 * to the plain functions that filter a choice, find a strike's ground and pick or refuse a kind.
 * The last one runs host_streak_request on a small world with one remote pawn and looks at the
 * pawn's components after the messages, so its steps build on each other.
 */
#include "game/netplay/streaks.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/netplay/records/net_role.hpp"

namespace netplay {
namespace {

using K = killstreaks::StreakKind;

TEST(GuestStreakChoice, FilteredRepeatsDroppedSortedAndCut) {
  struct Case {
    std::vector<std::uint8_t> sent;
    std::vector<K> taken;
  } cases[] = {
      {{4, 4, 1, 9, 0}, {K::Uav, K::CarePackage, K::Helicopter}},
      {{0, 2, 0}, {K::Uav, K::Uav, K::Airstrike}},  // only neighbouring repeats go
      {{3, 2, 1, 0}, {K::Uav, K::CarePackage, K::Airstrike}},
      {{5, 200, 255}, {}},
      {{}, {}},
      {{2, 2, 2, 2}, {K::Airstrike}},
  };
  // {4, 4, 1, 9, 0} loses the second 4 and the 9, leaving 4, 1, 0, which sorts to 0, 1, 4. The
  // cases have no name, so a failure prints the length sent.
  for (const Case& c : cases) EXPECT_EQ(streak_choice_from_guest(c.sent), c.taken) << c.sent.size();
}

TEST(GuestStrikeTarget, OnlyPointsOnTheGroundBelowThem) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    glm::vec3 claimed;
    std::vector<float> ground;
    std::optional<float> height;
  } cases[] = {
      {"on the floor", {3, 0, 4}, {0.0f}, 0.0f},
      {"a little above it", {3, 1.5f, 4}, {0.0f}, 0.0f},
      {"the nearer of a roof and the floor", {3, 7.5f, 4}, {8.0f, 0.0f}, 8.0f},
      {"high in the air", {3, 40.0f, 4}, {0.0f}, std::nullopt},
      {"deep under the ground", {3, -30.0f, 4}, {0.0f}, std::nullopt},
      {"off the map: no ground", {5000, 0, 5000}, {}, std::nullopt},
      {"not a number", {nan, 0, 4}, {0.0f}, std::nullopt},
      {"infinite", {3, inf, 4}, {0.0f}, std::nullopt},
  };
  // The slack is 2, so a claim at 1.5 over a floor at 0 passes, while 40 and -30 do not. The
  // answer keeps the claimed x and z but takes the ground's height: 1.5 comes back as 0.
  for (const Case& c : cases) {
    const auto got = strike_target_on_ground(c.claimed, c.ground);
    ASSERT_EQ(got.has_value(), c.height.has_value()) << c.what;
    // Both optionals are empty here, and the next line reads through them.
    if (!got) continue;
    EXPECT_EQ(*got, glm::vec3(c.claimed.x, *c.height, c.claimed.z)) << c.what;
  }
}

// A guest's call-in calls the kind asked for when held, else the highest
// one held (an unknown kind asks for none); only an airstrike that would
// land nowhere on the map is refused.
TEST(GuestCallIn, TheKindFallsBackToTheHighestHeldAndOnlyAnAimlessAirstrikeIsRefused) {
  killstreaks::Killstreak ks;
  // Highest goes by kind number: with these two held, the airstrike (2) wins over the UAV (0) when
  // the kind asked for is not held.
  ks.held = killstreaks::streak_bit(K::Uav) | killstreaks::streak_bit(K::Airstrike);
  killstreaks::Killstreak uav_only;
  uav_only.held = killstreaks::streak_bit(K::Uav);
  const killstreaks::Killstreak none;
  const glm::vec3 ground(1, 0, 1);
  struct Case {
    const char* what;
    const killstreaks::Killstreak* held;
    msg::CallIn call;
    // What the ground check is taken to have answered, given apart from the call's own target: the
    // off-map case has a target in the call and none here.
    std::optional<glm::vec3> target;
    std::optional<K> kind;
    std::optional<std::string_view> refusal;
  } cases[] = {
      {"a held UAV", &ks, {0, false, {}}, std::nullopt, K::Uav, std::nullopt},
      {"a held airstrike on the ground", &ks, {2, true, ground}, ground, K::Airstrike, std::nullopt},
      {"a helicopter not held: the airstrike", &ks, {4, true, ground}, ground, K::Airstrike, std::nullopt},
      {"a care package not held: the UAV", &uav_only, {1, false, {}}, std::nullopt, K::Uav, std::nullopt},
      {"kind 5: the UAV", &uav_only, {5, false, {}}, std::nullopt, K::Uav, std::nullopt},
      {"kind 255, nothing held", &none, {255, false, {}}, std::nullopt, std::nullopt, std::nullopt},
      {"an airstrike without a target", &ks, {2, false, {}}, std::nullopt, K::Airstrike,
       "an airstrike without a target"},
      {"an airstrike off the map", &ks, {2, true, {5000, 0, 5000}}, std::nullopt, K::Airstrike, "a target off the map"},
      {"kind 9 falling back to an aimless airstrike", &ks, {9, false, {}}, std::nullopt, K::Airstrike,
       "an airstrike without a target"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call_in_kind(*c.held, c.call), c.kind) << c.what;
    EXPECT_EQ(call_in_refusal(*c.held, c.call, c.target), c.refusal) << c.what;
  }
}

// The host takes a guest's call-in into its pawn's streak input: a later
// request replaces a waiting one, a kind above 4 asks for none (the input
// then calls the highest held); the laptop goes up for everyone whether or
// not the host thinks the airstrike held.
TEST(GuestCallIn, TheHostTakesItIntoThePawnsInputAndRaisesTheLaptop) {
  eng::World world;
  world.insert_resource(eng::physics::SpatialQuery{});
  killstreaks::Killstreak ks;
  // Neither held kind is the airstrike, so no call-in below needs a target or can be refused: kind
  // 1 is held, and 7 resolves to the care package.
  ks.held = killstreaks::streak_bit(K::Uav) | killstreaks::streak_bit(K::CarePackage);
  killstreaks::HardpointInput waiting;
  // The pawn starts with a request for the UAV waiting, so the first call-in has to overwrite it
  // for the check on its kind to hold.
  waiting.pressed = true;
  waiting.kind = K::Uav;
  const eng::Entity pawn = world.spawn(RemotePlayer{3}, ks, waiting);
  ASSERT_TRUE(host_streak_request(world, 3, GameMessage{msg::CallIn{1, false, {}}}, 0));
  EXPECT_TRUE(world.get<killstreaks::HardpointInput>(pawn)->pressed);
  EXPECT_EQ(world.get<killstreaks::HardpointInput>(pawn)->kind, K::CarePackage) << "the later request wins";
  ASSERT_TRUE(host_streak_request(world, 3, GameMessage{msg::CallIn{7, false, {}}}, 0));
  EXPECT_EQ(world.get<killstreaks::HardpointInput>(pawn)->kind, std::nullopt) << "kind 7 asks for none";
  ASSERT_TRUE(host_streak_request(world, 3, GameMessage{msg::AirstrikeSelecting{true}}, 2.5f));
  // The laptop is put on the pawn by a command, so it is there to check once commands are applied.
  world.apply_commands();
  ASSERT_TRUE(world.has<killstreaks::hands::CallingIn>(pawn)) << "the laptop goes up";
  EXPECT_EQ(*world.get<killstreaks::hands::CallingIn>(pawn), (killstreaks::hands::CallingIn{2.5f, K::Airstrike, 1}));
}

}  // namespace
}  // namespace netplay
