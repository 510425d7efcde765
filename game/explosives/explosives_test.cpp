/*
 * Tests explosives from pure functions up to whole matches. The first tests check name rules, zone
 * loading, launch poses and trigger geometry without an app. The later ones build a Field, an app
 * with physics, combat and explosives that advances 1/64 s per update, then put charges, pawns and
 * walls in it. They act by sending messages, pushing blasts or setting input, run some frames and
 * look at the explosives' states. A system in the Last schedule gathers Damage and Exploded
 * messages into Collected, which grows until a test clears it.
 */
#include "game/explosives/explosives.hpp"
#include "game/explosives/weapon_input.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/content/content.hpp"
#include "game/grenades/grenades.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "game/state/state.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/stats.hpp"
#include "game/weapons/state.hpp"
#include "game/world/records.hpp"

namespace explosives {
namespace {

// Metres per inch. Definitions and trigger distances are in inches while world positions are in
// metres.
constexpr float kIn = 0.0254f;

// A weapon definition whose integer members sit at the schema's offsets.
drelk::ZoneAsset weapon(std::string name, std::map<std::size_t, std::int32_t> ints = {}) {
  drelk::GenericStruct s;
  s.type_name = "WeaponDef";
  // Members that a test does not set read as zero, which is what drives the loader's fallbacks for
  // lifetime and cone angle. An offset plus four must stay within these 2048 bytes.
  s.raw.resize(2048, 0);
  for (auto [offset, value] : ints) std::memcpy(s.raw.data() + offset, &value, 4);
  return {static_cast<std::uint32_t>(drelk::AssetType::Weapon), drelk::GenericAsset{std::move(name), std::move(s)}};
}

// A case with no kind expects no rule at all. The edge names are "gl_", the shortest that the
// prefix accepts, "gl", one character too short, and "C4_mp", which shows that case matters.
TEST(ExplosiveDefs, NamesGiveKindsLabelsAndSounds) {
  struct Case {
    std::string name;
    std::optional<weapons::ExplosiveKind> kind;
    std::string label, sound;
  };
  const Case cases[] = {
      {"rpg_mp", weapons::ExplosiveKind::Rocket, "RPG-7", "rocket_explode_default"},
      {"gl_ak47_mp", weapons::ExplosiveKind::Launched, "GP-25", "grenade_explode_default"},
      {"gl_m16_mp", weapons::ExplosiveKind::Launched, "M203", "grenade_explode_default"},
      {"gl_", weapons::ExplosiveKind::Launched, "M203", "grenade_explode_default"},
      {"c4_mp", weapons::ExplosiveKind::Sticky, "C4", "detpack_explo_default"},
      {"claymore_mp", weapons::ExplosiveKind::Claymore, "Claymore", "detpack_explo_main"},
      {"gl", std::nullopt, "", ""},
      {"m16_mp", std::nullopt, "", ""},
      {"C4_mp", std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    const auto rule = explosive_name_rule(c.name);
    ASSERT_EQ(rule.has_value(), c.kind.has_value()) << c.name;
    // Both sides agree that there is no rule, so there is nothing further to compare.
    if (!rule) continue;
    EXPECT_EQ(rule->kind, *c.kind) << c.name;
    EXPECT_EQ(rule->display_name, c.label) << c.name;
    EXPECT_EQ(rule->default_sound, c.sound) << c.name;
  }
}

// Keeps one world across several loads, so a test can see what a later load leaves in place.
struct Loader {
  eng::World world;
  void load(std::vector<drelk::Zone> zones) {
    content::Content c;
    c.zones = std::make_shared<const std::vector<drelk::Zone>>(std::move(zones));
    world.insert_resource(std::move(c));
    // Created on the first load and then kept; initialising it each time could lose the entries
    // that the later loads are checked against.
    if (!world.has_resource<weapons::ExplosiveDefs>()) world.init_resource<weapons::ExplosiveDefs>();
    world.run_system(load_explosive_defs);
  }
  const weapons::ExplosiveDefs& defs() { return world.resource<weapons::ExplosiveDefs>(); }
};

TEST(ExplosiveDefs, LoadReadsTheSecondZonesCandidates) {
  Loader l;
  drelk::Zone map, shared, late;
  map.assets.push_back(weapon("rpg_mp"));  // only the second zone names candidates
  shared.assets.push_back(weapon("gl_ak47_mp"));
  // The leading comma must be gone from the key under which the definition is stored.
  shared.assets.push_back(weapon(",gl_m16_mp"));
  // Through the loader these offsets come out as fire delay 250 ms, radius 256, inner damage 150
  // and outer damage 50.
  shared.assets.push_back(weapon("claymore_mp", {{420, 250}, {536, 256}, {540, 150}, {544, 50}}));
  shared.assets.push_back(weapon("c4_mp"));
  // A second c4_mp with radius 99 in a later zone. It must lose to the all-zero one in the shared
  // zone.
  late.assets.push_back(weapon("c4_mp", {{536, 99}}));
  l.load({map, shared, late});
  const auto& d = l.defs();
  // The four names of the second zone. The map zone's rpg_mp is missing because the first zone
  // names no candidates.
  EXPECT_EQ(d.defs.size(), 4u);
  EXPECT_FALSE(d.find("rpg_mp"));
  ASSERT_TRUE(d.find("gl_ak47_mp"));
  EXPECT_EQ(d.find("gl_ak47_mp")->display_name, "GP-25");
  ASSERT_TRUE(d.find("gl_m16_mp"));
  EXPECT_EQ(d.find("gl_m16_mp")->display_name, "M203");
  const weapons::ExplosiveDef& clay = *d.find("claymore_mp");
  EXPECT_EQ(clay.kind, weapons::ExplosiveKind::Claymore);
  EXPECT_FLOAT_EQ(clay.fire_delay, 0.25f);
  EXPECT_EQ(clay.radius, 256.0f);
  EXPECT_EQ(clay.inner_damage, 150.0f);
  EXPECT_EQ(clay.outer_damage, 50.0f);
  // Lifetime and cone angle are zero in the raw bytes, so the fallbacks 10 and 180 appear.
  EXPECT_EQ(clay.lifetime, 10.0f);
  EXPECT_EQ(clay.cone_angle, 180.0f);
  EXPECT_EQ(clay.explosion_sound, "detpack_explo_main");
  EXPECT_EQ(clay.explosion_effect, "explosions/grenadeexp_default");
  // The first zone in order that holds the name gives the definition.
  EXPECT_EQ(d.find("c4_mp")->radius, 0.0f);

  // A later match keeps what it does not replace; a zone list too short to
  // have a second zone names no candidates.
  drelk::Zone only;
  // Radius 77 would show up below if a lone zone were searched for candidates.
  only.assets.push_back(weapon("c4_mp", {{536, 77}}));
  l.load({only});
  EXPECT_EQ(l.defs().defs.size(), 4u);
  EXPECT_EQ(l.defs().find("c4_mp")->radius, 0.0f);
  l.load({});
  EXPECT_EQ(l.defs().defs.size(), 4u);
}

// An entry due exactly now counts as due: with now at 1.0, the entries 1, 3 and 4 are split off in
// their original order and the one at 2.0 waits.
TEST(ExplosiveLaunch, SplitDueEntriesKeepsOrder) {
  std::vector<std::pair<float, int>> entries = {{1.0f, 1}, {2.0f, 2}, {0.5f, 3}, {1.0f, 4}};
  auto [due, later] = split_due_entries(std::move(entries), 1.0f);
  EXPECT_EQ(due, (std::vector<std::pair<float, int>>{{1.0f, 1}, {0.5f, 3}, {1.0f, 4}}));
  EXPECT_EQ(later, (std::vector<std::pair<float, int>>{{2.0f, 2}}));
}

// Checks how much of the shooter's velocity each kind inherits. The shot itself is 1000 inches/s,
// or 25.4 m/s, along -z. Kinds other than the rocket add 2.54 m/s upward and 1.27 m/s forward. In
// the second case the shooter's 2 m/s along the aim is added too, giving z = -28.67, while the 3
// m/s sideways is dropped.
TEST(ExplosiveLaunch, ShootersMotionCountsByKind) {
  weapons::ExplosiveDef def;
  def.speed = 1000;
  def.speed_up = 100;
  def.speed_forward = 50;
  const glm::vec3 aim(0, 0, -1);
  struct Case {
    weapons::ExplosiveKind kind;
    glm::vec3 shooter;
    glm::vec3 want;
  };
  const float s = 1000 * kIn, up = 100 * kIn, fwd = 50 * kIn;
  const Case cases[] = {
      {weapons::ExplosiveKind::Rocket, {3, 0, 0}, {3, 0, -s}},                 // sideways drift in full
      {weapons::ExplosiveKind::Launched, {3, 0, -2}, {0, up, -s - fwd - 2}},   // only along the aim
      {weapons::ExplosiveKind::Launched, {0, 0, 2}, {0, up, -s - fwd}},        // never slowed
      {weapons::ExplosiveKind::Sticky, {0, 0, -1}, {0, up, -s - fwd - 1}},
      {weapons::ExplosiveKind::Claymore, {0, 0, -5}, {0, up, -s - fwd}},       // nothing
  };
  for (const Case& c : cases) {
    def.kind = c.kind;
    const LaunchPose p = launch_pose(def, aim, 0.0f, c.shooter);
    EXPECT_NEAR(glm::distance(p.velocity, c.want), 0.0f, 1e-4f) << static_cast<int>(c.kind);
  }
  // Flying kinds point their +x along the aim; placed ones along the flat facing.
  def.kind = weapons::ExplosiveKind::Rocket;
  const glm::vec3 d = glm::normalize(glm::vec3(1, 1, 0));
  EXPECT_NEAR(glm::distance(launch_pose(def, d, 0, {}).rotation * glm::vec3(1, 0, 0), d), 0.0f, 1e-5f);
  def.kind = weapons::ExplosiveKind::Claymore;
  // Yaw 0 faces -z and the aim's upward tilt is ignored, so yaw 1 gives (-sin 1, 0, -cos 1)
  // whatever d is.
  EXPECT_NEAR(glm::distance(launch_pose(def, d, 1.0f, {}).rotation * glm::vec3(1, 0, 0),
                            glm::vec3(-std::sin(1.0f), 0, -std::cos(1.0f))),
              0.0f, 1e-5f);
  // Straight up still gives a rotation.
  EXPECT_NEAR(glm::length(look_rotation({0, 1, 0}) * glm::vec3(0, 0, -1) - glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
  // A zero direction has nothing to normalise; the expected result is the plain -z facing.
  EXPECT_NEAR(glm::length(look_rotation({0, 0, 0}) * glm::vec3(0, 0, -1) - glm::vec3(0, 0, -1)), 0.0f, 1e-5f);
}

// The charge point lies 0.1016 m, four inches, above the floor, and the shot limit of six inches
// is 0.1524 m. A line at height 0.2 passes 0.098 m away and hits; one at 0.3 passes 0.198 m away
// and misses.
TEST(PlacedCharges, TriggerGeometry) {
  const glm::vec3 c(0, 0.1016f, 0);
  EXPECT_TRUE(segment_hits_charge({-5, 0.2f, 0}, {5, 0.2f, 0}, c));
  EXPECT_FALSE(segment_hits_charge({-5, 0.3f, 0}, {5, 0.3f, 0}, c));
  EXPECT_FALSE(segment_hits_charge({1, 0.1016f, 0}, {5, 0.1016f, 0}, c));  // stops short
  EXPECT_TRUE(segment_hits_charge({0, 0.15f, 0}, {0, 0.15f, 0}, c));       // a point
  // One metre is about 39 inches, inside the radius of 100; the next line's three metres are about
  // 118.
  EXPECT_TRUE(sphere_hits_charge({1, 0.1016f, 0}, 100, 150, 50, c));
  EXPECT_FALSE(sphere_hits_charge({3, 0.1016f, 0}, 100, 150, 50, c));      // beyond the radius
  EXPECT_FALSE(sphere_hits_charge({1, 0.1016f, 0}, 100, 3, 3, c));         // too weak
  const glm::vec3 f(1, 0, 0);
  struct Zone {
    glm::vec3 delta;  // inches
    bool in;
  };
  // At 150 inches, 1.1 rad (63 degrees) off the facing is inside the cone and 1.3 rad (74 degrees)
  // is outside. Ahead, 15 inches is too near and 200 too far. The last offset rises 193 inches,
  // which makes it about 244 long.
  for (const Zone& z : {Zone{{150, 0, 0}, true}, Zone{{15, 0, 0}, false}, Zone{{200, 0, 0}, false},
                        Zone{{150 * std::cos(1.3f), 0, 150 * std::sin(1.3f)}, false},
                        Zone{{150 * std::cos(1.1f), 0, 150 * std::sin(1.1f)}, true},
                        Zone{{-150, 0, 0}, false}, Zone{{150, 193, 0}, false}})
    EXPECT_EQ(in_claymore_zone(f, z.delta * kIn), z.in) << z.delta.x << "," << z.delta.y << "," << z.delta.z;
}

// Resource with the messages seen since the test began or last cleared it.
struct Collected {
  std::vector<combat::Damage> damage;
  std::vector<grenades::Exploded> blasts;
};
// Runs in the Last schedule and appends, so a test can step many frames and still find a message
// from an early one. The messages are copied into a local first, before the mutable resource is
// taken.
void collect(eng::World& world) {
  Collected got;
  for (const combat::Damage& d : world.read<combat::Damage>()) got.damage.push_back(d);
  for (const grenades::Exploded& x : world.read<grenades::Exploded>()) got.blasts.push_back(x);
  auto& c = world.resource_mut<Collected>();
  c.damage.insert(c.damage.end(), got.damage.begin(), got.damage.end());
  c.blasts.insert(c.blasts.end(), got.blasts.begin(), got.blasts.end());
}

// A definition with round numbers: damage falls from 150 at the centre to 50 at 256 inches, so 128
// inches gives 100. Members not set here keep ExplosiveDef's defaults.
weapons::ExplosiveDef charge(weapons::ExplosiveKind kind, std::string label) {
  weapons::ExplosiveDef d;
  d.kind = kind;
  d.display_name = std::move(label);
  d.radius = 256;
  d.inner_damage = 150;
  d.outer_damage = 50;
  d.speed = 400;
  d.activate_distance = 200;
  d.impact_damage = 35;
  d.explosion_sound = "boom";
  return d;
}

// A running match with the four explosive weapons defined by hand. Build one per case where cases
// must not see each other's charges, pawns or collected messages.
struct Field {
  eng::App app;
  Field() {
    // A fixed 1/64 s per update, so that timers do not depend on how fast the machine runs. It is
    // exact in binary, which keeps summed times free of rounding.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::microseconds(15625)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<combat::CombatPlugin>();
    app.add_plugin<grenades::GrenadesPlugin>();
    app.add_plugin<ExplosivesPlugin>();
    app.add_plugin<audio::SfxPlugin>();
    app.init_resource<Collected>();
    app.add_systems(eng::Last, collect);
    // The first frame runs before the definitions are written, so nothing done on that frame can
    // replace them.
    app.update();
    auto& defs = world().resource_mut<weapons::ExplosiveDefs>().defs;
    defs["c4_mp"] = charge(weapons::ExplosiveKind::Sticky, "C4");
    defs["claymore_mp"] = charge(weapons::ExplosiveKind::Claymore, "Claymore");
    defs["rpg_mp"] = charge(weapons::ExplosiveKind::Rocket, "RPG-7");
    defs["gl_m16_mp"] = charge(weapons::ExplosiveKind::Launched, "M203");
  }
  eng::World& world() { return app.world(); }
  float now() { return world().resource<eng::Time>().elapsed_secs(); }
  // Stops on the first frame at or past t, so it can overshoot by almost one frame, and it does
  // nothing when t has already passed.
  void until(float t) {
    while (now() < t) app.update();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
  // `half` holds half extents: a wall at z = -5 with 0.1 there has its near face at z = -4.9.
  void wall(glm::vec3 at, glm::vec3 half) {
    world().spawn(eng::Transform::from_translation(at), eng::physics::Collider{eng::physics::Shape::box(half)},
                  eng::physics::CollisionLayers{0x2, 0});
  }
  eng::Entity pawn(std::string name, combat::Team team, glm::vec3 at) {
    eng::Commands c = world().commands();
    // The height passed on is an inch below `at`, yet the tests measure blast distances to `at`
    // itself: a pawn at the origin takes the full 150 from a blast there.
    eng::Entity e = combat::spawn_pawn(c, name, team, {at.x, at.y - kIn, at.z, 0});
    // Spawning is queued as a command. Without applying it here, the returned entity could not yet
    // be given components by the test.
    world().apply_commands();
    return e;
  }
  // An explosive lying armed (or flying) where it is put.
  eng::Entity place(std::string weapon, glm::vec3 at, eng::Entity owner, State state = State::Armed, float yaw = 0) {
    // Skips the Launch message and the flight, so the charge has no launch time or distance
    // travelled. The trail is marked as started already.
    Explosive x;
    x.weapon = std::move(weapon);
    x.state = state;
    x.owner = owner;
    x.trail_started = true;
    eng::Transform tf = eng::Transform::from_translation(at);
    // The model's front is +x while yaw 0 faces -z, hence the added quarter turn. A yaw of -90
    // degrees cancels it and leaves the front along +x.
    tf.rotation = glm::angleAxis(yaw + 1.5707964f, glm::vec3(0, 1, 0));
    return world().spawn(eng::Name{x.weapon}, std::move(x), tf, eng::Visibility::Inherited);
  }
  // Queues a blast with no explosive entity behind it and runs one frame, after which its damage
  // and Exploded message have been collected. A reaction by other charges needs a further frame.
  void blast(std::string weapon, glm::vec3 at, eng::Entity owner, glm::vec3 dir = {0, 1, 0}) {
    world().resource_mut<Blasts>().list.push_back({std::move(weapon), owner, at, dir});
    app.update();
  }
  Collected& got() { return world().resource_mut<Collected>(); }
  // The first damage recorded for the pawn since the last clear, not the sum; empty means that it
  // was never hit.
  std::optional<float> damage_to(eng::Entity e) {
    for (const combat::Damage& d : got().damage)
      if (d.victim == e) return d.amount;
    return std::nullopt;
  }
};

// Centre stands on the blast and takes 150; Half, at 128 inches, takes 150 - 100 * 128 / 256 =
// 100. Beyond is one inch past the radius of 256, Covered stands behind the wall, and the owner is
// nine metres, about 354 inches, away.
TEST(BlastDamage, FallsOffWithDistanceAndCover) {
  Field f;
  f.wall({-3, 1, 0}, {0.05f, 3, 3});
  const eng::Entity owner = f.pawn("Owner", combat::Team::Allies, {0, 0, 9});
  const eng::Entity centre = f.pawn("Centre", combat::Team::Axis, {0, 0, 0});
  const eng::Entity half = f.pawn("Half", combat::Team::Axis, {0, 0, -128 * kIn});
  const eng::Entity beyond = f.pawn("Beyond", combat::Team::Axis, {257 * kIn, 0, 0});
  const eng::Entity covered = f.pawn("Covered", combat::Team::Axis, {-5, 0, 0});
  // Long enough for the new pawns' spawn protection to end; otherwise the C4 would spare them.
  f.until(5.0f);
  f.blast("c4_mp", {0, 0, 0}, owner);
  ASSERT_TRUE(f.damage_to(centre));
  EXPECT_NEAR(*f.damage_to(centre), 150.0f, 1e-3f);
  ASSERT_TRUE(f.damage_to(half));
  EXPECT_NEAR(*f.damage_to(half), 100.0f, 1e-3f);
  EXPECT_FALSE(f.damage_to(beyond));
  EXPECT_FALSE(f.damage_to(covered));
  EXPECT_FALSE(f.damage_to(owner));
  // Damage carries the display name, whereas Exploded carries the weapon name, such as "c4_mp".
  for (const combat::Damage& d : f.got().damage) EXPECT_EQ(d.weapon, "C4");
  ASSERT_EQ(f.got().blasts.size(), 1u);
  EXPECT_EQ(f.got().blasts[0].inner_damage, 150.0f);
  EXPECT_EQ(f.world().resource<audio::Sfx>().requests.back().name, "boom");
  // The damage message is already out, but the pawns are looked at for Dead one frame later, once
  // it has been applied.
  f.frames(1);
  EXPECT_TRUE(f.world().has<movement::Dead>(centre));
  EXPECT_TRUE(f.world().has<movement::Dead>(half));
}

TEST(BlastDamage, PerksConesAndSpawnProtection) {
  Field f;
  auto& defs = f.world().resource_mut<weapons::ExplosiveDefs>().defs;
  // Narrower than the 180 degrees that the loader falls back to, so the pawn behind the claymore
  // is left out.
  defs["claymore_mp"].cone_angle = 70;
  const eng::Entity owner = f.pawn("Owner", combat::Team::Allies, {0, 0, 9});
  const eng::Entity front = f.pawn("Front", combat::Team::Axis, {2, 0, 0});
  const eng::Entity behind = f.pawn("Behind", combat::Team::Axis, {-2, 0, 0});
  const eng::Entity armoured = f.pawn("Armoured", combat::Team::Axis, {2, 0, 1});
  f.world().insert(owner, combat::LoadoutFacts{{"specialty_explosivedamage"}, std::nullopt});
  f.world().insert(armoured, combat::LoadoutFacts{{"specialty_armorvest"}, std::nullopt});
  f.until(4.0f);
  // The claymore's cone faces +x, pointing its blast at the front pawns.
  f.blast("claymore_mp", {0, 0.5f, 0}, owner, {1, 0, 0});
  ASSERT_TRUE(f.damage_to(front));
  EXPECT_FALSE(f.damage_to(behind));
  ASSERT_TRUE(f.damage_to(armoured));
  const float d_front = glm::distance(glm::vec3(2, 0, 0), glm::vec3(0, 0.5f, 0)) / kIn;
  // Front is about 81.2 inches away: 150 - 100 * 81.2 / 256 is about 118.3, and the owner's perk
  // raises that by a quarter to about 147.9.
  EXPECT_NEAR(*f.damage_to(front), (150 - 100 * d_front / 256) * 1.25f, 1e-2f);
  const float d_armoured = glm::distance(glm::vec3(2, 0, 1), glm::vec3(0, 0.5f, 0)) / kIn;
  EXPECT_NEAR(*f.damage_to(armoured), (150 - 100 * d_armoured / 256) * 1.3333334f, 1e-2f);
  ASSERT_EQ(f.got().blasts.size(), 1u);
  // The announced damage already includes the owner's perk: 187.5 at the centre and 62.5 at the
  // edge.
  EXPECT_EQ(f.got().blasts.back().inner_damage, 150.0f * 1.25f);
  EXPECT_EQ(f.got().blasts.back().outer_damage, 50.0f * 1.25f);
}

// Two frames after spawning, the pawns are still protected. C4 and the launched round must leave
// no damage at all, so the count of two after the rocket is the rocket's alone, one for each Axis
// pawn.
TEST(BlastDamage, FreshSpawnsAreSparedByAllButRockets) {
  Field f;
  const eng::Entity owner = f.pawn("Owner", combat::Team::Allies, {0, 0, 9});
  f.pawn("Fresh", combat::Team::Axis, {2, 0, 0});
  f.pawn("Other", combat::Team::Axis, {-2, 0, 0});
  f.frames(2);
  f.blast("c4_mp", {0, 0.5f, 0}, owner);
  f.blast("gl_m16_mp", {0, 0.5f, 0}, owner);
  EXPECT_TRUE(f.got().damage.empty());
  f.blast("rpg_mp", {0, 0.5f, 0}, owner);
  EXPECT_EQ(f.got().damage.size(), 2u);
}

TEST(PlacedCharges, ABlastSetsOffAChainOfCharges) {
  Field f;
  const eng::Entity owner = f.pawn("Owner", combat::Team::Allies, {0, 0, 30});
  const eng::Entity enemy = f.pawn("Enemy", combat::Team::Axis, {30, 0, 30});
  // Three charges two metres apart in a row; a blast at the first end.
  std::vector<eng::Entity> c4;
  // Placed at x = 0, 2 and 4. The blast at x = -1 is 1, 3 and 5 metres away, at most about 197
  // inches and so within its radius of 256.
  for (int i = 0; i < 3; ++i) c4.push_back(f.place("c4_mp", {2.0f * i, 0, 0}, owner));
  f.until(1.0f);
  f.got().blasts.clear();
  f.blast("rpg_mp", {-1, 0, 0}, enemy);  // reaches all three
  f.frames(1);                            // the chain reads that blast
  for (eng::Entity e : c4) {
    ASSERT_TRUE(f.world().is_alive(e));
    const Explosive& x = *f.world().get<Explosive>(e);
    EXPECT_EQ(x.state, State::Triggered);
    EXPECT_EQ(x.owner, enemy);  // the blast's owner takes the credit
  }
  // The timer is an absolute time, so the fuse is what remains of it. The first charge gets a
  // short fuse of 0.05 s.
  const float first = f.world().get<Explosive>(c4[0])->timer - f.now();
  EXPECT_NEAR(first, 0.05f, 1e-4f);
  // The other two get at least 0.1 s and less than 0.5 s, so they do not go off together with the
  // first. The exact value is not checked.
  for (int i = 1; i < 3; ++i) {
    const float fuse = f.world().get<Explosive>(c4[i])->timer - f.now();
    EXPECT_GE(fuse, 0.1f - 1e-4f);
    EXPECT_LT(fuse, 0.5f);
  }
  // Longer than the longest possible fuse, so all three have gone off by then.
  f.until(f.now() + 0.6f);
  for (eng::Entity e : c4) EXPECT_FALSE(f.world().is_alive(e));
  int c4_blasts = 0;
  // Counted by weapon name, because the rocket blast that started the chain is in the list as
  // well.
  for (const grenades::Exploded& x : f.got().blasts) c4_blasts += x.weapon == "c4_mp";
  EXPECT_EQ(c4_blasts, 3);
}

// Both pawns stand far outside the blast, so whose blast it is, together with the match mode,
// decides the result. Mode 1 is the free-for-all case, where a shared team gives a charge no
// protection.
TEST(PlacedCharges, SidesDecideWhoSetsChargesOff) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    bool teammate;
    bool own;
    bool triggered;
  };
  const Case cases[] = {
      {"an enemy's blast", 0, false, false, true},
      {"a teammate's blast", 0, true, false, false},
      {"the owner's own blast", 0, false, true, true},
      {"a teammate in free-for-all", 1, true, false, true},
  };
  for (const Case& c : cases) {
    Field f;
    // Set before the first charge is placed, on a Field made anew for each case.
    f.world().insert_resource(combat::MatchRules{c.mode, false});
    const eng::Entity owner = f.pawn("Owner", combat::Team::Allies, {0, 0, 30});
    const eng::Entity other = f.pawn("Other", c.teammate ? combat::Team::Allies : combat::Team::Axis, {30, 0, 30});
    const eng::Entity x = f.place("c4_mp", {0, 0, 0}, owner);
    f.frames(1);
    f.blast("rpg_mp", {-1, 0, 0}, c.own ? owner : other);
    // The chain reacts to the Exploded message of the frame before, so the state is checked one
    // frame after the blast.
    f.frames(1);
    EXPECT_EQ(f.world().get<Explosive>(x)->state == State::Triggered, c.triggered) << c.what;
  }
}

// The first two shots differ just in how far they pass: 0.1 m is inside the six inches (0.1524 m)
// and 0.2 m is not. The third goes straight through the charge's point but carries no weapon,
// which must be enough to ignore it.
TEST(PlacedCharges, ShotsPassingAChargeSetItOffWhenAWeaponFiredThem) {
  struct Case {
    const char* what;
    bool weapon;
    float miss;  // metres between the shot's line and the charge's point
    bool triggered;
  };
  const Case cases[] = {
      {"a shot within six inches", true, 0.1f, true},
      {"a shot eight inches off", true, 0.2f, false},
      {"a shot that no weapon fired", false, 0.0f, false},
  };
  for (const Case& c : cases) {
    Field f;
    const eng::Entity owner = f.pawn("Owner", combat::Team::Allies, {0, 0, 30});
    const eng::Entity enemy = f.pawn("Enemy", combat::Team::Axis, {30, 0, 30});
    const eng::Entity x = f.place("c4_mp", {0, 0, 0}, owner);
    f.frames(1);
    ASSERT_EQ(f.world().get<Explosive>(x)->state, State::Armed) << c.what;
    weapons::ShotFired shot;
    // Left null in the last case; whether this pointer is set is how a weapon's shot is told from
    // others.
    if (c.weapon) shot.weapon = std::make_shared<weapons::WeaponStats>();
    shot.shooter = enemy;
    // The charge is hit at a point four inches above its position, so the miss is added to that
    // height rather than to the floor's.
    const float y = 0.1016f + c.miss;
    shot.origin = {-10, y, 0};
    shot.impact = {10, y, 0};
    f.world().send(shot);
    f.frames(1);
    EXPECT_EQ(f.world().get<Explosive>(x)->state == State::Triggered, c.triggered) << c.what;
  }
}

// Each case after the first changes one condition of it: motion, sight, angle, distance or side. A
// walker at 150 inches is 3.81 m away, which leaves room for the box at 1.5 m.
TEST(PlacedCharges, ClaymoresWatchTheirCone) {
  struct Case {
    const char* what;
    glm::vec3 at;   // the walker's feet, inches from the claymore
    bool moving;
    bool teammate;
    bool box;       // a box between them
    bool triggers;
  };
  const Case cases[] = {
      {"an enemy walking in front", {150, 0, 0}, true, false, false, true},
      {"standing still", {150, 0, 0}, false, false, false, false},
      {"hidden behind a box", {150, 0, 0}, true, false, true, false},
      {"outside the cone", {150 * std::cos(1.3f), 0, 150 * std::sin(1.3f)}, true, false, false, false},
      {"too close in front", {15, 0, 0}, true, false, false, false},
      {"too far", {200, 0, 0}, true, false, false, false},
      {"a teammate", {150, 0, 0}, true, true, false, false},
  };
  for (const Case& c : cases) {
    Field f;
    const eng::Entity owner = f.pawn("Owner", combat::Team::Allies, {-3, 0, 5});
    // Facing +x: yaw -90 degrees.
    const eng::Entity clay = f.place("claymore_mp", {0, 0, 0}, owner, State::Armed, -1.5707964f);
    const eng::Entity walker =
        f.pawn("Walker", c.teammate ? combat::Team::Allies : combat::Team::Axis, c.at * kIn);
    if (c.box) f.wall({1.5f, 0.5f, 0}, {0.2f, 1.0f, 0.5f});
    f.until(4.0f);  // past the walker's spawn protection
    // Written straight to the mover just before the frame that is tested. At 1 m/s the walker
    // shifts under two centimetres in that frame, so it stays where the case put it.
    if (c.moving) f.world().get_mut<movement::Mover>(walker)->velocity = {0, 0, 1};
    f.frames(1);
    const Explosive& x = *f.world().get<Explosive>(clay);
    EXPECT_EQ(x.state == State::Triggered, c.triggers) << c.what;
    if (c.triggers) {
      // The claymore waits 0.75 s after being triggered. The 0.8 s run below outlasts that, and
      // the walker is still inside the blast radius when it goes off.
      EXPECT_NEAR(x.timer - f.now(), 0.75f, 1e-4f) << c.what;
      f.until(f.now() + 0.8f);
      EXPECT_FALSE(f.world().is_alive(clay)) << c.what;
      EXPECT_TRUE(f.damage_to(walker)) << c.what;
    }
  }
}

// Follows one launch of each kind in the same Field. The launches use separate lanes along x, and
// the wall spans x from -3 to 3, so each one meets it or the target without crossing an earlier
// charge.
TEST(ExplosiveFlight, RocketsRoundsChargesAndClaymoresMeetSurfaces) {
  Field f;
  f.wall({0, 1, -5}, {3, 3, 0.1f});  // a wall 5 m ahead, its face at z = -4.9
  f.wall({0, -0.5f, 0}, {20, 0.5f, 20});
  const eng::Entity shooter = f.pawn("Shooter", combat::Team::Allies, {0, 0, 0});
  const eng::Entity target = f.pawn("Target", combat::Team::Axis, {0, 0, -3});
  f.frames(2);
  // Launch is a message and gives no entity back, so the new explosive is found as the one that
  // was not there before. If none appeared, the default entity is returned.
  auto launch = [&](std::string weapon, glm::vec3 origin, glm::vec3 dir) {
    std::vector<eng::Entity> before;
    for (auto [x, ex] : f.world().query<const Explosive>()) before.push_back(x);
    f.world().send(weapons::Launch{std::move(weapon), shooter, origin, glm::normalize(dir), 0.0f});
    f.frames(1);
    eng::Entity e{};
    for (auto [x, ex] : f.world().query<const Explosive>())
      if (std::find(before.begin(), before.end(), x) == before.end()) e = x;
    return e;
  };
  // A grenade-launcher round striking a pawn before arming: impact damage, a dud.
  const eng::Entity round = launch("gl_m16_mp", {0, 1.2f, -1}, {0, 0, -1});
  f.until(f.now() + 0.5f);
  ASSERT_TRUE(f.world().is_alive(round));
  EXPECT_EQ(f.world().get<Explosive>(round)->state, State::Dud);
  ASSERT_TRUE(f.damage_to(target));
  EXPECT_EQ(*f.damage_to(target), 35.0f);
  EXPECT_TRUE(f.got().blasts.empty());
  f.world().despawn(round);
  // The target stands in the way of later launches and would take part in their blasts, so it goes
  // along with the dud.
  f.world().despawn(target);

  // C4 thrown at the wall sticks an inch off it.
  const eng::Entity c4 = launch("c4_mp", {1, 1.5f, -4}, {0, 0, -1});
  f.until(f.now() + 0.5f);
  EXPECT_EQ(f.world().get<Explosive>(c4)->state, State::Armed);
  EXPECT_NEAR(f.world().get<eng::Transform>(c4)->translation.z, -4.9f + kIn, 1e-3f);

  // A claymore thrown at the wall slides down and lands on the floor.
  const eng::Entity clay = launch("claymore_mp", {-1, 1.5f, -4}, {0, 0, -1});
  f.until(f.now() + 1.5f);
  EXPECT_EQ(f.world().get<Explosive>(clay)->state, State::Armed);
  // The floor box is centred half a metre down with a half height of 0.5, which puts its top at y
  // = 0.
  EXPECT_NEAR(f.world().get<eng::Transform>(clay)->translation.y, 0.0f, 1e-3f);
  EXPECT_EQ(f.world().resource<audio::Sfx>().requests.front().name, "claymore_plant");

  // A rocket explodes on the wall, four inches short of it.
  f.got().blasts.clear();
  // The wall is 3.9 m ahead, about 154 inches and under the activation distance of 200, yet the
  // rocket explodes: arming by distance does not hold it back as it does the launched round.
  launch("rpg_mp", {2, 1.5f, -1}, {0, 0, -1});
  f.until(f.now() + 0.5f);
  ASSERT_FALSE(f.got().blasts.empty());
  // The first blast must be the rocket's own. Others may follow it, since the placed C4 and
  // claymore are close by.
  EXPECT_EQ(f.got().blasts[0].weapon, "rpg_mp");
  EXPECT_NEAR(f.got().blasts[0].position.z, -4.9f + 0.1016f, 1e-3f);
}

// At 10 inches/s the rocket moves about 0.13 m in its 0.5 s and meets nothing, so its lifetime is
// what ends it.
TEST(ExplosiveFlight, RoundsThatHitNothingBlowUpAfterTheirLifetime) {
  Field f;
  auto& defs = f.world().resource_mut<weapons::ExplosiveDefs>().defs;
  defs["rpg_mp"].lifetime = 0.5f;
  defs["rpg_mp"].speed = 10;
  // A model of the Ostvald content, which this match has not loaded: the
  // rocket flies without a body.
  defs["rpg_mp"].model = "ulkor/projectile_sample";
  const eng::Entity shooter = f.pawn("Shooter", combat::Team::Allies, {0, 0, 50});
  f.frames(1);
  f.world().send(weapons::Launch{"rpg_mp", shooter, {0, 10, 0}, {0, 0, -1}, 0.0f});
  f.frames(1);
  // Taken after the frame that handled the launch. The loop below gives up after two seconds, so a
  // rocket that never explodes fails the test instead of hanging it.
  const float launched = f.now();
  while (f.got().blasts.empty() && f.now() < launched + 2) f.frames(1);
  ASSERT_EQ(f.got().blasts.size(), 1u);
  EXPECT_GT(f.now() - launched, 0.5f);
  // Allows two frames of 1/64 s, because the end of the lifetime is noticed on a frame, not at the
  // exact moment.
  EXPECT_LT(f.now() - launched, 0.5f + 2.0f / 64);
}

}  // namespace
}  // namespace explosives

namespace explosives {
namespace {

// The owner holds the c4_mp weapon and presses fire. Its own charges are triggered, lying or still
// in flight, and the other pawn's charge stays armed although it is the same weapon.
TEST(PlacedCharges, TheDetonatorSetsOffItsOwnersC4) {
  Field f;
  const eng::Entity owner = f.pawn("Owner", combat::Team::Allies, {0, 0, 30});
  const eng::Entity other = f.pawn("Other", combat::Team::Axis, {30, 0, 30});
  auto detonator = std::make_shared<weapons::WeaponStats>();
  detonator->name = "c4_mp";
  weapons::WeaponState held;
  held.stats = detonator;
  f.world().insert(owner, held);
  const eng::Entity mine = f.place("c4_mp", {0, 0, 0}, owner);
  const eng::Entity theirs = f.place("c4_mp", {10, 0, 0}, other);
  const eng::Entity flying = f.place("c4_mp", {0, 3, 5}, owner, State::Flying);
  f.frames(2);
  f.world().insert(owner, weapons::WeaponInput{.fire = true});
  f.frames(1);
  EXPECT_EQ(f.world().get<Explosive>(mine)->state, State::Triggered);
  EXPECT_EQ(f.world().get<Explosive>(flying)->state, State::Triggered);
  EXPECT_EQ(f.world().get<Explosive>(theirs)->state, State::Armed);
  // Position of the flying charge right after triggering. If it kept moving, its blast would not
  // match this point below.
  const glm::vec3 stopped = f.world().get<eng::Transform>(flying)->translation;
  // Covers the short delay between the trigger and the blasts.
  f.until(f.now() + 0.12f);
  EXPECT_FALSE(f.world().is_alive(mine));
  EXPECT_FALSE(f.world().is_alive(flying));
  bool at_stop = false;
  for (const grenades::Exploded& x : f.got().blasts) at_stop |= glm::distance(x.position, stopped) < 1e-4f;
  EXPECT_TRUE(at_stop);  // the charge set off in the air went off where it stopped
}

// A double tap of F sets off the owner's C4 only when the F is the owner's
// own slot's key on the keyboard and mouse.
TEST(PlacedCharges, ADoubleTapOfTheOwnersOwnFSetsOffItsC4) {
  // Where the F goes: into the owner's own key record, into that record while the owner plays on a
  // pad, or into the shared keyboard resource.
  enum Tap { OwnF, OwnFOnAPad, SharedF };
  struct Case {
    const char* what;
    std::uint64_t slot;
    Tap tap;
    bool triggered;
  };
  const Case cases[] = {
      {"slot 0, its F", 0, OwnF, true},
      {"slot 1, its F", 1, OwnF, true},
      {"slot 1 on a pad, F in its record", 1, OwnFOnAPad, false},
      {"slot 1, the shared keyboard's F", 1, SharedF, false},
  };
  for (const Case& c : cases) {
    Field f;
    // The shared keyboard exists in each case, so in the cases that use the slot's own keys it is
    // present but untouched.
    f.app.init_resource<eng::ButtonInput<eng::KeyCode>>();
    const eng::Entity owner = f.pawn("Owner", combat::Team::Allies, {0, 0, 30});
    splitscreen::PlayerInput in;
    // Giving the slot a device puts it on a pad; with none set it counts as being on keyboard and
    // mouse.
    if (c.tap == OwnFOnAPad) in.device = 0;
    f.world().insert(owner, splitscreen::LocalSlot{c.slot}, in);
    if (c.slot == 0) f.world().insert(owner, movement::LocalPlayer{});
    const eng::Entity mine = f.place("c4_mp", {0, 0, 0}, owner);
    f.frames(2);
    // Looks the record up again on each call, so no reference into the world is held while frames
    // run.
    auto keys = [&]() -> eng::ButtonInput<eng::KeyCode>& {
      if (c.tap == SharedF) return f.world().resource_mut<eng::ButtonInput<eng::KeyCode>>();
      return f.world().get_mut<splitscreen::PlayerInput>(owner)->keys;
    };
    // Down, up, down with one frame for each, so the two presses are two frames or about 0.03 s
    // apart.
    for (bool down : {true, false, true}) {
      keys().clear();
      if (down)
        keys().press(eng::KeyCode::KeyF);
      else
        keys().release(eng::KeyCode::KeyF);
      f.frames(1);
    }
    EXPECT_EQ(f.world().get<Explosive>(mine)->state == State::Triggered, c.triggered) << c.what;
  }
}

TEST(PlacedCharges, ARespawningOwnersChargesVanish) {
  Field f;
  // Gives the match one spawn point, so that the dead owner has somewhere to come back to.
  f.world().insert_resource(world::MapInfo{{content::SpawnPoint{{-30, 0, 0}, 0.0f, content::SpawnKind::Tdm}}});
  const eng::Entity owner = f.pawn("Owner", combat::Team::Allies, {0, 0, 30});
  const eng::Entity c4 = f.place("c4_mp", {0, 0, 0}, owner);
  const eng::Entity clay = f.place("claymore_mp", {3, 0, 0}, owner);
  f.frames(1);
  // Falling damage with no attacker kills the owner without any blast that could set the charges
  // off.
  f.world().send(combat::Damage{owner, "falling", std::nullopt, 500, combat::HitLocation::Legs});
  f.frames(2);
  ASSERT_TRUE(f.world().has<movement::Dead>(owner));
  EXPECT_TRUE(f.world().is_alive(c4));  // death alone leaves them
  // Long enough for the owner to respawn, which is what removes the charges.
  f.until(f.now() + 2.1f);
  EXPECT_FALSE(f.world().has<movement::Dead>(owner));
  EXPECT_FALSE(f.world().is_alive(c4));
  EXPECT_FALSE(f.world().is_alive(clay));
  // The charges are taken away, not detonated, so no Exploded message may appear.
  EXPECT_TRUE(f.got().blasts.empty());
}

}  // namespace
}  // namespace explosives
