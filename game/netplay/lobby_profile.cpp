#include "game/netplay/lobby_profile.hpp"

#include <algorithm>
#include <climits>

#include "base/number.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/ui/camos/custom_class.hpp"
#include "game/ui/state.hpp"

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
  p.rank = static_cast<std::uint8_t>(std::clamp<std::int64_t>(rank, 0, 54));
  p.prestige = static_cast<std::uint8_t>(std::clamp<std::int64_t>(prestige, 0, 10));
  p.games = games;
  p.uses = static_cast<std::uint8_t>(games_used_by(class_weapons) & games);
  return p;
}

mp::Profile lobby_local_profile(const ui::UiState& state) {
  const auto weapons = ui::camos::custom_class_weapon_names(state, ui::camos::installed_optional_gun_names());
  return lobby_profile_from(ui::dvar_get(state, "tarnwick_player_name"), ui::player_stat_value(state, "rank"),
                            ui::player_stat_value(state, "plevel"), installed_games_mask(), weapons);
}

}  // namespace netplay
