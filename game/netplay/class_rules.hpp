#pragma once
// What the class editor lets a class hold, for a class it did not build (a
// friend's, sent to the host of a networked match): a primary weapon, then a
// pistol (a second primary with "specialty_twoprimaries"), at most three
// perks (an empty slot holds "specialty_null"), each from its own slot's list
// (loadout/perk_slots.hpp), no inventory item but the first perk's
// equipment, only a flash, stun or smoke grenade in the special grenade slot,
// and guns only of the games the player has. With the stats table the
// weapons' slots follow their groups there, and the perks must be its items;
// without it only the rest is checked.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "drelk/generic/ui_zone.hpp"
#include "game/loadout/loadout.hpp"

namespace netplay {

// The stats table's groups of the weapons the class editor puts in the
// primary slot, and of those it puts in the secondary slot.
inline constexpr std::array<std::string_view, 5> kPrimaryGroups = {"weapon_assault", "weapon_smg", "weapon_lmg",
                                                                   "weapon_sniper", "weapon_shotgun"};
inline constexpr std::string_view kPistolGroup = "weapon_pistol";
bool is_primary_group(std::string_view group);

// "specialty_..." other than "specialty_null".
bool is_class_perk(std::string_view name);
// A special grenade's name ends in "_grenade".
bool is_special_grenade(std::string_view name);
// The first perk slot's equipment: the item ("c4_mp", "rpg_mp",
// "claymore_mp") that the item or its perk names, else none.
std::optional<std::string_view> first_perk_equipment(std::string_view first_perk);

// Why the class editor could not have built this class, or none when it
// could. `items` is the stats table ("mp/statstable.csv"), or null; `games`
// the player's installed games (bit 0 the base game, 1 Grenmark, 2 Sorrel,
// 3 Ostvald).
std::optional<std::string> class_refusal(const drelk::zone::generic::StringTable* items,
                                         const loadout::PawnClass& cls, std::uint8_t games);

}  // namespace netplay
