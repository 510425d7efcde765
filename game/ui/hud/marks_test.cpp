/*
 * Checks the HUD marks at two levels: the functions that decide look, angle and range are called
 * directly with tables of cases, and the drawing functions run against a panel fixture whose
 * recorded images are inspected. The scan test builds a small world of pawns and charges. Most
 * tables put the player at the origin with yaw 0, where ahead is -z, so expected values can be
 * worked out by hand. Times are plain floats handed in by the test, so nothing depends on a real
 * clock.
 */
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
#include "game/ui/hud/panel_test_support.hpp"

namespace ui::hud {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Resets the tuning store on entry and again in the destructor, which also runs when a fatal
// assertion leaves the test early. Values therefore do not leak from one test into the next.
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
  // The times are last hit, last kill and pop start; -1000 puts the kill far in the past. The rows
  // with alpha 0.5 sit halfway through their fade, at 0.33 s for a hit and 0.5 s for a kill.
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
    // Rows that expect no marker stop here, so their kill and alpha columns are not compared.
    if (!look) continue;
    EXPECT_EQ(look->kill, c.kill) << c.what;
    EXPECT_NEAR(look->alpha, c.alpha, 1e-4) << c.what;
    // The suffix is length, width, gap, outline and taper in hundredths: 250 stands for a length
    // of 2.5 and 80 for an outline of 0.8.
    EXPECT_EQ(look->image, "tarnwick_hitmarker_250_100_700_80_80") << c.what;
  }
}

TEST(Hitmarker, PopAndSmallerRepop) {
  FreshTuning tuning;
  // Length, gap, width, outline and the fixed 1 from hitmarker_look, 12.3 in all, which is the
  // half size once no pop is left.
  const float rest = 2.5f + 7 + 1 + 0.8f + 1;
  // At the hit the pop is the full 0.5; once it has run out the size rests.
  EXPECT_NEAR(hitmarker_look({10, -1000, 10}, 10)->half_size, rest * 1.5f, 1e-4);
  // Requires the pop to be over 0.2 s after the hit while the marker is still visible.
  EXPECT_NEAR(hitmarker_look({10, -1000, 10}, 10.2f)->half_size, rest, 1e-4);
  // A second hit 0.05 s after the first starts the smaller re-pop.
  const auto second = hitmarker_look({10.05f, -1000, 10}, 10.05f);
  ASSERT_TRUE(second);
  // The same moment without the second hit, so it isolates what is left of the first pop.
  const float first_pop = hitmarker_look({10, -1000, 10}, 10.05f)->half_size / rest - 1;
  // The second hit has age 0 here, so its re-pop is at its full 0.05; the marker must show
  // whichever pop is larger.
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
  // Straight behind, atan2 may return pi or -pi depending on the sign of a tiny rounding error, so
  // only the size of the angle is compared.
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
  // Columns are kind, excluded, inches, hardcore and the wanted answer. Distances stay 10 inches
  // off the limits, as at 240 and 260 around 250, because the trip through metres can round a
  // value on the limit either way.
  const Case cases[] = {
      {0, false, 240, false, true}, {0, false, 260, false, false}, {1, false, 260, false, true},
      {1, false, 510, false, false}, {0, false, 100, true, false}, {1, false, 100, true, true},
      {0, true, 10, false, false},  {2, false, 10, false, false},  {3, false, 10, false, false},
  };
  // The grenade lies on the -z axis, so its distance is exactly the inches column. The kind is
  // cast to int in the message because a uint8_t would print as a character.
  for (const Case& c : cases)
    EXPECT_EQ(grenade_indicated({c.kind, c.excluded, {0, 0, -c.inches * in}}, {0, 0, 0}, c.hardcore), c.want)
        << int(c.kind) << " at " << c.inches;
}

TEST(ExplosivesScan, OwnersTeamsAndRange) {
  const float in = 0.0254f;
  eng::World world;
  const eng::Entity viewer = world.spawn(combat::Pawn{"me", 0, 0, 0, 1, match::Team::Allies});
  const eng::Entity mate = world.spawn(combat::Pawn{"mate", 0, 0, 0, 2, match::Team::Allies});
  const eng::Entity enemy = world.spawn(combat::Pawn{"foe", 0, 0, 0, 3, match::Team::Axis});
  const eng::Entity gone = world.spawn(combat::Pawn{"gone", 0, 0, 0, 4, match::Team::Axis});
  // The handle stays in use below but no longer leads to a pawn, which sets up the case of a
  // charge that outlives its owner.
  world.despawn(gone);
  // Takes offsets in inches and stores metres. The GlobalTransform is attached directly because
  // the scan reads that component and the test runs no engine update that could derive it.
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
  // Mode 0 compares teams and mode 1 is free-for-all, where the team-mate's C4 at 20 inches joins
  // the list. The order is that of placement, not of distance, and the charge 120 inches below
  // counts as 60 because height is left out.
  const Case cases[] = {{0, {511, 60}}, {1, {511, 60, 20}}};
  for (const Case& c : cases) {
    world.insert_resource(combat::MatchRules{c.mode, false});
    const auto found = hud_explosives_near(world, {0, 0, 0}, viewer, match::Team::Allies);
    ASSERT_EQ(found.size(), c.distances.size()) << int(c.mode);
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i].distance, c.distances[i], 0.01f);
  }
}

TEST(ExplosivesScan, NearestFourFirst) {
  std::vector<NearExplosive> found;
  for (float d : {300.0f, 50.0f, 400.0f, 10.0f, 200.0f}) found.push_back({d, {d, 0, 0}});
  const auto marked = nearest_explosives(found);
  // Fatal on a mismatch, since the lines below index four entries. Of the five charges the one at
  // 400 is dropped.
  ASSERT_EQ(marked.size(), 4u);
  EXPECT_EQ(marked[0].distance, 10);
  EXPECT_EQ(marked[1].distance, 50);
  EXPECT_EQ(marked[2].distance, 200);
  EXPECT_EQ(marked[3].distance, 300);
}

