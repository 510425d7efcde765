#include "game/bots/perception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testing/nav/generated_map.hpp"

namespace bots::perception {
namespace {

PawnFact enemy_at(glm::vec3 feet, std::uint8_t stance = 0) {
  PawnFact p;
  p.entity = eng::Entity{7, 0};
  p.id = 7;
  p.feet = feet;
  p.stance = stance;
  p.team = 1;
  return p;
}

// Scans every 0.05 s until the enemy is recognised; the time taken, or a
// large number when it never is.
float time_to_recognise(const eng::physics::CollisionWorld& world, const PawnFact& enemy, float skill) {
  std::unordered_map<eng::Entity, ThreatMemory> threats;
  const glm::vec3 eye(0.0f, 1.524f, 0.0f);
  for (int i = 1; i <= 100; ++i) {
    float now = 10.0f + 0.05f * float(i);
    auto seen = perceive_sight(threats, world, eye, {0.0f, 0.0f, -1.0f}, std::span(&enemy, 1), {}, skill, now, 0.05f);
    if (!seen.empty()) return 0.05f * float(i);
  }
  return 1e9f;
}

TEST(Perception, SeesAPawnInTheOpenButNotThroughAWall) {
  testing::nav::BoxMap open;
  open.box({-20, -1, -40}, {20, 0, 10});  // floor only
  testing::nav::BoxMap walled;
  walled.box({-20, -1, -40}, {20, 0, 10});
  walled.box({-5, 0, -6}, {5, 4, -5.5f});  // a wall between the bot and the enemy

  const PawnFact ahead = enemy_at({0.0f, 0.0f, -10.0f});
  EXPECT_LT(time_to_recognise(open.world(), ahead, 0.5f), 0.2f);
  EXPECT_GT(time_to_recognise(walled.world(), ahead, 0.5f), 1e8f);
  // Behind the bot: outside the field of view.
  EXPECT_GT(time_to_recognise(open.world(), enemy_at({0.0f, 0.0f, 8.0f}), 0.5f), 1e8f);
  // Prone takes longer than standing; a skilled bot is quicker.
  EXPECT_GT(time_to_recognise(open.world(), enemy_at({0.0f, 0.0f, -30.0f}, 2), 0.5f),
            time_to_recognise(open.world(), enemy_at({0.0f, 0.0f, -30.0f}, 0), 0.5f));
  EXPECT_LE(time_to_recognise(open.world(), enemy_at({0.0f, 0.0f, -30.0f}), 1.0f),
            time_to_recognise(open.world(), enemy_at({0.0f, 0.0f, -30.0f}), 0.0f));
}

// The sight lines cast ahead of a scan: one per pawn, in pawn order, set
// only for a pawn in range and in the cone whose head or chest can be seen.
TEST(Perception, SightLinesPerPawn) {
  testing::nav::BoxMap map;
  map.box({-20, -1, -200}, {20, 0, 10});
  map.box({-5, 0, -6}, {-1, 4, -5.5f});     // a full wall left of ahead
  map.box({1, 0, -6}, {5, 1.2f, -5.5f});    // a low wall right of ahead: hides the chest, not the head
  const glm::vec3 eye(0.0f, 1.524f, 0.0f);
  struct Case {
    const char* what;
    glm::vec3 feet;
    std::uint8_t line;
  };
  const Case cases[] = {
      {"in the open", {0, 0, -10}, 1},
      {"behind the full wall", {-3, 0, -10}, 0},
      {"behind the low wall, head above it", {3, 0, -7}, 1},
      {"behind the bot", {0, 0, 8}, 0},
      {"beyond sight range", {0, 0, -160}, 0},
  };
  std::vector<PawnFact> pawns;
  for (const Case& c : cases) pawns.push_back(enemy_at(c.feet));
  const auto lines = sight_lines(map.world(), eye, {0, 0, -1}, pawns);
  ASSERT_EQ(lines.size(), pawns.size());
  for (std::size_t i = 0; i < pawns.size(); ++i) EXPECT_EQ(lines[i], cases[i].line) << cases[i].what;
  // A scan given those lines marks the same pawns visible as one casting its own.
  std::unordered_map<eng::Entity, ThreatMemory> cast, given;
  for (std::size_t i = 0; i < pawns.size(); ++i) pawns[i].entity = eng::Entity{std::uint32_t(10 + i), 0};
  const auto again = sight_lines(map.world(), eye, {0, 0, -1}, pawns);
  perceive_sight(cast, map.world(), eye, {0, 0, -1}, pawns, {}, 0.5f, 1.0f, 0.05f);
  perceive_sight(given, again, eye, {0, 0, -1}, pawns, {}, 0.5f, 1.0f, 0.05f);
  for (const PawnFact& p : pawns) EXPECT_EQ(cast.at(p.entity).visible, given.at(p.entity).visible);
}

// A bot's memo of what blocked its lines changes no answer: pawns walking
// about a room of walls and pillars, seen from an eye that moves too, get
// the lines a scan without the memo casts, scan after scan; and the memo is
// used (a wall that still blocks a line answers for it).
TEST(Perception, TheBlockerMemoGivesTheLinesAWalkGives) {
  testing::nav::BoxMap map;
  map.box({-30, -1, -60}, {30, 0, 30});
  map.box({-8, 0, -12}, {-2, 3, -11.5f});
  map.box({2, 0, -20}, {8, 1.3f, -19.5f});
  for (int i = 0; i < 6; ++i) map.box({-20.0f + 7.0f * i, 0, -30}, {-19.0f + 7.0f * i, 3, -29});
  BotRng rng(9);
  std::vector<PawnFact> pawns;
  for (std::uint32_t i = 0; i < 12; ++i) {
    PawnFact p = enemy_at({rng.unit() * 40 - 20, 0, -rng.unit() * 45});
    p.entity = eng::Entity{20 + i, 0};
    p.stance = std::uint8_t(i % 3);
    pawns.push_back(p);
  }
  SightBlockers memo;
  glm::vec3 eye(0.0f, 1.524f, 2.0f);
  std::size_t blocked_lines = 0;
  for (int scan = 0; scan < 80; ++scan) {
    for (PawnFact& p : pawns) p.feet += glm::vec3(rng.unit() - 0.5f, 0.0f, rng.unit() - 0.5f) * 0.4f;
    if (scan % 4 == 0) eye.x += rng.unit() - 0.5f;
    const glm::vec3 facing = glm::normalize(glm::vec3(std::sin(0.05f * float(scan)) * 0.5f, 0.0f, -1.0f));
    const auto plain = sight_lines(map.world(), eye, facing, pawns);
    const auto kept = sight_lines(map.world(), eye, facing, pawns, memo);
    ASSERT_EQ(plain, kept) << "scan " << scan;
    for (const auto& [e, lines] : memo.of) blocked_lines += lines.head ? 1 : 0;
  }
  EXPECT_GT(blocked_lines, 50u);
  // Pawns no longer listed leave the memo once they are many.
  pawns.resize(1);
  for (int scan = 0; scan < 2; ++scan) (void)sight_lines(map.world(), eye, {0, 0, -1}, pawns, memo);
  for (const auto& [e, lines] : memo.of) EXPECT_EQ(e.index, 20u);
}

TEST(Perception, RecognitionUpdatesPositionOnlyOnceSpotted) {
  testing::nav::BoxMap open;
  open.box({-20, -1, -40}, {20, 0, 10});
  std::unordered_map<eng::Entity, ThreatMemory> threats;
  PawnFact e = enemy_at({0.0f, 0.0f, -20.0f});
  const glm::vec3 eye(0.0f, 1.524f, 0.0f);
  perceive_sight(threats, open.world(), eye, {0, 0, -1}, std::span(&e, 1), {}, 0.0f, 1.0f, 0.01f);
  ThreatMemory& t = threats.at(e.entity);
  EXPECT_TRUE(t.visible);
  EXPECT_FALSE(t.spotted);
  e.feet.x = 1.0f;
  perceive_sight(threats, open.world(), eye, {0, 0, -1}, std::span(&e, 1), {}, 0.0f, 1.01f, 0.01f);
  EXPECT_EQ(t.pos.x, 0.0f);  // in view, not yet recognised
  for (int i = 0; i < 20; ++i)
    perceive_sight(threats, open.world(), eye, {0, 0, -1}, std::span(&e, 1), {}, 0.0f, 1.1f + 0.05f * i, 0.05f);
  EXPECT_TRUE(t.spotted);
  EXPECT_EQ(t.pos.x, 1.0f);
}

TEST(Perception, HearingShotsAndFootsteps) {
  struct Case {
    float distance;
    bool shot;
    float speed;
    std::uint8_t stance;
    bool silent;
    bool remembered;
    bool reaction;
  } cases[] = {
      {50.0f, true, 0.0f, 0, false, true, false},   // far shot: placed, no reaction
      {20.0f, true, 0.0f, 0, false, true, true},    // near shot: reaction
      {10.0f, false, 5.0f, 0, false, true, true},   // footsteps
      {10.0f, false, 5.0f, 1, false, false, false}, // crouched: silent
      {10.0f, false, 5.0f, 0, true, false, false},  // quiet perk
      {10.0f, false, 3.0f, 0, false, false, false}, // too slow
      {90.0f, true, 0.0f, 0, false, false, false},  // out of earshot
  };
  for (const auto& c : cases) {
    BotRng rng(3);
    std::unordered_map<eng::Entity, ThreatMemory> threats;
    PawnFact e = enemy_at({0.0f, 0.0f, -c.distance}, c.stance);
    e.vel = {c.speed, 0.0f, 0.0f};
    e.silent = c.silent;
    ShotTimes shots;
    if (c.shot) shots[e.entity] = 4.9f;
    auto r = perceive_noises(threats, glm::vec3(0.0f), std::span(&e, 1), shots, 5.0f, rng);
    EXPECT_EQ(threats.contains(e.entity), c.remembered) << c.distance;
    EXPECT_EQ(!r.empty(), c.reaction) << c.distance;
    if (c.remembered) {
      const ThreatMemory& t = threats.at(e.entity);
      EXPECT_EQ(t.source, ThreatSource::Heard);
      EXPECT_LE(std::abs(t.pos.x), 3.048f);
    }
  }
}

TEST(Perception, VisibleEnemiesAreNeverOverwrittenByEstimates) {
  BotRng rng(1);
  std::unordered_map<eng::Entity, ThreatMemory> threats;
  eng::Entity e{7, 0};
  ThreatMemory seen = threat_new({1, 0, 1}, ThreatSource::Seen, 5.0f, 5.0f);
  seen.visible = true;
  threats[e] = seen;
  note_attacker(threats, e, {9, 0, 9}, 5.5f, rng);
  EXPECT_EQ(threats[e].pos, glm::vec3(1, 0, 1));
  EXPECT_TRUE(threats[e].hit_me);
  Callouts c{{Callout{e, {20, 0, 20}, 0, 4.0f}}};
  threats[e].known_at = 1.0f;
  absorb_callouts(threats, 0, c, 6.0f);
  EXPECT_EQ(threats[e].pos, glm::vec3(1, 0, 1));
}

// The frame's callouts folded per enemy leave every bot's memory as taking
// each callout in the list's order does: the same entries, made in the same
// order, with the same places, times and sources (random lists with times
// that never go back, ties among them, both teams, young and old callouts,
// and memories that already know some enemies, seen or not).
TEST(Perception, FoldedCalloutsDoWhatEachCalloutDoes) {
  BotRng rng(3);
  auto same = [](const ThreatMemory& a, const ThreatMemory& b) {
    return a.pos == b.pos && a.known_at == b.known_at && a.source == b.source && a.visible == b.visible &&
           a.visible_since == b.visible_since && a.seen_at == b.seen_at && a.noticed == b.noticed;
  };
  for (int round = 0; round < 200; ++round) {
    Callouts callouts;
    float t = 0.0f;
    const int n = int(rng.unit() * 40.0f);
    for (int i = 0; i < n; ++i) {
      if (rng.unit() < 0.6f) t += std::floor(rng.unit() * 4.0f) * 0.25f;
      const eng::Entity enemy{std::uint32_t(10 + int(rng.unit() * 6.0f)), 0};
      callouts.list.push_back({enemy, {rng.unit() * 10.0f, 0.0f, rng.unit() * 10.0f}, std::uint8_t(rng.unit() < 0.7f ? 0 : 1), t});
    }
    const float now = t + rng.unit() * 1.5f;
    std::unordered_map<eng::Entity, ThreatMemory> known;
    for (std::uint32_t k = 10; k < 16; ++k) {
      if (rng.unit() < 0.5f) continue;
      ThreatMemory m = threat_new({float(k), 0, 0}, ThreatSource::Heard, t * rng.unit(), now);
      m.visible = rng.unit() < 0.3f;
      known.emplace(eng::Entity{k, 0}, m);
    }
    auto one_by_one = known, folded = known;
    absorb_callouts(one_by_one, 0, callouts, now);
    const TeamCallouts f = team_callouts(callouts, 0, now);
    ASSERT_TRUE(f.in_order);
    absorb_callouts(folded, f, now);
    ASSERT_EQ(one_by_one.size(), folded.size()) << round;
    auto a = one_by_one.begin();
    for (auto b = folded.begin(); b != folded.end(); ++a, ++b) {
      ASSERT_EQ(a->first, b->first) << round << ": the entries in another order";
      EXPECT_TRUE(same(a->second, b->second)) << round;
    }
  }
  // A list whose times go back is not folded.
  Callouts back{{Callout{{10, 0}, {}, 0, 5.0f}, Callout{{11, 0}, {}, 0, 4.0f}}};
  EXPECT_FALSE(team_callouts(back, 0, 9.0f).in_order);
}

TEST(Perception, CalloutsAreAbsorbedAfterTheirDelayFromOwnTeamOnly) {
  eng::Entity e{7, 0};
  struct Case {
    float age;
    std::uint8_t team;
    bool absorbed;
  } cases[] = {{0.5f, 0, false}, {0.8f, 0, true}, {2.0f, 1, false}};
  for (const auto& c : cases) {
    std::unordered_map<eng::Entity, ThreatMemory> threats;
    Callouts callouts{{Callout{e, {3, 0, 4}, c.team, 10.0f - c.age}}};
    absorb_callouts(threats, 0, callouts, 10.0f);
    EXPECT_EQ(threats.contains(e), c.absorbed) << c.age;
    if (c.absorbed) {
      EXPECT_EQ(threats.at(e).source, ThreatSource::Told);
    }
  }
}

TEST(Perception, InterestPointsMergeAndAreCapped) {
  std::vector<InterestPoint> list;
  interest_note(list, {0, 0, 0}, 1.0f, 1.0f);
  interest_note(list, {3, 0, 0}, 1.0f, 2.0f);  // merged: within 6.35 m
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FLOAT_EQ(list[0].pos.x, 1.5f);
  EXPECT_FLOAT_EQ(list[0].weight, 2.0f);
  for (int i = 1; i <= 12; ++i) interest_note(list, {100.0f * i, 0, 0}, 0.1f * i, 3.0f);
  ASSERT_EQ(list.size(), 12u);
  // The lightest (0.1) went; the heaviest comes first.
  EXPECT_FLOAT_EQ(list[0].weight, 2.0f);
  for (const auto& p : list) EXPECT_GT(p.weight, 0.15f);
}

}  // namespace
}  // namespace bots::perception
