#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/netplay/guest_class.hpp"
#include "game/netplay/net_match_test_support.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/puppet.hpp"
#include "game/netplay/world_state.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include "base/ascii.hpp"

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/combat/dead.hpp"
#include "game/matchmaking/matchmaking.hpp"
#include "game/combat/match_rules.hpp"
#include "game/loadout/loadout.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/modes/objectives.hpp"
#include "game/match/fill_in.hpp"
#include "game/match/match.hpp"
#include "game/movement/movement.hpp"
#include "game/netplay/chat.hpp"
#include "game/netplay/link_notice.hpp"
#include "game/netplay/message.hpp"
#include "game/netplay/tunables.hpp"
#include "game/tune/store.hpp"
#include "game/bots/chat.hpp"
#include "game/ui/chat/chat.hpp"
#include "game/netplay/loopback.hpp"
#include "game/netplay/mirrors.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/combat/match_rules.hpp"
#include "game/cover/cover.hpp"
#include "multiplayer/transport/timers.hpp"
#include "game/killstreaks/airstrike.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/heli.hpp"
#include "game/killstreaks/sentry.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/state/award.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/player/local_player.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/match/records/objectives.hpp"
#include "game/weapons/stats.hpp"
#include "game/state/phase.hpp"
#include "game/state/state.hpp"

namespace netplay {
namespace {

namespace mp = multiplayer::protocol;
using testing_support::Game;
using testing_support::Heard;
using testing_support::NetMatch;
using testing_support::member;
using testing_support::Seen;
using testing_support::see;

TEST(NetMatch, AGuestJoinsPlaysByPredictionAndFollowsTheHostsCorrections) {
  NetMatch m;
  Game& guest = *m.guests[0];
  m.frames(3);
  ASSERT_TRUE(m.host->world().has_resource<HostState>());
  ASSERT_TRUE(guest.world().has_resource<GuestState>());
  auto remote = m.remote_pawn(1);
  ASSERT_TRUE(remote);

  // The guest walks forward (along -z); the host walks its own player too.
  guest.world().get_mut<movement::MoveInput>(guest.me)->forward = 1.0f;
  m.host->world().get_mut<movement::MoveInput>(m.host->me)->right = 1.0f;
  m.frames(90);

  const auto& gs = guest.world().resource<GuestState>();
  ASSERT_TRUE(gs.own_pawn);
  ASSERT_TRUE(gs.latest);
  EXPECT_GT(guest.world().resource<NetStats>().snap_rate, 30.0f);
  // The guest started 8 m from where the host spawned its pawn: it waited
  // dead there for its class and came into play where the host put it;
  // since then it agrees with the host.
  const auto& pred = guest.world().resource<predict::Prediction>();
  EXPECT_LT(pred.last_error, 0.1f);
  const glm::vec3 host_view = m.host->position(*remote);
  EXPECT_LT(host_view.z, -3.0f);  // the host moved the pawn by the guest's inputs
  EXPECT_NEAR(guest.position(guest.me).x, host_view.x, 0.05f);

  // The host's player is a puppet on the guest and moves by the snapshots.
  auto puppets = NetMatch::puppets(guest);
  ASSERT_EQ(puppets.size(), 1u);
  EXPECT_EQ(puppets[0].second, "Hosty");
  const glm::vec3 seen = guest.position(puppets[0].first);
  const glm::vec3 truth = m.host->position(m.host->me);
  EXPECT_GT(seen.x, 3.0f);
  EXPECT_NEAR(seen.x, truth.x, 0.6f);  // shown a few ticks behind

  // The roster lines name each pawn's kind on each side.
  EXPECT_TRUE(pawn_debug_line(m.host->world(), m.host->me).starts_with("Hosty (me) "));
  EXPECT_TRUE(pawn_debug_line(m.host->world(), *remote).starts_with("Guesty (friend) "));
  EXPECT_TRUE(pawn_debug_line(guest.world(), puppets[0].first).starts_with("Hosty (puppet) "));
  EXPECT_TRUE(pawn_debug_line(guest.world(), puppets[0].first).ends_with(" hp 100 none clip 0 fire false"));
  // The host's line shows the health the pawn has now.
  m.host->world().get_mut<combat::Health>(*remote)->hp = 40.0f;
  EXPECT_NE(pawn_debug_line(m.host->world(), *remote).find(" hp 40 "), std::string::npos)
      << pawn_debug_line(m.host->world(), *remote);

  // The host corrects the guest's pawn: the guest snaps to it.
  const std::uint32_t snaps = pred.snaps;
  m.host->world().get_mut<eng::Transform>(*remote)->translation.x += 4.0f;
  m.frames(20);
  EXPECT_EQ(guest.world().resource<predict::Prediction>().snaps, snaps + 1);
  EXPECT_NEAR(guest.position(guest.me).x, m.host->position(*remote).x, 0.05f);
  EXPECT_EQ(m.link.dropped, 0u);
}

TEST(NetMatch, TheGuestDiesAndRespawnsWhenTheHostSaysSo) {
  NetMatch m;
  Game& guest = *m.guests[0];
  m.frames(20);
  auto remote = m.remote_pawn(1);
  ASSERT_TRUE(remote);
  m.host->world().insert(*remote, movement::Dead{std::nullopt, std::numeric_limits<float>::infinity(), false});
  m.frames(8);
  EXPECT_TRUE(guest.world().has<movement::Dead>(guest.me));
  EXPECT_TRUE(guest.world().has<movement::Frozen>(guest.me));
  // Back at a spawn point 20 m away.
  m.host->world().remove<movement::Dead>(*remote);
  m.host->world().get_mut<eng::Transform>(*remote)->translation = {20, 0, -20};
  m.frames(8);
  EXPECT_FALSE(guest.world().has<movement::Dead>(guest.me));
  EXPECT_FALSE(guest.world().has<movement::Frozen>(guest.me));
  EXPECT_NEAR(guest.position(guest.me).x, 20.0f, 0.05f);
  EXPECT_NEAR(guest.position(guest.me).z, -20.0f, 0.05f);
  EXPECT_TRUE(guest.world().resource<predict::Prediction>().history.size() <= 8u);
  EXPECT_EQ(guest.world().get<NetIdentity>(guest.me)->name, "Guesty");
}

// The host has the guest's pawn in cover a little way off: the guest's own
// soldier takes cover once, closes in on the host's spot with its health as
// the host has it, keeps no prediction history while there, and walks by
// prediction again once the host lets it out.
// What the guest's own pawn is when body animation runs and when the frame ends.
struct BodyView {
  std::vector<std::pair<bool, glm::vec3>> at_bodies, at_end;
};
template <auto BodyView::*Field>
void watch_own_pawn(eng::World& world) {
  std::optional<std::pair<bool, glm::vec3>> seen;
  for (auto [e, tf] : world.query<const eng::Transform>(eng::With<movement::LocalPlayer>{}))
    seen = {world.has<cover::InCover>(e), tf.translation};
  if (seen) (world.resource_mut<BodyView>().*Field).push_back(*seen);
}

TEST(NetMatch, TheGuestsSoldierTakesAndLeavesCoverAsTheHostSays) {
  eng::log::Capture log;
  // The watch on the bodies is added first, so only the system order puts
  // it after the cover state.
  NetMatch m(0, false, [](eng::App& app) {
    app.init_resource<BodyView>();
    app.add_systems(eng::Update, watch_own_pawn<&BodyView::at_bodies>).in_set(state::Step::Bodies);
    app.add_systems(eng::Last, watch_own_pawn<&BodyView::at_end>);
  });
  Game& guest = *m.guests[0];
  guest.world().insert(guest.me, combat::Health{});
  m.frames(20);
  auto remote = m.remote_pawn(1);
  ASSERT_TRUE(remote);
  eng::World& host = m.host->world();
  // The snapshot carries the pawn's own health (the host never writes its
  // identity's copy).
  host.insert(*remote, combat::Health{63.6f});
  cover::InCover c;
  c.high = true;
  host.insert(*remote, c);
  host.get_mut<eng::Transform>(*remote)->translation.x += 0.6f;
  const glm::vec3 spot = m.host->position(*remote);
  m.frames(30);
  const auto* got = guest.world().get<cover::InCover>(guest.me);
  ASSERT_NE(got, nullptr);
  EXPECT_TRUE(got->high);
  EXPECT_NEAR(guest.position(guest.me).x, spot.x, 0.01f);
  EXPECT_NEAR(guest.position(guest.me).z, spot.z, 0.01f);
  EXPECT_EQ(guest.world().get<combat::Health>(guest.me)->hp, 64.0f);
  EXPECT_TRUE(guest.world().resource<predict::Prediction>().history.empty());
  const auto lines = [&](std::string_view text) {
    std::size_t n = 0;
    for (const std::string& l : log.lines()) n += l.find(text) != std::string::npos;
    return n;
  };
  EXPECT_EQ(lines("netplay: our soldier is in cover on the host"), 1u);
  EXPECT_EQ(lines("netplay: our soldier left cover on the host"), 0u);
  // The bodies see the cover and the pull of the frame they draw.
  const auto& view = guest.world().resource<BodyView>();
  EXPECT_EQ(view.at_bodies, view.at_end);

  host.remove<cover::InCover>(*remote);
  m.frames(12);
  EXPECT_FALSE(guest.world().has<cover::InCover>(guest.me));
  EXPECT_EQ(lines("netplay: our soldier left cover on the host"), 1u);
  guest.world().get_mut<movement::MoveInput>(guest.me)->forward = 1.0f;
  m.frames(40);
  EXPECT_LT(guest.position(guest.me).z, spot.z - 2.0f);
  EXPECT_NEAR(guest.position(guest.me).z, m.host->position(*remote).z, 0.6f);
  EXPECT_FALSE(guest.world().resource<predict::Prediction>().history.empty());
  EXPECT_EQ(lines("netplay: our soldier is in cover on the host"), 1u);
  EXPECT_EQ(lines("netplay: our soldier left cover on the host"), 1u);
}

TEST(NetMatch, PlayersJoinAndLeaveMidMatchAndAGoneHostEndsItForTheGuests) {
  eng::log::Capture log;
  NetMatch m;
  m.frames(20);
  // A second guest joins the running match.
  std::vector<mp::Member> members = {member(0, "Hosty"), member(1, "Guesty"), member(2, "Late")};
  m.guests.push_back(std::make_unique<Game>(2, members, glm::vec3(4, 0, 0)));
  m.link.guests.push_back({2, &m.guests[1]->world()});
  // Matchmaking brings Late in on the Axis side: an Axis bot makes way.
  eng::World& hw = m.host->world();
  EXPECT_TRUE(hw.has_resource<netplay::AcceptsJoinInProgress>());
  const eng::Entity allies_bot = hw.spawn(eng::Transform{}, combat::Pawn{.name = "Able", .team = match::Team::Allies}, bots::Bot{});
  const eng::Entity axis_bot = hw.spawn(eng::Transform{}, combat::Pawn{.name = "Baker", .team = match::Team::Axis}, bots::Bot{});
  hw.send(netplay::JoinInProgress{"Late", 7, 2, 1, std::nullopt});
  m.frames(30);
  EXPECT_TRUE(log.contains("netplay: Late joins the match in progress"));
  EXPECT_TRUE(log.contains("netplay: Baker makes way for Late"));
  EXPECT_FALSE(hw.is_alive(axis_bot));
  EXPECT_TRUE(hw.is_alive(allies_bot));
  ASSERT_EQ(hw.resource<HostState>().players.size(), 2u);
  EXPECT_EQ(hw.resource<HostState>().players[1].value, 7u);
  ASSERT_TRUE(m.remote_pawn(2));
  EXPECT_EQ(hw.get<combat::Pawn>(*m.remote_pawn(2))->team, match::Team::Axis);
  hw.despawn(allies_bot);
  m.frames(2);
  EXPECT_EQ(NetMatch::puppets(*m.guests[0]).size(), 2u);  // the host's player and Late
  EXPECT_EQ(NetMatch::puppets(*m.guests[1]).size(), 2u);  // the host's player and Guesty
  EXPECT_TRUE(m.guests[1]->world().resource<GuestState>().own_pawn);

  // Late leaves: the host drops its pawn and the others' puppet goes.
  m.link.drop_guest(2);
  m.frames(5);
  EXPECT_FALSE(m.remote_pawn(2));
  EXPECT_TRUE(log.contains("netplay: Late left; a bot takes their place"));
  auto left = NetMatch::puppets(*m.guests[0]);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].second, "Hosty");
  EXPECT_FALSE(m.host->world().resource<HostState>().inputs.contains(2));
  m.guests.pop_back();

