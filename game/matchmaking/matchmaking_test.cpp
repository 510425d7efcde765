// Public matchmaking: the choice of a lobby, the search's pacing and
// decisions, session tracking and list refreshes against scripted results,
// and a whole search through relays on loopback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "game/matchmaking/matchmaking.hpp"
#include "multiplayer/relay/rooms.hpp"
#include "testing/relay/test_relay.hpp"
#include "testing/scratch_dir.hpp"

namespace matchmaking {
namespace {

using namespace std::chrono_literals;

FoundLobby lobby(std::uint64_t room, std::uint8_t members, std::uint16_t ping, std::uint8_t state = 0,
                 std::uint64_t relay = 0, std::uint8_t open = 1, std::uint8_t max = 8) {
  FoundLobby l;
  l.entry.room = room;
  l.entry.members = members;
  l.entry.ping_ms = ping;
  l.entry.listing = mp::Listing{"war", "mp_drillyard", members, max, state, 0, open, ""};
  l.relay = relay;
  return l;
}

TEST(PublicMatchmaking, ChoosesALobby) {
  struct Case {
    const char* name;
    std::vector<FoundLobby> lobbies;
    Skip skip;
    std::optional<std::uint64_t> room;  // the chosen lobby's room
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}, std::nullopt},
      {"more members first", {lobby(1, 2, 10), lobby(2, 5, 90)}, {}, 2},
      {"waiting before running", {lobby(1, 4, 10, 1), lobby(2, 4, 90, 0)}, {}, 2},
      {"running states rank alike", {lobby(1, 4, 30, 2), lobby(2, 4, 20, 1)}, {}, 2},
      {"lower ping", {lobby(1, 3, 60), lobby(2, 3, 40)}, {}, 2},
      {"lower room id", {lobby(9, 3, 40), lobby(4, 3, 40)}, {}, 4},
      {"earlier on a full tie", {lobby(4, 3, 40, 0, 1), lobby(4, 3, 40, 0, 0)}, {}, 4},
      {"closed lobbies are not joinable", {lobby(1, 7, 10, 0, 0, 0), lobby(2, 1, 99)}, {}, 2},
      {"full lobbies are not joinable", {lobby(1, 8, 10), lobby(2, 1, 99)}, {}, 2},
      {"the relay's cap of 18", {lobby(1, 18, 10, 0, 0, 1, 24), lobby(2, 1, 99)}, {}, 2},
      {"skipped lobbies", {lobby(1, 7, 10, 0, 0), lobby(1, 6, 10, 0, 1)}, {{0, 1}}, 1},
      {"everything skipped", {lobby(1, 7, 10)}, {{0, 1}}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto chosen = choose_lobby(c.lobbies, c.skip);
    EXPECT_EQ(chosen.has_value(), c.room.has_value()) << c.name;
    if (chosen && c.room) {
      EXPECT_EQ(c.lobbies[*chosen].entry.room, *c.room) << c.name;
    }
  }
  // On a full tie the earlier one in result order wins.
  const std::vector<FoundLobby> tie = {lobby(4, 3, 40, 0, 1), lobby(4, 3, 40, 0, 0)};
  EXPECT_EQ(choose_lobby(tie, {}), 0u);
  const std::vector<FoundLobby> skip_first = {lobby(1, 7, 10, 0, 0), lobby(1, 6, 10, 0, 1)};
  EXPECT_EQ(choose_lobby(skip_first, {{0, 1}}), 1u);
}

TEST(PublicMatchmaking, PingBudgetAndListOrder) {
  const std::vector<std::pair<float, std::uint16_t>> budgets = {{0, 80}, {5, 80}, {12.5f, 115}, {20, 150}, {90, 150},
                                                                {10, 103}};
  for (auto [elapsed, ms] : budgets) EXPECT_EQ(ping_budget(elapsed), ms) << elapsed;

  std::vector<FoundLobby> list = {lobby(1, 6, 5, 0, 0, 0), lobby(2, 2, 90, 0, 1), lobby(3, 2, 40, 0, 0)};
  sort_for_list(list);
  EXPECT_EQ(list[0].entry.room, 3u);
  EXPECT_EQ(list[1].entry.room, 2u);
  EXPECT_EQ(list[2].entry.room, 1u);
}

RelayEndpoint relay_named(const char* label) { return RelayEndpoint{label, "127.0.0.1:1", std::nullopt, std::nullopt}; }

RelayStatus answered(const char* label, std::uint16_t ping) { return RelayStatus{relay_named(label), std::nullopt, ping}; }
RelayStatus failed(const char* label) { return RelayStatus{relay_named(label), "down", std::nullopt}; }

// A matchmaker whose thread and sessions the test plays.
struct Scripted {
  Matchmaker mm;
  online::OnlineState online;
  std::optional<eng::Channel<BrowseRequest>> requests;
  std::optional<eng::Channel<BrowseResult>> results;
  struct Begun {
    std::string relay;
    online::SessionStart start;
  };
  std::vector<Begun> begun;

