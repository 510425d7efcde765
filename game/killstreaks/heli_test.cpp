/*
 * Tests the attack helicopter from single decisions up to whole systems in a small world. Flight
 * tests step fly_helicopter on a route table with a clock of their own; targeting, damage and
 * cannon tests call the deciding functions on hand-made state. The match tests build a world, turn
 * a queued call into a helicopter, then run the damage, flight or weapons system one at a time and
 * read back the messages, sounds and effects. Time moves in steps of 0.05 s there, so expected
 * times allow about one step of slack.
 */
#include "game/killstreaks/heli.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/explosives/explosives.hpp"
#include "game/fx/bullet_impact.hpp"
#include "game/fx/fx.hpp"
#include "game/movement/mover.hpp"
#include "game/weapons/shot.hpp"

namespace killstreaks::helicopter {
namespace {

// Metres in one inch. Positions and velocities are in metres, while the helicopter's max_speed and
// accel, the fuselage radius and the blast radii are in inches, so comparisons between the two go
// through this factor.
constexpr float kIn = 0.0254f;

// Unlike the target, the name and origin are written even when empty, so callers here pass both;
// an entity without an origin has to be built another way.
drelk::MapEntity ent(std::string name, std::string target, std::string origin,
                     std::vector<std::pair<std::string, std::string>> extra = {}) {
  drelk::MapEntity e;
  e["targetname"] = name;
  if (!target.empty()) e["target"] = target;
  e["origin"] = origin;
  for (auto& [k, v] : extra) e[k] = v;
  return e;
}

// Stands in for the number source that fly_helicopter takes, returning 0.5 each time, so a flight
// runs the same way on each test run.
float half() { return 0.5f; }

// A start route s0 -> s1, a loop l0 -> l1 -> l0 and one exit, 1000 in up.
std::vector<drelk::MapEntity> small_map(bool loop = true, bool leave = true) {
  // Tests depend on this order: the start marker is node 0, s0 is 1, s1 is 2, then come the loop
  // marker at 3, l0 at 4 and l1 at 5. New points belong at the end of the list.
  std::vector<drelk::MapEntity> e = {ent("heli_start", "s0", "0 0 0"), ent("s0", "s1", "0 0 1000"),
                                     ent("s1", "", "2000 0 1000", {{"angle", "90"}})};
  if (loop) {
    e.push_back(ent("heli_loop_start", "l0", "0 0 0"));
    e.push_back(ent("l0", "l1", "0 2000 1000"));
    e.push_back(ent("l1", "l0", "2000 2000 1000"));
  }
  if (leave) e.push_back(ent("heli_leave", "", "10000 0 1000"));
  return e;
}

// Flies one helicopter without a world: it keeps the route table, the helicopter, its transform
// and the clock that fly_helicopter would otherwise get from the systems.
struct Flight {
  HeliPaths paths;
  killstreaks::helicopter::Helicopter h;
  eng::Transform tf;
  float now = 0;
  explicit Flight(const std::vector<drelk::MapEntity>& ents) : paths(build_heli_paths(ents)) {
    // Uses the first start route and throws if the map gives none, so each entity list passed in
    // needs a start marker whose target is a node.
    const std::size_t start = paths.starts.at(0);
    h = new_helicopter(paths.nodes[start], start, eng::Entity{}, false, 0.0f);
    tf = eng::Transform::from_translation(paths.nodes[start].position);
  }
  FlightOutcome step(float dt = 0.05f) {
    // The clock moves before the flight step, so the step sees the time at its end: the first call
    // with 0.05 runs at now = 0.05.
    now += dt;
    return fly_helicopter(h, tf, paths, now, dt, half);
  }
};

// Follows a complete visit and records each change of phase and route. The start point is node 1;
// the route's end, s1, has a yaw of 90 degrees that the helicopter must reach while it waits
// there.
TEST(HeliFlight, StartRouteThenOneLapThenOut) {
  Flight f(small_map());
  std::vector<std::pair<int, int>> states = {{f.h.phase, f.h.route}};
  float hover_until = 0;
  float max_dv_excess = 0;
  bool gone = false;
  std::optional<float> yaw_after_hold;
  // 4000 steps are 200 s of flight; a helicopter that never leaves ends the loop there and fails
  // the assertion below.
  for (int i = 0; i < 4000 && !gone; ++i) {
    const glm::vec3 v0 = f.h.velocity;
    const auto pause = f.h.pause;
    gone = f.step().gone;
    // Overwritten on each step that still finds the helicopter idle at its start point, within 0.1
    // mm, so the variable ends as the last moment of the hover.
    if (f.h.movement.kind == killstreaks::helicopter::Movement::Kind::Idle && f.h.route == killstreaks::helicopter::kRouteStart && glm::length(f.tf.translation - f.paths.nodes[1].position) < 1e-4f)
      hover_until = f.now;
    // Bounds the change of velocity in one step, to catch jumps when legs join. With accel 396, or
    // 10.06 metres per second squared, the floor of 11.176 applies, so the limit is 3 * 11.176 *
    // 0.05 = 1.68 m/s.
    const float limit = 3.0f * std::max(f.h.accel * kIn, 11.176f) * 0.05f;
    max_dv_excess = std::max(max_dv_excess, glm::length(f.h.velocity - v0) - limit);
    // The pause was copied before the step, so this catches the one step on which the wait at the
    // end gives way to flight, when the turn should be complete.
    if (pause.kind == killstreaks::helicopter::Pause::Kind::AtEnd && f.h.pause.kind == killstreaks::helicopter::Pause::Kind::None) yaw_after_hold = f.h.yaw;
    if (states.back() != std::pair<int, int>{f.h.phase, f.h.route}) states.push_back({f.h.phase, f.h.route});
  }
  ASSERT_TRUE(gone);
  // Hovers 2 s at the start point before the route begins.
  EXPECT_NEAR(hover_until, 2.0f, 0.06f);
  // Each pair is phase, then route: on the start route, waiting at its end with no route, on the
  // loop, and leaving with no route. Because states are stored on change alone, a brief wrong
  // state between two of these would show up as an extra pair.
  const std::vector<std::pair<int, int>> want = {{0, 0}, {0, 255}, {0, 1}, {1, 255}};
  EXPECT_EQ(states, want);
  EXPECT_EQ(f.h.laps, 1u);
  EXPECT_LE(max_dv_excess, 1e-3f);
  // The end point's yaw (90 degrees) is taken while waiting there.
  ASSERT_TRUE(yaw_after_hold);
  EXPECT_NEAR(*yaw_after_hold, 90 * 0.017453292f, 0.01f);
  // It leaves for the exit and brakes to a stop there.
  EXPECT_LT(glm::distance(f.tf.translation, glm::vec3(10000 * kIn, 1000 * kIn, 0)), 0.5f);
}

TEST(HeliFlight, StartRouteCrossingTheLoopLeavesAtOnce) {
  auto ents = small_map();
  // s0 -> x -> s1, with x where the loop begins.
  ents[1]["target"] = "x";
  // The new point lies at the same coordinates as l0, the loop's first point, and is appended so
  // that the indices of the others stay as they were. Entity 1 is s0, whose target was changed to
  // lead here.
  ents.push_back(ent("x", "s1", "0 2000 1000"));
  Flight f(ents);
  bool reached_end = false, gone = false;
  for (int i = 0; i < 4000 && !gone; ++i) {
    gone = f.step().gone;
    // On station without a route is the state the previous test passes through while waiting at
    // s1. It must not occur here, though one lap is still counted.
    if (f.h.route == killstreaks::helicopter::kRouteNone && f.h.phase == killstreaks::helicopter::kOnStation) reached_end = true;
  }
  EXPECT_TRUE(gone);
  EXPECT_FALSE(reached_end);
  EXPECT_EQ(f.h.laps, 1u);
}

TEST(HeliFlight, WithoutLoopOrExitsItClimbsOutAfterTheEndWait) {
  Flight f(small_map(false, false));
  std::optional<glm::vec3> leave_from;
  bool gone = false;
  for (int i = 0; i < 4000 && !gone; ++i) {
    const std::uint8_t before = f.h.phase;
    // Phase and position are copied before the step because the step that switches to leaving may
    // already move the helicopter and replaces its target.
    const glm::vec3 at = f.tf.translation;
    gone = f.step().gone;
    if (before == killstreaks::helicopter::kOnStation && f.h.phase == killstreaks::helicopter::kLeaving) {
      leave_from = at;
      EXPECT_TRUE(f.h.loop_started);
      // With no exit to fly to, the target is set 8000 in, or 203.2 m, above the helicopter.
      EXPECT_NEAR(f.h.target.y - f.tf.translation.y, 203.2f, 0.5f);
      // Speeds are inches per second and one mile per hour is 17.6 of them, so 1760 is 100 mph and
      // the 792 below is 45 mph gained each second.
      EXPECT_EQ(f.h.max_speed, 1760.0f);
      EXPECT_EQ(f.h.accel, 792.0f);
      EXPECT_TRUE(f.h.stop_at_target);
    }
  }
  EXPECT_TRUE(gone);
  ASSERT_TRUE(leave_from);
  // Legs aim 30 in, or 0.762 m, above their points, so the climb starts that far over s1, node 2,
  // and not at the point itself.
  EXPECT_LT(glm::distance(*leave_from, f.paths.nodes[2].position + glm::vec3(0, 0.762f, 0)), 0.5f);
}

// Looks at a single leg, from a to b, at the moment it is set up. Delay and yaw are taken from the
// point ahead, while the speed pair is taken from the point being left.
TEST(HeliFlight, LegsTakeStopsYawsAndSpeedsFromTheirPoints) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> from_keys, to_keys;
    bool to_has_next;
    float damage;
    bool stop;
    bool holds;
    float max_speed, accel;
  };
  // The usual 704 and 396 are 40 mph and 22.5 mph per second at 17.6 in/s each; the pair 50 and 25
  // gives 880 and 440. A damage of 600 is past the 500 at which a helicopter counts as damaged, so
  // it no longer waits at points on the way.
  const Case cases[] = {
      {"a delayed point holds its yaw and stops", {}, {{"script_delay", "1"}}, true, 0, true, true, 704, 396},
      {"a damaged helicopter passes delayed points", {}, {{"script_delay", "1"}}, true, 600, false, false, 704, 396},
      {"a delayed end point still stops the damaged", {}, {{"script_delay", "1"}}, false, 600, true, false, 704, 396},
      {"a point without delay is passed", {}, {}, true, 0, false, false, 704, 396},
      {"every route ends braking", {}, {}, false, 0, true, false, 704, 396},
      {"the leaving point's speed pair", {{"script_airspeed", "50"}, {"script_accel", "25"}}, {}, true, 0, false,
       false, 880, 440},
  };
  for (const Case& c : cases) {
    std::vector<drelk::MapEntity> ents = {ent("heli_start", "a", "0 0 0"), ent("a", "b", "0 0 0", c.from_keys),
                                          ent("b", c.to_has_next ? "c" : "", "1000 0 0", c.to_keys),
                                          ent("c", "", "2000 0 0")};
    // Point b gets this yaw in each case, so a missing hold_yaw comes from the rules on delay and
    // damage and not from a missing angle.
    ents[2]["angle"] = "45";
    Flight f(ents);
    f.h.damage = c.damage;
    // The start hover ends at 2 s, so the step below begins the first leg at once; its dt of zero
    // lets the leg's settings be read before any time is spent flying it.
    f.now = 2.0f;
    f.step(0.0f);
    ASSERT_EQ(f.h.movement.kind, killstreaks::helicopter::Movement::Kind::ToNode) << c.what;
    EXPECT_EQ(f.h.movement.node, 2u) << c.what;
    EXPECT_EQ(f.h.stop_at_target, c.stop) << c.what;
    EXPECT_EQ(f.h.hold_yaw.has_value(), c.holds) << c.what;
    if (c.holds) {
      EXPECT_FLOAT_EQ(*f.h.hold_yaw, 45 * 0.017453292f) << c.what;
    }
    EXPECT_FLOAT_EQ(f.h.max_speed, c.max_speed) << c.what;
    EXPECT_FLOAT_EQ(f.h.accel, c.accel) << c.what;
    EXPECT_NEAR(f.h.target.y, 0.762f, 1e-6f) << c.what;
  }
}

