/*
 * Pins the exact strings the name functions return and the rates gait_playback_rate gives. The
 * larger tables are local arrays of rows walked by a loop, and the smaller checks call the
 * function directly. Stance, gait and direction are passed as bare numbers, so a row starting {1,
 * 2, 0} means crouch, run, forward. No state passes between tests: the rate test builds its clips
 * in memory with locomotion(), and the others need just numbers, a level key and BodyWeapon
 * values.
 */
#include "game/thirdperson/names.hpp"

#include <gtest/gtest.h>

namespace thirdperson {
namespace {

using K = BodyWeaponKind;

TEST(BodyAnimNames, BaseNamesByStanceGaitDirectionAndWeapon) {
  struct Case {
    std::uint8_t stance, gait, dir;
    K kind;
    bool aiming;
    const char* name;
  };
  // Names can't be composed from stance, gait and weapon by one rule, which is why odd rows are
  // listed: a crouched sprint takes the sprint name without a stance, a prone pistol crawls under
  // the plain name, and a crouched grenade walk borrows the pistol's name while the crouched
  // grenade run has its own.
  const Case cases[] = {
      {0, 0, 0, K::Rifle, false, "pb_stand_alert"},
      {0, 0, 0, K::Rifle, true, "pb_stand_ads"},
      {0, 0, 0, K::Launcher, true, "pb_stand_ads_RPG"},
      {0, 1, 2, K::Rifle, false, "pb_stand_shoot_walk_left"},
      {0, 1, 1, K::Pistol, false, "pb_combatwalk_back_loop_pistol"},
      {0, 2, 0, K::Pistol, false, "pb_pistol_run_fast"},
      {0, 2, 1, K::Pistol, false, "pb_combatrun_back_loop_pistol"},
      {0, 2, 3, K::Launcher, false, "pb_combatrun_right_RPG"},
      {1, 3, 0, K::Pistol, false, "pb_sprint_pistol"},
      {1, 2, 0, K::Pistol, false, "pb_crouch_run_forward_pistol"},
      {1, 2, 0, K::Launcher, false, "pb_crouch_run_forward_RPG"},
      {1, 1, 3, K::Rifle, false, "pb_crouch_shoot_run_right"},
      {2, 0, 0, K::Rifle, true, "pb_prone_aim"},
      {2, 1, 1, K::Pistol, false, "pb_prone_crawl_back"},
      {2, 2, 0, K::Grenade, false, "pb_prone_grenade_crawl"},
      {2, 2, 2, K::Grenade, false, "pb_prone_grenade_crawl_left"},
      {1, 1, 2, K::Grenade, false, "pb_crouch_walk_left_pistol"},
      {1, 2, 2, K::Grenade, false, "pb_crouch_run_left_grenade"},
      {0, 1, 0, K::Grenade, false, "pb_combatrun_forward_loop_stickgrenade"},
      {0, 2, 3, K::Grenade, false, "pb_combatrun_right_loop_grenade"},
      {0, 0, 0, K::Grenade, true, "pb_stand_grenade_pullpin"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(body_base_anim_name(c.stance, c.gait, c.dir, c.kind, c.aiming), c.name) << c.name;
}

TEST(BodyAnimNames, RelaxedHubNamesOnlyStanding) {
  EXPECT_EQ(relaxed_anim_name(0, 0, 0, K::Rifle, false, "mp_hubyard"), "hubyard_dez_1_idle");
  EXPECT_EQ(relaxed_anim_name(0, 1, 0, K::Rifle, false, "mp_hubyard"), "patrol_bored_patrolwalk");
  EXPECT_EQ(relaxed_anim_name(0, 2, 0, K::Rifle, false, "mp_hubyard"), "combat_jog");
  // A sideways run has no relaxed name, so the base table answers although the hub key is passed.
  EXPECT_EQ(relaxed_anim_name(0, 2, 2, K::Rifle, false, "mp_hubyard"), "pb_combatrun_left_loop");
  EXPECT_EQ(relaxed_anim_name(1, 0, 0, K::Rifle, false, "mp_hubyard"), "pb_crouch_alert");
}

TEST(BodyAnimNames, StumblesDeathsAndThrows) {
  EXPECT_EQ(stumble_anim_name(0, 1, 2, K::Rifle, false), "pb_stumble_walk_left");
  EXPECT_EQ(stumble_anim_name(0, 2, 1, K::Pistol, false), "pb_stumble_pistol_back");
  // Sprinting ignores the direction: 3 is right, yet the forward stumble comes back.
  EXPECT_EQ(stumble_anim_name(0, 3, 3, K::Rifle, false), "pb_stumble_forward");
  EXPECT_EQ(stumble_anim_name(1, 0, 0, K::Rifle, false), "pb_crouch_alert");

  // Being downed wins over stance and gait: prone and running still gives the last stand death.
  // Below, front() shows which list was chosen and size() that its length has not changed.
  EXPECT_EQ(death_anim_names(true, 2, 2, 0).front(), "pb_laststand_death");
  EXPECT_EQ(death_anim_names(false, 2, 0, 0).front(), "pb_prone_death_quickdeath");
  EXPECT_EQ(death_anim_names(false, 2, 0, 0).size(), 1u);
  EXPECT_EQ(death_anim_names(false, 1, 2, 2).front(), "pb_death_run_left");
  EXPECT_EQ(death_anim_names(false, 1, 2, 0).size(), 2u);
  EXPECT_EQ(death_anim_names(false, 1, 1, 0).size(), 5u);
  EXPECT_EQ(death_anim_names(false, 0, 2, 1).front(), "pb_death_run_back");
  EXPECT_EQ(death_anim_names(false, 0, 3, 2).size(), 3u);  // sprinting takes the forward run list
  EXPECT_EQ(death_anim_names(false, 0, 1, 2).size(), 8u);

  // The pt_ or pb_ prefix follows no single argument: the two still throws below differ in it.
  EXPECT_EQ(throw_anim_name(0, true), "pt_stand_grenade_throw");
  EXPECT_EQ(throw_anim_name(1, false), "pb_crouch_grenade_throw");
  EXPECT_EQ(throw_anim_name(2, false), "pt_prone_grenade_throw");
}

TEST(BodyAnimNames, WeaponKindReloadsAndShots) {
  // Each value is {weapon_class, player_anim_type}. Either field can settle the kind: pistol_class
  // has class 4 and no animation type, pistol_anim has class 0 and type 2.
  const BodyWeapon rifle{0, 0}, pistol_class{4, 0}, pistol_anim{0, 2}, launcher{0, 7}, smg{2, 3}, mg{1, 5},
      shotgun{3, 1}, sniper{0, 6}, autorifle{0, 4};
  EXPECT_EQ(body_weapon_kind(pistol_anim, false), K::Pistol);
  EXPECT_EQ(body_weapon_kind(BodyWeapon{6, 0}, false), K::Launcher);
  // A grenade in hand overrides the weapon's own kind, here a pistol.
  EXPECT_EQ(body_weapon_kind(pistol_class, true), K::Grenade);
  EXPECT_EQ(body_weapon_kind(rifle, false), K::Rifle);

  EXPECT_EQ(reload_anim_name(rifle, true, 2, false), "pt_laststand_reload");
  EXPECT_EQ(reload_anim_name(pistol_class, false, 1, true), "pt_reload_crouchwalk_pistol");
  // The launcher reloads with the standing name even when crouched and moving, where the pistol
  // above has a crouch walk reload.
  EXPECT_EQ(reload_anim_name(launcher, false, 1, true), "pt_reload_stand_RPG");
  EXPECT_EQ(reload_anim_name(smg, false, 0, false), "pt_reload_stand_auto_mp40");
  EXPECT_EQ(reload_anim_name(autorifle, false, 1, false), "pt_reload_crouch_rifle");
  EXPECT_EQ(reload_anim_name(rifle, false, 2, false), "pt_reload_prone_auto");

  // There is no downed column: the loop passes false, and the downed shot is checked once after
  // it.
  struct Shot {
    BodyWeapon w;
    std::uint8_t stance;
    bool moving, aiming;
    const char* name;  // empty: none
    bool automatic;
  };
  // A moving shot that isn't aimed has no animation for the pistol and rifle, while the shotgun
  // still gets one, under its standing name even when crouched. The launcher gets an ads name
  // without aiming.
  const Shot shots[] = {
      {pistol_class, 0, false, true, "pb_stand__shoot_ads_pistol", false},
      {pistol_class, 0, true, false, "", false},
      {mg, 0, false, false, "pt_stand_shoot_auto", true},
      {smg, 1, false, true, "pt_crouch_shoot_auto_ads", true},
      {smg, 2, false, false, "pt_prone_shoot_auto", true},
      {shotgun, 1, true, false, "pt_stand_shoot_shotgun", false},
      {sniper, 0, false, true, "pt_rifle_fire_ads", false},
      {launcher, 1, false, false, "pt_crouch_shoot_ads", false},
      {rifle, 0, true, false, "", false},
      {rifle, 1, false, false, "pt_crouch_shoot", false},
  };
  for (const Shot& s : shots) {
    const auto got = shot_anim_name(s.w, false, s.stance, s.moving, s.aiming);
    if (std::string_view(s.name).empty()) {
      // The streamed got->name is evaluated only when the expectation fails, which is when got
      // holds a value.
      EXPECT_FALSE(got) << got->name;
      continue;
    }
    // ASSERT leaves the test here when there is no value, so the lines below never dereference an
    // empty optional.
    ASSERT_TRUE(got) << s.name;
    EXPECT_EQ(got->name, s.name);
    EXPECT_EQ(got->automatic, s.automatic) << s.name;
  }
  // Downed gives a shot even for the moving, unaimed rifle that has none in the table.
  EXPECT_EQ(shot_anim_name(rifle, true, 0, true, false)->name, "pt_laststand_fire");
}

TEST(BodyAnimNames, MantleRows) {
  EXPECT_EQ(mantle_anim_name(0, false), "mp_mantle_up_57");
  EXPECT_EQ(mantle_anim_name(0, true), "mp_mantle_over_high");
  EXPECT_EQ(mantle_anim_name(6, true), "mp_mantle_over_low");
}

// The clip lasts 30 / 30 = 1 second, so the distance its root travels along x is also its speed in
// inches per second. With root_motion false, delta_trans keeps its default.
drelk::DecodedAnim locomotion(const char* name, float inches, bool root_motion = true) {
  drelk::DecodedAnim a;
  a.name = name;
  a.numframes = 30;
  a.framerate = 30;  // one second
  if (root_motion) a.delta_trans = drelk::KeyTrack<drelk::AnimVec3>{{0, 30}, {{0, 0, 0}, {inches, 0, 0}}};
  return a;
}

TEST(GaitPlaybackRate, FollowsSpeedWithinLimits) {
  struct Case {
    drelk::DecodedAnim clip;
    float speed, rate;
  };
  const float run_speed = 136.0f * 0.0254f;
  // Below the limits the rate is speed over clip speed: 50 inches/s on a 50 inch clip gives 1. The
  // upper limit falls as the clip gets faster: 3.0 at 10, 2.5 at 85 and 2.0 at 200 inches/s. A
  // standing pawn gets the floor of 0.1, and a clip with almost no root motion, or none, plays at
  // 1.
  const Case cases[] = {
      {locomotion("pb_stand_shoot_walk_forward", 50), 50 * 0.0254f, 1.0f},
      {locomotion("pb_combatrun_forward_loop", 136), run_speed, 1.36f},  // run clips play 1.36 times faster
      {locomotion("pb_crouch_run_forward", 136), run_speed, 1.0f},       // "crouch" wins over "run"
      {locomotion("pb_stand_shoot_walk_forward", 10), 100 * 0.0254f, 3.0f},
      {locomotion("pb_stand_shoot_walk_forward", 200), 1000 * 0.0254f, 2.0f},
      {locomotion("pb_stand_shoot_walk_forward", 85), 1000 * 0.0254f, 2.5f},
      {locomotion("pb_stand_shoot_walk_forward", 50), 0, 0.1f},
      {locomotion("pb_stand_shoot_walk_forward", 0.5f), 3, 1.0f},
      {locomotion("pb_stand_shoot_walk_forward", 50, false), 5, 1.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(gait_playback_rate(c.clip, c.speed), c.rate, 1e-3) << c.clip.name;
}

}  // namespace
}  // namespace thirdperson