  // The host goes: the guest leaves the match with the reason shown.
  m.link.drop_host();
  m.frames(3);
  Game& g = *m.guests[0];
  ASSERT_TRUE(g.world().has_resource<LeftMatch>());
  EXPECT_EQ(g.world().resource<LeftMatch>().reason, "the host left; back to the menus");
  EXPECT_TRUE(log.contains("netplay: the host left; back to the menus"));
  EXPECT_EQ(g.world().resource<eng::State<GameState>>().get(), GameState::Frontend);
  EXPECT_FALSE(g.world().has_resource<GuestState>());
}

// One odd snapshot in the stream (a faulty or forged tick, far ahead or a
// little ahead) leaves the guest following the host: a tick past the lead is
// refused outright, and one it took is given up once a run of the host's
// real snapshots is refused behind it. The guest's puppet keeps moving.
TEST(NetMatch, AnOddSnapshotTickLeavesTheGuestFollowingTheHost) {
  const struct {
    const char* what;
    std::uint32_t ahead;
  } cases[] = {{"half the tick range ahead", 2147483647u}, {"a few seconds ahead", 300}};
  for (const auto& c : cases) {
    NetMatch m;
    Game& g = *m.guests[0];
    m.host->world().get_mut<movement::MoveInput>(m.host->me)->right = 1.0f;
    m.frames(20);
    ASSERT_TRUE(g.world().resource<GuestState>().latest) << c.what;
    Snapshot odd = *g.world().resource<GuestState>().latest;
    const std::uint32_t before = odd.tick;
    odd.tick += c.ahead;
    g.world().resource_mut<SessionInbox>().events.push_back(event::SnapshotIn{odd});
    m.frames(40);
    const auto& gs = g.world().resource<GuestState>();
    ASSERT_TRUE(gs.latest) << c.what;
    const std::int32_t since = seq_diff(gs.latest->tick, before);
    EXPECT_GT(since, 30) << c.what << ": the guest's newest snapshot is the host's of now";
    EXPECT_LT(since, 100) << c.what;
    const auto puppets = NetMatch::puppets(g);
    ASSERT_EQ(puppets.size(), 1u) << c.what;
    EXPECT_NEAR(g.position(puppets[0].first).x, m.host->position(m.host->me).x, 1.0f) << c.what;
  }
}

// While its match runs, a guest whose host sends nothing (its relay
// connection still up) tells its player after two seconds and, fifteen
// seconds on, leaves the match with a message for the player.
TEST(NetMatch, AGuestTellsOfASilentHostAndLeavesWhenTheSilenceLasts) {
  eng::log::Capture log;
  NetMatch m;
  Game& g = *m.guests[0];
  g.world().insert_resource(match::MatchState{});
  m.frames(10);
  EXPECT_EQ(g.world().resource<LinkNotice>().text, "");
  // The host's snapshots stop coming.
  auto guest_frames = [&](int n) {
    for (int i = 0; i < n; ++i) g.app.update();
  };
  guest_frames(150);  // 2.5 s
  EXPECT_EQ(g.world().resource<LinkNotice>().text, "Connection problem: nothing from the host for 2 s");
  EXPECT_TRUE(log.contains("netplay: no snapshot from the host for 2.0 s"));
  EXPECT_EQ(g.world().resource<eng::State<GameState>>().get(), GameState::InGame);
  EXPECT_FALSE(g.world().has_resource<LeftMatch>());
  guest_frames(12 * 60);  // 14.5 s
  EXPECT_EQ(g.world().resource<LinkNotice>().text, "Connection problem: nothing from the host for 14 s");
  EXPECT_FALSE(g.world().has_resource<LeftMatch>());
  guest_frames(60);
  ASSERT_TRUE(g.world().has_resource<LeftMatch>());
  EXPECT_EQ(g.world().resource<LeftMatch>().reason, "nothing from the host for 15 s; back to the menus");
  EXPECT_EQ(g.world().resource<LeftMatch>().message, kHostSilentText);
  EXPECT_EQ(g.world().resource<eng::State<GameState>>().get(), GameState::Frontend);
  EXPECT_EQ(g.world().resource<LinkNotice>().text, "") << "the notice goes with the match";
}

// Frames of both games with the link between them down: what either sends is lost.
void frames_unlinked(NetMatch& m, int n) {
  for (int i = 0; i < n; ++i) {
    m.host->app.update();
    for (auto& g : m.guests) g->app.update();
    m.host->world().resource_mut<OnlineSession>().outbox.clear();
    for (auto& g : m.guests) g->world().resource_mut<OnlineSession>().outbox.clear();
  }
}

