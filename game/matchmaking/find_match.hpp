#pragma once
// The Find Match screen's controller: every frame it takes the commands its
// buttons queued ("mmFind", "mmJoin", ...), applies them to the matchmaker
// (search, cancel, join a listed lobby, the game-type, ping and full
// filters, refresh), publishes the copy of the state that the screen's
// builder and painter read, and rebuilds the open "next_join" menu when the
// number of listed lobbies changes.
#include <cstddef>
#include <vector>

#include "engine/core/world.hpp"
#include "game/matchmaking/matchmaking.hpp"
#include "game/ui/frontend/join.hpp"
#include "game/ui/record_set.hpp"

namespace matchmaking {

// The search phase as the screen counts it: 0 idle, 1 searching, 2 joining, 3 in a lobby, 4 hosting.
std::uint8_t find_match_phase(const Matchmaker& mm);
// No online session runs: idle, or a start that failed.
bool online_session_idle(const online::OnlineState& online);

// The game-type filter cycle (none, "war", "dm", "war3p") and the ping cycle (0, 80, 150, 250 ms).
std::optional<std::string> mode_filter_at(std::uint8_t index);
std::uint16_t ping_filter_at(std::uint8_t index);

// The five lobbies shown without a relay while TARNWICK_MOCKLOBBIES is set.
std::vector<ui::frontend::LobbyListing> made_up_lobbies();
// A matchmaker's lobby as a row of the list.
ui::frontend::LobbyListing listing_row(const FoundLobby& lobby);

// Joins a row of the list when its relay entry is among the matchmaker's
// lobbies: starts the session, phase 2, "Joining...". Nothing otherwise.
void join_listed_lobby(Matchmaker& mm, online::OnlineState& online, const ui::frontend::LobbyListing& row);

// One frame at the matchmaker's clock `now`; `rows_built` is how many rows
// the open "next_join" was last built with; `mock`: the matchmaker's mock_lobbies.
void join_browser_update(ui::MenuRecords ui, Matchmaker& mm, online::OnlineState& online, float now,
                         std::size_t& rows_built, bool mock);
void join_browser_system(eng::World& world);

}  // namespace matchmaking
