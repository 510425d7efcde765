/*
 * Runs the search for a match as a state machine held in mm.state and stepped once a frame.
 * matchmaker_update takes the browse thread's answers first, lets search_decision join, host or
 * keep looking, then follows the online session, and sends the next request last. The busy flag
 * keeps one request outstanding at a time, so an answer has to be taken before another request can
 * go out. Relays are named by their index in mm.relays, which each answer replaces, and the states
 * and the skip list hold such indices.
 */
#include "game/matchmaking/matchmaking.hpp"
#include "game/matchmaking/find_match.hpp"
#include "game/state/phase.hpp"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "game/matchmaking/order_set.hpp"
#include "game/ui/menu_set.hpp"
#include "game/ui/state.hpp"
#include "multiplayer/relay/rooms.hpp"

namespace matchmaking {

namespace {

constexpr const char* kSearching = "Searching for a match...";

// A lobby is known by relay index and room together, so the same room number on two relays counts
// as two lobbies.
bool skipped(const Skip& skip, std::uint64_t relay, std::uint64_t room) {
  return std::find(skip.begin(), skip.end(), std::pair{relay, room}) != skip.end();
}

// No relay set up: nothing to find and nowhere to host; the player is told what to set.
void stop_for_no_relay(Matchmaker& mm) {
  eng::log::info("matchmaking: no relay is set up ({}); not searching", multiplayer::online::kNoRelayHowTo);
  mm.state = search::Idle{};
  mm.status = std::string(multiplayer::online::kNoRelaySetUp);
}

// Hosts on the relay with the lowest measured ping. The strict comparison keeps the earlier of two
// equals, and without any ping the first relay is used: pings of none, 40 and 40 choose index 1.
void host_lobby(Matchmaker& mm, online::OnlineState& online) {
  std::size_t index = 0;
  RelayEndpoint relay;
  // no_relay_set_up is false for an empty list, so the case where no answer has filled mm.relays
  // yet needs its own test on the default endpoint.
  if (mm.relays.empty() && multiplayer::online::default_relay_endpoint() == multiplayer::online::builtin_relay_endpoint())
    return stop_for_no_relay(mm);
  if (no_relay_set_up(mm.relays)) return stop_for_no_relay(mm);
  if (mm.relays.empty()) {
    relay = online::RelayEndpoint(multiplayer::online::default_relay_endpoint());
    // Gives index 0, which search::Hosting stores below, an entry to refer to.
    mm.relays.push_back(RelayStatus{relay, std::nullopt, std::nullopt});
  } else {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < mm.relays.size(); ++i) {
      const auto& p = mm.relays[i].ping;
      // best is only set to an entry that has a ping, so the inner dereference always finds a
      // value.
      if (p && (!best || *p < *mm.relays[*best].ping)) best = i;
    }
    index = best.value_or(0);
    relay = mm.relays[index].relay;
  }
  eng::log::info("matchmaking: hosting a {} lobby on {}", "Team Deathmatch", relay.label);
  mm.hooks.begin_match(online, relay, online::start::Host{});
  mm.state = search::Hosting{index};
  mm.status = "No match found: hosting one.";
}

// Needs mm.state to be Searching, since std::get throws otherwise, and needs the result's relays
// already moved into mm.relays, because lobby.relay indexes that list.
void search_decision(Matchmaker& mm, online::OnlineState& online, const BrowseResult& result) {
  if (no_relay_set_up(mm.relays)) return stop_for_no_relay(mm);  // the result's relays are in mm.relays
  auto& searching = std::get<search::Searching>(mm.state);
  if (auto chosen = choose_lobby(result.lobbies, searching.skip)) {
    const FoundLobby& lobby = result.lobbies[*chosen];
    const std::string label = lobby.relay < mm.relays.size() ? mm.relays[lobby.relay].relay.label : "?";
    eng::log::info("matchmaking: joining a {} lobby on {} ({} players, {} ms)", lobby.entry.listing.map, label,
                   lobby.entry.members, lobby.entry.ping_ms);
    if (lobby.relay < mm.relays.size()) {
      mm.hooks.begin_match(online, mm.relays[lobby.relay].relay, online::start::JoinListed{lobby.entry.room});
    }
    // Assigning mm.state destroys the Searching that `searching` refers to, so its skip list is
    // moved out first.
    Skip skip = std::move(searching.skip);
    mm.state = search::Joining{true, mm.now, lobby.relay, lobby.entry.room, std::move(skip)};
    mm.status = "Match found. Joining...";
    return;
  }
  const float elapsed = mm.now - searching.since;
  const bool any_ping = std::any_of(mm.relays.begin(), mm.relays.end(), [](const RelayStatus& r) { return r.ping; });
  // Three ways to give up looking: a relay answered and counts no lobby at all, which hosts at
  // once; no relay has answered for 4 seconds; or the whole search time is used up. With 3 lobbies
  // that are all unsuitable and a search time of 25, hosting starts at the first answer from
  // second 25 on.
  const bool host = (result.total == 0 && any_ping) || (!any_ping && elapsed >= 4.0f) ||
                    elapsed >= mm.search_secs;
  if (host) {
    host_lobby(mm, online);
    return;
  }
  if (result.total != 0)
    mm.status = fmt::format("Searching for a match... ({} lobbies further than {} ms)", result.total,
                            ping_budget(elapsed));
  else
    mm.status = kSearching;
}

// Moves the state on by what the online session reports. Joining waits while the session connects,
// becomes InLobby on success, and on any other status puts the room on the skip list and goes
// through retry_or_stop.
void track_session(Matchmaker& mm, const online::OnlineState& online) {
  const bool connecting = std::holds_alternative<online::status::Connecting>(online.status);
  const bool in_lobby = std::holds_alternative<online::status::InLobby>(online.status);
  if (auto* joining = std::get_if<search::Joining>(&mm.state)) {
    if (connecting) return;
    if (in_lobby) {
      search::InLobby next;
      // Copies the shared Joining part, built aside because `joining` points into mm.state.
      // `since` comes along, so the 6 second window below counts from the start of the join, not
      // from the entry into the lobby.
      static_cast<search::Joining&>(next) = std::move(*joining);
      mm.state = std::move(next);
      mm.status.clear();
      return;
    }
    const auto* failed = std::get_if<online::status::Failed>(&online.status);
    Skip skip = joining->skip;
    skip.emplace_back(joining->relay, joining->room);
    mm.retry_or_stop(joining->automatic, std::move(skip), failed ? failed->message : std::string());
  } else if (auto* lobby = std::get_if<search::InLobby>(&mm.state)) {
    if (in_lobby) return;
    // An automatic join lost this early goes back to searching without that room. For a join begun
    // at 100, a loss at 105 searches again and a loss at 106 ends in Idle.
    if (lobby->automatic && mm.now - lobby->since < 6.0f) {
      Skip skip = lobby->skip;
      skip.emplace_back(lobby->relay, lobby->room);
      mm.retry_or_stop(true, std::move(skip), {});
    } else {
      mm.state = search::Idle{};
      mm.current_lobby.reset();
    }
  } else if (std::holds_alternative<search::Hosting>(mm.state)) {
    if (connecting || in_lobby) return;
    mm.state = search::Idle{};
    mm.current_lobby.reset();
  }
}

// The thread is detached, so nobody joins it; closing either channel is what ends its loop.
// std::thread throws system_error when it cannot start, and the false returned then makes
// send_request drop the link.
bool spawn_real_thread(eng::Channel<BrowseRequest> requests, eng::Channel<BrowseResult> results) {
  try {
    std::thread([requests, results]() mutable {
      pthread_setname_np(pthread_self(), "matchmaking");
      matchmaking_thread(std::move(requests), std::move(results));
    }).detach();
    return true;
  } catch (const std::system_error& e) {
    eng::log::warn("matchmaking: couldn't start its thread: {}", e.what());
    return false;
  }
}

}  // namespace

