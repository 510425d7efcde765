/*
 * Looks a game type up by its exact, case-sensitive name in a constant table, so a returned
 * pointer stays valid for the whole run.
 */
#include "game/state/match_config.hpp"

#include <array>

namespace state {
namespace {
constexpr std::array<GameMode, 7> kModes = {{
    {"war", 0, 600, 75},
    {"dm", 1, 600, 30},
    {"dom", 2, 1800, 200},
    {"sd", 3, 600, 4},
    {"koth", 4, 1800, 250},
    {"sab", 5, 600, 1},
    {"war3p", 6, 600, 75},
}};
}  // namespace

const GameMode* find_game_mode(std::string_view name) {
  for (const auto& m : kModes)
    if (name == m.name) return &m;
  return nullptr;
}

}  // namespace state
