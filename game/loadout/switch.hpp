#pragma once
// Weapon switching: the weapon in the hands is put away over its drop time,
// the slots' saved states are exchanged and the new weapon is raised over
// its raise time; quick toggles with an under-barrel launcher, the return
// from a spent claymore, the keyboard's 1, 2, 3 keys and wheel, and the
// pistol handed over on last stand.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "game/loadout/loadout.hpp"
#include "game/weapons/state.hpp"

namespace drelk {
struct Zone;
}

namespace loadout {

// The keyboard and wheel of one frame.
struct SwitchKeys {
  bool any_pressed = false;  // any key at all was pressed this frame
  bool key1 = false, key2 = false, key3 = false;
  float wheel = 0.0f;
};
std::optional<std::size_t> switch_request_from_keys(const Loadout& loadout, const SwitchKeys& keys);

// The time and raise kind of putting away the weapon in the hands toward slot `s`.
std::pair<float, std::uint8_t> drop_rule(const Loadout& loadout, const weapons::WeaponState& live, std::size_t s);

struct SwitchFrame {
  float now = 0.0f;
  bool offhand = false;  // an offhand throw is in progress
  bool downed = false;   // last stand
};
// One frame of the switch of one pawn: takes the request, advances the
// running drop or raise and clears the weapon input while a switch runs.
void weapon_switch_step(Loadout& loadout, weapons::WeaponState& live, weapons::WeaponInput& input,
                        SwitchInput& request, const SwitchFrame& frame);

// The alternate or inventory weapon's record and its rounds (clip plus reserve).
std::optional<std::pair<weapons::WeaponRef, std::uint32_t>> loadout_alt_weapon_ammo(std::uint32_t clip,
                                                                                   std::uint32_t reserve,
                                                                                   const Loadout& loadout);

// The last stand's pistol: the first pistol among the gun slots, or a
// beretta slot added after all others, put in the hands loaded and raised.
// False when no pistol could be found.
bool last_stand_pistol(std::span<const drelk::Zone> zones, Loadout& loadout, weapons::WeaponState& live, float now);

}  // namespace loadout
