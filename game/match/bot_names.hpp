#pragma once
#include <cstdint>
#include <string>

#include "game/bots/persona/lobby.hpp"

namespace match {

// The display name of bot number i: the app's lobby table's generated name i
// while personas are on (TARNWICK_PERSONAS is not "0"); else one of the
// built-in names for i below 16, else "Bot " and i + 1.
std::string bot_default_name(bots::persona::BotLobby& lobby, std::uint32_t i);

}  // namespace match