// The guest's link drops for sixteen seconds, its online layer telling it
// after a second that the relay has gone quiet; the host's snapshots come
// again two seconds after the link. While its own link is down the guest
// stays in the match (its transport decides when the connection is gone),
// saying how long nothing has come; the host takes the guest's soldier out
// of the match four seconds into the silence and brings it back when its
// inputs come again; the guest takes the host's snapshots at once, however
// far its clock ran on, and no bot takes the guest's place.
TEST(NetMatch, ADroppedLinkKeepsTheGuestInItsMatchAndTheHostTakesItsSoldierOutMeanwhile) {
  eng::log::Capture log;
  NetMatch m;
  Game& g = *m.guests[0];
  g.world().insert_resource(match::MatchState{});
  m.frames(20);
  ASSERT_TRUE(m.remote_pawn(1));
  auto quiet = [&](bool q) { g.world().resource_mut<OnlineSession>().relay_quiet = q; };
  frames_unlinked(m, 60);  // a second before the online layer tells
  quiet(true);
  frames_unlinked(m, 4 * 60);
  EXPECT_TRUE(log.contains("netplay: Guesty sent nothing for 4 s; out of the match until they do"));
  ASSERT_TRUE(m.remote_pawn(1));
  EXPECT_TRUE(m.host->world().has<SilentOut>(*m.remote_pawn(1)));
  EXPECT_TRUE(m.host->world().has<movement::Dead>(*m.remote_pawn(1))) << "no soldier standing for the silent guest";
  frames_unlinked(m, 9 * 60);
  EXPECT_EQ(g.world().resource<LinkNotice>().text, "Connection problem: nothing from the host for 13 s");
  frames_unlinked(m, 60);
  quiet(false);  // the link is back, the host's stream not yet
  frames_unlinked(m, 2 * 60);
  EXPECT_FALSE(g.world().has_resource<LeftMatch>()) << "the guest left while its own link was down";
  EXPECT_EQ(g.world().resource<eng::State<GameState>>().get(), GameState::InGame);
  m.frames(60);
  EXPECT_FALSE(g.world().has_resource<LeftMatch>());
  // The snapshots lost in the drop count as lost for a while.
  EXPECT_FALSE(g.world().resource<LinkNotice>().text.starts_with(kSilentLinkText));
  ASSERT_TRUE(g.world().resource<GuestState>().latest);
  const std::uint32_t host_tick = tick_of(real_now(m.host->world()));
  EXPECT_LT(seq_diff(host_tick, g.world().resource<GuestState>().latest->tick), 10) << "the guest follows the host";
  EXPECT_FALSE(log.contains("following them from there")) << "the stream was taken for another";
  EXPECT_TRUE(log.contains("netplay: Guesty is sending again; back in the match"));
  ASSERT_TRUE(m.remote_pawn(1));
  EXPECT_FALSE(m.host->world().has<SilentOut>(*m.remote_pawn(1)));
  EXPECT_FALSE(log.contains("a bot takes their place"));
}

// A guest whose connection ends: its host left, unless the relay had gone
// quiet first (its own link was down until the transport gave up); once the
// match is over the host going back to its lobby is the match's end, however
// far behind the guest's own wait for the end is.
TEST(NetMatch, AGuestSaysWhetherItsHostOrItsOwnLinkWentAway) {
  const struct {
    bool quiet, over;
    const char* reason;
  } cases[] = {{false, false, "the host left; back to the menus"},
               {true, false, "lost the connection to the relay; back to the menus"},
               {false, true, "match over"},
               {true, true, "lost the connection to the relay; back to the menus"}};
  for (const auto& c : cases) {
    NetMatch m;
    Game& g = *m.guests[0];
    m.frames(10);
    if (c.over) {
      // Ended a moment ago on the guest's clock: its own wait has seconds to run.
      match::MatchState over;
      over.outcome = 1;
      over.end_time = g.world().resource<eng::Time>().elapsed_secs();
      g.world().insert_resource(over);
      m.frames(2);
      ASSERT_FALSE(g.world().has_resource<LeftMatch>()) << c.reason;
    }
    g.world().resource_mut<OnlineSession>().relay_quiet = c.quiet;
    m.link.drop_host();
    m.frames(3);
    ASSERT_TRUE(g.world().has_resource<LeftMatch>()) << c.reason;
    EXPECT_EQ(g.world().resource<LeftMatch>().reason, c.reason);
  }
}

// With its own link up, a guest whose host's snapshots keep coming but can't
// be used leaves after five seconds and tells its player that the host's game
// is broken, rather than waiting fifteen seconds to call the host silent
// (ticks that follow on from nothing) or playing on (unreadable extras).
TEST(NetMatch, AGuestLeavesAHostWhoseSnapshotsCantBeUsedAndSaysWhy) {
  const struct {
    const char* what;
    void (*spoil)(mp::Snapshot&, std::uint32_t);
    const char* why;
  } cases[] = {
      {"an extra that is not a world state", [](mp::Snapshot& s, std::uint32_t) { s.extra = {0xFF, 0xFF, 1}; },
       "no world state"},
      {"ticks all over the place",
       [](mp::Snapshot& s, std::uint32_t n) { s.tick = static_cast<std::uint32_t>(n * 2654435761u); },
       "its ticks follow on from nothing"},
  };
  for (const auto& c : cases) {
    eng::log::Capture log;
    NetMatch m;
    Game& g = *m.guests[0];
    g.world().insert_resource(match::MatchState{});
    m.frames(20);
    std::uint32_t n = 1;
    for (int i = 0; i < 8 * 60 && !g.world().has_resource<LeftMatch>(); ++i) {
      m.host->app.update();
      g.app.update();
      for (Outgoing& o : m.host->world().resource_mut<OnlineSession>().outbox)
        if (auto* s = std::get_if<outgoing::Snapshot>(&o)) c.spoil(s->snapshot, ++n);
      m.link.pump();
    }
    ASSERT_TRUE(g.world().has_resource<LeftMatch>()) << c.what;
    EXPECT_EQ(g.world().resource<LeftMatch>().message, kBrokenHostText) << c.what;
    EXPECT_EQ(g.world().resource<LeftMatch>().reason,
              std::string("the host's snapshots can't be used (") + c.why + ") for 5 s; back to the menus")
        << c.what;
    EXPECT_TRUE(log.contains(std::string("netplay: a snapshot from the host can't be used: ") + c.why)) << c.what;
  }
}

// A player who joins under the name of one who plays on (another player of
// that name) plays beside it on its team; the one already there stays.
TEST(NetMatch, ANamesakeWhoGoesOnSendingIsNotLetGo) {
  eng::log::Capture log;
  NetMatch m;
  m.frames(20);
  std::vector<mp::Member> members = {member(0, "Hosty"), member(1, "Guesty"), member(2, "Guesty")};
  m.guests.push_back(std::make_unique<Game>(2, members, glm::vec3(4, 0, 0)));
  m.link.guests.push_back({2, &m.guests[1]->world()});
  m.host->world().send(netplay::JoinInProgress{"Guesty", 0, 2, 1, std::nullopt});
  m.frames(12 * 60);
  EXPECT_FALSE(log.contains("is silent; let go"));
  EXPECT_TRUE(m.remote_pawn(1));
  EXPECT_TRUE(m.remote_pawn(2));
  EXPECT_TRUE(m.host->world().resource<HostState>().rejoined.empty());
}

// The two decisions about a silent guest, alone.
TEST(GuestSilence, OutAfterFourSecondsBackWhenInputsComeAndARejoinTakesThePlaceOfItsPass) {
  using S = SilenceStep;
  const struct {
    float silent_for;
    bool out;
    S step;
  } steps[] = {{0.0f, false, S::Keep}, {3.99f, false, S::Keep}, {4.0f, false, S::TakeOut}, {30.0f, false, S::TakeOut},
               {4.0f, true, S::Keep},  {0.0f, true, S::BringBack}, {3.99f, true, S::BringBack},
               {std::nanf(""), false, S::TakeOut}};
  for (const auto& c : steps) EXPECT_EQ(guest_silence_step(c.silent_for, c.out), c.step) << c.silent_for << " " << c.out;

  const std::vector<SeatedGuest> seated = {{1, 11, 0}, {2, 22, 1}, {3, std::nullopt, 0}, {4, 44, 1}};
  const struct {
    std::optional<std::uint64_t> shown;
    std::int16_t joining;
    std::optional<std::size_t> replaces;
  } joins[] = {
      {11, 9, 0},                       // a restarted program shows its pass
      {44, 9, 3},
      {std::nullopt, 9, std::nullopt},  // no pass, no place (whatever the name)
      {33, 9, std::nullopt},            // a pass no seat was given
      {44, 4, std::nullopt},            // the joining player itself
  };
  for (const auto& j : joins)
    EXPECT_EQ(rejoin_replaces(seated, j.shown, j.joining), j.replaces) << j.shown.value_or(0) << " " << j.joining;
}

