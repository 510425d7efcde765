#include "game/netplay/relays.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/live_grenade.hpp"
#include "game/grenades/grenades.hpp"
#include "game/movement/local_player.hpp"
#include "game/combat/pawn.hpp"
#include "game/netplay/graph.hpp"
#include "game/netplay/puppet.hpp"
#include "game/netplay/session.hpp"
#include "game/weapons/launch.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/world_events.hpp"

namespace netplay {
namespace {

TEST(Relays, HitLocationsTravelOneToOne) {
  for (std::uint8_t v = 0; v < combat::kHitLocationCount; ++v) {
    const auto loc = static_cast<combat::HitLocation>(v);
    EXPECT_EQ(wire_hit_location(loc), v);
    EXPECT_EQ(hit_location_of_wire(v), loc);
  }
  EXPECT_EQ(hit_location_of_wire(5), combat::HitLocation::Torso);
  EXPECT_EQ(hit_location_of_wire(255), combat::HitLocation::Torso);
}

TEST(Relays, OutcomesReadAsOptionalTeams) {
  EXPECT_EQ(outcome_text(0), "Some(Allies)");
  EXPECT_EQ(outcome_text(1), "Some(Axis)");
  EXPECT_EQ(outcome_text(2), "None");
}

// A stalled frame (a map load) leaves the engine clock behind the real-time
// clock; a grenade goes off by the engine clock on both host and guest.
TEST(Relays, AThrownGrenadesFuseIsTakenOnTheEngineClock) {
  auto clocks = [](eng::World& world) {
    world.insert_resource(eng::Time{});
    world.insert_resource(eng::RealTime{});
    for (int i = 0; i < 4; ++i) world.resource_mut<eng::Time>().advance_virtual(std::chrono::milliseconds(250));
    world.resource_mut<eng::RealTime>().advance(std::chrono::seconds(10));
  };
  {
    eng::World host;
    clocks(host);
    host.insert_resource(OnlineSession{});
    host.add_message<weapons::Launch>();
    host.spawn(eng::Transform::from_xyz(0, 0, 0), combat::LiveGrenade{.explode_at = 1.0f + 3.0f});
    relay_throws_and_launches(host);
    std::optional<float> fuse;
    for (const Outgoing& o : host.resource<OnlineSession>().outbox)
      if (const auto* l = std::get_if<outgoing::Lobby>(&o))
        if (const auto* t = std::get_if<multiplayer::protocol::lobby::Throw>(&l->message)) fuse = t->fuse;
    ASSERT_TRUE(fuse);
    EXPECT_FLOAT_EQ(*fuse, 3.0f);
  }
  {
    eng::World guest;
    clocks(guest);
    guest.insert_resource(grenades::Pending{});
    guest.spawn(Puppet{.id = 5});
    multiplayer::protocol::lobby::Throw t;
    t.thrower = 5;
    t.fuse = 3.0f;
    ASSERT_TRUE(guest_apply_match_message(guest, t, 10.0f));
    const auto& throws = guest.resource<grenades::Pending>().throws;
    ASSERT_EQ(throws.size(), 1u);
    EXPECT_FLOAT_EQ(throws[0].explode_at, 1.0f + 3.0f);
  }
}

// A guest's grenade is thrown by its own grenade system from its input, as
// the host's soldier throws it: the host's word of that throw, coming back,
// throws no second one; every other player's throw the host tells of is
// thrown once; a throw by nobody the guest knows is dropped.
TEST(Relays, AGuestThrowsItsOwnGrenadeOnceAndTheOthersAsTheHostTellsOfThem) {
  struct Case {
    const char* what;
    std::uint16_t thrower;
    std::uint8_t kind;
    std::size_t thrown;
  };
  const Case cases[] = {
      {"the guest's own soldier", 3, 0, 0},
      {"another player", 5, 0, 1},
      {"another player's special grenade", 5, 2, 1},
      {"a kind no grenade is", 5, 9, 0},
      {"nobody the guest knows", 8, 0, 0},
  };
  for (const Case& c : cases) {
    eng::World guest;
    guest.insert_resource(eng::Time{});
    guest.insert_resource(grenades::Pending{});
    GuestState state;
    state.own_pawn = 3;
    guest.insert_resource(std::move(state));
    guest.spawn(combat::Pawn{}, movement::LocalPlayer{});
    guest.spawn(Puppet{.id = 5});
    multiplayer::protocol::lobby::Throw t;
    t.thrower = c.thrower;
    t.kind = c.kind;
    t.fuse = 2.0f;
    ASSERT_TRUE(guest_apply_match_message(guest, t, 10.0f)) << c.what;
    const auto& throws = guest.resource<grenades::Pending>().throws;
    ASSERT_EQ(throws.size(), c.thrown) << c.what;
    if (c.thrown) {
      EXPECT_EQ(throws[0].kind, c.kind) << c.what;
    }
  }
}

TEST(DamageFeedback, HitsAreSummedAndSentAtMostTenTimesASecond) {
  std::map<std::int16_t, DamageAccumulator> sums;
  // Three hits in one frame: one message with the last hit's attacker and place.
  auto out = damage_feedback(sums, {{1, 20, 4, 2}, {1, 30, 5, 2}, {1, 25, 6, 3}}, 10.0f);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].first, 1);
  EXPECT_EQ(out[0].second, (msg::Damaged{6, 75, 3}));
  // A fourth 0.05 s later waits until 0.1 s after the first message.
  EXPECT_TRUE(damage_feedback(sums, {{1, 10, 4, 0}}, 10.05f).empty());
  out = damage_feedback(sums, {}, 10.1f);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].second.amount, 10);
  EXPECT_TRUE(damage_feedback(sums, {}, 10.5f).empty());  // nothing new

  struct Case {
    float amount;
    std::uint8_t sent;
  } cases[] = {{0.4f, 1}, {300.0f, 255}, {1.5f, 2}, {254.6f, 255}};
  for (const Case& c : cases) {
    std::map<std::int16_t, DamageAccumulator> s;
    auto o = damage_feedback(s, {{2, c.amount, -1, 0}}, 0.0f);
    ASSERT_EQ(o.size(), 1u) << c.amount;
    EXPECT_EQ(o[0].second.amount, c.sent) << c.amount;
    EXPECT_EQ(o[0].second.attacker, -1);
  }
  // Nothing for zero or negative amounts.
  std::map<std::int16_t, DamageAccumulator> s;
  EXPECT_TRUE(damage_feedback(s, {{2, 0.0f, 1, 0}, {2, -5.0f, 1, 0}}, 0.0f).empty());
}