TEST(HeliFlight, AttitudeFollowsSpeedAndTurn) {
  // Turning the model's up and forward axes by the attitude gives directions that can be checked
  // without relying on the order in which yaw, pitch and roll are combined.
  const auto up = [](glm::quat q) { return q * glm::vec3(0, 1, 0); };
  const auto fwd = [](glm::quat q) { return q * glm::vec3(1, 0, 0); };
  // Level and still: +x forward, y up.
  EXPECT_LT(glm::distance(fwd(heli_attitude(0, {}, 0, 0.1f)), glm::vec3(1, 0, 0)), 1e-5f);
  // 60 mph forward lowers the nose by 10 degrees.
  const glm::quat q = heli_attitude(0, glm::vec3(1056 * kIn, 0, 0), 0, 0.1f);
  EXPECT_NEAR(glm::degrees(std::asin(-fwd(q).y)), 10.0f, 1e-3f);
  // Fast flight is held at 30 degrees.
  EXPECT_NEAR(glm::degrees(std::asin(-fwd(heli_attitude(0, glm::vec3(99, 0, 0), 0, 0.1f)).y)), 30.0f, 1e-3f);
  // A left turn (yaw growing) lowers the left side (-z at yaw 0).
  EXPECT_LT(up(heli_attitude(0.1f, {}, 0.0f, 0.1f)).z, 0.0f);
  // With dt = 0 the turn rate uses 0.0001 s: 1e-6 rad gives 0.143 degrees.
  const glm::quat tiny = heli_attitude(1e-6f, {}, 0.0f, 0.0f);
  // The roll is a quarter of the turn rate in degrees per second: 1e-6 rad in 0.0001 s is 0.573
  // degrees a second, giving 0.143. The smallest time step keeps a frame with dt = 0 from dividing
  // by zero.
  EXPECT_NEAR(glm::degrees(std::asin(-up(tiny).z)), 0.25f * glm::degrees(1e-6f) / 0.0001f, 1e-3f);
}

TEST(HeliFlight, ShotDownWithoutCrashRouteExplodesAfterTwoSeconds) {
  Flight f(small_map());
  // The crash is set up by hand, without the damage system: the phase, no route, and the time of
  // the fatal hit from which the two seconds count.
  f.h.phase = killstreaks::helicopter::kCrashing;
  f.h.route = killstreaks::helicopter::kRouteNone;
  f.h.shot_down_at = f.now;
  int dying = 0;
  float exploded_at = -1;
  const float yaw0 = f.h.yaw;
  for (int i = 0; i < 100 && exploded_at < 0; ++i) {
    const auto out = f.step(0.05f);
    // Counts the steps that ask for the dying sounds; they must be asked for once, not on each
    // step of the fall.
    dying += out.dying_sounds;
    if (out.explode) exploded_at = f.now - f.h.shot_down_at;
  }
  EXPECT_EQ(dying, 1);
  EXPECT_GT(exploded_at, 2.0f);
  EXPECT_LT(exploded_at, 2.06f);
  // It spins at 162 degrees a second.
  EXPECT_NEAR(f.h.yaw - yaw0, 2.8274333f * exploded_at, 1e-3f);
}

