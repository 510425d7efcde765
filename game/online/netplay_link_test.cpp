// Match networking over the online state: the session's events become
// session events under player numbers in the frame they come, the lobby's
// go to the lobby as messages, and what match networking queues goes out as
// online commands addressed by this game's role.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/world.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/session.hpp"
#include "game/online/netplay_link.hpp"

namespace online {
namespace {

struct Linked {
  eng::World world;
  eng::Channel<OnlineCommand> commands;
  eng::Channel<OnlineEvent> events;
  explicit Linked(PeerId own) {
    OnlineState state;
    state.link = std::make_unique<Link>(commands, events);
    state.status = status::InLobby{own};
    world.insert_resource(std::move(state));
    world.add_message<LobbyEvent>();
    start_netplay_session(world, {});
  }
  OnlineState& state() { return world.resource_mut<OnlineState>(); }
};

TEST(OnlineNetplay, StartsOnTheLobbyRole) {
  for (PeerId own : {PeerId{0}, PeerId{3}}) {
    Linked l(own);
    const auto* start = l.world.try_resource<match::NetStart>();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->player, own);
    EXPECT_TRUE(l.world.try_resource<netplay::OnlineSession>());
  }
  // Not in a lobby: no match starts.
  eng::World world;
  world.insert_resource(OnlineState{});
  start_netplay_session(world, {});
  EXPECT_FALSE(world.try_resource<match::NetStart>());
}

TEST(OnlineNetplay, EventsReachMatchNetworking) {
  Linked l(0);
  mp::InputCmd cmd;
  cmd.sequence = 12;
  l.events.send(event::InputDelivery{{4, {cmd}}});
  l.events.send(event::PeerLeft{5});
  l.events.send(event::Message{mp::lobby::Kill{1, 2, "m1", 0}, 4});
  l.events.send(event::Message{mp::lobby::Join{"b", {}}, 4});
  online_receive(l.world);
  EXPECT_EQ(l.events.size(), 0u);
  // The lobby's: the member leaving and the Join.
  std::vector<std::size_t> lobby;
  for (const LobbyEvent& e : l.world.read<LobbyEvent>()) lobby.push_back(e.event.index());
  EXPECT_EQ(lobby, (std::vector<std::size_t>{3, 4}));
  const auto& got = l.world.resource<netplay::SessionInbox>().events;
  ASSERT_EQ(got.size(), 3u);
  const auto* in = std::get_if<netplay::event::Inputs>(&got[0]);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->player, 4);
  ASSERT_EQ(in->records.size(), 1u);
  EXPECT_EQ(in->records[0].seq, 12u);
  const auto* left = std::get_if<netplay::event::PlayerLeft>(&got[1]);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->player, 5);
  const auto* m = std::get_if<netplay::event::Message>(&got[2]);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->player, 4);
  EXPECT_TRUE(l.world.resource<netplay::OnlineSession>().connected);

  // The session ended: match networking loses its connection.
  l.state().link.reset();
  online_receive(l.world);
  EXPECT_FALSE(l.world.resource<netplay::OnlineSession>().connected);
}

// The session task's word on the relay's silence reaches match networking
// each frame, and an ended session keeps the last word (its guest tells its
// own lost link from a host that left).
TEST(OnlineNetplay, TheRelaysSilenceReachesMatchNetworking) {
  Linked l(3);
  const auto quiet = [&] { return l.world.resource<netplay::OnlineSession>().relay_quiet; };
  online_receive(l.world);
  EXPECT_FALSE(quiet());
  l.state().link->relay_quiet->store(true);
  online_receive(l.world);
  EXPECT_TRUE(quiet());
  l.state().link->relay_quiet->store(false);
  online_receive(l.world);
  EXPECT_FALSE(quiet());
  l.state().link->relay_quiet->store(true);
  online_receive(l.world);
  l.state().link.reset();
  online_receive(l.world);
  EXPECT_FALSE(l.world.resource<netplay::OnlineSession>().connected);
  EXPECT_TRUE(quiet());
}

