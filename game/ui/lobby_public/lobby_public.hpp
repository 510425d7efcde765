#pragma once
// The public lobby: once public matchmaking has joined or is hosting a
// lobby, its host runs cycles of fixed settings on a map from the public
// pool (or TARNWICK_MM_MAP), counts down (TARNWICK_MM_COUNTDOWN, default
// 30 s), fills the teams with bots and starts the match, and keeps the
// relay's listing of the lobby fresh; guests show the state of the lobby
// they found. Closing the lobby menu before the start leaves the lobby.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/matchmaking/matchmaking.hpp"
#include "game/online/online.hpp"
#include "game/ui/lobby_online/lobby_online.hpp"
#include "game/ui/record_set.hpp"

namespace ui::lobby_public {

// The stock maps a public cycle picks from.
std::span<const std::string_view> public_map_pool();

// Fixed settings, no bots, the cycle's map (the matchmaker's fixed map when
// the list has it, else drawn from `random`, the menus' source); a public
// lobby's countdown of the matchmaker's length starts at `now`.
void public_lobby_new_cycle(LobbyState& lobby, double now, base::ChaCha12Rng& random,
                            const matchmaking::Matchmaker& mm);
// Bots named from `names` on team 0 until it has `count` players, then the
// same on team 1.
void lobby_fill_bots(LobbyState& lobby, ::bots::persona::BotLobby& names, std::uint32_t count);
// The listing the host publishes, or none when the lobby is not public or this game does not host it.
std::optional<LobbyListing> public_lobby_listing(const LobbyState& lobby, std::string_view relay,
                                                 const lobby_online::FrameInput& in, double now);
// The listing as the relay carries it.
multiplayer::protocol::Listing listing_to_wire(const LobbyListing& listing);
// The label of the relay the matchmaker hosts on ("local" past its list); none unless it hosts.
std::optional<std::string> matchmaker_relay_label(const matchmaking::Matchmaker& mm);

// The public lobby's part of a frame of the online lobby; true when the lobby changed.
bool public_lobby_update(MenuRecords state, online::OnlineState& session, matchmaking::Matchmaker& mm,
                         const lobby_online::FrameInput& in);

}  // namespace ui::lobby_public
