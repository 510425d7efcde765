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
      callouts.add({enemy, {rng.unit() * 10.0f, 0.0f, rng.unit() * 10.0f}, std::uint8_t(rng.unit() < 0.7f ? 0 : 1), t});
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

// The folds the callouts keep up frame by frame, as callouts are made, come
// of age and are forgotten, are the folds of a walk of the list: the same
// enemies in the same order with the same first and latest callouts. While
// the list's times go back (a callout made with an earlier time, time
// itself going back) there is no fold until the callouts out of order are
// forgotten or the list is cleared. Frames fold both teams, one or none;
// time stands still now and then; the list itself is what forgetting every
// callout 6 s old leaves.
TEST(Perception, TheKeptFoldsAreTheFoldsOfAWalkFrameByFrame) {
  BotRng rng(11);
  Callouts kept;
  std::vector<Callout> walked;  // the list as the plain erase and append leave it
  float now = 0.0f;
  std::size_t folds = 0, enemies = 0, out_of_order = 0;
  for (int frame = 0; frame < 8000; ++frame) {
    const float u = rng.unit();
    if (u < 0.001f) now -= 2.0f;
    else if (u > 0.1f) now += (1.0f + std::floor(rng.unit() * 3.0f)) / 60.0f;
    if (rng.unit() < 0.0005f) {
      kept.clear();
      walked.clear();
    }
    kept.forget(now);
    std::erase_if(walked, [&](const Callout& c) { return !(c.time > now - 6.0f); });
    ASSERT_EQ(kept.list().size(), walked.size()) << frame;
    for (std::size_t i = 0; i < walked.size(); ++i) {
      ASSERT_EQ(kept.list()[i].enemy, walked[i].enemy) << frame;
      ASSERT_EQ(kept.list()[i].time, walked[i].time) << frame;
    }
    Callouts list;
    for (const Callout& c : walked) list.add(c);
    for (std::uint8_t team = 0; team < 2; ++team) {
      if (rng.unit() < 0.2f) continue;
      const TeamCallouts walk = team_callouts(list, team, now);
      const TeamCallouts& f = kept.folded(team, now);
      ASSERT_EQ(f.in_order, walk.in_order) << frame;
      if (!walk.in_order) {
        EXPECT_TRUE(f.enemies.empty());
        ++out_of_order;
        continue;
      }
      ++folds;
      enemies += f.enemies.size();
      ASSERT_EQ(f.enemies.size(), walk.enemies.size()) << frame;
      for (std::size_t i = 0; i < walk.enemies.size(); ++i) {
        const TeamCallouts::Enemy &a = f.enemies[i], &b = walk.enemies[i];
        ASSERT_EQ(a.enemy, b.enemy) << frame << " enemy " << i;
        EXPECT_EQ(a.first_pos, b.first_pos) << frame;
        EXPECT_EQ(a.first_time, b.first_time) << frame;
        EXPECT_EQ(a.latest_pos, b.latest_pos) << frame;
        EXPECT_EQ(a.latest_time, b.latest_time) << frame;
      }
    }
    const int made = int(rng.unit() * 3.0f);
    for (int i = 0; i < made; ++i) {
      const float back = rng.unit() < 0.002f ? 0.5f : 0.0f;
      const Callout c{eng::Entity{std::uint32_t(10 + int(rng.unit() * 8.0f)), 0},
                      {rng.unit() * 10.0f, 0.0f, rng.unit() * 10.0f},
                      std::uint8_t(rng.unit() < 0.45f ? 0 : rng.unit() < 0.9f ? 1 : 2), now - back};
      kept.add(c);
      walked.push_back(c);
    }
  }
  EXPECT_GT(folds, 5000u);
  EXPECT_GT(enemies, 5u * folds);  // most folds name several enemies
  EXPECT_GT(out_of_order, 100u);
}

// A list of pawns in two runs (a free-for-all bot's enemies around its own
// pawn) is perceived as the one list they join into: the same sight lines,
// the same memories, the same noises heard with the same draws.
TEST(Perception, AListInTwoRunsIsPerceivedAsTheListTheyJoin) {
  testing::nav::BoxMap map;
  map.box({-30, -1, -60}, {30, 0, 30});
  map.box({-8, 0, -12}, {-2, 3, -11.5f});
  BotRng rng(5);
  std::vector<PawnFact> all;
  for (std::uint32_t i = 0; i < 9; ++i) {
    PawnFact p = enemy_at({rng.unit() * 40 - 20, 0, -rng.unit() * 40});
    p.entity = eng::Entity{30 + i, 0};
    p.vel = {rng.unit() * 6.0f, 0.0f, 0.0f};
    all.push_back(p);
  }
  const glm::vec3 eye(0.0f, 1.524f, 2.0f), facing(0, 0, -1);
  ShotTimes shots;
  for (std::size_t i = 0; i < all.size(); i += 2) shots[all[i].entity] = 4.9f;
  for (std::size_t own = 0; own < all.size(); ++own) {
    const std::span<const PawnFact> whole(all);
    const PawnList runs(whole.first(own), whole.subspan(own + 1));
    std::vector<PawnFact> joined(all);
    joined.erase(joined.begin() + std::ptrdiff_t(own));
    ASSERT_EQ(runs.size(), joined.size());
    std::size_t i = 0;
    for (const PawnFact& p : runs) EXPECT_EQ(p.entity, joined[i++].entity);
    EXPECT_EQ(sight_lines(map.world(), eye, facing, runs), sight_lines(map.world(), eye, facing, joined)) << own;
    std::unordered_map<eng::Entity, ThreatMemory> by_runs, by_list;
    EXPECT_EQ(perceive_sight(by_runs, map.world(), eye, facing, runs, shots, 0.5f, 5.0f, 0.25f),
              perceive_sight(by_list, map.world(), eye, facing, joined, shots, 0.5f, 5.0f, 0.25f));
    BotRng a(own), b(own);
    EXPECT_EQ(perceive_noises(by_runs, {0, 0, 0}, runs, shots, 5.0f, a),
              perceive_noises(by_list, {0, 0, 0}, joined, shots, 5.0f, b));
    EXPECT_EQ(a.next_u32(), b.next_u32());
    ASSERT_EQ(by_runs.size(), by_list.size());
    for (const auto& [e, t] : by_list) {
      EXPECT_EQ(by_runs.at(e).pos, t.pos);
      EXPECT_EQ(by_runs.at(e).visible, t.visible);
      EXPECT_EQ(by_runs.at(e).source, t.source);
    }
  }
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
