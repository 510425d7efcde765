#pragma once
// The base record every outside-game gun import starts from, and the small
// readers the imports share.
#include <functional>
#include <string_view>

#include "game/weapons/stats.hpp"

namespace weapons {

// A fresh record with assault-rifle values.
WeaponStats imported_weapon_template();

// The eight gun-kick values of one stance: `lookup` is asked for prefix +
// "GunKickPitchMin" ... prefix + "GunKickStaticDecay", in block order.
GunKick read_gun_kick(const std::function<float(std::string_view)>& lookup, std::string_view prefix);

// A fire-type word: "single" anywhere gives 1; a word beginning with 2, 3 or
// 4 that holds "burst" gives that number; anything else 0 (full auto).
std::int32_t parse_fire_type(std::string_view word);

// "small", "medium", "large" (trimmed, any case) give 1, 2, 3; else 0.
std::uint8_t parse_size_keyword(std::string_view word);

// Readers of the text weapon files' words, shared by the imports.
// View kick keys (min, max): divided by 100, the smaller first; a NaN on one
// side takes the other's value.
KickRange view_kick_pair(float min, float max);
// The text up to its first colon, trimmed, as a decimal integer; 1 otherwise.
std::int32_t parse_kill_icon_ratio(std::string_view value);
// "bullet_small" 1, "bullet_ap" 3, "shotgun"/"shotgun_ap" 4, else 2 (exact).
std::int32_t parse_impact_type(std::string_view value);
// The position in none, other, pistol, ... briefcase (trimmed, any case); else 4.
std::uint8_t parse_player_anim_type(std::string_view value);
// "shortmagazine" 2, "shotgun" 3, "rocket" 4, "beltfed" 5 (any case), else 1.
std::int32_t parse_ammo_counter(std::string_view value);

// The 22 animation keys and their slots of the base game's animation list.
struct AnimKey {
  std::size_t slot;
  std::string_view key;
};
extern const AnimKey kWeaponAnimKeys[22];

}  // namespace weapons
