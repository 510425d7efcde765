/*
 * Checks which record the enemy filter picks for a seeker, and the directions angles turn into.
 * The fixture holds a VM, a sight table and a seeker on the axis team. Each filter test builds
 * records, marks them seen and calls the filter through the fixture, passing an entity and bound
 * to beat. The bound is a squared distance, so a winner at x = 3 reports 9.
 */
#include "lsc/enemy.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace lsc {
namespace {

EnemyRecord actor(std::uint64_t id, const char* team, float x, bool alive = true) {
  EnemyRecord e;
  e.id = id;
  e.kind = kEntityActor;
  e.alive = alive;
  e.team = team;
  e.position[0] = x;
  return e;
}

EnemyRecord player(std::uint64_t id, float x) {
  EnemyRecord e;
  e.id = id;
  e.kind = kEntityPlayer;
  e.team = "axis";  // never read for the player
  e.alive = false;  // nor this
  e.position[0] = x;
  return e;
}

class EnemyFilter : public ::testing::Test {
 protected:
  // The key is the (seeker, target) pair, so a mark counts only for the seeker id held at the time
  // of the call.
  void see(std::uint64_t target, bool seen = true) { sight[{seeker.id, target}] = seen; }
  EnemyAnswer run(std::span<const EnemyRecord> records, EnemyAnswer start = {0, INFINITY}) {
    return actor_visible_enemy_filter(records, seeker, sight, vm, start);
  }
  vm::Vm vm = vm::vm_new();
  SightTable sight;
  Seeker seeker{1, "axis", {0, 0, 0}};
};

TEST_F(EnemyFilter, NearestVisibleOppositeTeam) {
  // Each loser fails for one reason: 1 is the seeker, 2 is farther (25 against 9), 3 is on the
  // seeker's team, 5 is dead, and 6 would win with 6.25 but is marked unseen below.
  std::vector<EnemyRecord> recs = {actor(1, "allies", 1), actor(2, "allies", 5),        actor(3, "axis", 1),
                                   actor(4, "allies", 3), actor(5, "allies", 2, false), actor(6, "allies", 2.5f)};
  for (std::uint64_t id = 1; id <= 6; ++id) see(id);
  see(6, false);
  EnemyAnswer a = run(recs);
  EXPECT_EQ(a.entity, 4u);
  EXPECT_EQ(a.bound, 9.0f);
  // A later record as near as the answer does not replace it.
  recs.push_back(actor(7, "allies", -3));
  see(7);
  EXPECT_EQ(run(recs).entity, 4u);
  // Nothing qualifying leaves the start unchanged.
  EnemyAnswer start{99, 0.5f};
  EnemyAnswer b = run(recs, start);
  EXPECT_EQ(b.entity, 99u);
  EXPECT_EQ(b.bound, 0.5f);
}

TEST_F(EnemyFilter, TeamsAndThePlayer) {
  std::vector<EnemyRecord> recs = {player(10, 1), actor(11, "axis", 4)};
  see(10);
  see(11);
  EXPECT_EQ(run(recs).entity, 10u);  // axis takes the player, whatever its record says
  seeker.team = "allies";
  see(10);
  see(11);
  EXPECT_EQ(run(recs).entity, 11u);  // allies never take the player
  seeker.team = "";
  EXPECT_EQ(run(recs, {42, 1e9f}).entity, 42u);
  // No sight entry means not seen, even when nearest.
  seeker.team = "axis";
  sight.clear();
  EXPECT_EQ(run(recs, {42, 1e9f}).entity, 42u);
}

TEST_F(EnemyFilter, IgnoreMe) {
  // The expectations fit a number cut toward zero and then tested for non-zero: -2.5 becomes -2
  // and skips, -0.9 becomes 0 and does not.
  struct Case {
    ScriptValue mark;
    bool skipped;
  } cases[] = {
      {ScriptValue::of_int(1), true},         {ScriptValue::of_float(1.0f), true},
      {ScriptValue::of_float(-2.5f), true},   {ScriptValue::of_float(INFINITY), true},
      {ScriptValue::of_float(0.5f), false},   {ScriptValue::of_float(-0.9f), false},
      {ScriptValue::of_float(NAN), false},    {ScriptValue::of_int(0), false},
      {vm_str_value("yes"), false},           {ScriptValue(), false},
  };
  std::vector<EnemyRecord> recs = {actor(20, "allies", 1)};
  see(20);
  for (const Case& c : cases) {
    ScriptValue obj = vm::vm_entity_object_or_new(vm, 20);
    vm::vm_set_field(vm, obj.obj(), "ignoreme", c.mark);
    EXPECT_EQ(run(recs, {0, INFINITY}).entity == 0, c.skipped) << value_debug(c.mark);
  }
}

TEST_F(EnemyFilter, SkipsTheSeekerItself) {
  // An opposing, visible actor at distance 0 would beat any other, so only its matching id can
  // reject it.
  std::vector<EnemyRecord> recs = {actor(1, "allies", 0)};
  see(1);
  EXPECT_EQ(run(recs, {0, INFINITY}).entity, 0u);
}

TEST(AnglesToAxes, Directions) {
  Axes a = angles_to_axes(0, 90, 0);
  EXPECT_NEAR(a.forward[0], 0, 1e-6);
  EXPECT_NEAR(a.forward[1], 1, 1e-6);
  EXPECT_NEAR(a.forward[2], 0, 1e-6);
  Axes z = angles_to_axes(0, 0, 0);
  EXPECT_EQ(z.up[2], 1.0f);
  EXPECT_EQ(z.right[1], -1.0f);
}

}  // namespace
}  // namespace lsc
