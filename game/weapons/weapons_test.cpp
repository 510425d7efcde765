#include "game/weapons/weapons.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/movement.hpp"
#include "game/player/local_player.hpp"
#include "game/scope3d/scope3d.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/state.hpp"
#include "game/weapons/penetration.hpp"
#include "game/weapons/record.hpp"
#include "game/weapons/rewind.hpp"
#include "testing/log_capture.hpp"

namespace weapons {
namespace {

struct Seen {
  std::vector<combat::Damage> damage;
  std::vector<ShotFired> shots;
};
void collect(eng::World& world) {
  std::vector<combat::Damage> d;
  for (const combat::Damage& h : world.read<combat::Damage>()) d.push_back(h);
  std::vector<ShotFired> s;
  for (const ShotFired& m : world.read<ShotFired>()) s.push_back(m);
  auto& seen = world.resource_mut<Seen>();
  seen.damage.insert(seen.damage.end(), d.begin(), d.end());
  seen.shots.insert(seen.shots.end(), s.begin(), s.end());
}

// Moves the target sideways on the frame it is told to, after the movement
// step and before the shots, as a pawn that steps into the line of fire does.
struct Dodge {
  eng::Entity target;
  std::optional<glm::vec3> to;
};
void dodge(eng::World& world) {
  auto& d = world.resource_mut<Dodge>();
  if (!d.to) return;
  world.get_mut<eng::Transform>(d.target)->translation = *d.to;
  d.to.reset();
}

struct FireApp {
  eng::App app;
  eng::Entity shooter, target;
  FireApp() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(10)));
    app.add_plugin<eng::TaskPoolPlugin>();
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<movement::MovementPlugin>();
    app.add_plugin<WeaponsPlugin>();
    app.init_resource<Seen>();
    app.init_resource<Dodge>();
    app.add_systems(eng::Update, dodge).after(movement::MovementSet::Move).before(fire_weapons);
    app.add_systems(eng::Last, collect);
    auto& world = app.world();
    world.spawn(eng::Transform::from_xyz(0, -0.5f, 0), eng::physics::Collider{eng::physics::Shape::box({50, 0.5f, 50})},
                eng::physics::CollisionLayers{collision::bits(collision::Layer::World), 0});
    auto rifle = std::make_shared<WeaponStats>();
    rifle->name = rifle->label = "rifle_mp";
    rifle->damage = rifle->min_damage = 40;
    rifle->fire_time = 0.1f;
    rifle->fire_type = 1;
    rifle->clip_size = 30;
    rifle->location_multipliers = {1, 1, 1, 1, 1};
    rifle->ads_out_time = 1e6f;  // an aim fraction set by a test stays put
    movement::Mover mover;
    mover.on_ground = true;
    combat::Pawn ours, theirs;
    ours.id = 1, theirs.id = 2;
    theirs.team = combat::Team::Axis;
    shooter = world.spawn(eng::Transform{}, mover, movement::ViewAngles{}, weapon_state_for(rifle), WeaponInput{}, ours);
    target = world.spawn(eng::Transform::from_xyz(3, 0, -10), theirs);
    world.spawn(eng::Transform::from_xyz(0, 1.524f, 0), combat::Hitbox{target, combat::HitLocation::Torso},
                eng::physics::Collider{eng::physics::Shape::box({0.25f, 0.3f, 0.15f})},
                eng::physics::CollisionLayers{0x8, 0}, eng::ChildOf{target});
    world.resource_mut<Dodge>().target = target;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
  void pull() { app.world().get_mut<WeaponInput>(shooter)->fire = true; }
};