TEST(LinkNotice, SaysWhatIsWrongWithTheLink) {
  const std::string poor(kPoorLinkText);
  const struct {
    std::optional<float> silent_for;
    float loss;
    std::string shown;
    std::string text;
  } cases[] = {
      {std::nullopt, 0.0f, "", ""},
      {0.5f, 0.1f, "", ""},
      {1.99f, 0.0f, "", ""},
      {std::nullopt, 0.31f, "", poor},
      {0.3f, 0.72f, "", poor},
      // Once shown it stays while the share lost is above a fifth.
      {0.3f, 0.25f, "", ""},
      {0.3f, 0.25f, poor, poor},
      {0.3f, 0.19f, poor, ""},
      {2.0f, 0.0f, "", "Connection problem: nothing from the host for 2 s"},
      {9.7f, 0.9f, poor, "Connection problem: nothing from the host for 9 s"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(link_notice_text(c.silent_for, c.loss, c.shown), c.text) << c.silent_for.value_or(-1) << " " << c.loss;
}

TEST(NetMatch, TheGuestsTriggerReachesItsSoldierOnTheHost) {
  NetMatch m;
  m.frames(10);
  const auto pawn = m.remote_pawn(1);
  ASSERT_TRUE(pawn);
  eng::World& host = m.host->world();
  eng::World& guest = m.guests[0]->world();
  const eng::Entity me = m.guests[0]->me;
  ASSERT_TRUE(host.has<weapons::WeaponInput>(*pawn)) << "a friend's soldier takes a trigger";
  struct Case {
    const char* what;
    weapons::WeaponInput held;
    bool fire, aim;
  };
  const Case cases[] = {
      {"fire held", {true, false, false, false}, true, false},
      {"aim held", {false, true, false, false}, false, true},
      {"both", {true, true, false, false}, true, true},
      {"let go", {}, false, false},
  };
  for (const Case& c : cases) {
    guest.insert(me, c.held);
    m.frames(4);
    const auto& got = *host.get<weapons::WeaponInput>(*pawn);
    EXPECT_EQ(got.fire, c.fire) << c.what;
    EXPECT_EQ(got.aim, c.aim) << c.what;
  }
  // A reload pressed for one frame between two input samples still reaches the host.
  guest.insert(me, weapons::WeaponInput{false, false, true, false});
  m.guests[0]->app.update();
  guest.insert(me, weapons::WeaponInput{});
  bool reloaded = false;
  for (int i = 0; i < 6 && !reloaded; ++i) {
    m.frames(1);
    reloaded = host.get<weapons::WeaponInput>(*pawn)->reload;
  }
  EXPECT_TRUE(reloaded);
}

TEST(NetMatch, AGuestGoesBackToTheMenusTenSecondsAfterTheMatchEnds) {
  eng::log::Capture log;
  NetMatch m;
  m.frames(5);
  Game& g = *m.guests[0];
  match::MatchState over;
  over.outcome = 1;
  over.end_time = g.world().resource<eng::Time>().elapsed_secs();
  g.world().insert_resource(over);
  // 9.5 s on the engine clock: still in the match.
  m.frames(570);
  EXPECT_FALSE(g.world().has_resource<LeftMatch>());
  EXPECT_EQ(g.world().resource<eng::State<GameState>>().get(), GameState::InGame);
  m.frames(60);
  ASSERT_TRUE(g.world().has_resource<LeftMatch>());
  EXPECT_EQ(g.world().resource<LeftMatch>().reason, "match over");
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("netplay: match over") != std::string::npos; }),
            1)
      << "one leave for one end";
  EXPECT_EQ(g.world().resource<eng::State<GameState>>().get(), GameState::Frontend);
}

// A host with no menus to go back to restarts its match in place and says
// so in its world state: its guest, its copy ended by the host's MatchOver,
// stays past the ten seconds, and once the host's match runs again its copy
// runs again too, from the host's new start, its soldier no longer frozen;
// it then stays as long as the restarted match runs.
TEST(NetMatch, AGuestWhoseHostRestartsInPlaceStaysAndPlaysTheRestartedMatch) {
  NetMatch m;
  m.frames(5);
  eng::World& host = m.host->world();
  Game& g = *m.guests[0];
  const auto clock = [](eng::World& w) { return w.resource<eng::Time>().elapsed_secs(); };
  match::MatchState running;
  running.time_limit = 60.0f;
  running.start_time = clock(host);
  host.insert_resource(running);
  running.start_time = clock(g.world());
  g.world().insert_resource(running);
  m.frames(5);
  match::MatchState& hm = host.resource_mut<match::MatchState>();
  hm.outcome = 1;
  hm.end_time = clock(host);
  hm.restarts_in_place = true;
  m.frames(5);
  ASSERT_EQ(g.world().resource<match::MatchState>().outcome, 1) << "the host's end reached the guest";
  ASSERT_TRUE(g.world().has<movement::Frozen>(g.me));
  EXPECT_TRUE(g.world().resource<match::MatchState>().restarts_in_place);
  // 10.5 s on the engine clock: the guest waits for the restart.
  m.frames(630);
  EXPECT_FALSE(g.world().has_resource<LeftMatch>());
  // The host's restart, as its match rules make it.
  match::MatchState again = running;
  again.start_time = clock(host);
  again.restarts_in_place = true;
  host.insert_resource(again);
  m.frames(5);
  const auto& gm = g.world().resource<match::MatchState>();
  EXPECT_EQ(g.world().resource<GuestState>().restarts, 1u);
  EXPECT_EQ(gm.outcome, match::kRunning);
  EXPECT_FALSE(g.world().has_resource<combat::MatchDecided>());
  EXPECT_FALSE(g.world().has<movement::Frozen>(g.me)) << "the guest's soldier plays the restarted match";
  EXPECT_NEAR(gm.start_time - clock(g.world()), again.start_time - clock(host), 0.25f);
  m.frames(630);
  EXPECT_FALSE(g.world().has_resource<LeftMatch>());
  EXPECT_EQ(g.world().resource<eng::State<GameState>>().get(), GameState::InGame);
}

// A host that says it restarts in place and then never does: its guest
// waits past the ten seconds, but not for ever; a connection's idle timeout
// after the restart was due it leaves as at any end, with "match over", once.
// A host that vanished at the restart is seen gone by then: the relay's and
// the players' connections end after the transport's default idle timeout,
// and the guest is still waiting a second before it.
TEST(NetMatch, AGuestWhoseHostNeverRestartsAsPromisedLeavesWhenTheWaitIsUp) {
  const float host_gone_seen =
      match::kLeaveDelay +
      std::chrono::duration<float>(multiplayer::transport::ConnectionTimers{}.idle_timeout).count();
  EXPECT_GE(guest_end_wait(true), host_gone_seen);
  EXPECT_EQ(guest_end_wait(false), match::kLeaveDelay) << "without a promise the guest leaves with its host";
  eng::log::Capture log;
  NetMatch m;
  m.frames(5);
  eng::World& host = m.host->world();
  Game& g = *m.guests[0];
  const auto clock = [](eng::World& w) { return w.resource<eng::Time>().elapsed_secs(); };
  match::MatchState running;
  running.time_limit = 60.0f;
  running.start_time = clock(host);
  host.insert_resource(running);
  running.start_time = clock(g.world());
  g.world().insert_resource(running);
  m.frames(5);
  match::MatchState& hm = host.resource_mut<match::MatchState>();
  hm.outcome = 1;
  hm.end_time = clock(host);
  hm.restarts_in_place = true;
  m.frames(5);
  ASSERT_EQ(g.world().resource<match::MatchState>().outcome, 1) << "the host's end reached the guest";
  ASSERT_TRUE(g.world().resource<match::MatchState>().restarts_in_place);
  // A second before the transport would see a vanished host gone (the five
  // frames since the end included): still waiting for the restart.
  m.frames(static_cast<int>((host_gone_seen - 1.0f) * 60.0f));
  EXPECT_FALSE(g.world().has_resource<LeftMatch>());
  EXPECT_EQ(g.world().resource<eng::State<GameState>>().get(), GameState::InGame);
  m.frames(static_cast<int>((guest_end_wait(true) - host_gone_seen + 2.0f) * 60.0f));
  ASSERT_TRUE(g.world().has_resource<LeftMatch>()) << "the guest waits as long as it stays connected";
  EXPECT_EQ(g.world().resource<LeftMatch>().reason, "match over");
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("netplay: match over") != std::string::npos; }),
            1);
  EXPECT_EQ(g.world().resource<eng::State<GameState>>().get(), GameState::Frontend);
}

