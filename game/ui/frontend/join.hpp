#pragma once
// Find Match of the front end: the public lobby listings as the Find Match
// state holds them (one process-wide record behind a lock), a copy of that
// state for the painter and the builder, the mock listings, and the menu
// "next_join" with its controls, one row per listed lobby (at most 12) and
// Back. The rows' scripts send the Find Match commands.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <span>

#include "base/guarded.hpp"
#include "game/dev/dev.hpp"
#include "game/ui/draw/placement.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/state.hpp"

namespace ui::next {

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

// The process-wide record; empty until the Find Match system first writes it.
base::Guarded<std::optional<FindMatchState>>& find_match_state();
// A copy taken under the lock; the empty state without a record or after a failed writer.
FindMatchState join_browser_snapshot();

LobbyListing mock_lobby_listing(std::string_view map_key, std::string_view mode_key, std::uint8_t players,
                                std::uint8_t bots, std::uint16_t ping, std::uint16_t state,
                                std::uint16_t state_seconds, std::string_view host_name);

// Open, and fewer players than the smaller of its capacity and 18.
bool listing_is_joinable(const LobbyListing& l);
// "Ending", "In match m:ss", "Starting in n" or "In lobby".
std::string listing_status_text(const LobbyListing& l);
// The name of a mode key ("war" "Team Deathmatch", ...); "?" for an unknown key.
std::string_view mode_key_name(std::string_view key);

Menu build_next_join_menu();

// The Find Match screen, from one copy of the state; paints only "next_join".
void draw_next_join(const UiState& ui, const OpenMenu& entry, float width, float height,
                    std::vector<draw::DrawCommand>& list, const FindMatchState& snapshot,
                    std::span<const dev::MapEntry> catalogue);

}  // namespace ui::next