  Scripted() {
    mm.hooks.spawn_thread = [this](eng::Channel<BrowseRequest> q, eng::Channel<BrowseResult> r) {
      requests = q;
      results = r;
      return true;
    };
    mm.hooks.begin_match = [this](online::OnlineState& state, RelayEndpoint relay, online::SessionStart start) {
      begun.push_back({relay.label, start});
      state.status = online::status::Connecting{};
    };
  }
  std::vector<BrowseRequest> sent() { return requests ? requests->drain() : std::vector<BrowseRequest>{}; }
  void answer(BrowseResult r) { results->send(std::move(r)); }
  void search(float now) {
    mm.state = search::Searching{now, now, {}};
    mm.status = "Searching for a match...";
  }
};

TEST(PublicMatchmaking, SearchDecisions) {
  ::unsetenv("TARNWICK_MM_SEARCH");
  struct Case {
    const char* name;
    float elapsed;  // since the search began, when the result arrives
    std::vector<RelayStatus> relays;
    std::vector<FoundLobby> lobbies;
    std::uint64_t total;
    // Expected: the state's kind (2 joining, 4 hosting, 1 still searching), the relay, the status.
    std::size_t state;
    std::string relay;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"a lobby is joined", 1, {answered("eu", 30)}, {lobby(5, 3, 40)}, 1, 2, "eu", "Match found. Joining..."},
      {"no lobby anywhere: host at once", 0.5f, {answered("eu", 30)}, {}, 0, 4, "eu", "No match found: hosting one."},
      {"lobbies beyond the budget", 1, {answered("eu", 30)}, {}, 3, 1, "",
       "Searching for a match... (3 lobbies further than 80 ms)"},
      {"budget grows", 12.5f, {answered("eu", 30)}, {}, 3, 1, "",
       "Searching for a match... (3 lobbies further than 115 ms)"},
      {"search time over: lowest ping", 25, {answered("a", 90), answered("b", 20)}, {}, 3, 4, "b",
       "No match found: hosting one."},
      {"equal pings: earlier relay", 25, {answered("a", 20), answered("b", 20)}, {}, 3, 4, "a",
       "No match found: hosting one."},
      {"no relay answers yet", 2, {failed("a"), failed("b")}, {}, 0, 1, "", "Searching for a match..."},
      {"no relay answers: host on the first", 4, {failed("a"), failed("b")}, {}, 0, 4, "a",
       "No match found: hosting one."},
      {"only the answering relay counts", 1, {failed("a"), answered("b", 50)}, {}, 0, 4, "b",
       "No match found: hosting one."},
  };
  for (const auto& c : cases) {
    Scripted s;
    s.search(100);
    matchmaker_update(s.mm, s.online, 100);
    const auto sent = s.sent();
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0].kind, BrowseKind::Find);
    EXPECT_EQ(sent[0].mode, std::optional<std::string>("war"));
    EXPECT_TRUE(sent[0].hide_full);
    EXPECT_EQ(sent[0].max_ping, 80);
    EXPECT_TRUE(s.mm.busy);
    s.answer(BrowseResult{c.relays, c.lobbies, c.total, BrowseKind::Find});
    matchmaker_update(s.mm, s.online, 100 + c.elapsed);
    EXPECT_EQ(s.mm.state.index(), c.state) << c.name;
    EXPECT_EQ(s.mm.status, c.status) << c.name;
    EXPECT_EQ(s.begun.size(), c.relay.empty() ? 0u : 1u) << c.name;
    if (!s.begun.empty()) {
      EXPECT_EQ(s.begun[0].relay, c.relay) << c.name;
      EXPECT_EQ(s.begun[0].start.index(), c.state == 2 ? 2u : 0u) << c.name;
    }
  }
}