TEST(HeliTargets, ScanKeepsVisibleEnemiesInRangeBestFirst) {
  const eng::Entity a{1, 0}, b{2, 0}, c{3, 0}, d{4, 0}, e{5, 0}, g{6, 0}, owner{7, 0}, h{8, 0};
  const float now = 100;
  // The entity's index doubles as the player number, so the owner's candidate gets 7, matching
  // side.owner_id below. The time given is when the pawn came alive: with now at 100, 0 means 100
  // s and 96 means 4 s.
  auto cand = [&](eng::Entity p, std::uint8_t team, float metres, float since, bool visible = true) {
    Candidate x;
    x.pawn = p;
    x.team = team;
    x.id = p.index;
    x.distance = metres;
    x.alive_since = since;
    x.visible = visible;
    return x;
  };
  std::vector<Candidate> list = {
      cand(a, 1, 10, 0),          // enemy, near
      cand(b, 1, 80, 0),          // enemy, far
      cand(c, 0, 5, 0),           // team mate
      cand(d, 1, 89.0f, 0),       // just out of range (3500 in is 88.9 m)
      cand(e, 1, 5, 96),          // alive only 4 s
      cand(g, 1, 5, 0, false),    // hidden
      cand(owner, 1, 5, 0),       // the owner itself, whatever its team
      cand(h, 1, 30, 0),          // enemy with a penalty
  };
  // Indices into the list matter here and further down: 6 is the owner and 7 is h. The dead pawn
  // is added at the end to leave them alone.
  list[6].is_owner = true;
  Candidate dead = cand(eng::Entity{9, 0}, 1, 5, 0);
  dead.dead = true;
  list.push_back(dead);
  Side side;
  side.owner_team = 0;
  side.owner_id = 7;
  std::unordered_map<eng::Entity, float> penalties = {{h, 1000}};
  auto ranked = rank_targets(list, side, now, std::nullopt, penalties);
  ASSERT_EQ(ranked.size(), 3u);
  EXPECT_EQ(ranked[0].first, a);
  // The score falls linearly with distance in inches, from 100 to 0 at 3500: a at 10 m is 393.7 in
  // and gets 88.75, b at 80 m gets about 10. h at 30 m would get 66.25, but its penalty of 1000
  // takes it to the floor of 1.
  EXPECT_NEAR(ranked[0].second, (3500 - 10 / kIn) / 3500 * 100, 1e-3f);
  EXPECT_EQ(ranked[1].first, b);
  EXPECT_EQ(ranked[2].first, h);
  EXPECT_EQ(ranked[2].second, 1.0f);  // never below 1
  // The last attacker's bonus and the counter's 40 points move a far pawn up.
  ranked = rank_targets(list, side, now, b, penalties);
  EXPECT_EQ(ranked[0].first, b);
  // At 40 points a count, 30 gives h 1200 points: 66.25 + 1200 - 1000 = 266.25, enough to outweigh
  // the penalty and pass a's 88.75.
  list[7].counter = 30;
  ranked = rank_targets(list, side, now, std::nullopt, penalties);
  EXPECT_EQ(ranked[0].first, h);
}

TEST(HeliTargets, FriendsByOwnerOrByTheHelicoptersTeam) {
  struct Case {
    const char* what;
    Side side;
    std::uint8_t team;
    std::uint32_t id;
    bool friend_;
  };
  // A Side lists the owner's team, the owner's number, the helicopter's own team and whether it is
  // free-for-all. The first case gives owner and helicopter different teams, which shows that the
  // owner's team decides while the owner is there; the helicopter's team counts once both owner
  // values are empty.
  const Case cases[] = {
      {"team mode: the owner's team", {0, 7, 1, false}, 0, 3, true},
      {"team mode: the other team", {0, 7, 0, false}, 1, 3, false},
      {"free-for-all: the owner's number", {0, 7, 0, true}, 1, 7, true},
      {"free-for-all: another player of the owner's team", {0, 7, 0, true}, 0, 8, false},
      {"owner gone: the helicopter's team", {std::nullopt, std::nullopt, 1, false}, 1, 3, true},
      {"owner gone: the other team", {std::nullopt, std::nullopt, 1, false}, 0, 3, false},
      {"owner gone in free-for-all: still by team", {std::nullopt, std::nullopt, 1, true}, 1, 9, true},
  };
  for (const Case& c : cases) EXPECT_EQ(on_side(c.side, c.team, c.id), c.friend_) << c.what;
}

TEST(HeliTargets, SightCountsClearRaysOfThree) {
  struct Case {
    const char* what;
    // Both values are set or both empty, since the body below reads the half size whenever there
    // is a centre. Wall heights are centre plus half: 0.4 m blocks the ray to the feet, 1 m also
    // the one to the middle, and 3 m blocks the eye as well.
    std::optional<glm::vec3> wall_centre, wall_half;
    float fraction;
  };
  // The pawn stands at the origin (eye 1.524 m); the helicopter 20 m away at 1 m height.
  const Case cases[] = {
      {"open ground", std::nullopt, std::nullopt, 1.0f},
      {"a low wall hides the feet only", glm::vec3(0.5f, 0.2f, 0), glm::vec3(0.05f, 0.2f, 5), 2.0f / 3.0f},
      {"a chest-high wall hides feet and middle", glm::vec3(0.5f, 0.5f, 0), glm::vec3(0.05f, 0.5f, 5), 1.0f / 3.0f},
      {"a full wall", glm::vec3(0.5f, 1.5f, 0), glm::vec3(0.05f, 1.5f, 5), 0.0f},
      {"a wall only 1 in behind the pawn's eye does not count", glm::vec3(-0.0254f, 0.76f, 0),
       glm::vec3(0.01f, 2, 5), 1.0f},
  };
  for (const Case& c : cases) {
    eng::physics::SpatialQuery sq;
    if (c.wall_centre) {
      eng::physics::BodyDesc d;
      d.shape = eng::physics::Shape::box(*c.wall_half);
      d.pose.position = *c.wall_centre;
      // The wall has to be on a layer that the sight rays collide with; otherwise the walled cases
      // would read as open ground.
      d.layers.memberships = 0x2;
      ASSERT_TRUE(sq.world().add(eng::Entity{1, 0}, d));
    }
    // From -x towards the pawn, which stands at the origin.
    const glm::vec3 origin(20, 0.76f, 0);
    // Three rays go to the feet, the middle and the eye, so the result comes in thirds. The rays
    // end at the pawn, which is why a wall just behind it hides nothing.
    EXPECT_NEAR(sight_fraction(sq, origin, glm::vec3(0), glm::vec3(0, 1.524f, 0)), c.fraction, 1e-6f) << c.what;
  }
}

TEST(HeliTargets, CannonTurnsAtMostItsRateAndSpreadsWithinADegree) {
  const glm::vec3 x(1, 0, 0), z(0, 0, 1);
  EXPECT_NEAR(std::acos(glm::dot(turn_towards(x, z, 0.5f), x)), 0.5f, 1e-5f);
  // The directions are 1.571 rad apart and the allowance is 2, so the turn must stop on the wanted
  // direction and not run past it.
  EXPECT_LT(glm::distance(turn_towards(x, z, 2.0f), z), 1e-6f);
  // Opposite directions do not determine an axis to turn about. A result that is not a number
  // fails this comparison, and a turn of 0.3 rad moves the tip by 2 * sin(0.15) = 0.299, just
  // within the bound.
  EXPECT_LT(glm::distance(turn_towards(x, -x, 0.3f), x), 0.31f);  // opposite: still turns
  for (float u1 : {0.0f, 0.25f, 0.999f})
    for (float u2 : {0.0f, 0.3f, 0.7f}) {
      const glm::vec3 d = cannon_spread(z, u1, u2);
      EXPECT_NEAR(glm::length(d), 1.0f, 1e-5f);
      // The first number sets the angle off the axis as its square root in degrees, which spreads
      // shells evenly over the disc: 0.25 gives half a degree. The second turns the shell about
      // the axis and must not change that angle. The min guards acos against a dot product rounded
      // above 1.
      EXPECT_NEAR(std::acos(std::min(glm::dot(d, z), 1.0f)), std::sqrt(u1) * 0.017453292f, 2e-4f);
    }
}

