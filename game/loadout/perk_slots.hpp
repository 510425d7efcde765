#pragma once
// What the class editor offers in a class's three perk slots and in its
// special-grenade slot: a class holds at most one perk of each slot's list.
// The first slot is the equipment slot (its launcher, charge and mine perks
// hand out an inventory item instead).
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace loadout {

inline constexpr std::array<std::string_view, 7> kPerkSlot1 = {
    "specialty_weapon_c4",       "specialty_specialgrenade", "specialty_weapon_rpg",     "specialty_weapon_claymore",
    "specialty_fraggrenade",     "specialty_extraammo",      "specialty_detectexplosive"};
inline constexpr std::array<std::string_view, 7> kPerkSlot2 = {
    "specialty_bulletdamage", "specialty_armorvest",    "specialty_fastreload",     "specialty_rof",
    "specialty_twoprimaries", "specialty_gpsjammer",    "specialty_explosivedamage"};
inline constexpr std::array<std::string_view, 7> kPerkSlot3 = {
    "specialty_longersprint",     "specialty_bulletaccuracy", "specialty_pistoldeath", "specialty_grenadepulldeath",
    "specialty_bulletpenetration", "specialty_holdbreath",     "specialty_quieter"};
inline constexpr std::array<std::span<const std::string_view>, 3> kPerkSlots = {kPerkSlot1, kPerkSlot2, kPerkSlot3};

inline constexpr std::array<std::string_view, 3> kSpecialGrenades = {"flash_grenade", "concussion_grenade",
                                                                     "smoke_grenade"};

// The slot (0 to 2) whose list holds `perk`; none for a name on no list.
inline std::optional<std::size_t> perk_slot_of(std::string_view perk) {
  for (std::size_t slot = 0; slot < kPerkSlots.size(); ++slot)
    if (std::find(kPerkSlots[slot].begin(), kPerkSlots[slot].end(), perk) != kPerkSlots[slot].end()) return slot;
  return std::nullopt;
}

inline bool is_special_grenade_choice(std::string_view name) {
  return std::find(kSpecialGrenades.begin(), kSpecialGrenades.end(), name) != kSpecialGrenades.end();
}

}  // namespace loadout