using testing_support::PanelFixture;

// Comparing centres keeps the position checks independent of the size of an image.
glm::vec2 centre(const draw::HudImage& i) { return {i.x + i.w / 2, i.y + i.h / 2}; }

TEST(MarksDraw, HitmarkerAtTheCentreShiftedWhenAimed) {
  struct Case {
    float ads, dy;
    bool kill;
  };
  // A fraction of 3 is clamped to 1 and shifts by the same 2.2 as full aim, while 0.5 shifts by
  // half of it.
  const Case cases[] = {{0, 0, false}, {1, 2.2f, false}, {3, 2.2f, true}, {0.5f, 1.1f, true}};
  for (const Case& c : cases) {
    PanelFixture f;
    auto p = f.painter();
    hud_hitmarker(p, {10, c.kill ? 10.0f : -1000.0f, 10}, c.ads, 10.2f);
    const auto images = f.images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_NEAR(centre(images[0]).x, 320, 1e-4);
    EXPECT_NEAR(centre(images[0]).y, 240 + c.dy, 1e-4);
    // Green tells the two looks apart, as red is 1 in both.
    EXPECT_FLOAT_EQ(images[0].colour[1], c.kill ? 0.13f : 1.0f);
  }
}

TEST(MarksDraw, DamageDirectionsAroundTheCentre) {
  struct Case {
    const char* what;
    glm::vec3 source;
    float now;
    glm::vec2 at;
    float rotation, alpha;
  };
  const float pi = std::numbers::pi_v<float>;
  // The damage happens at 10, so at 11.75 a quarter of a second remains and the alpha is 2 * 0.25
  // = 0.5.
  const Case cases[] = {
      {"ahead", {0, 0, -3}, 10, {320, 240 - 128}, 0, 1},
      {"right, fading", {3, 0, 0}, 11.75f, {320 + 128, 240}, pi / 2, 0.5f},
      {"behind", {0, 0, 3}, 10, {320, 240 + 128}, pi, 1},
  };
  for (const Case& c : cases) {
    PanelFixture f;
    auto p = f.painter();
    const DamageFrom from{c.source, 10};
    hud_damage_directions(p, {&from, 1}, {0, 0, 0}, 0, c.now);
    const auto images = f.images();
    ASSERT_EQ(images.size(), 1u) << c.what;
    EXPECT_NEAR(centre(images[0]).x, c.at.x, 1e-3) << c.what;
    EXPECT_NEAR(centre(images[0]).y, c.at.y, 1e-3) << c.what;
    // Compared without sign, because the angle for a source directly behind can come out as pi or
    // -pi.
    EXPECT_NEAR(std::abs(images[0].rotation), c.rotation, 1e-5) << c.what;
    EXPECT_NEAR(images[0].colour[3], c.alpha, 1e-5) << c.what;
  }
  PanelFixture old;
  auto p = old.painter();
  const DamageFrom from{{0, 0, -3}, 10};
  // At an age of 2.1 s the computed alpha is -0.2, and no image may reach the list.
  hud_damage_directions(p, {&from, 1}, {0, 0, 0}, 0, 12.1f);
  EXPECT_TRUE(old.images().empty()) << "gone 2 s after the damage";
}

TEST(MarksDraw, GrenadeIconAndPointer) {
  PanelFixture f;
  auto p = f.painter();
  // Both grenades are 260 inches ahead, beyond the 250 of a frag but inside the 500 of a flash
  // grenade.
  const GrenadeNear g[] = {{1, false, {0, 0, -260 * 0.0254f}}, {0, false, {0, 0, -260 * 0.0254f}}};
  hud_grenade_indicators(p, g, {0, 0, 0}, 0, false);
  const auto images = f.images();
  ASSERT_EQ(images.size(), 2u);  // the frag is out of range
  EXPECT_EQ(images[0].image, "flashbangicon");
  EXPECT_NEAR(centre(images[0]).y, 240 - 50, 1e-3);
  EXPECT_EQ(images[1].image, "grenadepointer");
  EXPECT_NEAR(centre(images[1]).y, 240 - 70.5f, 1e-3);
}

TEST(MarksDraw, ExplosiveMarkersSquareInPixels) {
  PanelFixture f(1280, 720);
  auto p = f.painter();
  const std::vector<NearExplosive> marked = {{10, {0, 0, 0}}, {20, {1, 0, 0}}};
  // Plays the part of the camera: the charge at x 1 has no pixel and must give no marker, the
  // other lands mid-view. It also checks that markers are raised by 0.6096 m, which is 24 inches.
  hud_explosive_markers(p, std::span<const NearExplosive>(marked), [](glm::vec3 at) -> std::optional<glm::vec2> {
    if (at.x > 0.5f) return std::nullopt;  // behind the camera
    EXPECT_NEAR(at.y, 0.6096f, 1e-6);
    return glm::vec2(640, 360);
  });
  const auto images = f.images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].image, "waypoint_bombsquad");
  EXPECT_NEAR(images[0].w, images[0].h, 1e-3);
  // Recorded images are in window pixels here, so the 14 units of height become 14 * 720 / 480 =
  // 21.
  EXPECT_NEAR(images[0].h, 14 * 720.0f / 480, 1e-3);
  EXPECT_NEAR(images[0].x + images[0].w / 2, 640, 1e-3);
}

}  // namespace
}  // namespace ui::hud