TEST(HeliDamage, BlastsReachTheFuselageBySurfaceDistance) {
  struct Case {
    const char* what;
    float distance_in;  // centre to fuselage centre
    float radius;
    std::optional<float> amount;
  };
  // The fuselage is a ball of 42 in, and the damage depends on the distance left after taking that
  // off, no less than zero. At 255 in from the surface, 200 has fallen by 150 * 255 / 256 to
  // 50.59; at exactly 256 there is no hit.
  const Case cases[] = {
      {"inside the fuselage: inner damage", 30, 256, 200.0f},
      {"at the surface: inner damage", 42, 256, 200.0f},
      {"just reaching: nearly the outer damage", 42 + 255, 256, 50 + 150.0f / 256},
      {"out of reach", 42 + 256, 256, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = blast_amount(glm::vec3(c.distance_in * kIn, 0, 0), c.radius, 200, 50, glm::vec3(0), 42);
    // Asserted before the value is used, so a missing amount stops the test instead of being read.
    ASSERT_EQ(got.has_value(), c.amount.has_value()) << c.what;
    if (got) {
      EXPECT_NEAR(*got, *c.amount, 0.01f) << c.what;
    }
  }
  EXPECT_FALSE(blast_amount(glm::vec3(0), 256, 0, 0, glm::vec3(0), 42));  // no damage at all
}

TEST(HeliDamage, WhatCountsInFull) {
  struct Case {
    const char* weapon;
    bool explosive;
    float so_far;
    bool full;
  };
  const Case cases[] = {
      {"m16_mp", false, 0, false},     {"m16_mp", false, 499, false}, {"m16_mp", false, 500, true},
      {"blast", false, 0, true},       {"rpg_mp", true, 0, true},     {"Frag Grenade", false, 0, true},
      {"cobra_20mm_mp", false, 0, true}, {"artillery_mp", false, 0, true},
  };
  // The same bullet weapon turns from partial to full between 499 and 500 damage already taken.
  // The other names count in full from the start, rpg_mp through its explosive flag and the rest
  // with that flag off.
  for (const Case& c : cases) EXPECT_EQ(counts_in_full(c.weapon, c.explosive, c.so_far), c.full) << c.weapon;
}

TEST(HeliDamage, SmokeTrailsByDamageEveryTenthOfASecond) {
  const eng::Entity body{3, 0}, tail{4, 0};
  struct Case {
    const char* what;
    float damage;
    bool burning, shot_down;
    std::vector<Trail> want;
  };
  const Case cases[] = {
      {"undamaged", 499, false, false, {}},
      {"damaged", 500, false, false, {{"smoke/smoke_trail_white_heli", body}}},
      {"badly damaged", 880, false, false, {{"smoke/smoke_trail_black_heli", body}}},
      {"shot down", 1200, false, true,
       {{"smoke/smoke_trail_black_heli", body}, {"smoke/smoke_trail_white_heli", tail}}},
      {"burning after the secondary explosion", 1200, true, true,
       {{"fire/fire_smoke_trail_L", body}, {"smoke/smoke_trail_white_heli", tail}}},
  };
  for (const Case& c : cases) {
    killstreaks::helicopter::Helicopter h;
    h.body_anchor = body;
    h.tail_anchor = tail;
    h.damage = c.damage;
    h.burning = c.burning;
    h.shot_down = c.shot_down;
    // The next puff is due at 1.0, so the calls at 0.99, 1.0 and 1.05 fall before it, on it and
    // before the following one at 1.1. The undamaged case expects the timer to move on as well,
    // although it yields no trail.
    h.next_smoke = 1.0f;
    EXPECT_TRUE(damage_trails(h, 0.99f).empty()) << c.what;
    EXPECT_EQ(damage_trails(h, 1.0f), c.want) << c.what;
    EXPECT_FLOAT_EQ(h.next_smoke, 1.1f) << c.what;
    EXPECT_TRUE(damage_trails(h, 1.05f).empty()) << c.what;
  }
}

// A world with one Allied helicopter over a map with a loop and no crash
// route, its owner, a team mate and an enemy.
struct Match {
  eng::World w;
  eng::Entity owner, mate, enemy, heli;
  float now = 0;
  // Registers the messages and resources used by the systems under test before the first one runs.
  // The effects resource is left out on purpose of this list: a test that calls effects() has to
  // add FxState itself first.
  explicit Match(std::vector<drelk::MapEntity> ents = small_map()) {
    w.add_message<combat::Damage>();
    w.add_message<grenades::Exploded>();
    w.add_message<weapons::Launch>();
    w.add_message<weapons::BulletPath>();
    w.add_message<fx::BulletImpact>();
    w.add_message<ShotDown>();
    w.init_resource<Calls>();
    w.init_resource<audio::Sfx>();
    w.init_resource<eng::physics::SpatialQuery>();
    w.init_resource<weapons::ExplosiveDefs>();
    w.insert_resource(build_heli_paths(ents));
    owner = pawn("owner", combat::Team::Allies, {0, 0, 0});
    mate = pawn("mate", combat::Team::Allies, {5, 0, 0});
    enemy = pawn("enemy", combat::Team::Axis, {10, 0, 0});
    tick(0.0f);
    // The owner's call is queued and the spawn system turns it into a helicopter, so a match
    // starts the way a call in play does, not with a hand-made one.
    w.resource_mut<Calls>().list.push_back({owner, 0});
    w.run_system(helicopter_spawn);
    // Without a start route no helicopter exists and heli keeps its default value, which is_alive
    // reports as not alive.
    for (auto [e, h] : w.query<killstreaks::helicopter::Helicopter>()) heli = e;
  }
  eng::Entity pawn(std::string name, combat::Team team, glm::vec3 at) {
    combat::Pawn p;
    p.name = name;
    // Numbers come from the count of entities, so they stay distinct as long as pawns are added
    // and nothing is despawned in between.
    p.id = static_cast<std::uint32_t>(w.entity_count() + 1);
    p.team = team;
    return w.spawn(std::move(p), eng::Transform::from_translation(at), movement::Mover{});
  }
  void tick(float dt) {
    now += dt;
    auto& time = w.init_resource<eng::Time>();
    time.advance_virtual(eng::from_secs(dt));
    time.view_virtual();
    // Taken back from the world's clock, so that the test's time carries the same rounding as the
    // time the systems read, and not that of its own sum.
    now = time.elapsed_secs();
    w.update_messages();
  }
  // Sends the damage as a message; the helicopter does not change until helicopter_damage is run.
  void hit(eng::Entity from, std::string weapon, float amount) {
    w.send(combat::Damage{heli, std::move(weapon), from, amount, combat::HitLocation::Torso});
  }
  // Returns a reference into the world and needs a helicopter that is alive; check is_alive first
  // once a crash can have removed it.
  const killstreaks::helicopter::Helicopter& h() { return *w.get<killstreaks::helicopter::Helicopter>(heli); }
  // Lists the sounds since the match began, as nothing here empties the queue, so back() is the
  // latest and the first one is from the spawn.
  std::vector<std::string> sounds() {
    std::vector<std::string> out;
    for (const auto& r : w.resource<audio::Sfx>().requests) out.push_back(r.name);
    return out;
  }
  // The effects queued since the last call, with where they were placed.
  struct Played {
    std::string name;
    fx::FxPlacement placement;
  };
  std::vector<Played> effects() {
    std::vector<Played> out;
    // Swaps the queue for an empty one, so each call returns what was added since the last and a
    // step's effects are seen once. An effect requested by something other than a name would make
    // std::get throw.
    for (const fx::FxRequest& r : std::exchange(w.resource_mut<fx::FxState>().requests, {}))
      out.push_back({std::get<std::string>(r.name), r.placement});
    return out;
  }
  static std::vector<std::string> names(const std::vector<Played>& list) {
    std::vector<std::string> out;
    for (const Played& p : list) out.push_back(p.name);
    return out;
  }
};

// Runs the spawn through Match and checks what hangs on the helicopter, the sound it asks for and
// that the call was used up.
TEST(HeliSpawn, CallBecomesOneHelicopterWithAnchorsCapsulesAndRotor) {
  Match m;
  ASSERT_TRUE(m.w.is_alive(m.heli));
  EXPECT_TRUE(m.w.resource<Calls>().list.empty());
  const killstreaks::helicopter::Helicopter& h = m.h();
  EXPECT_EQ(h.owner, m.owner);
  // Compares addresses: heli_model has to return a reference to the same lasting record each time,
  // because the helicopter keeps a pointer to it.
  EXPECT_EQ(h.model, &heli_model(false));
  EXPECT_EQ(h.rockets, 3u);
  EXPECT_EQ(h.route_resume_at, 2.0f);
  const auto* kids = m.w.get<eng::Children>(m.heli);
  ASSERT_TRUE(kids);
  int capsules = 0;
  for (eng::Entity c : kids->list)
    if (const auto* box = m.w.get<combat::Hitbox>(c)) {
      capsules += 1;
      EXPECT_EQ(box->pawn, m.heli);
      // The capsules must be on the hit box layer, the one on which the tests' own boxes for pawns
      // are also placed, and name the helicopter as their pawn so that damage is addressed to it.
      EXPECT_EQ(m.w.get<eng::physics::CollisionLayers>(c)->memberships, combat::kHitboxLayer);
    }
  EXPECT_EQ(capsules, 2);
  EXPECT_EQ(kids->size(), 4u);  // two anchors, two capsules (no model content)
  EXPECT_EQ(m.w.get<eng::Transform>(h.tail_anchor)->translation, model_offset(heli_model(false).tail_anchor));
  ASSERT_EQ(m.w.resource<audio::Sfx>().requests.size(), 1u);
  EXPECT_EQ(m.w.resource<audio::Sfx>().requests[0].name, "mp_cobra_helicopter");
  EXPECT_EQ(m.w.resource<audio::Sfx>().requests[0].entity, std::optional<eng::Entity>(m.heli));

  // A map without start routes drops the call.
  Match none({ent("heli_leave", "", "0 0 0")});
  EXPECT_FALSE(none.w.is_alive(none.heli));
  EXPECT_EQ(none.w.count<killstreaks::helicopter::Helicopter>(), 0u);
}

TEST(HeliDamage, OnlyTheOtherSideCountsBulletsAtThirtyPercentUntilDamaged) {
  Match m;
  // An entity without a pawn or a team. Its hit, like the owner's and the team mate's, must leave
  // the damage alone.
  const eng::Entity thing = m.w.spawn();
  m.hit(m.owner, "m16_mp", 400);
  m.hit(m.mate, "m16_mp", 400);
  m.hit(thing, "m16_mp", 400);
  m.hit(m.enemy, "m16_mp", 100);
  m.w.run_system(helicopter_damage);
  // Of the four hits one counts, the enemy's 100, and at 30 percent, which gives 30. Had one of
  // the 400s been counted the total would be 150.
  EXPECT_FLOAT_EQ(m.h().damage, 30);
  EXPECT_EQ(m.h().last_attacker, std::optional<eng::Entity>(m.enemy));
  m.tick(0.1f);
  // Having a definition here is what makes a weapon explosive to the damage system, so the
  // rocket's 470 counts in full and brings 30 to exactly 500, the threshold.
  m.w.resource_mut<weapons::ExplosiveDefs>().defs["rpg_mp"] = {};
  m.hit(m.enemy, "rpg_mp", 470);
  m.w.run_system(helicopter_damage);
  EXPECT_FLOAT_EQ(m.h().damage, 500);
  // Damaged: sent to the loop at once, and bullets now count in full.
  EXPECT_TRUE(m.h().loop_started);
  EXPECT_EQ(m.h().route, killstreaks::helicopter::kRouteLoop);
  EXPECT_EQ(m.h().route_node, m.w.resource<HeliPaths>().loop_starts[0]);
  m.tick(0.1f);
  m.hit(m.enemy, "m16_mp", 100);
  m.w.run_system(helicopter_damage);
  EXPECT_FLOAT_EQ(m.h().damage, 600);
}

// One blow crosses both the threshold for damaged and the one for shot down. Both reactions must
// happen in order within the one run: the loop is started first, then replaced by the crash.
TEST(HeliDamage, OneHitFromUndamagedToShotDownThenTheCrash) {
  Match m;
  m.w.init_resource<fx::FxState>();
  m.hit(m.enemy, "artillery_mp", 1200);
  m.hit(m.enemy, "artillery_mp", 1200);  // a crashing helicopter takes no more
  m.w.run_system(helicopter_damage);
  const killstreaks::helicopter::Helicopter& h = m.h();
  EXPECT_TRUE(h.loop_started);
  EXPECT_EQ(h.phase, killstreaks::helicopter::kCrashing);
  EXPECT_TRUE(h.shot_down);
  // Two hits of 1200 were sent before the run, so 2400 here would mean that the second was still
  // taken by a helicopter already crashing.
  EXPECT_FLOAT_EQ(h.damage, 1200);
  EXPECT_EQ(h.route, killstreaks::helicopter::kRouteNone);  // the map has no crash route
  std::vector<eng::Entity> downed;
  eng::MessageCursor<ShotDown> cursor;
  for (const ShotDown& s : cursor.read(m.w)) downed.push_back(s.attacker);
  // One entry, with the enemy as attacker, shows that the second hit did not report the kill
  // again.
  EXPECT_EQ(downed, std::vector<eng::Entity>{m.enemy});
  EXPECT_EQ(m.sounds().back(), "cobra_helicopter_hit");
  // Copied now because the helicopter, and the reference h with it, is gone by the time the trails
  // are compared.
  const eng::Entity tail_anchor = h.tail_anchor, body_anchor = h.body_anchor;
  const auto blast = m.effects();
  ASSERT_EQ(blast.size(), 1u);
  EXPECT_EQ(blast[0].name, "explosions/aerial_explosion");
  EXPECT_EQ(blast[0].placement, fx::FxPlacement(fx::AttachedPlacement{tail_anchor}));

  // Spins, stops its rotor 0.25 s on, and explodes 2 s after being hit,
  // trailing black smoke from the body and white from the tail all the way.
  glm::vec3 last_at(0);
  std::vector<Match::Played> trail;
  for (int i = 0; i < 60 && m.w.is_alive(m.heli); ++i) {
    // Read before the step, since the step that explodes the helicopter also removes it; the
    // explosion is then checked against this last known place.
    last_at = m.w.get<eng::Transform>(m.heli)->translation;
    m.tick(0.05f);
    m.w.run_system(helicopter_flight);
    for (auto& p : m.effects()) trail.push_back(std::move(p));
  }
  EXPECT_FALSE(m.w.is_alive(m.heli));
  ASSERT_GE(trail.size(), 3u);
  // The final explosion is the last effect of the flight. It is copied out before being removed,
  // which leaves the smoke trails alone in the list.
  const Match::Played end = trail.back();
  trail.pop_back();
  EXPECT_EQ(end.name, "explosions/helicopter_explosion_cobra");
  const auto* spot = std::get_if<fx::WorldPlacement>(&end.placement);
  ASSERT_TRUE(spot);
  EXPECT_LT(glm::distance(spot->origin, last_at), 0.5f);
  EXPECT_EQ(spot->up, glm::vec3(0, 1, 0));
  std::size_t black = 0, white = 0;
  for (const auto& p : trail) {
    const eng::Entity on = std::get<fx::AttachedPlacement>(p.placement).entity;
    // Adds one when both the name and the anchor fit, so a trail on the wrong anchor is counted in
    // neither sum and shows up in the total below.
    black += p.name == "smoke/smoke_trail_black_heli" && on == body_anchor;
    white += p.name == "smoke/smoke_trail_white_heli" && on == tail_anchor;
  }
  EXPECT_EQ(black + white, trail.size()) << "only the two smoke trails";
  EXPECT_EQ(black, white);
  // Two seconds at one puff each 0.1 s make 20; one fewer is allowed, as rounding may push the
  // last past the explosion.
  EXPECT_GE(black, 19u);  // one every 0.1 s for 2 s
  EXPECT_GT(m.now, 2.0f);
  EXPECT_LT(m.now, 2.06f);
  const auto s = m.sounds();
  const std::vector<std::string> tail(s.end() - 3, s.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"cobra_helicopter_dying_loop", "cobra_helicopter_dying_layer",
                                            "cobra_helicopter_crash"}));
}