// The matchmaker starts its thread and its matches only through these two functions, so other
// hooks can run the same decisions without a thread or a session.
Hooks default_hooks() { return Hooks{spawn_real_thread, online::begin_online_match}; }

// std::all_of is true for an empty list, hence the first test: an empty list only means that no
// answer has come yet.
bool no_relay_set_up(const std::vector<RelayStatus>& relays) {
  return !relays.empty() && std::all_of(relays.begin(), relays.end(), [](const RelayStatus& r) {
    return r.relay == multiplayer::online::builtin_relay_endpoint();
  });
}

// The largest ping accepted after `elapsed` seconds: 80 up to second 5, then rising evenly to 150
// at second 20. At 12.5 seconds the fraction is 0.5 and the budget 115.
std::uint16_t ping_budget(float elapsed) {
  const float budget = std::round(80.0f + 70.0f * std::clamp((elapsed - 5.0f) / 15.0f, 0.0f, 1.0f));
  // std::clamp lets NaN through, and converting NaN to an integer is undefined, so it is caught
  // before the cast.
  if (std::isnan(budget)) return 80;
  return static_cast<std::uint16_t>(std::clamp(budget, 0.0f, 65535.0f));
}

bool joinable(const FoundLobby& lobby) { return multiplayer::relay::joinable(lobby.entry); }

