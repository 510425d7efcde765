#pragma once
// The local player as the other members of an online lobby see it: name,
// rank and prestige from the profile, the outside games installed here and
// those whose guns the custom classes use.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "multiplayer/protocol/lobby.hpp"

namespace netplay {

// The games mask of weapon names by their prefixes (a base-game name sets
// the base game's bit).
std::uint8_t games_used_by(std::span<const std::string> weapon_names);

// The record from its parts: the name cleaned by the player-name filter,
// rank limited to 0..54, prestige to 0..10, uses limited to `games`.
multiplayer::protocol::Profile lobby_profile_from(std::string_view name, std::int64_t rank, std::int64_t prestige,
                                                  std::uint8_t games, std::span<const std::string> class_weapons);
// The local player's profile from the menus: ui/lobby_online/local_profile.hpp.

}  // namespace netplay
