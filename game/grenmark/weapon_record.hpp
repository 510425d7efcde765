#pragma once
// A Grenmark weapon file turned into the game's weapon record.
#include "drelk/weapon_file/weapon_file.hpp"
#include "game/weapons/imported_mapper.hpp"
#include "game/weapons/stats.hpp"

namespace grenmark {

// Never fails: unreadable values take their defaults.
weapons::WeaponStats grenmark_weapon_from_file(const drelk::WeaponFile& file);

// Which Grenmark key fills which field of the record, and the fall-backs.
const weapons::ImportedWeaponTable& grenmark_weapon_table();

}  // namespace grenmark