TEST(NetGraph, GuestAndHostTexts) {
  NetStats s;
  s.loss = 0.25f;
  s.snap_rate = 39.96f;
  s.interp_ms = 100.4f;
  s.jitter_ms = 3.6f;
  s.predict_err_cm = 1.3f;
  s.eased = 2;
  s.snapped = 1;
  s.cmds_sent = 300;
  s.shots = 5;
  s.hits_shown = 2;
  EXPECT_EQ(graph::guest_graph_text(s),
            "ping --  loss 25.0%  snap 40.0/s\ninterp 100 ms  jitter 4 ms\npredict err 1.3 cm  eased 2  snapped 1  "
            "cmds 300\nshots 5  hits shown 2");
  s.rtt_known = true;
  s.rtt = 0.0424f;
  EXPECT_TRUE(graph::guest_graph_text(s).starts_with("ping 42 ms  loss"));

  NetStats h;
  h.peer_cmd_rate = {{3, 59.6f}, {1, 60.0f}};
  h.peer_ping = {{1, 35.0f}};
  h.peer_loss = {{3, 0.5f}};
  h.peer_shots = {{1, {7, 3}}};
  EXPECT_EQ(graph::host_graph_text(h, {{1, "Guesty"}}),
            "host: 2 friend(s)\nGuesty: ping 35 ms  cmds 60/s  lost 0.0%  shots 7  hits 3\n"
            "?: ping --  cmds 60/s  lost 50.0%  shots 0  hits 0");
}

// The graph logs when a refresh (at most every 0.25 s, on a frame) finds a
// line due: over 60 s that is one line every 5 s whatever the frames' length,
// not one every 5 s plus the lateness of each frame that logged.
TEST(NetGraph, LinesKeepToEveryFiveSecondsWhateverTheFrames) {
  for (const float frame : {0.016f, 0.1f, 0.3f, 0.45f, 0.9f, 2.4f}) {
    SCOPED_TRACE(frame);
    float refresh = 0, due = 0;
    std::vector<float> logged;
    for (int k = 0; k * frame < 59.99f; ++k) {
      const float now = static_cast<float>(k) * frame;
      if (now < refresh) continue;
      refresh = now + 0.25f;
      if (now >= due) {
        due = graph::next_line_due(due, now);
        logged.push_back(now);
      }
    }
    EXPECT_EQ(logged.size(), 12u);  // due at 0, 5, ... 55
    for (std::size_t i = 0; i < logged.size(); ++i) EXPECT_LT(logged[i], 5.0f * static_cast<float>(i) + frame + 0.26f);
  }
  // A stall longer than the period does not bring a burst of lines after it.
  EXPECT_FLOAT_EQ(graph::next_line_due(5.0f, 17.0f), 22.0f);
  EXPECT_FLOAT_EQ(graph::next_line_due(5.0f, 6.5f), 10.0f);
}

TEST(NetGraph, TheSwitchIsOffWhenEmptyOrZero) {
  struct Case {
    const char* value;
    bool on;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
  for (const Case& c : cases) {
    if (c.value)
      setenv("TARNWICK_NETGRAPH", c.value, 1);
    else
      unsetenv("TARNWICK_NETGRAPH");
    EXPECT_EQ(graph::netgraph_enabled(), c.on) << (c.value ? c.value : "unset");
  }
  unsetenv("TARNWICK_NETGRAPH");
}

}  // namespace
}  // namespace netplay
