#pragma once
// Public matchmaking: the matchmaker asks every configured relay for
// joinable Team Deathmatch lobbies through the background thread
// "matchmaking", joins the best one, and hosts a public lobby of its own on
// the nearest relay when none is near enough. The same requests keep the
// Find Match screen's lobby list and the joined lobby's listing fresh. No
// network work runs in the frame: matchmaker_system only sends requests,
// reads results and watches the online session's status.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/netplay/join_in_progress.hpp"
#include "game/online/online.hpp"
#include "engine/core/channel.hpp"

namespace matchmaking {

namespace mp = multiplayer::protocol;
using online::RelayEndpoint;

struct RelayStatus {
  RelayEndpoint relay;
  std::optional<std::string> error;  // why browsing it failed
  std::optional<std::uint16_t> ping;  // ms
};

struct FoundLobby {
  mp::LobbyEntry entry;
  std::uint64_t relay = 0;  // index into the result's relays
};

enum class BrowseKind { List, Find };

struct BrowseRequest {
  std::optional<std::string> mode;
  std::optional<std::string> map;
  std::uint16_t max_ping = 0;  // 0: none
  bool hide_full = false;
  BrowseKind kind = BrowseKind::List;
};

struct BrowseResult {
  std::vector<RelayStatus> relays;
  std::vector<FoundLobby> lobbies;
  std::uint64_t total = 0;
  BrowseKind kind = BrowseKind::List;
};

// Lobbies that already failed during this search: (relay index, room id).
using Skip = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

namespace search {
struct Idle {};
struct Searching {
  float since = 0;
  float next_search = 0;
  Skip skip;
};
struct Joining {
  bool automatic = false;  // chosen by matchmaking, not picked by hand
  float since = 0;
  std::uint64_t relay = 0;
  std::uint64_t room = 0;
  Skip skip;
};
struct InLobby : Joining {};
struct Hosting {
  std::uint64_t relay = 0;
};
}  // namespace search
using SearchState = std::variant<search::Idle, search::Searching, search::Joining, search::InLobby, search::Hosting>;

// The matchmaker's ends of the thread's channels; dropping it closes both.
struct ThreadLink {
  eng::Channel<BrowseRequest> requests;
  std::mutex results_lock;
  eng::Channel<BrowseResult> results;
  ThreadLink(eng::Channel<BrowseRequest> q, eng::Channel<BrowseResult> r) : requests(std::move(q)), results(std::move(r)) {}
  ~ThreadLink() {
    requests.close();
    results.close();
  }
};

// How the matchmaker starts its thread and online sessions; tests replace them.
struct Hooks {
  std::function<bool(eng::Channel<BrowseRequest>, eng::Channel<BrowseResult>)> spawn_thread;
  std::function<void(online::OnlineState&, RelayEndpoint, online::SessionStart)> begin_match;
};
Hooks default_hooks();

struct Matchmaker {
  std::vector<RelayStatus> relays;
  std::vector<FoundLobby> lobbies;
  std::string status;
  std::optional<std::string> mode_filter;
  std::optional<std::string> map_filter;
  std::uint16_t max_ping = 0;
  bool hide_full = false;
  std::optional<mp::LobbyEntry> current_lobby;
  std::optional<float> lobbies_updated;
  SearchState state = search::Idle{};
  std::unique_ptr<ThreadLink> link;
  float next_refresh = 0;
  float now = 0;
  bool browser_open = false;
  bool busy = false;
  bool refresh_now = false;
  // The Find Match list shows five made-up lobbies when no relay answers
  // (TARNWICK_MOCKLOBBIES when the plugin was built).
  bool mock_lobbies = false;
  // Seconds a search goes on before it hosts a lobby of its own
  // (TARNWICK_MM_SEARCH when the plugin was built, else 25).
  float search_secs = 25.0f;
  // The public lobby's countdown in seconds (TARNWICK_MM_COUNTDOWN, else 30)
  // and the map its cycles take (TARNWICK_MM_MAP), when the plugin was built.
  float public_countdown_secs = 30.0f;
  std::optional<std::string> public_map;
  Hooks hooks = default_hooks();

  void send_request(BrowseRequest request);
  void retry_or_stop(bool automatic, Skip skip, const std::string& message);
};


// The search's ping budget after `elapsed` seconds: 80 ms for 5 s, rising to 150 ms at 20 s.
std::uint16_t ping_budget(float elapsed);
bool joinable(const FoundLobby& lobby);
// The index of the lobby a search joins, or none.
std::optional<std::size_t> choose_lobby(std::span<const FoundLobby> lobbies, const Skip& skip);
// The Find Match list's order: joinable first, more members, lower ping.
void sort_for_list(std::vector<FoundLobby>& lobbies);
// TARNWICK_MM_SEARCH style: the variable's number of seconds, or the default.
float env_secs_or_default(const char* name, float fallback);
// Sets the matchmaker's switches from the environment, as the plugin does
// when it is built.
void matchmaker_read_switches(Matchmaker& mm);

// Idle again, forgetting the lobby it found; a matchmaker that is idle or searching stays as it is.
void matchmaker_cancel(Matchmaker& mm);

// One frame of the matchmaker at `now` seconds.
void matchmaker_update(Matchmaker& mm, online::OnlineState& online, float now);
void matchmaker_system(eng::World& world);

// Body of the "matchmaking" thread.
// Why browsing fails when no relay was named (the built-in entry names
// none), as the Find Match screen's relay line says it; its status line then
// says what to set (multiplayer::online::kNoRelaySetUp).
extern const std::string_view kNoRelayConfigured;
// Whether every relay of the list is the built-in entry: no relay is set up.
bool no_relay_set_up(const std::vector<RelayStatus>& relays);

void matchmaking_thread(eng::Channel<BrowseRequest> requests, eng::Channel<BrowseResult> results);

struct MatchmakingPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace matchmaking