TEST(WeaponsPlugin, ShotsHitTheBoxWhereItIsThisTick) {
  FireApp f;
  f.frames(5);  // the target stands 3 m to the side: nothing in the line of fire
  f.app.world().resource_mut<Dodge>().to = glm::vec3(0, 0, -10);
  f.pull();
  f.frames(1);
  const auto& seen = f.app.world().resource<Seen>();
  ASSERT_EQ(seen.shots.size(), 1u);
  ASSERT_EQ(seen.damage.size(), 1u);
  EXPECT_EQ(seen.damage[0].victim, f.target);
  EXPECT_EQ(seen.damage[0].attacker, f.shooter);
  EXPECT_EQ(seen.damage[0].location, combat::HitLocation::Torso);
  EXPECT_TRUE(seen.shots[0].hit_body);
  EXPECT_NEAR(seen.shots[0].impact.z, -9.85f, 1e-3f);
}

// The three-dimensional scope's axis steers the local player's fully aimed
// shots: pointed at the target 3 m to the side, only those hit it.
TEST(WeaponsPlugin, ScopeAimSteersTheLocalPlayersAimedShots) {
  struct Case {
    const char* what;
    std::optional<weapons::ScopeAim> scope;
    bool local;
    float ads;
    bool hits;
  };
  const glm::vec3 at_target = glm::normalize(glm::vec3(3, 0, -10));
  const Case cases[] = {
      {"no scope", std::nullopt, true, 1.0f, false},
      {"scope not aimed", weapons::ScopeAim{false, at_target}, true, 1.0f, false},
      {"aimed", weapons::ScopeAim{true, at_target}, true, 1.0f, true},
      {"aimed at 0.99", weapons::ScopeAim{true, at_target}, true, 0.99f, true},
      {"not quite aimed down the sights", weapons::ScopeAim{true, at_target}, true, 0.98f, false},
      {"not the local player", weapons::ScopeAim{true, at_target}, false, 1.0f, false},
      {"an axis of no length", weapons::ScopeAim{true, glm::vec3(0)}, true, 1.0f, false},
  };
  for (const Case& c : cases) {
    FireApp f;
    auto& world = f.app.world();
    if (c.scope) world.insert_resource(*c.scope);
    if (c.local) world.insert(f.shooter, movement::LocalPlayer{});
    f.frames(2);
    world.get_mut<WeaponState>(f.shooter)->ads = c.ads;
    f.pull();
    f.frames(1);
    const auto& seen = world.resource<Seen>();
    ASSERT_EQ(seen.shots.size(), 1u) << c.what;
    EXPECT_EQ(seen.damage.size(), c.hits ? 1u : 0u) << c.what;
    EXPECT_EQ(seen.shots[0].hit_body, c.hits) << c.what;
  }
}

// The target stands 3 m to the side now; its history says it stood in the
// line of fire at tick 10 and at x = 1.5 m at tick 20.
TEST(WeaponsPlugin, RewoundShootersMeetTheRecordedPoseOthersTheCurrentOne) {
  struct Case {
    std::optional<float> rewind_tick;
    bool target_dead;
    bool hits;
  };
  const Case cases[] = {
      {std::nullopt, false, false},  // no rewind: the box is where it is now
      {10.0f, false, true},          // rewound to where it stood
      {20.0f, false, false},         // rewound, but then it stood aside
      {10.0f, true, false},          // a dead owner is not rewound into the shot
  };
  for (const Case& c : cases) {
    FireApp f;
    auto& world = f.app.world();
    PoseHistory history;
    record(history, {10.0f, {0, 0, -10}, 0, 0, 0});
    record(history, {20.0f, {1.5f, 0, -10}, 0, 0, 0});
    world.insert(f.target, std::move(history));
    if (c.target_dead) world.insert(f.target, movement::Dead{});
    // A tall box, so the standing torso's pose of the history meets the eyes' line.
    for (auto [e, box, collider] : world.query<combat::Hitbox, eng::Mut<eng::physics::Collider>>())
      collider.shape = eng::physics::Shape::box({0.25f, 1.0f, 0.15f});
    if (c.rewind_tick) world.insert(f.shooter, ShotRewind{*c.rewind_tick});
    f.frames(3);
    f.pull();
    f.frames(1);
    const auto& seen = world.resource<Seen>();
    ASSERT_EQ(seen.shots.size(), 1u);
    EXPECT_EQ(seen.damage.size(), c.hits ? 1u : 0u) << "rewind " << c.rewind_tick.value_or(-1) << " dead "
                                                    << c.target_dead;
    EXPECT_EQ(seen.shots[0].hit_body, c.hits);
  }
}

