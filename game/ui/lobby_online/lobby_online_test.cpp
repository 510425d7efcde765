// The online lobby against a relay the test plays by hand (events in,
// commands out): joining as host and guest, admitting and refusing
// joiners, team changes, the guest following the host, the election and
// the start, the session closing; and two lobbies meeting through a relay
// on the loopback.
#include "drelk/generic/menu.hpp"
#include "game/ui/lobby_online/lobby_online.hpp"
#include "game/netplay/link_notice.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <thread>

#include "engine/core/log.hpp"
#include "game/dev/dev.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"
#include "multiplayer/protocol/listing.hpp"
#include "game/ui/lobby_online/lobby_test_support.hpp"
#include "testing/relay/test_relay.hpp"

namespace ui::lobby_online {
namespace {

using online::event::Joined;
using fixture::Game;
using fixture::Sent;

LobbyMember member(std::uint16_t peer, std::uint8_t team, std::uint8_t games = 1, std::uint8_t uses = 1) {
  LobbyMember m;
  m.name = "P" + std::to_string(peer);
  m.peer = peer;
  m.team = team;
  m.games = games;
  m.uses = uses;
  return m;
}

online::OnlineEvent from(std::uint16_t peer, mp::LobbyMessage m) { return online::event::Message{std::move(m), peer}; }

mp::lobby::Join join(std::string build = std::string(kBuild), std::uint8_t games = 1) {
  return mp::lobby::Join{std::move(build), mp::Profile{"Joiner", 3, 0, games, 0}};
}

template <class T>
std::size_t count(const std::vector<Sent>& sent) {
  return std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return std::holds_alternative<T>(s.message); });
}
std::optional<mp::Refusal> refusal(const std::vector<Sent>& sent) {
  for (const Sent& s : sent)
    if (const auto* r = std::get_if<mp::lobby::Refused>(&s.message)) return r->reason;
  return std::nullopt;
}
std::size_t map_row(std::string_view key) {
  const auto& maps = dev::multiplayer_maps();
  for (std::size_t i = 0; i < maps.size(); ++i)
    if (maps[i].key == key) return i;
  ADD_FAILURE() << key << " is not offered";
  return 0;
}

TEST(OnlineLobby, JoiningAsHostOrGuest) {
  Game host;
  host.step(Joined{7, 0, mp::LobbyCode::from("K7QM2X9D")});
  EXPECT_TRUE(host.lobby().in_lobby);
  EXPECT_EQ(host.lobby().own_peer, 0);
  EXPECT_EQ(host.lobby().code_display, "K7QM-2X9D");
  ASSERT_EQ(host.lobby().members.size(), 1u);
  EXPECT_EQ(host.lobby().members[0].peer, 0);
  EXPECT_FALSE(host.lobby().connecting);
  // The first broadcast goes to everybody at once.
  const auto first = host.sent();
  ASSERT_EQ(count<mp::lobby::Lobby>(first), 1u);
  EXPECT_EQ(first[0].to, mp::kEveryPlayer);

  Game guest;
  guest.lobby().local_count = 3;
  guest.step(Joined{7, 4, std::nullopt});
  EXPECT_EQ(guest.lobby().own_peer, 4);
  EXPECT_EQ(guest.lobby().local_count, 1) << "online play has one local player";
  EXPECT_EQ(guest.lobby().status_text, "Joined. Waiting for the host...");
  EXPECT_FALSE(guest.lobby().code_display);
  const auto sent = guest.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].to, 0);
  const auto* j = std::get_if<mp::lobby::Join>(&sent[0].message);
  ASSERT_TRUE(j);
  EXPECT_EQ(j->build, kBuild);
}

TEST(OnlineLobby, TheHostAdmitsOrRefusesJoiners) {
  struct Case {
    const char* what;
    std::function<void(Game&)> setup;
    mp::lobby::Join message;
    std::uint16_t peer;
    std::optional<mp::Refusal> refused;  // none: admitted, or ignored when `members_after` is unchanged
    std::size_t members_after;
  };
  const std::vector<Case> cases = {
      {"a good joiner", [](Game&) {}, join(), 1, std::nullopt, 2},
      {"another build", [](Game&) {}, join("0.0.9"), 1, mp::Refusal::Version, 1},
      {"no base game: refused for the map before the build is looked at", [](Game&) {}, join("0.0.9", 0), 1,
       mp::Refusal::Map, 1},
      {"a second Join from a member, another build", [](Game& g) { g.lobby().members.push_back(member(1, 1)); },
       join("9.9.9"), 1, std::nullopt, 2},
      {"18 members", [](Game& g) {
         for (std::uint16_t p = 1; p < 18; ++p) g.lobby().members.push_back(member(p, p % 2));
       },
       join(), 30, mp::Refusal::Full, 18},
      {"private: 9 and 8 humans, the joiner makes 9 and 9", [](Game& g) {
         for (std::uint16_t p = 1; p < 17; ++p) g.lobby().members.push_back(member(p, p <= 8 ? 0 : 1));
       },
       join(), 30, std::nullopt, 18},
      {"public: 6 humans each", [](Game& g) {
         g.lobby().listing.kind = ListingSlot::Kind::Unpublished;
         for (std::uint16_t p = 1; p < 12; ++p) g.lobby().members.push_back(member(p, p <= 5 ? 0 : 1));
       },
       join(), 30, mp::Refusal::Full, 12},
      // Held until the match takes joiners (AJoinInFlightDuringTheStart).
      {"a running match that takes nobody yet", [](Game& g) { g.in.match_under_way = true; }, join(), 1,
       std::nullopt, 1},
      {"the map's game there, another build", [](Game& g) { g.lobby().map = map_row("mp_drillyard"); },
       join("x", 0b0101), 1, mp::Refusal::Version, 1},
  };
  for (const Case& c : cases) {
    Game g;
    g.host();
    c.setup(g);
    g.step(from(c.peer, c.message));
    const auto sent = g.sent();
    EXPECT_EQ(refusal(sent), c.refused) << c.what;
    if (c.refused) {
      for (const Sent& s : sent)
        if (std::holds_alternative<mp::lobby::Refused>(s.message)) {
          EXPECT_EQ(s.to, c.peer) << c.what;
        }
    }
    EXPECT_EQ(g.lobby().members.size(), c.members_after) << c.what;
  }
}

