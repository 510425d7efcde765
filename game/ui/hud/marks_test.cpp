#include "game/ui/hud/marks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/explosives/explosives.hpp"
#include "game/tune/store.hpp"

namespace ui::hud {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct FreshTuning {
  FreshTuning() { tune::reset_store_for_tests(); }
  ~FreshTuning() { tune::reset_store_for_tests(); }
};

TEST(Hitmarker, TimingHoldFadeAndKill) {
  FreshTuning tuning;
  struct Case {
    const char* what;
    HitTimes times;
    float now;
    bool shown, kill;
    float alpha;
  };
  const Case cases[] = {
      {"hit, held", {10, -1000, 10}, 10.1f, true, false, 1},
      {"hit, fading", {10, -1000, 10}, 10.33f, true, false, 0.5f},
      {"hit, gone after hold and fade", {10, -1000, 10}, 10.49f, false, false, 0},
      {"hit and kill together: kill marker", {10, 10, 10}, 10.3f, true, true, 1},
      {"kill marker fading", {10, 10, 10}, 10.5f, true, true, 0.5f},
      {"kill marker gone at 0.65 s", {10, 10, 10}, 10.651f, false, true, 0},
      {"older kill, newer hit: white", {10, 9, 10}, 10.1f, true, false, 1},
      {"hit in the future", {10, -1000, 10}, 9.9f, false, false, 0},
  };
  for (const Case& c : cases) {
    const auto look = hitmarker_look(c.times, c.now);
    ASSERT_EQ(look.has_value(), c.shown) << c.what;
    if (!look) continue;
    EXPECT_EQ(look->kill, c.kill) << c.what;
    EXPECT_NEAR(look->alpha, c.alpha, 1e-4) << c.what;
    EXPECT_EQ(look->image, "tarnwick_hitmarker_250_100_700_80_80") << c.what;
  }
}

TEST(Hitmarker, PopAndSmallerRepop) {
  FreshTuning tuning;
  const float rest = 2.5f + 7 + 1 + 0.8f + 1;
  // At the hit the pop is the full 0.5; once it has run out the size rests.
  EXPECT_NEAR(hitmarker_look({10, -1000, 10}, 10)->half_size, rest * 1.5f, 1e-4);
  EXPECT_NEAR(hitmarker_look({10, -1000, 10}, 10.2f)->half_size, rest, 1e-4);
  // A second hit 0.05 s after the first starts the smaller re-pop.
  const auto second = hitmarker_look({10.05f, -1000, 10}, 10.05f);
  ASSERT_TRUE(second);
  const float first_pop = hitmarker_look({10, -1000, 10}, 10.05f)->half_size / rest - 1;
  EXPECT_NEAR(second->half_size / rest - 1, std::max(first_pop, 0.05f), 1e-4);
  EXPECT_LT(second->half_size / rest - 1, 0.5f);
}

TEST(MarkAngle, AroundTheViewer) {
  struct Case {
    const char* what;
    glm::vec3 source;
    float yaw, want;
  };
  // Yaw 0 faces -z; positive yaw turns towards -x.
  const Case cases[] = {
      {"ahead", {0, 0, -5}, 0, 0},
      {"right", {5, 0, 0}, 0, kPi / 2},
      {"left", {-5, 0, 0}, 0, -kPi / 2},
      {"turned left, ahead is -x", {-5, 0, 0}, kPi / 2, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(mark_angle(c.source, {0, 0, 0}, c.yaw), c.want, 1e-5) << c.what;
  EXPECT_NEAR(std::abs(mark_angle({0, 0, 5}, {0, 0, 0}, 0)), kPi, 1e-5) << "behind";
}

TEST(GrenadeIndicators, KindsAndRanges) {
  const float in = 0.0254f;
  struct Case {
    std::uint8_t kind;
    bool excluded;
    float inches;
    bool hardcore, want;
  };
  const Case cases[] = {
      {0, false, 240, false, true}, {0, false, 260, false, false}, {1, false, 260, false, true},
      {1, false, 510, false, false}, {0, false, 100, true, false}, {1, false, 100, true, true},
      {0, true, 10, false, false},  {2, false, 10, false, false},  {3, false, 10, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(grenade_indicated({c.kind, c.excluded, {0, 0, -c.inches * in}}, {0, 0, 0}, c.hardcore), c.want)
        << int(c.kind) << " at " << c.inches;
}

TEST(ExplosivesScan, OwnersTeamsAndRange) {
  const float in = 0.0254f;
  eng::World world;
  const eng::Entity viewer = world.spawn(combat::Pawn{"me", 0, 0, 0, 1, tdm::Team::Allies});
  const eng::Entity mate = world.spawn(combat::Pawn{"mate", 0, 0, 0, 2, tdm::Team::Allies});
  const eng::Entity enemy = world.spawn(combat::Pawn{"foe", 0, 0, 0, 3, tdm::Team::Axis});
  const eng::Entity gone = world.spawn(combat::Pawn{"gone", 0, 0, 0, 4, tdm::Team::Axis});
  world.despawn(gone);
  auto place = [&](std::string weapon, eng::Entity owner, glm::vec3 inches) {
    explosives::Explosive ex;
    ex.weapon = std::move(weapon);
    ex.owner = owner;
    eng::Transform t;
    t.translation = inches * in;
    world.spawn(ex, eng::GlobalTransform::from(t));
  };
  place("claymore_mp", enemy, {511, 0, 0});      // yielded
  place("claymore_mp", enemy, {513, 0, 0});      // too far
  place("c4_mp", enemy, {100, 130, 0});          // too high
  place("c4_mp", enemy, {0, -120, 60});          // yielded
  place("frag_grenade_mp", enemy, {10, 0, 0});   // not a placed charge
  place("c4_mp", viewer, {10, 0, 0});            // own
  place("c4_mp", mate, {20, 0, 0});              // team-mate's
  place("claymore_mp", gone, {30, 0, 0});        // owner gone

  struct Case {
    std::uint8_t mode;
    std::vector<float> distances;
  };
  const Case cases[] = {{0, {511, 60}}, {1, {511, 60, 20}}};
  for (const Case& c : cases) {
    combat::set_match_mode(c.mode);
    const auto found = hud_explosives_near(world, {0, 0, 0}, viewer, tdm::Team::Allies);
    ASSERT_EQ(found.size(), c.distances.size()) << int(c.mode);
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i].distance, c.distances[i], 0.01f);
  }
  combat::set_match_mode(0);
}

TEST(ExplosivesScan, NearestFourFirst) {
  std::vector<NearExplosive> found;
  for (float d : {300.0f, 50.0f, 400.0f, 10.0f, 200.0f}) found.push_back({d, {d, 0, 0}});
  const auto marked = nearest_explosives(found);
  ASSERT_EQ(marked.size(), 4u);
  EXPECT_EQ(marked[0].distance, 10);
  EXPECT_EQ(marked[1].distance, 50);
  EXPECT_EQ(marked[2].distance, 200);
  EXPECT_EQ(marked[3].distance, 300);
}

}  // namespace
}  // namespace ui::hud
