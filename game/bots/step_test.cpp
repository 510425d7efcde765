#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "game/bots/behaviour.hpp"
#include "game/bots/brain.hpp"
#include "game/bots/motion.hpp"
#include "game/bots/probes.hpp"
#include "game/bots/step_test_support.hpp"
#include "game/grenades/grenades.hpp"
#include "game/movement/mover.hpp"
#include "game/weapons/state.hpp"
#include "testing/nav/generated_map.hpp"

namespace bots {
namespace {
using testing_support::grid_of;
using testing_support::kDt;
using testing_support::Walker;

// An L-shaped corridor: from the start the goal lies behind a wall; the
// bot must walk north, then east.
struct Corridor {
  testing::nav::BoxMap map;
  nav::NavGraph graph;
  std::vector<std::pair<glm::vec3, glm::vec3>> walls;
  Corridor() {
    map.box({-2, -1, -22}, {22, 0, 2});  // floor
    add_wall({2, 0, -18}, {22, 3, 2});    // fills the south-east: the corridor bends round it
    add_wall({-3, 0, -23}, {-2, 3, 3});
    add_wall({-3, 0, 2}, {23, 3, 3});
    add_wall({-3, 0, -23}, {23, 3, -22});
    add_wall({22, 0, -23}, {23, 3, 3});
    std::vector<glm::vec3> spawns = {{0, 0, 0}, {18, 0, -20}};
    nav::NavProbe probe{&map.world(), {}, {}};
    graph = nav::nav_build_graph(probe, spawns);
  }
  void add_wall(glm::vec3 lo, glm::vec3 hi) {
    map.box(lo, hi);
    walls.emplace_back(lo, hi);
  }
  bool inside_wall(glm::vec3 p) const {
    for (const auto& [lo, hi] : walls)
      if (p.x > lo.x && p.x < hi.x && p.z > lo.z && p.z < hi.z) return true;
    return false;
  }
};

TEST(RouteFollowing, WalksAroundACornerToItsDestination) {
  Corridor c;
  ASSERT_FALSE(c.graph.nodes.empty());
  Walker w;
  w.bot.behaviour = Behaviour::Hunt;
  w.bot.destination = glm::vec3(18, 0, -20);
  w.bot.spawn_pos = w.feet;
  bool arrived = false;
  for (int i = 0; i < 30 * 30 && !arrived; ++i) {
    w.frame(c.map.world(), &c.graph);
    ASSERT_FALSE(c.inside_wall(w.feet)) << w.feet.x << "," << w.feet.z;
    arrived = !w.bot.destination;
  }
  EXPECT_TRUE(arrived);
  EXPECT_LT(glm::distance(w.feet, glm::vec3(18, 0, -20)), 1.6f);
}

TEST(RouteFollowing, APinnedBotBacksOffThenGivesUpItsNodeThenItsDestination) {
  Corridor c;
  Walker w;
  w.bot.behaviour = Behaviour::Hunt;
  w.bot.destination = glm::vec3(18, 0, -20);
  w.bot.spawn_pos = w.feet;
  w.bot.spawn_pos_at = w.now;
  const float start = w.now;
  float backoff_at = -1, trouble_at = -1, gave_up_at = -1;
  for (int i = 0; i < 30 * 10 && gave_up_at < 0; ++i) {
    w.frame(c.map.world(), &c.graph, true);
    if (backoff_at < 0 && w.bot.backoff) backoff_at = w.now - start;
    if (trouble_at < 0 && w.bot.nav_trouble_key) trouble_at = w.now - start;
    if (gave_up_at < 0 && !w.bot.destination) gave_up_at = w.now - start;
  }
  EXPECT_GT(backoff_at, 1.0f);
  EXPECT_LT(backoff_at, 1.3f);
  EXPECT_GT(trouble_at, 3.0f);
  EXPECT_LT(trouble_at, 3.5f);
  EXPECT_GT(gave_up_at, 6.0f);
  EXPECT_LT(gave_up_at, 6.7f);
  EXPECT_EQ(w.bot.stuck_count, 0);
}

TEST(RouteFollowing, ArrivalNeedsToBeCloseInHeightToo) {
  struct Case {
    glm::vec3 dest;
    bool arrived;
  } cases[] = {{{0.9f, 1.4f, 0}, true}, {{0.9f, 1.6f, 0}, false}, {{1.1f, 0, 0}, false}};
  testing::nav::BoxMap map;
  map.box({-5, -1, -5}, {5, 0, 5});
  for (const auto& k : cases) {
    Walker w;
    w.bot.destination = k.dest;
    w.frame(map.world(), nullptr, true);
    EXPECT_EQ(!w.bot.destination, k.arrived) << k.dest.x << " " << k.dest.y;
  }
}

// ---- behaviour choice ----

ThreatMemory seen_enemy(glm::vec3 pos, float now) {
  ThreatMemory t;
  t.pos = pos;
  t.known_at = now;
  t.seen_at = now;
  t.visible = true;
  t.spotted = 1;
  t.spotted_at = now;
  return t;
}

TEST(BehaviourChoice, SituationsChooseTheirBehaviour) {
  testing::nav::BoxMap map;
  map.box({-50, -1, -50}, {50, 0, 50});
  auto rifle = std::make_shared<weapons::WeaponStats>();
  rifle->name = "m16_mp";
  rifle->clip_size = 30;
  struct Case {
    const char* name;
    float health;
    bool threat;
    bool lead;
    std::uint32_t clip;
    std::vector<Behaviour> allowed;
  } cases[] = {
      {"nothing known", 100, false, false, 30, {Behaviour::Hunt}},
      {"low health alone", 30, false, false, 30, {Behaviour::Hold}},
      {"enemy in sight", 100, true, false, 30, {Behaviour::Engage}},
      {"enemy in sight, empty gun (no cover here)", 100, true, false, 0, {Behaviour::Engage, Behaviour::Cover}},
      {"a recent lead", 100, false, true, 30, {Behaviour::Investigate, Behaviour::Flank, Behaviour::Hold}},
  };
  for (const Case& k : cases) {
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
      Walker w;
      w.rng = BotRng(seed);
      w.weapon.stats = rifle;
      w.weapon.clip = k.clip;
      w.now = 20.0f;
      if (k.threat) w.bot.threats[eng::Entity{5, 0}] = seen_enemy({0, 0, -15}, w.now);
      if (k.lead) {
        ThreatMemory t = seen_enemy({0, 0, -25}, w.now - 2.0f);
        t.visible = false;
        t.spotted = 0;
        t.seen_at = w.now - 2.0f;
        w.bot.threats[eng::Entity{6, 0}] = t;
      }
      BotView v = w.view_of(map.world(), nullptr);
      v.health = k.health;
      bot_choose_behaviour(w.bot, v, w.rng);
      EXPECT_NE(std::find(k.allowed.begin(), k.allowed.end(), w.bot.behaviour), k.allowed.end())
          << k.name << " chose " << behaviour_name(w.bot.behaviour);
      if (w.bot.behaviour == Behaviour::Engage) {
        EXPECT_EQ(w.bot.engagement, Engagement::Engaged);
        EXPECT_EQ(w.bot.target, (eng::Entity{5, 0}));
      }
    }
  }
}

TEST(BehaviourChoice, EmptyMagazineShiftsEngageTowardsCover) {
  testing::nav::BoxMap map;
  map.box({-50, -1, -50}, {50, 0, 50});
  auto rifle = std::make_shared<weapons::WeaponStats>();
  rifle->clip_size = 30;
  auto scores = [&](std::uint32_t clip) {
    Walker w;
    w.weapon.stats = rifle;
    w.weapon.clip = clip;
    w.now = 20.0f;
    w.bot.threats[eng::Entity{5, 0}] = seen_enemy({0, 0, -15}, w.now);
    BotView v = w.view_of(map.world(), nullptr);
    std::map<Behaviour, float> out;
    for (const Candidate& c : behaviour_candidates(w.bot, v, w.rng, nullptr))
      out[c.behaviour] = c.score / motive_factor(w.bot.motive, c.behaviour);
    return out;
  };
  auto full = scores(30), empty = scores(0);
  EXPECT_NEAR(full[Behaviour::Engage] - empty[Behaviour::Engage], 2.0f, 1e-4f);
  EXPECT_NEAR(empty[Behaviour::Cover] - full[Behaviour::Cover], 1.6f, 1e-4f);
}

TEST(BehaviourChoice, FarHeardLeadsWeighLess) {
  testing::nav::BoxMap map;
  map.box({-80, -1, -80}, {80, 0, 80});
  auto investigate = [&](ThreatSource src) {
    Walker w;
    w.now = 20.0f;
    ThreatMemory t;
    t.pos = {0, 0, -60};
    t.known_at = 19.0f;
    t.seen_at = 15.0f;
    t.source = src;
    w.bot.threats[eng::Entity{6, 0}] = t;
    BotView v = w.view_of(map.world(), nullptr);
    for (const Candidate& c : behaviour_candidates(w.bot, v, w.rng, nullptr))
      if (c.behaviour == Behaviour::Investigate) return c.score;
    return -1.0f;
  };
  EXPECT_NEAR(investigate(ThreatSource::Heard) / investigate(ThreatSource::Seen), 0.6f, 1e-4f);
}


// ---- free look: open look, sweeps, peeks and prefire ---------------------------

TEST(FreeLook, WhereABotWithNothingToAimAtLooks) {
  struct Case {
    const char* what;
    std::vector<std::pair<glm::vec3, glm::vec3>> walls;
    std::optional<glm::vec3> destination;
    const char* source;
  };
  const std::vector<Case> cases = {
      {"standing facing a wall 3 m away", {{{-5, 0, -3.2f}, {5, 3, -3}}}, {}, "open"},
      {"standing facing open ground", {}, {}, "none"},
      {"walking in the open", {}, glm::vec3(0, 0, -8), "glance"},
      {"walking in a closed room", {{{-4, 0, -4}, {4, 3, -3.8f}}, {{-4, 0, 3.8f}, {4, 3, 4}}, {{-4, 0, -4}, {-3.8f, 3, 4}},
        {{3.8f, 0, -4}, {4, 3, 4}}}, glm::vec3(0, 0, -3), "steer"},
  };
  for (const Case& c : cases) {
    testing::nav::BoxMap map;
    map.box({-60, -1, -60}, {60, 0, 60});
    for (const auto& [lo, hi] : c.walls) map.box(lo, hi);
    Walker w;
    w.bot.destination = c.destination;
    w.bot.spawn_pos = w.feet;
    w.bot.spawn_pos_at = w.now;
    const BotCommand cmd = w.frame(map.world(), nullptr, true);
    EXPECT_STREQ(w.bot.look_source, c.source) << c.what;
    if (std::string_view(c.source) == "open") {
      // The most open way is back along +z (the first of the eight directions).
      EXPECT_NEAR(std::abs(cmd.yaw), 3.14159265f, 1e-4f) << c.what;
    }
    if (std::string_view(c.source) == "glance") {
      EXPECT_GT(glm::distance(w.bot.glance_point, w.feet + glm::vec3(0, 1.524f, 0)), 10.16f) << c.what;
    }
  }
}

TEST(FreeLook, AHoldingBotPeeksRoundItsCornerAndBack) {
  testing::nav::BoxMap map;
  map.box({-20, -1, -20}, {20, 0, 20});
  map.box({-1, 0, -2.2f}, {1, 3, -2});  // a short wall between the bot and the enemy
  Walker w;
  w.bot.behaviour = Behaviour::Hold;
  w.weapon.clip = 10;
  ThreatMemory t;
  t.pos = {0, 0, -8};
  t.known_at = w.now - 1.0f;
  t.spotted = 1;
  w.bot.threats[eng::Entity{7, 0}] = t;
  w.bot.look_target = eng::Entity{7, 0};
  w.bot.spawn_pos = w.feet;
  w.bot.spawn_pos_at = w.now;
  BotCommand cmd = w.frame(map.world(), nullptr, true);
  ASSERT_EQ(w.bot.peek_state, 0);
  EXPECT_TRUE(cmd.ads);
  const float side = w.bot.peek_dir;
  EXPECT_EQ(std::abs(side), 1.0f);
  EXPECT_EQ(cmd.move_axes.y, side);
  // Out for 0.3 to 0.6 s, then back the other way, then idle.
  bool back = false, idle = false;
  for (int i = 0; i < 60 && !idle; ++i) {
    const std::uint8_t before = w.bot.peek_state;
    cmd = w.frame(map.world(), nullptr, true);
    if (before == 1) {
      back = true;
      EXPECT_EQ(cmd.move_axes.y, -side);
      EXPECT_TRUE(cmd.ads);
    }
    idle = back && w.bot.peek_state == 2;
  }
  EXPECT_TRUE(back && idle);
}

TEST(FreeLook, APrefireBurstAtTheCornerOncePerSighting) {
  testing::nav::BoxMap map;
  map.box({-40, -1, -40}, {40, 0, 40});
  Walker w;
  w.bot.behaviour = Behaviour::Hold;
  w.bot.skill = 0.8f;
  w.bot.persona = Persona{};
  w.bot.persona->prefire_rate = 1.0f;
  w.weapon.clip = 10;
  const eng::Entity enemy{7, 0};
  ThreatMemory t;
  t.pos = {0, 0, -12};
  t.known_at = w.now - 0.5f;
  t.seen_at = w.now - 0.5f;
  t.spotted = 1;
  t.source = ThreatSource::Seen;
  w.bot.threats[enemy] = t;
  w.bot.look_target = enemy;
  // The decision is made for this sighting: yes.
  w.bot.prefire = 1;
  w.bot.prefire_for = enemy;
  w.bot.prefire_key = t.seen_at;
  w.bot.preaim_target = enemy;
  w.bot.spawn_pos = w.feet;
  w.bot.spawn_pos_at = w.now;
  const glm::vec3 eye = w.feet + glm::vec3(0, 1.524f, 0);
  const glm::vec3 point = t.pos + glm::vec3(0, 1.524f, 0);
  w.view = {std::atan2(-(point.x - eye.x), -(point.z - eye.z)), 0.0f};
  BotCommand cmd = w.frame(map.world(), nullptr, true);
  EXPECT_TRUE(cmd.fire);
  EXPECT_STREQ(w.bot.look_source, "prefire");
  EXPECT_EQ(w.bot.prefire, 0);  // spent for this sighting
  int firing = 0;
  for (int i = 0; i < 30 * 4; ++i) {
    w.bot.threats[enemy].known_at = w.now - 0.5f;
    cmd = w.frame(map.world(), nullptr, true);
    firing += cmd.fire ? 1 : 0;
  }
  EXPECT_LE(firing, 15);  // the first burst only: at most 0.5 s of frames
}

// The alarm look: a far reaction looks 15.24 m towards the noise at eye
// height; a near one at the head when it is in sight, and at the route's
// corner towards it (never through the wall) when it is not.
TEST(FreeLookRules, TheAlarmLooksAtTheNoiseTheHeadOrTheRoutesCorner) {
  enum Where { Open, BehindTheCorridorsBend };
  struct Case {
    const char* what;
    Where where;
    bool far;
    LookMode mode;
  };
  const Case cases[] = {
      {"far, in the open", Open, true, LookMode::Look},
      {"near, in sight", Open, false, LookMode::Aim},
      {"near, behind the corridor's bend", BehindTheCorridorsBend, false, LookMode::Aim},
  };
  for (const Case& c : cases) {
    testing::nav::BoxMap open;
    open.box({-40, -1, -40}, {40, 0, 40});
    Corridor corridor;
    const bool bend = c.where == BehindTheCorridorsBend;
    const eng::physics::CollisionWorld& physics = bend ? corridor.map.world() : open.world();
    const nav::NavGraph* graph = bend ? &corridor.graph : nullptr;
    const glm::vec3 enemy = bend ? glm::vec3(18, 0, -20) : glm::vec3(0, 0, -10);
    Walker w;
    ThreatMemory t;
    t.pos = enemy;
    t.known_at = w.now;
    w.bot.threats[eng::Entity{7, 0}] = t;
    w.bot.reaction = Reaction{ReactionKind::Noticed, {}, eng::Entity{7, 0}, w.now - 0.1f, w.now + 2.0f, 0.0f, c.far};
    w.bot.spawn_pos = w.feet;
    w.bot.spawn_pos_at = w.now;
    const BotCommand cmd = w.frame(physics, graph, true);
    EXPECT_STREQ(w.bot.look_source, "alarm") << c.what;
    EXPECT_EQ(cmd.look_mode, c.mode) << c.what;
    const glm::vec3 eye(0, 1.524f, 0), point = w.bot.reaction.point;
    switch (c.where) {
      case Open:
        if (c.far) {
          EXPECT_NEAR(glm::distance(point, eye + glm::vec3(0, 0, -15.24f)), 0.0f, 1e-3f) << c.what;
        } else {
          EXPECT_NEAR(glm::distance(point, enemy + glm::vec3(0, 1.524f, 0)), 0.0f, 1e-3f) << c.what;
        }
        break;
      case BehindTheCorridorsBend: {
        bool on_node = false;
        for (const nav::NavNode& n : corridor.graph.nodes)
          on_node = on_node || glm::distance(point, n.pos + glm::vec3(0, 1.524f, 0)) < 1e-3f;
        EXPECT_TRUE(on_node) << c.what;
        EXPECT_FALSE(corridor.inside_wall(point)) << c.what;
        EXPECT_GT(glm::distance(point, eye), 7.62f) << c.what;
        break;
      }
    }
  }
}

// The hold's watch period: a persona's clamp(angle_hold_p50 e^(0.4 z), 0.5, 10),
// U(2, 6) without a persona.
TEST(FreeLookRules, AHoldingBotHoldsEachAngleForItsPersonasTime) {
  struct Case {
    const char* what;
    std::optional<float> angle_hold_p50;
    float lo, hi;
  };
  const Case cases[] = {
      {"a persona holding angles briefly: the 0.5 s floor", 0.01f, 0.5f, 0.5f},
      {"a persona holding angles long: the 10 s ceiling", 1000.0f, 10.0f, 10.0f},
      {"no persona", std::nullopt, 2.0f, 6.0f},
  };
  for (const Case& c : cases) {
    testing::nav::BoxMap map;
    map.box({-40, -1, -40}, {40, 0, 40});
    Walker w;
    w.bot.behaviour = Behaviour::Hold;
    if (c.angle_hold_p50) {
      w.bot.persona = Persona{};
      w.bot.persona->angle_hold_p50 = *c.angle_hold_p50;
    }
    w.bot.hold_plan = HoldPlan{std::nullopt, {{0, 0, -10}, {10, 0, 0}}, 0, 0.0f, false, 0};
    w.bot.spawn_pos = w.feet;
    w.bot.spawn_pos_at = w.now;
    const float at = w.now;
    w.frame(map.world(), nullptr, true);
    EXPECT_STREQ(w.bot.look_source, "hold") << c.what;
    const float period = w.bot.hold_plan->watch_until - at;
    EXPECT_GE(period, c.lo - 1e-4f) << c.what;
    EXPECT_LE(period, c.hi + 1e-4f) << c.what;
  }
}

// Pre-aim waits while a Cover bot is still running to its cover.
TEST(FreeLookRules, NoPreAimWhileRunningToCover) {
  struct Case {
    const char* what;
    Behaviour behaviour;
    bool preaims;
  };
  const Case cases[] = {
      {"investigating", Behaviour::Investigate, true},
      {"running to its cover", Behaviour::Cover, false},
  };
  for (const Case& c : cases) {
    testing::nav::BoxMap map;
    map.box({-40, -1, -40}, {40, 0, 40});
    Walker w;
    w.bot.behaviour = c.behaviour;
    w.bot.skill = 1.0f;
    w.bot.destination = glm::vec3(0, 0, -20);
    ThreatMemory t;
    t.pos = {10, 0, -10};
    t.known_at = w.now - 0.5f;
    t.spotted = 1;
    w.bot.threats[eng::Entity{7, 0}] = t;
    w.bot.look_target = eng::Entity{7, 0};
    w.bot.spawn_pos = w.feet;
    w.bot.spawn_pos_at = w.now;
    w.frame(map.world(), nullptr, true);
    EXPECT_EQ(std::string_view(w.bot.look_source) == "preaim", c.preaims) << c.what << ": " << w.bot.look_source;
  }
}

// A bot on a hand-made route: two nodes and a link.
struct HandRoute {
  nav::NavGraph graph;
  HandRoute(glm::vec3 a, glm::vec3 b, bool mantle, bool crouch_only = false) {
    graph.nodes.resize(2);
    graph.nodes[0].pos = a;
    graph.nodes[1].pos = b;
    graph.nodes[1].crouch_only = crouch_only;
    graph.nodes[0].links.push_back({1, glm::distance(a, b), false, mantle});
  }
  void put_on(Walker& w) const {
    w.bot.route = {0, 1};
    w.bot.route_cursor = 0;
    w.bot.replan_at = w.now + 100.0f;
    w.bot.next_shortcut_at = w.now + 100.0f;
    w.bot.destination = graph.nodes[1].pos + glm::vec3(0, 0, -10);
    w.bot.spawn_pos = w.feet;
    w.bot.spawn_pos_at = w.now;
  }
};

// The mantle look comes last: at the ledge's node level with the eye,
// standing even on a crouch-only node, not sprinting, with no motion turn.
TEST(FreeLookRules, TheMantleLookIsLastAndLevel) {
  testing::nav::BoxMap map;
  map.box({-40, -1, -40}, {40, 0, 40});
  HandRoute route({0, 0, 0}, {1.5f, 1.0f, 0}, true, true);
  Walker w;
  route.put_on(w);
  const BotCommand cmd = w.frame(map.world(), &route.graph, true);
  EXPECT_STREQ(w.bot.look_source, "mantle");
  EXPECT_EQ(cmd.look_mode, LookMode::Look);
  EXPECT_NEAR(cmd.yaw, -3.14159265f / 2, 1e-4f);
  EXPECT_EQ(cmd.pitch, 0.0f);
  EXPECT_EQ(cmd.stance, 0);
  EXPECT_FALSE(cmd.sprint);
  EXPECT_FALSE(cmd.turn_rate);
}

// A motion-idle bot (its clip barely moves, the pawn stands) facing a wall
// turns to the open look; one with open ground ahead keeps its view.
TEST(FreeLookRules, TheOpenLookTurnsAMotionIdleBot) {
  drelk::demo::PlayerTrack still;
  still.name = "p";
  for (int i = 0; i < 23; ++i) still.samples.push_back({float(i) / 20.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  const std::vector<std::vector<drelk::demo::PlayerTrack>> demos = {{still}};
  const MotionDatabase db = motion_database_from_tracks(demos);
  ASSERT_FALSE(db.clips.empty());
  struct Case {
    const char* what;
    bool wall;
    const char* source;
  };
  for (const Case& c : {Case{"facing a wall 3 m away", true, "open"}, Case{"facing open ground", false, "motion-idle"}}) {
    testing::nav::BoxMap map;
    map.box({-60, -1, -60}, {60, 0, 60});
    if (c.wall) map.box({-5, 0, -3.2f}, {5, 3, -3});
    HandRoute route({8, 0, 0}, {16, 0, 0}, false);
    Walker w;
    w.team.motion = &db;
    route.put_on(w);
    w.frame(map.world(), &route.graph, true);
    EXPECT_STREQ(w.bot.look_source, c.source) << c.what;
  }
}

}  // namespace
}  // namespace bots

namespace bots {
namespace {

// Which domination flags a bot moves to: one not its team's (or contested,
// or being taken from its owner), not one it stands in, under 20.32 m away,
// its task's flag only when it has one; the nearest of them.
// The stance a fight opens with: the crouch chance (far fights only unless
// any range is set) and the drop-shot chance of the movement style, else
// the temperament's chance, near fights only.
TEST(FightRules, TheStanceOfAFightFollowsTheStylesChances) {
  testing::nav::BoxMap map;
  map.box({-60, -1, -60}, {60, 0, 60});
  auto rifle = std::make_shared<weapons::WeaponStats>();
  rifle->name = "m16_mp";
  rifle->clip_size = 30;
  struct Case {
    const char* name;
    float range;  // metres
    float crouch;
    bool any_range;
    std::optional<float> dropshot;
    float crouch_lo, crouch_hi, prone_lo, prone_hi;  // shares over the seeds
  } cases[] = {
      {"far, the default crouch chance", 25.0f, 0.35f, false, std::nullopt, 0.25f, 0.45f, 0.0f, 0.0f},
      {"far, never crouching", 25.0f, 0.0f, false, std::nullopt, 0.0f, 0.0f, 0.0f, 0.0f},
      {"near, the crouch chance is for far fights", 10.0f, 1.0f, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {"near, crouching at any range", 10.0f, 1.0f, true, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f},
      {"near, an even drop shot", 10.0f, 0.0f, false, 0.5f, 0.0f, 0.0f, 0.4f, 0.6f},
      {"near, always dropping", 10.0f, 0.0f, false, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
      {"near, from temperament", 10.0f, 0.0f, false, std::nullopt, 0.0f, 0.0f, 0.01f, 0.3f},
      {"far, no drop shot", 25.0f, 0.0f, false, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& k : cases) {
    int fights = 0, crouched = 0, prone = 0;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
      Walker w;
      w.rng = BotRng(seed);
      w.weapon.stats = rifle;
      w.weapon.clip = 30;
      w.now = 20.0f;
      w.bot.move_style.crouch = k.crouch;
      w.bot.move_style.crouch_any_range = k.any_range;
      w.bot.move_style.dropshot = k.dropshot;
      w.bot.threats[eng::Entity{5, 0}] = seen_enemy({0, 0, -k.range}, w.now);
      bot_choose_behaviour(w.bot, w.view_of(map.world(), nullptr), w.rng);
      if (w.bot.behaviour != Behaviour::Engage) continue;
      ++fights;
      crouched += w.bot.fight_crouch;
      prone += w.bot.fight_prone;
    }
    ASSERT_GT(fights, 100) << k.name;
    const float c = float(crouched) / fights, p = float(prone) / fights;
    EXPECT_GE(c, k.crouch_lo) << k.name;
    EXPECT_LE(c, k.crouch_hi) << k.name;
    EXPECT_GE(p, k.prone_lo) << k.name;
    EXPECT_LE(p, k.prone_hi) << k.name;
  }
}

TEST(FightRules, TheFlagsWorthMovingTo) {
  const auto flag = [](glm::vec3 at, std::uint8_t owner) {
    match::Flag f;
    f.position = at;
    f.owner = owner;
    return f;
  };
  struct Case {
    const char* what;
    std::vector<match::Flag> flags;
    std::optional<std::size_t> only;
    std::optional<glm::vec3> first, nearest;  // offsets from the feet at the origin
  };
  match::Flag contested = flag({6, 0, 0}, match::kAllies);
  contested.contested = true;
  match::Flag taken = flag({6, 0, 0}, match::kAllies);
  taken.capturing = match::kAxis;
  const Case cases[] = {
      {"a neutral flag", {flag({6, 0, 0}, match::kNone)}, std::nullopt, glm::vec3(6, 0, 0), glm::vec3(6, 0, 0)},
      {"the enemy's flag", {flag({0, 2, -7}, match::kAxis)}, std::nullopt, glm::vec3(0, 0, -7), glm::vec3(0, 0, -7)},
      {"our own flag", {flag({6, 0, 0}, match::kAllies)}, std::nullopt, std::nullopt, std::nullopt},
      {"our flag contested", {contested}, std::nullopt, glm::vec3(6, 0, 0), glm::vec3(6, 0, 0)},
      {"our flag being taken", {taken}, std::nullopt, glm::vec3(6, 0, 0), glm::vec3(6, 0, 0)},
      {"standing in it", {flag({1, 0, 1}, match::kNone)}, std::nullopt, std::nullopt, std::nullopt},
      {"under it, too far below to be in it", {flag({1, 1, 1}, match::kNone)}, std::nullopt, glm::vec3(1, 0, 1),
       glm::vec3(1, 0, 1)},
      {"20.32 m away is too far", {flag({20.32f, 0, 0}, match::kNone)}, std::nullopt, std::nullopt, std::nullopt},
      {"the first and the nearest",
       {flag({15, 0, 0}, match::kNone), flag({0, 0, 5}, match::kAxis)},
       std::nullopt,
       glm::vec3(15, 0, 0),
       glm::vec3(0, 0, 5)},
      {"only the task's flag",
       {flag({15, 0, 0}, match::kNone), flag({0, 0, 5}, match::kAxis)},
       0,
       glm::vec3(15, 0, 0),
       glm::vec3(15, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto first = open_flag_first(c.flags, match::kAllies, c.only, glm::vec3(0));
    const auto nearest = open_flag_nearest(c.flags, match::kAllies, c.only, glm::vec3(0));
    ASSERT_EQ(first.has_value(), c.first.has_value());
    ASSERT_EQ(nearest.has_value(), c.nearest.has_value());
    if (first) {
      EXPECT_LT(glm::length(*first - *c.first), 1e-5f);
    }
    if (nearest) {
      EXPECT_LT(glm::length(*nearest - *c.nearest), 1e-5f);
    }
  }
}

// A fighting bot near a flag worth taking drifts onto it in its view's
// frame (forward or sideways where the direction leans past 0.38) instead of
// strafing; a prone fighter crouches to go there.
TEST(FightRules, AFighterDriftsOntoANearbyFlag) {
  testing::nav::BoxMap map;
  map.box({-50, -1, -50}, {50, 0, 50});
  auto rifle = std::make_shared<weapons::WeaponStats>();
  rifle->name = "m16_mp";
  rifle->clip_size = 30;
  struct Case {
    const char* what;
    glm::vec3 flag;
    glm::vec2 axes;  // forward, right
  };
  const Case cases[] = {
      {"to the right", {8, 0, 0}, {0, 1}},
      {"to the left", {-8, 0, 0}, {0, -1}},
      {"behind", {0, 0, 8}, {-1, 0}},
      {"ahead and right", {6, 0, -6}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Walker w;
    w.weapon.stats = rifle;
    w.weapon.clip = 30;
    w.now = 20.0f;
    w.bot.threats[eng::Entity{5, 0}] = seen_enemy({0, 0, -15}, w.now);
    match::Objectives objectives;
    match::Flag f;
    f.position = c.flag;
    objectives.flags.push_back(f);
    w.team.objectives = &objectives;
    BotView v = w.view_of(map.world(), nullptr);
    bot_choose_behaviour(w.bot, v, w.rng);
    ASSERT_EQ(w.bot.behaviour, Behaviour::Engage);
    const BotCommand cmd = w.frame(map.world(), nullptr, true);
    EXPECT_EQ(cmd.move_axes, c.axes);
    EXPECT_NE(cmd.stance, 2);
  }
}

}  // namespace
}  // namespace bots

namespace bots {
namespace {

// A persona bot in a fight, its gun's class given, facing an enemy in sight
// `range` metres ahead, one step taken with the sights at fraction `ads`.
struct HipFight {
  Walker w;
  testing::nav::BoxMap map;
  HipFight(std::int32_t cls, float range, std::uint8_t hip_fire, float ads, std::uint64_t seed = 3) {
    map.box({-80, -1, -80}, {80, 0, 80});
    auto gun = std::make_shared<weapons::WeaponStats>();
    gun->name = "mp5_mp";
    gun->clip_size = 30;
    gun->weapon_class = cls;
    gun->ads_zoom_fov = 50.0f;
    w.rng = BotRng(seed);
    w.weapon.stats = gun;
    w.weapon.clip = 30;
    w.weapon.ads = ads;
    w.now = 20.0f;
    w.bot.persona = Persona{};
    w.bot.threats[eng::Entity{5, 0}] = seen_enemy({0, 0, -range}, w.now);
    BotView v = w.view_of(map.world(), nullptr);
    bot_choose_behaviour(w.bot, v, w.rng);
    EXPECT_EQ(w.bot.behaviour, Behaviour::Engage);
    if (hip_fire != 2) w.bot.hip_fire = hip_fire;
    w.frame(map.world(), nullptr, true);
  }
};

// The hip-fire decision of a persona bot: drawn once, at the hip only (the
// sights partly up decide for the sights), dropped for good when a rifle's
// target goes beyond 28.77 m, kept by an SMG until 57.54 m.
TEST(AimRules, APersonaBotDecidesHipFireOnceAndDropsItFarOut) {
  struct Case {
    const char* what;
    std::int32_t cls;
    float range;
    std::uint8_t start;  // 2: undecided
    float ads;
    std::optional<std::uint8_t> want;  // none: drawn either way, but drawn
  };
  const Case cases[] = {
      {"an SMG at 8 m draws it", 2, 8.0f, 2, 0.0f, std::nullopt},
      {"with the sights partly up it is the sights", 2, 8.0f, 2, 0.5f, 0},
      {"a rifle's hip fire ends beyond 28.77 m", 0, 30.0f, 1, 0.0f, 0},
      {"an SMG's hip fire holds at 30 m", 2, 30.0f, 1, 0.0f, 1},
      {"and ends beyond 57.54 m", 2, 60.0f, 1, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HipFight f(c.cls, c.range, c.start, c.ads);
    if (c.want) EXPECT_EQ(f.w.bot.hip_fire, *c.want);
    else EXPECT_NE(f.w.bot.hip_fire, 2);
    // Decided once: the next steps keep it.
    const std::uint8_t decided = f.w.bot.hip_fire;
    for (int i = 0; i < 10; ++i) f.w.frame(f.map.world(), nullptr, true);
    EXPECT_EQ(f.w.bot.hip_fire, decided);
  }
  // An SMG at 8 m fights from the hip with 0.64 times the hip bias (1.15
  // for a persona that never aims in fights): about 74 % of engagements.
  int hip = 0;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) hip += HipFight(2, 8.0f, 2, 0.0f, seed).w.bot.hip_fire == 1;
  EXPECT_GT(hip, 120);
  EXPECT_LT(hip, 175);
}


// ---- finishing rules of a free step ----

Persona jumper(float jumps_pm) {
  Persona p;
  p.name = "jumper";
  p.jumps_pm = jumps_pm;
  return p;
}

// Habit jumps: a persona bot's due check jumps only while it moves, stands,
// is on the ground and neither holds nor posts; a bot without persona never
// checks.
TEST(StepFinishingRules, AHabitJumpNeedsAMovingStandingGroundedFreeBot) {
  struct Case {
    const char* what;
    bool persona;
    Behaviour behaviour;
    bool on_ground;
    bool moving;
    bool crouch_node;
    bool jumps;
  };
  const Case cases[] = {
      {"hunting on the run", true, Behaviour::Hunt, true, true, false, true},
      {"investigating on the run", true, Behaviour::Investigate, true, true, false, true},
      {"in the air", true, Behaviour::Hunt, false, true, false, false},
      {"standing still", true, Behaviour::Hunt, true, false, false, false},
      {"crouched on a crouch-only node", true, Behaviour::Hunt, true, true, true, false},
      {"holding", true, Behaviour::Hold, true, true, false, false},
      {"posting", true, Behaviour::Post, true, true, false, false},
      {"without a persona", false, Behaviour::Hunt, true, true, false, false},
  };
  testing::nav::BoxMap map;
  map.box({-40, -1, -40}, {40, 0, 40});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Walker w;
    if (c.persona) w.bot.persona = jumper(30.0f);
    w.bot.behaviour = c.behaviour;
    w.mover.on_ground = c.on_ground;
    HandRoute route({0, 0, -3}, {0, 0, -6}, false, c.crouch_node);
    if (c.moving) route.put_on(w);
    // Node 0 is where the route starts: walk to node 1 from it.
    w.bot.route_cursor = 1;
    const float at = w.now;
    const BotCommand cmd = w.frame(map.world(), &route.graph, true);
    EXPECT_EQ(cmd.jump, c.jumps);
    EXPECT_EQ(std::string_view(w.bot.move_source) == "habit", c.jumps) << w.bot.move_source;
    if (c.persona) EXPECT_GT(w.bot.next_habit_at, at);
    else EXPECT_EQ(w.bot.next_habit_at, 0.0f);
  }
}

// The checks are a Poisson process at 0.8 x the jumps a minute, and a
// persona that never jumps is still checked, at most about 11052 s apart.
TEST(StepFinishingRules, HabitChecksAreSpacedAsAPoissonProcess) {
  testing::nav::BoxMap map;
  map.box({-40, -1, -40}, {40, 0, 40});
  struct Case {
    float jumps_pm;
    float mean_lo, mean_hi, max;
  };
  for (const Case& c : {Case{75.0f, 0.85f, 1.15f, 11.0f}, Case{0.0f, 1000.0f, 1400.0f, 11053.0f}}) {
    Walker w;
    w.bot.persona = jumper(c.jumps_pm);
    double sum = 0.0;
    constexpr int kChecks = 400;
    for (int i = 0; i < kChecks; ++i) {
      w.bot.next_habit_at = 0.0f;
      const float at = w.now;
      w.frame(map.world(), nullptr, true);
      const float gap = w.bot.next_habit_at - at;
      ASSERT_GT(gap, 0.0f);
      ASSERT_LE(gap, c.max);
      sum += gap;
    }
    EXPECT_GT(sum / kChecks, c.mean_lo) << c.jumps_pm;
    EXPECT_LT(sum / kChecks, c.mean_hi) << c.jumps_pm;
  }
}

// While a motion clip drives the bot it sprints as the recorded player did:
// a keen sprinter (0.6 and up) when the clip sprints or it wishes to, a
// reluctant one only when the clip sprints and it wishes to.
TEST(StepFinishingRules, AMotionClipSprintsAsItsPlayerDid) {
  const auto clip_at = [](float speed) {
    drelk::demo::PlayerTrack t;
    t.name = "p";
    for (int i = 0; i < 23; ++i) {
      const float d = speed * float(i) / 20.0f;
      t.samples.push_back({float(i) / 20.0f, d, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    }
    const std::vector<std::vector<drelk::demo::PlayerTrack>> demos = {{t}};
    return motion_database_from_tracks(demos);
  };
  const MotionDatabase fast = clip_at(280.0f), slow = clip_at(120.0f);
  struct Case {
    const char* what;
    float sprinter;
    bool fast;
    bool wish;
    bool sprint;
  };
  const Case cases[] = {
      {"keen, the clip sprints, no wish", 0.7f, true, false, true},
      {"keen, the clip walks, wishing", 0.7f, false, true, true},
      {"keen, the clip walks, no wish", 0.7f, false, false, false},
      {"reluctant, the clip sprints, wishing", 0.3f, true, true, true},
      {"reluctant, the clip sprints, no wish", 0.3f, true, false, false},
      {"reluctant, the clip walks, wishing", 0.3f, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::nav::BoxMap map;
    map.box({-60, -1, -60}, {60, 0, 60});
    HandRoute route({8, 0, 0}, {16, 0, 0}, false);
    Walker w;
    w.team.motion = c.fast ? &fast : &slow;
    route.put_on(w);
    w.view = {-3.14159265f / 2.0f, 0.0f};  // facing the route (+x)
    w.bot.personality.sprinter = c.sprinter;
    w.bot.sprint_wish = c.wish;
    w.bot.sprint_roll_at = w.now + 100.0f;
    const BotCommand cmd = w.frame(map.world(), &route.graph, true);
    ASSERT_STREQ(w.bot.look_source, "motion");
    EXPECT_EQ(w.bot.motion_sprint, c.fast);
    EXPECT_EQ(cmd.sprint, c.sprint);
  }
}


// ---- route following: searches, arrival ----

// The shared search slot as a bot reads it before it searches: another
// bot's fresh job makes it wait a frame; a stale one is taken over; its own
// job for the same goal resumes without a start node (so even off the
// graph); its own job for another goal needs a start node.
TEST(RouteFollowingRules, TheSharedSearchSlotDecidesWhetherTheBotSearches) {
  testing::nav::BoxMap map;
  map.box({-5, -1, -90}, {90, 0, 40});
  // The far corner is cut off, so each search runs over many frames.
  nav::NavGraph g = grid_of(80, 80);
  const glm::vec3 dest(79, 0, -79);
  const std::uint32_t goal = 80 * 80 - 1;
  const std::uint32_t elsewhere = 79 * 80;  // another cut-off corner
  for (nav::NavNode& n : g.nodes)
    std::erase_if(n.links, [&](const nav::NavLink& l) { return l.to == goal || l.to == elsewhere; });
  const std::uint64_t me = eng::Entity{1, 0}.to_bits(), other = eng::Entity{9, 0}.to_bits();
  struct Case {
    const char* what;
    std::uint64_t owner;
    float age;
    std::uint32_t job_goal;
    glm::vec3 feet;
    bool searches;
  };
  const Case cases[] = {
      {"another bot's fresh job", other, 0.5f, goal, {0, 0, 0}, false},
      {"another bot's job begun 1.5 s ago", other, 1.5f, goal, {0, 0, 0}, true},
      {"its own job for the goal, off the graph", me, 0.5f, goal, {0, 0, 20}, true},
      {"its own job for another goal, off the graph", me, 0.5f, elsewhere, {0, 0, 20}, false},
      {"its own job for another goal, on the graph", me, 0.5f, elsewhere, {0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Walker w;
    w.now = 10.0f;
    w.feet = c.feet;
    const auto primed = nav::nav_path_job(w.job, g, c.owner, 0, c.job_goal, w.now - c.age, {});
    ASSERT_EQ(primed.kind, nav::NavJobKind::Pending);
    w.bot.behaviour = Behaviour::Hunt;
    w.bot.destination = dest;
    w.bot.replan_pending = true;
    w.bot.spawn_pos = w.feet;
    w.bot.spawn_pos_at = w.now;
    const float at = w.now;
    w.frame(map.world(), &g, true);
    EXPECT_EQ(w.searches == 1, c.searches);
    if (c.owner == other && !c.searches) {
      EXPECT_FALSE(w.bot.replan_pending);
      EXPECT_EQ(w.bot.replan_at, at);
    }
  }
}

// A search that finds no way clears the destination; an objective bot also
// leaves its objective for 20 s (dropping the blacklist's expired entries),
// other bots keep no blacklist entry.
TEST(RouteFollowingRules, AnUnreachableObjectiveIsLeftFor20Seconds) {
  testing::nav::BoxMap map;
  map.box({-5, -1, -30}, {30, 0, 5});
  // Two islands: the bot's node and, 20 m off, the goal's node.
  nav::NavGraph g;
  g.nodes.resize(2);
  g.nodes[0].pos = {0, 0, 0};
  g.nodes[1].pos = {20, 0, -20};
  for (std::uint32_t i = 0; i < 2; ++i) g.cells[nav::nav_cell_of(g.nodes[i].pos)].push_back(i);
  ObjectiveTask task;
  task.kind = ObjectiveTask::Kind::Plant;
  task.index = 1;
  ObjectiveTask old_task;
  old_task.kind = ObjectiveTask::Kind::Hq;
  struct Case {
    const char* what;
    Behaviour behaviour;
    bool has_task;
    bool blacklisted;
  };
  const Case cases[] = {
      {"an objective bot with its task", Behaviour::Objective, true, true},
      {"an objective bot without a task", Behaviour::Objective, false, false},
      {"a hunting bot with a task", Behaviour::Hunt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Walker w;
    w.now = 30.0f;
    w.bot.behaviour = c.behaviour;
    if (c.has_task) w.bot.objective_task = task;
    w.bot.objective_blacklist = {{old_task, 29.0f}, {old_task, 40.0f}};  // one expired, one not
    w.bot.destination = g.nodes[1].pos;
    w.bot.spawn_pos = w.feet;
    w.bot.spawn_pos_at = w.now;
    w.bot.next_think_at = 99.0f;
    w.frame(map.world(), &g, true);
    EXPECT_FALSE(w.bot.destination);
    EXPECT_EQ(w.bot.next_think_at, 30.0f);
    if (c.blacklisted) {
      ASSERT_EQ(w.bot.objective_blacklist.size(), 2u);
      EXPECT_EQ(w.bot.objective_blacklist[0].second, 40.0f);
      EXPECT_EQ(w.bot.objective_blacklist[1].first.kind, ObjectiveTask::Kind::Plant);
      EXPECT_EQ(w.bot.objective_blacklist[1].second, 50.0f);
    } else {
      EXPECT_EQ(w.bot.objective_blacklist.size(), 2u);
    }
  }
}

// The hold time after arriving: 1.5 + 2.5 u + 4 x patience without a
// persona; with one, the persona's hold time (0.8 to 12 s around its hold
// median, or a camper's 8 s and more).
TEST(RouteFollowingRules, ArrivalHoldsForThePersonasHoldTime) {
  testing::nav::BoxMap map;
  map.box({-10, -1, -10}, {10, 0, 10});
  struct Case {
    const char* what;
    std::optional<std::pair<float, float>> persona;  // camp share, hold median
    float lo, hi;          // every hold within
    float share_at_least;  // of holds at or above `at_least`
    float at_least;
    float share_lo, share_hi;
  };
  const Case cases[] = {
      {"no persona, patience 0.5", std::nullopt, 3.5f, 6.0f, 0.0f, 0.0f, 1.0f, 1.0f},
      {"a short holder", std::pair{0.0f, 0.5f}, 0.8f, 12.0f, 0.0f, 0.81f, 0.0f, 0.3f},
      {"a camper", std::pair{0.1f, 1.0f}, 0.8f, 14.0f, 0.0f, 8.0f, 0.45f, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int above = 0;
    constexpr int kRuns = 200;
    for (int seed = 1; seed <= kRuns; ++seed) {
      Walker w;
      w.rng = BotRng(std::uint64_t(seed));
      w.bot.personality.patience = 0.5f;
      if (c.persona) {
        Persona p;
        p.camp_share = c.persona->first;
        p.hold_p50 = c.persona->second;
        w.bot.persona = p;
      }
      w.bot.behaviour = Behaviour::Investigate;
      w.bot.destination = glm::vec3(0.5f, 0, 0);
      const float at = w.now;
      w.frame(map.world(), nullptr, true);
      ASSERT_EQ(w.bot.behaviour, Behaviour::Hold);
      const float hold = w.bot.hold_until - at;
      EXPECT_GE(hold, c.lo - 1e-4f);  // the time is stored as an absolute match time
      EXPECT_LE(hold, c.hi + 1e-4f);
      above += hold >= c.at_least;
    }
    EXPECT_GE(float(above) / kRuns, c.share_lo);
    EXPECT_LE(float(above) / kRuns, c.share_hi);
  }
}

// The watch plan on arrival: lane points 5.08 to 38.1 m away in sight,
// best score first (here the traffic), at most three; made with a tactical
// map whether or not the team has heat yet.
TEST(RouteFollowingRules, ArrivalWatchesTheBestLanePointsInSight) {
  testing::nav::BoxMap map;
  map.box({-60, -1, -60}, {60, 0, 60});
  map.box({-2, 0, 9}, {2, 3, 9.5f});  // hides the point 12 m south
  tactical::TacticalMap tm;
  const auto lane = [&](glm::vec3 p, float traffic) { tm.lane_points.push_back({0, p, traffic}); };
  lane({0, 0, -10}, 0.2f);  // in sight
  lane({20, 0, 0}, 0.9f);   // in sight, best
  lane({0, 0, -3}, 1.0f);   // too near
  lane({0, 0, -40}, 1.0f);  // too far
  lane({0, 0, 12}, 1.0f);   // behind the wall
  lane({-15, 0, 0}, 0.5f);  // in sight
  lane({-25, 0, 0}, 0.1f);  // in sight, fourth
  tactical::TeamIntel intel;
  for (const bool with_intel : {false, true}) {
    SCOPED_TRACE(with_intel ? "with heat" : "without heat");
    Walker w;
    w.team.tactical = &tm;
    if (with_intel) w.team.intel = &intel;
    w.bot.behaviour = Behaviour::Flank;
    w.bot.destination = glm::vec3(0.5f, 0, 0);
    w.frame(map.world(), nullptr, true);
    ASSERT_TRUE(w.bot.hold_plan);
    const std::vector<glm::vec3> want = {{20, 0, 0}, {-15, 0, 0}, {0, 0, -10}};
    EXPECT_EQ(w.bot.hold_plan->watch, want);
    EXPECT_FALSE(w.bot.hold_plan->spot);
  }
}

}  // namespace
}  // namespace bots