TEST(OnlineLobby, AJoinerTakesABotsPlace) {
  // Host alone on team 0 with 8 bots, team 1 full of 9 bots: the joiner goes to team 1 (fewer humans).
  for (const bool in_match : {false, true}) {
    Game g;
    g.host();
    for (int i = 0; i < 9; ++i) lobby::lobby_add_bot(g.lobby(), g.state.core.bot_lobby, 1);
    ASSERT_EQ(g.lobby().bots[1].size(), 9u);
    const std::string last = g.lobby().bots[1].back();
    g.in.match_under_way = in_match;
    g.in.accepts_join_in_progress = in_match;
    eng::log::Capture log;
    const FrameOutput out = g.step(from(5, join()));
    const auto sent = g.sent();
    ASSERT_EQ(g.lobby().members.size(), 2u) << in_match;
    EXPECT_EQ(g.lobby().members[1].team, 1);
    EXPECT_EQ(g.lobby().bots[1].size(), 8u) << "the last bot made room";
    if (!in_match) {
      EXPECT_TRUE(out.joins.empty());
      continue;
    }
    ASSERT_EQ(out.joins.size(), 1u);
    EXPECT_EQ(out.joins[0].player, 5);
    EXPECT_EQ(out.joins[0].team, 1);
    EXPECT_EQ(out.joins[0].replaces, last);
    EXPECT_TRUE(log.contains("matchmaking: Joiner joins the match in place of Some(\"" + last + "\")"));
    // To the joiner alone: the lobby, the map's layout, then the start.
    std::vector<std::size_t> to_joiner;
    for (const Sent& s : sent)
      if (s.to == 5) to_joiner.push_back(s.message.index());
    ASSERT_GE(to_joiner.size(), 3u);
    EXPECT_EQ(to_joiner.front(), 2u);
    EXPECT_EQ(to_joiner[1], 14u);
    EXPECT_EQ(to_joiner.back(), 3u);
  }
}

TEST(OnlineLobby, TeamSwitches) {
  struct Case {
    const char* what;
    bool public_lobby;
    std::uint8_t guests_on_0, guests_on_1;  // besides the host on team 0
    std::uint8_t bots_on_1;
    std::uint16_t mover;  // whose SwitchTeam
    bool moved;
  };
  // Guest peers: team 0 gets 1.., team 1 gets 10..
  const std::vector<Case> cases = {
      {"public 3 against 2: from team 0", true, 2, 2, 0, 1, true},
      {"public 3 against 2: from team 1", true, 2, 2, 0, 10, false},
      {"private 3 against 2: from team 1", false, 2, 2, 0, 10, true},
      {"private: team 0 full of bots gives one up", false, 0, 1, 0, 10, true},
      {"public: team 1 at 6 with a bot swaps it", true, 1, 0, 6, 1, true},
  };
  for (const Case& c : cases) {
    Game g;
    g.host();
    if (c.public_lobby) g.lobby().listing.kind = ListingSlot::Kind::Unpublished;
    for (std::uint16_t i = 0; i < c.guests_on_0; ++i) g.lobby().members.push_back(member(1 + i, 0));
    for (std::uint16_t i = 0; i < c.guests_on_1; ++i) g.lobby().members.push_back(member(10 + i, 1));
    for (int i = 0; i < c.bots_on_1; ++i) lobby::lobby_add_bot(g.lobby(), g.state.core.bot_lobby, 1);
    if (std::string_view(c.what).find("full of bots") != std::string_view::npos)
      while (lobby_team_count(g.lobby(), 0) < 9) lobby::lobby_add_bot(g.lobby(), g.state.core.bot_lobby, 0);
    const auto before = g.lobby().bots;
    const std::uint8_t team = std::find_if(g.lobby().members.begin(), g.lobby().members.end(),
                                           [&](const LobbyMember& m) { return m.peer == c.mover; })->team;
    g.step(from(c.mover, mp::lobby::SwitchTeam{}));
    const auto it = std::find_if(g.lobby().members.begin(), g.lobby().members.end(),
                                 [&](const LobbyMember& m) { return m.peer == c.mover; });
    EXPECT_EQ(it->team != team, c.moved) << c.what;
    const std::uint8_t to = team == 0 ? 1 : 0;
    if (c.moved && lobby_team_count(g.lobby(), to) > (c.public_lobby ? 6u : 9u))
      ADD_FAILURE() << c.what << ": the team went past its cap";
    if (c.moved && before[to].size() != g.lobby().bots[to].size()) {
      EXPECT_EQ(g.lobby().bots[team].back(), before[to].back()) << c.what << ": the bot moved to the mover's old team";
    }
  }
}