// Past kMaxInboxEvents waiting, the oldest inputs and snapshots go first;
// players leaving and lobby messages stay, and so do the newest inputs.
TEST(OnlineNetplay, FullInboxDropsTheOldestInputsAndSnapshotsFirst) {
  Linked l(0);
  auto inputs = [](std::uint32_t seq) {
    mp::InputCmd cmd;
    cmd.sequence = seq;
    return event::InputDelivery{{4, {cmd}}};
  };
  // Unread from earlier frames: a full inbox of inputs with a player's leave among them.
  auto& waiting = l.world.resource_mut<netplay::SessionInbox>().events;
  for (std::uint32_t i = 0; i < netplay::kMaxInboxEvents; ++i) {
    if (i == 100) waiting.push_back(netplay::event::PlayerLeft{6});
    waiting.push_back(netplay::event::Inputs{4, {netplay::InputRecord{.seq = i}}});
  }
  l.events.send(event::Snapshot{});
  l.events.send(event::Message{mp::lobby::Kill{1, 2, "m1", 0}, 4});
  for (std::uint32_t i = 0; i < 10; ++i) l.events.send(inputs(100000 + i));
  online_receive(l.world);

  const auto& got = l.world.resource<netplay::SessionInbox>().events;
  ASSERT_EQ(got.size(), netplay::kMaxInboxEvents);
  std::size_t left = 0, messages = 0, snapshots = 0;
  std::vector<std::uint32_t> seqs;
  for (const auto& e : got) {
    if (std::holds_alternative<netplay::event::PlayerLeft>(e)) ++left;
    if (std::holds_alternative<netplay::event::Message>(e)) ++messages;
    if (std::holds_alternative<netplay::event::SnapshotIn>(e)) ++snapshots;
    if (const auto* in = std::get_if<netplay::event::Inputs>(&e)) seqs.push_back(in->records.at(0).seq);
  }
  EXPECT_EQ(left, 1u);
  EXPECT_EQ(messages, 1u);
  EXPECT_EQ(snapshots, 1u);
  // 4096 + 13 events: the 13 oldest inputs went, in arrival order the rest stay.
  ASSERT_EQ(seqs.size(), netplay::kMaxInboxEvents - 3);
  EXPECT_EQ(seqs.front(), 13u);
  EXPECT_EQ(seqs.back(), 100009u);
  EXPECT_TRUE(std::is_sorted(seqs.begin(), seqs.end()));
}

TEST(OnlineNetplay, OutgoingTrafficByRole) {
  struct Case {
    PeerId own;
    int target;
    PeerId to;
  };
  const std::vector<Case> cases = {
      {0, netplay::kEveryone, mp::kEveryPlayer},
      {0, 3, 3},
      {2, netplay::kEveryone, 0},
      {2, 0, 0},
  };
  for (const auto& c : cases) {
    Linked l(c.own);
    netplay::online_send_lobby_message(l.world, c.target, mp::lobby::Start{});
    netplay_to_online(l.world);
    const auto sent = l.commands.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* m = std::get_if<command::Message>(&sent[0]);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->to, c.to) << c.own << " " << c.target;
    EXPECT_EQ(m->bytes, *mp::encode_lobby_message(mp::lobby::Start{}));
  }
  Linked host(0);
  mp::Snapshot snap;
  snap.tick = 5;
  netplay::session_send_snapshot(host.world, 2, snap);
  netplay_to_online(host.world);
  auto sent = host.commands.drain();
  ASSERT_EQ(sent.size(), 1u);
  const auto* s = std::get_if<command::Snapshot>(&sent[0]);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->target, 2);
  EXPECT_EQ(s->snapshot.tick, 5u);

  Linked guest(2);
  netplay::InputRecord r;
  r.seq = 8;
  netplay::session_send_inputs(guest.world, {r});
  netplay_to_online(guest.world);
  sent = guest.commands.drain();
  ASSERT_EQ(sent.size(), 1u);
  const auto* in = std::get_if<command::Inputs>(&sent[0]);
  ASSERT_TRUE(in);
  ASSERT_EQ(in->inputs.size(), 1u);
  EXPECT_EQ(in->inputs[0].sequence, 8u);
}

// The link's two systems, run in an app with recording on over a frame with
// traffic both ways, touch only what their statements declare: the inbox
// filled is match networking's, and the queue sent out is the online
// state's.
TEST(OnlineNetplay, TheLinkSystemsDeclareWhatTheyTouch) {
  eng::Channel<OnlineCommand> commands;
  eng::Channel<OnlineEvent> events;
  eng::App app;
  app.add_plugin<OnlinePlugin>();
  app.add_plugin<OnlineNetplayPlugin>();
  auto& state = app.world().resource_mut<OnlineState>();
  state.link = std::make_unique<Link>(commands, events);
  state.status = status::InLobby{0};
  start_netplay_session(app.world(), {});
  events.send(event::PeerLeft{5});
  netplay::online_send_lobby_message(app.world(), netplay::kEveryone, mp::lobby::Start{});
  app.world().set_access_recording(true);
  app.update();
  app.world().set_access_recording(false);
  EXPECT_EQ(app.world().resource<netplay::SessionInbox>().events.size(), 1u);
  EXPECT_EQ(commands.drain().size(), 1u);
  std::vector<eng::TypeId> types;
  for (const eng::ScheduleLabel& label : {eng::ScheduleLabel(eng::Update), eng::ScheduleLabel(eng::Last)})
    if (eng::Schedule* s = app.world().schedules().find(label))
      for (std::size_t i = 0; i < s->system_count(); ++i)
        for (const eng::TypeAccess& used : s->node(i).used)
          if (std::find(types.begin(), types.end(), used.type) == types.end()) types.push_back(used.type);
  EXPECT_FALSE(types.empty());
  std::string undeclared;
  for (const eng::UndeclaredAccess& u : app.world().schedules().undeclared_access(types))
    undeclared += "\n  " + u.describe();
  EXPECT_TRUE(undeclared.empty()) << "touched and not declared:" << undeclared;
}

}  // namespace
}  // namespace online
