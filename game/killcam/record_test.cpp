#include "game/killcam/record.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "game/killcam/replay.hpp"

namespace killcam::record {
namespace {

const eng::Entity kA = eng::Entity::from_bits(1), kB = eng::Entity::from_bits(2), kC = eng::Entity::from_bits(3);

Frame frame(float time, std::vector<PawnSnap> pawns, std::vector<ObjectSnap> objects = {},
            std::vector<StreakSnap> streaks = {}) {
  return Frame{std::move(pawns), std::move(objects), std::move(streaks), time};
}
PawnSnap pawn(eng::Entity e, glm::vec3 at, float yaw = 0.0f) {
  PawnSnap p;
  p.pawn = e;
  p.position = at;
  p.view_yaw = yaw;
  return p;
}

TEST(KillcamHistory, KillsNameTheLatestDamageAndSkipSuicidesAndTheWorld) {
  History h;
  const std::vector<combat::Damage> damage = {{kB, "mp5_mp", kA, 40, combat::HitLocation::Torso},
                                              {kB, "ak47_mp", kA, 60, combat::HitLocation::Head}};
  const std::vector<combat::Killed> kills = {{kB, "ak47_mp", kA, combat::HitLocation::Head},
                                             {kB, "ak47_mp", kA, combat::HitLocation::Head},
                                             {kC, "falling", std::nullopt, combat::HitLocation::Torso},
                                             {kA, "frag", kA, combat::HitLocation::Torso}};
  record_messages(h, 5.0f, {}, {}, damage, kills);
  ASSERT_EQ(h.kills.size(), 2u);
  for (const KillRecord& k : h.kills) EXPECT_EQ(k, (KillRecord{kB, kA, "ak47_mp", 5.0f, true}));
  // Kills stay 42 s, shots 12 s; exactly that old stays.
  weapons::ShotFired shot;
  record_messages(h, 30.0f, {shot}, {}, {}, {});
  record_messages(h, 42.0f, {}, {}, {}, {});
  EXPECT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.kills.size(), 2u);
  record_messages(h, 47.01f, {}, {}, {}, {});
  EXPECT_TRUE(h.shots.empty());
  EXPECT_TRUE(h.kills.empty());
}

// The weapon a kill is replayed with: its latest damage's, or the kill's own
// where that damage named none (a guest hears from its host how much it was
// hurt, not with what) or there was none.
TEST(KillcamHistory, AKillWhoseDamageNamedNoWeaponKeepsItsOwn) {
  struct Case {
    const char* what;
    std::vector<combat::Damage> damage;
    const char* killed_with;
    const char* replayed_with;
  } cases[] = {
      {"the damage names it", {{kB, "mp5_mp", kA, 100, combat::HitLocation::Torso}}, "mp5_mp", "mp5_mp"},
      {"the damage names another", {{kB, "mp5_mp", kA, 100, combat::HitLocation::Torso}}, "ak47_mp", "mp5_mp"},
      {"the damage names none", {{kB, "", kA, 100, combat::HitLocation::Torso}}, "ak47_mp", "ak47_mp"},
      {"the named damage, then hurt without a name",
       {{kB, "mp5_mp", kA, 0, combat::HitLocation::Torso}, {kB, "", kA, 100, combat::HitLocation::Torso}},
       "ak47_mp",
       "ak47_mp"},
      {"no damage", {}, "ak47_mp", "ak47_mp"},
  };
  for (const Case& c : cases) {
    History h;
    record_messages(h, 5.0f, {}, {}, c.damage, {{kB, c.killed_with, kA, combat::HitLocation::Torso}});
    ASSERT_EQ(h.kills.size(), 1u) << c.what;
    EXPECT_EQ(h.kills.front().weapon, c.replayed_with) << c.what;
  }
}

TEST(KillcamHistory, SnapshotsAreTakenAtMostEveryTwentiethOfASecond) {
  History h;
  const float frames[] = {0.0f, 0.02f, 0.049f, 0.05f, 0.2f, 0.21f, 0.26f};
  std::vector<float> taken;
  for (float t : frames)
    if (snapshot_due(h, t)) taken.push_back(t);
  EXPECT_EQ(taken, (std::vector<float>{0.0f, 0.05f, 0.2f, 0.26f}));
}

TEST(KillcamHistory, SamplingAndInterpolation) {
  History h;
  add_frame(h, frame(1.0f, {pawn(kA, {0, 0, 0}, 3.1f), pawn(kB, {0, 0, 0})}));
  add_frame(h, frame(2.0f, {pawn(kA, {1, 0, 0}, -3.1f), pawn(kB, {4, 0, 0})}));
  // Before the oldest: the oldest on both sides.
  auto early = killcam_history_sample(h, 0.5f);
  ASSERT_TRUE(early);
  EXPECT_EQ(early->before, early->after);
  EXPECT_EQ(early->fraction, 0.0f);
  // At or after the newest: nothing, unless the newest is asked for.
  EXPECT_FALSE(killcam_history_sample(h, 2.0f));
  ASSERT_TRUE(sample_or_newest(h, 3.0f));
  EXPECT_EQ(sample_or_newest(h, 3.0f)->before->time, 2.0f);

  auto s = killcam_history_sample(h, 1.25f);
  ASSERT_TRUE(s);
  EXPECT_FLOAT_EQ(s->fraction, 0.25f);
  auto a = interpolate_pawn(*s, kA);
  ASSERT_TRUE(a);
  EXPECT_NEAR(a->position.x, 0.25f, 1e-5f);
  // From +3.1 to -3.1 the yaw turns through pi, not through 0.
  EXPECT_NEAR(a->view_yaw, 3.1f + 0.25f * (2.0f * 3.14159265f - 6.2f), 1e-4f);
  // 4 m apart is a jump: the earlier place up to the midpoint, then the later.
  EXPECT_EQ(interpolate_pawn(*s, kB)->position.x, 0.0f);
  EXPECT_EQ(interpolate_pawn(*killcam_history_sample(h, 1.5f), kB)->position.x, 0.0f);
  EXPECT_EQ(interpolate_pawn(*killcam_history_sample(h, 1.6f), kB)->position.x, 4.0f);
  EXPECT_FALSE(interpolate_pawn(*s, kC));
}

TEST(KillcamHistory, TheKillersGrenadeNearTheBlastIsRidden) {
  struct Case {
    float distance;  // of the grenade from the blast in the last frame
    float blast_age;  // seconds before the kill
    eng::Entity owner;
    bool found;
  };
  const Case cases[] = {
      {2.0f, 0.5f, kA, true},
      {3.0f, 0.5f, kA, false},
      {2.0f, 1.5f, kA, false},  // the blast is too long before the kill
      {2.0f, 0.5f, kB, false},  // somebody else's grenade
  };
  const eng::Entity grenade = eng::Entity::from_bits(9);
  for (const Case& c : cases) {
    History h;
    const float blast_at = 10.0f - c.blast_age;
    for (int i = 0; i < 6; ++i) {
      const float t = blast_at - 0.3f + 0.05f * i;
      add_frame(h, frame(t, {}, {{grenade, c.owner, "projectile_m67", {c.distance, 0, 0}, {1, 0, 0, 0}}}));
    }
    grenades::Exploded blast;
    blast.attacker = kA;
    blast.position = {0, 0, 0};
    h.blasts.push_back({blast_at, blast});
    const auto found = find_explosive(h, {kB, kA, "Frag Grenade", 10.0f, false});
    EXPECT_EQ(found.has_value(), c.found) << c.distance << " " << c.blast_age;
    if (found) {
      EXPECT_EQ(*found, grenade);
    }
  }
}

TEST(KillcamReplay, SlowMotionDipsAroundTheKill) {
  const SlowMotion s{0.30f, 0.35f};
  EXPECT_NEAR(slowmo_speed(s, 10.0f, 9.95f), 0.30f, 1e-5f);
  EXPECT_NEAR(slowmo_speed(s, 10.0f, 7.0f), 1.0f, 1e-5f);
  const auto table = killcam_slowmo_table(s, 5.0f, 12.0f, 10.0f);
  ASSERT_GE(table.size(), 2u);
  EXPECT_EQ(table.front(), 5.0f);
  EXPECT_GE(table.back(), 12.0f);
  EXPECT_LT(table[table.size() - 2], 12.0f);
  Replay r;
  r.start = 5.0f;
  r.end = 12.0f;
  r.kill.time = 10.0f;
  r.started_at = 100.0f;
  r.time_table = table;
  // Far from the kill one second of real time covers about one second.
  EXPECT_NEAR(replay_time(r, 101.0f) - replay_time(r, 100.0f), 1.0f, 0.02f);
  // Find the moment the replay passes the kill: a second around it covers far less.
  float real = 100.0f;
  while (replay_time(r, real) < 9.95f) real += 0.01f;
  const float covered = replay_time(r, real + 0.5f) - replay_time(r, real - 0.5f);
  EXPECT_GT(covered, 0.3f);
  EXPECT_LT(covered, 0.5f);
  // The table is limited to one minute of real time however slow the dip.
  const auto capped = killcam_slowmo_table({0.05f, 30.0f}, 0.0f, 1000.0f, 10.0f);
  EXPECT_EQ(capped.size(), kTableMax);
  // Past the table the clock runs at real speed.
  Replay plain;
  plain.start = 3.0f;
  plain.started_at = 10.0f;
  EXPECT_FLOAT_EQ(replay_time(plain, 12.5f), 5.5f);
  EXPECT_FLOAT_EQ(replay_time(plain, 9.0f), 3.0f);
}

TEST(KillcamReplay, EyeFieldOfView) {
  constexpr float kDeg = 3.14159265f / 180.0f;
  EXPECT_NEAR(killcam_fov(65, 0, 1, false), 65 * kDeg, 1e-5f);   // no ADS field of view: the base one
  EXPECT_NEAR(killcam_fov(65, 30, 0.5f, false), 47.5f * kDeg, 1e-5f);
  EXPECT_NEAR(killcam_fov(65, 30, 1, true), 30 * kDeg, 1e-4f);  // at 65 the scaled zoom is the zoom
  EXPECT_NEAR(killcam_fov(200, 0, 0, false), 120 * kDeg, 1e-5f);
}

// A streak's kill names its gun by the weapon; the killer's gun of that kind
// nearest the victim in the newest frame at the kill made it.
TEST(KillcamRecord, AStreaksKillFindsTheGunThatMadeIt) {
  EXPECT_EQ(streak_source_of("cobra_20mm_mp"), StreakSource::Helicopter);
  EXPECT_EQ(streak_source_of("hind_ffar_mp"), StreakSource::Helicopter);
  EXPECT_EQ(streak_source_of("sentry_minigun_mp"), StreakSource::Sentry);
  EXPECT_EQ(streak_source_of("artillery_mp"), std::nullopt);
  EXPECT_EQ(streak_source_of("ak47_mp"), std::nullopt);
  const eng::Entity near_heli = eng::Entity::from_bits(10), far_heli = eng::Entity::from_bits(11),
                    other = eng::Entity::from_bits(12), gun = eng::Entity::from_bits(13);
  History h;
  h.frames.push_back(frame(1.0f, {pawn(kB, {0, 0, 0})}, {},
                           {{far_heli, kA, StreakSource::Helicopter, {0, 20, 80}},
                            {near_heli, kA, StreakSource::Helicopter, {0, 20, 10}},
                            {other, kC, StreakSource::Helicopter, {0, 20, 0}},
                            {gun, kA, StreakSource::Sentry, {1, 0, 0}}}));
  h.frames.push_back(frame(1.05f, {pawn(kB, {0, 0, 0})}, {}, {{near_heli, kA, StreakSource::Helicopter, {0, 20, 12}}}));
  KillRecord k{kB, kA, "cobra_20mm_mp", 1.02f, false};
  EXPECT_EQ(find_streak_source(h, k), near_heli);
  k.weapon = "sentry_minigun_mp";
  EXPECT_EQ(find_streak_source(h, k), gun);
  k.weapon = "artillery_mp";
  EXPECT_EQ(find_streak_source(h, k), std::nullopt);
  k = {kB, kC, "sentry_minigun_mp", 1.02f, false};
  EXPECT_EQ(find_streak_source(h, k), std::nullopt) << "the other caller has no sentry gun";
  const auto s = killcam_history_sample(h, 1.025f);
  ASSERT_TRUE(s);
  const auto at = interpolate_streak(*s, near_heli);
  ASSERT_TRUE(at);
  EXPECT_NEAR(at->z, 11.0f, 1e-3f);
}

}  // namespace
}  // namespace killcam::record