TEST(OnlineLobby, TheGuestFollowsTheHost) {
  Game g;
  g.guest(3);
  // The host's lobby: settings, members (this game on team 1) and bots.
  mp::lobby::Lobby l;
  l.settings = {"mp_saltmarsh", 2, 3, 4, 2, 1};
  l.members = {{0, {"Host", 1, 0, 1, 0}, 0}, {3, {"Me", 2, 0, 1, 0}, 1}};
  l.bots = {std::vector<std::string>{"Bot A"}, std::vector<std::string>{}};
  g.step(from(0, l));
  EXPECT_EQ(g.lobby().map, map_row("mp_saltmarsh"));
  EXPECT_EQ(g.lobby().mode, 2);
  EXPECT_EQ(g.lobby().time_limit, 3);
  EXPECT_EQ(g.lobby().score_limit, 4);
  EXPECT_EQ(g.lobby().bot_skill, 2);
  EXPECT_TRUE(g.lobby().hardcore);
  EXPECT_EQ(g.lobby().members.size(), 2u);
  EXPECT_EQ(g.lobby().teams[0], 1) << "this game's team is its member's";
  EXPECT_EQ(g.lobby().bots[0], std::vector<std::string>{"Bot A"});

  // Out-of-range values are not taken; another guest's messages are ignored.
  l.settings = {"mp_saltmarsh", 9, 6, 6, 4, 0};
  l.bots = {};
  g.step(from(2, l));
  EXPECT_EQ(g.lobby().bots[0].size(), 1u) << "from a guest: ignored";
  g.step(from(0, l));
  EXPECT_EQ(g.lobby().mode, 2);
  EXPECT_EQ(g.lobby().time_limit, 3);
  EXPECT_EQ(g.lobby().bot_skill, 2);
  EXPECT_FALSE(g.lobby().hardcore);

  // A team change is asked of the host.
  g.lobby().switch_team_requested = true;
  g.step();
  const auto sent = g.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<mp::lobby::SwitchTeam>(sent[0].message));
  EXPECT_EQ(sent[0].to, 0);

  // Start during a match is ignored; in the front end it starts the lobby's map.
  g.in.match_under_way = true;
  EXPECT_FALSE(g.step(from(0, mp::lobby::Start{})).net_start);
  EXPECT_FALSE(g.lobby().start_requested);
  g.in.match_under_way = false;
  const FrameOutput out = g.step(from(0, mp::lobby::Start{}));
  EXPECT_TRUE(g.lobby().start_requested);
  EXPECT_EQ(g.state.core.pending_map, "mp_saltmarsh");
  ASSERT_TRUE(out.net_start);
  EXPECT_EQ(out.net_start->player, 3);
  EXPECT_EQ(out.net_start->members.size(), 2u);
}

TEST(OnlineLobby, AGuestWithoutTheMapLeaves) {
  struct Case {
    std::string map;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"mymap", "That lobby is on a custom map you haven't got (mymap)."},
      {"sorrel_nowhere", "That lobby is on a map from Sorrel, which isn't installed."},
  };
  for (const Case& c : cases) {
    Game g;
    g.guest(2);
    eng::log::Capture log;
    mp::lobby::Lobby l;
    l.settings.map = c.map;
    g.step(from(0, l));
    EXPECT_EQ(g.lobby().status_text, c.text);
    EXPECT_TRUE(log.contains("online: leaving: " + c.text));
    EXPECT_FALSE(g.lobby().in_lobby);
    EXPECT_EQ(g.lobby().pending_action, 2);
    EXPECT_TRUE(g.session.link) << "the session is left on the next frame";
    g.step();
    EXPECT_FALSE(g.session.link);
    EXPECT_EQ(g.session.status, online::OnlineStatus(online::status::Idle{}));
    EXPECT_EQ(g.lobby().status_text, c.text) << "leaving keeps the status line";
  }
}

TEST(OnlineLobby, RefusalsAndTheSessionClosing) {
  const std::vector<std::pair<mp::Refusal, std::string_view>> refusals = {
      {mp::Refusal::Full, "That lobby is full."},
      {mp::Refusal::Version, "The host is on a different version of the game. Update to play together."},
      {mp::Refusal::Started, "That lobby's match has already started."},
      {mp::Refusal::Map, "That lobby's map is from a game you haven't got installed."},
  };
  for (const auto& [reason, text] : refusals) {
    Game g;
    g.guest(1);
    g.step(from(0, mp::lobby::Refused{reason}));
    EXPECT_EQ(g.lobby().status_text, text);
    EXPECT_FALSE(g.lobby().in_lobby);
    g.step();
    EXPECT_FALSE(g.session.link) << text;
  }

  Game g;
  g.host();
  g.lobby().members.push_back(member(1, 1));
  g.lobby().pending_action = 7;
  g.step(online::event::Ended{"Lost the connection to the relay."});
  EXPECT_EQ(g.lobby().status_text, "Lost the connection to the relay.");
  EXPECT_FALSE(g.lobby().in_lobby);
  EXPECT_TRUE(g.lobby().members.empty());
  EXPECT_FALSE(g.lobby().code_display);
  EXPECT_EQ(g.lobby().pending_action, 255);
}

