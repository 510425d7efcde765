/*
 * Builds the loadout a pawn carries from its class, and cuts a class received from elsewhere down
 * to bounded, printable fields. The build works on a copy of the class: it adds the laser, applies
 * the sidearm rule, resolves the guns to weapon records, and appends one alternate weapon
 * (inventory item or under-barrel launcher) as the last slot. The loadout's weapons, stats and
 * stored lists run in parallel by slot number. The weapon in the hands lives outside the stored
 * list, whose entry for that slot is empty, so code that lists held weapons must be given the live
 * state as well.
 */
#include <algorithm>
#include <atomic>

#include "base/ascii.hpp"
#include "drelk/generic/access.hpp"
#include "drelk/generic/value.hpp"
#include "drelk/zone/embedded_schema.hpp"
#include "drelk/zone/zone.hpp"
#include "game/dev/list_filters.hpp"
#include "game/loadout/loadout.hpp"
#include "game/loadout/stats.hpp"
#include "game/loadout/variants.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/ostvald/grenades.hpp"
#include "game/weapons/record.hpp"
#include "base/number.hpp"

namespace loadout {
namespace {

// Guns with these prefixes are exempt from the sidearm rule.
bool imported_name(std::string_view name) {
  return name.starts_with("tosvik_") || name.starts_with("ulkor_") || name.starts_with("peskar_");
}

// Without a colon, find gives npos and substr keeps the whole text: "m16:gl+acog" and "m16" both
// give "m16".
std::string_view spec_name(std::string_view spec) { return spec.substr(0, spec.find(':')); }

const ClassGun kBeretta{"beretta:", "M9", std::nullopt, 0};

// Any item not listed gets the launcher label, so a new inventory item needs its own line here.
std::string_view alt_label(std::string_view item) {
  if (item == "c4_mp") return "C4";
  if (item == "rpg_mp") return "RPG-7";
  if (item == "gl_ak47_mp") return "GP-25";
  if (item == "claymore_mp") return "Claymore";
  return "M203";
}

// The limit counts input bytes before filtering, so the result can be shorter than the limit even
// for a long text. Control characters, DEL and bytes from 0x80 up are dropped.
std::string cut_text(std::string_view s, std::size_t limit) {
  std::string out;
  for (char c : s.substr(0, limit))
    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f) out += c;
  return out;
}

}  // namespace

bool Loadout::has_perk(std::string_view perk) const {
  return std::find(cls.perks.begin(), cls.perks.end(), perk) != cls.perks.end();
}

// The result has a colon even when the input had none: "m9" becomes "m9:irlaser" with add, and
// "m9:" without.
std::string weapon_spec_with_irlaser(std::string_view spec, bool add) {
  const auto colon = spec.find(':');
  std::string out = std::string(spec.substr(0, colon)) + ":";
  std::vector<std::string_view> parts;
  if (colon != std::string_view::npos) parts = dev::split_attachment_list(spec.substr(colon + 1));
  if (add) parts.push_back("irlaser");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '+';
    out += parts[i];
  }
  return out;
}

// Compares record addresses, not contents. The pointer returned leads into the loadout's weapons
// list and is good until that list changes.
const ClassGun* loadout_slot_of_def(const Loadout& l, const weapons::WeaponStats* stats) {
  if (!stats) return nullptr;
  for (std::size_t i = 0; i < l.stats.size() && i < l.weapons.size(); ++i)
    if (l.stats[i].get() == stats) return &l.weapons[i];
  return nullptr;
}

std::vector<HeldWeapon> loadout_held_weapons(const Loadout& l, const weapons::WeaponState& live) {
  std::vector<HeldWeapon> out;
  for (std::size_t i = 0; i < l.stats.size(); ++i) {
    // The live slot is read from the live state, because its stored entry is empty while the
    // weapon is in the hands. Other slots without a stored state are left out, so a result's
    // position need not equal its slot number.
    if (i == l.live_slot) {
      out.push_back({live.stats, i, live.clip, live.reserve});
    } else if (i < l.stored.size() && l.stored[i]) {
      out.push_back({l.stored[i]->stats, i, l.stored[i]->clip, l.stored[i]->reserve});
    }
  }
  return out;
}

// The first match in zone order wins, so the order of the zones decides between duplicates. The
// pointer leads into the zones, which must outlive its use.
const drelk::GenericStruct* content_find_asset(std::span<const drelk::Zone> zones, std::uint32_t type,
                                               std::string_view name) {
  for (const drelk::Zone& zone : zones)
    for (const drelk::ZoneAsset& asset : zone.assets) {
      if (asset.type != type) continue;
      const auto* g = std::get_if<drelk::GenericAsset>(&asset.value);
      if (g && g->name == name) return &g->value;
    }
  return nullptr;
}