// At debug level a rewound hit says where it hit and how far back: the
// target's newest pose is at tick 20, the shooter looks at tick 8.
TEST(WeaponsPlugin, ARewoundHitIsLoggedWithItsLocationAndRewind) {
  const eng::log::Filter before = eng::log::filter();
  testing::LogCapture log;
  eng::log::set_filter(eng::log::Filter::parse("debug"));
  FireApp f;
  auto& world = f.app.world();
  PoseHistory history;
  record(history, {10.0f, {0, 0, -10}, 0, 0, 0});
  record(history, {20.0f, {1.5f, 0, -10}, 0, 0, 0});
  world.insert(f.target, std::move(history));
  for (auto [e, box, collider] : world.query<combat::Hitbox, eng::Mut<eng::physics::Collider>>())
    collider.shape = eng::physics::Shape::box({0.25f, 1.0f, 0.15f});
  world.insert(f.shooter, ShotRewind{8.0f});
  f.frames(3);
  f.pull();
  f.frames(1);
  eng::log::set_filter(before);
  EXPECT_EQ(world.resource<Seen>().damage.size(), 1u);
  EXPECT_EQ(log.matching("lagcomp: a friend's shot hit Torso rewound 200 ms").size(), 1u);
}

TEST(WeaponsPlugin, DeadPawnsDoNotFire) {
  FireApp f;
  f.frames(2);
  f.app.world().insert(f.shooter, movement::Dead{});
  f.pull();
  f.frames(3);
  EXPECT_TRUE(f.app.world().resource<Seen>().shots.empty());
  EXPECT_EQ(f.app.world().get<WeaponState>(f.shooter)->shots, 0u);
}

// In the running game a grenade in hand holds the trigger, and a local
// player's C4 goes off with the aim button, not the trigger.
TEST(WeaponsPlugin, AGrenadeInHandHoldsFireAndTheLocalC4FiresByTheAim) {
  struct Case {
    const char* what;
    bool offhand, local, c4, fire, aim;
    std::uint32_t shots;
  };
  const Case cases[] = {
      {"the trigger", false, false, false, true, false, 1},
      {"the trigger with a grenade in hand", true, false, false, true, false, 0},
      {"a local player's C4 by the aim", false, true, true, false, true, 1},
      {"a local player's C4 by the trigger", false, true, true, true, false, 0},
      {"a bot's C4 by the trigger", false, false, true, true, false, 1},
  };
  for (const Case& c : cases) {
    FireApp f;
    eng::World& w = f.app.world();
    if (c.c4) {
      auto c4 = std::make_shared<WeaponStats>(*w.get<WeaponState>(f.shooter)->stats);
      c4->name = "c4_mp";
      w.get_mut<WeaponState>(f.shooter)->stats = c4;
    }
    if (c.local) w.insert(f.shooter, splitscreen::LocalSlot{0});
    f.frames(2);
    if (c.offhand) w.insert(f.shooter, OffhandHeld{});
    auto* in = w.get_mut<WeaponInput>(f.shooter);
    in->fire = c.fire;
    in->aim = c.aim;
    f.frames(1);
    EXPECT_EQ(w.get<WeaponState>(f.shooter)->shots, c.shots) << c.what;
  }
}