// One pass that returns an index into `lobbies`, or none when each is skipped or not joinable.
// More members win first, then state 0, then lower ping, then lower room number: 6 members at 90
// ms beat 4 members at 20 ms.
std::optional<std::size_t> choose_lobby(std::span<const FoundLobby> lobbies, const Skip& skip) {
  std::optional<std::size_t> best;
  // Earlier beats later on a full tie, so only a strictly better lobby replaces the best.
  auto better = [](const FoundLobby& a, const FoundLobby& b) {
    if (a.entry.members != b.entry.members) return a.entry.members > b.entry.members;
    const bool a_waiting = a.entry.listing.state == 0, b_waiting = b.entry.listing.state == 0;
    if (a_waiting != b_waiting) return a_waiting;
    if (a.entry.ping_ms != b.entry.ping_ms) return a.entry.ping_ms < b.entry.ping_ms;
    return a.entry.room < b.entry.room;
  };
  for (std::size_t i = 0; i < lobbies.size(); ++i) {
    const FoundLobby& l = lobbies[i];
    if (!joinable(l) || skipped(skip, l.relay, l.entry.room)) continue;
    if (!best || better(l, lobbies[*best])) best = i;
  }
  return best;
}

// Unlike choose_lobby this keeps lobbies that cannot be joined, placed after the others. The
// stable sort leaves full ties in the order the relays were asked.
void sort_for_list(std::vector<FoundLobby>& lobbies) {
  std::stable_sort(lobbies.begin(), lobbies.end(), [](const FoundLobby& a, const FoundLobby& b) {
    const bool ja = joinable(a), jb = joinable(b);
    if (ja != jb) return ja;
    if (a.entry.members != b.entry.members) return a.entry.members > b.entry.members;
    return a.entry.ping_ms < b.entry.ping_ms;
  });
}

// Blanks around the number are dropped; text that does not parse, is not finite or is negative
// gives the fallback. Zero is accepted: " 12.5 " gives 12.5, "0" gives 0 and "-1" the fallback.
float env_secs_or_default(const char* name, float fallback) {
  const auto text = base::env_text(name);
  if (!text) return fallback;
  std::string_view t = *text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  const auto v = base::parse_f32(t);
  if (!v || !std::isfinite(*v) || *v < 0) return fallback;
  return *v;
}

// Starts the thread on first use. busy is set only once the request is sent, so a failure does not
// leave the matchmaker waiting for an answer. Callers move their next time forward beforehand,
// which spaces the attempts by 2 or 5 seconds.
void Matchmaker::send_request(BrowseRequest request) {
  if (!link) {
    eng::Channel<BrowseRequest> requests;
    eng::Channel<BrowseResult> results;
    link = std::make_unique<ThreadLink>(requests, results);
    if (!hooks.spawn_thread(requests, results)) {
      // Nobody will read the request: it is lost and the link forgotten.
      link.reset();
      return;
    }
  }
  if (!link->requests.send(std::move(request))) {
    link.reset();
    return;
  }
  busy = true;
}

void Matchmaker::retry_or_stop(bool automatic, Skip skip, const std::string& message) {
  if (automatic) {
    // Dating the search 10 seconds back keeps a retry from starting over: the ping budget begins
    // at 103 instead of 80, and a search time of 25 seconds has 15 left. The next search is due at
    // once.
    state = search::Searching{now - 10.0f, now, std::move(skip)};
    status = kSearching;
  } else {
    state = search::Idle{};
    status = message.empty() ? "Couldn't join that lobby." : message;
  }
}

void matchmaker_cancel(Matchmaker& mm) {
  if (std::holds_alternative<search::Idle>(mm.state) || std::holds_alternative<search::Searching>(mm.state)) return;
  mm.state = search::Idle{};
  mm.current_lobby.reset();
}

