// Where a bot would aim an airstrike, and a radar report entering memory.
#include "game/bots/hardpoints.hpp"

#include <gtest/gtest.h>

namespace bots {
namespace {

ThreatMemory at(glm::vec3 p, float known_at) {
  ThreatMemory t;
  t.pos = p;
  t.known_at = known_at;
  return t;
}

TEST(BotHardpoints, AirstrikeTargets) {
  using Threats = std::unordered_map<eng::Entity, ThreatMemory>;
  struct Case {
    const char* what;
    Threats threats;
    bool fallback;
    std::optional<std::uint32_t> count;
  };
  const std::vector<Case> cases = {
      {"two together far away", {{{1, 0}, at({30, 0, 0}, 9)}, {{2, 0}, at({35, 0, 0}, 9)}}, false, 2},
      {"one alone", {{{1, 0}, at({30, 0, 0}, 9)}}, false, std::nullopt},
      {"one alone as a fallback", {{{1, 0}, at({30, 0, 0}, 9)}}, true, 1},
      {"two together but too near", {{{1, 0}, at({15, 0, 0}, 9)}, {{2, 0}, at({18, 0, 0}, 9)}}, false, std::nullopt},
      {"two together, one forgotten", {{{1, 0}, at({30, 0, 0}, 9)}, {{2, 0}, at({35, 0, 0}, 4)}}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = bot_airstrike_target(glm::vec3(0.0f), c.threats, 10.0f, c.fallback);
    EXPECT_EQ(got.has_value(), c.count.has_value()) << c.what;
    if (got && c.count) EXPECT_EQ(got->second, *c.count) << c.what;
  }
}

TEST(BotHardpoints, ARadarReportEntersMemoryUnlessInSight) {
  std::unordered_map<eng::Entity, ThreatMemory> threats;
  const eng::Entity a{1, 0}, b{2, 0};
  ThreatMemory seen = at({1, 0, 1}, 3.0f);
  seen.visible = true;
  seen.vel = {1, 0, 0};
  threats[a] = seen;
  bot_memory_mark_reported(threats, a, {9, 0, 9}, 5.0f);
  bot_memory_mark_reported(threats, b, {4, 0, 4}, 5.0f);
  EXPECT_EQ(threats[a].pos, glm::vec3(1, 0, 1));
  EXPECT_EQ(threats[a].source, ThreatSource::Seen);
  EXPECT_EQ(threats[b].pos, glm::vec3(4, 0, 4));
  EXPECT_EQ(threats[b].known_at, 5.0f);
  EXPECT_EQ(threats[b].source, ThreatSource::Told);
  threats[a].visible = false;
  bot_memory_mark_reported(threats, a, {9, 0, 9}, 6.0f);
  EXPECT_EQ(threats[a].pos, glm::vec3(9, 0, 9));
  EXPECT_EQ(threats[a].vel, glm::vec3(0.0f));
  EXPECT_EQ(threats[a].source, ThreatSource::Told);
}

}  // namespace
}  // namespace bots
