#include "game/netplay/snapshot.hpp"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace netplay {
namespace {

namespace mp = multiplayer::protocol;

TEST(PawnStateBuild, RepairsWhatItMayAndLeavesOutWhatItCannot) {
  PawnFacts f;
  f.id = 3;
  f.velocity = {3000, 0, 0};
  f.pitch = 1.6f;
  f.yaw = 3.5f;
  f.health = 130.4f;
  f.shots = 0x1FF;
  auto s = build_pawn_state(f);
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->velocity[0], 999.0f, 1e-3f);
  EXPECT_EQ(s->pitch, 1.55f);
  EXPECT_LT(s->yaw, 0.0f);
  EXPECT_EQ(health_of(*s), 100);
  EXPECT_EQ(shots_of(*s), 0xFF);

  PawnFacts bad = f;
  bad.yaw = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(build_pawn_state(bad));
  bad = f;
  bad.position = {200000, 0, 0};
  EXPECT_FALSE(build_pawn_state(bad));
  bad = f;
  bad.stance = 3;
  EXPECT_FALSE(build_pawn_state(bad));
}

// The mirror budget is what the encoder leaves: a snapshot that spends it
// to the byte still encodes, one byte more does not.
TEST(MirrorBudget, MatchesTheBytesTheSnapshotActuallyTakes) {
  for (std::size_t pawns : {0u, 1u, 10u, 18u}) {
    for (std::size_t world : {0u, 40u, 300u}) {
      Snapshot s;
      for (std::size_t i = 0; i < pawns; ++i) {
        PawnState p;
        p.id = static_cast<std::uint16_t>(i + 1);
        s.pawns.push_back(p);
      }
      const std::size_t budget = mirror_budget(world, pawns);
      s.extra.assign(2 + world + budget, 0);
      auto bytes = mp::encode_gameplay(s);
      if (budget == 400) {
        ASSERT_TRUE(bytes) << pawns << " " << world;
        EXPECT_LE(bytes->size(), mp::kGameplayLimit);
        continue;
      }
      ASSERT_TRUE(bytes) << pawns << " " << world;
      EXPECT_EQ(bytes->size(), mp::kGameplayLimit) << pawns << " " << world;
      s.extra.push_back(0);
      EXPECT_FALSE(mp::encode_gameplay(s)) << pawns << " " << world;
    }
  }
  EXPECT_EQ(mirror_budget(2000, 18), 0u);
}

TEST(MirrorSection, WritesWhatFitsAndRefusesDamage) {
  std::vector<MirrorRecord> objects(40);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    objects[i].id = static_cast<std::uint16_t>(i);
    objects[i].kind = MirrorKind::Sentry;
    objects[i].position = {1, 2, 3};
    objects[i].yaw = 3.5f;
  }
  struct Case {
    std::size_t budget, count;
  };
  for (Case c : {Case{0, 0}, Case{22, 0}, Case{23, 1}, Case{400, 18}, Case{2000, 32}}) {
    std::vector<std::uint8_t> extra = {1, 0, 9};  // a one-byte world-state block
    write_mirror_section(extra, objects, c.budget);
    EXPECT_LE(extra.size() - 3, c.budget) << c.budget;
    auto back = read_mirror_section(extra);
    ASSERT_TRUE(back) << c.budget;
    EXPECT_EQ(back->size(), c.count) << c.budget;
    if (!back->empty()) {
      EXPECT_NEAR(back->front().yaw, 3.5f - 6.2831855f, 1e-3f);
      EXPECT_EQ(back->front().position, glm::vec3(1, 2, 3));
    }
  }
  struct Bad {
    const char* what;
    std::vector<std::uint8_t> extra;
    const char* error;
  };
  std::vector<std::uint8_t> one = {0, 0, 1, 5, 0, 0};  // id 5, then the kind
  auto with_kind = [&](std::uint8_t kind) {
    std::vector<std::uint8_t> e = {0, 0, 1, 5, 0, kind};
    e.insert(e.end(), 19, 0);
    return e;
  };
  const Bad bad[] = {
      {"count 33", {0, 0, 33}, "too many mirrors"},
      {"kind 0", with_kind(0), "unknown mirror"},
      {"kind 8", with_kind(8), "unknown mirror"},
      {"cut short", one, "truncated game message"},
  };
  for (const Bad& b : bad) {
    auto r = read_mirror_section(b.extra);
    ASSERT_FALSE(r) << b.what;
    EXPECT_EQ(r.error().message(), b.error) << b.what;
  }
  auto trailing = with_kind(6);
  trailing.push_back(0);
  EXPECT_EQ(read_mirror_section(trailing).error().message(), "trailing game bytes");
  EXPECT_TRUE(read_mirror_section(std::vector<std::uint8_t>{2, 0, 7, 7})->empty());  // ends with the block
}