void matchmaker_update(Matchmaker& mm, online::OnlineState& online, float now) {
  mm.now = now;
  std::vector<BrowseResult> results;
  if (mm.link) {
    std::lock_guard lock(mm.link->results_lock);
    results = mm.link->results.drain();
    // The thread ended (its channels closed) with a request outstanding: forget it.
    if (mm.busy && results.empty() && mm.link->requests.is_closed()) {
      mm.link.reset();
      mm.busy = false;
    }
  }
  for (BrowseResult& result : results) {
    mm.busy = false;
    // Taken over before search_decision runs, which looks up the relays of the result's lobbies
    // here.
    mm.relays = std::move(result.relays);
    if (result.kind == BrowseKind::Find) {
      // An answer that arrives after the search has ended is dropped, though its relay list is
      // still used.
      if (std::holds_alternative<search::Searching>(mm.state)) search_decision(mm, online, result);
    } else {
      if (const auto* lobby = std::get_if<search::InLobby>(&mm.state)) {
        // Cleared before the lookup, so a lobby missing from the new list leaves none. The lookup
        // has to come before the lobbies are moved away below.
        mm.current_lobby.reset();
        for (const FoundLobby& l : result.lobbies)
          if (l.relay == lobby->relay && l.entry.room == lobby->room) mm.current_lobby = l.entry;
      }
      mm.lobbies = std::move(result.lobbies);
      mm.lobbies_updated = now;
    }
  }

  if (auto* s = std::get_if<search::Searching>(&mm.state)) {
    if (now >= s->next_search && !mm.busy) {
      const std::uint16_t budget = ping_budget(now - s->since);
      s->next_search = now + 2.0f;
      mm.send_request(BrowseRequest{"war", std::nullopt, budget, true, BrowseKind::Find});
    }
  } else {
    track_session(mm, online);
  }

  const bool idle = std::holds_alternative<search::Idle>(mm.state);
  const bool in_lobby = std::holds_alternative<search::InLobby>(mm.state);
  const bool hosting = std::holds_alternative<search::Hosting>(mm.state);
  // Evaluated after track_session, so it sees this frame's state. Lists are fetched for an open
  // browser or to keep current_lobby fresh, never while searching or joining. refresh_now stays
  // set while a request is outstanding and takes effect once its answer is in.
  if ((idle || in_lobby || hosting) && !mm.busy && (in_lobby || mm.browser_open) &&
      (mm.refresh_now || now >= mm.next_refresh)) {
    mm.refresh_now = false;
    if (mm.browser_open) {
      mm.next_refresh = now + 5.0f;
      mm.send_request(BrowseRequest{mm.mode_filter, mm.map_filter, mm.max_ping, mm.hide_full, BrowseKind::List});
    } else {
      mm.next_refresh = now + 2.0f;
      // Asks without mode or map filter and with full lobbies included, so that the player's own
      // lobby is not filtered out on those grounds.
      mm.send_request(BrowseRequest{std::nullopt, std::nullopt, 0, false, BrowseKind::List});
    }
  }

  // With no answer awaited and no browser open the link is not needed. The next send_request
  // starts a new thread, which reads the relay list afresh.
  if ((std::holds_alternative<search::Idle>(mm.state) || std::holds_alternative<search::Hosting>(mm.state)) &&
      !mm.busy && !mm.browser_open)
    mm.link.reset();
}

void matchmaker_system(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  auto& online = world.resource_mut<online::OnlineState>();
  auto& mm = world.resource_mut<Matchmaker>();
  matchmaker_update(mm, online, now);
}

// A search time of 0 makes search_decision host at the first answer that holds no suitable lobby.
void matchmaker_read_switches(Matchmaker& mm) {
  mm.mock_lobbies = base::env_present("TARNWICK_MOCKLOBBIES");
  mm.search_secs = env_secs_or_default("TARNWICK_MM_SEARCH", 25.0f);
  mm.public_countdown_secs = env_secs_or_default("TARNWICK_MM_COUNTDOWN", 30.0f);
  mm.public_map = base::env_text("TARNWICK_MM_MAP");
}

// A Matchmaker inserted beforehand is kept, hooks included, but its switches are still overwritten
// from the environment.
void MatchmakingPlugin::build(eng::App& app) {
  if (!app.world().try_resource<Matchmaker>()) app.insert_resource(Matchmaker{});
  matchmaker_read_switches(app.world().resource_mut<Matchmaker>());
  app.add_message<netplay::JoinInProgress>();
  // The Find Match screen's commands reach the matchmaker in the frame they
  // were queued, after the menus' set-up of the frame.
  app.add_systems(eng::Update, {join_browser_system, matchmaker_system})
      .in_set(state::Step::Menus)
      .chain()
      .after(ui::MenuSet::Frame)
      .reads<eng::Time>()
      .writes<matchmaking::Matchmaker, online::OnlineState, ui::MenuCore, ui::StatsStore, ui::LobbyView,
              ui::FindMatchView, ui::BrowserView, ui::FrontEndView, ui::ClassEditor, ui::LocalMenus>()
      .reads<ui::assets::ContentRecord>()
      .in_set(matchmaker_system, matchmaking::MatchmakingOrder::MatchmakerSystem);
}

}  // namespace matchmaking
