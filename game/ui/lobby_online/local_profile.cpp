/*
 * Gathers settings, stats, custom class weapons and the installed games mask into the one profile
 * record that lobby messages carry.
 */
#include "game/ui/lobby_online/local_profile.hpp"

#include "game/netplay/lobby_profile.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/ui/camos/custom_class.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::lobby_online {

namespace mp = multiplayer::protocol;

// Nothing is cached: host_broadcast calls this afresh, so a changed name goes out, while a guest's
// profile travels only with its Join.
mp::Profile lobby_local_profile(const ui::MenuCore& core, const ui::StatsStore& stats,
                                const ui::assets::ContentHandle& content) {
  const auto weapons =
      ui::camos::custom_class_weapon_names(core, stats, content, ui::camos::installed_optional_gun_names());
  // Receivers pass the record through clean_profile, where a rank of 60 would become 54.
  return netplay::lobby_profile_from(
      ui::dvar_get(core, "tarnwick_player_name"), ui::player_stat_value(stats, content, "rank"),
      ui::player_stat_value(stats, content, "plevel"), netplay::installed_games_mask(), weapons);
}

}  // namespace ui::lobby_online
