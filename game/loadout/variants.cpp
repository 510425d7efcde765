/*
 * Derives six variants from each weapon's name and applies a variant's stat changes to a weapon
 * record. The name's hash seeds a generator whose draws pick the display names, the stats and the
 * camo, so the same name and camo list give the same result on each run. The order of the tables
 * and of the draws is part of that result: changing either changes the ids. The list of weapons is
 * expanded once into a shared catalogue, which lookups search from the front. Applying modifiers
 * is separate and needs only a variant and the record to change.
 */
#include "game/loadout/variants.hpp"

#include <algorithm>
#include <array>
#include <mutex>

#include "base/ascii.hpp"
#include "base/hash.hpp"
#include "base/random.hpp"
#include "game/grenmark/tables.hpp"
#include "game/ostvald/catalog.hpp"

namespace loadout {
namespace {

// The shuffle starts from this order and the ids contain these names, so adding, moving or
// renaming an entry changes variants of existing weapons.
constexpr std::array<std::string_view, 48> kNames = {
    "Viper",   "Nomad",    "Havoc",    "Specter",  "Warden",  "Talon",     "Vandal",   "Outlaw",
    "Reaper",  "Sentinel", "Cobra",    "Raptor",   "Brute",   "Phantom",   "Jackal",   "Marauder",
    "Banshee", "Hellhound", "Striker", "Tempest",  "Ironside", "Wraith",   "Grizzly",  "Mongoose",
    "Hornet",  "Bulldog",  "Saber",    "Vulture",  "Rattler", "Maverick",  "Typhoon",  "Bastion",
    "Ravager", "Nightjar", "Kestrel",  "Warthog",  "Tundra",  "Dustdevil", "Ember",    "Glacier",
    "Harbinger", "Longbow", "Hammer",  "Anvil",    "Razor",   "Widow",     "Monarch",  "Sidewinder"};

// The first four have no camos.
constexpr std::array<std::string_view, 26> kBaseWeapons = {
    "beretta", "colt45", "usp",      "deserteagle", "mp5",     "skorpion", "uzi",    "ak74u",          "p90",
    "ak47",    "m14",    "mp44",     "g3",          "g36c",    "m16",      "m4",     "dragunov",       "m40a3",
    "barrett", "remington700", "m21", "m1014",      "winchester1200", "rpd", "saw",  "m60e4"};

// Indexed by the variant's position: two of tier 0, three of tier 2 and one of tier 3. The tier
// then decides how many modifiers there are and how large.
constexpr std::array<std::uint8_t, 6> kTiers = {0, 0, 2, 2, 2, 3};

// Linear in the amount: with 0.06 per step, +2 gives 1.12 and -1 gives 0.94. Where a smaller value
// is better, callers multiply by the reciprocal.
float scale(std::int32_t a, float per) { return 1.0f + per * static_cast<float>(a); }

}  // namespace

std::span<const std::string_view> base_variant_weapons() { return kBaseWeapons; }

std::vector<WeaponVariant> weapon_variants_of(const VariantWeapon& weapon) {
  base::SplitMix64 rng(base::fnv1a64(weapon.name));
  std::array<std::string_view, 48> names = kNames;
  // A Fisher-Yates shuffle of a copy. Taking the first six names of a permutation keeps them
  // distinct within one weapon.
  for (std::size_t i = names.size() - 1; i >= 1; --i) std::swap(names[i], names[rng.next_u64() % (i + 1)]);
  std::array<std::uint8_t, 6> kinds = {0, 1, 2, 3, 4, 5};
  // Shuffling the six stats gives each variant a different main stat.
  for (std::size_t i = kinds.size() - 1; i >= 1; --i) std::swap(kinds[i], kinds[rng.next_u64() % (i + 1)]);
  std::vector<WeaponVariant> out;
  for (std::size_t v = 0; v < 6; ++v) {
    WeaponVariant w;
    w.weapon = weapon.name;
    w.tier = kTiers[v];
    const std::uint8_t primary = kinds[v];
    // Kept in ascending order, so that a draw stands for the same stat each time. Leaving out the
    // main stat means it can't also be the lowered one.
    std::vector<std::uint8_t> others;
    for (std::uint8_t k = 0; k < 6; ++k)
      if (k != primary) others.push_back(k);
    const std::uint8_t negative = others[rng.next_u64() % 5];
    const auto stat = [](std::uint8_t k) { return static_cast<VariantStat>(k); };
    if (w.tier == 0) {
      w.modifiers = {{stat(primary), 1}, {stat(negative), -1}};
    } else if (w.tier < 3) {
      w.modifiers = {{stat(primary), 2}, {stat(negative), -1}};
    } else {
      // Four stats are left without the main and the lowered one. For main 5 and lowered 4 they
      // are 0, 1, 2 and 3, and a draw of 0 picks Damage.
      std::vector<std::uint8_t> remaining;
      for (std::uint8_t k : others)
        if (k != negative) remaining.push_back(k);
      const std::uint8_t third = remaining[rng.next_u64() % 4];
      w.modifiers = {{stat(primary), 2}, {stat(third), 1}, {stat(negative), -1}};
      // The check also prevents a modulo by zero. This is the last draw of the last variant, so a
      // weapon's camo list has no influence on its names or modifiers.
      if (!weapon.camos.empty()) w.camo = weapon.camos[rng.next_u64() % weapon.camos.size()];
    }
    w.display_name = std::string(names[v]);
    w.id = weapon.name + "/" + base::to_ascii_lower(w.display_name);
    out.push_back(std::move(w));
  }
  return out;
}

std::vector<VariantWeapon> variant_weapons() {
  std::vector<VariantWeapon> out;
  for (std::size_t i = 0; i < kBaseWeapons.size(); ++i) {
    VariantWeapon w{std::string(kBaseWeapons[i]), {}};
    if (i >= 4) w.camos = {1, 2, 3, 4, 5};
    out.push_back(std::move(w));
  }
  // A null table adds no guns. The prefix becomes part of the name, and so of both the seed and
  // the ids.
  if (const grenmark::GrenmarkTables* g = grenmark::grenmark_tables()) {
    for (const grenmark::GrenmarkGun& gun : g->guns) {
      VariantWeapon w{"peskar_" + gun.reference_name, {}};
      // Pistols get no camos here either. Number 0 is skipped, and the offset keeps the rest apart
      // from the base camos: 3 becomes 103.
      if (gun.gun_class != grenmark::GunClass::Pistol)
        for (const grenmark::GrenmarkCamo& c : g->camos)
          if (c.number != 0) w.camos.push_back(100 + c.number);
      out.push_back(std::move(w));
    }
  }
  if (const ostvald::OstvaldCatalog* o = ostvald::ostvald_catalog())
    for (const ostvald::OstvaldGun& gun : o->guns) out.push_back({"ulkor_" + gun.name, {}});
  return out;
}

// A weapon's variants stay together, so variant v of weapon w is at w * 6 + v.
std::vector<WeaponVariant> build_weapon_catalog(std::span<const VariantWeapon> weapons) {
  std::vector<WeaponVariant> out;
  for (const VariantWeapon& w : weapons)
    for (WeaponVariant& v : weapon_variants_of(w)) out.push_back(std::move(v));
  return out;
}

// The gun list is read on the first call and then fixed. The vector is never changed afterwards,
// so pointers into it stay valid.
const std::vector<WeaponVariant>& weapon_catalog() {
  static const std::vector<WeaponVariant> catalog = [] {
    const auto weapons = variant_weapons();
    return build_weapon_catalog(weapons);
  }();
  return catalog;
}

// Compares whole ids, and the result points into the caller's span, so it lives no longer than
// that storage.
const WeaponVariant* weapon_catalog_find_in(std::span<const WeaponVariant> catalog, std::string_view id) {
  for (const WeaponVariant& v : catalog)
    if (base::iequals(v.id, id)) return &v;
  return nullptr;
}

const WeaponVariant* weapon_catalog_find(std::string_view id) { return weapon_catalog_find_in(weapon_catalog(), id); }

// Changes the record in place by multiplying, so applying a variant twice compounds its effect.
// Start from an unmodified record.
void apply_variant_modifiers(weapons::WeaponStats& s, const WeaponVariant& variant) {
  for (const VariantModifier& m : variant.modifiers) {
    const std::int32_t a = m.amount;
    switch (m.stat) {
      case VariantStat::Damage: {
        const float f = scale(a, 0.06f);
        s.damage *= f;
        s.min_damage *= f;
        break;
      }
      case VariantStat::Accuracy: {
        // Better accuracy means smaller spread and kick, hence the reciprocal: +2 divides by 1.2,
        // and -1 divides by 0.9 and so widens them. The factor is positive, so kicks keep their
        // direction.
        const float f = 1.0f / scale(a, 0.1f);
        for (float& v : s.hip_spread_min) v *= f;
        for (float& v : s.hip_spread_max) v *= f;
        s.ads_spread *= f;
        for (auto* k : {&s.hip_view_kick_pitch, &s.hip_view_kick_yaw, &s.ads_view_kick_pitch, &s.ads_view_kick_yaw})
          for (float& v : *k) v *= f;
        break;
      }
      case VariantStat::Range: {
        const float f = scale(a, 0.12f);
        s.max_damage_range *= f;
        s.min_damage_range *= f;
        break;
      }
      case VariantStat::FireRate:
        // The time between shots shrinks as the rate grows: at +2, 0.1 s becomes about 0.089 s.
        s.fire_time *= 1.0f / scale(a, 0.06f);
        break;
      case VariantStat::Handling: {
        const float f = 1.0f / scale(a, 0.08f);
        // One factor for all these times keeps their proportions. A time missing from the list,
        // such as sprint_in_time, is unaffected.
        for (float* v : {&s.reload_time, &s.reload_empty_time, &s.reload_start_time, &s.reload_start_add_time,
                         &s.reload_add_time, &s.reload_end_time, &s.ads_in_time, &s.ads_out_time, &s.sprint_out_time,
                         &s.drop_time, &s.raise_time, &s.first_raise_time, &s.quick_drop_time, &s.quick_raise_time,
                         &s.empty_drop_time, &s.empty_raise_time})
          *v *= f;
        break;
      }
      case VariantStat::Mobility: {
        const float f = scale(a, 0.04f);
        s.move_speed_scale *= f;
        s.ads_move_speed_scale *= f;
        break;
      }
    }
  }
}

}  // namespace loadout