Snapshot snap(std::uint32_t tick, std::vector<PawnState> pawns) {
  Snapshot s;
  s.tick = tick;
  s.pawns = std::move(pawns);
  return s;
}
PawnState at(std::uint16_t id, float x, float yaw = 0, std::uint8_t dead = 0) {
  PawnState p;
  p.id = id;
  p.position = {x, 0, 0};
  p.velocity = {x, 0, 0};
  p.yaw = yaw;
  p.state_a = 100;
  p.state_c = dead;
  return p;
}

TEST(SnapshotRing, SamplesBetweenSnapshotsAndHoldsAtTheEnds) {
  SnapshotRing ring;
  ASSERT_TRUE(snapshot_buffer_push(ring, snap(100, {at(1, 0, 3.0f), at(2, 0), at(3, 0)})));
  ASSERT_TRUE(snapshot_buffer_push(ring, snap(104, {at(1, 4, -3.0f), at(2, 20), at(3, 4, 0, 1)})));
  ASSERT_TRUE(snapshot_buffer_push(ring, snap(102, {at(1, 99)})));  // not newer: ignored
  EXPECT_EQ(ring.snapshots.size(), 2u);
  struct Case {
    const char* what;
    std::uint16_t id;
    std::uint32_t tick;
    float fraction;
    std::optional<float> x;
  };
  const Case cases[] = {
      {"before the oldest", 1, 90, 0, 0.0f},
      {"a quarter of the way", 1, 101, 0, 1.0f},
      {"with a fraction", 1, 101, 0.5f, 1.5f},
      {"fraction clamped", 1, 101, 7.0f, 2.0f},
      {"at the newest", 1, 104, 0, 4.0f},
      {"after the newest", 1, 200, 0, 4.0f},
      {"more than 8 m apart keeps the earlier", 2, 103, 0, 0.0f},
      {"death in between keeps the earlier", 3, 103, 0, 0.0f},
      {"unknown pawn", 9, 102, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    auto s = snapshot_buffer_sample(ring, c.id, c.tick, c.fraction);
    ASSERT_EQ(s.has_value(), c.x.has_value()) << c.what;
    if (c.x) {
      EXPECT_NEAR(s->position[0], *c.x, 1e-5f) << c.what;
    }
  }
  // Yaw turns the short way across pi.
  auto mid = snapshot_buffer_sample(ring, 1, 102, 0);
  ASSERT_TRUE(mid);
  EXPECT_GT(std::fabs(mid->yaw), 3.0f);
}

TEST(SnapshotRing, RefusesBadSnapshotsAndKeepsThirtyTwo) {
  SnapshotRing ring;
  std::vector<PawnState> many(19);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = at(static_cast<std::uint16_t>(i), 0);
  auto too_many = snapshot_buffer_push(ring, snap(1, many));
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().message(), "too many pawns");
  PawnState bad = at(1, 0);
  bad.state_a = 101;
  EXPECT_EQ(snapshot_buffer_push(ring, snap(1, {bad})).error().message(), "invalid pawn state");
  for (std::uint32_t t = 1; t <= 40; ++t) ASSERT_TRUE(snapshot_buffer_push(ring, snap(t, {at(1, 0)})));
  EXPECT_EQ(ring.snapshots.size(), kMaxRingSnapshots);
  EXPECT_EQ(ring.snapshots.front().tick, 9u);
}

// The loss a guest estimates from the snapshots' sequence numbers: datagrams
// that only come out of order are not lost, a repeat is nothing, and a jump
// of 1,000 or more starts the count again. (The smoothed estimate L is
// shown as L / (L + 1).)
TEST(SnapshotSequences, LossCountsMissingSnapshotsNotReorderedOnes) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> sequences;
    float loss;  // the smoothed estimate after them
  };
  // One skip counts 0.05 and every later step decays the estimate by 0.95.
  const std::vector<Case> cases = {
      {"in order", {1, 2, 3, 4, 5}, 0.0f},
      {"one swapped pair", {1, 3, 2, 4, 5}, 0.0f},
      {"every pair swapped", {2, 1, 4, 3, 6, 5, 8, 7}, 0.0f},
      {"one late by three", {1, 3, 4, 5, 2, 6}, 0.0f},
      {"one lost", {1, 3, 4}, 0.05f * 0.95f},
      {"one lost, one swapped", {1, 3, 5, 4, 6}, (0.05f * 0.95f + 0.05f - 0.05f) * 0.95f},
      {"a repeat of the newest", {1, 2, 2, 3}, 0.0f},
      {"a repeat of a late one", {1, 3, 2, 2, 4}, 0.0f},
      {"over the wrap", {65534, 65535, 1}, 0.05f},
      {"a jump of 1000 is no loss", {1, 1001, 1002}, 0.0f},
      {"too late to tell", {1, 100, 2, 101}, 0.05f * 98 * 0.95f},
  };
  for (const Case& c : cases) {
    SequenceWatch watch;
    float loss = 0;
    for (std::uint16_t q : c.sequences) count_snapshot_sequence(watch, loss, q);
    EXPECT_NEAR(loss, c.loss, 1e-4f) << c.what;
  }
}

