#include "game/ui/lobby_online/local_profile.hpp"

#include "game/netplay/lobby_profile.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/ui/camos/custom_class.hpp"
#include "game/ui/state.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::lobby_online {

namespace mp = multiplayer::protocol;

mp::Profile lobby_local_profile(const ui::UiState& state) {
  const auto weapons = ui::camos::custom_class_weapon_names(state, ui::camos::installed_optional_gun_names());
  return netplay::lobby_profile_from(ui::dvar_get(state, "tarnwick_player_name"), ui::player_stat_value(state, "rank"),
                            ui::player_stat_value(state, "plevel"), netplay::installed_games_mask(), weapons);
}

}  // namespace ui::lobby_online
