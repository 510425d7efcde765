/*
 * Builds the lobby record from raw profile values, bounding each number so that it fits its field.
 */
#include "game/netplay/lobby_profile.hpp"

#include <algorithm>
#include <climits>

#include "base/number.hpp"
#include "game/netplay/mixed_content.hpp"

namespace netplay {

namespace mp = multiplayer::protocol;

std::uint8_t games_used_by(std::span<const std::string> weapon_names) {
  std::uint8_t bits = 0;
  for (const std::string& name : weapon_names) bits |= spec_game_bit(name);
  return bits;
}

mp::Profile lobby_profile_from(std::string_view name, std::int64_t rank, std::int64_t prestige, std::uint8_t games,
                               std::span<const std::string> class_weapons) {
  mp::Profile p;
  p.name = mp::sanitize_player_name(name);
  // Clamping comes before the narrowing cast; otherwise a rank of 256 would wrap to 0.
  p.rank = static_cast<std::uint8_t>(std::clamp<std::int64_t>(rank, 0, 54));
  p.prestige = static_cast<std::uint8_t>(std::clamp<std::int64_t>(prestige, 0, 10));
  p.games = games;
  // A class may still name a gun whose game is missing here, so its bit is masked out.
  p.uses = static_cast<std::uint8_t>(games_used_by(class_weapons) & games);
  return p;
}

}  // namespace netplay
