/*
 * Turns the weapon assets held in the zones into the table of grenade definitions that the rest of
 * the grenade code looks up. read_grenade_defs finds each kind's asset by name, wraps it in a
 * DefSource of small readers, and lets grenade_def_from convert what they return before the weapon
 * record is attached. The GrenadeDefs resource is the shared result: a kind without an asset stays
 * out of it, and find then returns null. stock_for stands apart and works out how many grenades a
 * loadout carries.
 */
#include <algorithm>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/access.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/log.hpp"
#include "game/content/content.hpp"
#include "game/grenades/grenades.hpp"
#include "game/weapons/record.hpp"

namespace grenades {
namespace {

struct KindNames {
  std::string_view kind, base, display;
};
// The rows must stand in the order of GrenadeKind's values, because names() uses the enum value as
// the index.
constexpr KindNames kNames[] = {
    {"Frag", "frag_grenade", "Frag Grenade"},
    {"Flash", "flash_grenade", "Flashbang"},
    {"Stun", "concussion_grenade", "Stun Grenade"},
    {"Smoke", "smoke_grenade", "Smoke Grenade"},
};
// The mask keeps the index inside the four rows: a value of 4 wraps round to the first row instead
// of reading past the table.
const KindNames& names(GrenadeKind k) { return kNames[static_cast<std::size_t>(k) & 3]; }

// Strips leading commas only, so ",smoke_grenade_mp" matches "smoke_grenade_mp"; commas further in
// are kept.
std::string drop_commas(std::string_view s) {
  while (!s.empty() && s.front() == ',') s.remove_prefix(1);
  return std::string(s);
}

// The first weapon asset of this name in zone order: (zone, asset).
std::optional<std::pair<const drelk::Zone*, const drelk::GenericStruct*>> find_weapon(
    const std::vector<drelk::Zone>& zones, std::string_view name) {
  for (const drelk::Zone& zone : zones)
    for (const drelk::ZoneAsset& asset : zone.assets) {
      if (asset.type != static_cast<std::uint32_t>(drelk::AssetType::Weapon)) continue;
      const auto* generic = std::get_if<drelk::GenericAsset>(&asset.value);
      if (generic && drop_commas(generic->name) == name) return std::make_pair(&zone, &generic->value);
    }
  return std::nullopt;
}

// The readers capture the zone and the definition by reference, so a DefSource must not be used
// once the zones it came from are gone.
DefSource source_of(const drelk::Zone& zone, const drelk::GenericStruct& def) {
  DefSource s;
  s.get_int = [&def](std::string_view m) { return drelk::generic_get_int(def, m); };
  s.get_float = [&def](std::string_view m) { return drelk::generic_get_float(def, m); };
  s.asset_name = [&zone, &def](std::string_view m) { return drelk::generic_asset_ref_name(zone, def, m); };
  // The sound name lies two structs deep; a missing level gives nullopt instead of following a
  // null pointer.
  s.explosion_sound = [&def]() -> std::optional<std::string> {
    const drelk::GenericStruct* list = drelk::generic_get_struct(def, "projExplosionSound");
    const drelk::GenericStruct* name = list ? drelk::generic_get_struct(*list, "name") : nullptr;
    return name ? drelk::generic_get_string(*name, "soundName") : std::nullopt;
  };
  return s;
}

// The grenade's weapon record, built from the same definition as any bare
// weapon is (its models, times and ammunition), under the base weapon name.
weapons::WeaponRef weapon_record(std::string_view name, const drelk::Zone& zone, const drelk::GenericStruct& def) {
  auto w = std::make_shared<weapons::WeaponStats>(weapons::weapon_stats_from_def(zone, def));
  w->name = std::string(name);
  return w;
}

}  // namespace

std::string_view kind_name(GrenadeKind kind) { return names(kind).kind; }
std::string_view base_weapon_name(GrenadeKind kind) { return names(kind).base; }
std::string_view display_name(GrenadeKind kind) { return names(kind).display; }
std::string weapon_asset_name(GrenadeKind kind) { return std::string(names(kind).base) + "_mp"; }

const GrenadeDef* GrenadeDefs::find(std::uint8_t kind) const {
  // The raw byte is range-checked before the cast, where names() would wrap it. The pointer
  // returned leads into the map, so it must not be kept across read_grenade_defs, which clears the
  // map.
  if (kind > 3) return nullptr;
  auto it = kinds.find(static_cast<GrenadeKind>(kind));
  return it == kinds.end() ? nullptr : &it->second;
}

// Reads only through the DefSource, so it needs no zone. get_int, get_float and asset_name must be
// set; explosion_sound may be empty, and an absent name leaves its field at the default.
GrenadeDef grenade_def_from(const DefSource& s) {
  GrenadeDef d;
  auto f = [&](std::string_view m) { return static_cast<float>(s.get_int(m)); };
  if (auto model = s.asset_name("projectileModel")) d.model = *model;
  if (auto effect = s.asset_name("projExplosionEffect")) d.effect = *effect;
  if (auto sound = s.explosion_sound ? s.explosion_sound() : std::nullopt) d.sound = *sound;
  // Times are stored in milliseconds, so 3500 becomes 3.5 seconds. Radii, damage and speeds below
  // are taken over unscaled.
  d.fuse = f("fuseTime") / 1000.0f;
  d.hold_time = f("iHoldFireTime") / 1000.0f;
  d.fire_delay = f("iFireDelay") / 1000.0f;
  d.radius = f("iExplosionRadius");
  d.radius_min = f("iExplosionRadiusMin");
  d.inner_damage = f("iExplosionInnerDamage");
  d.outer_damage = f("iExplosionOuterDamage");
  d.speed = f("iProjectileSpeed");
  d.speed_up = f("iProjectileSpeedUp");
  for (std::size_t i = 0; i < kSurfaceCount; ++i) {
    d.parallel_bounce[i] = s.get_float(fmt::format("parallelBounce[{}]", i));
    d.perpendicular_bounce[i] = s.get_float(fmt::format("perpendicularBounce[{}]", i));
  }
  d.cook = s.get_int("bCookOffHold") != 0;
  return d;
}

Stock stock_for(bool has_loadout, bool frag_perk, bool special_perk, std::optional<std::string_view> special_name) {
  if (!has_loadout) return {};
  Stock s;
  s.frags = frag_perk ? 3 : 1;
  s.special_kind = kNoKind;
  s.specials = 0;
  if (special_name) {
    // Matching ignores ASCII case, so "Flash_Grenade" with special_perk gives three flashes. A
    // name not listed here, the frag's included, leaves kNoKind and zero specials.
    const std::string lower = base::to_ascii_lower(*special_name);
    std::optional<GrenadeKind> kind;
    if (lower == "flash_grenade") kind = GrenadeKind::Flash;
    else if (lower == "concussion_grenade") kind = GrenadeKind::Stun;
    else if (lower == "smoke_grenade") kind = GrenadeKind::Smoke;
    if (kind) {
      s.special_kind = static_cast<std::uint8_t>(*kind);
      s.specials = special_perk ? 3 : 1;
    }
  }
  return s;
}

void read_grenade_defs(eng::World& world) {
  auto& defs = world.resource_mut<GrenadeDefs>();
  // Starts from an empty table and a fallback short fuse in seconds, so a repeated read keeps
  // nothing from the one before.
  defs.kinds.clear();
  defs.short_fuse = 2.5f;
  const content::Content* content = world.try_resource<content::Content>();
  // Static, because zones is a reference and needs something to bind to when there is no content;
  // each kind then ends in the warning below.
  static const std::vector<drelk::Zone> kNoZones;
  const std::vector<drelk::Zone>& zones = content && content->zones ? *content->zones : kNoZones;
  if (auto shortf = find_weapon(zones, "frag_grenade_short_mp"))
    defs.short_fuse = static_cast<float>(drelk::generic_get_int(*shortf->second, "fuseTime")) / 1000.0f;
  for (GrenadeKind kind : kKinds) {
    const std::string asset = weapon_asset_name(kind);
    const auto found = find_weapon(zones, asset);
    if (!found) {
      eng::log::warn("grenades: no {}", asset);
      continue;
    }
    const DefSource source = source_of(*found->first, *found->second);
    GrenadeDef def = grenade_def_from(source);
    def.weapon = weapon_record(base_weapon_name(kind), *found->first, *found->second);
    eng::log::info("grenades: {}: fuse {}s (cook {}), radius {}, {}..{} damage, {} up {}", asset,
                   base::format_shortest(def.fuse), def.cook, base::format_shortest(def.radius),
                   base::format_shortest(def.inner_damage), base::format_shortest(def.outer_damage),
                   base::format_shortest(def.speed), base::format_shortest(def.speed_up));
    defs.kinds[kind] = std::move(def);
  }
}

}  // namespace grenades