// A guest in its running match heeds neither a refusal (the host answers
// Joins before its start: a refusal now is forged or another game's) nor a
// lobby on a map it lacks (a running match keeps its map): both once sent a
// playing guest to the menus.
TEST(OnlineLobby, ARunningMatchIgnoresRefusalsAndLobbiesItCannotFollow) {
  mp::lobby::Lobby missing;
  missing.settings.map = "mymap";
  const struct {
    const char* what;
    mp::LobbyMessage message;
  } cases[] = {
      {"a refusal for the version", mp::lobby::Refused{mp::Refusal::Version}},
      {"a refusal for a match already started", mp::lobby::Refused{mp::Refusal::Started}},
      {"a lobby on a map this game lacks", missing},
  };
  for (const auto& c : cases) {
    Game g;
    g.guest(1);
    g.lobby().status_text = "playing";
    g.in.match_under_way = true;
    g.step(from(0, c.message));
    g.step();
    EXPECT_TRUE(g.lobby().in_lobby) << c.what;
    EXPECT_TRUE(g.session.link) << c.what;
    EXPECT_EQ(g.lobby().status_text, "playing") << c.what;
  }
}

// A guest that left its match because its host stopped answering leaves the
// lobby as well, and the menus say why.
TEST(OnlineLobby, AGuestWhoseHostStoppedAnsweringLeavesTheLobbyWithTheReason) {
  Game g;
  g.guest(1);
  g.in.left_match_message = std::string(netplay::kHostSilentText);
  eng::log::Capture log;
  g.step();
  g.in.left_match_message.reset();
  EXPECT_FALSE(g.lobby().in_lobby);
  EXPECT_FALSE(g.session.link);
  EXPECT_EQ(g.lobby().status_text, netplay::kHostSilentText);
  EXPECT_TRUE(log.contains("online: leaving: The host stopped answering."));
  g.step();
  EXPECT_EQ(g.lobby().status_text, netplay::kHostSilentText);
}