TEST(PublicMatchmaking, SearchTimeFromTheEnvironment) {
  // Read as the plugin is built: each app keeps its own.
  ::setenv("TARNWICK_MM_SEARCH", " 3 ", 1);
  eng::App short_search;
  short_search.add_plugin<MatchmakingPlugin>();
  ::unsetenv("TARNWICK_MM_SEARCH");
  eng::App plain;
  plain.add_plugin<MatchmakingPlugin>();
  EXPECT_EQ(plain.world().resource<Matchmaker>().search_secs, 25.0f);
  Scripted s;
  s.mm.search_secs = short_search.world().resource<Matchmaker>().search_secs;
  EXPECT_EQ(s.mm.search_secs, 3.0f);
  s.search(0);
  matchmaker_update(s.mm, s.online, 0);
  s.answer(BrowseResult{{answered("eu", 30)}, {}, 3, BrowseKind::Find});
  matchmaker_update(s.mm, s.online, 3.5f);
  EXPECT_TRUE(std::holds_alternative<search::Hosting>(s.mm.state));
}

TEST(PublicMatchmaking, FailedJoinsRetryWithTheLobbySkipped) {
  Scripted s;
  s.search(0);
  matchmaker_update(s.mm, s.online, 0);
  s.sent();
  s.answer(BrowseResult{{answered("eu", 30)}, {lobby(5, 3, 40), lobby(6, 2, 40)}, 2, BrowseKind::Find});
  matchmaker_update(s.mm, s.online, 1);
  ASSERT_TRUE(std::holds_alternative<search::Joining>(s.mm.state));
  EXPECT_EQ(std::get<online::start::JoinListed>(s.begun[0].start).room, 5u);

  // The relay refuses: back to searching at once, 10 s further on, lobby 5 skipped.
  s.online.status = online::status::Failed{"Couldn't join that lobby: it may be full or gone."};
  matchmaker_update(s.mm, s.online, 2);
  ASSERT_TRUE(std::holds_alternative<search::Searching>(s.mm.state));
  const auto& searching = std::get<search::Searching>(s.mm.state);
  EXPECT_FLOAT_EQ(searching.since, -8);
  EXPECT_EQ(searching.skip, (Skip{{0, 5}}));
  EXPECT_EQ(s.mm.status, "Searching for a match...");
  // The next Find goes out in the next frame, with the grown budget.
  matchmaker_update(s.mm, s.online, 2.01f);
  const auto sent = s.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].max_ping, 103);
  s.answer(BrowseResult{{answered("eu", 30)}, {lobby(5, 3, 40), lobby(6, 2, 40)}, 2, BrowseKind::Find});
  matchmaker_update(s.mm, s.online, 2.5f);
  ASSERT_EQ(s.begun.size(), 2u);
  EXPECT_EQ(std::get<online::start::JoinListed>(s.begun[1].start).room, 6u);

  // Joined; a lobby that closes within 6 s of the join counts as a failed join.
  s.online.status = online::status::InLobby{3};
  matchmaker_update(s.mm, s.online, 3);
  ASSERT_TRUE(std::holds_alternative<search::InLobby>(s.mm.state));
  EXPECT_EQ(s.mm.status, "");
  s.online.status = online::status::Idle{};
  matchmaker_update(s.mm, s.online, 4);
  ASSERT_TRUE(std::holds_alternative<search::Searching>(s.mm.state));
  EXPECT_EQ(std::get<search::Searching>(s.mm.state).skip, (Skip{{0, 5}, {0, 6}}));
}

