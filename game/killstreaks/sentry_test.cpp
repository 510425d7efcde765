/*
 * Tests the sentry gun from the inside out: first the plain functions for placing, aiming, sight
 * and blast damage on hand-picked numbers, then the systems that carry, plant, fire and wreck the
 * gun. The system tests build a small world, spawn pawns and a gun, move the clock with tick, run
 * one system and read back components or messages, so time passes only where a test asks for it.
 * Table cases that need a world build a fresh one each, which keeps bodies from leaking into the
 * next case. The sight cases run twice, through can_engage and through run_sentries, so both must
 * agree.
 */
#include "game/killstreaks/sentry.hpp"

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/bindings/keys.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/match_rules.hpp"
#include "game/explosives/explosives.hpp"
#include "game/fx/bullet_impact.hpp"
#include "game/killstreaks/streak_world_test_support.hpp"
#include "game/movement/mover.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/weapons/shot.hpp"

namespace killstreaks::sentry {
namespace {

// Metres in an inch. The blast distances below are written in inches while positions are in
// metres, so 14 * kIn is 0.3556 m.
constexpr float kIn = 0.0254f;
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

// Static boxes on the layers the placement rays use (2 and 4).
struct Ground {
  eng::World w;
  eng::physics::SpatialQuery& sq;
  Ground() : sq(w.init_resource<eng::physics::SpatialQuery>()) {}
  // The default 6 is 2 | 4, so a box is seen by both kinds of placement ray. The rotation goes
  // into the body's pose only; the spawned entity gets just the position. ASSERT_TRUE needs a void
  // function and leaves only this helper, so after a failed add the calling test still runs on.
  void box(glm::vec3 centre, glm::vec3 half, glm::quat rot = glm::quat(1, 0, 0, 0), std::uint32_t layers = 6) {
    eng::physics::BodyDesc d;
    d.shape = eng::physics::Shape::box(half);
    d.pose.position = centre;
    d.pose.rotation = rot;
    d.layers.memberships = layers;
    ASSERT_TRUE(sq.world().add(w.spawn(eng::Transform::from_translation(centre)), d));
  }
  // The box is 1 m thick and centred at -0.5, which puts its top at y = 0, level with the feet in
  // the tests.
  void floor() { box({0, -0.5f, 0}, {50, 0.5f, 50}); }
};

TEST(SentrySpot, PlacementTable) {
  const glm::vec3 feet(0, 0, 0), eye(0, 1.524f, 0);
  const glm::vec3 ahead(0, -0.3f, -1);  // looking along -Z, a little down
  // An empty at is the zero vector, which the loop takes as "position not checked". The slopes use
  // it, since their surface height under the spot isn't worked out here.
  struct Case {
    const char* what;
    std::function<void(Ground&)> build;
    bool placeable;
    glm::vec3 at;
  };
  // The spot lies 1.016 m ahead of the feet. The wall's near face is at z = -1.2 + 0.1 = -1.1,
  // only 0.084 m past it, so the gun has no room. The slopes are judged by the upward part of
  // their normal: cos 40° = 0.766 is below 0.82 and refused, cos 20° = 0.940 passes. The ledge box
  // covers z from 0.5 to 3.5, leaving nothing under the spot. A refused spot still has a position,
  // which is checked for the wall and the ledge.
  const Case cases[] = {
      {"flat open ground", [](Ground& g) { g.floor(); }, true, {0, 0, -1.016f}},
      {"a wall 1 m ahead", [](Ground& g) { g.floor(); g.box({0, 2, -1.2f}, {3, 2, 0.1f}); }, false, {0, 0, -1.016f}},
      {"a slope steeper than 0.82",
       [](Ground& g) { g.box({0, -0.5f, -1.016f}, {3, 0.5f, 3}, glm::angleAxis(40 * kDeg, glm::vec3(1, 0, 0))); },
       false, {}},
      {"a gentle slope", [](Ground& g) {
         g.box({0, -0.5f, -1.016f}, {3, 0.5f, 3}, glm::angleAxis(20 * kDeg, glm::vec3(1, 0, 0)));
       }, true, {}},
      {"a ledge: nothing below", [](Ground& g) { g.box({0, -0.5f, 2}, {3, 0.5f, 1.5f}); }, false, {0, 0, -1.016f}},
  };
  for (const Case& c : cases) {
    Ground g;
    c.build(g);
    const Spot s = placement_spot(g.sq, feet, eye, ahead);
    EXPECT_EQ(s.placeable, c.placeable) << c.what;
    if (c.at != glm::vec3(0.0f)) {
      EXPECT_NEAR(glm::distance(s.pose.translation, c.at), 0, 1e-3f) << c.what;
    }
  }
  // Straight down: no horizontal part, so h = (0, -1): yaw 90°.
  Ground g;
  g.floor();
  // The gun's forward is its local +X, and a yaw of 90° about Y carries that to -Z. The spot must
  // still be 1.016 m out in that direction, so a view with no horizontal part may not collapse it
  // onto the feet or give NaN.
  const Spot s = placement_spot(g.sq, feet, eye, {0, -1, 0});
  EXPECT_NEAR(glm::distance(s.pose.rotation * glm::vec3(1, 0, 0), glm::vec3(0, 0, -1)), 0, 1e-5f);
  EXPECT_NEAR(s.pose.translation.z, -1.016f, 1e-4f);
}

TEST(SentrySpot, SearchTurnsAwayFromAWallAndFacingPrefersTheLongestRay) {
  Ground g;
  g.floor();
  // This wall spans only x from -0.8 to 0.8, unlike the 6 m one in the table above, so a turned
  // spot can clear it. At 45° the spot would be near (-0.718, 0, -0.718), as 1.016 * 0.7071 =
  // 0.718.
  g.box({0, 2, -1.2f}, {0.8f, 2, 0.1f});  // a wall straight ahead
  const auto s = search_spot(g.sq, {0, 0, 0}, {0, 1.524f, 0}, {0, 0, -1});
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->placeable);
  // 45° counter-clockwise from -Z: towards -X, -Z.
  EXPECT_LT(s->pose.translation.x, 0.0f);
  EXPECT_LT(s->pose.translation.z, 0.0f);