// Guns without stats are dropped, so later ones move up: if the primary fails to resolve, the
// secondary becomes entry 0.
std::vector<ResolvedGun> resolve_class_guns(std::span<const drelk::Zone> zones, std::span<const ClassGun> guns,
                                            std::span<const std::string> perks) {
  std::vector<ResolvedGun> out;
  for (const ClassGun& g : guns)
    if (auto stats = class_weapon_stats(zones, g, perks)) out.push_back({g, std::move(stats)});
  return out;
}

std::optional<AltWeapon> ostvald_alt_weapon(std::string_view gun) {
  const ostvald::OstvaldCatalog* catalog = ostvald::ostvald_catalog();
  return catalog ? ostvald_alt_weapon_in(*catalog, gun) : std::nullopt;
}

std::optional<AltWeapon> ostvald_alt_weapon_in(const ostvald::OstvaldCatalog& catalog, std::string_view gun) {
  if (!gun.starts_with("ulkor_")) return std::nullopt;
  const ostvald::OstvaldGun* entry = ostvald::ostvald_prefixed_catalog_entry(catalog, gun);
  if (!entry) return std::nullopt;
  // The grenade's weapon as its explosive definition is keyed.
  const std::optional<std::string> alt = ostvald::ostvald_rifle_grenade_weapon(catalog, entry->name);
  if (!alt) return std::nullopt;
  const ulkor::WeaponFile* alt_file = ostvald::ostvald_weapon_def_by_name(catalog, *alt);
  if (!alt_file) return std::nullopt;
  // The 0.6 seconds stand when the file's raise time is absent, unreadable, zero or negative.
  AltWeapon out{"ulkor_" + *alt, 0.6f};
  if (auto t = base::parse_f32(base::trim_ascii(ulkor::ulkor_weapon_file_value(*alt_file, "altRaiseTime")));
      t && *t > 0.0f)
    out.raise_time = *t;
  return out;
}