TEST(PublicMatchmaking, HandPickedJoinsAndHostedLobbies) {
  struct Case {
    online::OnlineStatus status;
    std::string shown;
  };
  for (const Case& c : std::vector<Case>{{online::status::Failed{"Couldn't join that lobby: it may be full or gone."},
                                          "Couldn't join that lobby: it may be full or gone."},
                                         {online::status::Idle{}, "Couldn't join that lobby."}}) {
    Scripted s;
    s.mm.state = search::Joining{false, 0, 0, 7, {}};
    s.online.status = c.status;
    matchmaker_update(s.mm, s.online, 1);
    EXPECT_TRUE(std::holds_alternative<search::Idle>(s.mm.state));
    EXPECT_EQ(s.mm.status, c.shown);
  }
  // A hosted lobby that ends returns to Idle and keeps the status line.
  Scripted s;
  s.mm.state = search::Hosting{0};
  s.mm.status = "No match found: hosting one.";
  s.online.status = online::status::InLobby{0};
  matchmaker_update(s.mm, s.online, 1);
  EXPECT_TRUE(std::holds_alternative<search::Hosting>(s.mm.state));
  s.online.status = online::status::Failed{"Lost the connection to the relay."};
  matchmaker_update(s.mm, s.online, 2);
  EXPECT_TRUE(std::holds_alternative<search::Idle>(s.mm.state));
  EXPECT_EQ(s.mm.status, "No match found: hosting one.");
}

// A thread that ends with a request unanswered (its runtime failed) is
// forgotten: the search does not wait for an answer that never comes, and
// its next request starts a new thread.
TEST(PublicMatchmaking, AThreadThatEndsWithARequestOutIsForgotten) {
  Scripted s;
  s.search(0);
  matchmaker_update(s.mm, s.online, 0);
  ASSERT_EQ(s.sent().size(), 1u);
  ASSERT_TRUE(s.mm.busy);
  s.requests->close();
  s.results->close();
  matchmaker_update(s.mm, s.online, 1);
  EXPECT_FALSE(s.mm.busy);
  EXPECT_FALSE(s.mm.link);
  matchmaker_update(s.mm, s.online, 2);
  EXPECT_EQ(s.sent().size(), 1u);
  EXPECT_TRUE(s.mm.busy);
}

TEST(PublicMatchmaking, ListRefreshes) {
  Scripted s;
  // In a matchmade lobby with the list closed: a List every 2 s, following the lobby.
  s.mm.state = search::InLobby{{true, 0, 0, 7, {}}};
  s.online.status = online::status::InLobby{2};
  matchmaker_update(s.mm, s.online, 10);
  auto sent = s.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, BrowseKind::List);
  EXPECT_FALSE(sent[0].mode);
  s.answer(BrowseResult{{answered("eu", 30)}, {lobby(7, 4, 20)}, 1, BrowseKind::List});
  matchmaker_update(s.mm, s.online, 11);
  ASSERT_TRUE(s.mm.current_lobby);
  EXPECT_EQ(s.mm.current_lobby->members, 4);
  EXPECT_TRUE(s.sent().empty());
  matchmaker_update(s.mm, s.online, 12);
  ASSERT_EQ(s.sent().size(), 1u);
  s.answer(BrowseResult{{answered("eu", 30)}, {lobby(8, 4, 20)}, 1, BrowseKind::List});
  matchmaker_update(s.mm, s.online, 12.5f);
  EXPECT_FALSE(s.mm.current_lobby);

  // The Find Match list open while Idle: every 5 s with the filters, at once on refresh_now.
  Scripted t;
  t.mm.browser_open = true;
  t.mm.map_filter = "mp_drillyard";
  t.mm.max_ping = 120;
  matchmaker_update(t.mm, t.online, 1);
  sent = t.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].map, std::optional<std::string>("mp_drillyard"));
  EXPECT_EQ(sent[0].max_ping, 120);
  t.answer(BrowseResult{{answered("eu", 30)}, {lobby(1, 1, 9)}, 1, BrowseKind::List});
  matchmaker_update(t.mm, t.online, 2);
  EXPECT_EQ(t.mm.lobbies.size(), 1u);
  EXPECT_EQ(t.mm.lobbies_updated, 2.0f);
  matchmaker_update(t.mm, t.online, 3);
  EXPECT_TRUE(t.sent().empty());
  t.mm.refresh_now = true;
  matchmaker_update(t.mm, t.online, 3.1f);
  EXPECT_EQ(t.sent().size(), 1u);
  // Closing the list drops the link once no request is outstanding.
  t.mm.browser_open = false;
  matchmaker_update(t.mm, t.online, 3.2f);
  EXPECT_TRUE(t.mm.link);
  t.answer(BrowseResult{{answered("eu", 30)}, {}, 0, BrowseKind::List});
  matchmaker_update(t.mm, t.online, 3.3f);
  EXPECT_FALSE(t.mm.link);
  EXPECT_TRUE(t.requests->is_closed());

  // A Find result that arrives after the screen went back to Idle changes only the relays.
  Scripted u;
  u.search(0);
  matchmaker_update(u.mm, u.online, 0);
  u.mm.state = search::Idle{};
  u.mm.browser_open = true;
  u.answer(BrowseResult{{answered("zz", 30)}, {lobby(5, 3, 40)}, 1, BrowseKind::Find});
  matchmaker_update(u.mm, u.online, 0.5f);
  EXPECT_TRUE(std::holds_alternative<search::Idle>(u.mm.state));
  EXPECT_TRUE(u.begun.empty());
  ASSERT_EQ(u.mm.relays.size(), 1u);
  EXPECT_EQ(u.mm.relays[0].relay.label, "zz");
}

