// Motion matching: clips cut from recorded tracks with their features, the
// k-d search finding the nearest clip, the continuation along one track, and
// the step's quarter-second clips and route target.
#include "game/bots/motion.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "game/bots/rng.hpp"

namespace bots {
namespace {

constexpr float kPi = 3.14159265f;

// A player walking along its yaw at `speed` inches per second, 20 samples a second.
drelk::demo::PlayerTrack walk(std::size_t n, float yaw, float speed, std::uint32_t flags = 0) {
  drelk::demo::PlayerTrack t;
  t.name = "p";
  const float y = yaw * kPi / 180.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float d = speed * float(i) / 20.0f;
    t.samples.push_back({float(i) / 20.0f, d * std::cos(y), d * std::sin(y), 0.0f, yaw, 0.0f, std::bit_cast<float>(flags)});
  }
  return t;
}

MotionDatabase of(std::vector<std::vector<drelk::demo::PlayerTrack>> demos) {
  return motion_database_from_tracks(demos);
}

TEST(MotionDatabase, ClipsAndFeaturesFromATrack) {
  const MotionDatabase db = of({{walk(23, 90.0f, 200.0f)}});
  ASSERT_EQ(db.clips.size(), 1u);
  EXPECT_EQ(db.tracks, 1u);
  EXPECT_FLOAT_EQ(db.track_seconds, 23.0f / 20.0f);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(db.features[0][k], (MotionFeature{1, 0, 1, 0, 0, 0})[k], 1e-4f) << k;
  for (const MotionFrame& f : db.clips[0].frames) {
    EXPECT_NEAR(f.forward, 200.0f, 1e-2f);
    EXPECT_NEAR(f.right, 0.0f, 1e-2f);
  }
  EXPECT_TRUE(of({{walk(22, 0.0f, 100.0f)}}).empty());
}

TEST(MotionDatabase, FlaggedSamplesTracksAndTheYawWrap) {
  // A flag at sample 30 of 60 removes the starts 19 to 40: 1..18 are left.
  drelk::demo::PlayerTrack t = walk(60, 0.0f, 100.0f);
  t.samples[30][6] = std::bit_cast<float>(std::uint32_t{0x40});
  EXPECT_EQ(of({{t}}).clips.size(), 18u);
  t.samples[30][6] = std::bit_cast<float>(std::uint32_t{0x40000});
  EXPECT_EQ(of({{t}}).clips.size(), 18u);

  const MotionDatabase two = of({{walk(23, 0, 100)}, {walk(23, 0, 100)}});
  ASSERT_EQ(two.track_ids.size(), 2u);
  EXPECT_NE(two.track_ids[0], two.track_ids[1]);

  drelk::demo::PlayerTrack turn = walk(23, 179.0f, 0.0f);
  turn.samples[2][4] = -179.0f;  // the first frame's turn
  EXPECT_NEAR(of({{turn}}).clips[0].frames[0].yaw_step, 2.0f * kPi / 180.0f, 1e-5f);
}

// A database of random features (no clips needed for the search).
MotionDatabase random_db(std::size_t n, std::uint64_t seed) {
  MotionDatabase db;
  BotRng rng(seed);
  for (std::size_t i = 0; i < n; ++i) {
    MotionFeature f;
    for (float& x : f) x = rng.range(-2.0f, 2.0f);
    db.features.push_back(f);
    db.track_ids.push_back(static_cast<std::uint32_t>(i / 10 + 1));
    db.clips.emplace_back();
    db.tree_order.push_back(static_cast<std::uint32_t>(i));
  }
  motion_tree_build(db.features, db.tree_order, 0);
  return db;
}

TEST(MotionMatching, TheSearchFindsTheNearestClip) {
  const MotionDatabase db = random_db(500, 11);
  BotRng rng(5);
  for (int i = 0; i < 50; ++i) {
    MotionFeature q;
    for (float& x : q) x = rng.range(-2.5f, 2.5f);
    std::uint64_t want = 0;
    for (std::uint64_t r = 1; r < db.features.size(); ++r)
      if (motion_distance(q, db.features[r]) < motion_distance(q, db.features[want])) want = r;
    EXPECT_EQ(motion_find(db, q, std::nullopt), want);
  }
  EXPECT_FALSE(motion_find(MotionDatabase{}, MotionFeature{}, std::nullopt));
  // Equal distances: the lower row.
  MotionDatabase twins;
  twins.features = {{1, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}};
  twins.track_ids = {1, 1, 1};
  twins.clips.resize(3);
  twins.tree_order = {0, 1, 2};
  motion_tree_build(twins.features, twins.tree_order, 0);
  EXPECT_EQ(motion_find(twins, {1, 0, 0, 0, 0, 0}, std::nullopt), 0u);
}

TEST(MotionMatching, CarryingOnAlongTheSameTrack) {
  MotionDatabase db;
  // Rows 0..5 are one track, row 6 another; the query lies between rows 5 and 6, nearer 6.
  db.features = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0},
                 {0, 0, 0, 0, 0, 0}, {1.0f, 0, 0, 0, 0, 0}, {1.2f, 0, 0, 0, 0, 0}};
  db.track_ids = {1, 1, 1, 1, 1, 1, 2};
  db.clips.resize(7);
  db.tree_order = {0, 1, 2, 3, 4, 5, 6};
  motion_tree_build(db.features, db.tree_order, 0);
  struct Case {
    const char* what;
    float q;
    std::optional<MotionContinuation> cont;
    std::uint64_t want;
  } cases[] = {
      {"no clip held: the nearest", 1.12f, std::nullopt, 6},
      {"row 0 held for five samples carries on at row 5", 1.12f, MotionContinuation{0, 5}, 5},
      {"the continuation lies beyond the last row", 1.12f, MotionContinuation{5, 5}, 6},
      {"the continuation is in another track", 1.12f, MotionContinuation{1, 5}, 6},
      {"a much better match elsewhere wins", 1.19f, MotionContinuation{0, 5}, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(motion_find(db, {c.q, 0, 0, 0, 0, 0}, c.cont), c.want) << c.what;
}

TEST(MotionMatching, TheStepHoldsAClipForAQuarterSecond) {
  MotionDatabase db = random_db(40, 3);
  for (std::size_t i = 0; i < db.clips.size(); ++i)
    for (std::size_t k = 0; k < 12; ++k) db.clips[i].frames[k].forward = float(i * 100 + k);
  std::vector<nav::NavNode> nodes(2);
  nodes[0].pos = {0, 0, -10};
  nodes[1].pos = {0, 0, -20};
  Bot bot;
  bot.route = {0, 1};
  auto f = motion_step(bot, db, nodes, glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, 0.0f, 1.0f);
  ASSERT_TRUE(f && bot.clip);
  const std::uint64_t row = bot.clip_row;
  EXPECT_EQ(f->forward, float(row * 100));
  f = motion_step(bot, db, nodes, glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, 0.0f, 1.24f);
  EXPECT_EQ(f->forward, float(row * 100 + 4));
  EXPECT_EQ(bot.clip_started, 1.0f);
  motion_step(bot, db, nodes, glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, 0.0f, 1.25f);
  EXPECT_EQ(bot.clip_started, 1.25f);

  // The query of a bot standing still with the route 10 m ahead: 4.318 m on.
  MotionDatabase one;
  one.features = {{4.318f / 0.0254f / 200.0f, 0, 0, 0, 0, 0}, {0.5f, 0, 0, 0, 0, 0}};
  one.track_ids = {1, 2};
  one.clips.resize(2);
  one.tree_order = {0, 1};
  motion_tree_build(one.features, one.tree_order, 0);
  Bot still;
  still.route = {0};
  ASSERT_TRUE(motion_step(still, one, nodes, glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(still.clip_row, 0u);

  // What is left of the route: 0.5 m gives nothing, 0.6 m the end.
  std::vector<nav::NavNode> near(1);
  near[0].pos = {0, 0, -0.5f};
  Bot short_route;
  short_route.route = {0};
  EXPECT_FALSE(motion_step(short_route, one, near, glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, 0.0f, 1.0f));
  near[0].pos = {0, 0, -0.6f};
  EXPECT_TRUE(motion_step(short_route, one, near, glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(short_route.clip_row, 1u);  // 0.6 m ahead is nearer to row 1's 0.5
  Bot no_route;
  EXPECT_FALSE(motion_step(no_route, one, nodes, glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, 0.0f, 1.0f));
}

}  // namespace
}  // namespace bots