// Gives the map a crash route of three points. The helicopter explodes a first time on the way,
// burns on towards k2 and is removed at the end of the route.
TEST(HeliDamage, CrashRouteGivesTheSecondaryExplosionThenTheEnd) {
  auto ents = small_map();
  ents.push_back(ent("heli_crash_start", "k0", "0 0 0"));
  ents.push_back(ent("k0", "k1", "0 -500 900"));
  ents.push_back(ent("k1", "k2", "0 -1000 400"));  // the secondary explosion, then it burns on to k2
  ents.push_back(ent("k2", "", "0 -1500 0"));
  Match m(ents);
  m.w.init_resource<fx::FxState>();
  m.hit(m.enemy, "hind_ffar_mp", 2000);
  m.w.run_system(helicopter_damage);
  EXPECT_EQ(m.h().route, killstreaks::helicopter::kRouteCrash);
  const eng::Entity body = m.h().body_anchor;
  bool secondary = false;
  std::size_t burning_trails = 0;
  // Allows up to 100 s for the route, so a helicopter that gets stuck fails the checks after the
  // loop.
  for (int i = 0; i < 2000 && m.w.is_alive(m.heli); ++i) {
    m.tick(0.05f);
    m.w.run_system(helicopter_flight);
    const auto played = m.effects();
    const auto names = Match::names(played);
    const auto large = std::find(names.begin(), names.end(), "explosions/aerial_explosion_large");
    // True on the first step after which secondary_done is set. The fire, the sound and the large
    // explosion must all come with that same step; is_alive is tested first because h() needs a
    // living helicopter.
    if (m.w.is_alive(m.heli) && m.h().secondary_done && !secondary) {
      secondary = true;
      EXPECT_TRUE(m.h().burning);
      EXPECT_EQ(m.sounds().back(), "cobra_helicopter_secondary_exp");
      ASSERT_NE(large, names.end());
      // The names were copied in the order of the effects, so a position found in one list is
      // valid in the other.
      EXPECT_EQ(played[large - names.begin()].placement, fx::FxPlacement(fx::AttachedPlacement{body}));
    } else {
      EXPECT_EQ(large, names.end()) << "the secondary explosion comes once";
    }
    if (secondary)
      burning_trails += std::count(names.begin(), names.end(), "fire/fire_smoke_trail_L");
  }
  EXPECT_TRUE(secondary);
  EXPECT_GT(burning_trails, 0u) << "on fire after the secondary explosion";
  EXPECT_FALSE(m.w.is_alive(m.heli));
  EXPECT_EQ(m.sounds().back(), "cobra_helicopter_crash");
}

