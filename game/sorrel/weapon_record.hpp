#pragma once
// Sorrel guns as the game's weapon records: a match weapon name
// ("tosvik_" + gun) with the class's attachments picks the gun's variant
// definition and fills the record from it, starting from the imported
// template.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/weapons/imported_mapper.hpp"
#include "game/weapons/stats.hpp"
#include "tosvik/guns/tables.hpp"

namespace sorrel {

// The attachments a variant lookup uses: up to two of the requested ones
// that `allowed` lists (in the requested order, lower-cased), then sorted.
std::vector<std::string> sorrel_kept_attachments(std::span<const std::string> allowed,
                                                 std::span<const std::string> attachments);

// The definition of the gun's best variant for the attachments: up to two
// of those the gun allows (in the given order), sorted, joined after the
// gun's name with "_" and ended with "_mp"; then the first of them alone;
// then the plain gun. None when no variant exists.
const tosvik::SorrelWeaponDef* sorrel_gun_for_attachments(const tosvik::SorrelTables& tables,
                                                          const tosvik::SorrelGun& gun,
                                                          std::span<const std::string> attachments);

// The weapon record for "tosvik_<gun>" (the gun compared ignoring case) and
// the class's attachments; none for another name, an unknown gun or a gun
// without a definition.
std::optional<weapons::WeaponStats> sorrel_weapon_from_def(const tosvik::SorrelTables& tables, std::string_view name,
                                                           std::span<const std::string> attachments);

// Which definition field fills which field of the record, and the
// fall-backs; name, display name, class, models and animations are the
// function's own.
const weapons::ImportedWeaponTable& sorrel_weapon_table();

}  // namespace sorrel
