// A networked match in which one program stalls: a frame of 25 s, of the
// guest's program or of the host's, mid-match or under the loading card.
// The guest counts its host's silence from what arrives, and what its own
// frames could have received: never a stall of its own program, and not
// until its own world has settled; the host sends no snapshots, and the
// guest neither inputs nor its class, while their own worlds settle.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "game/match/records/match_state.hpp"
#include "game/netplay/link_notice.hpp"
#include "game/netplay/net_match_test_support.hpp"
#include "game/netplay/netplay.hpp"
#include "game/settle/settle.hpp"

namespace netplay {
namespace {

using namespace testing_support;
using namespace std::chrono_literals;

constexpr auto kFrame = std::chrono::microseconds(16667);
constexpr auto kStall = 25s;
constexpr int kStallFrames = 25 * 60;

void frame_length(Game& g, eng::Duration d) { g.world().insert_resource(eng::TimeUpdateStrategy::manual_step(d)); }

// Both run a match; the guest has had its host's snapshots.
void running(NetMatch& m) {
  m.host->world().insert_resource(match::MatchState{});
  m.guests[0]->world().insert_resource(match::MatchState{});
  m.frames(60);
  ASSERT_TRUE(m.guests[0]->world().resource<GuestState>().last_arrival);
}

// The guest's program stalls for 25 s in one frame while the host goes on
// sending; the frame after it takes in what came meanwhile and the guest
// plays on, telling of no silence. Under its loading card the same.
TEST(GuestStall, AGuestsOwnStallIsNoSilenceOfItsHost) {
  for (const bool settling : {false, true}) {
    eng::log::Capture log;
    NetMatch m;
    running(m);
    Game& g = *m.guests[0];
    if (settling) g.world().insert_resource(settle::SettleGate{.closed = true});
    // The host's 25 s, delivered to the guest's inbox as they come.
    for (int i = 0; i < kStallFrames; ++i) {
      m.host->app.update();
      m.link.pump();
    }
    frame_length(g, kStall);
    g.app.update();
    frame_length(g, kFrame);
    m.frames(120);
    ASSERT_FALSE(g.world().has_resource<LeftMatch>())
        << (settling ? "under the loading card: " : "mid-match: ") << g.world().resource<LeftMatch>().reason;
    EXPECT_LT(g.world().resource<GuestState>().host_silent_live, 1.0f);
    EXPECT_FALSE(log.contains("netplay: nothing from the host for"));
  }
}

// The host's program stalls for 25 s in one frame under its loading card,
// having sent what it sends while it settles: the guest, playing all
// along, waits for it and plays on once the host's match runs.
TEST(GuestStall, AHostsStallUnderItsLoadingCardIsNoSilence) {
  NetMatch m;
  eng::World& hw = m.host->world();
  hw.insert_resource(settle::SettleGate{.closed = true});
  hw.insert_resource(match::MatchState{});
  m.guests[0]->world().insert_resource(match::MatchState{});
  m.frames(60);
  frame_length(*m.host, kStall);
  m.host->app.update();
  frame_length(*m.host, kFrame);
  Game& g = *m.guests[0];
  for (int i = 0; i < kStallFrames; ++i) {
    g.app.update();
    m.link.pump();
  }
  ASSERT_FALSE(g.world().has_resource<LeftMatch>()) << g.world().resource<LeftMatch>().reason;
  hw.insert_resource(settle::SettleGate{});
  m.frames(60);
  EXPECT_FALSE(g.world().has_resource<LeftMatch>());
  EXPECT_TRUE(g.world().resource<GuestState>().last_arrival) << "no snapshot once the host's match ran";
}

// A guest under its loading card sends nothing: the host neither hears it
// nor spawns its soldier with the class it sent; once the guest's world has
// settled its inputs and class go, and the soldier spawns.
TEST(GuestStall, AGuestSendsNothingUntilItsWorldHasSettled) {
  NetMatch m;
  Game& g = *m.guests[0];
  g.world().insert_resource(settle::SettleGate{.closed = true});
  m.frames(12 * 60);
  const auto& host = m.host->world().resource<HostState>();
  const auto slot = host.inputs.find(1);
  ASSERT_NE(slot, host.inputs.end());
  EXPECT_FALSE(slot->second.has_latest) << "the host heard a guest under its loading card";
  ASSERT_TRUE(m.remote_pawn(1));
  EXPECT_TRUE(m.host->world().has<movement::Dead>(*m.remote_pawn(1))) << "its soldier spawned before the guest was in";
  g.world().insert_resource(settle::SettleGate{});
  m.frames(60);
  EXPECT_TRUE(m.host->world().resource<HostState>().inputs.at(1).has_latest);
}

}  // namespace
}  // namespace netplay