// Gives nothing when none of the class's guns resolve. Otherwise the first resolved gun is live
// and the returned class lists the guns actually built.
std::optional<BuiltLoadout> build_loadout(std::span<const drelk::Zone> zones, const PawnClass& given, bool laser) {
  PawnClass cls = given;
  // Done before any stats are looked up, so the changed specs are the ones resolved below.
  if (laser)
    for (ClassGun& g : cls.guns) g.spec = weapon_spec_with_irlaser(g.spec, true);
  const auto has_perk = [&](std::string_view p) {
    return std::find(cls.perks.begin(), cls.perks.end(), p) != cls.perks.end();
  };
  // Sidearm rule: a second primary becomes the pistol unless the perk allows two.
  if (!has_perk("specialty_twoprimaries") && cls.guns.size() >= 2 && !imported_name(spec_name(cls.guns[1].spec)))
    if (auto second = class_weapon_stats(zones, cls.guns[1], cls.perks); second && second->weapon_class != 4)
      cls.guns[1] = kBeretta;
  std::vector<ResolvedGun> resolved = resolve_class_guns(zones, cls.guns, cls.perks);
  if (resolved.empty()) return std::nullopt;

  BuiltLoadout out;
  Loadout& l = out.loadout;
  const bool extra = has_perk("specialty_extraammo");
  cls.guns.clear();
  for (ResolvedGun& r : resolved) {
    cls.guns.push_back(r.gun);
    l.weapons.push_back(r.gun);
    // Must come before the move of the stats on the next line but one, which leaves the entry
    // empty.
    l.stored.push_back(weapon_slot_from_stats(r.stats, extra));
    l.stats.push_back(std::move(r.stats));
  }
  // Dereferencing slot 0 relies on the resolved list not being empty. The stored copy is then
  // cleared so that the cartridges are not held twice.
  out.live = *l.stored[0];
  l.stored[0].reset();
  out.sprint_scale = has_perk("specialty_longersprint") ? 2.0f : 1.0f;
  out.damage_scale = has_perk("specialty_armorvest") ? 0.75f : 1.0f;

  std::optional<std::string> item;
  std::uint32_t kind = kAltNone;
  float raise = 0.0f;
  // There is room for one alternate weapon, and an inventory item takes it ahead of a launcher.
  if (cls.inventory) {
    item = cls.inventory;
    kind = kAltInventory;
  } else {
    const SplitSpec primary = split_weapon_spec(cls.guns[0].spec);
    if (std::find(primary.attachments.begin(), primary.attachments.end(), "gl") != primary.attachments.end()) {
      const std::string& name = primary.name;
      // Guns with these two prefixes get no alternate weapon, even with the "gl" attachment.
      if (name.starts_with("peskar_") || name.starts_with("tosvik_")) {
      } else if (name.starts_with("ulkor_")) {
        if (auto alt = ostvald_alt_weapon(name)) {
          item = alt->item;
          raise = alt->raise_time;
          kind = kAltUnderBarrel;
        }
      } else {
        // For "m16" this looks up "m16_gl_mp" and takes the alternate weapon it names; with no
        // such asset or an empty name, no slot is added.
        if (const auto* def = content_find_asset(zones, weapons::kWeaponAssetType, name + "_gl_mp"))
          if (auto alt = drelk::generic_get_string(*def, "szAltWeaponName"); alt && !alt->empty()) item = *alt;
        if (item) {
          raise = 0.6f;
          if (const auto* alt_def = content_find_asset(zones, weapons::kWeaponAssetType, *item)) {
            const auto v = drelk::generic_member_value(drelk::zone::zone_schema(), alt_def->type_name, alt_def->raw,
                                                       "iAltRaiseTime");
            // The field is in milliseconds: 1500 gives 1.5 seconds. Without it the 0.6 above
            // stays.
            if (v.present()) raise = static_cast<float>(drelk::member_value_to_int(v)) / 1000.0f;
          }
          kind = kAltUnderBarrel;
        }
      }
    }
  }
  if (item) {
    ClassGun gun;
    // "gl_ak47_mp" becomes "gl_ak47:"; an item without "_mp" is kept whole.
    gun.spec = item->substr(0, item->find("_mp")) + ":";
    gun.label = std::string(alt_label(*item));
    gun.camo = *item == "rpg_mp" ? cls.inventory_camo : 0;
    // Neither the perks nor extra ammo reach the alternate weapon. If it has no stats, the loadout
    // keeps its default alternate fields.
    if (auto stats = class_weapon_stats(zones, gun, {})) {
      weapons::WeaponState s = weapon_slot_from_stats(stats, false);
      // The comparison keeps the unsigned subtraction from wrapping: a maximum of 3 with a clip of
      // 1 leaves 2, a maximum of 1 leaves 0.
      s.reserve = stats->max_ammo > stats->clip_size ? stats->max_ammo - stats->clip_size : 0;
      // Taken before the pushes, so it is the index the new entry gets: 2 after two guns.
      l.alt_slot = l.weapons.size();
      l.weapons.push_back(std::move(gun));
      l.stats.push_back(std::move(stats));
      l.stored.push_back(std::move(s));
      l.alt_kind = kind;
      l.alt_raise_time = raise;
    }
  }
  // Moved last, since the guns, inventory and camo are read from it above.
  l.cls = std::move(cls);
  return out;
}

// Limits sizes and characters but does not check that specs or perks exist; unknown guns drop out
// later, when the loadout is built.
PawnClass sanitize_received_class(PawnClass cls) {
  PawnClass out;
  out.name = cut_text(cls.name, 64);
  for (ClassGun& g : cls.guns) {
    if (out.guns.size() == 2) break;
    ClassGun gun;
    gun.spec = cut_text(g.spec, 128);
    gun.label = cut_text(g.label, 64);
    gun.camo = g.camo;
    if (g.extra) {
      // A variant is kept only when the catalogue knows it and it belongs to this very gun,
      // compared without regard to case. The id stored is the catalogue's own.
      const WeaponVariant* v = weapon_catalog_find(*g.extra);
      if (v && base::iequals(v->weapon, spec_name(gun.spec))) gun.extra = v->id;
    }
    out.guns.push_back(std::move(gun));
  }
  for (std::string& p : cls.perks) {
    if (out.perks.size() == 8) break;
    out.perks.push_back(cut_text(p, 64));
  }
  if (cls.special) out.special = cut_text(*cls.special, 64);
  // Any other item is dropped, leaving the class without an inventory item.
  if (cls.inventory && (*cls.inventory == "rpg_mp" || *cls.inventory == "c4_mp" || *cls.inventory == "claymore_mp"))
    out.inventory = cls.inventory;
  out.inventory_camo = cls.inventory_camo;
  return out;
}

}  // namespace loadout
