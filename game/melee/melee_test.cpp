/*
 * Tests the knife from its parts up to the running systems. The first tests call target choice,
 * lunge, aim pull and sweep directly, on a bare collision world where they need one. The
 * KnifeSystem tests run the plugin in an app with a fixed time step and collect the damage it
 * sends. The last test follows the kind of a swing to the view model, the body animation and the
 * killcam. Many expected values lie just either side of a limit in melee.hpp, so a change of those
 * constants shows up here.
 */
#include "game/melee/melee.hpp"

#include <chrono>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/combat.hpp"
#include "drelk/xanim/anim.hpp"
#include "engine/core/app.hpp"
#include "game/audio/audio.hpp"
#include "game/grenades/exploded.hpp"
#include "game/killcam/record.hpp"
#include "game/models/anim_player.hpp"
#include "game/thirdperson/anim.hpp"
#include "game/viewmodel/anim.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/movement/mover.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"

namespace melee {
namespace {
namespace ph = eng::physics;

struct Yard {
  ph::CollisionWorld world;
  // Starts well above the numbers 1 to 5 that the tests give to pawns by hand, so a box is never
  // taken for a pawn.
  std::uint32_t next = 100;
  // Takes two opposite corners, while the shape wants half extents and a centre: {-2, 0, -1.1} to
  // {2, 3, -1.0} becomes half extents (2, 1.5, 0.05) around (0, 1.5, -1.05).
  eng::Entity box(glm::vec3 lo, glm::vec3 hi, std::uint32_t layers) {
    eng::Entity e{next++, 0};
    ph::BodyDesc d;
    d.shape = ph::Shape::box((hi - lo) * 0.5f);
    d.pose.position = (hi + lo) * 0.5f;
    d.layers = {layers, 0};
    EXPECT_TRUE(world.add(e, d).has_value());
    return e;
  }
};

combat::Pawn pawn(std::uint32_t id, combat::Team team) {
  combat::Pawn p;
  p.id = id;
  p.team = team;
  return p;
}

TEST(KnifeTarget, RangeConeSightAndSides) {
  const eng::Entity self{1, 0};
  const combat::Pawn me = pawn(1, combat::Team::Allies);
  const glm::vec3 eye(0, 1.5f, 0);
  const glm::vec3 forward(0, 0, -1);
  // A point at eye height, turned to the right of the view for positive degrees, since forward is
  // -z here.
  auto at = [&](float distance, float degrees) {
    const float a = glm::radians(degrees);
    return eye + glm::vec3(std::sin(a), 0, -std::cos(a)) * distance;
  };
  struct Case {
    const char* name;
    glm::vec3 aim;
    combat::Team team;
    std::uint8_t mode;
    bool wall;
    bool chosen;
  };
  // The range is 128 inches, 3.2512 m, which 3.25 is inside and 3.26 is not; the cone is 18
  // degrees to each side, between the 17 and 19 tried. A target exactly at the eye has no
  // direction to compare with the view and must not be chosen.
  const Case cases[] = {
      {"3.25 m ahead", at(3.25f, 0), combat::Team::Axis, 0, false, true},
      {"3.26 m ahead", at(3.26f, 0), combat::Team::Axis, 0, false, false},
      {"19 degrees off", at(2.0f, 19), combat::Team::Axis, 0, false, false},
      {"17 degrees off", at(2.0f, 17), combat::Team::Axis, 0, false, true},
      {"team mate", at(2.0f, 0), combat::Team::Allies, 0, false, false},
      {"team mate in free-for-all", at(2.0f, 0), combat::Team::Allies, 1, false, true},
      {"behind a wall", at(2.0f, 0), combat::Team::Axis, 0, true, false},
      {"at the eye", eye, combat::Team::Axis, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Yard y;
    if (c.wall) y.box({-2, 0, -1.1f}, {2, 3, -1.0f}, 0x2);
    // The attacker stands in its own list at index 0, as a candidate to be passed over, so a valid
    // choice has to be index 1.
    std::vector<Candidate> list{{self, me, eye}, {eng::Entity{2, 0}, pawn(2, c.team), c.aim}};
    auto got = choose_target(y.world, list, self, me, eye, forward, c.mode);
    EXPECT_EQ(got.has_value(), c.chosen);
    if (got) {
      EXPECT_EQ(*got, 1u);
    }
  }
  // Nearest wins; equal distances keep the earlier one.
  Yard y;
  // The first two are equally far on opposite sides, so the earlier one wins. The third is dead
  // ahead but further away: distance decides, not the angle.
  std::vector<Candidate> list{{eng::Entity{2, 0}, pawn(2, combat::Team::Axis), at(2.0f, 5)},
                              {eng::Entity{3, 0}, pawn(3, combat::Team::Axis), at(2.0f, -5)},
                              {eng::Entity{4, 0}, pawn(4, combat::Team::Axis), at(2.5f, 0)}};
  EXPECT_EQ(choose_target(y.world, list, self, me, eye, forward, 0), std::optional<std::size_t>(0));
  list.push_back({eng::Entity{5, 0}, pawn(5, combat::Team::Axis), at(1.0f, 0)});
  EXPECT_EQ(choose_target(y.world, list, self, me, eye, forward, 0), std::optional<std::size_t>(3));
}

TEST(KnifeSwing, LungeAndTimes) {
  // Reach ends at 38 inches, 0.9652 m, the stand-off of 30 plus 8 extra. At 1.0 m the push has to
  // cover 1.0 - 0.762 = 0.238 m, and the root of 2 * 30.48 * 0.238 is 3.809 m/s.
  EXPECT_FALSE(lunge_speed(0.95f));
  ASSERT_TRUE(lunge_speed(1.0f));
  EXPECT_NEAR(*lunge_speed(1.0f), 3.809f, 1e-3f);
  // The movement step shrinks the push by 30.48 m/s every second: the lunge
  // carries the attacker about (distance - 0.762) m.
  const float v = *lunge_speed(1.0f);
  EXPECT_NEAR(v * v / (2 * 30.48f), 1.0f - 0.762f, 1e-4f);

  // Hit and end are fixed offsets from the start: 0.129 and 0.8 seconds for a plain swing, 0.159
  // and 1.159 for a lunge.
  const Melee plain = swing(std::nullopt, 10.0f, false);
  EXPECT_FLOAT_EQ(plain.hit_at, 10.129f);
  EXPECT_FLOAT_EQ(plain.ends_at, 10.8f);
  const Melee lunge = swing(eng::Entity{2, 0}, 10.0f, true);
  EXPECT_FLOAT_EQ(lunge.hit_at, 10.159f);
  EXPECT_FLOAT_EQ(lunge.ends_at, 11.159f);
}

TEST(KnifeSwing, AimPullTakesTheShortWayRound) {
  float yaw = 3.0f, pitch = 0.0f;
  // Target straight behind the -pi/+pi seam: from yaw 3.0 to about -3.0 is
  // 0.28 rad forward, not 6 back.
  const glm::vec3 eye(0);
  // Yaw y looks along (-sin y, 0, -cos y), so the target built below lies exactly at yaw -3.0 and
  // at the height of the eye, which is why pitch has to stay 0.
  const float want = -3.0f;
  const glm::vec3 target(-std::sin(want), 0, -std::cos(want));
  aim_pull(yaw, pitch, eye, target, 0.5f);
  // Half of the 0.2832 rad gap is added, giving about 3.1416. The yaw is expected to run on past
  // 3.0 without being wrapped to the negative side.
  EXPECT_NEAR(yaw, 3.0f + 0.5f * (2 * 3.14159265f - 6.0f), 1e-4f);
  EXPECT_NEAR(pitch, 0.0f, 1e-6f);
}

TEST(KnifeSweep, FirstThingMetStopsIt) {
  struct Case {
    const char* name;
    bool wall_first;
    bool own_in_front;
    float enemy_z;
    bool hits_enemy;
  };
  // The sweep is 64 inches long, about 1.63 m, so an enemy whose near face is at 1.0 m is met and
  // one at 1.8 m is not.
  const Case cases[] = {
      {"enemy within reach", false, false, -1.0f, true},
      {"own hit box passed through", false, true, -1.0f, true},
      {"wall before the enemy", true, false, -1.0f, false},
      {"enemy out of reach", false, false, -1.8f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Yard y;
    // Lies between the eye and the enemy, so the enemy can only be met if the filter lets the
    // sweep pass through this box.
    const eng::Entity own = c.own_in_front ? y.box({-0.2f, 1.3f, -0.3f}, {0.2f, 1.7f, -0.1f}, 0x8) : eng::Entity{};
    const eng::Entity enemy = y.box({-0.2f, 1.3f, c.enemy_z - 0.1f}, {0.2f, 1.7f, c.enemy_z}, 0x8);
    const eng::Entity wall = c.wall_first ? y.box({-1, 0, -0.6f}, {1, 3, -0.5f}, 0x2) : eng::Entity{};
    auto met = knife_sweep(y.world, glm::vec3(0, 1.5f, 0), 0, 0, [&](eng::Entity e) { return e == own; });
    if (c.hits_enemy) {
      ASSERT_TRUE(met);
      EXPECT_EQ(*met, enemy);
    } else if (c.wall_first) {
      // A wall is reported as the thing met rather than as a miss, so a caller has to check what
      // kind of entity it got.
      ASSERT_TRUE(met);
      EXPECT_EQ(*met, wall);
    } else {
      EXPECT_FALSE(met);
    }
  }
}

// --- the systems ---------------------------------------------------------------

struct Hits {
  // Grows over all frames, so a second hit from the same swing or from an unwanted repeat would
  // show in the count.
  std::vector<combat::Damage> damage;
};
// Copies the messages out before it asks for Hits mutably, so that reading and changing the world
// do not overlap. It runs in Last, after the frame's updates.
void collect(eng::World& world) {
  std::vector<combat::Damage> got;
  for (const combat::Damage& d : world.read<combat::Damage>()) got.push_back(d);
  auto& hits = world.resource_mut<Hits>();
  hits.damage.insert(hits.damage.end(), got.begin(), got.end());
}

// Each update advances the clock by 16 ms whatever the real time, which makes the swing's moments
// fall on the same frames in each run. The damage and hit messages are registered by hand because
// the plugins for combat and weapons are not added.
struct KnifeApp {
  eng::App app;
  KnifeApp() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.add_plugin<eng::TaskPoolPlugin>();
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_message<combat::Damage>();
    app.add_message<weapons::HitConfirmed>();
    app.add_plugin<MeleePlugin>();
    app.add_plugin<audio::SfxPlugin>();
    app.init_resource<Hits>();
    app.add_systems(eng::Last, collect);
  }
  // Spawns the pawn and, as a separate entity, a torso box 1.3 m above its position that names the
  // pawn as its owner. The box is what the knife meets; the damage is then expected on the pawn.
  // The box is not attached to the pawn's transform, so a test that moves a pawn has to move it
  // too.
  eng::Entity pawn_at(glm::vec3 at, std::uint32_t id, combat::Team team) {
    eng::World& w = app.world();
    const eng::Entity e = w.spawn(pawn(id, team), eng::Transform::from_xyz(at.x, at.y, at.z), movement::Mover{},
                                  movement::ViewAngles{}, weapons::WeaponState{}, weapons::WeaponInput{});
    w.spawn(combat::Hitbox{e, combat::HitLocation::Torso}, eng::Transform::from_xyz(at.x, at.y + 1.3f, at.z),
            ph::Collider{ph::Shape::box({0.2f, 0.3f, 0.15f})}, ph::CollisionLayers{combat::kHitboxLayer, 0});
    return e;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
  // Dereferences MeleeInput, which pawn_at does not add, so at least one frame has to run before
  // this is called.
  void hold(eng::Entity e, bool held) { app.world().get_mut<MeleeInput>(e)->held = held; }
};

TEST(KnifeSystem, HoldingGivesOneSwingAndDeathCancelsIt) {
  struct Case {
    const char* name;
    bool dies;
    bool frozen;
    std::size_t hits;
  };
  const Case cases[] = {{"a swing lands", false, false, 1},
                        {"a swing begun before death never lands", true, false, 0},
                        {"a frozen pawn (the match is over) starts none", false, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KnifeApp k;
    const eng::Entity a = k.pawn_at({0, 0, 0}, 1, combat::Team::Allies);
    // At 0.8 m the enemy is within the 0.9652 m reach, so the swing is a plain one without a
    // lunge.
    const eng::Entity b = k.pawn_at({0, 0, -0.8f}, 2, combat::Team::Axis);
    k.frames(3);
    ASSERT_NE(k.app.world().get<MeleeInput>(a), nullptr);
    if (c.frozen) k.app.world().insert(a, movement::Frozen{});
    k.hold(a, true);
    k.frames(1);
    EXPECT_EQ(k.app.world().has<Melee>(a), !c.frozen);
    if (c.dies) {
      // Death comes one frame into the swing, and the two frames after it end at most about 0.05
      // seconds in, well before the hit at 0.129.
      k.app.world().insert(a, movement::Dead{});
      k.frames(2);
      EXPECT_FALSE(k.app.world().has<Melee>(a));
      // The key is still down at this point, and the case expects no hits at all: a key held
      // through death must not begin a new swing afterwards.
      k.app.world().remove<movement::Dead>(a);  // respawned
    }
    // 60 frames last 0.96 seconds. A repeat begun when the first swing ends at 0.8 would land at
    // 0.929, within that time, and be counted as a second hit.
    k.frames(60);  // held all along: no second swing
    const auto& hits = k.app.world().resource<Hits>().damage;
    ASSERT_EQ(hits.size(), c.hits);
    for (const combat::Damage& d : hits) {
      EXPECT_EQ(d.victim, b);
      EXPECT_EQ(d.attacker, std::optional(a));
      EXPECT_EQ(d.weapon, "knife");
      EXPECT_FLOAT_EQ(d.amount, 135.0f);
      EXPECT_EQ(d.location, combat::HitLocation::Torso);
    }
  }
}

TEST(KnifeSystem, ASwingHoldsFireAndAbandonsAReload) {
  KnifeApp k;
  const eng::Entity a = k.pawn_at({0, 0, 0}, 1, combat::Team::Allies);
  k.frames(2);
  auto* st = k.app.world().get_mut<weapons::WeaponState>(a);
  st->busy = 1;
  // Far beyond the few frames run here, so the time can only be cleared by the swing and not by
  // the reload coming due.
  st->ammo_add_at = 5.0f;
  k.hold(a, true);
  k.app.world().get_mut<weapons::WeaponInput>(a)->fire = true;
  k.frames(2);
  // Looked up again instead of reusing `st`, because frames have run since and the swing has added
  // a component to the pawn.
  const auto* state = k.app.world().get<weapons::WeaponState>(a);
  const auto* melee = k.app.world().get<Melee>(a);
  ASSERT_NE(melee, nullptr);
  // Nobody else is in the world: a swing starts without a target and still holds fire until it
  // ends.
  EXPECT_FALSE(melee->target);
  EXPECT_EQ(state->busy, 0u);
  EXPECT_FALSE(state->ammo_add_at);
  EXPECT_FLOAT_EQ(state->next_shot_at, melee->ends_at);
  EXPECT_FALSE(k.app.world().get<weapons::WeaponInput>(a)->fire);
}

// A swing's kind from its start to each reader: the view model's clip slot,
// the third-person body's clip and the killcam's record of the swinger.
TEST(KnifeKinds, EveryReaderSeesTheSwingsKind) {
  struct Case {
    bool lunge;
    std::uint8_t kind;
    std::size_t view_model_slot;
    const char* body_clip;
  };
  // The lunge's view model clip sits directly after the plain swing's, so the slot is the base
  // plus the kind.
  const Case cases[] = {
      {false, kSwing, viewmodel::kMelee, "pt_melee_pistol_1"},
      {true, kLunge, viewmodel::kMelee + 1, "pt_melee_pistol_2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lunge ? "lunge" : "plain swing");
    const Melee m = swing(std::nullopt, 5.0f, c.lunge);
    EXPECT_EQ(m.kind, c.kind);

    viewmodel::VmAnim vm;
    viewmodel::VmAnimInputs vin;
    vin.melee = viewmodel::vm_melee_input(m);
    const auto frame = viewmodel::vm_anim_actions(vm, vin);
    ASSERT_TRUE(frame.play);
    EXPECT_EQ(frame.play->slot, c.view_model_slot);

    thirdperson::BodyAnimState state;
    thirdperson::Gait gait;
    models::AnimPlayer anim;
    thirdperson::BodyInputs bin;
    bin.melee = thirdperson::body_melee_input(m);
    // Stands in for the clip lookup: any name gives a one second animation carrying that name, so
    // the name of the overlay reveals which clip was asked for.
    const auto clip = [](std::string_view name) {
      auto a = std::make_shared<drelk::DecodedAnim>();
      a->name = std::string(name);
      a->numframes = 30;
      a->framerate = 30;
      return models::Clip(std::move(a));
    };
    // 0.2 seconds after the start at 5.0, while both kinds of swing are still running.
    thirdperson::drive_body(state, gait, anim, bin, 5.2f, clip, 0);
    ASSERT_TRUE(anim.overlay);
    EXPECT_EQ(anim.overlay->name, c.body_clip);

    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(60)));
    app.add_plugin<eng::TaskPoolPlugin>();
    app.add_message<combat::Killed>();
    app.add_message<combat::Damage>();
    app.add_message<weapons::ShotFired>();
    app.add_message<grenades::Exploded>();
    app.init_resource<killcam::record::History>();
    // Only the recorder runs in this app. The melee systems are absent, so the Melee component
    // spawned below stays as it is.
    app.add_systems(eng::Update, killcam::record::killcam_recorder);
    combat::Pawn swinger, stander;
    swinger.name = "Knifer";
    stander.name = "Bystander";
    const eng::Entity knifer = app.world().spawn(eng::Transform{}, swinger, m);
    app.world().spawn(eng::Transform{}, stander);
    app.update();
    app.update();
    const auto& frames = app.world().resource<killcam::record::History>().frames;
    ASSERT_FALSE(frames.empty());
    ASSERT_EQ(frames.back().pawns.size(), 2u);
    // Pawns are matched by entity, not by position in the list. The bystander has no Melee
    // component and must be recorded as kNoMelee with a start of 0, since 0 as a kind would mean a
    // plain swing.
    for (const auto& snap : frames.back().pawns) {
      const bool swinging = snap.pawn == knifer;
      EXPECT_EQ(snap.melee_kind, swinging ? c.kind : kNoMelee);
      EXPECT_EQ(snap.melee_start, swinging ? 5.0f : 0.0f);
    }
  }
}

}  // namespace
}  // namespace melee
