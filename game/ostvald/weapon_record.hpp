#pragma once
// An Ostvald weapon file turned into the game's weapon record, and the row
// filter of Ostvald's stats table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/weapons/imported_mapper.hpp"
#include "game/weapons/stats.hpp"
#include "ulkor/weapons/weapon_file.hpp"

namespace ostvald {

// `gun_class`: 0 sniper rifle, 1 assault rifle, 2 sub-machine gun, 3 shotgun,
// 4 light or heavy machine gun, 5 pistol. Never fails.
weapons::WeaponStats ostvald_weapon_from_file(const ulkor::WeaponFile& file, std::uint8_t gun_class);

// Which Ostvald key fills which field of the record, and the fall-backs; the
// class value and the bolt-action animations are the function's own.
const weapons::ImportedWeaponTable& ostvald_weapon_table();

struct StatsRow {
  std::int32_t number = 0;
  bool heavy_machine_gun = false;  // cell 2 is "weapon_hmg"
  std::vector<std::string> cells;
};
std::optional<StatsRow> ostvald_statstable_row(std::vector<std::string> cells);

// A decimal signed 32-bit integer: optional sign, digits only, in range.
std::optional<std::int32_t> parse_table_int(std::string_view text);

}  // namespace ostvald
