/*
 * Checks the grenade rules, from the bare formulas up to a grenade played through a whole match.
 * The formula tests call the free functions with worked numbers; most others build a Range, an app
 * stepped by hand, and let its systems run. A grenade enters a Range in one of two ways: as a
 * request queued in Pending, which skips the off hand, or through a pawn's held GrenadeInput,
 * which runs the phases of taking, holding and throwing. At the end of a frame collect copies the
 * messages into the Collected resource, where tests look for what went off, who was hurt and which
 * blasts were announced.
 */
#include "game/grenades/grenades.hpp"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/grenades/exploded.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/weapons/state.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "game/state/state.hpp"
#include "game/weapons/state.hpp"
#include "game/content/content.hpp"
#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/weapon_writer.hpp"

namespace grenades {
namespace {

// Metres in an inch. Definitions and blast radii are in inches while positions and velocities are
// in metres, so a speed of 600 becomes 15.24 m/s and a radius of 256 about 6.5 m.
constexpr float kIn = 0.0254f;
constexpr auto kFrag = static_cast<std::uint8_t>(GrenadeKind::Frag);
constexpr auto kFlash = static_cast<std::uint8_t>(GrenadeKind::Flash);
constexpr auto kStun = static_cast<std::uint8_t>(GrenadeKind::Stun);
constexpr auto kSmoke = static_cast<std::uint8_t>(GrenadeKind::Smoke);

// A definition with round numbers that the expectations below are worked out from: frag damage
// runs from 130 at the centre to 30 at 256 inches, so halfway out, at 128 inches, it is 80.
// Changing a value here shifts the results of many tests.
GrenadeDef def(float fuse, bool cook = false) {
  GrenadeDef d;
  d.fuse = fuse;
  d.cook = cook;
  d.radius = 256;
  d.radius_min = 64;
  d.inner_damage = 130;
  d.outer_damage = 30;
  d.speed = 600;
  d.speed_up = 100;
  d.hold_time = 0.2f;
  d.fire_delay = 0.1f;
  // The same factors on all surfaces, so in a Range a wall's surface number can affect the sound
  // of a bounce but not its speed.
  d.parallel_bounce.fill(0.6f);
  d.perpendicular_bounce.fill(0.4f);
  d.weapon = std::make_shared<weapons::WeaponStats>();
  return d;
}

// Grows for the whole life of a Range, since collect only appends. A test that wants the results
// of one blast alone clears the list first or relies on its having been empty.
struct Collected {
  std::vector<WentOff> went_off;
  std::vector<combat::Damage> damage;
  std::vector<grenades::Exploded> blasts;
};
// Runs in the Last schedule, after the frame's updates, so whatever a blast sent is already here
// when app.update() returns. The messages are copied to a local first, and the resource is
// borrowed mutably only once the reading is done.
void collect(eng::World& world) {
  Collected got;
  for (const WentOff& w : world.read<WentOff>()) got.went_off.push_back(w);
  for (const combat::Damage& d : world.read<combat::Damage>()) got.damage.push_back(d);
  for (const grenades::Exploded& x : world.read<grenades::Exploded>()) got.blasts.push_back(x);
  auto& c = world.resource_mut<Collected>();
  c.went_off.insert(c.went_off.end(), got.went_off.begin(), got.went_off.end());
  c.damage.insert(c.damage.end(), got.damage.begin(), got.damage.end());
  c.blasts.insert(c.blasts.end(), got.blasts.begin(), got.blasts.end());
}

// A match with 1/64 s frames, grenade definitions for all four kinds.
// A range runs without the weapons code, so its pawns hold no gun and the
// off-hand phases take their shortest times.
struct Range {
  eng::App app;
  Range() {
    // 15625 microseconds is exactly 1/64 s. A power of two adds up without rounding in a float
    // clock, which lets tests predict the next frame's time as now() + 1.0f / 64.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::microseconds(15625)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<combat::CombatPlugin>();
    app.add_plugin<GrenadesPlugin>();
    app.add_message<grenades::Exploded>();
    app.add_plugin<audio::SfxPlugin>();
    // Has to exist before the first update, because collect already runs in that one and takes it
    // mutably.
    app.init_resource<Collected>();
    app.add_systems(eng::Last, collect);
    app.update();  // enters the match (the definitions are read then)
    // Filled in after the first update, since entering the match reads the definitions and would
    // otherwise come after these. All four kinds start with a 3 s fuse and no cooking; a test that
    // needs other values changes its kind before throwing.
    auto& defs = world().resource_mut<GrenadeDefs>();
    for (GrenadeKind k : kKinds) defs.kinds[k] = def(3.0f);
  }
  eng::World& world() { return app.world(); }
  float now() { return world().resource<eng::Time>().elapsed_secs(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
  // Stops at the first frame at or after t, so it can overshoot by up to one frame, and runs
  // nothing when t has already passed. Bounds in the tests leave room for that.
  void until(float t) {
    while (now() < t) app.update();
  }
  // Takes half sizes: a box at y = -0.5 with a half height of 0.5 has its top at y = 0. All its
  // faces get the same surface number.
  eng::Entity wall(glm::vec3 at, glm::vec3 half, std::uint8_t surface = 0) {
    collision::Surfaces s;
    s.faces.fill(surface);
    return world().spawn(eng::Transform::from_translation(at), eng::physics::Collider{eng::physics::Shape::box(half)},
                         eng::physics::CollisionLayers{0x2, 0}, s);
  }
  // Applies the commands at once, so the entity can be changed before the next update. The grenade
  // stock is handed out by later frames, which is why throwing tests run two frames before they
  // press a button. With yaw 0 the pawn faces -z.
  eng::Entity pawn(std::string name, combat::Team team, glm::vec3 at, float yaw = 0) {
    eng::Commands c = world().commands();
    eng::Entity e = combat::spawn_pawn(c, name, team, {at.x, at.y - kIn, at.z, yaw});
    world().apply_commands();
    return e;
  }
  // Finds the new grenade by comparing the live ones before and after a single update, so it works
  // with others already in flight. The grenade has been through that update when it is returned.
  // An empty entity comes back if no new one is alive afterwards.
  eng::Entity throw_grenade(std::uint8_t kind, glm::vec3 at, glm::vec3 velocity, float explode_at,
                            eng::Entity thrower = {}) {
    std::vector<eng::Entity> before;
    for (auto [e, g] : world().query<const combat::LiveGrenade>()) before.push_back(e);
    world().resource_mut<Pending>().throws.push_back({thrower, at, velocity, explode_at, kind, Release::Thrown});
    app.update();
    for (auto [e, g] : world().query<const combat::LiveGrenade>())
      if (std::find(before.begin(), before.end(), e) == before.end()) return e;
    return {};
  }
  // Skips flight and fuse: the request is handled within the one update run here. Its messages are
  // then in got(), but the damage is not yet taken off any health; that needs another frame.
  void detonate(std::uint8_t kind, glm::vec3 at, eng::Entity thrower, Release release = Release::Thrown) {
    world().resource_mut<Pending>().detonations.push_back({thrower, at, kind, release});
    app.update();
  }
  Collected& got() { return world().resource_mut<Collected>(); }
  template <class C>
  int count() {
    int n = 0;
    for ([[maybe_unused]] auto [e, c] : world().query<const C>()) ++n;
    return n;
  }
  // Names in the order they were requested. Tests read this well after the event, for example half
  // a second after a bounce, and so depend on requests staying listed across frames.
  std::vector<std::string> sounds() {
    std::vector<std::string> out;
    for (const auto& r : world().resource<audio::Sfx>().requests) out.push_back(r.name);
    return out;
  }
};

// The definitions come from the grenades' weapon definitions in the zones:
// a grenade's fuse, times, throw speeds, cooking and bounces as they are
// written there, its weapon record from the same definition; members a
// definition lacks read as 0 (a fuse of 0 goes off at once) and texts take
// their defaults; a kind without a definition gets no entry.
// A grenade in hand holds the gun: the pawn carries the fire system's
// marker exactly while it carries the offhand grenade.
TEST(GrenadesPlugin, AGrenadeInHandMarksTheGunHeld) {
  // No update is run at any point: the marker has to appear and vanish with the Offhand component
  // itself once commands are applied, not through a system in the schedule.
  eng::App app;
  app.add_plugin<eng::physics::PhysicsPlugin>();
  app.add_plugin<GrenadesPlugin>();
  eng::World& w = app.world();
  const eng::Entity pawn = w.spawn(eng::Transform{});
  w.insert(pawn, Offhand{});
  w.apply_commands();
  EXPECT_TRUE(w.has<weapons::OffhandHeld>(pawn));
  w.remove<Offhand>(pawn);
  w.apply_commands();
  EXPECT_FALSE(w.has<weapons::OffhandHeld>(pawn));
}

// Runs the reader on a bare world that holds just the two resources it works with, GrenadeDefs and
// the zone content. Frag is written out in full, flash gets little more than a radius to show what
// missing members become, and stun and smoke are left out to show that find returns null for them.
TEST(GrenadeDefs, AreReadFromTheWeaponDefinitionsOfTheZones) {
  namespace tw = testing::drelk;
  tw::GunNumbers n;
  n.fire_time_ms = 600;
  n.clip = 1;
  n.max_ammo = 2;
  tw::GenStruct frag = tw::weapon_def("frag_grenade_mp", n, 0, 0);
  // Times are whole milliseconds in the zone and seconds in the definition: 3500 becomes 3.5 and
  // 300 becomes 0.3.
  frag.i32("fuseTime", 3500).i32("iHoldFireTime", 300).i32("iFireDelay", 200).i32("bCookOffHold", 1);
  frag.i32("iProjectileSpeed", 600).i32("iProjectileSpeedUp", 150).i32("iExplosionRadius", 256);
  frag.i32("iExplosionInnerDamage", 300).i32("iExplosionOuterDamage", 50);
  // One entry for each of the kSurfaceCount surfaces. Index 3 differs from the rest so that a
  // shifted or repeated read shows up, and index 28 is checked below as the last one.
  for (int i = 0; i < 29; ++i)
    frag.f32("parallelBounce[" + std::to_string(i) + "]", i == 3 ? 0.3f : 0.5f)
        .f32("perpendicularBounce[" + std::to_string(i) + "]", 0.25f);
  tw::GenStruct flash = tw::weapon_def("flash_grenade_mp", n, 0, 0);
  flash.i32("iExplosionRadius", 400);
  auto zone = drelk::drelk_read_zone(tw::weapon_defs_zone({frag, flash}));
  ASSERT_TRUE(zone) << zone.error().to_string();
  eng::World world;
  world.init_resource<GrenadeDefs>();
  content::Content content;
  content.zones = std::make_shared<const std::vector<drelk::Zone>>(std::vector<drelk::Zone>{std::move(*zone)});
  world.insert_resource(std::move(content));
  read_grenade_defs(world);
  const auto& defs = world.resource<GrenadeDefs>();
  EXPECT_EQ(defs.kinds.size(), 2u);
  const GrenadeDef* f = defs.find(kFrag);
  ASSERT_TRUE(f);
  EXPECT_FLOAT_EQ(f->fuse, 3.5f);
  EXPECT_FLOAT_EQ(f->hold_time, 0.3f);
  EXPECT_FLOAT_EQ(f->fire_delay, 0.2f);
  EXPECT_FLOAT_EQ(f->speed, 600);
  EXPECT_FLOAT_EQ(f->speed_up, 150);
  EXPECT_TRUE(f->cook);
  EXPECT_FLOAT_EQ(f->radius, 256);
  EXPECT_FLOAT_EQ(f->parallel_bounce[3], 0.3f);
  EXPECT_FLOAT_EQ(f->parallel_bounce[0], 0.5f);
  EXPECT_FLOAT_EQ(f->perpendicular_bounce[28], 0.25f);
  ASSERT_TRUE(f->weapon);
  // The record's name has lost the "_mp" ending that the zone's definition carries.
  EXPECT_EQ(f->weapon->name, "frag_grenade");
  EXPECT_FLOAT_EQ(f->weapon->fire_time, 0.6f);
  EXPECT_EQ(f->weapon->clip_size, 1);
  const GrenadeDef* fl = defs.find(kFlash);
  ASSERT_TRUE(fl);
  EXPECT_EQ(fl->fuse, 0.0f);
  EXPECT_EQ(fl->speed, 0.0f);
  EXPECT_FALSE(fl->cook);
  EXPECT_EQ(fl->model, "");
  EXPECT_EQ(fl->effect, "explosions/grenadeexp_default");
  EXPECT_EQ(fl->sound, "grenade_explode_default");
  EXPECT_FALSE(defs.find(kStun));
  EXPECT_FALSE(defs.find(kSmoke));
  EXPECT_FLOAT_EQ(defs.short_fuse, 2.5f);
}

// The velocity is split along the normal. For (3, -4, 0) on a floor with factors 0.5 and 0.25, the
// part along the surface becomes 3 * 0.5 = 1.5 and the part into it turns round as 4 * 0.25 = 1.
// Factors of 1 give a mirror bounce and factors of 0 a dead stop.
TEST(GrenadeFlight, BounceKeepsTheSurfacePartAndReflectsTheRest) {
  struct Case {
    glm::vec3 v, n;
    float parallel, perpendicular;
    glm::vec3 want;
  };
  const Case cases[] = {
      {{3, -4, 0}, {0, 1, 0}, 0.5f, 0.25f, {1.5f, 1, 0}},
      {{-2, 0, 1}, {1, 0, 0}, 1, 1, {2, 0, 1}},
      {{0, -5, 0}, {0, 1, 0}, 0, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const glm::vec3 got = bounce_velocity(c.v, c.n, c.parallel, c.perpendicular);
    EXPECT_NEAR(glm::distance(got, c.want), 0.0f, 1e-5f) << c.v.x << "," << c.v.y;
  }
}

// The speeds bracket the limit for a sound, which lies between 1.45 and 1.6 m/s, while the bounce
// itself happens at any of them. With a perpendicular factor of 0.4, a grenade arriving at 6 m/s
// leaves at -2.4.
TEST(GrenadeFlight, BouncesOffAWallWithASoundOnlyWhenFast) {
  struct Case {
    float speed;
    bool sound;
  };
  for (const Case& c : {Case{6.0f, true}, Case{1.6f, true}, Case{1.45f, false}}) {
    Range r;
    // The near face is at x = 2 - 0.1 = 1.9. There is no floor, so after the one bounce the
    // grenade falls freely and cannot make a second sound.
    r.wall({2, 1, 0}, {0.1f, 2, 2}, 13);  // metal
    // Flying along +x, 5 cm from the wall: it meets it in its first frame.
    const eng::Entity g = r.throw_grenade(kFrag, {1.85f, 1, 0}, {c.speed, 0, 0}, 100.0f);
    ASSERT_TRUE(r.world().is_alive(g));
    r.until(r.now() + 0.5f);
    const combat::LiveGrenade& live = *r.world().get<combat::LiveGrenade>(g);
    const glm::vec3 at = r.world().get<eng::Transform>(g)->translation;
    EXPECT_LT(live.velocity.x, 0.0f) << c.speed;                       // turned back
    EXPECT_NEAR(live.velocity.x, -0.4f * c.speed, 0.05f) << c.speed;  // perpendicular factor
    EXPECT_LT(at.x, 1.9f) << c.speed;                                  // never through the wall
    const auto sounds = r.sounds();
    // No sound bank: the surface's alias falls back to the default one.
    EXPECT_EQ(sounds.size(), c.sound ? 1u : 0u) << c.speed;
    if (c.sound && !sounds.empty()) {
      EXPECT_EQ(sounds[0], "grenade_bounce_default");
    }
  }
}

// Covers two ways to come to rest: starting without any speed, which holds the grenade in mid-air,
// and losing all of it on contact because both bounce factors are zero. Resting does not stop the
// fuse, so both are gone once their time has passed.
TEST(GrenadeFlight, RestsOnFloorsAndGoesOffAtItsFuse) {
  Range r;
  auto& d = r.world().resource_mut<GrenadeDefs>().kinds[GrenadeKind::Frag];
  d.parallel_bounce.fill(0.0f);
  d.perpendicular_bounce.fill(0.0f);
  r.wall({0, -0.5f, 0}, {20, 0.5f, 20});
  const eng::Entity dropped = r.throw_grenade(kFrag, {0, 2, 0}, {0, 0, 0}, r.now() + 1.0f);
  const eng::Entity falling = r.throw_grenade(kFrag, {3, 1, 0}, {0, -1, 0}, r.now() + 1.0f);
  EXPECT_TRUE(r.world().get<combat::LiveGrenade>(dropped)->resting);
  r.until(r.now() + 0.8f);
  // Dropped with no speed it never moves; the other lies where it first touched.
  EXPECT_EQ(r.world().get<eng::Transform>(dropped)->translation, glm::vec3(0, 2, 0));
  EXPECT_TRUE(r.world().get<combat::LiveGrenade>(falling)->resting);
  // The floor's top is at y = 0, so the resting height is the distance kept from the surface,
  // 0.0635 m in all.
  EXPECT_NEAR(r.world().get<eng::Transform>(falling)->translation.y, 0.0508f + 0.0127f, 0.005f);
  r.until(r.now() + 0.3f);
  EXPECT_FALSE(r.world().is_alive(dropped));
  EXPECT_FALSE(r.world().is_alive(falling));
  EXPECT_EQ(r.got().went_off.size(), 2u);
}

// Unlike a frag, the smoke grenade outlives its detonation: it stays in the world marked as
// went_off until its cloud ends, and then both disappear. The second wait starts about 0.1 s after
// the detonation, so 15.1 s reaches safely past kSmokeTime.
TEST(GrenadeFlight, SmokeGoesOffAtRestAndSmokesFifteenSeconds) {
  Range r;
  const eng::Entity g = r.throw_grenade(kSmoke, {0, 2, 0}, {0, 0, 0}, r.now() + 0.5f);
  r.until(r.now() + 0.6f);
  ASSERT_TRUE(r.world().is_alive(g));
  EXPECT_TRUE(r.world().get<combat::LiveGrenade>(g)->went_off);
  ASSERT_EQ(r.got().went_off.size(), 1u);
  EXPECT_EQ(r.count<SmokeCloud>(), 1);
  r.until(r.now() + 15.1f);
  EXPECT_FALSE(r.world().is_alive(g));
  EXPECT_EQ(r.count<SmokeCloud>(), 0);
}

// The fraction is not a plain share of the points tested: the eye alone is worth 1/3 and the
// flanks together 2/3, yet an open view gives 1. The low wall ends at y = 0.4 + 0.8 = 1.2, below
// the line to the eye at 1.524 m.
TEST(Blast, ExposureCountsTheVisiblePoints) {
  struct Case {
    const char* what;
    std::vector<std::pair<glm::vec3, glm::vec3>> walls;  // centre, half size
    float want;
  };
  // The blast at the origin, the pawn 3 m along x.
  const std::vector<Case> cases = {
      {"in the open", {}, 1.0f},
      {"a low wall hides chest, shin and flanks but not the eye", {{{2.9f, 0.4f, 0}, {0.05f, 0.8f, 3}}}, 1.0f / 3},
      {"a full wall hides everything", {{{1.5f, 1, 0}, {0.05f, 3, 3}}}, 0.0f},
      {"a post hides the chest, eye and shin but not the flanks", {{{1.5f, 1, 0}, {0.05f, 3, 0.05f}}}, 2.0f / 3},
  };
  for (const Case& c : cases) {
    eng::physics::SpatialQuery spatial;
    // Each wall needs an entity of its own in the query world, so the ids count up from 1.
    std::uint32_t id = 1;
    for (auto [at, half] : c.walls) {
      ASSERT_TRUE(spatial.world()
                      .add(eng::Entity::from_bits(id++),
                           {eng::physics::Shape::box(half), {at, {1, 0, 0, 0}}, {0x2, 0}})
                      .has_value());
    }
    const glm::vec3 feet(3, 0, 0);
    EXPECT_NEAR(blast_exposure(spatial, {0, 0.1016f, 0}, feet, feet + glm::vec3(0, 1.524f, 0)), c.want, 1e-5f)
        << c.what;
  }
}

// Each pawn isolates one reason for being hurt or spared. Covered stands 5 m away, about 197
// inches and well within the radius, so only the wall can save it; Outside is a single inch too
// far; the thrower is beyond the radius as well, at about 315 inches.
TEST(Blast, FragDamageFallsOffWithDistanceAndCover) {
  Range r;
  r.wall({-3, 1, 0}, {0.05f, 3, 3});  // a full wall between the blast and one pawn
  const eng::Entity thrower = r.pawn("Thrower", combat::Team::Allies, {0, 0, 8});
  const eng::Entity near = r.pawn("Near", combat::Team::Axis, {0.5f, 0, 0});
  const eng::Entity mid = r.pawn("Mid", combat::Team::Axis, {0, 0, -128 * kIn});
  const eng::Entity covered = r.pawn("Covered", combat::Team::Axis, {-5, 0, 0});
  const eng::Entity outside = r.pawn("Outside", combat::Team::Axis, {0, 0, 257 * kIn});
  r.until(5.0f);  // past the spawn protection
  // Leaves just this blast's damage in the list, whatever was collected while waiting.
  r.got().damage.clear();
  r.detonate(kFrag, {0, 0, 0}, thrower);
  // The first damage recorded for a pawn, or nothing if it was not hit at all, which keeps a miss
  // apart from a hit for 0.
  auto amount_for = [&](eng::Entity e) -> std::optional<float> {
    for (const combat::Damage& d : r.got().damage)
      if (d.victim == e) return d.amount;
    return std::nullopt;
  };
  ASSERT_TRUE(amount_for(near));
  // 0.5 m is about 19.7 inches, so the amount is 130 - 100 * 19.7 / 256, roughly 122. That is more
  // than a pawn's health, so Near dies below, while Mid keeps 20.
  EXPECT_NEAR(*amount_for(near), 130.0f - 100.0f * (0.5f / kIn) / 256, 0.01f);
  ASSERT_TRUE(amount_for(mid));
  EXPECT_NEAR(*amount_for(mid), 80.0f, 0.01f);  // half way to the radius
  EXPECT_FALSE(amount_for(covered));
  EXPECT_FALSE(amount_for(outside));
  EXPECT_FALSE(amount_for(thrower));  // 8 m away
  for (const combat::Damage& d : r.got().damage) {
    EXPECT_EQ(d.weapon, "Frag Grenade");
    EXPECT_EQ(d.attacker, thrower);
    EXPECT_EQ(d.location, combat::HitLocation::Torso);
  }
  ASSERT_EQ(r.got().blasts.size(), 1u);
  EXPECT_EQ(r.got().blasts[0].weapon, "frag_grenade_mp");
  EXPECT_EQ(r.got().blasts[0].inner_damage, 130.0f);
  r.frames(1);  // the combat chain applies it
  EXPECT_TRUE(r.world().has<movement::Dead>(near));
  EXPECT_NEAR(r.world().get<combat::Health>(mid)->hp, 20.0f, 0.01f);
}

// The same blast is repeated on either side of the end of the spawn protection, which still holds
// at 3 s and is over at 4.1 s. The thrower stands outside the radius, so a single entry means that
// just the fresh pawn was hit.
TEST(Blast, FreshSpawnsNearTheBlastAreSpared) {
  Range r;
  const eng::Entity thrower = r.pawn("Thrower", combat::Team::Allies, {0, 0, 8});
  const eng::Entity fresh = r.pawn("Fresh", combat::Team::Axis, {2, 0, 0});
  r.frames(1);
  r.until(3.0f);
  r.detonate(kFrag, {0, 0, 0}, thrower);
  EXPECT_TRUE(r.got().damage.empty());
  r.until(4.1f);
  r.detonate(kFrag, {0, 0, 0}, thrower);
  ASSERT_EQ(r.got().damage.size(), 1u);
  EXPECT_EQ(r.got().damage[0].victim, fresh);
}

TEST(Blast, FlashAndStunDurations) {
  struct Flash {
    float d, facing, want;
  };
  // Up to radius_min the flash lasts the full 6 s, then it shrinks evenly to 0 at the radius: 160
  // is halfway between 64 and 256 and gives 3. Facing scales that: full at 0.7, 0.6 of it at 0.2
  // and half with the back turned.
  for (const Flash& f : {Flash{0, 1, 6}, Flash{64, 1, 6}, Flash{160, 1, 3}, Flash{256, 1, 0}, Flash{0, -1, 3},
                         Flash{0, 0.7f, 6}, Flash{0, 0.2f, 3.6f}})
    EXPECT_NEAR(flash_duration(f.d, 64, 256, f.facing), f.want, 1e-4f) << f.d << " " << f.facing;
  // Falls evenly from 6 s at the centre to 2 s at the edge, as 2 + 4 * (1 - d / radius). The
  // formula has no lower limit: the last case works out to 2 + 4 * (1 - 10) = -34.
  EXPECT_NEAR(stun_duration(0, 256), 6.0f, 1e-5f);
  EXPECT_NEAR(stun_duration(256, 256), 2.0f, 1e-5f);
  EXPECT_NEAR(stun_duration(10, 0), 2.0f - 36.0f, 1e-4f);  // a radius below 1 counts as 1
}

// The pawns are only a frame or two old here, so the protection that spares fresh spawns from a
// frag does not hold back a flash or a stun.
TEST(Blast, FlashesBlindEnemiesAndTheThrowerButNotTeamMates) {
  Range r;
  const eng::Entity thrower = r.pawn("Thrower", combat::Team::Allies, {1, 0, 0});
  const eng::Entity mate = r.pawn("Mate", combat::Team::Allies, {-1, 0, 0});
  // Both face -z: one has the blast in front, the other behind.
  const eng::Entity facing = r.pawn("Facing", combat::Team::Axis, {0, 0, 3});
  const eng::Entity away = r.pawn("Away", combat::Team::Axis, {0, 0, -3});
  r.frames(1);
  // The clock in the frame that handles the detonation, one step on from now. The blindness is
  // counted from there.
  const float t0 = r.now() + 1.0f / 64;
  r.detonate(kFlash, {0, 0, 0}, thrower);
  r.frames(1);
  ASSERT_TRUE(r.world().has<Flashed>(facing));
  ASSERT_TRUE(r.world().has<Flashed>(away));
  EXPECT_TRUE(r.world().has<Flashed>(thrower));
  EXPECT_FALSE(r.world().has<Flashed>(mate));
  // Both are 3 m from the flash, so distance cancels out and just the facing is left, which makes
  // the ratio close to 2.
  EXPECT_GT(r.world().get<Flashed>(facing)->duration, 1.9f * r.world().get<Flashed>(away)->duration);
  EXPECT_NEAR(r.world().get<Flashed>(away)->until, t0 + r.world().get<Flashed>(away)->duration, 1e-4f);
  // A later, weaker flash does not shorten the first.
  const Flashed before = *r.world().get<Flashed>(facing);
  // This one goes off about as far from the pawn as the first, but behind its back, so it would
  // end sooner. The comparison covers both until and duration: the earlier flash has to stay
  // wholly untouched.
  r.detonate(kFlash, {0, 0, 240 * kIn}, thrower);
  r.frames(1);
  EXPECT_EQ(*r.world().get<Flashed>(facing), before);

  r.detonate(kStun, {0, 0, 0}, thrower);
  r.frames(1);
  EXPECT_TRUE(r.world().has<Stunned>(facing));
  EXPECT_TRUE(r.world().has<Stunned>(thrower));
  EXPECT_FALSE(r.world().has<Stunned>(mate));
}

// A detonation released as a call-in still reports WentOff and plays its kind's sound, but it
// announces no blast and leaves no cloud.
TEST(Blast, ACallInMarkerOnlyPlaysItsSound) {
  Range r;
  r.world().resource_mut<GrenadeDefs>().kinds[GrenadeKind::Smoke].sound = "smoke_pop";
  const eng::Entity thrower = r.pawn("Thrower", combat::Team::Allies, {1, 0, 0});
  r.detonate(kSmoke, {0, 0, 0}, thrower, Release::CallIn);
  EXPECT_EQ(r.got().went_off.size(), 1u);
  EXPECT_TRUE(r.got().blasts.empty());
  EXPECT_EQ(r.count<SmokeCloud>(), 0);
  EXPECT_EQ(r.sounds(), std::vector<std::string>{"smoke_pop"});
}

// The deafening holds at 0.9 and fades over the last 3.5 s, or over the whole duration if that is
// shorter: with 1.75 s left of 6 it is 0.45, and so it is with 1 s left of 2. The stun is at half
// strength with 1 s left and never exceeds 1.
TEST(Effects, DeafeningAndStunCurves) {
  EXPECT_NEAR(deafening(2, 2, 0), 0.9f, 1e-6f);
  EXPECT_NEAR(deafening(2, 2, 1), 0.45f, 1e-6f);
  EXPECT_NEAR(deafening(6, 6, 2.5f), 0.9f, 1e-6f);
  EXPECT_NEAR(deafening(6, 6, 4.25f), 0.45f, 1e-6f);
  EXPECT_NEAR(stun_strength(11, 10), 0.5f, 1e-6f);
  EXPECT_NEAR(stun_strength(20, 10), 1.0f, 1e-6f);
  // Half stunned: 55 % of the turn, at most 70° per second.
  EXPECT_NEAR(stun_turn(0, 0.01f, 0.5f, 1.0f / 64), 0.0055f, 1e-6f);
  // The most a view may turn in one frame, in radians: about 0.019. The wanted turn of 1 would
  // still be 0.55 after the slowing, so the cap decides.
  const float cap = 70.0f * 3.14159265f / 180 / 64;
  EXPECT_NEAR(stun_turn(0, 1.0f, 0.5f, 1.0f / 64), cap, 1e-5f);
}

// One second left means half strength, which takes 30 % off the speed. The scale is set to 1 right
// before the frame so that the result shows that frame's slowdown alone.
TEST(Effects, AStunSlowsEveryStunnedPawnNotOnlyLocalOnes) {
  Range r;
  const eng::Entity local = r.pawn("Local", combat::Team::Allies, {0, 0, 0});
  const eng::Entity bot = r.pawn("Bot", combat::Team::Axis, {5, 0, 0});
  r.world().insert(local, movement::LocalPlayer{});
  r.frames(1);
  const float until = r.now() + 1.0f + 1.0f / 64;  // 1 s left in the next frame
  for (eng::Entity e : {local, bot}) r.world().insert(e, Stunned{until, 4});
  for (eng::Entity e : {local, bot}) r.world().get_mut<movement::MoveInput>(e)->speed_scale = 1.0f;
  r.frames(1);
  for (eng::Entity e : {local, bot}) EXPECT_NEAR(r.world().get<movement::MoveInput>(e)->speed_scale, 0.7f, 1e-4f);
}

// Being flashed is not enough to duck the sound; the pawn must also belong to someone at this
// machine, as the LocalPlayer or through a LocalSlot. The flash has almost 6 s left when read, so
// the duck is still at its full 0.9.
TEST(Effects, AFlashedSplitScreenPlayerDeafensTheMix) {
  struct Case {
    const char* what;
    bool local_player;
    std::optional<std::uint64_t> slot;
    bool deafened;
  };
  const Case cases[] = {
      {"the first player", true, std::nullopt, true},
      {"a second split-screen slot", false, 1, true},
      {"a bot", false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    Range r;
    const eng::Entity p = r.pawn("P", combat::Team::Allies, {0, 0, 0});
    if (c.local_player) r.world().insert(p, movement::LocalPlayer{});
    if (c.slot) r.world().insert(p, splitscreen::LocalSlot{*c.slot});
    r.frames(1);
    r.world().insert(p, Flashed{r.now() + 6.0f, 6.0f});
    r.frames(1);
    const float duck = r.world().resource<audio::Sfx>().duck;
    if (c.deafened) EXPECT_NEAR(duck, 0.9f, 1e-4f) << c.what;
    else EXPECT_EQ(duck, 0.0f) << c.what;
  }
}

// G and 4 are each keyboard slot's own keys: a pad slot and the shared
// keyboard throw nothing.
TEST(Throwing, GrenadeKeysAreEachKeyboardSlotsOwn) {
  enum Press { OwnG, Own4, OwnGOnAPad, SharedG };
  struct Case {
    const char* what;
    std::uint64_t slot;
    Press press;
    GrenadeInput input;
  };
  const Case cases[] = {
      {"slot 0, its G", 0, OwnG, {true, false}},
      {"slot 2, its G", 2, OwnG, {true, false}},
      {"slot 2, its 4", 2, Own4, {false, true}},
      {"slot 2 on a pad, G in its record", 2, OwnGOnAPad, {false, false}},
      {"slot 2, the shared keyboard's G", 2, SharedG, {false, false}},
  };
  for (const Case& c : cases) {
    // A bare app with grenade_keys as its one added system, so the input read back after the
    // update is that system's work.
    eng::App app;
    app.init_resource<eng::ButtonInput<eng::KeyCode>>();
    app.add_systems(eng::Update, grenade_keys);
    splitscreen::PlayerInput input;
    switch (c.press) {
      case OwnG: input.keys.press(eng::KeyCode::KeyG); break;
      case Own4: input.keys.press(eng::KeyCode::Digit4); break;
      // The key is down in the slot's own record, but the slot has a device set and so plays on a
      // pad; the key must not count.
      case OwnGOnAPad:
        input.keys.press(eng::KeyCode::KeyG);
        input.device = 0;
        break;
      case SharedG: app.world().resource_mut<eng::ButtonInput<eng::KeyCode>>().press(eng::KeyCode::KeyG); break;
    }
    const eng::Entity e = app.world().spawn(GrenadeInput{}, splitscreen::LocalSlot{c.slot}, input);
    if (c.slot == 0) app.world().insert(e, movement::LocalPlayer{});
    app.update();
    EXPECT_EQ(*app.world().get<GrenadeInput>(e), c.input) << c.what;
  }
}

// Follows a held button to its release. Without cooking the fuse starts at the throw, so holding
// for 5 s costs nothing. With cooking it runs from the hold onwards: 1.5 s of holding leaves the
// grenade alive at the check 1 s later, while 3.5 s outlasts the 3 s fuse and it goes off in the
// hand. The stock is used up in each case.
TEST(Throwing, PhasesCookingAndRelease) {
  struct Case {
    const char* what;
    bool cook;
    float hold;  // seconds the button stays held
    Release release;
    bool in_hand;
  };
  const Case cases[] = {
      {"a quick throw", false, 0.1f, Release::Thrown, false},
      {"held without cooking: the fuse starts at release", false, 5.0f, Release::Thrown, false},
      {"cooked more than a second", true, 1.5f, Release::Cooked, false},
      {"held past the fuse: it goes off in the hand", true, 3.5f, Release::InHand, true},
  };
  for (const Case& c : cases) {
    Range r;
    r.world().resource_mut<GrenadeDefs>().kinds[GrenadeKind::Frag] = def(3.0f, c.cook);
    const eng::Entity p = r.pawn("P", combat::Team::Allies, {0, 0, 0});
    r.frames(2);  // stock handed out
    ASSERT_EQ(r.world().get<Grenades>(p)->frags, 1u) << c.what;
    r.world().get_mut<GrenadeInput>(p)->frag = true;
    const float pressed = r.now();
    r.until(pressed + c.hold);
    r.world().get_mut<GrenadeInput>(p)->frag = false;
    r.until(r.now() + 1.0f);
    EXPECT_EQ(r.world().get<Grenades>(p)->frags, 0u) << c.what;
    EXPECT_FALSE(r.world().has<Offhand>(p)) << c.what;
    if (c.in_hand) {
      ASSERT_EQ(r.got().went_off.size(), 1u) << c.what;
      EXPECT_EQ(r.got().went_off[0].release, Release::InHand) << c.what;
      // A grenade that went off in the hand was never thrown, so there is no live one to look at.
      continue;
    }
    std::optional<combat::LiveGrenade> live;
    for (auto [e, g] : r.world().query<const combat::LiveGrenade>()) live = g;
    ASSERT_TRUE(live) << c.what;
    EXPECT_EQ(live->release, static_cast<std::uint8_t>(c.release)) << c.what;
    EXPECT_EQ(live->thrower, p) << c.what;
    // Tells a fuse started at release from one started at the press: after 5 s of holding, the
    // latter would already have run out.
    if (!c.cook) {
      EXPECT_GT(live->explode_at, pressed + c.hold + 2.9f) << c.what;
    }
  }
}

// The reload has 5 s to go, so a busy state cleared after one frame can only come from taking the
// grenade.
TEST(Throwing, TakingAGrenadeEndsTheReloadInProgress) {
  Range r;
  const eng::Entity p = r.pawn("P", combat::Team::Allies, {0, 0, 0});
  r.frames(2);  // stock handed out
  weapons::WeaponState reloading;
  reloading.busy = 1;
  reloading.busy_until = r.now() + 5.0f;
  r.world().insert(p, reloading);
  r.world().get_mut<GrenadeInput>(p)->frag = true;
  r.frames(1);
  ASSERT_TRUE(r.world().has<Offhand>(p));
  EXPECT_EQ(r.world().get<weapons::WeaponState>(p)->busy, 0u);
}

TEST(Throwing, RunningForwardAddsToTheThrowBackwardsNothing) {
  for (float run : {5.0f, -5.0f, 0.0f}) {
    Range r;
    const eng::Entity p = r.pawn("P", combat::Team::Allies, {0, 0, 0});
    r.world().insert(p, movement::Frozen{});
    r.frames(2);
    r.world().get_mut<GrenadeInput>(p)->frag = true;
    r.frames(1);
    r.world().get_mut<GrenadeInput>(p)->frag = false;
    std::optional<glm::vec3> thrown;
    for (int i = 0; i < 120 && !thrown; ++i) {
      // Written again before each update, so the throw finds this velocity in whichever frame the
      // phases reach it. The loop ends with the first frame that has a live grenade and gives up
      // after 120 frames.
      r.world().get_mut<movement::Mover>(p)->velocity = {0, 0, -run};  // yaw 0 faces -z
      r.frames(1);
      for (auto [e, g] : r.world().query<const combat::LiveGrenade>()) thrown = g.velocity;
    }
    ASSERT_TRUE(thrown) << run;
    // 600 in/s forward, 100 in/s up, minus one frame of gravity.
    EXPECT_NEAR(-thrown->z, 600 * kIn + std::max(run, 0.0f), 1e-3f) << run;
  }
}

}  // namespace
}  // namespace grenades

namespace grenades {
namespace {

// The button is never let go, so the grenade is still in the off hand when the pawn dies. What
// falls depends on whether it was cooking and on the perk, and the off hand is emptied in all
// three cases.
TEST(Throwing, DyingPawnsDropWhatTheyHold) {
  struct Case {
    const char* what;
    bool cook;
    bool martyr;
    std::optional<Release> dropped;
  };
  const Case cases[] = {
      {"killed while cooking: the grenade falls at the hand", true, false, Release::Dropped},
      {"killed before cooking: nothing", false, false, std::nullopt},
      {"martyrdom drops a frag even with none left", false, true, Release::Martyrdom},
  };
  for (const Case& c : cases) {
    Range r;
    r.world().resource_mut<GrenadeDefs>().kinds[GrenadeKind::Frag] = def(3.0f, c.cook);
    const eng::Entity p = r.pawn("P", combat::Team::Allies, {0, 0, 0});
    // Inserted before the frames that hand out the stock, so the pawn has its loadout from the
    // start.
    if (c.martyr) r.world().insert(p, combat::LoadoutFacts{{"specialty_grenadepulldeath"}, std::nullopt});
    r.frames(2);
    r.world().get_mut<GrenadeInput>(p)->frag = true;
    r.until(r.now() + 0.5f);  // held: cooking when the definition cooks
    // Far more than a pawn's health and with no attacker, so the drop follows from the death
    // itself and not from how it came about.
    r.world().send(combat::Damage{p, "falling", std::nullopt, 500, combat::HitLocation::Legs});
    r.frames(3);
    std::vector<combat::LiveGrenade> live;
    std::vector<glm::vec3> at;
    for (auto [e, g, tf] : r.world().query<const combat::LiveGrenade, const eng::Transform>()) {
      live.push_back(g);
      at.push_back(tf.translation);
    }
    EXPECT_FALSE(r.world().has<Offhand>(p)) << c.what;
    ASSERT_EQ(live.size(), c.dropped ? 1u : 0u) << c.what;
    if (!c.dropped) continue;
    EXPECT_EQ(live[0].release, static_cast<std::uint8_t>(*c.dropped)) << c.what;
    EXPECT_EQ(live[0].thrower, p) << c.what;
    if (*c.dropped == Release::Dropped) {
      // Eye height less 8 inches, keeping the fuse started when the pin came out.
      EXPECT_NEAR(at[0].y, 1.524f - 0.2032f, 0.05f) << c.what;
      // A fuse started afresh at death would have close to 3 s left; the half second already spent
      // in the hand brings it below 2.6.
      EXPECT_LT(live[0].explode_at, r.now() + 2.6f) << c.what;
    } else {
      // The martyrdom grenade ignores the definition's 3 s and uses short_fuse, counted from the
      // drop.
      EXPECT_NEAR(live[0].explode_at, r.now() + 2.5f, 0.1f) << c.what;
    }
  }
}

}  // namespace
}  // namespace grenades
