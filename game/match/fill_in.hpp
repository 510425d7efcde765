#pragma once
// The host of a networked match puts a bot in the place of every guest who
// left (and of the bots the lobby asked for): named by the first default
// name nobody bears, on the departed player's team.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "game/bots/persona/lobby.hpp"

namespace match {

// Resource on the host of a networked match: the team (0 Allies, 1 Axis) of
// every place a bot is to fill, queued by the networked match for each guest
// who left and for the bots its lobby asked for.
struct FillInRequests {
  std::vector<std::uint8_t> teams;
};

// The first of the 64 default names (of the app's lobby) that none of `taken` bears.
std::optional<std::string> fill_in_name(bots::persona::BotLobby& lobby, const std::vector<std::string>& taken);

// Takes the host's FillInRequests once the match and its map are ready; a
// match that is over gets no bots for them.
void netplay_fill_in_bots(eng::World& world);

}  // namespace match
