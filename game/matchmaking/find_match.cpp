/*
 * Turns the Find Match screen's queued commands into changes of the matchmaker and publishes a
 * fresh copy of its state each frame. join_browser_system gathers the records from the world and
 * hands them to join_browser_update, which applies the commands first, then fills the copy, then
 * rebuilds the menu if its row count changed. Matchmaker holds the real state, and the screen's
 * copy is derived from it, except for the two filter indices, which live in the copy and are
 * translated into values for the matchmaker.
 */
#include "game/matchmaking/find_match.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "drelk/generic/menu.hpp"
#include "engine/core/time.hpp"
#include "game/state/match_config.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/streaks.hpp"

namespace matchmaking {
namespace {

// The screen's copy stores an index into these tables and the matchmaker gets the value. The null
// entry becomes an empty optional, meaning no game-type filter.
constexpr std::array<const char*, 4> kModeFilters = {nullptr, "war", "dm", "war3p"};
constexpr std::array<std::uint16_t, 4> kPingFilters = {0, 80, 150, 250};

// Relay lines for the screen: "label 42 ms", or "label: why browsing failed".
std::string relay_lines(const std::vector<RelayStatus>& relays) {
  // An error takes precedence over a ping, and a relay with neither shows its bare label. Entries
  // are separated by three spaces.
  std::string out;
  for (const RelayStatus& r : relays) {
    if (!out.empty()) out += "   ";
    if (r.error) out += fmt::format("{}: {}", r.relay.label, *r.error);
    else if (r.ping) out += fmt::format("{} {} ms", r.relay.label, *r.ping);
    else out += r.relay.label;
  }
  return out;
}

// Searches every open menu, so the browser counts as open even when another menu lies on top of
// it.
bool next_join_open(const ui::MenuCore& core) {
  return std::any_of(core.open.begin(), core.open.end(),
                     [](const ui::OpenMenu& e) { return e.menu && e.menu->window.name == "next_join"; });
}

}  // namespace

// The numbers are compared by range in join_browser_update: 1 and 2 show as searching, and
// anything above 2 as busy.
std::uint8_t find_match_phase(const Matchmaker& mm) {
  if (std::holds_alternative<search::Searching>(mm.state)) return 1;
  if (std::holds_alternative<search::Joining>(mm.state)) return 2;
  if (std::holds_alternative<search::InLobby>(mm.state)) return 3;
  if (std::holds_alternative<search::Hosting>(mm.state)) return 4;
  return 0;
}

bool online_session_idle(const online::OnlineState& online) {
  return std::holds_alternative<online::status::Idle>(online.status) ||
         std::holds_alternative<online::status::Failed>(online.status);
}

// The index wraps instead of running off the table: 5 % 4 is 1, which gives "war".
std::optional<std::string> mode_filter_at(std::uint8_t index) {
  const char* key = kModeFilters[index % kModeFilters.size()];
  return key ? std::optional<std::string>(key) : std::nullopt;
}
std::uint16_t ping_filter_at(std::uint8_t index) { return kPingFilters[index % kPingFilters.size()]; }

std::vector<ui::frontend::LobbyListing> made_up_lobbies() {
  struct Row {
    const char* mode;
    const char* map;
    const char* region;
    std::uint8_t players, bots;
    std::uint16_t ping, state, number;
  };
  static constexpr Row kRows[] = {
      {"war", "mp_saltmarsh", "eu", 5, 4, 42, 1, 412},   {"dm", "mp_kettlerow", "eu", 3, 0, 96, 0, 0},
      {"war", "mp_ironyard", "na", 12, 0, 61, 1, 95},    {"war3p", "mp_lowgate", "na", 2, 6, 180, 0, 8},
      {"war", state::kDefaultMap, "local", 8, 2, 23, 2, 8},
  };
  std::vector<ui::frontend::LobbyListing> out;
  for (const Row& r : kRows) {
    ui::frontend::LobbyListing l = ui::frontend::mock_lobby_listing(r.map, r.mode, r.players, r.bots, r.ping, r.state,
                                                            r.number, r.region);
    // Gives each row its own id, for example 7 * 5 + 42 = 77 for the first. These ids are not in
    // mm.lobbies, which is empty while the made-up rows are shown, so join_listed_lobby finds
    // nothing to join.
    l.lobby_id = 7u * r.players + r.ping;
    l.relay_entry = 0;
    out.push_back(std::move(l));
  }
  return out;
}

// The relay index and the room number together are the key by which join_listed_lobby finds the
// lobby again. A listing of 10 players with 7 members gives 3 bots; if the listing reports fewer
// players than there are members, the count is 0 instead of wrapping round.
ui::frontend::LobbyListing listing_row(const FoundLobby& lobby) {
  const mp::Listing& l = lobby.entry.listing;
  ui::frontend::LobbyListing row;
  row.mode_key = l.mode;
  row.map_key = l.map;
  row.host_name = l.tag;
  row.state = l.state;
  row.state_seconds = l.state_value;
  row.open = l.open;
  row.players = lobby.entry.members;
  // The listing counts bots with the players; the entry counts the people.
  row.bots = l.players > lobby.entry.members ? static_cast<std::uint8_t>(l.players - lobby.entry.members) : 0;
  row.capacity = l.max_players;
  row.lobby_id = lobby.entry.room;
  row.ping = lobby.entry.ping_ms;
  row.relay_entry = lobby.relay;
  return row;
}

void join_listed_lobby(Matchmaker& mm, online::OnlineState& online, const ui::frontend::LobbyListing& row) {
  const auto found = std::find_if(mm.lobbies.begin(), mm.lobbies.end(), [&](const FoundLobby& l) {
    return l.relay == row.relay_entry && l.entry.room == row.lobby_id;
  });
  // The row is a copy from an earlier frame, so its lobby may have gone since; then nothing
  // happens. The second test keeps the index into mm.relays below in range.
  if (found == mm.lobbies.end() || found->relay >= mm.relays.size()) return;
  mm.hooks.begin_match(online, mm.relays[found->relay].relay, online::start::JoinListed{found->entry.room});
  // Stamps the join with mm.now, so join_browser_update has to set the clock before it handles
  // commands.
  mm.state = search::Joining{false, mm.now, found->relay, found->entry.room, {}};
  mm.status = "Joining...";
}

void join_browser_update(ui::MenuRecords ui, Matchmaker& mm, online::OnlineState& online, float now,
                         std::size_t& rows_built, bool mock) {
  namespace next = ui::frontend;
  mm.now = now;
  mm.browser_open = next_join_open(ui.core);
  // The rows the player saw when pressing a button. Join indices refer to this list, not to the
  // one built further down.
  const next::FindMatchState previous = ui.find_match.find_match;
  next::FindMatchState snap = previous;

  // Empties the queue while taking it, so no command is handled twice.
  const std::vector<ui::MatchmakingRequest> requests = std::exchange(ui.find_match.matchmaking.requests, {});
  using K = ui::MatchmakingRequest::Kind;
  for (const ui::MatchmakingRequest& r : requests) {
    // Read anew for each command, because an earlier one in the same frame may have changed them:
    // Find followed by Cancel ends idle.
    const bool idle = online_session_idle(online);
    const std::uint8_t phase = find_match_phase(mm);
    switch (r.kind) {
      case K::Find:
        // A Find during a running search is ignored, so the search keeps its start time and its
        // ping window does not shrink back.
        if (idle && phase == 0) {
          mm.state = search::Searching{now, now, {}};
          mm.lobbies.clear();
          mm.status = "Searching for a match...";
        }
        break;
      case K::Cancel:
        // Cancels a search only; a join already under way is left alone.
        if (phase == 1) {
          mm.state = search::Idle{};
          mm.status.clear();
        }
        break;
      case K::Join:
        // The bounds check comes first because the index comes from the button's command and may
        // lie past the list. A join is refused while a search or another join runs.
        if (r.index < previous.lobbies.size() && next::listing_is_joinable(previous.lobbies[r.index]) && idle &&
            phase != 1 && phase != 2)
          join_listed_lobby(mm, online, previous.lobbies[r.index]);
        break;
      case K::Mode:
        // Steps on from the index in the copy, so two presses in one frame move two places: from 0
        // to 2, which is "dm".
        snap.mode_filter = static_cast<std::uint8_t>((snap.mode_filter + 1) % kModeFilters.size());
        mm.mode_filter = mode_filter_at(snap.mode_filter);
        mm.refresh_now = true;
        break;
      case K::Ping:
        snap.ping_filter = static_cast<std::uint8_t>((snap.ping_filter + 1) % kPingFilters.size());
        mm.max_ping = ping_filter_at(snap.ping_filter);
        mm.refresh_now = true;
        break;
      case K::Full:
        mm.hide_full = !mm.hide_full;
        mm.refresh_now = true;
        break;
      case K::Refresh:
        mm.refresh_now = true;
        break;
    }
  }

  snap.lobbies.clear();
  for (const FoundLobby& l : mm.lobbies) snap.lobbies.push_back(listing_row(l));
  snap.mock = false;
  // Made-up rows appear only while there are no real ones, so the first real lobby replaces them
  // all.
  if (snap.lobbies.empty() && mock) {
    snap.lobbies = made_up_lobbies();
    snap.mock = true;
  }
  // Taken again after the commands, so the copy already shows a search or join begun in this
  // frame.
  const std::uint8_t phase = find_match_phase(mm);
  snap.searching = phase == 1 || phase == 2;
  const auto* searching = std::get_if<search::Searching>(&mm.state);
  // A search begun at 100 shows 12.5 seconds at 112.5, for which ping_budget allows 115 ms.
  // Outside a search the time is 0.
  snap.search_seconds = searching ? now - searching->since : 0.0f;
  snap.ping_limit = ping_budget(snap.search_seconds);
  snap.busy = !online_session_idle(online) || phase > 2;
  snap.hide_full = mm.hide_full;
  snap.listed = mm.lobbies_updated.has_value();
  snap.status = mm.status;
  snap.relays = relay_lines(mm.relays);

  // Must be published before the menu is reopened below, since the rows are built from this copy.
  ui.find_match.find_match = snap;
  ui.find_match.matchmaking.searching = phase == 1;

  // At most 12 rows count, so a list growing from 12 to 15 lobbies causes no rebuild.
  const std::size_t rows = std::min<std::size_t>(snap.lobbies.size(), 12);
  // Only the topmost menu is rebuilt. While another covers it, rows_built keeps its old value, so
  // the difference is still noticed once next_join is on top again.
  if (!ui.core.open.empty() && ui.core.open.back().menu && ui.core.open.back().menu->window.name == "next_join" &&
      rows != rows_built) {
    ui::menu_close(ui, "next_join");
    ui::menu_open(ui, "next_join");
    rows_built = rows;
  }
}

void join_browser_system(eng::World& world) {
  auto ui = ui::try_menu_records_mut(world);
  auto* mm = world.try_resource_mut<Matchmaker>();
  auto* online = world.try_resource_mut<online::OnlineState>();
  // Returns before the queue is touched, so commands wait until all three records exist.
  if (!ui || !mm || !online) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  // The row count is kept in the system's local storage because it has to last from one frame to
  // the next.
  join_browser_update(*ui, *mm, *online, now, world.local<std::size_t>(), mm->mock_lobbies);
}

}  // namespace matchmaking