// A match left leaves the app's ping table empty for whatever comes next.
TEST(NetMatch, TheMatchLeftEmptiesThePingTable) {
  NetMatch m;
  m.frames(5);
  // The host goes; the guest, alone from here on, holds the table it last took.
  m.link.drop_host();
  publish_ping_table(m.guests[0]->world(), {{1, 40}, {2, -1}});
  for (int i = 0; i < 5; ++i) m.guests[0]->app.update();
  ASSERT_EQ(m.guests[0]->world().resource<eng::State<GameState>>().get(), GameState::Frontend);
  EXPECT_TRUE(ping_table(m.guests[0]->world()).empty());
}

TEST(BotToMakeWay, NamedBotElseTheTeamsDeadThenFewestKills) {
  const std::vector<BotCandidate> bots = {
      {"Able", 0, false, 0}, {"Baker", 1, false, 0}, {"Charlie", 1, true, 4},
      {"Dog", 1, true, 2},   {"Easy", 1, true, 2},   {"Fox", 0, false, 3},
  };
  struct Case {
    const char* what;
    std::uint8_t team;
    std::optional<std::string> replaces;
    std::optional<std::size_t> want;
  };
  const Case cases[] = {
      {"the named bot, whatever its team", 1, "Fox", 5},
      {"dead before living (Baker has 0 kills), fewer kills, the first of equals", 1, std::nullopt, 3},
      {"a name that is no bot's falls back to the team", 0, "Nobody", 0},
      {"names compare exactly", 0, "fox", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(bot_to_make_way(bots, c.team, c.replaces), c.want) << c.what;
  const std::vector<BotCandidate> allies_only = {{"Able", 0, false, 0}};
  EXPECT_EQ(bot_to_make_way(allies_only, 1, std::nullopt), std::nullopt) << "no bot on that side";
  EXPECT_EQ(bot_to_make_way({}, 0, "Able"), std::nullopt);
  const std::vector<BotCandidate> living = {{"Able", 0, false, 5}, {"Baker", 0, false, 1}, {"Fox", 0, false, 1}};
  EXPECT_EQ(bot_to_make_way(living, 0, std::nullopt), 1u) << "fewer kills among the living";
}

TEST(NetMatch, TwoJoinsOfOnePlayerNumberLeaveOneRosterRecord) {
  NetMatch m;
  m.frames(2);
  eng::World& hw = m.host->world();
  hw.send(netplay::JoinInProgress{"First", 1, 2, 0, std::nullopt});
  m.frames(1);
  hw.send(netplay::JoinInProgress{"Second", 2, 2, 1, std::nullopt});
  m.frames(1);
  const auto& players = hw.resource<HostState>().players;
  ASSERT_EQ(std::count_if(players.begin(), players.end(), [](const RosterRecord& r) { return r.player == 2; }), 1);
  EXPECT_EQ(players.back().name, "Second");
  EXPECT_FALSE(m.guests[0]->world().has_resource<netplay::AcceptsJoinInProgress>()) << "guests take no joins";
}

// A second guest, player 2 "Late", joined in progress on `team`.
void add_late_guest(NetMatch& m, std::uint8_t team) {
  m.frames(1);
  std::vector<mp::Member> members = {member(0, "Hosty"), member(1, "Guesty"), member(2, "Late")};
  m.guests.push_back(std::make_unique<Game>(2, members, glm::vec3(4, 0, 0)));
  m.link.guests.push_back({2, &m.guests[1]->world()});
  join_in_progress(m.host->world().resource_mut<HostState>(), {"Late", 0, 2, team});
  m.frames(10);
}

// How many of the chat lines a game heard carry `text`.
std::ptrdiff_t heard(Game& g, std::string_view text) {
  const auto& lines = g.world().resource<Heard>().lines;
  return std::count_if(lines.begin(), lines.end(), [&](const ChatLine& l) { return l.text == text; });
}

TEST(NetMatch, ChatReachesEveryGameOnceAndNeverBouncesBack) {
  NetMatch m;
  add_late_guest(m, 1);
  Game& ann = *m.guests[0];
  Game& late = *m.guests[1];
  // A guest's line, sent under a forged name: the host shows it under its
  // own name for that pawn and forwards it to the other guest only.
  ann.world().send(ChatLine{"Impostor", "hello", 0, false});
  m.frames(6);
  EXPECT_EQ(heard(*m.host, "hello"), 1);
  EXPECT_EQ(heard(late, "hello"), 1);
  EXPECT_EQ(heard(ann, "hello"), 1);  // only its own line
  for (const ChatLine& l : m.host->world().resource<Heard>().lines) {
    if (l.text == "hello") {
      EXPECT_EQ(l.name, "Guesty");
    }
  }
  // The host's own line reaches both guests, and comes back from neither.
  m.host->world().send(ChatLine{"Hosty", "gg", 0, false});
  m.frames(6);
  EXPECT_EQ(heard(*m.host, "gg"), 1);
  EXPECT_EQ(heard(ann, "gg"), 1);
  EXPECT_EQ(heard(late, "gg"), 1);
  // A team-only line of an allies guest reaches no axis guest.
  ann.world().send(ChatLine{"Guesty", "push left", 0, true});
  m.frames(6);
  EXPECT_EQ(heard(*m.host, "push left"), 1);
  EXPECT_EQ(heard(late, "push left"), 0);
}

// In free-for-all nobody shares a team: a team-only line, a guest's or the
// host's own, is shown where it was said and reaches no other game.
TEST(NetMatch, ATeamOnlyLineInFreeForAllReachesNoOtherGame) {
  NetMatch m;
  m.host->world().insert_resource(combat::MatchRules{combat::kModeFreeForAll, false});
  add_late_guest(m, 0);  // an allies pawn, as the first guest's
  Game& ann = *m.guests[0];
  Game& late = *m.guests[1];
  ann.world().send(ChatLine{"Guesty", "camping here", 0, true});
  m.host->world().send(ChatLine{"Hosty", "my spot", 0, true});
  ann.world().send(ChatLine{"Guesty", "open line", 0, false});
  m.frames(6);
  EXPECT_EQ(heard(*m.host, "camping here"), 1);
  EXPECT_EQ(heard(late, "camping here"), 0);
  EXPECT_EQ(heard(ann, "my spot"), 0);
  EXPECT_EQ(heard(late, "my spot"), 0);
  EXPECT_EQ(heard(late, "open line"), 1) << "a line for everyone still reaches everyone";
}

// The lines the host's bots say (their chat messages) reach the guest once,
// forwarded by the networked play as the bots say them.
TEST(NetMatch, TheHostsBotLinesAreForwardedOnceAsTheyAreSaid) {
  NetMatch m;
  Game& guest = *m.guests[0];
  guest.app.add_message<ui::chat::ChatMessage>();
  guest.app.add_message<bots::chat::ChatMessage>();
  guest.app.init_resource<ui::chat::ChatLog>();
  guest.app.add_systems(eng::Update, ui::chat::collect_chat_lines);
  m.frames(3);
  m.host->world().send(bots::chat::ChatMessage{"Bot Ola", "on my way", 0, false});
  m.frames(6);
  std::size_t heard = 0;
  for (const auto& l : guest.world().resource<ui::chat::ChatLog>().lines) heard += l.message.text == "on my way";
  EXPECT_EQ(heard, 1u);
}

// A bot's line on the host reaches the guest's chat log once, cleaned as
// every line from another player is; a team-only one only that team.
TEST(NetMatch, ABotsChatLineReachesTheGuestCleaned) {
  NetMatch m;
  Game& guest = *m.guests[0];
  guest.app.add_message<ui::chat::ChatMessage>();
  guest.app.add_message<bots::chat::ChatMessage>();
  guest.app.init_resource<ui::chat::ChatLog>();
  guest.app.add_systems(eng::Update, ui::chat::collect_chat_lines);
  m.frames(3);
  const std::string raw_text = "nice\x01 shot " + std::string(130, 'a');
  const bots::chat::ChatMessage said[] = {{"Bot\x02Kim", raw_text, 1, false}, {"Bot Ola", "flank", 1, true}};
  bot_chat_to_guests(m.host->world(), said);
  m.frames(6);
  const auto& log = guest.world().resource<ui::chat::ChatLog>().lines;
  std::vector<const ui::chat::ChatLine*> mine;
  for (const auto& l : log)
    if (l.message.text.rfind("nice", 0) == 0 || l.message.text == "flank") mine.push_back(&l);
  ASSERT_EQ(mine.size(), 1u);  // the guest's pawn is on the allies: the axis team line stays away
  EXPECT_EQ(mine[0]->message.text, ui::chat::chat_clean(raw_text, ui::chat::kMaxChars));
  EXPECT_EQ(mine[0]->message.name, ui::chat::chat_clean(mp::sanitize_player_name("Bot\x02Kim"), ui::chat::kMaxNameChars));
  EXPECT_EQ(mine[0]->message.text.size(), ui::chat::kMaxChars);
  EXPECT_EQ(mine[0]->message.team, 1);
  // On the host the line is not raised a second time as a guest's.
  std::size_t host_heard = 0;
  for (const ChatLine& l : m.host->world().resource<Heard>().lines) host_heard += l.text == raw_text && l.remote;
  EXPECT_EQ(host_heard, 0u);
}

TEST(NetMatch, TheHostGivesAGuestsPawnItsSanitisedClass) {
  eng::log::Capture log;
  NetMatch m;
  m.frames(20);
  const auto pawn = m.remote_pawn(1);
  ASSERT_TRUE(pawn);
  eng::World& host = m.host->world();
  const auto send = [&](mp::Class c) {
    host.resource_mut<SessionInbox>().events.push_back(event::Message{1, mp::lobby::Class{std::move(c)}});
    m.frames(1);
  };
  const auto wait_for_class = [&] { host.insert(*pawn, movement::Dead{std::nullopt, std::numeric_limits<float>::infinity(), false}); };

  // A class naming no gun is dropped: the class the guest sent at its start stays.
  wait_for_class();
  send(mp::Class{{}, {"specialty_rof"}, std::nullopt, std::nullopt});
  const loadout::PawnClass* had = host.get<loadout::PawnClass>(*pawn);
  ASSERT_TRUE(had);
  EXPECT_EQ(had->name, "Online");
  ASSERT_EQ(had->guns.size(), 2u);
  EXPECT_EQ(had->guns[0], (loadout::ClassGun{"ak47", "AK47", std::nullopt, 0}));
  EXPECT_EQ(had->guns[1], (loadout::ClassGun{"beretta", "BERETTA", std::nullopt, 0}));
  EXPECT_TRUE(had->perks.empty());

  // The host judges classes by its stats table; the guest has Sorrel.
  host.insert_resource(ClassCatalogue{std::make_shared<const drelk::zone::generic::StringTable>(
                                           testing::drelk::string_table_rows(
                                               5, {{"60", "3060", "weapon_assault", "", "m16"},
                                                   {"61", "3061", "weapon_assault", "", "m4"},
                                                   {"62", "3062", "weapon_pistol", "", "beretta"},
                                                   {"63", "3063", "weapon_projectile", "", "rpg"},
                                                   {"150", "150", "specialty", "", "specialty_rof"}}))});
  host.resource_mut<match::NetStart>().members[1].profile.games = game_bit::kBase | game_bit::kSorrel;

  mp::Class c;
  c.guns = {{"m16:gl", 3}, {"beretta", 1}};
  c.perks = {"specialty_rof"};
  c.special = "flash_grenade";
  send(c);
  const loadout::PawnClass* got = host.get<loadout::PawnClass>(*pawn);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->name, "Online");
  ASSERT_EQ(got->guns.size(), 2u);
  EXPECT_EQ(got->guns[0], (loadout::ClassGun{"m16:gl", "M16:GL", std::nullopt, 3}));
  EXPECT_EQ(got->guns[1].spec, "beretta");
  EXPECT_EQ(got->perks, (std::vector<std::string>{"specialty_rof"}));
  EXPECT_EQ(got->special, "flash_grenade");
  EXPECT_FALSE(host.has<movement::Dead>(*pawn)) << "a pawn waiting for its class respawns with it";

  // A weapon this install cannot build gets its stand-in.
  c.guns = {{"tosvik_nothing_here", 2}, {"beretta", 1}};
  send(c);
  got = host.get<loadout::PawnClass>(*pawn);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->guns[0].spec, "m4");
  EXPECT_EQ(got->guns[0].camo, 0u);
  EXPECT_TRUE(log.contains("netplay: a friend's tosvik_nothing_here can't run here: m4 instead"));

  // Classes the class editor could not have built: the default class instead, and the pawn still respawns.
  struct Refused {
    mp::Class cls;
    const char* line;
  };
  const std::vector<Refused> refused = {
      {mp::Class{{{"rpg", 0}, {"rpg", 0}}, {}, std::nullopt, std::nullopt},
       "netplay: a friend's class refused (rpg, rpg: rpg is not a primary weapon); the default class instead: m4, "
       "beretta"},
      {mp::Class{{{"m16", 0}, {"beretta", 0}}, {"specialty_rof", "specialty_"}, std::nullopt, std::nullopt},
       "netplay: a friend's class refused (m16, beretta: specialty_ is not a perk); the default class instead: m4, "
       "beretta"},
      {mp::Class{{{"m16", 0}}, {"specialty_rof"}, std::nullopt, "rpg_mp"},
       "netplay: a friend's class refused (m16: rpg_mp without its perk); the default class instead: m4, beretta"},
  };
  for (const Refused& r : refused) {
    wait_for_class();
    send(r.cls);
    EXPECT_TRUE(log.contains(r.line)) << r.line;
    EXPECT_EQ(*host.get<loadout::PawnClass>(*pawn), default_guest_class()) << r.line;
    EXPECT_FALSE(host.has<movement::Dead>(*pawn)) << r.line;
  }

  // With its team's spawning closed the pawn keeps waiting.
  const std::uint8_t team = host.get<combat::Pawn>(*pawn)->team == match::Team::Axis ? 1 : 0;
  combat::set_respawn_held(host, team, true);
  wait_for_class();
  send(c);
  combat::set_respawn_held(host, team, false);
  ASSERT_TRUE(host.has<movement::Dead>(*pawn));
  EXPECT_EQ(host.get<movement::Dead>(*pawn)->respawn_at, std::numeric_limits<float>::infinity());
}