// Hit locations on layer 8 for the cannon's rays: one box per pawn.
void add_boxes(Match& m, std::initializer_list<eng::Entity> pawns) {
  // Places a cube of 2 m on each pawn's feet, so its top is at y = 2. The boxes do not follow
  // their pawns: move a pawn before calling this, as the tests below do.
  auto& sq = m.w.init_resource<eng::physics::SpatialQuery>();
  for (eng::Entity p : pawns) {
    eng::physics::BodyDesc d;
    d.shape = eng::physics::Shape::box(glm::vec3(1.0f));
    d.pose.position = m.w.get<eng::Transform>(p)->translation + glm::vec3(0, 1, 0);
    d.layers.memberships = combat::kHitboxLayer;
    ASSERT_TRUE(sq.world().add(m.w.spawn(combat::Hitbox{p, combat::HitLocation::Torso}), d));
  }
}

struct Fired {
  std::vector<combat::Damage> damage;
  std::vector<weapons::Launch> rockets;
  std::vector<weapons::BulletPath> paths;
  std::vector<fx::BulletImpact> impacts;
};
// Runs the weapons system alone, so the helicopter stays where the test put it and the damage sent
// is collected without hurting the pawns; an enemy lives through a burst that would otherwise end
// its life.
Fired run_weapons(Match& m, int frames) {
  Fired f;
  eng::MessageCursor<combat::Damage> dc;
  eng::MessageCursor<weapons::Launch> lc;
  eng::MessageCursor<weapons::BulletPath> pc;
  eng::MessageCursor<fx::BulletImpact> ic;
  for (int i = 0; i < frames; ++i) {
    m.tick(0.05f);
    m.w.run_system(helicopter_weapons);
    for (const auto& d : dc.read(m.w)) f.damage.push_back(d);
    for (const auto& l : lc.read(m.w)) f.rockets.push_back(l);
    for (const auto& b : pc.read(m.w)) f.paths.push_back(b);
    for (const auto& b : ic.read(m.w)) f.impacts.push_back(b);
  }
  return f;
}

TEST(HeliWeapons, OneBurstAtTheEnemyOnceItHasLivedFiveSeconds) {
  Match m;
  m.w.init_resource<fx::FxState>();
  add_boxes(m, {m.mate, m.enemy});
  // Over the mate, 25 m up; the cannon needs about a second to turn down.
  m.w.get_mut<eng::Transform>(m.heli)->translation = glm::vec3(5, 25, 0);
  // 100 steps of 0.05 s are 5 s. The enemy was spawned at time 0 and has not been alive long
  // enough until then, so nothing may be aimed at or fired.
  const Fired early = run_weapons(m, 100);  // the first 5 s
  EXPECT_TRUE(early.damage.empty());
  EXPECT_EQ(m.h().current_target, std::nullopt);
  const Fired f = run_weapons(m, 100);  // the next 5 s: one 2 s burst, then the cooldown
  // A 2 s burst at one shell per step of 0.05 s makes 40 shells, each with one damage message, one
  // path, one impact and one flash, so the same index means the same shell in these lists.
  ASSERT_EQ(f.damage.size(), 40u);
  for (const auto& d : f.damage) {
    EXPECT_EQ(d.victim, m.enemy);
    EXPECT_EQ(d.weapon, "cobra_20mm_mp");
    EXPECT_EQ(d.attacker, std::optional<eng::Entity>(m.owner));
    EXPECT_EQ(d.amount, 30.0f);
  }
  ASSERT_EQ(f.paths.size(), 40u);
  EXPECT_EQ(f.paths[0].shooter, m.heli);
  // Shots come down from 25 m and should end on the box's upper face at 2 m; the slack covers the
  // spread and the slant.
  EXPECT_LT(std::abs(f.paths[0].to.y - 2.0f), 0.1f);  // the top of the enemy's box
  // Each shell hits the enemy's body: an impact of the cannon's type 3 where
  // its path ends, and a flash at the muzzle pointing along the shot.
  ASSERT_EQ(f.impacts.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) {
    EXPECT_EQ(f.impacts[i].impact_type, 3);
    EXPECT_EQ(f.impacts[i].kind, 0);
    EXPECT_EQ(f.impacts[i].from, f.paths[i].from);
    EXPECT_EQ(f.impacts[i].point, f.paths[i].to);
    EXPECT_GT(glm::dot(f.impacts[i].normal, glm::vec3(0, 1, 0)), 0.999f);  // the box's top
  }
  std::vector<Match::Played> flashes;
  for (auto& p : m.effects())
    if (p.name == "muzzleflashes/cobra_20mm_flash_mp") flashes.push_back(std::move(p));
  ASSERT_EQ(flashes.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) {
    const auto& at = std::get<fx::WorldPlacement>(flashes[i].placement);
    EXPECT_EQ(at.origin, f.paths[i].from);
    EXPECT_GT(glm::dot(at.forward, glm::normalize(f.paths[i].to - f.paths[i].from)), 0.9999f);
  }
  EXPECT_EQ(m.h().cannon.kind, killstreaks::helicopter::Cannon::Kind::Cooldown);
  // The burst is paid for once the cooldown ends.
  run_weapons(m, 20);
  // The price is put on the target when the cooldown ends, not when the burst does, so it takes
  // this extra second of steps to appear.
  EXPECT_EQ(m.h().penalties.at(m.enemy), 100.0f);
  EXPECT_TRUE(f.rockets.empty());  // the enemy was never in front
}

