#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/bots/behaviour.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/probes.hpp"
#include "game/bots/step_test_support.hpp"
#include "game/grenades/grenades.hpp"
#include "game/match/records/objectives.hpp"
#include "testing/log_capture.hpp"
#include "testing/nav/generated_map.hpp"

namespace bots {
namespace {

using testing_support::grid_of;
using testing_support::Walker;

// ---- step probes ----

// The strongest interest point in a band: near included, far excluded, a
// point at no distance (NaN) in no band, the later of equal weights.
TEST(StepProbes, TheStrongestInterestInABand) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<InterestPoint> points;
    std::optional<float> want_x;
  };
  const auto at = [](float x, float weight) {
    InterestPoint ip;
    ip.pos = {x, 0, 0};
    ip.weight = weight;
    return ip;
  };
  const Case cases[] = {
      {"at the near edge", {at(5, 1)}, 5.0f},
      {"at the far edge", {at(10, 1)}, std::nullopt},
      {"inside the near edge", {at(4.9f, 1)}, std::nullopt},
      {"the heaviest", {at(6, 1), at(7, 3), at(8, 2)}, 7.0f},
      {"the later of equal weights", {at(6, 2), at(8, 2)}, 8.0f},
      {"a point at no distance", {at(nan, 9), at(6, 1)}, 6.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = strongest_interest_in_band(c.points, glm::vec3(0.0f), 5.0f, 10.0f);
    ASSERT_EQ(got.has_value(), c.want_x.has_value());
    if (got) {
      EXPECT_EQ(got->pos.x, *c.want_x);
    }
  }
}


// ---- search plans ----

// The Hold plan's time: 1.5 + 1.5 u + 4 x patience without a persona (3.5
// to 5 s at patience 0.5); with one, the persona's hold time.
TEST(SearchPlanRules, AHoldLastsThePersonasHoldTime) {
  testing::nav::BoxMap map;
  map.box({-10, -1, -10}, {10, 0, 10});
  struct Case {
    const char* what;
    std::optional<float> hold_p50;  // with a persona that never camps
    float lo, hi;
    float short_share_lo, short_share_hi;  // of holds under 1 s
  };
  const Case cases[] = {
      {"no persona", std::nullopt, 3.5f, 5.0f, 0.0f, 0.0f},
      {"a persona holding 0.5 s", 0.5f, 0.8f, 12.0f, 0.7f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int short_holds = 0;
    constexpr int kRuns = 100;
    for (int seed = 1; seed <= kRuns; ++seed) {
      Walker w;
      w.rng = BotRng(std::uint64_t(seed));
      w.bot.personality.patience = 0.5f;
      if (c.hold_p50) {
        Persona p;
        p.hold_p50 = *c.hold_p50;
        w.bot.persona = p;
      }
      BotView v = w.view_of(map.world(), nullptr);
      v.health = 30.0f;  // low health and nothing known: the bot holds
      bot_choose_behaviour(w.bot, v, w.rng);
      ASSERT_EQ(w.bot.behaviour, Behaviour::Hold);
      const float hold = w.bot.hold_until - w.now;
      EXPECT_GE(hold, c.lo - 1e-4f);  // the time is stored as an absolute match time
      EXPECT_LT(hold, c.hi + 1e-4f);
      short_holds += hold < 1.0f;
    }
    EXPECT_GE(float(short_holds) / kRuns, c.short_share_lo);
    EXPECT_LE(float(short_holds) / kRuns, c.short_share_hi);
  }
}


// ---- roaming plans ----

// The pull of the domination flags on a point: 1 without flags; else from
// the nearest flag in play for the team (another team's, contested, or being
// taken by another team), or the nearest of all when the team holds them all.
TEST(RoamingPlanRules, TheFlagsDrawATeamToTheFlagsInPlay) {
  const auto flag = [](float x, std::uint8_t owner, bool contested = false, std::uint8_t capturing = match::kNone) {
    match::Flag f;
    f.position = {x, 0, 0};
    f.owner = owner;
    f.contested = contested;
    f.capturing = capturing;
    return f;
  };
  const float e1 = 0.5f + 1.5f * std::exp(-1.0f);
  struct Case {
    const char* what;
    std::vector<match::Flag> flags;
    float want;
  };
  const Case cases[] = {
      {"no flags", {}, 1.0f},
      {"an enemy flag at the point", {flag(0, 1)}, 2.0f},
      {"an unowned flag 17.78 m off", {flag(17.78f, match::kNone)}, e1},
      {"all held: the nearest of all", {flag(17.78f, 0), flag(40, 0)}, e1},
      {"the own flag near, an enemy flag 17.78 m off", {flag(1, 0), flag(17.78f, 1)}, e1},
      {"the own flag near and contested", {flag(0, 0, true), flag(17.78f, 1)}, 2.0f},
      {"the own flag near being taken", {flag(0, 0, false, 1), flag(17.78f, 1)}, 2.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(tactical_flag_weight(c.flags, 0, glm::vec3(0, 3, 0)), c.want, 1e-5f) << c.what;
}

// A hunt heads for the flags that draw the team six times in ten: to the
// node nearest a point 6.35 to 15.24 m round such a flag.
TEST(RoamingPlanRules, AHuntGoesRoundTheFlagsInPlay) {
  testing::nav::BoxMap map;
  map.box({-5, -1, -65}, {65, 0, 5});
  const nav::NavGraph g = grid_of(60, 60);
  match::Objectives objectives;
  match::Flag f;
  f.position = {45, 0, -45};
  f.owner = 1;  // the other team's
  objectives.flags.push_back(f);
  struct Case {
    const char* what;
    bool with_flag;
    float share_lo, share_hi;
  };
  for (const Case& c : {Case{"a flag in play", true, 0.5f, 0.85f}, Case{"no flags", false, 0.0f, 0.35f}}) {
    SCOPED_TRACE(c.what);
    int round_flag = 0;
    constexpr int kRuns = 100;
    for (int seed = 1; seed <= kRuns; ++seed) {
      Walker w;
      w.rng = BotRng(std::uint64_t(seed));
      if (c.with_flag) w.team.objectives = &objectives;
      BotView v = w.view_of(map.world(), &g);
      bot_hunt_plan(w.bot, v, w.rng);
      ASSERT_TRUE(w.bot.destination);
      const float d = std::hypot(w.bot.destination->x - f.position.x, w.bot.destination->z - f.position.z);
      round_flag += d > 5.5f && d < 16.0f;
    }
    EXPECT_GE(float(round_flag) / kRuns, c.share_lo);
    EXPECT_LE(float(round_flag) / kRuns, c.share_hi);
  }
}

// A post's hold time: the walk at 5.08 m/s plus, for an anchor, 1.3 x
// (U(2.5, 6) + 4 x patience); a persona's hold time takes the place of the
// draw (then x 1.3 for an anchor).
TEST(RoamingPlanRules, APostHoldsForTheWalkAndTheHoldTime) {
  testing::nav::BoxMap map;
  map.box({-30, -1, -30}, {30, 0, 30});
  tactical::TacticalMap tm;
  tactical::HoldingSpot spot;
  spot.position = {0, 0, -10.16f};
  tm.spots.push_back(spot);
  tactical::TeamIntel intel;
  struct Case {
    const char* what;
    std::optional<float> hold_p50;
    float lo, hi;
    float short_share_lo, short_share_hi;  // of holds under 3.2 s
  };
  const Case cases[] = {
      {"an anchor without persona", std::nullopt, 2.0f + 1.3f * 4.5f, 2.0f + 1.3f * 8.0f, 0.0f, 0.0f},
      {"an anchor with a persona holding 0.5 s", 0.5f, 2.0f + 1.3f * 0.8f, 2.0f + 1.3f * 12.0f, 0.7f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int short_holds = 0;
    constexpr int kRuns = 100;
    for (int seed = 1; seed <= kRuns; ++seed) {
      Walker w;
      w.rng = BotRng(std::uint64_t(seed));
      w.team.tactical = &tm;
      w.team.intel = &intel;
      w.bot.role = Role::Anchor;
      w.bot.personality.patience = 0.5f;
      if (c.hold_p50) {
        Persona p;
        p.hold_p50 = *c.hold_p50;
        w.bot.persona = p;
      }
      BotView v = w.view_of(map.world(), nullptr);
      bot_post_plan(w.bot, v, w.rng);
      ASSERT_EQ(w.bot.behaviour, Behaviour::Post);
      const float hold = w.bot.hold_until - w.now;
      EXPECT_GE(hold, c.lo - 1e-3f);
      EXPECT_LE(hold, c.hi + 1e-3f);
      short_holds += hold < 3.2f;
    }
    EXPECT_GE(float(short_holds) / kRuns, c.short_share_lo);
    EXPECT_LE(float(short_holds) / kRuns, c.short_share_hi);
  }
}



// In domination a post goes near the flags in play: four equal spots around
// the bot, one of them beside a flag nobody holds, and that spot is among
// the three best the choice draws from (the one farthest from it is not).
TEST(RoamingPlanRules, APostInDominationLeansToTheFlagsInPlay) {
  testing::nav::BoxMap map;
  map.box({-30, -1, -30}, {30, 0, 30});
  tactical::TacticalMap tm;
  tm.lane_points.push_back({0, {0, 0, 0}, 1.0f});
  for (glm::vec3 at : {glm::vec3(10, 0, 0), glm::vec3(-10, 0, 0), glm::vec3(0, 0, 10), glm::vec3(0, 0, -10)}) {
    tactical::HoldingSpot spot;
    spot.position = at;
    spot.watched = {0};
    tm.spots.push_back(spot);
  }
  tactical::TeamIntel intel;
  match::Objectives objectives;
  match::Flag flag;
  flag.position = {0, 0, -12};
  objectives.flags.push_back(flag);
  std::array<int, 4> chosen{};
  for (int seed = 1; seed <= 30; ++seed) {
    Walker w;
    w.rng = BotRng(std::uint64_t(seed));
    w.team.tactical = &tm;
    w.team.intel = &intel;
    w.team.objectives = &objectives;
    BotView v = w.view_of(map.world(), nullptr);
    bot_post_plan(w.bot, v, w.rng);
    ASSERT_TRUE(w.bot.last_post_spot);
    chosen[*w.bot.last_post_spot] += 1;
  }
  EXPECT_GT(chosen[3], 0) << "the spot beside the flag";
  EXPECT_EQ(chosen[2], 0) << "the spot farthest from the flag";
}

// ---- the brain frame's per-bot values ----

// A bot's team context: the other bots of its team that have a pawn, none in
// a free-for-all; the spots held by other pawns of its team.
TEST(BrainFrameValues, TheTeamContextHoldsTheOtherMatesWithAPawn) {
  const eng::Entity me{1, 0}, mate{2, 0}, enemy{3, 0}, ghost{4, 0};
  std::vector<MateSummary> mates(4);
  mates[0].pawn = me;
  mates[1].pawn = mate;
  mates[2].pawn = enemy;
  mates[2].team = 1;
  mates[3].pawn = ghost;  // a bot without a pawn this frame
  std::vector<perception::PawnFact> facts(3);
  facts[0].entity = me;
  facts[1].entity = mate;
  facts[2].entity = enemy;
  facts[2].team = 1;
  const std::vector<HeldPost> held = {{7, 0, me}, {8, 0, mate}, {9, 1, enemy}};
  struct Case {
    const char* what;
    bool ffa;
    std::vector<eng::Entity> mates;
    std::vector<std::size_t> spots;
  };
  const Case cases[] = {
      {"a team match", false, {mate}, {8}},
      {"a free-for-all", true, {}, {8}},
  };
  const FactIndex index(facts);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const FactIndex* by : {static_cast<const FactIndex*>(nullptr), &index}) {
      const TeamContext t = team_context_mates(0, me, 0, c.ffa, mates, held, facts, by);
      std::vector<eng::Entity> got;
      for (const MateSummary* m : t.mates) got.push_back(m->pawn);
      EXPECT_EQ(got, c.mates);
      EXPECT_EQ(t.held_spots, c.spots);
      EXPECT_EQ(t.free_for_all, c.ffa);
    }
  }
}

// The frame's index of its facts finds what a walk of the list finds: the
// fact of that entity, none for an entity without one, an entity of another
// generation at the same index or one past the largest index; and a bot's
// enemy set only its enemies among them.
TEST(BrainFrameValues, TheFactIndexFindsWhatAWalkFinds) {
  std::vector<perception::PawnFact> facts(4);
  const eng::Entity es[] = {{5, 0}, {2, 1}, {9, 3}, {0, 0}};
  for (std::size_t i = 0; i < 4; ++i) facts[i].entity = es[i], facts[i].id = std::int32_t(i);
  const FactIndex index(facts);
  for (eng::Entity e : {eng::Entity{5, 0}, eng::Entity{2, 1}, eng::Entity{9, 3}, eng::Entity{0, 0}, eng::Entity{2, 0},
                        eng::Entity{9, 2}, eng::Entity{7, 0}, eng::Entity{10, 0}, eng::Entity{4000, 1}}) {
    const perception::PawnFact* walked = nullptr;
    for (const auto& f : facts)
      if (f.entity == e && !walked) walked = &f;
    EXPECT_EQ(index.find(e), walked) << e.index << "v" << e.generation;
  }
  const std::uint8_t flags[] = {0, 1, 0, 1};
  EnemySet enemies{&index, flags, std::nullopt};
  EXPECT_EQ(enemies.find({2, 1}), &facts[1]);
  EXPECT_EQ(enemies.find({0, 0}), &facts[3]);
  EXPECT_EQ(enemies.find({5, 0}), nullptr);
  EXPECT_EQ(enemies.find({7, 0}), nullptr);
}

// Blinding fades over the flash's time left, capped at 3.5 s of duration;
// the daze over twice the stun's time left.
TEST(BrainFrameValues, BlindnessAndDazeFadeWithTheEffect) {
  struct Case {
    const char* what;
    float until, duration;
    float blind, daze;
  };
  const Case cases[] = {
      {"just flashed for 2 s", 12.0f, 2.0f, 1.0f, 1.0f},
      {"half the flash left", 11.0f, 2.0f, 0.5f, 0.5f},
      {"a long flash counts 3.5 s", 11.75f, 8.0f, 0.5f, 0.875f},
      {"over", 9.0f, 2.0f, 0.0f, 0.0f},
      {"no duration", 10.005f, 0.0f, 0.5f, 0.0025f},
  };
  for (const Case& c : cases) {
    grenades::Flashed f{c.until, c.duration};
    grenades::Stunned st{c.until, c.duration};
    EXPECT_NEAR(flash_blind_amount(&f, 10.0f), c.blind, 1e-4f) << c.what;
    EXPECT_NEAR(stun_daze(&st, 10.0f), c.daze, 1e-4f) << c.what;
  }
  EXPECT_EQ(flash_blind_amount(nullptr, 10.0f), 0.0f);
  EXPECT_EQ(stun_daze(nullptr, 10.0f), 0.0f);
}

// A dazed bot turns at most 35 / daze degrees a second, in yaw and pitch
// alike; a simulation run logs a wanted turn past 1.5 times that.
TEST(BrainFrameValues, ADazedViewTurnsSlowlyAndSaysSo) {
  constexpr float kDeg = 3.14159265f / 180.0f;
  struct Case {
    const char* what;
    float daze;
    glm::vec2 wanted;
    bool sim;
    glm::vec2 got;
    const char* line;  // the log line, or null
  };
  const Case cases[] = {
      {"fully dazed", 1.0f, {1.0f, -0.2f}, true, {3.5f * kDeg, -3.5f * kDeg},
       "stun: Grey at 1.00 wanted 573\u00b0/s, held to 35\u00b0/s"},
      {"half dazed", 0.5f, {-1.0f, 0.0f}, true, {-7.0f * kDeg, 0.0f},
       "stun: Grey at 0.50 wanted 573\u00b0/s, held to 70\u00b0/s"},
      {"within the limit", 1.0f, {3.0f * kDeg, 0.0f}, true, {3.0f * kDeg, 0.0f}, nullptr},
      {"a little past it", 1.0f, {5.0f * kDeg, 0.0f}, true, {3.5f * kDeg, 0.0f}, nullptr},
      {"not a simulation run", 1.0f, {1.0f, 0.0f}, false, {3.5f * kDeg, 0.0f}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ::testing::LogCapture log;
    const glm::vec2 v = daze_turn_limit({0.0f, 0.0f}, c.wanted, c.daze, 0.1f, c.sim, "Grey");
    EXPECT_NEAR(v.x, c.got.x, 1e-5f);
    EXPECT_NEAR(v.y, c.got.y, 1e-5f);
    const std::vector<std::string> lines = log.matching("stun: ");
    if (c.line) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

// Kills heat the map where the killer stood, for the victim's team; a kill
// without a killer, or of a pawn gone from the frame, heats nothing, and a
// kill within a team only counts in a free-for-all.
TEST(BrainFrameValues, KillsHeatTheKillersSpotForTheVictimsTeam) {
  const eng::Entity a{1, 0}, b{2, 0}, c{3, 0}, gone{9, 0};
  std::vector<perception::PawnFact> facts(3);
  facts[0].entity = a;
  facts[0].feet = {1, 0, 0};
  facts[1].entity = b;
  facts[1].feet = {2, 0, 0};
  facts[1].team = 1;
  facts[2].entity = c;
  facts[2].feet = {3, 0, 0};
  using Kill = std::pair<eng::Entity, std::optional<eng::Entity>>;
  using Spot = std::pair<std::uint8_t, glm::vec3>;
  struct Case {
    const char* what;
    Kill kill;
    bool ffa;
    std::vector<Spot> want;
  };
  const Case cases[] = {
      {"an enemy kill", {a, b}, false, {{0, {2, 0, 0}}}},
      {"the other way round", {b, a}, false, {{1, {1, 0, 0}}}},
      {"no killer", {a, std::nullopt}, false, {}},
      {"a killer gone", {a, gone}, false, {}},
      {"a team kill", {a, c}, false, {}},
      {"a team kill in a free-for-all", {a, c}, true, {{0, {3, 0, 0}}}},
  };
  for (const Case& k : cases) {
    const std::vector<Kill> kills = {k.kill};
    EXPECT_EQ(kill_heat_spots(facts, kills, k.ffa), k.want) << k.what;
  }
}

// A team's summary weighs the shared spawn points farthest from its pawns
// most; a team without pawns has none (so no front band either way), and
// without the tactical map no team has one.
TEST(BrainFrameValues, ATeamSummaryNeedsTheTeamsPawns) {
  std::vector<content::SpawnPoint> spawns(4);
  spawns[0].position = {0, 0, 0};
  spawns[1].position = {30, 0, 0};
  spawns[2].position = {60, 0, 0};
  spawns[3].position = {90, 0, 0};
  spawns[3].kind = content::SpawnKind::AlliesStart;  // not a shared point
  std::vector<perception::PawnFact> facts(1);
  facts[0].entity = {1, 0};
  facts[0].feet = {0, 0, 0};
  const tactical::TacticalMap map;
  const TeamSummary with = team_spread(facts, spawns, &map, 0);
  ASSERT_TRUE(with.has);
  ASSERT_EQ(with.candidates.size(), 2u);  // the point under the pawn weighs nothing
  EXPECT_EQ(with.candidates[0].first, glm::vec3(30, 0, 0));
  EXPECT_GT(with.candidates[1].second, with.candidates[0].second);
  EXPECT_EQ(with.centroid, glm::vec3(0, 0, 0));
  const TeamSummary without = team_spread(facts, spawns, &map, 1);
  EXPECT_FALSE(without.has);
  EXPECT_TRUE(without.candidates.empty());
  EXPECT_EQ(without.weighted_centre, glm::vec3(0.0f));
  EXPECT_FALSE(team_spread(facts, spawns, nullptr, 0).has);
}

// ---- hidden spots ----------------------------------------------------------

// The spot as the nearest-first walk finds it with each node's distance
// worked out at every comparison of the sort.
std::optional<glm::vec3> hidden_spot_reference(const nav::NavGraph& graph, const eng::physics::CollisionWorld& physics,
                                               glm::vec3 origin, std::span<const glm::vec3> threats,
                                               std::span<const glm::vec3> mates, float radius) {
  if (threats.empty()) return std::nullopt;
  std::vector<std::uint32_t> nodes = nav::nav_nodes_within(graph, origin, radius);
  std::stable_sort(nodes.begin(), nodes.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::strong_order(glm::distance(graph.nodes[a].pos, origin), glm::distance(graph.nodes[b].pos, origin)) < 0;
  });
  float d0 = std::numeric_limits<float>::max();
  for (glm::vec3 s : threats) d0 = std::min(d0, glm::distance(origin, s));
  for (std::size_t i = 0; i < nodes.size() && i < 60; ++i) {
    const auto& node = graph.nodes[nodes[i]];
    bool near_mate = false;
    for (glm::vec3 m : mates) near_mate = near_mate || glm::distance(m, node.pos) < 6.35f;
    if (node.crouch_only || near_mate) continue;
    float dn = std::numeric_limits<float>::max();
    for (glm::vec3 s : threats) dn = std::min(dn, glm::distance(node.pos, s));
    if (dn < d0 - 1.6256f) continue;
    const glm::vec3 head = node.pos + glm::vec3(0.0f, 1.2192f, 0.0f);
    bool seen = false;
    for (glm::vec3 s : threats) {
      glm::vec3 seg = head - s;
      float len = glm::length(seg);
      if (!(len > 0.0f) || !physics.ray_blocked(eng::physics::Ray{s, seg / len, len}, {})) {
        seen = true;
        break;
      }
    }
    if (!seen) return node.pos;
  }
  return std::nullopt;
}

TEST(HiddenSpot, TheNearestNodeNoThreatSeesAsTheNearestFirstWalkFindsIt) {
  // A floor with two walls and a pillar; graph nodes on a grid of cells, so
  // many lie at one distance from the origin and only the sort's stability
  // decides between them.
  testing::nav::BoxMap map;
  map.box({-20, -1, -20}, {20, 0, 20});
  map.box({-6, 0, -3.2f}, {6, 3, -2.8f});
  map.box({2.8f, 0, -2}, {3.2f, 3, 6});
  map.box({-2.5f, 0, 1.5f}, {-1.5f, 3, 2.5f});
  nav::NavGraph graph;
  for (int x = -14; x <= 14; ++x)
    for (int z = -14; z <= 14; ++z) {
      nav::NavNode n;
      n.pos = glm::vec3(float(x) * nav::kCell, 0.0f, float(z) * nav::kCell);
      n.crouch_only = (x * 7 + z * 3) % 11 == 0;
      graph.cells[nav::nav_cell_of(n.pos)].push_back(std::uint32_t(graph.nodes.size()));
      graph.nodes.push_back(n);
    }
  struct Case {
    const char* name;
    glm::vec3 origin;
    std::vector<glm::vec3> threats, mates;
    float radius;
    bool found;
  };
  const Case cases[] = {
      {"a threat beyond the long wall", {0, 0, 0}, {{0, 0, -9}}, {}, 15.24f, true},
      {"a threat beyond the side wall", {0, 0, 0}, {{8, 0, 2}}, {}, 15.24f, true},
      {"two threats", {0.4f, 0, 0.4f}, {{0, 0, -9}, {8, 0, 2}}, {}, 15.24f, true},
      {"a mate on the near spots", {0, 0, 0}, {{0, 0, -9}}, {{-9, 0, 6}}, 15.24f, true},
      {"mates everywhere near", {0, 0, 0}, {{0, 0, -9}}, {{0, 0, -2}, {-2, 0, 3}}, 15.24f, false},
      {"a threat in the open, the pillar's shade", {0, 0, 0}, {{0, 0, 9}}, {}, 7.62f, true},
      {"a short reach", {-4, 0, 4}, {{8, 0, 2}}, {}, 7.62f, true},
      {"no threats", {0, 0, 0}, {}, {}, 15.24f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto want = hidden_spot_reference(graph, map.world(), c.origin, c.threats, c.mates, c.radius);
    const auto got = bot_hidden_spot(graph, map.world(), c.origin, c.threats, c.mates, c.radius);
    ASSERT_EQ(got.has_value(), want.has_value());
    EXPECT_EQ(want.has_value(), c.found);
    if (want) {
      EXPECT_EQ(std::memcmp(&*got, &*want, sizeof *want), 0);
    }
  }
}

}  // namespace
}  // namespace bots