using DamageSeen = Seen<combat::Damage>;

TEST(NetMatch, KillsDamageObjectivesAndTheEndReachTheGuest) {
  eng::log::Capture log;
  NetMatch m;
  Game& guest = *m.guests[0];
  guest.app.init_resource<DamageSeen>();
  guest.app.add_systems(eng::Last, see<combat::Damage>);
  m.frames(20);
  auto remote = m.remote_pawn(1);
  ASSERT_TRUE(remote);
  eng::World& hw = m.host->world();
  eng::World& gw = guest.world();
  hw.get_mut<combat::Pawn>(m.host->me)->name = "Hosty";
  hw.get_mut<combat::Pawn>(*remote)->name = "Guesty";
  gw.get_mut<combat::Pawn>(guest.me)->name = "Guesty";
  gw.init_resource<combat::KillFeed>();

  match::MatchState hm, gm;
  hm.time_limit = gm.time_limit = 300.0f;
  hm.allies_score = 4;
  hm.axis_score = 7;
  match::Objectives ho, go;
  match::Flag a;
  a.label = 'A';
  go.flags = {a};
  a.owner = match::kAxis;
  ho.flags = {a};
  hw.insert_resource(hm);
  hw.insert_resource(ho);
  gw.insert_resource(gm);
  gw.insert_resource(go);

  // The host kills the guest's pawn with a head shot and hits it three times.
  hw.send(combat::Killed{*remote, "sample_rifle_mp", m.host->me, combat::HitLocation::Head});
  for (float amount : {20.0f, 30.0f, 25.0f})
    hw.send(combat::Damage{*remote, "sample_rifle_mp", m.host->me, amount, combat::HitLocation::Legs});
  m.frames(8);
  const auto& feed = gw.resource<combat::KillFeed>().entries;
  ASSERT_EQ(feed.size(), 1u);
  EXPECT_EQ(feed[0].text, "Hosty  [sample_rifle_mp HS]  Guesty");
  EXPECT_EQ(gw.resource<GuestState>().killer_name, std::optional<std::string>("Hosty"));
  EXPECT_TRUE(log.contains("netplay: kill: Hosty [sample_rifle_mp] Guesty"));
  // Damage arrives summed, on the guest's own pawn.
  const auto& hits = gw.resource<DamageSeen>().list;
  auto summed = std::find_if(hits.begin(), hits.end(), [](const combat::Damage& d) { return d.amount == 75.0f; });
  ASSERT_NE(summed, hits.end());
  EXPECT_EQ(summed->victim, guest.me);
  EXPECT_EQ(summed->location, combat::HitLocation::Legs);
  ASSERT_TRUE(summed->attacker);
  EXPECT_TRUE(gw.has<Puppet>(*summed->attacker));

  // The world state carried the scores and the flag.
  EXPECT_EQ(gw.resource<match::MatchState>().allies_score, 4u);
  EXPECT_EQ(gw.resource<match::MatchState>().axis_score, 7u);
  EXPECT_EQ(gw.resource<match::Objectives>().flags[0].owner, match::kAxis);

  // A round result, then the end of the match.
  hw.resource_mut<match::Objectives>().result_team = match::kAxis;
  m.frames(4);
  EXPECT_TRUE(log.contains("netplay: the round is over"));
  EXPECT_EQ(gw.resource<match::Objectives>().result_team, match::kAxis);
  hw.resource_mut<match::MatchState>().outcome = 1;
  m.frames(4);
  EXPECT_EQ(gw.resource<match::MatchState>().outcome, 1);
  EXPECT_TRUE(gw.has<movement::Frozen>(guest.me));
  EXPECT_TRUE(combat::match_decided(gw)) << "the guest's match stands decided: late damage hurts nobody";
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("netplay: the match is over: Some(Axis) won") != std::string::npos; }),
            2);  // once on each side
}

