#pragma once
// A class resolved by its name into what it hands out: "custom1" to
// "custom5" (the player's classes in the stats, base 190 + 10 N) or one of
// the base game's default classes ("assault_mp" .. "sniper_mp", base
// 200 + 10 d, read from "mp/classtable.csv"). Offsets within a class: 1
// primary weapon, 2 its attachment, 3 secondary weapon, 4 its attachment,
// 5 to 7 the perks, 8 the special grenade, 9 the primary's camo.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/state.hpp"

namespace ui::camos {

struct ClassRef {
  bool custom = false;
  std::int32_t base = 0;
};

// The name of a class value: a custom class's stat looked up in
// "mp/statstable.csv" (column 0 to column 4), a default class's
// "mp/classtable.csv" row whose column 1 is base + offset (column 4); none
// when the table, the row or the name is missing.
std::optional<std::string> class_table_lookup(const UiState& state, const ClassRef& cls, std::int32_t offset);

struct ClassWeapon {
  std::string spec;          // weapon, ":", attachments joined by "+"
  std::string display_name;  // localized
  std::uint32_t camo = 0;
  friend bool operator==(const ClassWeapon&, const ClassWeapon&) = default;
};
// The weapon of offset 1 or 3 with its attachment; none when the slot holds no weapon.
std::optional<ClassWeapon> stats_table_weapon_rows(const UiState& state, const ClassRef& cls, std::int32_t offset,
                                                   std::uint32_t camo);

struct ClassLoadout {
  std::string name;
  std::vector<ClassWeapon> weapons;  // primary first
  std::vector<std::string> perks;    // offsets 5, 6, 7 (empty for none)
  std::optional<std::string> grenade;    // offset 8 when it ends in "_grenade"
  std::optional<std::string> equipment;  // "c4_mp", "rpg_mp" or "claymore_mp"
  std::uint32_t equipment_camo = 0;
};
std::optional<ClassLoadout> class_loadout_by_name(const UiState& state, std::string_view name);

}  // namespace ui::camos
