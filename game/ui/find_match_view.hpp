#pragma once
// What the menus and the matchmaking hand each other for the Find Match
// screen: the public lobby listings and search state the matchmaking writes
// each frame, and the requests the screen's commands queue for it, held
// together in the resource FindMatchView, so every app has its own.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ui {

struct MatchmakingRequest {
  enum Kind : std::uint8_t { Find = 0, Cancel = 1, Join = 2, Refresh = 3, Mode = 4, Full = 5, Ping = 6 };
  Kind kind = Find;
  std::uint64_t index = std::numeric_limits<std::uint64_t>::max();  // joins: the listing
  friend bool operator==(const MatchmakingRequest&, const MatchmakingRequest&) = default;
};
// The Find Match screen's side: its queue, and whether it is searching.
struct MatchmakingQueue {
  std::vector<MatchmakingRequest> requests;
  bool searching = false;
};

}  // namespace ui

namespace ui::frontend {

struct LobbyListing {
  std::string mode_key, map_key, host_name;
  std::uint16_t state = 0;  // 0 in lobby, 1 in match, 2 ending
  std::uint16_t state_seconds = 0;
  std::uint8_t open = 0, bots = 0, capacity = 0;
  std::uint64_t lobby_id = 0;
  std::uint16_t ping = 0;
  std::uint8_t players = 0;
  std::uint64_t relay_entry = 0;
  friend bool operator==(const LobbyListing&, const LobbyListing&) = default;
};

struct FindMatchState {
  std::vector<LobbyListing> lobbies;
  std::string status, relays;
  std::uint8_t mode_filter = 0, ping_filter = 0;  // 0 to 3 each
  float search_seconds = 0;
  std::uint16_t ping_limit = 0;
  // listed: a list has come back from the relays; busy: an online session
  // runs or a lobby is joined or hosted; mock: the made-up lobbies are shown.
  bool searching = false, listed = false, busy = false, hide_full = false, mock = false;
  friend bool operator==(const FindMatchState&, const FindMatchState&) = default;
};

}  // namespace ui::frontend

namespace ui {

// Resource: the Find Match screen's record, inserted with the menus' others
// when the UI starts.
struct FindMatchView {
  frontend::FindMatchState find_match;  // the listings and search state the matchmaking wrote last
  MatchmakingQueue matchmaking;         // the requests the screen's commands queue for it
};

}  // namespace ui