TEST(NetMatch, ALocalMatchRunsNoNetworking) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
  app.add_plugin<eng::TaskPoolPlugin>();
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin<eng::physics::PhysicsPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_plugin<movement::MovementPlugin>();
  app.add_plugin<NetplayPlugin>();
  app.add_plugin<audio::SfxPlugin>();
  app.world().spawn(eng::Transform{}, combat::Pawn{}, movement::Mover{}, movement::MoveInput{}, movement::ViewAngles{},
                    movement::LocalPlayer{});
  for (int i = 0; i < 5; ++i) app.update();
  EXPECT_FALSE(app.world().has_resource<HostState>());
  EXPECT_FALSE(app.world().has_resource<GuestState>());
  EXPECT_EQ(app.world().query<const NetIdentity>().count(), 0u);
}

TEST(NetMatch, TheHostsOverriddenBotsFillBothTeamsUpToEightEach) {
  struct Case {
    std::optional<std::uint64_t> bots;  // none: no overrides
    std::size_t per_team;
  };
  for (Case c : {Case{5, 5}, Case{12, 8}, Case{0, 0}, Case{std::nullopt, 0}}) {
    const std::string what = c.bots ? std::to_string(*c.bots) : "none";
    Game host(0, {member(0, "Hosty")}, glm::vec3(0));
    if (c.bots) host.app.insert_resource(NetOverrides{.snapshot_hz = std::nullopt, .host_bots = *c.bots});
    host.app.update();
    const auto& fill = host.world().resource<match::FillInRequests>().teams;
    EXPECT_EQ(fill.size(), 2 * c.per_team) << what;
    EXPECT_EQ(std::count(fill.begin(), fill.end(), 1), static_cast<long>(c.per_team)) << what;
  }
}

TEST(NetMatch, WithLagCompensationOffAFriendsShotsAreJudgedAtTheHostsNow) {
  for (bool on : {true, false}) {
    NetMatch m;
    if (!on) m.host->app.insert_resource(NetOverrides{.snapshot_hz = std::nullopt, .lag_compensation = false});
    auto remote = [&] { return m.remote_pawn(1); };
    m.frames(40);
    ASSERT_TRUE(remote()) << on;
    const float now = real_now(m.host->world()) * kTicksPerSecond;
    const auto* rewind = m.host->world().get<lagcomp::Rewind>(*remote());
    ASSERT_TRUE(rewind) << on;
    // The guest sees the host's world a little behind; only compensation looks back there.
    if (on) EXPECT_LT(rewind->view_tick, now);
    else EXPECT_EQ(rewind->view_tick, now);
  }
}

TEST(SnapshotRate, ComesFromTheOverridesWithinTenToSixty) {
  struct Case {
    float value;
    float hz;
  };
  for (Case c : {Case{100, 60}, Case{5, 10}, Case{std::numeric_limits<float>::quiet_NaN(), 40}, Case{25, 25}}) {
    const NetOverrides o{.snapshot_hz = c.value};
    EXPECT_EQ(snapshot_hz(&o, 40), c.hz) << c.value;
  }
  const NetOverrides rules_only{.snapshot_hz = std::nullopt, .lag_compensation = false};
  EXPECT_EQ(snapshot_hz(&rules_only, 40), 40.0f);
  EXPECT_EQ(snapshot_hz(nullptr, 40), 40.0f);
  EXPECT_EQ(snapshot_hz(nullptr, 90), 60.0f);
}

// Without the test switch the host's rate is the tuning value's, and the
// switch still wins over it.
TEST(SnapshotRate, TheHostSendsAtTheTunedRateUnlessTheSwitchSaysOtherwise) {
  // No tuning file of the machine's may decide the default case.
  ::setenv("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt", 1);
  struct Case {
    std::optional<float> tuned;
    std::optional<float> switched;
    float interval;
  };
  for (Case c : {Case{std::nullopt, std::nullopt, 1.0f / 40}, Case{20, std::nullopt, 1.0f / 20},
                 Case{200, std::nullopt, 1.0f / 60}, Case{20, 50, 1.0f / 50}}) {
    tune::reset_store_for_tests();
    if (c.tuned) tune::look_value_set(tunable::kSnapshotHz.name, *c.tuned);
    eng::World world;
    world.insert_resource(eng::RealTime{});
    world.insert_resource(HostState{});
    if (c.switched) world.insert_resource(NetOverrides{.snapshot_hz = *c.switched});
    send_snapshots(world);
    EXPECT_FLOAT_EQ(world.resource<HostState>().next_snapshot, c.interval) << c.tuned.value_or(-1);
  }
  tune::reset_store_for_tests();
  ::unsetenv("TARNWICK_TUNING");
}

// The weapon-busy bit of a pawn state follows the weapon's first field.
TEST(SnapshotPawnFlags, TellWhetherTheWeaponIsBusy) {
  for (std::uint32_t busy : {0u, 1u}) {
    eng::World world;
    world.insert_resource(eng::RealTime{});
    world.insert_resource(OnlineSession{});
    HostState host;
    host.players.push_back(RosterRecord{.name = "Guesty", .player = 1});
    host.inputs[1] = RemoteInputs{};
    world.insert_resource(std::move(host));
    weapons::WeaponState weapon;
    weapon.busy = busy;
    world.spawn(combat::Pawn{.name = "Busy"}, NetIdentity{.id = 4, .name = "Busy"}, eng::Transform::from_xyz(0, 0, 0),
                movement::Mover{}, movement::ViewAngles{}, weapon);
    send_snapshots(world);
    const multiplayer::protocol::Snapshot* sent = nullptr;
    for (const Outgoing& o : world.resource<OnlineSession>().outbox)
      if (const auto* s = std::get_if<outgoing::Snapshot>(&o)) sent = &s->snapshot;
    ASSERT_TRUE(sent) << busy;
    ASSERT_EQ(sent->pawns.size(), 1u);
    EXPECT_EQ((sent->pawns[0].flags & pawn_flag::kWeaponBusy) != 0, busy != 0) << busy;
  }
}

// A guest takes the match's messages from the host alone.
TEST(GuestMessages, OnlyTheHostsAreApplied) {
  for (std::int16_t from : {0, 2}) {
    eng::World world;
    world.insert_resource(eng::RealTime{});
    world.insert_resource(match::NetStart{.members = {}, .player = 1});
    world.insert_resource(GuestState{});
    world.insert_resource(GuestInbox{});
    world.insert_resource(NetStats{});
    world.insert_resource(LinkNotice{});
    multiplayer::protocol::PawnInfo info;
    info.id = 9;
    info.peer = 1;
    info.name = "Me";
    SessionInbox inbox;
    inbox.events.push_back(event::Message{from, multiplayer::protocol::lobby::Pawn{info}});
    inbox.events.push_back(
        event::Message{from, multiplayer::protocol::lobby::Game{encode_game_message(msg::RoundOver{})}});
    world.insert_resource(std::move(inbox));
    guest_message_loop(world);
    const GuestState& guest = world.resource<GuestState>();
    EXPECT_EQ(guest.own_pawn.has_value(), from == 0) << from;
    EXPECT_EQ(guest.pawn_table.count(9), from == 0 ? 1u : 0u) << from;
    EXPECT_EQ(world.resource<GuestInbox>().messages.size(), from == 0 ? 1u : 0u) << from;
  }
}

