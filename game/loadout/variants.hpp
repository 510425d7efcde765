#pragma once
// Weapon variants of the supply drops: six named versions of every weapon
// with a rarity tier, small stat changes and sometimes a camo, generated
// deterministically from the weapon's name on first use.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/weapons/stats.hpp"

namespace loadout {

enum class VariantStat : std::uint8_t { Damage = 0, Accuracy = 1, Range = 2, FireRate = 3, Handling = 4, Mobility = 5 };

struct VariantModifier {
  VariantStat stat = VariantStat::Damage;
  std::int32_t amount = 0;  // +2, +1 or -1
  friend bool operator==(const VariantModifier&, const VariantModifier&) = default;
};

struct WeaponVariant {
  std::string id;  // weapon + "/" + lower-cased display name
  std::vector<VariantModifier> modifiers;
  std::string weapon;
  std::string display_name;
  std::uint64_t camo = 0;  // 0 none, 1..5 base-game camo, 100 + n Grenmark camo n
  std::uint8_t tier = 0;   // 0 most common .. 3 rarest
  friend bool operator==(const WeaponVariant&, const WeaponVariant&) = default;
};

// One weapon of the catalogue and its camo choices.
struct VariantWeapon {
  std::string name;
  std::vector<std::uint64_t> camos;
};

// The six variants of one weapon.
std::vector<WeaponVariant> weapon_variants_of(const VariantWeapon& weapon);
// The weapons the catalogue is generated from: the base game's, then the
// installed Grenmark and Ostvald guns.
std::vector<VariantWeapon> variant_weapons();
// The whole catalogue over a weapon list, in order.
std::vector<WeaponVariant> build_weapon_catalog(std::span<const VariantWeapon> weapons);

// The process-wide catalogue, built on first use.
const std::vector<WeaponVariant>& weapon_catalog();
// The variant of that id (ASCII case-insensitive), or null.
const WeaponVariant* weapon_catalog_find(std::string_view id);
const WeaponVariant* weapon_catalog_find_in(std::span<const WeaponVariant> catalog, std::string_view id);

void apply_variant_modifiers(weapons::WeaponStats& stats, const WeaponVariant& variant);

// The base game's weapons that have variants, in order.
std::span<const std::string_view> base_variant_weapons();

}  // namespace loadout
