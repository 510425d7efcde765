#pragma once
// Find Match of the front end: the public lobby listings as the Find Match
// state holds them (in the UI state, written by the matchmaking each frame),
// the mock listings, and the menu
// "next_join" with its controls, one row per listed lobby (at most 12) and
// Back. The rows' scripts send the Find Match commands.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <span>

#include "game/dev/dev.hpp"
#include "game/ui/draw/placement.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/find_match_view.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace ui::frontend {

LobbyListing mock_lobby_listing(std::string_view map_key, std::string_view mode_key, std::uint8_t players,
                                std::uint8_t bots, std::uint16_t ping, std::uint16_t state,
                                std::uint16_t state_seconds, std::string_view host_name);

// Open, and fewer players than the smaller of its capacity and 18.
bool listing_is_joinable(const LobbyListing& l);
// "Ending", "In match m:ss", "Starting in n" or "In lobby".
std::string listing_status_text(const LobbyListing& l);
// The name of a mode key ("war" "Team Deathmatch", ...); "?" for an unknown key.
std::string_view mode_key_name(std::string_view key);

Menu build_next_join_menu(const FindMatchState& snapshot);

// The Find Match screen, from one copy of the state; paints only "next_join".
void draw_next_join(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                    const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list,
                    const FindMatchState& snapshot, std::span<const dev::MapEntry> catalogue);

}  // namespace ui::frontend