// A guest dropped from its running match (the host stopped answering or
// sent nothing usable, the relay closed the lobby) lands on the home screen,
// which shows why in its message popup, once: nothing shows over the match,
// and a host whose session ends while its match runs keeps on playing.
TEST(OnlineLobby, AGuestDroppedFromItsMatchIsToldWhyOnTheHomeScreen) {
  struct Case {
    const char* what;
    bool host;
    std::function<void(Game&)> drop;  // during the match
    std::string shown;                // the home screen's message; empty: none
  };
  const std::string relay_gone = "The host is gone, and the lobby with it.";
  const std::vector<Case> cases = {
      {"the host stopped answering", false,
       [](Game& g) { g.in.left_match_message = std::string(netplay::kHostSilentText); },
       std::string(netplay::kHostSilentText)},
      {"the host's data can't be read", false,
       [](Game& g) { g.in.left_match_message = std::string(netplay::kBrokenHostText); },
       std::string(netplay::kBrokenHostText)},
      {"the host stopped answering, the lobby left in the same frame", false,
       [](Game& g) {
         g.lobby().pending_action = 2;
         g.in.left_match_message = std::string(netplay::kHostSilentText);
       },
       std::string(netplay::kHostSilentText)},
      {"the relay closed the lobby", false, [&](Game& g) { g.step(online::event::Ended{relay_gone}); }, relay_gone},
      {"a host's session ended", true,
       [](Game& g) { g.step(online::event::Ended{"Lost the connection to the relay."}); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game g(true);
    auto popup = std::make_shared<Menu>();
    popup->window.name = "error_popmenu";
    std::const_pointer_cast<UiContent>(g.state.content.content)->menus["error_popmenu"] = popup;
    auto shown = [&] {
      return !g.state.core.open.empty() && g.state.core.open.back().name == "error_popmenu"
                 ? std::optional(dvar_get(g.state.core, "com_errormessage"))
                 : std::nullopt;
    };
    if (c.host) g.host();
    else g.guest(1);
    g.in.match_under_way = true;
    c.drop(g);
    g.step();
    g.in.left_match_message.reset();
    EXPECT_FALSE(shown()) << "a popup over the match";
    g.step();
    // The front end's first frames.
    g.in.match_under_way = false;
    g.step();
    if (c.shown.empty()) {
      EXPECT_FALSE(shown()) << *shown();
      continue;
    }
    EXPECT_EQ(shown(), c.shown);
    menu_close(g.state, "error_popmenu");
    g.step();
    EXPECT_FALSE(shown()) << "shown again";
  }
}

TEST(OnlineLobby, LeavingEndsTheSessionAndMatchmaking) {
  Game g;
  g.host();
  g.mm.state = matchmaking::search::Hosting{0};
  g.lobby().status_text = "kept";
  g.lobby().pending_action = 2;
  g.step();
  EXPECT_FALSE(g.session.link);
  EXPECT_TRUE(g.commands.is_closed());
  EXPECT_TRUE(std::holds_alternative<matchmaking::search::Idle>(g.mm.state));
  EXPECT_FALSE(g.lobby().in_lobby);
  EXPECT_TRUE(g.lobby().members.empty());
  EXPECT_EQ(g.lobby().status_text, "kept");

  // A searching matchmaker keeps searching.
  Game s;
  s.mm.state = matchmaking::search::Searching{};
  s.lobby().pending_action = 2;
  s.step();
  EXPECT_TRUE(std::holds_alternative<matchmaking::search::Searching>(s.mm.state));
}

TEST(OnlineLobby, TheHostSendsItsLobbyOnlyWhenItChanged) {
  Game g;
  g.host();
  g.step();
  EXPECT_TRUE(g.sent().empty()) << "unchanged: nothing sent";
  lobby::lobby_add_bot(g.lobby(), g.state.core.bot_lobby, 1);
  g.step();
  const auto sent = g.sent();
  ASSERT_EQ(count<mp::lobby::Lobby>(sent), 1u);
  EXPECT_EQ(std::get<mp::lobby::Lobby>(sent[0].message).bots[1].size(), 1u);
  g.step();
  EXPECT_TRUE(g.sent().empty());

  // A member leaving in the lobby: the member goes, no bot comes.
  g.lobby().members.push_back(member(4, 1));
  g.step();
  g.sent();
  g.step(online::event::PeerLeft{4});
  EXPECT_EQ(g.lobby().members.size(), 1u);
  EXPECT_EQ(g.lobby().bots[1].size(), 1u);
  // During a match the host fills the leaver's place with a bot.
  g.lobby().members.push_back(member(5, 1));
  g.in.match_under_way = true;
  g.step(online::event::PeerLeft{5});
  EXPECT_EQ(g.lobby().bots[1].size(), 2u);
  g.step(online::event::PeerLeft{99});
  EXPECT_EQ(g.lobby().bots[1].size(), 2u) << "nobody of that number";
}

// A host with one member, both with the base game, that asked the relay for an election.
void electing(Game& g) {
  g.host();
  g.lobby().members[0].games = 1;
  g.lobby().members.push_back(member(3, 1));
  lobby::lobby_request_start(g.state.core, g.state.lobby.lobby, g.in.now);
  g.step();
  g.sent();
  EXPECT_EQ(g.elections, 1u);
}

TEST(OnlineLobby, ElectionAndStart) {
  // Alone: the host starts at once, sending the layout and the start to everybody.
  {
    Game g;
    g.host();
    lobby::lobby_request_start(g.state.core, g.state.lobby.lobby, g.in.now);
    const FrameOutput out = g.step();
    const auto sent = g.sent();
    EXPECT_EQ(g.elections, 0u);
    EXPECT_GE(count<mp::lobby::Layout>(sent), 1u);
    ASSERT_EQ(count<mp::lobby::Start>(sent), 1u);
    EXPECT_EQ(sent.back().to, mp::kEveryPlayer);
    ASSERT_TRUE(out.net_start);
    EXPECT_EQ(out.net_start->player, 0);
  }
  // Two members with the same games: an election; the relay makes member 3 the host.
  {
    Game g;
    g.host();
    g.lobby().members[0].games = 1;
    g.lobby().members.push_back(member(3, 1));
    g.mm.state = matchmaking::search::Hosting{0};
    g.session.room = 7;
    lobby::lobby_request_start(g.state.core, g.state.lobby.lobby, g.in.now);
    lobby::lobby_request_start(g.state.core, g.state.lobby.lobby, g.in.now + 1);
    EXPECT_EQ(*g.lobby().election_requested_at, g.in.now) << "a second request while pending is ignored";
    g.step();
    g.sent();
    EXPECT_EQ(g.elections, 1u);
    g.step(online::event::HostSwap{3});
    EXPECT_EQ(g.lobby().own_peer, 3);
    EXPECT_EQ(g.lobby().members[0].peer, 3) << "the old host's entry";
    EXPECT_EQ(g.lobby().members[1].peer, 0) << "the new host's entry";
    EXPECT_FALSE(g.lobby().election_requested_at);
    EXPECT_FALSE(g.lobby().start_requested) << "a guest now: the new host starts";
    EXPECT_TRUE(std::holds_alternative<matchmaking::search::InLobby>(g.mm.state)) << "no longer hosting";
    EXPECT_EQ(std::get<matchmaking::search::InLobby>(g.mm.state).room, 7u);
  }
  // The same seen from member 3: it becomes the host, broadcasts at once and starts.
  {
    Game g;
    g.guest(3);
    g.lobby().members = {member(0, 0), member(3, 1)};
    g.mm.state = matchmaking::search::InLobby{};
    g.step(online::event::HostSwap{3});
    EXPECT_EQ(g.lobby().own_peer, 0);
    EXPECT_TRUE(g.lobby().start_requested);
    EXPECT_TRUE(std::holds_alternative<matchmaking::search::Hosting>(g.mm.state));
    g.step();
    const auto sent = g.sent();
    EXPECT_EQ(count<mp::lobby::Lobby>(sent), 1u) << "the new host sends the lobby at once";
    EXPECT_EQ(count<mp::lobby::Start>(sent), 1u);
  }
  // The relay keeps the host (changed 0): it starts as host.
  {
    Game g;
    electing(g);
    const FrameOutput out = g.step(online::event::HostSwap{std::nullopt});
    EXPECT_FALSE(g.lobby().election_requested_at);
    EXPECT_EQ(count<mp::lobby::Start>(g.sent()), 1u);
    EXPECT_TRUE(out.net_start);
  }
  // The relay never answers: the host starts after more than 5 seconds.
  {
    Game g;
    electing(g);
    g.in.now += 5.0;
    g.step();
    EXPECT_EQ(count<mp::lobby::Start>(g.sent()), 0u);
    g.in.now += 0.25;
    eng::log::Capture log;
    g.step();
    EXPECT_TRUE(log.contains("online: no host election from the relay; starting as host"));
    g.step();
    EXPECT_EQ(count<mp::lobby::Start>(g.sent()), 1u);
  }
  // A start asked for while a match is under way calls no election: the
  // host stays and starts as host.
  {
    Game g;
    g.host();
    g.lobby().members[0].games = 1;
    g.lobby().members.push_back(member(3, 1));
    g.in.match_under_way = true;
    lobby::lobby_request_start(g.state.core, g.state.lobby.lobby, g.in.now);
    g.step();
    g.sent();
    EXPECT_EQ(g.elections, 0u);
    EXPECT_FALSE(g.lobby().election_requested_at);
    EXPECT_TRUE(g.lobby().start_requested);
    EXPECT_EQ(g.lobby().own_peer, 0);
  }
  // Not everyone has Sorrel while a class uses it: no election, the log names it.
  {
    Game g;
    g.host();
    g.lobby().members[0].games = 0b0101;
    g.lobby().members[0].uses = 0b0100;
    g.lobby().members.push_back(member(3, 1, 0b0001, 0));
    eng::log::Capture log;
    lobby::lobby_request_start(g.state.core, g.state.lobby.lobby, g.in.now);
    EXPECT_TRUE(log.contains("online: not everyone has the games in play (SORREL); this game stays the host"));
    EXPECT_TRUE(g.lobby().start_requested);
  }
}

// A relay played by the test between whole games: it numbers them (0 the
// host), routes what each sends as it does (a player may send only to the
// host; anything else is counted, as the relay ends that player's
// connection), and holds the election's answer for the test to give.
struct HandRelay {
  std::vector<Game*> games;
  std::vector<std::uint16_t> peer;
  std::vector<bool> held;  // what the game sends stays in flight until routed by hand
  std::size_t refused_sends = 0;

  std::size_t add(Game& g) {
    games.push_back(&g);
    held.push_back(false);
    peer.push_back(static_cast<std::uint16_t>(games.size() - 1));
    g.step(Joined{7, peer.back(), peer.back() == 0 ? std::optional(mp::LobbyCode::from("K7QM2X9D")) : std::nullopt});
    return games.size() - 1;
  }
  // Everything game i has sent since the last call, to its receivers' event pipes.
  void route(std::size_t i) {
    for (Sent& s : games[i]->sent()) {
      const std::uint16_t sender = peer[i];
      if (sender != 0 && s.to != 0) {
        ++refused_sends;
        continue;
      }
      for (std::size_t j = 0; j < games.size(); ++j)
        if (j != i && (s.to == mp::kEveryPlayer || s.to == peer[j]))
          games[j]->events.send(from(sender, s.message));
    }
  }
  void elect(std::optional<std::uint16_t> winner) {
    if (winner)
      for (std::uint16_t& p : peer) p = p == 0 ? *winner : p == *winner ? 0 : p;
    for (Game* g : games) g->events.send(online::event::HostSwap{winner});
  }
};

// A Join in every window of the host's way from its lobby into the match:
// each joiner ends in the match beside the others, in the host's start or
// handed to match networking (a Join that comes between the start and the
// running match's taking joiners waits for it), and no host sends what a
// demoted host may not. A match that never takes joiners refuses the one
// that waited, once the wait is over.
TEST(OnlineLobby, AJoinInFlightDuringTheStart) {
  enum class Window {
    BeforeTheStart,
    ElectionKeepsTheHost,      // reaches the host while it waits for the relay; the host stays
    ElectionMovesTheHost,      // reaches the host while it waits; the relay makes the friend the host
    SwappedBeforeItArrives,    // sent to the old host, which hears of the swap first
    WithTheElectionsAnswer,    // in the host's frame that brings the relay's answer
    AfterTheStartWentOut,      // the frame after the start, the host still in the front end
    WhileTheMatchLoads,
    IntoTheRunningMatch,
    NeverTakenIn,              // while the match loads, and the match never takes joiners
  };
  struct Case {
    const char* what;
    Window window;
    std::optional<std::string_view> refused;  // none: in the match
  };
  const std::string_view started = "That lobby's match has already started.";
  const std::vector<Case> cases = {
      {"before the start", Window::BeforeTheStart, std::nullopt},
      {"during an election that keeps the host", Window::ElectionKeepsTheHost, std::nullopt},
      {"during an election that moves the host", Window::ElectionMovesTheHost, std::nullopt},
      {"to the old host after the swap", Window::SwappedBeforeItArrives, std::nullopt},
      {"with the election's answer", Window::WithTheElectionsAnswer, std::nullopt},
      {"after the start went out", Window::AfterTheStartWentOut, std::nullopt},
      {"while the match loads", Window::WhileTheMatchLoads, std::nullopt},
      {"into the running match", Window::IntoTheRunningMatch, std::nullopt},
      {"into a match that never takes joiners", Window::NeverTakenIn, started},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game host, buddy, joiner;
    HandRelay relay;
    std::map<Game*, std::optional<match::NetStart>> starts;
    std::vector<netplay::JoinInProgress> handed_over;
    const std::array<Game*, 3> all{&host, &buddy, &joiner};
    // One frame of every game; a game whose start came out is in its match from its next frame.
    auto frame = [&](std::initializer_list<Game*> which) {
      for (Game* g : which) {
        FrameOutput out = g->step();
        if (out.net_start) starts[g] = out.net_start;
        for (auto& j : out.joins) handed_over.push_back(std::move(j));
        for (std::size_t i = 0; i < relay.games.size(); ++i)
          if (relay.games[i] == g && !relay.held[i]) relay.route(i);
      }
    };
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        frame({&host, &buddy, &joiner});
        for (Game* g : all)
          if (starts[g]) g->in.match_under_way = true;
      }
    };
    relay.add(host);
    relay.route(0);
    relay.add(buddy);
    relay.route(1);
    frames(2);
    ASSERT_EQ(host.lobby().members.size(), 2u);
    ASSERT_EQ(buddy.lobby().members.size(), 2u);
    relay.add(joiner);
    relay.held[2] = true;  // its Join is in flight until the window comes
    auto release = [&] {
      relay.held[2] = false;
      relay.route(2);
    };

    if (c.window == Window::BeforeTheStart) {
      release();
      frames(2);
    }
    lobby::lobby_request_start(host.state.core, host.state.lobby.lobby, host.in.now);
    frame({&host});
    ASSERT_EQ(host.elections, 1u);
    switch (c.window) {
      case Window::ElectionKeepsTheHost:
      case Window::ElectionMovesTheHost:
        release();
        frame({&host});
        EXPECT_EQ(host.lobby().members.size(), 2u) << "held until the relay answers";
        relay.elect(c.window == Window::ElectionMovesTheHost ? std::optional<std::uint16_t>(1) : std::nullopt);
        break;
      case Window::SwappedBeforeItArrives:
        relay.elect(1);
        // The relay had routed the Join before it swapped: it reaches the old
        // host after the swap's notice.
        for (Sent& s : joiner.sent()) host.events.send(from(2, s.message));
        relay.held[2] = false;
        break;
      case Window::WithTheElectionsAnswer:
        relay.elect(std::nullopt);
        release();
        break;
      case Window::AfterTheStartWentOut:
      case Window::WhileTheMatchLoads:
      case Window::IntoTheRunningMatch:
      case Window::NeverTakenIn:
        relay.elect(std::nullopt);
        frame({&host});
        ASSERT_TRUE(starts[&host]);
        if (c.window != Window::AfterTheStartWentOut) host.in.match_under_way = true;
        host.in.accepts_join_in_progress = c.window == Window::IntoTheRunningMatch;
        release();
        break;
      case Window::BeforeTheStart:
        relay.elect(std::nullopt);
        break;
    }
    frames(6);
    // The match host's running match takes joiners from here on (but the one that never does).
    for (Game* g : all)
      if (starts[g] && starts[g]->player == 0) {
        g->in.match_under_way = true;
        if (c.window != Window::NeverTakenIn) g->in.accepts_join_in_progress = true;
        else g->in.now += kJoinStartHoldSeconds + 1;
      }
    frames(6);

    EXPECT_EQ(relay.refused_sends, 0u) << "a demoted host sent to a player";
    Game* match_host = nullptr;
    for (Game* g : all)
      if (starts[g] && starts[g]->player == 0) match_host = g;
    ASSERT_TRUE(match_host) << "nobody started the match as its host";
    const std::uint16_t joiner_peer = relay.peer[2];
    const auto& hosted = starts[match_host]->members;
    const bool in_host_start = std::any_of(hosted.begin(), hosted.end(), [&](const mp::Member& m) { return m.peer == joiner_peer; });
    const bool handed = std::any_of(handed_over.begin(), handed_over.end(),
                                    [&](const auto& j) { return j.player == static_cast<std::int16_t>(joiner_peer); });
    if (c.refused) {
      EXPECT_FALSE(starts[&joiner]) << "a refused joiner began a match";
      EXPECT_FALSE(in_host_start || handed);
      EXPECT_EQ(joiner.lobby().status_text, *c.refused);
      EXPECT_FALSE(joiner.lobby().in_lobby);
    } else {
      ASSERT_TRUE(starts[&joiner]) << "the joiner never began: " << joiner.lobby().status_text;
      EXPECT_EQ(starts[&joiner]->player, joiner_peer);
      EXPECT_TRUE(in_host_start || handed) << "the host's match does not know the joiner";
    }
    // The friend who was in the lobby all along plays in every case.
    EXPECT_TRUE(starts[&buddy]);
  }
}

