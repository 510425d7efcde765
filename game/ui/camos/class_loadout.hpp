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

#include "drelk/generic/menu.hpp"
#include "game/loadout/variants.hpp"
#include "game/netplay/class_rules.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui::camos {

struct ClassRef {
  bool custom = false;
  std::int32_t base = 0;
};

// The name of a class value: a custom class's stat looked up in
// "mp/statstable.csv" (column 0 to column 4), a default class's
// "mp/classtable.csv" row whose column 1 is base + offset (column 4); none
// when the table, the row or the name is missing.
std::optional<std::string> class_table_lookup(const StatsStore& stats, const assets::ContentHandle& content,
                                              const ClassRef& cls, std::int32_t offset);
// The perk of a class slot: a name beginning "specialty_" other than "specialty_null".
std::optional<std::string> class_perk_lookup(const StatsStore& stats, const assets::ContentHandle& content,
                                             const ClassRef& cls, std::int32_t offset);
// is_class_perk, is_special_grenade and first_perk_equipment: the class
// rules the host also checks a guest's class by (netplay/class_rules.hpp).

// A weapon's display name: its stats table string localized, else its
// reference name in capitals.
std::string weapon_display_name(const assets::ContentHandle& content, std::string_view weapon);

// The camo word of a gun: the camo number in bits 0-15, the reticle's shape,
// colour and size code in bits 16-19, 20-23 and 24-27.
std::uint32_t camo_word(std::int64_t camo, std::uint32_t shape, std::uint32_t colour, std::uint32_t size_code);

struct ClassWeapon {
  std::string spec;                    // weapon, ":", attachments joined by "+" ("irlaser" with the laser on)
  std::string display_name;            // localized, with the equipped variant's word
  std::uint32_t camo = 0;              // the camo word
  std::optional<std::string> variant;  // the equipped variant's full name
  friend bool operator==(const ClassWeapon&, const ClassWeapon&) = default;
};
// The gun of offset 1 or 3 with its attachments, camo, reticle and equipped
// variant; none when the slot holds no weapon.
std::optional<ClassWeapon> class_slot_gun_record(const MenuCore& core, const StatsStore& stats,
                                                 const assets::ContentHandle& content, const ClassRef& cls,
                                                 std::int32_t offset, std::uint32_t camo);

// The supply variant equipped in a class slot when it is of that weapon and
// owned; the caller holds the supply state's lock.
const loadout::WeaponVariant* slot_equipped_variant(const ::supply::SupplyState& supply, std::int32_t slot,
                                                    std::string_view weapon);

// The class slot (201..249 ending in 1, 3 or 5) whose gun picture an item
// expression shows (column 6 of "mp/statstable.csv"), 0 for the weapon
// list's highlight ("ui_primary_highlighted"), none otherwise.
std::optional<std::int32_t> class_gun_expr_match(const drelk::zone::generic::Expression& entries);

struct ClassLoadout {
  std::string name;
  std::vector<ClassWeapon> weapons;  // primary first
  std::vector<std::string> perks;    // offsets 5, 6, 7 (empty for none)
  std::optional<std::string> grenade;    // offset 8 when it ends in "_grenade"
  std::optional<std::string> equipment;  // "c4_mp", "rpg_mp" or "claymore_mp"
  std::uint32_t equipment_camo = 0;
};
std::optional<ClassLoadout> class_loadout_by_name(const MenuCore& core, const StatsStore& stats,
                                                  const assets::ContentHandle& content, std::string_view name);

}  // namespace ui::camos