// ---- through real relays -----------------------------------------------------

struct Env {
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  void set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
  }
  ~Env() {
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }
};

template <class P>
bool frames_until(std::vector<std::pair<Matchmaker*, online::OnlineState*>> games, P done, float& now) {
  for (int i = 0; i < 3000; ++i) {
    now += 0.02f;
    for (auto [mm, state] : games) {
      (void)online::online_take_events(*state, std::chrono::steady_clock::now());
      matchmaker_update(*mm, *state, now);
    }
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// One relay down and one up: both are reported in list order, and the
// search finds the lobby a host listed on the live one and joins it.
TEST(PublicMatchmaking, PlayersMeetThroughPublicMatchmaking) {
  testing_support::TestRelay live;
  Env env;
  // The first relay's address cannot be read, so it fails at once.
  env.set("TARNWICK_RELAYS", "down=no address here, up=" + live.endpoint.address + " @ " + live.endpoint.cert_file->string());
  Matchmaker host_mm, guest_mm;
  // A slow machine's round trips may pass the first ping budgets; the search
  // must not give up and host before the budget has grown.
  host_mm.search_secs = guest_mm.search_secs = 1000.0f;
  online::OnlineState host, guest;
  float now = 0;

  // The host opens a public lobby and lists it, as its lobby screen would.
  online::begin_online_match(host, live.endpoint, online::start::Host{});
  ASSERT_TRUE(frames_until({{&host_mm, &host}},
                           [&] { return host.status == online::OnlineStatus(online::status::InLobby{0}); }, now));
  online::online_publish_listing(host, mp::Listing{"war", "mp_drillyard", 1, 8, 0, 0, 1, ""});
  for (int i = 0; i < 500 && multiplayer::relay::collect_listings(live.handle, {}, {}).empty(); ++i)
    std::this_thread::sleep_for(10ms);

  guest_mm.state = search::Searching{now, now, {}};
  ASSERT_TRUE(frames_until({{&host_mm, &host}, {&guest_mm, &guest}},
                           [&] { return std::holds_alternative<search::InLobby>(guest_mm.state); }, now));
  ASSERT_EQ(guest_mm.relays.size(), 2u);
  EXPECT_EQ(guest_mm.relays[0].relay.label, "down");
  EXPECT_TRUE(guest_mm.relays[0].error && !guest_mm.relays[0].ping);
  EXPECT_EQ(guest_mm.relays[1].relay.label, "up");
  EXPECT_TRUE(guest_mm.relays[1].ping && !guest_mm.relays[1].error);
  EXPECT_EQ(guest.status, online::OnlineStatus(online::status::InLobby{1}));
  EXPECT_EQ(guest.room, host.room);

  // While in the lobby the matchmaker follows its listing.
  ASSERT_TRUE(frames_until({{&host_mm, &host}, {&guest_mm, &guest}}, [&] { return guest_mm.current_lobby.has_value(); },
                           now));
  EXPECT_EQ(guest_mm.current_lobby->room, *host.room);
  online::online_reset(guest);
  online::online_reset(host);
}

// With no relay named, Find Match neither dials the built-in entry (which
// answers nobody) nor hosts a lobby there: the search stops at once and
// tells the player what to set.
TEST(PublicMatchmaking, NoRelayConfiguredIsSaidNotDialled) {
  Env env;
  env.set("TARNWICK_RELAYS", "");
  env.set("TARNWICK_RELAY", "");
  Matchmaker mm;
  std::vector<online::SessionStart> begun;
  mm.hooks.begin_match = [&](online::OnlineState&, online::RelayEndpoint, online::SessionStart s) {
    begun.push_back(s);
  };
  online::OnlineState state;
  float now = 0;
  mm.state = search::Searching{now, now, {}};
  ASSERT_TRUE(frames_until({{&mm, &state}},
                           [&] { return !mm.relays.empty() && mm.relays[0].error.has_value(); }, now));
  EXPECT_EQ(mm.relays[0].relay, multiplayer::online::builtin_relay_endpoint());
  EXPECT_EQ(*mm.relays[0].error, kNoRelayConfigured);
  EXPECT_TRUE(std::holds_alternative<search::Idle>(mm.state));
  EXPECT_EQ(mm.status, multiplayer::online::kNoRelaySetUp);
  // The player is told in a player's words: no program switch, no address to type.
  EXPECT_EQ(mm.status.find("TARNWICK_"), std::string::npos) << mm.status;
  EXPECT_EQ(mm.status.find(":7777"), std::string::npos) << mm.status;
  EXPECT_TRUE(begun.empty()) << "no lobby hosted on the built-in entry";
  EXPECT_EQ(state.status, online::OnlineStatus(online::status::Idle{}));

  // Hosting once the search time is up, with no relay reported at all, stops the same way.
  Matchmaker late;
  late.hooks.begin_match = mm.hooks.begin_match;
  late.hooks.spawn_thread = [](eng::Channel<BrowseRequest>, eng::Channel<BrowseResult> results) {
    BrowseResult nothing;
    nothing.kind = BrowseKind::Find;
    results.send(std::move(nothing));
    return true;
  };
  late.state = search::Searching{now - 100, now, {}};
  ASSERT_TRUE(frames_until({{&late, &state}}, [&] { return !std::holds_alternative<search::Searching>(late.state); },
                           now));
  EXPECT_TRUE(std::holds_alternative<search::Idle>(late.state));
  EXPECT_EQ(late.status, multiplayer::online::kNoRelaySetUp);
  EXPECT_TRUE(begun.empty());
  online::online_reset(state);
}

// A local relay address with nothing listening: the first request starts the
// test relay there and browses it; with no lobby anywhere the search hosts.
TEST(PublicMatchmaking, StartsATestRelayWhenNoneListens) {
  if (multiplayer::online::test_relay_started()) GTEST_SKIP() << "this process already started its test relay";
  testing::ScratchDir dir{"tw_mm"};
  std::uint16_t port = 0;
  {
    asio::io_context io;
    asio::ip::udp::socket probe(io, asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    port = probe.local_endpoint().port();
  }
  Env env;
  env.set("TARNWICK_RELAYS", fmt::format("127.0.0.1:{}", port));
  env.set("TARNWICK_RELAY_CERT", (dir.path() / "relay.der").string());
  eng::log::Capture log;
  Matchmaker mm;
  online::OnlineState state;
  float now = 0;
  mm.state = search::Searching{now, now, {}};
  ASSERT_TRUE(frames_until({{&mm, &state}}, [&] { return std::holds_alternative<search::Hosting>(mm.state); }, now));
  EXPECT_TRUE(log.contains(fmt::format("matchmaking: no relay at 127.0.0.1:{}; starting one", port)));
  ASSERT_EQ(mm.relays.size(), 1u);
  EXPECT_TRUE(mm.relays[0].ping);
  EXPECT_EQ(mm.status, "No match found: hosting one.");
  ASSERT_TRUE(frames_until({{&mm, &state}},
                           [&] { return state.status == online::OnlineStatus(online::status::InLobby{0}); }, now));
  online::online_reset(state);
}

}  // namespace
}  // namespace matchmaking