// A weapon with a laser sight rises to laser aim instead of the sights, and
// at laser aim its shots leave from the beam's start along the beam.
TEST(WeaponsPlugin, TheLaserAimsTheShots) {
  FireApp f;
  eng::World& w = f.app.world();
  w.insert(f.shooter, LaserAimMode{});
  const glm::vec3 muzzle(0.3f, 1.4f, -0.5f);
  w.insert(f.shooter, LaserBeam{muzzle, {0, 0, -1}});
  w.get_mut<WeaponState>(f.shooter)->stats =
      std::make_shared<WeaponStats>([&] {
        WeaponStats r = *w.get<WeaponState>(f.shooter)->stats;
        r.ads_zoom_fov = 50;
        r.ads_in_time = 0.05f;
        return r;
      }());
  w.get_mut<WeaponInput>(f.shooter)->aim = true;
  f.frames(10);
  const WeaponState& st = *w.get<WeaponState>(f.shooter);
  EXPECT_EQ(st.ads, 0.0f);
  EXPECT_EQ(st.laser, 1.0f);
  f.pull();
  f.frames(1);
  const auto& shots = w.resource<Seen>().shots;
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_NEAR(glm::distance(shots[0].origin, muzzle), 0.0f, 1e-5f);
}

// Combat spawns and respawns pawns knowing nothing of weapons; the weapon a
// life starts with is the weapons' own, handed over on combat::LifeStarted:
// the stock record, a full clip and three clips in reserve, whatever the
// last life left. Without the weapons a pawn holds no weapon state.
TEST(WeaponsPlugin, ALifeStartsWithTheStockWeaponTheWeaponsHandOver) {
  auto stock = std::make_shared<WeaponStats>();
  stock->name = "stock_test_mp";
  stock->clip_size = 20;
  stock->max_ammo = 50;
  for (const bool armed : {true, false}) {
    if (armed) {
      eng::App app;
      arm_new_lives(app);
      app.world().resource_mut<StockWeapon>().record = stock;
      eng::Commands c = app.world().commands();
      const eng::Entity e = combat::spawn_pawn(c, "Ada", combat::Team::Allies, {0, 0, 0, 0});
      app.world().apply_commands();
      const WeaponState* fresh = app.world().get<WeaponState>(e);
      ASSERT_TRUE(fresh);
      EXPECT_EQ(fresh->stats, stock);
      EXPECT_EQ(fresh->clip, 20u);
      EXPECT_EQ(fresh->reserve, 50u);  // three clips would be 60: the maximum holds
      // A used weapon, then the respawn's LifeStarted: fresh again.
      WeaponState used = *fresh;
      used.clip = 3, used.reserve = 0, used.shots = 17;
      app.world().insert(e, used);
      app.world().trigger(combat::LifeStarted{e});
      const WeaponState* again = app.world().get<WeaponState>(e);
      ASSERT_TRUE(again);
      EXPECT_EQ(again->clip, 20u);
      EXPECT_EQ(again->reserve, 50u);
      EXPECT_EQ(again->shots, 0u);
    } else {
      eng::App app;
      eng::Commands c = app.world().commands();
      const eng::Entity e = combat::spawn_pawn(c, "Bo", combat::Team::Axis, {0, 0, 0, 0});
      app.world().apply_commands();
      EXPECT_TRUE(app.world().has<combat::Pawn>(e));
      EXPECT_FALSE(app.world().has<WeaponState>(e));
    }
  }
}

TEST(WeaponsPlugin, WeaponHasPerkIgnoresCase) {
  const std::vector<std::string> list = {"specialty_armorvest", "specialty_holdbreath"}, empty;
  const std::span<const std::string> perks(list), none(empty);
  EXPECT_TRUE(weapon_has_perk(perks, "SPECIALTY_ARMORVEST"));
  EXPECT_FALSE(weapon_has_perk(perks, "specialty_armorves"));
  EXPECT_FALSE(weapon_has_perk(none, "specialty_armorvest"));
  EXPECT_FALSE(weapon_has_perk(std::nullopt, "specialty_armorvest"));
}

}  // namespace
}  // namespace weapons