// A guest whose Join the host never answers gives up with a message.
TEST(OnlineLobby, AGuestLeftWithoutAnAnswerGivesUp) {
  Game g;
  g.guest(4);
  g.in.now += kJoinAnswerSeconds - 1;
  g.step();
  EXPECT_TRUE(g.lobby().in_lobby);
  // A start before the host took this game in is not its match.
  EXPECT_FALSE(g.step(from(0, mp::lobby::Start{})).net_start);
  g.in.now += 2;
  eng::log::Capture log;
  g.step();
  EXPECT_FALSE(g.lobby().in_lobby);
  EXPECT_EQ(g.lobby().status_text, kNoAnswerText);
  EXPECT_TRUE(log.contains(fmt::format("online: leaving: {}", kNoAnswerText)));
  g.step();
  EXPECT_FALSE(g.session.link) << "the session is left";

  // Taken in, it waits for the host's start as long as it takes.
  Game in;
  in.guest(4);
  mp::lobby::Lobby l;
  l.settings = {"mp_saltmarsh", 0, 1, 2, 1, 0};
  l.members = {{0, {"Host", 1, 0, 1, 0}, 0}, {4, {"Me", 2, 0, 1, 0}, 1}};
  in.step(from(0, l));
  in.in.now += 10 * kJoinAnswerSeconds;
  in.step();
  EXPECT_TRUE(in.lobby().in_lobby);
}