// A guest's pawn on the host walks at its gun's pace and stands still while
// it plants or defuses, as the guest's own prediction has it.
TEST(HostReplay, TheGunsPaceAndTheObjectiveHoldApplyToAGuestsPawn) {
  enum class Hand { None, Slow, AtObjective };
  auto walked = [](Hand hand) {
    eng::World world;
    world.insert_resource(eng::RealTime{});
    // A wide floor to walk on.
    eng::physics::SpatialQuery spatial;
    eng::physics::BodyDesc floor;
    floor.shape = eng::physics::Shape::box({200, 0.5f, 200});
    floor.pose.position = {0, -0.5f, 0};
    floor.layers = {0x2, 0};
    (void)spatial.world().add(eng::Entity{1, 0}, floor);
    world.insert_resource(std::move(spatial));
    HostState host;
    host.inputs[1] = RemoteInputs{};
    world.insert_resource(std::move(host));
    movement::Mover mover;
    mover.on_ground = true;
    const eng::Entity e = world.spawn(RemotePlayer{1}, eng::Transform::from_xyz(0, 0, 0), mover,
                                      movement::MoveInput{}, movement::ViewAngles{});
    if (hand == Hand::Slow) {
      auto stats = std::make_shared<weapons::WeaponStats>();
      stats->move_speed_scale = 0.5f;
      weapons::WeaponState ws;
      ws.stats = stats;
      world.insert(e, ws);
    }
    if (hand == Hand::AtObjective) {
      match::Objectives o;
      o.use_progress.push_back({e});
      world.insert_resource(std::move(o));
    }
    // Sixty frames of a sixtieth of a second, one record each, walking forward.
    for (std::uint32_t seq = 1; seq <= 60; ++seq) {
      world.resource_mut<eng::RealTime>().advance(std::chrono::microseconds(16667));
      InputRecord r;
      r.seq = seq;
      r.forward = 127;
      r.duration = 16;
      world.resource_mut<HostState>().inputs[1].queue.push_back(r);
      replay_guest_inputs(world);
    }
    const glm::vec3 at = world.get<eng::Transform>(e)->translation;
    return glm::length(glm::vec2(at.x, at.z));
  };
  const float free = walked(Hand::None);
  ASSERT_GT(free, 0.0f);
  EXPECT_LT(walked(Hand::Slow), free * 0.75f);
  EXPECT_FLOAT_EQ(walked(Hand::AtObjective), 0.0f);
}

// The newest input copied onto a guest's pawn carries its gun's pace too.
TEST(HostReplay, TheCopiedInputCarriesTheGunsPace) {
  for (float scale : {1.0f, 0.5f}) {
    eng::World world;
    world.insert_resource(eng::RealTime{});
    HostState host;
    RemoteInputs slot;
    slot.has_latest = true;
    slot.latest.seq = 1;
    slot.latest.forward = 127;
    host.inputs[1] = slot;
    world.insert_resource(std::move(host));
    auto stats = std::make_shared<weapons::WeaponStats>();
    stats->move_speed_scale = scale;
    weapons::WeaponState ws;
    ws.stats = stats;
    const eng::Entity e = world.spawn(RemotePlayer{1}, lagcomp::Rewind{}, movement::ViewAngles{},
                                      movement::MoveInput{}, ws);
    apply_remote_inputs(world);
    EXPECT_FLOAT_EQ(world.get<movement::MoveInput>(e)->speed_scale, scale);
  }
}

// A guest's inputs made before it saw its pawn respawn carry the view it died
// with: the host keeps the spawn's facing until an input was made on a view
// of the new life, or the hold has passed.
TEST(HostReplay, ARespawnedGuestKeepsTheSpawnsViewUntilItsInputsSeeTheRespawn) {
  struct Case {
    const char* what;
    std::uint32_t view_tick;  // of the guest's newest input after the respawn
    float after;              // real seconds from the respawn to the frame looked at
    bool spawn_view;          // the spawn's view stands
  };
  const Case cases[] = {
      {"an input made before the respawn was seen", 100, 0.1f, true},
      {"an input made on a view of the new life", 100000, 0.1f, false},
      {"an old input after the hold", 100, kRespawnViewHold + 0.1f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::World world;
    world.insert_resource(eng::RealTime{});
    world.resource_mut<eng::RealTime>().advance(std::chrono::seconds(10));
    HostState host;
    RemoteInputs slot;
    slot.has_latest = true;
    slot.latest.seq = 1;
    slot.latest.yaw = 1.5f;  // the old life's facing
    host.inputs[1] = slot;
    world.insert_resource(std::move(host));
    const eng::Entity e = world.spawn(RemotePlayer{1}, lagcomp::Rewind{}, movement::ViewAngles{1.5f, 0.0f},
                                      movement::MoveInput{}, movement::Dead{});
    apply_remote_inputs(world);
    // The respawn: alive again, facing its spawn.
    world.remove<movement::Dead>(e);
    *world.get_mut<movement::ViewAngles>(e) = {-0.5f, 0.0f};
    world.resource_mut<eng::RealTime>().advance(std::chrono::milliseconds(16));
    apply_remote_inputs(world);
    EXPECT_FLOAT_EQ(world.get<movement::ViewAngles>(e)->yaw, -0.5f) << "the frame after the respawn";
    world.resource_mut<eng::RealTime>().advance(std::chrono::microseconds(static_cast<long>(c.after * 1e6f)));
    world.resource_mut<HostState>().inputs[1].latest.view_tick = c.view_tick;
    apply_remote_inputs(world);
    EXPECT_FLOAT_EQ(world.get<movement::ViewAngles>(e)->yaw, c.spawn_view ? -0.5f : 1.5f);
  }
}

TEST(NetMatch, TheHostsHelicopterIsMirroredOnTheGuestWhileItFlies) {
  NetMatch m;
  Game& guest = *m.guests[0];
  m.frames(10);
  killstreaks::helicopter::Helicopter heli;
  heli.model = &killstreaks::helicopter::heli_model(true);
  const eng::Entity h = m.host->world().spawn(heli, eng::Transform::from_xyz(3, 40, -8));
  m.frames(6);
  std::vector<std::pair<std::string, glm::vec3>> seen;
  for (auto [e, mirror, name, tf] : guest.world().query<const streaks::Mirrored, const eng::Name, const eng::Transform>())
    seen.emplace_back(name.value, tf.translation);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "mirrored Hind");
  EXPECT_LT(glm::distance(seen[0].second, glm::vec3(3, 40, -8)), 1e-3f);
  m.host->world().despawn(h);
  m.frames(6);
  EXPECT_EQ(guest.world().count<streaks::Mirrored>(), 0u);
}

TEST(NetMatch, TheHostsCourierCrateAndSentryAreMirroredOnTheGuest) {
  NetMatch m;
  Game& guest = *m.guests[0];
  m.frames(10);
  auto& host = m.host->world();
  const eng::Entity courier = host.spawn(killstreaks::carepackage::Courier{}, eng::Transform::from_xyz(4, 30, 2));
  killstreaks::carepackage::CarePackage crate;
  crate.team = 1;
  host.spawn(crate, eng::Transform::from_xyz(0, -2.286f, 0), eng::ChildOf{courier});
  killstreaks::sentry::Sentry sentry;
  const eng::Entity gun = host.spawn(sentry, eng::Transform::from_xyz(-3, 0, 6));
  m.frames(6);
  std::map<std::string, glm::vec3> seen;
  for (auto [e, mirror, name, tf] : guest.world().query<const streaks::Mirrored, const eng::Name, const eng::Transform>())
    seen[name.value] = tf.translation;
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_LT(glm::distance(seen["mirrored CourierAxis"], glm::vec3(4, 30, 2)), 1e-3f);
  EXPECT_LT(glm::distance(seen["mirrored CrateAxis"], glm::vec3(4, 27.714f, 2)), 1e-3f);
  EXPECT_LT(glm::distance(seen["mirrored Sentry"], glm::vec3(-3, 0, 6)), 1e-3f);
  // The crate let go and the sentry gone: the guest's mirrors follow.
  host.despawn(gun);
  host.despawn(courier);
  m.frames(6);
  EXPECT_EQ(guest.world().count<streaks::Mirrored>(), 0u);
}

}  // namespace
}  // namespace netplay
