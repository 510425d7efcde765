#pragma once
// A Grenmark weapon file turned into the game's weapon record.
#include "drelk/weapon_file/weapon_file.hpp"
#include "game/weapons/stats.hpp"

namespace grenmark {

// Never fails: unreadable values take their defaults.
weapons::WeaponStats grenmark_weapon_from_file(const drelk::WeaponFile& file);

}  // namespace grenmark
