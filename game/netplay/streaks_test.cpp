#include "game/netplay/streaks.hpp"

#include <limits>

#include <gtest/gtest.h>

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
  for (const Case& c : cases) {
    const auto got = strike_target_on_ground(c.claimed, c.ground);
    ASSERT_EQ(got.has_value(), c.height.has_value()) << c.what;
    if (!got) continue;
    EXPECT_EQ(*got, glm::vec3(c.claimed.x, *c.height, c.claimed.z)) << c.what;
  }
}

TEST(GuestCallIn, RefusedUnlessHeldIdleAndAimedAtTheMap) {
  killstreaks::Killstreak ks;
  ks.held = killstreaks::streak_bit(K::Uav) | killstreaks::streak_bit(K::Airstrike);
  const killstreaks::HardpointInput idle;
  killstreaks::HardpointInput waiting;
  waiting.pressed = true;
  const glm::vec3 ground(1, 0, 1);
  struct Case {
    const char* what;
    msg::CallIn call;
    const killstreaks::HardpointInput* pending;
    std::optional<glm::vec3> target;
    std::optional<std::string_view> refusal;
  } cases[] = {
      {"a held UAV", {0, false, {}}, &idle, std::nullopt, std::nullopt},
      {"a held airstrike on the ground", {2, true, ground}, &idle, ground, std::nullopt},
      {"a helicopter not held", {4, false, {}}, &idle, std::nullopt, "a streak it does not hold"},
      {"a care package not held", {1, false, {}}, &idle, std::nullopt, "a streak it does not hold"},
      {"kind 5", {5, false, {}}, &idle, std::nullopt, "an unknown kind"},
      {"kind 255", {255, false, {}}, &idle, std::nullopt, "an unknown kind"},
      {"a second request in one frame", {0, false, {}}, &waiting, std::nullopt, "a request already waiting"},
      {"an airstrike without a target", {2, false, {}}, &idle, std::nullopt, "an airstrike without a target"},
      {"an airstrike off the map", {2, true, {5000, 0, 5000}}, &idle, std::nullopt, "a target off the map"},
  };
  for (const Case& c : cases) EXPECT_EQ(call_in_refusal(ks, *c.pending, c.call, c.target), c.refusal) << c.what;
}

}  // namespace
}  // namespace netplay