  struct Case {
    const char* what;
    // Free distance along eight rays 45° apart, so index i stands for i * 45°: the 30 at index 3
    // gives 135°. Equal distances go to the higher index, which is why eight equal rays give 7 *
    // 45 = 315.
    std::array<float, 8> free;
    float degrees;
  };
  const Case cases[] = {
      {"all free: the last", {45.72f, 45.72f, 45.72f, 45.72f, 45.72f, 45.72f, 45.72f, 45.72f}, 315},
      {"a corridor along 90° and 270°: the later", {2, 2, 40, 2, 2, 2, 40, 2}, 270},
      {"one long ray", {2, 2, 2, 30, 2, 2, 2, 2}, 135},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(best_facing_of(std::span<const float, 8>(c.free)), c.degrees * kDeg, 1e-5f) << c.what;
}

TEST(SentryAim, ArcRangeAndTurning) {
  const glm::vec3 eye(0, kEyeHeight, 0);
  // The target point is 1.016 m above the pawn's origin.
  const auto at = [&](float yaw_deg, float dist) {
    return glm::vec3(std::cos(yaw_deg * kDeg) * dist, kEyeHeight - 1.016f, -std::sin(yaw_deg * kDeg) * dist);
  };
  struct Case {
    const char* what;
    glm::vec3 pawn;
    bool engage;
  };
  // The pairs close in on the limits from both sides: range ends between 45 and 46 m, and the arc
  // between 59° and 61° off the gun's facing. The last two cases leave the level plane to test
  // pitch, which is limited as well.
  const Case cases[] = {
      {"45 m ahead", at(0, 45), true},        {"46 m ahead", at(0, 46), false},
      {"59° off", at(59, 10), true},          {"61° off", at(61, 10), false},
      {"behind", at(180, 5), false},          {"well above", {2, 5, 0}, false},
      {"a little below", {10, -2.0f, 0}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(in_arc(eye, 0.0f, c.pawn), c.engage) << c.what;

  Sentry s;
  // 100 steps of 0.05 s give 5 s, ample time to reach either goal, so what stops the gun is its
  // limits: 60° of yaw and 45° of pitch instead of the 170° and 80° asked for.
  for (int i = 0; i < 100; ++i) turn_gun(s, 170 * kDeg, 80 * kDeg, 0.05f);
  EXPECT_NEAR(s.yaw, 60 * kDeg, 1e-5f);
  EXPECT_NEAR(s.pitch, 45 * kDeg, 1e-5f);
  Sentry t;
  // One step of 0.1 s is too short to reach 30° on either axis, so the results show the turning
  // rates: 200 * 0.1 = 20° and 60 * 0.1 = 6°.
  turn_gun(t, 30 * kDeg, 30 * kDeg, 0.1f);
  EXPECT_NEAR(t.yaw, 20 * kDeg, 1e-5f);   // 200°/s
  EXPECT_NEAR(t.pitch, 6 * kDeg, 1e-5f);  // 60°/s
  EXPECT_NEAR(sweep_yaw(2.0f), 60 * kDeg, 1e-5f);
  const glm::vec3 d = deflect({1, 0, 0}, 0.6f * kDeg, 1.0f);
  // The deflected direction must lie exactly the given angle away from the old one. The clamp is
  // there because rounding can leave d.x slightly above 1, where acos returns NaN.
  EXPECT_NEAR(std::acos(std::clamp(d.x, -1.0f, 1.0f)), 0.6f * kDeg, 1e-4f);
}

TEST(SentryDamage, BlastFalloff) {
  // Blast distance is measured to a point 0.762 m above the gun's origin, so the offsets below
  // start there and not at the feet.
  const glm::vec3 gun(0, 0, 0), body(0, 0.762f, 0);
  EXPECT_EQ(blast_on_sentry(gun, body + glm::vec3(14 * kIn, 0, 0), 200, 300, 50), std::optional<float>(300.0f));
  // The numbers fit a body radius of 14 in taken off the distance before a linear falloff. 213.9 -
  // 14 = 199.9 in is just inside the radius of 200 and gives 300 - 250 * 199.9 / 200, about 50.1.
  // At 215 in, 201 in remain, which is outside and gives no value. A blast with no damage to deal
  // gives no value either, even at the centre.
  const auto edge = blast_on_sentry(gun, body + glm::vec3(213.9f * kIn, 0, 0), 200, 300, 50);
  ASSERT_TRUE(edge);
  EXPECT_NEAR(*edge, 50.0f, 0.2f);
  EXPECT_FALSE(blast_on_sentry(gun, body + glm::vec3(215 * kIn, 0, 0), 200, 300, 50));
  EXPECT_FALSE(blast_on_sentry(gun, body, 200, 0, 0));
}

// A world with planted guns, stepped by hand.
struct Field : testing_support::StreakWorld {
  // Registers the messages and resources that the sentry systems and the checks below use, on top
  // of what the base world sets up. A SpatialQuery isn't among them; tests that need bodies or
  // sight lines add it themselves.
  Field() {
    w.add_message<grenades::Exploded>();
    w.add_message<weapons::HitConfirmed>();
    w.add_message<fx::BulletImpact>();
    w.init_resource<Calls>();
    w.init_resource<carepackage::UseHints>();
  }
  eng::Entity pawn(std::string name, combat::Team team, glm::vec3 at) {
    movement::Mover m;
    m.on_ground = true;
    return StreakWorld::pawn(std::move(name), team, at, {killstreaks::StreakKind::Uav, killstreaks::StreakKind::Sentry}, m);
  }
  // Plants a gun directly, without carrying, at the origin and facing +X. The pivot can only be
  // filled in after the spawn, because the gun serves as its own pivot and its entity isn't known
  // before. The 90 s of life count from the clock at the time of the call.
  eng::Entity gun(eng::Entity owner, std::uint8_t team = 0) {
    Sentry s;
    s.owner = owner;
    s.team = team;
    s.expires_at = now + 90.0f;
    s.next_ping_at = now + 3.0f;
    const eng::Entity e = w.spawn(eng::Name{"sentry gun"}, eng::Transform{}, s);
    w.get_mut<Sentry>(e)->pivot = e;
    return e;
  }
};

TEST(SentryDamage, OnlyEnemiesCountAndTheGunBecomesAWreck) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    bool owner_left;
    // Used as an index into the array by, so the order owner, mate, foe there must match these
    // numbers.
    int attacker;  // 0 owner, 1 team mate, 2 enemy
    bool counts;
  };
  // Free-for-all turns a team mate into an enemy. In the last case the owner is despawned before
  // the hit, so the answer has to come from the team kept on the gun itself, which is 0 here, and
  // not from looking up the owner.
  const Case cases[] = {
      {"the owner", 0, false, 0, false},
      {"a team mate", 0, false, 1, false},
      {"an enemy", 0, false, 2, true},
      {"a team mate in free-for-all", combat::kModeFreeForAll, false, 1, true},
      {"the owner's team after the owner left", 0, true, 1, false},
  };
  for (const Case& c : cases) {
    Field f;
    f.w.insert_resource(combat::MatchRules{c.mode, false});
    const eng::Entity owner = f.pawn("owner", combat::Team::Allies, {5, 0, 0});
    const eng::Entity mate = f.pawn("mate", combat::Team::Allies, {6, 0, 0});
    const eng::Entity foe = f.pawn("foe", combat::Team::Axis, {7, 0, 0});
    const eng::Entity gun = f.gun(owner);
    if (c.owner_left) f.w.despawn(owner);
    const eng::Entity by[] = {owner, mate, foe};
    f.tick(0.1f);
    f.w.send(combat::Damage{gun, "m16_mp", by[c.attacker], 40, combat::HitLocation::Torso});
    f.w.run_system(damage_sentries);
    EXPECT_EQ(f.w.get<Sentry>(gun)->damage_taken, c.counts ? 40.0f : 0.0f) << c.what;
  }

  Field f;
  const eng::Entity owner = f.pawn("owner", combat::Team::Allies, {5, 0, 0});
  const eng::Entity foe = f.pawn("foe", combat::Team::Axis, {7, 0, 0});
  const eng::Entity gun = f.gun(owner);
  // Two hits of 1 on top of 999 arrive in the same run. They must give one wreck and one
  // confirmation for the shooter, so a hit that comes after the gun has been destroyed may not
  // destroy it again.
  f.w.get_mut<Sentry>(gun)->damage_taken = 999;
  f.tick(0.1f);
  f.w.send(combat::Damage{gun, "m16_mp", foe, 1, combat::HitLocation::Torso});
  f.w.send(combat::Damage{gun, "m16_mp", foe, 1, combat::HitLocation::Torso});
  f.w.run_system(damage_sentries);
  EXPECT_FALSE(f.w.is_alive(gun));
  std::size_t confirmed = 0;
  for (const auto& h : f.w.read<weapons::HitConfirmed>()) confirmed += h.shooter == foe ? 1 : 0;
  EXPECT_EQ(confirmed, 1u);
  EXPECT_EQ(f.count_named("sentry wreck"), 1u);
  // The wreck smokes from 1.5 s and goes at 6 s.
  f.tick(5.8f);
  f.w.run_system(smoke_wrecks);
  EXPECT_EQ(f.count_named("sentry wreck"), 1u);
  // 5.8 + 0.3 = 6.1 s after the gun was wrecked, just past the end of the wreck's life.
  f.tick(0.3f);
  f.w.run_system(smoke_wrecks);
  EXPECT_EQ(f.count_named("sentry wreck"), 0u);
}

TEST(SentryDamage, TimesOutAfterNinetySeconds) {
  Field f;
  const eng::Entity owner = f.pawn("owner", combat::Team::Allies, {5, 0, 0});
  const eng::Entity gun = f.gun(owner);
  // The two ticks straddle the limit: 89.9 s is still inside the 90 s set by gun(), and 90.1 s is
  // past it. No damage is sent, so time alone removes the gun.
  f.tick(89.9f);
  f.w.run_system(damage_sentries);
  EXPECT_TRUE(f.w.is_alive(gun));
  f.tick(0.2f);
  f.w.run_system(damage_sentries);
  EXPECT_FALSE(f.w.is_alive(gun));
}

TEST(SentryCarry, GiveBackPlantingRulesAndBots) {
  Field f;
  const eng::Entity person = f.pawn("person", combat::Team::Allies, {0, 0, 0});
  const eng::Entity bot = f.pawn("bot", combat::Team::Axis, {20, 0, 0});
  const eng::Entity dead = f.pawn("dead", combat::Team::Axis, {30, 0, 0});
  f.w.insert(person, splitscreen::PlayerInput{}, splitscreen::LocalSlot{0});
  f.w.insert(dead, movement::Dead{});
  // Three callers in one batch: a local player with input, a bot without, and a dead pawn. The
  // list must be empty afterwards, or the same calls would be served again on the next run. The
  // dead pawn gets its streak back and no ghost, which is why two ghosts are counted and not
  // three.
  f.w.resource_mut<Calls>().pawns = {person, bot, dead};
  f.tick(0.1f);
  f.w.run_system(start_carrying_sentries);
  EXPECT_TRUE(f.w.resource<Calls>().pawns.empty());
  EXPECT_TRUE(f.w.has<Carrying>(person));
  EXPECT_TRUE(f.w.has<Carrying>(bot));
  EXPECT_TRUE(f.w.get<killstreaks::Killstreak>(dead)->holds(killstreaks::StreakKind::Sentry));
  EXPECT_EQ(f.count_named("sentry ghost"), 2u);

  // No ground anywhere: the person sees the red text and F does nothing.
  const auto press_f = [&] {
    auto& in = *f.w.get_mut<splitscreen::PlayerInput>(person);
    in.keys.release(eng::KeyCode::KeyF);
    in.keys.clear();
    in.keys.press(eng::KeyCode::KeyF);
  };
  f.tick(0.3f);
  press_f();
  f.w.run_system(place_sentries);
  EXPECT_TRUE(f.w.has<Carrying>(person));
  ASSERT_TRUE(sentry_hints(f.w)[0]);
  EXPECT_EQ(sentry_hints(f.w)[0]->text, "Can't place the Sentry Gun here");
  // The bot plants anyway 6 s after its call.
  for (int i = 0; i < 60; ++i) {
    f.tick(0.1f);
    f.w.run_system(place_sentries);
  }
  EXPECT_FALSE(f.w.has<Carrying>(bot));
  std::size_t guns = 0;
  for (auto [e, s] : f.w.query<const Sentry>()) {
    ++guns;
    EXPECT_EQ(s.owner, bot);
    // The gun takes over its owner's side: the bot is on the Axis, which is stored as 1.
    EXPECT_EQ(s.team, 1);
    EXPECT_NEAR(s.expires_at - f.now, 90.0f, 0.5f);  // planted in the last frames
  }
  EXPECT_EQ(guns, 1u);
  // Asked to plant (the test's request), the person still needs a valid spot.
  f.w.insert(person, PlaceNow{});
  f.tick(0.1f);
  f.w.run_system(place_sentries);
  EXPECT_TRUE(f.w.has<Carrying>(person));
  // Killed while carrying: the ghost goes, the streak is held again.
  f.w.insert(person, movement::Dead{});
  // Death has to undo everything the carrying set up: the component, the ghost and the hint. The
  // streak is handed back as it was for the pawn that was dead when it called.
  f.tick(0.1f);
  f.w.run_system(place_sentries);
  EXPECT_FALSE(f.w.has<Carrying>(person));
  EXPECT_TRUE(f.w.get<killstreaks::Killstreak>(person)->holds(killstreaks::StreakKind::Sentry));
  EXPECT_FALSE(sentry_hints(f.w)[0]);
  EXPECT_EQ(f.count_named("sentry ghost"), 0u);
}

TEST(SentryCarry, TheValidHintNamesTheUseKeyAndTheFireKey) {
  Field f;
  auto& sq = f.w.init_resource<eng::physics::SpatialQuery>();
  eng::physics::BodyDesc floor;
  // The floor's top is at y = 0, right under the person, and 6 puts it on both placement layers,
  // so the spot ahead is valid.
  floor.shape = eng::physics::Shape::box({50, 0.5f, 50});
  floor.pose.position = {0, -0.5f, 0};
  floor.layers.memberships = 6;
  ASSERT_TRUE(sq.world().add(f.w.spawn(eng::Transform::from_xyz(0, -0.5f, 0)), floor));
  // The labels as the key-label refresh lists them: one per input action,
  // in the input actions' order (the two leans left out).
  KeyLabels labels;
  // Each label carries its own action number, so the hint's text shows which action was looked up
  // even though a label's place in the list can differ from that number. The F in the hint can't
  // come from here, as each label starts with KEY.
  for (std::size_t a : bindings::input_actions()) labels.actions.push_back(fmt::format("KEY{}", a));
  f.w.insert_resource(std::move(labels));
  const eng::Entity person = f.pawn("person", combat::Team::Allies, {0, 0, 0});
  f.w.insert(person, splitscreen::PlayerInput{}, splitscreen::LocalSlot{0});
  f.w.resource_mut<Calls>().pawns = {person};
  f.tick(0.1f);
  f.w.run_system(start_carrying_sentries);
  f.tick(0.1f);
  f.w.run_system(place_sentries);
  ASSERT_TRUE(f.w.get<Carrying>(person));
  ASSERT_TRUE(f.w.get<Carrying>(person)->valid);
  ASSERT_TRUE(sentry_hints(f.w)[0]);
  // Action 10 is the fire action.
  EXPECT_EQ(sentry_hints(f.w)[0]->text, "Press [F] or [KEY10] to place the Sentry Gun");
}

TEST(SentryFire, AcquiresSpinsUpFiresInBurstsAndOverheats) {
  Field f;
  f.w.init_resource<eng::physics::SpatialQuery>();
  const eng::Entity owner = f.pawn("owner", combat::Team::Allies, {-3, 0, 0});
  // The foe stands straight ahead on +X and the owner behind the gun, so there is nothing to turn
  // towards and the first run can engage at once.
  const eng::Entity foe = f.pawn("foe", combat::Team::Axis, {10, 0, 0});
  const eng::Entity gun = f.gun(owner);
  f.tick(0.1f);
  f.w.run_system(run_sentries);
  const Sentry* s = f.w.get<Sentry>(gun);
  EXPECT_EQ(s->target, std::optional<eng::Entity>(foe));
  EXPECT_TRUE(s->engaged);
  const auto& sfx = f.w.resource<audio::Sfx>();
  ASSERT_EQ(sfx.requests.size(), 1u);
  EXPECT_EQ(sfx.requests[0].name, "bradley_turret_spin");
  // Besides the sound played at once, three more are queued for later. The first and the last are
  // 0.2 s apart, and no bullet belongs to this run yet.
  ASSERT_EQ(sfx.delayed.size(), 3u);
  EXPECT_NEAR(sfx.delayed[2].due - sfx.delayed[0].due, 0.2f, 1e-5f);
  EXPECT_EQ(s->burst_left, 0u);
  // No shot before 0.3 s; then at most 4 per frame at 10 frames a second.
  f.tick(0.1f);
  f.w.run_system(run_sentries);
  EXPECT_FALSE(f.w.get<Sentry>(gun)->firing_point);
  float heat = 0;
  int frames = 0;
  // The limit of 200 frames, 20 s here, makes a gun that never overheats fail the assertion below
  // instead of hanging the test.
  while (!f.w.get<Sentry>(gun)->overheated && frames < 200) {
    f.tick(0.1f);
    f.w.run_system(run_sentries);
    const float h = f.w.get<Sentry>(gun)->heat;
    // Heat is compared only while it rises, as it also falls between bursts. The frame that
    // overheats is left out. Four shots at 0.05 each allow 0.2 per 0.1 s frame, plus a little for
    // rounding.
    if (!f.w.get<Sentry>(gun)->overheated && h > heat) {
      EXPECT_LE(h - heat, 4 * 0.05f + 1e-4f);
    }
    heat = h;
    ++frames;
  }
  ASSERT_TRUE(f.w.get<Sentry>(gun)->overheated);
  // Overheated: silent until the heat is back to 0 at 1 per second.
  int quiet = 0;
  while (f.w.get<Sentry>(gun)->overheated && quiet < 200) {
    f.tick(0.1f);
    f.w.run_system(run_sentries);
    EXPECT_FALSE(f.w.get<Sentry>(gun)->firing_point);
    ++quiet;
  }
  // At 1 per second a 0.1 s frame sheds 0.1 heat, so 80 quiet frames mean the gun had stored about
  // 8 when it overheated.
  EXPECT_GE(quiet, 80);
  // The foe dies: the gun drops it.
  f.w.insert(foe, movement::Dead{});
  f.tick(0.1f);
  f.w.run_system(run_sentries);
  EXPECT_FALSE(f.w.get<Sentry>(gun)->target);
  EXPECT_FALSE(f.w.get<Sentry>(gun)->engaged);
}

TEST(SentryFire, NearestEnemyWinsAndTheOwnerIsNeverATarget) {
  Field f;
  // The owner and the mate stand 2 m and 3 m ahead, in the arc and closer than either foe, so a
  // choice by distance alone would pick them.
  const eng::Entity owner = f.pawn("owner", combat::Team::Allies, {2, 0, 0});
  const eng::Entity far_foe = f.pawn("far", combat::Team::Axis, {20, 0, 0});
  const eng::Entity mate = f.pawn("mate", combat::Team::Allies, {3, 0, 0});
  f.gun(owner);
  eng::log::Capture log;
  f.tick(0.1f);
  f.w.run_system(run_sentries);
  const eng::Entity near_foe = f.pawn("near", combat::Team::Axis, {8, 0, 1});
  // The near foe appears just after a scan. 0.05 s later the gun must still hold the far one;
  // after another 0.06 s, 0.11 s in all, the next scan has run and the gun switches.
  f.tick(0.05f);
  f.w.run_system(run_sentries);  // before the next scan
  for (auto [e, s] : f.w.query<const Sentry>()) EXPECT_EQ(s.target, std::optional<eng::Entity>(far_foe));
  f.tick(0.06f);
  f.w.run_system(run_sentries);
  for (auto [e, s] : f.w.query<const Sentry>()) EXPECT_EQ(s.target, std::optional<eng::Entity>(near_foe));
  // Taking aim is logged; the switch, which a crowd repeats every scan, is
  // left to the debug level.
  EXPECT_TRUE(log.contains("sentry: targets far"));
  EXPECT_FALSE(log.contains("sentry: targets near"));
  (void)mate;
}

// A gun at the origin facing +X with its eye at kEyeHeight, and what stands
// between it and a pawn: each case puts one collider (or none) on a layer
// of the game's table across the line of sight, or the pawn off the arc.
struct SightCase {
  const char* what;
  glm::vec3 pawn;
  std::uint32_t blocker_layers;  // 0: nothing in the way
  eng::physics::Shape blocker;
  glm::vec3 blocker_at;
  bool engage;
};

// The wall is a thin box 6 m wide, set across the line at x = 3. Cases with layers 0 pass it only
// to fill the field, as no body is added for them. World, shot clip and sight block layers hide a
// pawn. A player clip doesn't, and neither do hit boxes, or the gun would be blinded by its own
// capsule around the origin.
std::vector<SightCase> sight_cases() {
  using eng::physics::Shape;
  const Shape wall = Shape::box({0.1f, 2, 3});
  // The gun's own hit box: a capsule from 8 in to 66 in above its origin.
  const Shape own_box = Shape::capsule(0.3556f, 1.6764f - 0.2032f);
  const glm::vec3 own_box_at(0, (0.2032f + 1.6764f) / 2, 0);
  return {
      {"in arc and in sight", {10, 0, 0}, 0, wall, {}, true},
      {"out of arc", {10 * std::cos(70 * kDeg), 0, -10 * std::sin(70 * kDeg)}, 0, wall, {}, false},
      {"out of range", {46, 0, 0}, 0, wall, {}, false},
      {"behind a wall", {10, 0, 0}, collision::bits(collision::Layer::World), wall, {3, 1, 0}, false},
      {"behind a shot clip", {10, 0, 0}, collision::bits(collision::Layer::ShotClip), wall, {3, 1, 0}, false},
      {"behind a hedge", {10, 0, 0}, collision::bits(collision::Layer::SightBlock), wall, {3, 1, 0}, false},
      {"behind a player clip only", {10, 0, 0}, collision::bits(collision::Layer::PlayerClip), wall, {3, 1, 0},
       true},
      {"through its own hit box", {10, 0, 0}, combat::kHitboxLayer, own_box, own_box_at, true},
      {"past another pawn's hit box", {10, 0, 0}, combat::kHitboxLayer, Shape::capsule(0.3f, 1.2f), {5, 1, 0},
       true},
  };
}

void add_body(eng::World& w, const eng::physics::Shape& shape, glm::vec3 at, std::uint32_t layers) {
  eng::physics::BodyDesc d;
  d.shape = shape;
  d.pose.position = at;
  d.layers.memberships = layers;
  // Rays still find a body whose filters are 0, as the wall cases depend on it. The SpatialQuery
  // resource must exist before this is called.
  d.layers.filters = 0;
  ASSERT_TRUE(w.resource_mut<eng::physics::SpatialQuery>().world().add(w.spawn(eng::Transform::from_translation(at)),
                                                                        d));
}

TEST(SentrySight, EngageTestTable) {
  for (const SightCase& c : sight_cases()) {
    eng::World w;
    w.init_resource<eng::physics::SpatialQuery>();
    if (c.blocker_layers) add_body(w, c.blocker, c.blocker_at, c.blocker_layers);
    EXPECT_EQ(can_engage(&w.resource<eng::physics::SpatialQuery>(), {0, kEyeHeight, 0}, 0.0f, c.pawn), c.engage)
        << c.what;
  }
}

// The same scenes played by the gun itself, with its owner beside it and a
// pawn of a team at the case's spot: an enemy it can engage is targeted and
// fired at once the gun has spun up and lined up; anyone else never is.
TEST(SentrySight, TheGunTargetsAndFiresOnlyAtAnEnemyItCanEngage) {
  struct Team {
    const char* what;
    combat::Team team;
    bool enemy;
  };
  const Team teams[] = {{"an enemy", combat::Team::Axis, true}, {"a team mate", combat::Team::Allies, false}};
  // Two teams times nine cases give 18 scenes. For the team mate each expects no target, even
  // where can_engage says yes, because can_engage looks only at position and sight and knows
  // nothing of teams.
  for (const Team& t : teams)
    for (const SightCase& c : sight_cases()) {
      SCOPED_TRACE(std::string(t.what) + ", " + c.what);
      Field f;
      f.w.init_resource<eng::physics::SpatialQuery>();
      if (c.blocker_layers) add_body(f.w, c.blocker, c.blocker_at, c.blocker_layers);
      const eng::Entity owner = f.pawn("owner", combat::Team::Allies, {0, 0, 2});
      const eng::Entity pawn = f.pawn("pawn", t.team, c.pawn);
      const eng::Entity gun = f.gun(owner);
      bool fired = false;
      // 20 frames of 0.05 s make 1 s, enough for the 0.3 s of spin-up and the first shots. The
      // flag gathers over the frames, since the firing point is set only in some of them.
      for (int frame = 0; frame < 20; ++frame) {
        f.tick(0.05f);
        f.w.run_system(run_sentries);
        fired = fired || f.w.get<Sentry>(gun)->firing_point.has_value();
      }
      const bool want = t.enemy && c.engage;
      EXPECT_EQ(f.w.get<Sentry>(gun)->target, want ? std::optional<eng::Entity>(pawn) : std::nullopt);
      EXPECT_EQ(fired, want);
    }
}

// The bullets of a gun whose own hit box (its child) holds its muzzle, at a
// foe 10 m ahead: whichever hit box stands first in the line takes the hit,
// the owner's never takes damage and the gun never hits itself.
TEST(SentryFire, BulletsHitWhatStandsInTheLineButNeverTheOwnerOrTheGunItself) {
  enum InLine { Nobody, Owner, Mate, OtherGun };
  struct Case {
    const char* what;
    InLine in_line;
    combat::HitLocation foe_box;
    // Also decides whether damage is expected: the loop's checks on the amount run only when a
    // message arrives, and the flag compared after the loop catches one that is missing or
    // shouldn't be there.
    float amount;  // 0: no damage at all
    std::int32_t kind;
  };
  const Case cases[] = {
      {"the foe's body", Nobody, combat::HitLocation::Torso, 10, 0},
      {"the foe's head", Nobody, combat::HitLocation::Head, 10, 1},
      {"the owner in the line", Owner, combat::HitLocation::Torso, 0, 0},
      {"a team mate in the line", Mate, combat::HitLocation::Torso, 10, 0},
      {"another gun in the line", OtherGun, combat::HitLocation::Torso, 20, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Field f;
    f.w.init_resource<eng::physics::SpatialQuery>();
    // Adds a capsule on the hit box layer that reports hits for owner. With a parent it also
    // becomes that entity's child, as the gun's own box must be for this scene.
    const auto box = [&](eng::Entity owner, glm::vec3 at, combat::HitLocation l, float radius, float segment,
                         std::optional<eng::Entity> parent) {
      const eng::Entity e = f.w.spawn(combat::Hitbox{owner, l}, eng::Transform::from_translation(at));
      if (parent) f.w.insert(e, eng::ChildOf{*parent});
      eng::physics::BodyDesc d;
      d.shape = eng::physics::Shape::capsule(radius, segment);
      d.pose.position = at;
      d.layers = {combat::kHitboxLayer, 0};
      ASSERT_TRUE(f.w.resource_mut<eng::physics::SpatialQuery>().world().add(e, d));
    };
    const glm::vec3 line(5, 0, 0), beside(0, 0, 2);
    const eng::Entity owner = f.pawn("owner", combat::Team::Allies, c.in_line == Owner ? line : beside);
    const eng::Entity foe = f.pawn("foe", combat::Team::Axis, {10, 0, 0});
    const eng::Entity gun = f.gun(owner);
    box(gun, {0, (0.2032f + 1.6764f) / 2, 0}, combat::HitLocation::Torso, 0.3556f, 1.6764f - 0.2032f, gun);
    box(foe, {10, 1, 0}, c.foe_box, 0.3f, 1.0f, std::nullopt);
    // Who should take the damage. It stays the foe in the owner case too, but isn't compared
    // there, because no damage message is expected.
    std::optional<eng::Entity> hit = foe;
    if (c.in_line == Owner) box(owner, line + glm::vec3(0, 1, 0), combat::HitLocation::Torso, 0.3f, 1.0f, std::nullopt);
    if (c.in_line == Mate) {
      hit = f.pawn("mate", combat::Team::Allies, line);
      box(*hit, line + glm::vec3(0, 1, 0), combat::HitLocation::Torso, 0.3f, 1.0f, std::nullopt);
    }
    if (c.in_line == OtherGun) {
      // This entity has only a name and a transform, no Sentry and nothing of a pawn, yet a hit on
      // it must give 20 damage and kind 4.
      hit = f.w.spawn(eng::Name{"another gun"}, eng::Transform::from_translation(line));
      box(*hit, line + glm::vec3(0, 1, 0), combat::HitLocation::Torso, 0.3f, 1.0f, std::nullopt);
    }
    bool damaged = false, impacts = false;
    for (int frame = 0; frame < 20; ++frame) {
      f.tick(0.05f);
      f.w.run_system(run_sentries);
      for (const combat::Damage& d : f.damage()) {
        damaged = true;
        EXPECT_EQ(d.victim, *hit);
        EXPECT_EQ(d.weapon, "sentry_minigun_mp");
        EXPECT_EQ(d.attacker, std::optional<eng::Entity>(owner));
        EXPECT_EQ(d.amount, c.amount);
        if (c.in_line == Nobody) {
          EXPECT_EQ(d.location, c.foe_box);
        }
      }
      for (const fx::BulletImpact& b : f.w.read<fx::BulletImpact>()) {
        impacts = true;
        EXPECT_EQ(b.impact_type, 2);
        EXPECT_EQ(b.kind, c.kind);
      }
    }
    // Hit boxes don't block sight, so the gun keeps aiming at the foe whoever stands in the line.
    // Impacts are expected even when the owner is hit: the bullet stops there and shows its effect
    // without doing damage.
    EXPECT_EQ(f.w.get<Sentry>(gun)->target, std::optional<eng::Entity>(foe));
    EXPECT_EQ(damaged, c.amount > 0);
    EXPECT_TRUE(impacts);
  }
}

}  // namespace
}  // namespace killstreaks::sentry