TEST(HeliWeapons, WhatAShellHitForTheImpactEffects) {
  struct Case {
    const char* what;
    bool box, pawn;
    combat::HitLocation part;
    std::int32_t kind;
  };
  // The world case passes Head on purpose: without a hit box the body part must be ignored, and
  // the result is still 2. Among pawns the head has a kind of its own, and the neck does not share
  // it.
  const Case cases[] = {
      {"the world", false, false, combat::HitLocation::Head, 2},
      {"a hit box of no pawn (a vehicle)", true, false, combat::HitLocation::Torso, 4},
      {"a pawn's head", true, true, combat::HitLocation::Head, 1},
      {"a pawn's neck", true, true, combat::HitLocation::Neck, 0},
      {"a pawn's legs", true, true, combat::HitLocation::Legs, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(cannon_hit_kind(c.box, c.pawn, c.part), c.kind) << c.what;
}

// The primary rocket stands in for the cannon: set when a target ahead is
// picked, it leaves 2 s later only if the cannon has not lined up by then.
// The cannon turns 80 degrees a second, so that takes it pointing well away.
TEST(HeliWeapons, PrimaryRocketOnlyWhenTheCannonCannotBearWithinTwoSeconds) {
  struct Case {
    const char* what;
    glm::vec3 heli_at;
    bool aim_away;  // the cannon left pointing away from the target
    std::size_t rockets;
  };
  // The helicopter looks along +x and the enemy is at x = 10, so -15 puts it ahead and 35 behind.
  // Turned fully away, the cannon needs over 2.2 s at 80 degrees a second to come within 3
  // degrees, longer than the rocket's 2 s.
  const Case cases[] = {
      {"ahead, the cannon lines up first and the rocket is called off", {-15, 25, 0}, false, 0},
      {"ahead, the cannon turned away cannot bear in 2 s and the rocket leaves", {-15, 25, 0}, true, 1},
      {"behind the nose no rocket is set, however far the cannon must turn", {35, 25, 0}, true, 0},
  };
  for (const Case& c : cases) {
    Match m;
    // No friend of the owner near the enemy to hold the rocket.
    m.w.get_mut<eng::Transform>(m.mate)->translation = glm::vec3(-20, 0, 0);
    add_boxes(m, {m.enemy});
    m.w.get_mut<eng::Transform>(m.heli)->translation = c.heli_at;
    if (c.aim_away) {
      const glm::vec3 muzzle = c.heli_at + m.w.get<eng::Transform>(m.heli)->rotation * model_offset(heli_model(false).muzzle);
      // Points the cannon exactly opposite to where it will have to aim: from the muzzle to 40 in,
      // or 1.016 m, above the enemy's feet.
      m.w.get_mut<killstreaks::helicopter::Helicopter>(m.heli)->aim = -glm::normalize(glm::vec3(10, 1.016f, 0) - muzzle);
    }
    // The target is picked after 5 s; then the first burst and its cooldown,
    // after which a rocket called off must not leave late.
    const Fired f = run_weapons(m, 260);
    ASSERT_EQ(f.rockets.size(), c.rockets) << c.what;
    EXPECT_EQ(f.damage.empty(), false) << c.what << ": the cannon still fires its burst";
    if (!c.rockets) continue;
    const glm::vec3 pod = c.heli_at + model_offset(heli_model(false).rocket_pod);
    EXPECT_GT(glm::dot(f.rockets[0].direction, glm::normalize(glm::vec3(10, 0.508f, 0) - pod)), 0.99f) << c.what;
  }
}

TEST(HeliWeapons, SecondTargetRocketHeldNearTheOwnersSide) {
  struct Case {
    const char* what;
    glm::vec3 mate_at;
    std::size_t rockets;
  };
  const Case cases[] = {
      {"a team mate 5.8 m from the target holds it", {5, 0, 0}, 0},
      {"with the team mate far off it leaves", {-20, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    Match m;
    m.w.get_mut<eng::Transform>(m.mate)->translation = c.mate_at;
    // From (-15, 25, 0) the enemy is 35.36 m away and this pawn 35.48 m, so it ranks second and is
    // the rocket's target rather than the cannon's.
    const eng::Entity second = m.pawn("second", combat::Team::Axis, {10, 0, 3});
    add_boxes(m, {m.enemy, second});
    m.w.get_mut<eng::Transform>(m.heli)->translation = glm::vec3(-15, 25, 0);
    // 190 steps are 9.5 s. Running past 10 s would bring a rocket back and spoil the count of two
    // left from three below.
    const Fired f = run_weapons(m, 190);  // before the first reload at 10 s
    ASSERT_EQ(f.rockets.size(), c.rockets) << c.what;
    if (!c.rockets) continue;
    const weapons::Launch& l = f.rockets[0];
    EXPECT_EQ(l.weapon, "cobra_ffar_mp");
    EXPECT_EQ(l.shooter, m.owner);
    const glm::vec3 pod = glm::vec3(-15, 25, 0) + model_offset(heli_model(false).rocket_pod);
    const glm::vec3 want = glm::normalize(glm::vec3(10, 0.508f, 3) - pod);
    // At the target's feet + 20 in, from the pod.
    EXPECT_GT(glm::dot(l.direction, want), 0.99f) << c.what;
    EXPECT_EQ(m.h().rockets, 2u);
    // The launch itself leaves an entry in the penalties for the rocket's target, which lowers its
    // rank in later scans.
    EXPECT_EQ(m.h().penalties.count(second), 1u);
  }
}

// The cannon's steps on their own: what each state does with its timer, the
// aim and the targets, and what it asks of the world.
TEST(HeliWeapons, CannonStepsByState) {
  const glm::vec3 ahead(1, 0, 0);
  struct Case {
    const char* what;
    killstreaks::helicopter::Cannon cannon;
    glm::vec3 aim;
    std::optional<glm::vec3> wanted;
    std::optional<float> rocket_at;
    bool best_is_current, target_living;
    float now;
    CannonStep step;
    killstreaks::helicopter::Cannon::Kind after;
    bool rocket_left_set;  // rocket_at still set after the step
    float penalty;         // on the current target after the step
  };
  // The slope of 0.2 is an angle of 11.3 degrees, well outside the 3 degrees that count as lined
  // up.
  const glm::vec3 off = glm::normalize(glm::vec3(1, 0.2f, 0));  // 11 degrees off
  // The number after SpinUp or Cooldown is the time at which that state ends. Times equal to now
  // count as reached, both for these and for the rocket: with now at 5.0, an end of 5.0 moves on
  // while 5.5 and 6.0 still wait.
  const Case cases[] = {
      {"aiming lined up within 3 degrees spins up and calls the rocket off", {killstreaks::helicopter::Cannon::Kind::Aiming}, ahead, ahead, 9.0f,
       true, true, 5.0f, CannonStep::None, killstreaks::helicopter::Cannon::Kind::SpinUp, false, 0},
      {"aiming not lined up before the rocket is due waits", {killstreaks::helicopter::Cannon::Kind::Aiming}, off, ahead, 9.0f, true, true, 5.0f,
       CannonStep::None, killstreaks::helicopter::Cannon::Kind::Aiming, true, 0},
      {"aiming not lined up when the rocket falls due fires it", {killstreaks::helicopter::Cannon::Kind::Aiming}, off, ahead, 5.0f, true, true,
       5.0f, CannonStep::PrimaryRocket, killstreaks::helicopter::Cannon::Kind::Aiming, false, 0},
      {"aiming with nothing to aim at and no rocket waits", {killstreaks::helicopter::Cannon::Kind::Aiming}, off, std::nullopt, std::nullopt,
       true, true, 5.0f, CannonStep::None, killstreaks::helicopter::Cannon::Kind::Aiming, false, 0},
      {"spinning up before its end waits", {killstreaks::helicopter::Cannon::Kind::SpinUp, 5.5f}, ahead, ahead, std::nullopt, true, true, 5.0f,
       CannonStep::None, killstreaks::helicopter::Cannon::Kind::SpinUp, false, 0},
      {"spun up starts firing", {killstreaks::helicopter::Cannon::Kind::SpinUp, 5.0f}, ahead, ahead, std::nullopt, true, true, 5.0f,
       CannonStep::StartedFiring, killstreaks::helicopter::Cannon::Kind::Firing, false, 0},
      {"firing asks for its shells", {killstreaks::helicopter::Cannon::Kind::Firing, 0, 3, 5.0f}, ahead, ahead, std::nullopt, true, true, 5.0f,
       CannonStep::Shells, killstreaks::helicopter::Cannon::Kind::Firing, false, 0},
      {"cooled down on the same best target aims again and pays", {killstreaks::helicopter::Cannon::Kind::Cooldown, 5.0f}, ahead, ahead,
       std::nullopt, true, true, 5.0f, CannonStep::None, killstreaks::helicopter::Cannon::Kind::Aiming, false, 100},
      {"cooled down with another best target idles", {killstreaks::helicopter::Cannon::Kind::Cooldown, 5.0f}, ahead, ahead, std::nullopt, false,
       true, 5.0f, CannonStep::None, killstreaks::helicopter::Cannon::Kind::Idle, false, 100},
      {"cooled down on a dead target pays nothing", {killstreaks::helicopter::Cannon::Kind::Cooldown, 5.0f}, ahead, ahead, std::nullopt, true,
       false, 5.0f, CannonStep::None, killstreaks::helicopter::Cannon::Kind::Aiming, false, 0},
      {"cooling down waits", {killstreaks::helicopter::Cannon::Kind::Cooldown, 6.0f}, ahead, ahead, std::nullopt, true, true, 5.0f,
       CannonStep::None, killstreaks::helicopter::Cannon::Kind::Cooldown, false, 0},
  };
  const eng::Entity current{7}, other{8};
  for (const Case& c : cases) {
    killstreaks::helicopter::Helicopter h;
    h.cannon = c.cannon;
    h.aim = c.aim;
    h.rocket_at = c.rocket_at;
    h.current_target = current;
    // Naming another pawn as best is what separates going back to aiming from going idle once the
    // cooldown is over.
    h.best_target = c.best_is_current ? current : other;
    // Set in all cases, so that the check on the cooldown below finds something that had to be
    // cleared.
    h.last_seen = glm::vec3(1, 2, 3);
    EXPECT_EQ(step_cannon(h, c.wanted, c.target_living, c.now), c.step) << c.what;
    EXPECT_EQ(h.cannon.kind, c.after) << c.what;
    EXPECT_EQ(h.rocket_at.has_value(), c.rocket_left_set) << c.what;
    // No entry counts as zero. The 100 is paid when a cooldown ends on a living target, whether or
    // not it is still the best one.
    EXPECT_EQ(h.penalties.contains(current) ? h.penalties.at(current) : 0.0f, c.penalty) << c.what;
    if (c.cannon.kind == killstreaks::helicopter::Cannon::Kind::Cooldown && c.after != killstreaks::helicopter::Cannon::Kind::Cooldown) {
      EXPECT_FALSE(h.last_seen) << c.what << ": the last sighting is forgotten";
    }
  }
}

// Target keeping: which target the cannon holds in each state, and when the
// primary rocket is set.
TEST(HeliWeapons, TargetKeepingByState) {
  const eng::Entity front{1}, back{2}, gone{3};
  const std::vector<HeliPawn> pawns = {{front, {10, 0, 0}, {10, 1.5f, 0}, 1, 1, 0, false},
                                       {back, {-10, 0, 0}, {-10, 1.5f, 0}, 1, 2, 0, false},
                                       {gone, {10, 0, 1}, {10, 1.5f, 1}, 1, 3, 0, true}};
  struct Case {
    const char* what;
    killstreaks::helicopter::Cannon::Kind kind;
    std::optional<eng::Entity> current, best;
    killstreaks::helicopter::Cannon::Kind after;
    std::optional<eng::Entity> held;
    bool rocket_set;
  };
  // The cannon commits while aiming and cooling down, but follows the best target while spinning
  // up and firing. A target that died sends it to idle without clearing current_target, which is
  // why that case still holds the dead pawn.
  const Case cases[] = {
      {"idle takes a best target ahead and sets the rocket", killstreaks::helicopter::Cannon::Kind::Idle, std::nullopt, front,
       killstreaks::helicopter::Cannon::Kind::Aiming, front, true},
      {"idle takes a best target behind without the rocket", killstreaks::helicopter::Cannon::Kind::Idle, std::nullopt, back,
       killstreaks::helicopter::Cannon::Kind::Aiming, back, false},
      {"idle without a best target stays idle", killstreaks::helicopter::Cannon::Kind::Idle, std::nullopt, std::nullopt, killstreaks::helicopter::Cannon::Kind::Idle,
       std::nullopt, false},
      {"aiming at a target that died idles", killstreaks::helicopter::Cannon::Kind::Aiming, gone, gone, killstreaks::helicopter::Cannon::Kind::Idle, gone, false},
      {"aiming keeps its target over a better one", killstreaks::helicopter::Cannon::Kind::Aiming, back, front, killstreaks::helicopter::Cannon::Kind::Aiming, back,
       false},
      {"firing moves to the better target", killstreaks::helicopter::Cannon::Kind::Firing, back, front, killstreaks::helicopter::Cannon::Kind::Firing, front, false},
      {"spinning up moves to the better target", killstreaks::helicopter::Cannon::Kind::SpinUp, back, front, killstreaks::helicopter::Cannon::Kind::SpinUp, front, false},
      {"cooling down keeps its target", killstreaks::helicopter::Cannon::Kind::Cooldown, back, front, killstreaks::helicopter::Cannon::Kind::Cooldown, back, false},
  };
  for (const Case& c : cases) {
    killstreaks::helicopter::Helicopter h;
    h.cannon = {c.kind};
    h.current_target = c.current;
    h.best_target = c.best;
    // Gives the best target a penalty beforehand, so that picking it from idle can be seen to
    // remove the entry.
    if (c.best) h.penalties[*c.best] = 100.0f;
    // The helicopter is at the origin facing +x at time 4, so front is ahead and back behind. A
    // rocket set now falls due two seconds on, at 6.
    keep_target(h, pawns, glm::vec3(0), glm::vec3(1, 0, 0), 4.0f);
    EXPECT_EQ(h.cannon.kind, c.after) << c.what;
    EXPECT_EQ(h.current_target, c.held) << c.what;
    EXPECT_EQ(h.rocket_at, c.rocket_set ? std::optional<float>(6.0f) : std::nullopt) << c.what;
    if (c.kind == killstreaks::helicopter::Cannon::Kind::Idle && c.best) {
      EXPECT_FALSE(h.penalties.contains(*c.best)) << c.what << ": a new pick forgives its penalty";
    }
  }
}

// The aim point, and the last sighting a burst keeps while it cannot see.
TEST(HeliWeapons, TheCannonAimsAtTheTargetOrWhereABurstLastSawIt) {
  const HeliPawn target{eng::Entity{1}, {10, 0, 0}, {10, 1.5f, 0}, 1, 1, 0, false};
  // The aim point is 1.016 m, or 40 in, above the feet; it does not depend on the eye height,
  // whose half would be 0.75 m.
  const glm::vec3 middle(10, 1.016f, 0);
  // One helicopter goes through all the calls, and each result depends on the last_seen that the
  // calls before it left, so their order matters.
  killstreaks::helicopter::Helicopter h;
  h.cannon = {killstreaks::helicopter::Cannon::Kind::Firing, 0, 0, 0};
  EXPECT_EQ(cannon_aim_point(h, &target, 1.0f), std::optional<glm::vec3>(middle));
  EXPECT_FALSE(h.last_seen);
  EXPECT_EQ(cannon_aim_point(h, &target, 0.0f), std::optional<glm::vec3>(middle)) << "sight lost: noted here";
  HeliPawn moved = target;
  moved.feet = {20, 0, 0};
  // The target has moved 10 m while hidden, yet the aim stays on the place noted when sight was
  // lost; the burst does not track it through cover.
  EXPECT_EQ(cannon_aim_point(h, &moved, 0.0f), std::optional<glm::vec3>(middle)) << "still unseen: where it was";
  EXPECT_EQ(cannon_aim_point(h, nullptr, std::nullopt), std::optional<glm::vec3>(middle)) << "gone: where it was";
  EXPECT_EQ(cannon_aim_point(h, &moved, 1.0f), std::optional<glm::vec3>(glm::vec3(20, 1.016f, 0))) << "seen again";
  h.cannon = {killstreaks::helicopter::Cannon::Kind::Aiming};
  h.last_seen = middle;
  EXPECT_EQ(cannon_aim_point(h, &moved, std::nullopt), std::optional<glm::vec3>(glm::vec3(20, 1.016f, 0)))
      << "out of a burst the sighting is dropped";
  EXPECT_FALSE(h.last_seen);
  // No target and no sighting left: there is nothing to aim at, the case in which an aiming cannon
  // just waits.
  EXPECT_EQ(cannon_aim_point(h, nullptr, std::nullopt), std::nullopt);
}

TEST(HeliWeapons, RocketsComeBackFasterTheWorseTheDamage) {
  struct Case {
    float damage;
    float next;
  };
  // The wait after a reload is 10 s below 500 damage, 5 s from 500 and 2.5 s from 880, added to
  // the reload at 5.0: 15, 10 and 7.5. The pairs 499 and 500, and 879 and 880, sit on either side
  // of each threshold.
  for (const Case& c : {Case{0, 15}, Case{499, 15}, Case{500, 10}, Case{879, 10}, Case{880, 7.5f}}) {
    killstreaks::helicopter::Helicopter h;
    h.rockets = 1;
    h.damage = c.damage;
    h.next_reload = 5.0f;
    reload_rockets(h, 4.9f);
    EXPECT_EQ(h.rockets, 1u) << c.damage << ": not yet";
    // A reload due exactly now takes place and gives back one rocket, from 1 to 2, rather than
    // filling up to three.
    reload_rockets(h, 5.0f);
    EXPECT_EQ(h.rockets, 2u) << c.damage;
    EXPECT_EQ(h.next_reload, c.next) << c.damage;
  }
  killstreaks::helicopter::Helicopter full;
  full.rockets = 3;
  // The reload is long overdue here, so the limit of three is what stops it and not the timer.
  full.next_reload = 0;
  reload_rockets(full, 100.0f);
  EXPECT_EQ(full.rockets, 3u) << "three at most";
}

}  // namespace
}  // namespace killstreaks::helicopter
