// The figures' idle and patrol animator over time with fixed random picks,
// and which models wear the look.
#include "game/actor_idle/idle.hpp"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "testing/drelk/xanim/decoded.hpp"

namespace actor_idle {
namespace {

TEST(ActorFigures, BodyPartsWearTheLook) {
  const std::pair<const char*, bool> cases[] = {
      {"body_mp_usmc_assault", true}, {",,BODY_complete", true},   {"Head_sp_x", true},
      {"character_a", true},          {"viewhands_usmc", true},    {"viewmodel_hands_x", true},
      {"viewhand", false},            {"gear_vest", false},        {"weapon_m4", false},
      {"", false},                    {",", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(actor_idle_anim_pick(name), want) << name;
}

// A clip of `frames` at 10 frames a second, moving its root `travel` inches
// forward over the clip when `delta`.
models::Clip clip(std::uint16_t frames, float travel = 0, bool delta = false) {
  return testing::drelk::decoded_clip(frames, 10, travel, delta);
}

// Picks always the first choice; uniform draws give their low end.
const IdleRandom kLow{[](std::size_t) { return std::size_t{0}; }, [](float lo, float) { return lo; }};

TEST(ActorFigures, NewFigureTimingAndBeat) {
  const glm::quat facing_z = glm::angleAxis(-1.5707963f, glm::vec3(0, 1, 0));  // local +X to +Z
  const Idling idle = idling_for({clip(30), clip(10)}, 0, {1, 2, 3}, glm::quat(1, 0, 0, 0), 100);
  EXPECT_EQ(idle.leg, 2);
  EXPECT_FLOAT_EQ(idle.next_at, 106);  // twice the 3 s base idle
  EXPECT_FLOAT_EQ(idling_for({}, 0, {}, glm::quat(1, 0, 0, 0), 100).next_at, 110);
  const Idling beat = idling_for({clip(20, 100, true)}, 2, {1, 2, 3}, facing_z, 0);
  EXPECT_EQ(beat.leg, 1);
  EXPECT_NEAR(beat.far_end.x, 1, 1e-4f);
  EXPECT_NEAR(beat.far_end.y, 2, 1e-6f);
  EXPECT_NEAR(beat.far_end.z, 3 + 5.588f, 1e-4f);
  EXPECT_NEAR(beat.speed, 50 * 0.0254f, 1e-5f);  // 100 inches in 2 s
  struct Speed {
    models::Clip walk;
    float want;
  } speeds[] = {{clip(20, 100, false), 1.27f}, {clip(20, 8, true), 1.27f}, {nullptr, 1.27f}, {clip(10, 40, true), 1.016f}};
  for (const Speed& s : speeds) EXPECT_NEAR(patrol_speed(s.walk), s.want, 1e-5f);
  // Figures side by side start their first clip 1.37 s apart, wrapped into its length.
  const std::vector<models::Clip> three_s{clip(30)};
  EXPECT_FLOAT_EQ(first_clip_time(0, three_s), 0);
  EXPECT_FLOAT_EQ(first_clip_time(1, three_s), 1.37f);
  EXPECT_NEAR(first_clip_time(3, three_s), std::fmod(4.11f, 3.0f), 1e-5f);
  EXPECT_NEAR(first_clip_time(1, {clip(0)}), std::fmod(1.37f, 0.1f), 1e-5f);
}

TEST(ActorFigures, IdlesChangeClips) {
  eng::Transform tf;
  // One clip: never changes.
  Idling one = idling_for({clip(30)}, 0, {}, glm::quat(1, 0, 0, 0), 0);
  for (float t = 0; t < 60; t += 1) EXPECT_FALSE(idle_tick(one, tf, true, 0.016f, t, kLow));
  // Idle with twitches: not before next_at; a twitch (the draw is under
  // 0.45), held its length, then always the base idle, held 1.5 times.
  Idling tw = idling_for({clip(30), clip(20), clip(5)}, 0, {}, glm::quat(1, 0, 0, 0), 0);
  EXPECT_FALSE(idle_tick(tw, tf, true, 0.016f, 5.9f, kLow));
  auto c = idle_tick(tw, tf, true, 0.016f, 6, kLow);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->clip, 1u);
  EXPECT_FLOAT_EQ(c->fade, 0.35f);
  EXPECT_FLOAT_EQ(tw.next_at, 8);
  c = idle_tick(tw, tf, true, 0.016f, 8, kLow);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->clip, 0u);
  EXPECT_FLOAT_EQ(tw.next_at, 8 + 4.5f);
  // A draw of 0.45 or more keeps the base idle.
  const IdleRandom high{[](std::size_t) { return std::size_t{0}; }, [](float, float hi) { return hi; }};
  c = idle_tick(tw, tf, true, 0.016f, 20, high);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->clip, 0u);
  // Random choice: never the current clip.
  Idling rnd = idling_for({clip(30), clip(20), clip(5)}, 1, {}, glm::quat(1, 0, 0, 0), 0);
  for (std::size_t r = 0; r < 2; ++r) {
    rnd.current = 2;
    rnd.next_at = 0;
    const IdleRandom fixed{[r](std::size_t) { return r; }, [](float lo, float) { return lo; }};
    c = idle_tick(rnd, tf, true, 0.016f, 1, fixed);
    ASSERT_TRUE(c);
    EXPECT_NE(c->clip, 2u);
    EXPECT_FLOAT_EQ(rnd.next_at, 1 + std::max(c->clip == 0 ? 3.0f : 2.0f, 1.0f));  // no longer hold for kind 1
  }
}

TEST(ActorFigures, PatrolWalksItsBeatAndBack) {
  // Walk clip without root motion (1.27 m/s) and a 20 s idle (pause clamped to 10 s).
  Idling s = idling_for({clip(20), clip(200)}, 2, {0, 0, 0}, glm::quat(1, 0, 0, 0), 0);
  eng::Transform tf;
  float now = 0;
  auto run_until_pause = [&] {
    for (int i = 0; i < 2000; ++i) {
      now += 0.05f;
      if (auto c = idle_tick(s, tf, true, 0.05f, now, kLow); c && c->clip != 0) return c;
    }
    return std::optional<ClipChange>{};
  };
  // Out along +X at 1.27 m/s: 5.588 m in about 4.4 s.
  auto c = run_until_pause();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->clip, 1u);
  EXPECT_FLOAT_EQ(c->fade, 0.5f);
  EXPECT_NEAR(tf.translation.x, 5.588f, 0.26f);
  EXPECT_NEAR(now, 5.588f / 1.27f, 0.3f);
  EXPECT_EQ(s.leg, 0);
  EXPECT_FLOAT_EQ(s.next_at, now + 10);
  // Paused for ten seconds: it stands still.
  const glm::vec3 at = tf.translation;
  const float paused = now;
  for (int i = 0; i < 150; ++i) idle_tick(s, tf, true, 0.05f, paused + 0.05f * i, kLow);
  EXPECT_EQ(tf.translation, at);
  // Then it turns on the spot before walking back.
  now = paused + 10;
  bool turned_in_place = false;
  for (int i = 0; i < 200 && !turned_in_place; ++i) {
    now += 0.05f;
    const glm::vec3 before = tf.translation;
    idle_tick(s, tf, true, 0.05f, now, kLow);
    turned_in_place = tf.translation == before;
  }
  EXPECT_TRUE(turned_in_place);
  c = run_until_pause();
  ASSERT_TRUE(c);
  EXPECT_NEAR(tf.translation.x, 0, 0.26f);
  EXPECT_EQ(s.leg, 1);
  // A single-clip patrol turns at each end without pausing.
  Idling single = idling_for({clip(20)}, 2, {0, 0, 0}, glm::quat(1, 0, 0, 0), 0);
  eng::Transform t2;
  int flips = 0;
  for (int i = 0; i < 400; ++i) {
    const std::uint8_t leg = single.leg;
    const auto change = idle_tick(single, t2, true, 0.05f, 0.05f * i, kLow);
    EXPECT_FALSE(change && change->clip != 0);
    flips += single.leg != leg;
  }
  EXPECT_GE(flips, 2);
  EXPECT_EQ(single.current, 0u);
}

// Spawning on the sample map's zone.

}  // namespace
}  // namespace actor_idle
