/*
 * Chooses a bot's display name from its index, taking the lobby's generated names first, then a
 * fixed list, then a numbered fallback.
 */
#include "game/match/bot_names.hpp"

#include <array>

#include "game/bots/persona/lobby.hpp"
#include "game/bots/persona/persona.hpp"

namespace match {
namespace {
constexpr std::array<const char*, 16> kBuiltinNames = {
    "Harlan", "Dask",  "Moreau", "Tibbs", "Kovac", "Renner", "Ashby",  "Vance",
    "Oakes",  "Lund",  "Brody",  "Fenn",  "Corwin", "Maddox", "Quill", "Torvald",
};
}

std::string bot_default_name(bots::persona::BotLobby& lobby, std::uint32_t i) {
  if (lobby.personas) return bots::persona::bot_names_generate(lobby, i);
  if (i < kBuiltinNames.size()) return kBuiltinNames[i];
  // Widened before adding one, so the largest 32-bit index doesn't wrap to "Bot 0".
  return "Bot " + std::to_string(static_cast<std::uint64_t>(i) + 1);
}

}  // namespace match