TEST(OnlineLobby, MatchmakerFollowsTheHost) {
  namespace search = matchmaking::search;
  online::OnlineState session;
  session.room = 42;
  session.status = online::status::InLobby{2};
  matchmaking::Matchmaker mm;
  mm.now = 50;
  mm.state = search::Hosting{1};
  matchmaker_host_changed(mm, true, session);
  EXPECT_TRUE(std::holds_alternative<search::Hosting>(mm.state)) << "still hosting: no change";
  matchmaker_host_changed(mm, false, session);
  const auto* joined = std::get_if<search::InLobby>(&mm.state);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->relay, 1u);
  EXPECT_EQ(joined->room, 42u);
  EXPECT_FLOAT_EQ(joined->since, 44.0f);
  EXPECT_TRUE(joined->skip.empty());
  matchmaker_host_changed(mm, true, session);
  ASSERT_TRUE(std::holds_alternative<search::Hosting>(mm.state));
  EXPECT_EQ(std::get<search::Hosting>(mm.state).relay, 1u);
  session.status = online::status::Connecting{};
  matchmaker_host_changed(mm, false, session);
  EXPECT_EQ(std::get<search::InLobby>(mm.state).room, 0u) << "not in a lobby: no lobby id";
  mm.state = search::Idle{};
  matchmaker_host_changed(mm, true, session);
  EXPECT_TRUE(std::holds_alternative<search::Idle>(mm.state));
}

