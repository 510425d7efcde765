/*
 * Checks the combat rules at two levels. The pure functions for falls, regeneration and kill-feed
 * lines run straight from tables of inputs and wanted results. The rest builds a Match, an app
 * with the transform, physics, state and combat plugins and a hand-stepped clock, spawns pawns in
 * it, sends messages and reads components and resources after stepping frames. A message takes
 * effect in a later frame, so the tests send first, then step, then look. Kills are also gathered
 * by a system in the Last schedule, to be compared with the kill feed.
 */
#include "game/combat/combat.hpp"

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/last_stand.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/state/state.hpp"
#include "game/world/records.hpp"

namespace combat {
namespace {

using K = SpawnKind;

// Kills of the whole match so far, in the order they were read; nothing here empties it between
// frames.
struct Seen {
  std::vector<Killed> killed;
};
// The messages are copied out first, so reading them is over before the world is asked for a
// mutable resource. They are appended, so a kill from an earlier frame is still there when a test
// looks.
void collect_kills(eng::World& world) {
  std::vector<Killed> got;
  for (const Killed& k : world.read<Killed>()) got.push_back(k);
  auto& seen = world.resource_mut<Seen>().killed;
  seen.insert(seen.end(), got.begin(), got.end());
}

// A match in a small world: 125 ms frames (exact in binary), the map's spawn points, its rules.
struct Match {
  eng::App app;
  // Only assembles the app; the tests step it with frame(). The rules go in before CombatPlugin,
  // and the hardcore rows depend on them still standing once the plugin is added. A match without
  // rules given is war, not hardcore.
  explicit Match(std::vector<SpawnPoint> points, MatchRules rules = {}) {
    app.insert_resource(rules);
    // Eight frames make one second whatever the real time taken, so timed results are the same on
    // each run.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(125)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<CombatPlugin>();
    app.init_resource<Seen>();
    app.add_systems(eng::Last, collect_kills);
    app.insert_resource(world::MapInfo{std::move(points)});
  }
  eng::World& world() { return app.world(); }
  // Applies the commands at once, so the entity can be read and given more components before any
  // frame has run.
  eng::Entity pawn(std::string name, Team team, glm::vec3 at, float yaw = 0.0f) {
    eng::Commands c = world().commands();
    eng::Entity e = spawn_pawn(c, name, team, {at.x, at.y, at.z, yaw});
    world().apply_commands();
    return e;
  }
  float now() { return world().resource<eng::Time>().elapsed_secs(); }
  void frame() { app.update(); }
  // Stops on the first frame that reaches t, so a time between two steps rounds up: until(2.2f)
  // goes on from 2.125 and ends at 2.25. The 0.0001 s margin keeps a tiny rounding difference from
  // costing an extra frame. If t is already reached, no frame runs.
  void until(float t) {
    while (now() + 1e-4f < t) frame();
  }
  // Only queues the message; health changes when a following frame() handles it. An empty attacker
  // stands for harm nobody dealt, such as a fall.
  void damage(eng::Entity victim, std::optional<eng::Entity> attacker, float amount, std::string weapon = "m16_mp",
              HitLocation at = HitLocation::Torso) {
    world().send(Damage{victim, std::move(weapon), attacker, amount, at});
  }
  // The pointer is not checked, so the entity must carry Health; a dead pawn still does, with 0
  // hp.
  const Health& health(eng::Entity e) { return *world().get<Health>(e); }
  glm::vec3 where(eng::Entity e) { return world().get<eng::Transform>(e)->translation; }
  std::vector<std::string> feed() {
    std::vector<std::string> out;
    for (const KillFeedEntry& k : world().resource<KillFeed>().entries) out.push_back(k.text);
    return out;
  }
};

// A point at height 0; the two numbers are x and z, not x and y.
SpawnPoint pt(float x, float z, K kind, float yaw = 0.0f) { return {{x, 0.0f, z}, yaw, kind}; }

// The 200 inch row fixes the slope of the fall curve: nothing at 128 inches, the whole maximum at
// 300, so (200 - 128) / (300 - 128) = 72 / 172 of 100, about 41.9. Higher falls stay at the
// maximum, be it 100 or 30.
TEST(Combat, FallDamageAndRegenerationFollowTheirCurves) {
  struct Fall {
    float inches, max, damage;
  };
  for (const Fall& f : {Fall{128, 100, 0}, Fall{200, 100, 72.0f / 172 * 100}, Fall{300, 100, 100}, Fall{400, 100, 100},
                        Fall{400, 30, 30}, Fall{0, 100, 0}})
    EXPECT_NEAR(fall_damage(f.inches, f.max), f.damage, 1e-3f) << f.inches;
  struct Regen {
    float hp, last_hit, now, dt, want;
  };
  // With a maximum of 100 the slow rate gives 50 + 200 * 0.01 = 52. The row from 54 ends at 56,
  // past the 55 % mark, yet does not fill in that step: the branch is chosen by the health before
  // the step.
  const Regen cases[] = {
      {60, 0, 5.01f, 0.1f, 100},   // above 55 %: fills at once after 5 s
      {60, 0, 5.0f, 0.1f, 60},     // not yet 5 s
      {50, 0, 6, 0.01f, 52},       // below: 200 per second
      {54, 0, 6, 0.01f, 56},       // crossing 55 % this step
      {56, 0, 6, 0.01f, 100},      // then full
      {100, 0, 9, 0.1f, 100},
      {29, -100, 0, 1.0f, 30},     // capped at the maximum (hardcore)
  };
  // The table holds no maximum: a wanted value of exactly 30 selects the hardcore maximum, so a
  // row for a maximum of 100 must want something else.
  for (const Regen& r : cases)
    EXPECT_NEAR(regenerated(r.hp, r.last_hit, r.now, r.dt, r.want == 30 ? 30.0f : 100.0f), r.want, 1e-3f) << r.hp;
}

// Only a head hit adds HS, the streak rows show a name in place of the weapon label, and a kill
// without a killer's name drops the weapon altogether.
TEST(Combat, KillFeedLines) {
  struct Case {
    std::optional<std::string> killer;
    std::string weapon;
    HitLocation location;
    DamageKind kind;
    std::string line;
  };
  const Case cases[] = {
      {"Ada", "m16_mp", HitLocation::Head, DamageKind::Gun, "Ada  [m16_mp HS]  Bo"},
      {"Ada", "m16_mp", HitLocation::Torso, DamageKind::Gun, "Ada  [m16_mp]  Bo"},
      {"Ada", "artillery_mp", HitLocation::Torso, DamageKind::Streak, "Ada  [Airstrike]  Bo"},
      {"Ada", "hind_ffar_mp", HitLocation::Legs, DamageKind::Streak, "Ada  [Helicopter]  Bo"},
      {"Ada", "Frag Grenade", HitLocation::Torso, DamageKind::Grenade, "Ada  [Frag Grenade]  Bo"},
      {"Ada", "Claymore", HitLocation::Torso, DamageKind::Explosive, "Ada  [Claymore]  Bo"},
      {std::nullopt, "falling", HitLocation::Legs, DamageKind::Fall, "Bo died"},
  };
  for (const Case& c : cases) {
    // The record carries no real entities even where the row has a killer: the names reach the
    // line through KillNames alone, so no world is needed.
    const Killed kill{eng::Entity{}, c.weapon, std::nullopt, c.location, c.kind, {}};
    EXPECT_EQ(kill_feed_line(kill, KillNames{c.killer, "Bo"}), c.line) << c.weapon;
  }
}

// Each row gets a fresh match, so kills, deaths and feed lines start from zero and can be compared
// as totals.
TEST(Combat, DamageRulesByModeAndHardcore) {
  struct Case {
    std::string what;
    std::uint8_t mode;
    bool hardcore;
    bool teammate;       // attacker on the victim's team
    bool self;           // the victim shoots itself
    float amount;
    float hp;            // victim's health after
    bool dies;
    std::uint32_t kills; // attacker's kills after
    std::string line;    // kill-feed line, empty for none
  };
  // In the hardcore row 40 is enough to kill because full health is 30 there, while in the first
  // row it leaves 100 - 40 = 60. Where 150 kills, health stops at 0 and does not go below.
  const std::vector<Case> cases = {
      {"enemy hit", 0, false, false, false, 40, 60, false, 0, ""},
      {"enemy kill", 0, false, false, false, 150, 0, true, 1, "Ada  [m16_mp]  Bo"},
      {"teammate's bullet does nothing", 0, false, true, false, 150, 100, false, 0, ""},
      {"hardcore teammate kills without credit", 0, true, true, false, 40, 0, true, 0, "Ada  [m16_mp]  Bo"},
      {"free-for-all: the same team is no friend", 1, false, true, false, 150, 0, true, 1, "Ada  [m16_mp]  Bo"},
      {"own grenade: no killer, no credit", 0, false, false, true, 150, 0, true, 0, "Bo died"},
  };
  for (const Case& c : cases) {
    Match m({pt(50, 0, K::Tdm)}, {c.mode, c.hardcore});
    const eng::Entity bo = m.pawn("Bo", Team::Allies, {0, 0, 0});
    const eng::Entity ada = m.pawn("Ada", c.teammate ? Team::Allies : Team::Axis, {10, 0, 0});
    m.frame();
    // In the self row Ada is still spawned but takes no part, so her kills must stay at 0.
    m.damage(bo, c.self ? bo : ada, c.amount);
    m.frame();
    EXPECT_NEAR(m.health(bo).hp, c.hp, 1e-4f) << c.what;
    EXPECT_EQ(m.world().has<movement::Dead>(bo), c.dies) << c.what;
    // Dead and Frozen come together; the respawn test checks that they also go together.
    EXPECT_EQ(m.world().has<movement::Frozen>(bo), c.dies) << c.what;
    EXPECT_EQ(m.world().get<Pawn>(bo)->deaths, c.dies ? 1u : 0u) << c.what;
    EXPECT_EQ(m.world().get<Pawn>(ada)->kills, c.kills) << c.what;
    EXPECT_EQ(m.feed(), c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line}) << c.what;
    EXPECT_EQ(m.world().resource<Seen>().killed.size(), c.dies ? 1u : 0u) << c.what;
    if (c.dies) {
      // The feed's line tells the very record the kill's readers get.
      ASSERT_EQ(m.world().resource<KillFeed>().entries.size(), 1u) << c.what;
      EXPECT_EQ(m.world().resource<KillFeed>().entries[0].kill, m.world().resource<Seen>().killed[0]) << c.what;
      const movement::Dead& dead = *m.world().get<movement::Dead>(bo);
      EXPECT_EQ(dead.killer.has_value(), !c.self) << c.what;
      // An exact comparison works because the clock moves in eighths of a second and has not moved
      // since the frame of the death, so now() plus 2 or 10 has no rounding.
      EXPECT_EQ(dead.respawn_at, m.now() + (c.hardcore ? 10 : 2)) << c.what;
    }
  }
}

// The hit of 20 becomes 20 * 1.5 = 30 and leaves 70; with the attacker's 0.5 counted as well it
// would be 15 and leave 85.
TEST(Combat, ScaleFallsAndTheMapEditor) {
  Match m({pt(50, 0, K::Tdm)});
  const eng::Entity bo = m.pawn("Bo", Team::Allies, {0, 0, 0});
  const eng::Entity ada = m.pawn("Ada", Team::Axis, {10, 0, 0});
  m.world().insert(bo, DamageScale{1.5f});   // what Bo takes
  m.world().insert(ada, DamageScale{0.5f});  // the attacker's factor does not count
  // The open editor spares the local player, so without this mark the second hit would count.
  m.world().insert(bo, movement::LocalPlayer{});
  m.frame();
  m.damage(bo, ada, 20);
  m.frame();
  EXPECT_NEAR(m.health(bo).hp, 70, 1e-4f);
  EXPECT_EQ(m.health(bo).last_hit, m.now());
  m.world().insert_resource(MapEditorOpen{true});
  m.damage(bo, ada, 20);
  m.frame();
  EXPECT_NEAR(m.health(bo).hp, 70, 1e-4f);
  m.world().insert_resource(MapEditorOpen{false});
  // A landing brings its own damage, without a Damage message: 400 inches is past the 300 that
  // take the full 100, more than the 70 left. Ada gets no kill for it, though she hit Bo earlier.
  m.world().send(movement::Landed{bo, 400.0f});
  m.frame();
  EXPECT_TRUE(m.world().has<movement::Dead>(bo));
  EXPECT_EQ(m.feed(), std::vector<std::string>{"Bo died"});
  EXPECT_EQ(m.world().get<Pawn>(ada)->kills, 0u);
}

// The editor spares the local player of its own match only: a second match
// in the same program (a test's, or a second app) takes its damage.
TEST(Combat, TheMapEditorSparesOnlyItsOwnMatchsPlayer) {
  Match open({pt(50, 0, K::Tdm)}), other({pt(50, 0, K::Tdm)});
  open.world().insert_resource(MapEditorOpen{true});
  struct Side {
    Match* m;
    float want;
  };
  // The editor's match goes first and its editor stays open, so a flag shared by the whole program
  // would spare Bo in the second match too and leave 100 instead of 80.
  for (Side side : {Side{&open, 100}, Side{&other, 80}}) {
    Match& m = *side.m;
    const eng::Entity bo = m.pawn("Bo", Team::Allies, {0, 0, 0});
    const eng::Entity ada = m.pawn("Ada", Team::Axis, {10, 0, 0});
    m.world().insert(bo, movement::LocalPlayer{});
    m.frame();
    m.damage(bo, ada, 20);
    m.frame();
    EXPECT_NEAR(m.health(bo).hp, side.want, 1e-4f) << (side.m == &open ? "the editor's match" : "the other match");
  }
}

// Follows one respawn from death to new life: the wait, the choice of the point, and the state the
// pawn comes back with.
TEST(Combat, DeadPawnsRespawnAtAChosenPoint) {
  struct Case {
    std::string what;
    std::vector<SpawnPoint> points;
    bool hardcore;
    glm::vec3 enemy;       // a living enemy
    bool wall;             // a wall hides the point (-20, 0, 20) from the enemy
    glm::vec3 want;        // the respawn point
    float want_yaw;
  };
  // With the enemy at x = 40, the point at -40 is 80 m away and the one at 30 only 10 m. In the
  // wall row the hidden point is about 63 m away and still beats the watched one at 80 m.
  const std::vector<Case> cases = {
      {"far from the enemy", {pt(-40, 0, K::Tdm, 0.5f), pt(30, 0, K::Tdm, 1.0f)}, false, {40, 0, 0}, false,
       {-40, 0, 0}, 0.5f},
      {"hardcore waits ten seconds", {pt(-40, 0, K::Tdm, 0.5f), pt(30, 0, K::Tdm, 1.0f)}, true, {40, 0, 0}, false,
       {-40, 0, 0}, 0.5f},
      {"an unseen point beats a farther watched one",
       {pt(-40, 0, K::Tdm, 0.5f), pt(-20, 20, K::Tdm, 1.5f)}, false, {40, 0, 0}, true, {-20, 0, 20}, 1.5f},
      {"a point taken by the enemy is skipped", {pt(40, 0, K::Tdm), pt(-5, 0, K::Tdm, 2.0f)}, false, {40, 0, 0},
       false, {-5, 0, 0}, 2.0f},
      {"no war points: deathmatch points", {pt(-30, 0, K::Dm, 0.25f), pt(10, 0, K::AxisStart)}, false, {40, 0, 0},
       false, {-30, 0, 0}, 0.25f},
      {"no spawn points at all: the map's origin", {}, false, {40, 0, 0}, false, {0, 0, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    Match m(c.points, {0, c.hardcore});
    // The line from the enemy at (40, 0, 0) to (-20, 0, 20) crosses x = 0 at z = 13.3, where the
    // wall stands. The line to (-40, 0, 0) stays at z = 0 and passes it, so only one of the two
    // points is hidden.
    if (c.wall)
      m.world().spawn(eng::Transform::from_xyz(0, 1, 13),
                      eng::physics::Collider{eng::physics::Shape::box({0.5f, 3, 5})},
                      eng::physics::CollisionLayers{0x2, 0});
    const eng::Entity bo = m.pawn("Bo", Team::Allies, {5, 0, 5});
    m.pawn("Ada", Team::Axis, c.enemy);
    m.until(11.875f);
    m.damage(bo, std::nullopt, 500, "falling", HitLocation::Legs);
    m.frame();  // killed at 12.0
    ASSERT_TRUE(m.world().has<movement::Dead>(bo)) << c.what;
    // Ends one frame before the respawn is due, at 13.875 or in hardcore 21.875. The pawn must
    // still be dead there and alive one frame later, which pins the wait to a single step.
    m.until(12.0f + (c.hardcore ? 10 : 2) - 0.125f);
    EXPECT_TRUE(m.world().has<movement::Dead>(bo)) << c.what;
    m.frame();
    EXPECT_FALSE(m.world().has<movement::Dead>(bo)) << c.what;
    EXPECT_FALSE(m.world().has<movement::Frozen>(bo)) << c.what;
    const glm::vec3 at = m.where(bo);
    // A pawn is set down one inch above its spawn point, hence the kInch added to the wanted
    // place.
    EXPECT_NEAR(glm::distance(at, c.want + glm::vec3(0, kInch, 0)), 0.0f, 1e-4f) << c.what << " at " << at.x;
    EXPECT_EQ(m.world().get<movement::ViewAngles>(bo)->yaw, c.want_yaw) << c.what;
    // The last hit goes back to -100, long enough ago that no wait for regeneration carries over
    // from the former life.
    EXPECT_EQ(m.health(bo), (Health{c.hardcore ? 30.0f : 100.0f, -100.0f})) << c.what;
    const Spawned* spawned = m.world().get<Spawned>(bo);
    ASSERT_NE(spawned, nullptr) << c.what;
    EXPECT_NEAR(spawned->time, m.now(), 1e-4f) << c.what;
    EXPECT_EQ(spawned->at, at) << c.what;
  }
}

// Both points near -40 are far from the enemy, so both pawns would favour that end, and both fall
// due in the same frame.
TEST(Combat, PawnsDyingTogetherRespawnApart) {
  Match m({pt(-40, 0, K::Tdm), pt(-41, 0, K::Tdm), pt(30, 0, K::Tdm)});
  const eng::Entity a = m.pawn("A", Team::Allies, {0, 0, 0});
  const eng::Entity b = m.pawn("B", Team::Allies, {0, 0, 4});
  m.pawn("Enemy", Team::Axis, {60, 0, 0});
  m.frame();
  m.damage(a, std::nullopt, 500, "falling");
  m.damage(b, std::nullopt, 500, "falling");
  m.until(2.2f);
  ASSERT_FALSE(m.world().has<movement::Dead>(a));
  ASSERT_FALSE(m.world().has<movement::Dead>(b));
  // The second sees the first at its new point: the two never share one.
  EXPECT_GT(glm::distance(m.where(a), m.where(b)), 0.5f);
}

// The start point at 20 is only 20 m from the enemy and the war point at -40 is 80 m away, so
// distance alone would choose -40. Landing on 20 shows that the grace period is in force; the
// first death has no attacker and does not end it.
TEST(Combat, GracePeriodUsesStartPointsUntilHostileDamage) {
  Match m({pt(-40, 0, K::Tdm), pt(20, 0, K::AlliesStart, 0.75f)});
  m.world().insert_resource(MatchStart{0.0f});
  const eng::Entity bo = m.pawn("Bo", Team::Allies, {5, 0, 5});
  const eng::Entity ada = m.pawn("Ada", Team::Axis, {40, 0, 0});
  m.frame();
  m.damage(bo, std::nullopt, 500, "falling");
  m.until(2.3f);
  EXPECT_NEAR(m.where(bo).x, 20.0f, 1e-4f);  // still the grace period
  // This death comes at 2.5 and the respawn at 4.5, before until(4.6f) stops at 4.625.
  m.damage(bo, ada, 500);
  m.until(4.6f);
  EXPECT_NEAR(m.where(bo).x, -40.0f, 1e-4f);  // hostile damage ended it
}

TEST(Combat, DominationRespawnsWeighTheHeldFlags) {
  // Bo (allies) respawns in domination; the far point from the enemy is
  // -40 unless a held flag says otherwise.
  struct Case {
    std::string what;
    std::vector<HeldFlag> held;
    float want_x;
  };
  // Without flags the point at -40 wins, 80 m from the enemy against 10 m. Either flag must
  // outweigh that distance to bring Bo to 30.
  const std::vector<Case> cases = {
      {"no flag held: far from the enemy", {}, -40.0f},
      {"a flag of his team draws him to it", {{{30, 0, 0}, Team::Allies}}, 30.0f},
      {"a flag of the other team keeps him away", {{{-40, 0, 0}, Team::Axis}}, 30.0f},
  };
  for (const Case& c : cases) {
    Match m({pt(-40, 0, K::Dom), pt(30, 0, K::Dom)}, {2, false});
    m.world().insert_resource(SpawnFlags{c.held});
    const eng::Entity bo = m.pawn("Bo", Team::Allies, {5, 0, 5});
    m.pawn("Ada", Team::Axis, {40, 0, 0});
    m.frame();
    m.damage(bo, std::nullopt, 500, "falling");
    m.until(2.3f);
    ASSERT_FALSE(m.world().has<movement::Dead>(bo)) << c.what;
    EXPECT_NEAR(m.where(bo).x, c.want_x, 1e-4f) << c.what;
  }
}

// The perks' rule downs a pawn whose loadout lists its perk; a downed pawn
// is spared for half a second.
TEST(Combat, DownedPawnsAreSparedForHalfASecond) {
  // Three victims with the same loadout take one path each: Ed is hit while there is no rule, Cy
  // by a cause the rule excepts, and Bo by one that downs.
  Match m({pt(-40, 0, K::Tdm)});
  const eng::Entity bo = m.pawn("Bo", Team::Allies, {0, 0, 0});
  const eng::Entity cy = m.pawn("Cy", Team::Allies, {2, 0, 0});
  const eng::Entity ed = m.pawn("Ed", Team::Allies, {4, 0, 0});
  const eng::Entity ada = m.pawn("Ada", Team::Axis, {10, 0, 0});
  for (eng::Entity e : {bo, cy, ed}) m.world().insert(e, LoadoutFacts{{"specialty_test_down"}, std::nullopt, 2});
  m.frame();
  m.damage(ed, ada, 150);
  m.frame();
  EXPECT_TRUE(m.world().has<movement::Dead>(ed)) << "without the rule nobody goes down";
  EXPECT_FALSE(m.world().has<Downed>(ed));

  // The rule may arrive in the middle of a match and holds for the next hit. Its perk must be the
  // very string listed in the loadouts.
  m.world().insert_resource(LastStandRule{"specialty_test_down", {"knife"}});
  m.damage(cy, ada, 150, "knife");
  m.frame();
  EXPECT_TRUE(m.world().has<movement::Dead>(cy)) << "a cause of the rule kills all the same";
  EXPECT_FALSE(m.world().has<Downed>(cy));
  // A torso hit by default, which matters here: a head hit kills whatever the perks.
  m.damage(bo, ada, 150);
  m.frame();
  EXPECT_EQ(m.health(bo).hp, 1.0f);
  EXPECT_FALSE(m.world().has<movement::Dead>(bo));
  ASSERT_TRUE(m.world().get<Downed>(bo));
  const float down = m.now();
  EXPECT_EQ(m.world().get<Downed>(bo)->bleed_out_at, down + 10);
  EXPECT_EQ(m.world().get<Downed>(bo)->weapon, "m16_mp");
  EXPECT_EQ(m.world().get<Downed>(bo)->attacker, ada);
  m.damage(bo, ada, 150);  // 0.125 s after going down
  m.frame();
  EXPECT_FALSE(m.world().has<movement::Dead>(bo));
  // The next hit is handled one frame later, 0.625 s after going down, so it is past the spared
  // half second. It kills outright: a pawn already down is not downed again.
  m.until(down + 0.5f);
  m.damage(bo, ada, 150);
  m.frame();
  EXPECT_TRUE(m.world().has<movement::Dead>(bo));
}

TEST(Combat, HitLocationCollidersAreCurrentInTheTickThePawnMoved) {
  Match m({pt(-40, 0, K::Tdm)});
  const eng::Entity bo = m.pawn("Bo", Team::Allies, {0, 0, 0});
  m.frame();
  m.frame();
  // The pawn crouches and moves 5 m in this tick; the shot in the same tick
  // must meet its head there, not where the last frame left it.
  m.world().get_mut<eng::Transform>(bo)->translation = {5, kInch, 0};
  // Stance 1 is the crouch, which lowers the head as well, so the ray below meets it only if both
  // place and stance were taken up.
  m.world().get_mut<movement::Mover>(bo)->stance = 1;
  // Runs this one system and no frame, so the query below sees the new place only if the system
  // itself brings the colliders up to date.
  m.world().run_system(pose_hit_locations);
  const auto& spatial = m.world().resource<eng::physics::SpatialQuery>();
  // The pawn stands one inch up and the crouched head is met 45 inches above that.
  const float head_y = kInch + 45 * kInch;
  // The ray starts 5 m in front of the pawn and runs 10 m through it. The mask holds the hitbox
  // layer alone, so no other collider can be met first.
  const auto hit = spatial.cast_ray({{5, head_y, 5}, {0, 0, -1}, 10}, eng::physics::QueryFilter::layers(kHitboxLayer));
  ASSERT_TRUE(hit);
  // The ray meets a child entity, not the pawn; its Hitbox leads back to the owner.
  const Hitbox* box = m.world().get<Hitbox>(hit->entity);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->pawn, bo);
  EXPECT_EQ(box->location, HitLocation::Head);
  // Nothing may be left at the old place x = 0, so the colliders have moved and not merely been
  // added.
  EXPECT_FALSE(spatial.cast_ray({{0, 65 * kInch, 5}, {0, 0, -1}, 10}, eng::physics::QueryFilter::layers(kHitboxLayer)));
}

}  // namespace
}  // namespace combat