// The ticks a guest takes in: each newer than the newest accepted and at most
// ten seconds of ticks ahead of it, plus the ticks of the real time since it
// came. A far-ahead tick (a faulty or forged snapshot) is refused, so the
// real ones after it still count; a run of eight refused ticks that follow
// one another starts the stream again from them when they lie ahead of the
// newest or far behind it, but late ones just behind it (a burst held up on
// the way) are only refused.
TEST(SnapshotTicks, AFarTickIsRefusedAndARunOfRefusedOnesRestartsTheStream) {
  using V = TickVerdict;
  struct Case {
    const char* what;
    std::optional<std::uint32_t> newest;  // the newest accepted before the first tick
    std::vector<std::uint32_t> ticks;
    std::vector<V> verdicts;
    float since_newest = 0.0f;  // real seconds since the newest accepted came
  };
  const auto accepted = [](std::size_t n) { return std::vector<V>(n, V::Accept); };
  std::vector<V> seven_refused(7, V::Refuse);
  std::vector<V> restart_after_seven = seven_refused;
  restart_after_seven.push_back(V::Restart);
  const std::vector<Case> cases = {
      {"the first", std::nullopt, {123456}, accepted(1)},
      {"in order", 100, {101, 103, 104}, accepted(3)},
      {"a repeat and an old one", 100, {100, 99}, {V::Refuse, V::Refuse}},
      {"over the wrap", 4294967295u, {0, 1}, accepted(2)},
      {"ten seconds ahead", 100, {700}, accepted(1)},
      {"past ten seconds ahead", 100, {701}, {V::Refuse}},
      {"half the range ahead, then the real ones", 100, {100 + 2147483647u, 102, 103}, {V::Refuse, V::Accept, V::Accept}},
      // After a forged tick was accepted (within the lead) the real ones look old: eight of them restart.
      {"real ones behind an accepted odd one", 600, {101, 102, 103, 104, 105, 106, 107, 108, 109},
       [&] { auto v = restart_after_seven; v.push_back(V::Accept); return v; }()},
      // The host's clock jumped: its new ticks are all far ahead, and follow one another.
      {"the host's clock jumped", 100, {100000, 100002, 100003, 100005, 100006, 100007, 100009, 100010},
       restart_after_seven},
      {"refusals that do not follow one another", 100, {5000, 90, 6000, 80, 7000, 70, 8000, 60, 9000},
       std::vector<V>(9, V::Refuse)},
      // A burst held up on the way, all behind the newest: refused, and the stream goes on.
      {"a late burst just behind the newest", 4518,
       {4503, 4505, 4506, 4508, 4509, 4511, 4512, 4514, 4515, 4517, 4519},
       [] { auto v = std::vector<V>(10, V::Refuse); v.push_back(V::Accept); return v; }()},
      {"a late burst two seconds behind", 4518, {4398, 4400, 4401, 4403, 4404, 4406, 4407, 4409},
       std::vector<V>(8, V::Refuse)},
      {"late ones between the ticks of a run ahead", 100,
       {100000, 99, 100002, 98, 100003, 100005, 100006, 100007, 100009, 100010},
       [&] { auto v = std::vector<V>(9, V::Refuse); v.push_back(V::Restart); return v; }()},
      // Twelve seconds without snapshots (a dropped link): the host's clock ran on.
      {"after twelve silent seconds", 100, {100 + 12 * 60 + 10}, accepted(1), 12.0f},
      {"twelve seconds ahead at once", 100, {100 + 12 * 60 + 10}, {V::Refuse}},
      {"a silence that is not a number", 100, {701}, {V::Refuse}, std::nanf("")},
  };
  for (const Case& c : cases) {
    TickWatch watch;
    std::optional<std::uint32_t> newest = c.newest;
    std::vector<V> got;
    for (std::uint32_t t : c.ticks) {
      const V v = judge_snapshot_tick(watch, newest, t, c.since_newest);
      if (v != V::Refuse) newest = t;
      got.push_back(v);
    }
    EXPECT_EQ(got, c.verdicts) << c.what;
  }
}

}  // namespace
}  // namespace netplay