// Two games meet through a relay on the loopback: one opens a lobby, the
// other joins with its code and is admitted; the host starts and both begin
// the online match.
TEST(OnlineLobby, TwoGamesMeetThroughTheRelayAndStart) {
  testing_support::TestRelay relay;
  UiRecords host = ui_records_new(nullptr, default_setting_pages(), StatsStore{});
  UiRecords guest = ui_records_new(nullptr, default_setting_pages(), StatsStore{});
  online::OnlineState host_session, guest_session;
  matchmaking::Matchmaker host_mm, guest_mm;
  layout::SyncedLayout host_layout, guest_layout;
  FrameInput in;
  in.relay = [&] { return relay.endpoint; };
  std::optional<match::NetStart> host_start, guest_start;
  auto frames = [&](auto done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      in.now += 0.001;  // far from the election's timeout
      const auto now = std::chrono::steady_clock::now();
      if (auto out = online_lobby_update(host, host_session, host_mm, host_layout, in,
                                         online::online_take_events(host_session, now).lobby);
          out.net_start)
        host_start = out.net_start;
      if (auto out = online_lobby_update(guest, guest_session, guest_mm, guest_layout, in,
                                         online::online_take_events(guest_session, now).lobby);
          out.net_start)
        guest_start = out.net_start;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  lobby::lobby_ui_script(host, std::vector<std::string>{"lobbyInvite"});
  ASSERT_TRUE(frames([&] { return host.lobby.lobby.in_lobby; })) << host.lobby.lobby.status_text;
  ASSERT_TRUE(host.lobby.lobby.code_display);
  dvar_set(guest.core, guest.stats, "ui_pm_code", *host.lobby.lobby.code_display);
  lobby::lobby_ui_script(guest, std::vector<std::string>{"lobbyJoinCode"});
  ASSERT_TRUE(frames([&] { return host.lobby.lobby.members.size() == 2 && guest.lobby.lobby.members.size() == 2; }))
      << guest.lobby.lobby.status_text;
  EXPECT_EQ(guest.lobby.lobby.own_peer, host.lobby.lobby.members[1].peer);
  EXPECT_EQ(guest.lobby.lobby.teams[0], 1) << "the joiner went to the emptier team";
  lobby::lobby_ui_script(host, std::vector<std::string>{"lobbyNext", "time"});
  ASSERT_TRUE(frames([&] { return guest.lobby.lobby.time_limit == host.lobby.lobby.time_limit; }));
  // The host starts; the relay answers the election; both games begin the match.
  lobby::lobby_request_start(host.core, host.lobby.lobby, in.now);
  ASSERT_TRUE(frames([&] { return host_start && guest_start; }));
  EXPECT_EQ(host_start->members.size(), 2u);
  EXPECT_EQ(guest_start->members.size(), 2u);
  EXPECT_NE(host_start->player, guest_start->player);
  EXPECT_TRUE(host_start->player == 0 || guest_start->player == 0);
  EXPECT_TRUE(guest.lobby.lobby.start_requested || host.lobby.lobby.start_requested);
}

}  // namespace
}  // namespace ui::lobby_online
