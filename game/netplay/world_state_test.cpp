#include "game/netplay/world_state.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "base/bytes.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/modes/objectives.hpp"
#include "game/netplay/netplay.hpp"
#include "game/player/local_player.hpp"
#include "game/match/match.hpp"

namespace netplay {
namespace {

match::Objectives sample_objectives(eng::Entity carrier) {
  match::Objectives o;
  match::Flag a, b;
  a.label = 'A';
  a.owner = match::kAxis;
  a.capturing = match::kAllies;
  a.progress = 0.5f;
  b.label = 'B';
  b.capturing = match::kNone;
  b.progress = 0.9f;  // nobody captures: sent as 0
  b.contested = true;
  o.flags = {a, b};
  match::BombSite s1, s2;
  s1.label = 'A';
  s1.owner = match::kAxis;
  s2.label = 'B';
  s2.owner = match::kAxis;
  s2.destroyed = true;
  o.sites = {s1, s2};
  o.bomb_state = 1;
  o.planted_site = 1;
  o.detonate_at = 130.0f;
  o.carrier = carrier;
  o.bomb_position = {1, 2, 3};
  o.attacking_team = match::kAllies;
  o.timer_kind = 1;
  o.timer_end = 160.0f;
  o.use_progress = {{carrier, 0.25f, true}};
  o.result_team = match::kAxis;
  o.result_key = "MP_BOMB_DEFUSED";
  o.result_text = "Bomb Defused";
  o.hq_state = 1;
  o.hq_origin = {4, 5, 6};
  o.hq_box_min = {3, 4, 5};
  o.hq_box_max = {5, 6, 7};
  o.hq_owner = match::kAllies;
  o.hq_progress_team = match::kAxis;
  o.hq_progress = 1.5f;  // clamped to a full byte
  o.hq_spare = 1;
  o.hq_offline_at = 90.0f;  // already past: a running timer is sent as 0
  o.overtime = true;
  return o;
}

TEST(WorldState, TheHostsBlockReadsBackField) {
  match::MatchState match;
  match.start_time = 10.0f;
  match.time_limit = 300.0f;
  match.allies_score = 70000;  // capped
  match.axis_score = 12;
  const match::Objectives o = sample_objectives(eng::Entity{7, 1});
  WorldSource s;
  s.match = &match;
  s.objectives = &o;
  s.spawning_closed = {false, true};
  s.uavs = {{0, 99, 95.0f, 125.0f}, {2, 4, 100.0f, 1e9f}};
  s.pings = {{3, -1}, {0x10004, 42}};
  s.now = 100.0f;
  s.pawn_id = [](eng::Entity e) -> std::int16_t { return e.index == 7 ? 4 : -1; };

  const WorldBlock b = decode_world_state(encode_world_state(s));
  ASSERT_FALSE(b.error) << *b.error;
  EXPECT_EQ(b.reached, WorldBlock::kDone);
  EXPECT_FLOAT_EQ(b.time_left, 210.0f);
  EXPECT_EQ(b.allies, 65535);
  EXPECT_EQ(b.axis, 12);
  EXPECT_EQ(b.bits, 1 | 4);
  ASSERT_EQ(b.flags.size(), 2u);
  EXPECT_EQ(b.flags[0], (WorldBlock::FlagRecord{match::kAxis, match::kAllies, 127, false}));
  EXPECT_EQ(b.flags[1], (WorldBlock::FlagRecord{match::kNone, match::kNone, 0, true}));
  EXPECT_EQ(b.sites, (std::vector<std::uint8_t>{2, 3}));
  ASSERT_TRUE(b.bomb);
  EXPECT_EQ(b.bomb->carrier, 4);
  EXPECT_EQ(b.bomb->site, 'B');
  EXPECT_FLOAT_EQ(b.bomb->timer, 30.0f);
  EXPECT_EQ(b.attackers, match::kAllies);
  ASSERT_TRUE(b.clock);
  EXPECT_FLOAT_EQ(b.clock->time, 60.0f);
  EXPECT_TRUE(b.clock->kind);
  ASSERT_EQ(b.users.size(), 1u);
  EXPECT_EQ(b.users[0], (WorldBlock::User{4, 63, true}));
  ASSERT_TRUE(b.round);
  EXPECT_EQ(b.round->key, "MP_BOMB_DEFUSED");
  EXPECT_EQ(b.round->text, "Bomb Defused");
  ASSERT_TRUE(b.hq);
  EXPECT_EQ(b.hq->points[2], glm::vec3(5, 6, 7));
  EXPECT_EQ(b.hq->progress, 255);
  EXPECT_TRUE(b.hq->flag);
  EXPECT_FLOAT_EQ(b.hq->timer, 0.0f);
  ASSERT_EQ(b.uavs.size(), 2u);
  EXPECT_EQ(b.uavs[0], (WorldUav{0, 0, -5.0f, 25.0f}));  // a team UAV carries no pawn
  EXPECT_EQ(b.uavs[1], (WorldUav{2, 4, 0.0f, 10000.0f}));
  EXPECT_EQ(b.pings, (std::vector<PingEntry>{{3, -1}, {4, 42}}));  // ids narrowed to 16 bits
}

TEST(WorldState, NoMatchAndNoObjectivesSendTheEmptyForms) {
  WorldSource s;
  const WorldBlock b = decode_world_state(encode_world_state(s));
  ASSERT_FALSE(b.error);
  EXPECT_FLOAT_EQ(b.time_left, -1.0f);
  EXPECT_FALSE(b.bomb);
  EXPECT_FALSE(b.clock);
  EXPECT_FALSE(b.round);
  EXPECT_FALSE(b.hq);
  EXPECT_EQ(b.attackers, match::kNone);
  match::MatchState endless;  // no time limit
  s.match = &endless;
  EXPECT_FLOAT_EQ(decode_world_state(encode_world_state(s)).time_left, -1.0f);
}

// A block written by hand: time, scores, bits, then what each case adds.
std::vector<std::uint8_t> head(std::initializer_list<std::uint8_t> rest) {
  base::ByteWriter w;
  w.f32(5.0f).u16(1).u16(2).u8(0);
  for (std::uint8_t b : rest) w.u8(b);
  return w.take();
}
TEST(WorldState, BadBlocksStopWithTheirErrorAndKeepWhatCameBefore) {
  auto with = [](std::vector<std::uint8_t> a, std::initializer_list<std::uint8_t> b) {
    a.insert(a.end(), b);
    return a;
  };
  std::vector<std::uint8_t> long_round = head({0, 0, 0, 2, 0, 0, 1, 1, 49});
  long_round.insert(long_round.end(), 49, 'x');
  std::vector<std::uint8_t> many_pings = head({0, 0, 0, 2, 0, 0, 0, 0, 0, 33});
  many_pings.insert(many_pings.end(), 33 * 4, 0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* error;
    WorldBlock::Stage reached;
    std::size_t flags;
  } cases[] = {
      {"clean", with(head({}), {0, 0, 0, 2, 0, 0, 0, 0, 0, 0}), nullptr, WorldBlock::kDone, 0},
      {"nine flags", head({9}), "too many flags", WorldBlock::kBits, 0},
      {"cut in the second flag", head({2, 1, 0, 0, 0, 1, 0}), "truncated game message", WorldBlock::kBits, 1},
      {"a flag's flag byte 2", head({1, 1, 0, 0, 2}), "invalid flag", WorldBlock::kBits, 0},
      {"nine sites", head({0, 9}), "too many sites", WorldBlock::kFlags, 0},
      {"nine users", head({0, 0, 0, 2, 0, 9}), "too many users", WorldBlock::kSites, 0},
      {"a round text of 49 bytes", long_round, "string too long", WorldBlock::kSites, 0},
      {"nine UAVs", head({0, 0, 0, 2, 0, 0, 0, 0, 9}), "too many UAVs", WorldBlock::kObjectives, 0},
      {"33 pings", many_pings, "too many pings", WorldBlock::kUavs, 0},
      {"one byte after the pings", with(with(head({}), {0, 0, 0, 2, 0, 0, 0, 0, 0, 0}), {7}), "trailing game bytes",
       WorldBlock::kUavs, 0},
      {"cut in the scores", {0, 0, 0xA0, 0x40, 1}, "truncated game message", WorldBlock::kNothing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WorldBlock b = decode_world_state(c.bytes);
    if (c.error) {
      ASSERT_TRUE(b.error);
      EXPECT_EQ(*b.error, c.error);
    } else {
      EXPECT_FALSE(b.error);
    }
    EXPECT_EQ(b.reached, c.reached);
    EXPECT_EQ(b.flags.size(), c.flags);
  }
}

TEST(WorldState, TheLengthPrefixMustFitTheExtraBytes) {
  EXPECT_FALSE(world_state_bytes(std::vector<std::uint8_t>{5}));
  EXPECT_FALSE(world_state_bytes(std::vector<std::uint8_t>{3, 0, 1, 2}));
  auto ok = world_state_bytes(std::vector<std::uint8_t>{2, 0, 1, 2, 9, 9});  // the mirror section follows
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->size(), 2u);
}

TEST(WorldState, ProgressBytes) {
  struct Case {
    float f;
    std::uint8_t b;
  } cases[] = {{0.0f, 0}, {-1.0f, 0}, {0.5f, 127}, {1.0f, 255}, {7.0f, 255}, {std::nanf(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(progress_byte(c.f), c.b) << c.f;
}

// A guest world with a match, its objectives and one new snapshot.
struct Guest {
  eng::World world;
  eng::Entity me, puppet;
  Guest() {
    world.insert_resource(eng::Time{});
    match::MatchState m;
    m.start_time = 0.0f;
    m.time_limit = 300.0f;
    world.insert_resource(m);
    match::Objectives o;
    match::Flag a, b;
    a.label = 'A';
    b.label = 'B';
    o.flags = {a, b};
    match::BombSite s1, s2;
    s1.label = 'A';
    s2.label = 'B';
    o.sites = {s1, s2};
    world.insert_resource(o);
    me = world.spawn(combat::Pawn{}, movement::LocalPlayer{});
    puppet = world.spawn(combat::Pawn{}, Puppet{"", 4, true, 0});
    GuestState g;
    g.own_pawn = 9;
    world.insert_resource(std::move(g));
    predict::Prediction p;
    p.latency = 0.0424f;
    world.insert_resource(std::move(p));
  }
  void receive(std::vector<std::uint8_t> block, std::uint32_t tick) {
    std::vector<std::uint8_t> extra;
    extra.push_back(static_cast<std::uint8_t>(block.size() & 0xFF));
    extra.push_back(static_cast<std::uint8_t>(block.size() >> 8));
    extra.insert(extra.end(), block.begin(), block.end());
    extra.push_back(0);  // a mirror section the block does not read
    Snapshot s;
    s.tick = tick;
    s.extra = std::move(extra);
    world.resource_mut<GuestState>().latest = std::move(s);
    world_state_apply(world);
  }
};

TEST(WorldState, AGuestTakesTheHostsRecords) {
  eng::log::Capture log;
  Guest g;
  match::MatchState hm;
  hm.start_time = 40.0f;  // the host's match began 40 s into its clock: 10 s are gone at 50
  hm.time_limit = 300.0f;
  hm.allies_score = 3;
  hm.axis_score = 5;
  match::Objectives ho = sample_objectives(eng::Entity{1, 1});
  ho.flags.push_back(ho.flags[0]);  // a third flag the guest does not have is skipped
  WorldSource s;
  s.match = &hm;
  s.objectives = &ho;
  s.spawning_closed = {true, false};
  s.now = 50.0f;
  s.pawn_id = [](eng::Entity) -> std::int16_t { return 4; };  // the guest's puppet
  s.pings = {{4, 80}, {9, 500}, {11, -1}};
  g.receive(encode_world_state(s), 100);

  const auto& m = g.world.resource<match::MatchState>();
  EXPECT_NEAR(m.start_time, -10.0f, 1e-4f);  // the guest's clock is at 0: 290 s left
  EXPECT_EQ(m.allies_score, 3u);
  EXPECT_EQ(m.axis_score, 5u);
  EXPECT_TRUE(combat::respawn_held(g.world, 0));
  EXPECT_FALSE(combat::respawn_held(g.world, 1));
  // The holds are the guest's match's: a host in the same program keeps its own.
  eng::World other;
  EXPECT_FALSE(combat::respawn_held(other, 0));
  const auto& o = g.world.resource<match::Objectives>();
  EXPECT_TRUE(o.overtime);
  EXPECT_EQ(o.flags[0].owner, match::kAxis);
  EXPECT_NEAR(o.flags[0].progress, 127.0f / 255.0f, 1e-6f);
  EXPECT_TRUE(o.flags[1].contested);
  EXPECT_TRUE(o.sites[1].destroyed);
  EXPECT_EQ(o.sites[1].owner, match::kAxis);
  EXPECT_EQ(o.bomb_state, 1u);
  EXPECT_EQ(o.planted_site, 1);
  EXPECT_EQ(o.carrier, g.puppet);
  EXPECT_NEAR(o.detonate_at, 80.0f, 1e-4f);
  ASSERT_EQ(o.use_progress.size(), 1u);
  EXPECT_EQ(o.use_progress[0].pawn, g.puppet);
  EXPECT_EQ(o.result_team, match::kAxis);
  EXPECT_EQ(o.result_text, "Bomb Defused");
  EXPECT_EQ(o.hq_state, 1u);
  EXPECT_EQ(o.hq_owner, match::kAllies);
  EXPECT_TRUE(log.contains("netplay: objective: flag A now Axis"));
  EXPECT_TRUE(log.contains("netplay: objective: bomb planted B, round over Axis, hq Allies"));
  EXPECT_TRUE(log.contains("netplay: objective: the round went to Axis: Bomb Defused"));
  // The guest's own ping is its own measurement, whatever the host sent.
  EXPECT_EQ(ping_table(g.world), (std::vector<PingEntry>{{4, 80}, {9, 42}, {11, -1}}));
  EXPECT_TRUE(hud_netplay_flag(g.world));
  const PingTable& pings = g.world.resource<PingTable>();
  EXPECT_EQ(hud_netplay_entry(pings, 11), "BOT");
  EXPECT_EQ(hud_netplay_entry(pings, 4), "80");
  EXPECT_EQ(hud_netplay_entry(pings, 5), std::nullopt);
  EXPECT_EQ(hud_netplay_entry(pings, -1), std::nullopt);
  // The scoreboard keys its rows by these ids: the puppet's and the guest's own pawn's.
  EXPECT_EQ(net_pawn_id(g.world, g.puppet), std::optional<std::uint16_t>(4));
  EXPECT_EQ(net_pawn_id(g.world, g.me), std::optional<std::uint16_t>(9));
  EXPECT_EQ(net_pawn_id(g.world, g.world.spawn(combat::Pawn{})), std::nullopt);

  // The same snapshot again does nothing; a start time within 0.25 s stays.
  g.world.resource_mut<match::MatchState>().allies_score = 0;
  g.receive(encode_world_state(s), 100);
  EXPECT_EQ(g.world.resource<match::MatchState>().allies_score, 0u);
  hm.start_time = 40.2f;
  g.receive(encode_world_state(s), 101);
  EXPECT_NEAR(g.world.resource<match::MatchState>().start_time, -10.0f, 1e-4f);
  EXPECT_EQ(g.world.resource<match::MatchState>().allies_score, 3u);

  // A block that fails in its pings keeps what it applied and leaves the
  // ping table alone.
  hm.allies_score = 4;
  s.pings = {{4, 1}};
  std::vector<std::uint8_t> bad = encode_world_state(s);
  bad.push_back(0);
  g.receive(bad, 102);
  EXPECT_TRUE(log.contains("netplay: a bad snapshot state: trailing game bytes"));
  EXPECT_EQ(g.world.resource<match::MatchState>().allies_score, 4u);
  EXPECT_EQ(hud_netplay_entry(g.world.resource<PingTable>(), 4), "80");
  publish_ping_table(g.world, {});
  EXPECT_FALSE(hud_netplay_flag(g.world));
}

// Once the guest's copy of the match is over, the host's match stands still
// until the host restarts it in place; the guest counts each restart once,
// from the host's clock starting again or its scores going back to 0, and
// its copy runs again from there until the host's next end reaches it.
TEST(WorldState, AGuestCountsTheHostsRestartsInPlace) {
  constexpr float kNoLimit = std::numeric_limits<float>::infinity();
  struct Received {
    float now, start;  // the host's clock (the guest's is the same) and its match start
    std::uint32_t allies, axis;
    bool ended = false;  // the host's MatchOver ended the guest's copy just before
  };
  struct Case {
    const char* what;
    bool over;  // the guest's copy of the match is over
    float limit;
    std::vector<Received> received;
    std::uint32_t restarts;
  };
  const Case cases[] = {
      {"over by the score, the host's clock still running", true, 300.0f,
       {{100, 0, 20, 5}, {105, 0, 20, 5}, {110, 0, 20, 5}}, 0},
      {"over by the clock: the time left stays 0", true, 60.0f, {{60, 0, 0, 0}, {65, 0, 0, 0}, {69, 0, 0, 0}}, 0},
      {"restarted: the clock from the start and the scores back to 0", true, 300.0f,
       {{110, 0, 20, 5}, {120, 120, 0, 0}, {121, 120, 0, 0}, {122, 120, 0, 0}}, 1},
      {"restarted after a 0-0 end by the clock", true, 60.0f, {{65, 0, 0, 0}, {70, 70, 0, 0}, {71, 70, 0, 0}}, 1},
      {"restarted without a time limit: the scores back to 0", true, kNoLimit,
       {{110, 0, 20, 5}, {120, 0, 0, 0}, {121, 0, 0, 0}}, 1},
      {"restarted twice", true, 300.0f,
       {{110, 0, 20, 5}, {120, 120, 0, 0}, {200, 120, 9, 0, true}, {210, 210, 0, 0}, {211, 210, 0, 0}}, 2},
      {"restarted, then no end: the restarted match's scores are no restart", true, 300.0f,
       {{110, 0, 20, 5}, {120, 120, 0, 0}, {200, 120, 9, 0}, {210, 120, 3, 0}}, 1},
      {"a running match's start moved is no restart", false, 300.0f, {{120, 120, 0, 0}}, 0},
  };
  for (const Case& c : cases) {
    Guest g;
    auto& m = g.world.resource_mut<match::MatchState>();
    m.time_limit = c.limit;
    m.allies_score = c.received.front().allies;
    m.axis_score = c.received.front().axis;
    if (c.over) m.outcome = match::kAllies;
    g.world.resource_mut<eng::Time>().set_max_delta(eng::from_secs(1000.0));
    std::uint32_t tick = 0;
    float clock = 0.0f;
    for (const Received& r : c.received) {
      eng::Time& time = g.world.resource_mut<eng::Time>();
      time.advance_virtual(eng::from_secs(r.now - clock));
      time.view_virtual();
      clock = r.now;
      if (r.ended) {
        g.world.resource_mut<match::MatchState>().outcome = match::kAllies;
        g.world.resource_mut<match::MatchState>().end_time = r.now;
      }
      match::MatchState hm;
      hm.start_time = r.start;
      hm.time_limit = c.limit;
      hm.allies_score = r.allies;
      hm.axis_score = r.axis;
      if (r.now - r.start >= c.limit) hm.outcome = match::kAllies;
      WorldSource s;
      s.match = &hm;
      s.now = r.now;
      g.receive(encode_world_state(s), ++tick);
    }
    EXPECT_EQ(g.world.resource<GuestState>().restarts, c.restarts) << c.what;
    EXPECT_EQ(g.world.resource<match::MatchState>().outcome == match::kRunning, !c.over || c.restarts > 0) << c.what;
  }
}

// The host's match that will start again in place after its end (no menus
// to go back to) says so to its guests; one that goes back to the lobby,
// or is still running, does not.
TEST(WorldState, TheHostsRestartInPlaceReachesTheGuestsCopy) {
  for (const bool in_place : {true, false}) {
    match::MatchState hm;
    hm.outcome = match::kAllies;
    hm.restarts_in_place = in_place;
    WorldSource s;
    s.match = &hm;
    Guest g;
    g.receive(encode_world_state(s), 1);
    EXPECT_EQ(g.world.resource<match::MatchState>().restarts_in_place, in_place);
  }
}

TEST(WorldState, TheRunningUavsReachTheGuestsRadar) {
  namespace uav = killstreaks::uav;
  // Host, at 0 s: a team's UAV in the air, one that ran out (the radar keeps
  // it), a pawn's own UAV and one of a pawn the guest does not know.
  eng::World host;
  host.insert_resource(eng::Time{});
  const eng::Entity known = host.spawn(combat::Pawn{}, NetIdentity{.id = 4, .name = {}});
  const eng::Entity unknown = host.spawn(combat::Pawn{}, NetIdentity{.id = 77, .name = {}});
  uav::Radar radar;
  radar.sweeps = {{uav::TeamOwner{1}, -5.0f, 25.0f},
                  {uav::TeamOwner{0}, -40.0f, -10.0f},
                  {uav::PawnOwner{known}, -1.0f, 29.0f},
                  {uav::PawnOwner{unknown}, 0.0f, 30.0f}};
  host.insert_resource(radar);
  const WorldSource s = host_world_source(host);
  EXPECT_EQ(s.uavs, (std::vector<WorldUav>{{1, 0, -5.0f, 25.0f}, {2, 4, -1.0f, 29.0f}, {2, 77, 0.0f, 30.0f}}));

  // Guest, at its own 0 s: the team's UAV and the one of its puppet 4.
  Guest g;
  g.world.insert_resource(uav::Radar{{{uav::TeamOwner{0}, 0.0f, 1.0f}}});  // replaced whole
  g.receive(encode_world_state(s), 200);
  EXPECT_EQ(g.world.resource<uav::Radar>().sweeps,
            (std::vector<uav::Sweep>{{uav::TeamOwner{1}, -5.0f, 25.0f}, {uav::PawnOwner{g.puppet}, -1.0f, 29.0f}}));
}

TEST(WorldState, TheHostGathersPingsOnceASecond) {
  eng::World world;
  world.insert_resource(eng::Time{});
  NetStats stats;
  stats.peer_ping[1] = 12345.0f;
  world.insert_resource(stats);
  const eng::Entity host = world.spawn(NetIdentity{1, "Hosty"});
  world.spawn(NetIdentity{2, "Guesty"}, RemotePlayer{1});
  world.spawn(NetIdentity{3, "Late"}, RemotePlayer{2});
  host_ping_gatherer(world);
  EXPECT_EQ(ping_table(world), (std::vector<PingEntry>{{1, 0}, {2, 9999}, {3, 0}}));
  world.resource_mut<NetStats>().peer_ping[2] = 30.0f;
  host_ping_gatherer(world);  // the same second: nothing new
  EXPECT_EQ(hud_netplay_entry(world.resource<PingTable>(), 3), "0");
  EXPECT_EQ(net_pawn_id(world, host), std::optional<std::uint16_t>(1));
}

}  // namespace
}  // namespace netplay