namespace combat {
namespace {

TEST(Combat, TheSimulationSwitchLogsEachRespawn) {
  // The switch is the app's, read as the plugin is built.
  ::setenv("TARNWICK_SIM", "1", 1);
  // 1000 inches west of the origin; the enemy 1000 inches east.
  Match m({pt(-25.4f, 0, K::Tdm, 0.5f)});
  ::unsetenv("TARNWICK_SIM");
  // The variable is already unset here, so later tests build their plugin without the switch.
  const eng::Entity bo = m.pawn("Bo", Team::Allies, {5, 0, 5});
  m.pawn("Ada", Team::Axis, {25.4f, 0, 0});
  m.frame();
  m.damage(bo, std::nullopt, 500, "falling");
  m.frame();
  std::vector<std::string> lines;
  {
    // The capture covers only the frames up to the respawn, and its lines are copied out before
    // the block ends it.
    eng::log::Capture cap;
    m.until(m.now() + 2.0f);
    lines = cap.lines();
  }
  std::vector<std::string> spawns;
  for (const std::string& l : lines)
    if (l.starts_with("spawn: ")) spawns.push_back(l);
  ASSERT_EQ(spawns.size(), 1u);
  const std::string& line = spawns[0];
  // In inches the point is at -1000 and Ada at 1000, hence 2000 between them.
  EXPECT_TRUE(line.starts_with("spawn: Bo Allies Tdm at [-1000, 0, 0] nearest enemy 2000")) << line;
  // Bo has no teammate, so that distance stays at the largest float. Ada sees the point, as no
  // wall stands between.
  EXPECT_TRUE(line.ends_with("u, nearest teammate 3.4028235e38u, seen by 1, used 0x in 10 s")) << line;
}

}  // namespace
}  // namespace combat
