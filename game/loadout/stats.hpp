#pragma once
// Combat stats of class weapons: a weapon request (spec, label, variant,
// perks) turned into one shared weapon record, with attachments, the
// variant and the perks applied, over the base game and the optional games'
// catalogues. Records are built once per distinct request and shared.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/loadout/loadout.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/stats.hpp"

namespace content {
struct Content;
}
namespace drelk {
struct Zone;
struct WeaponFile;  // also the Ostvald weapon files' type
}  // namespace drelk
namespace grenmark {
struct GrenmarkTables;
}
namespace ostvald {
struct OstvaldCatalog;
struct OstvaldGun;
}  // namespace ostvald

namespace loadout {

// The record of a class weapon, or null when it cannot be resolved. Safe
// from any thread.
weapons::WeaponRef class_weapon_stats(std::span<const drelk::Zone> zones, const ClassGun& gun,
                                      std::span<const std::string> perks);
// The record of a bare weapon spec over a catalogue's zones (none: no zones),
// labelled with the spec in capitals, no perks; null when the spec does not
// build. A bare name builds as "name:".
weapons::WeaponRef weapon_from_spec(const content::Content* catalogue, std::string_view spec);

// The cache's key: spec, blank, variant id or "-", blank, perks joined by blanks.
std::string weapon_stats_key(const ClassGun& gun, std::span<const std::string> perks);
// Records kept at most; further distinct requests are built but not kept
// (guests choose the texts of their requests).
inline constexpr std::size_t kWeaponStatsCacheLimit = 2048;
std::size_t weapon_stats_cache_size();
// Starts the cache over (for tests: it is process-wide, other tests fill it,
// and an optional game's records are made from the install it was read from).
void forget_weapon_records();

// The fresh state of a loadout slot holding `stats`.
weapons::WeaponState weapon_slot_from_stats(weapons::WeaponRef stats, bool extra_ammo);

// Merges an attachment's record: every field (or group of fields) where
// `attachment` differs from `base` is copied into `current`.
void weapon_stats_apply_attachment(weapons::WeaponStats& current, const weapons::WeaponStats& base,
                                   const weapons::WeaponStats& attachment);

// The four stat perks, each at most once, any ASCII case.
void apply_weapon_perks(weapons::WeaponStats& stats, std::span<const std::string> perks);

// The spec's weapon name and its attachments without empty pieces and
// without "irlaser".
struct SplitSpec {
  std::string name;
  std::vector<std::string> attachments;
};
SplitSpec split_weapon_spec(std::string_view spec);

// The base-game path: the record of weapon `name` with `attachments` from
// the zones; the internal name is the built name.
std::optional<weapons::WeaponStats> base_weapon_stats(std::span<const drelk::Zone> zones, std::string_view name,
                                                      std::span<const std::string> attachments);

// The optional games' paths (name with its prefix).
std::optional<weapons::WeaponStats> grenmark_weapon_stats(const grenmark::GrenmarkTables& tables,
                                                          std::string_view name,
                                                          std::span<const std::string> attachments);
std::optional<weapons::WeaponStats> ostvald_weapon_stats(const ostvald::OstvaldCatalog& catalog,
                                                         std::string_view name,
                                                         std::span<const std::string> attachments);

// The Grenmark weapon definition of that name, any ASCII case.
const drelk::WeaponFile* grenmark_weapon_def_by_name(const grenmark::GrenmarkTables& tables, std::string_view name);

// The Ostvald entry of a "ulkor_" name; "ulkor_gl_" + gun gives that gun's.
const ostvald::OstvaldGun* ostvald_catalog_entry(const ostvald::OstvaldCatalog& catalog, std::string_view name);
struct OstvaldResolved {
  const ostvald::OstvaldGun* entry = nullptr;
  const drelk::WeaponFile* file = nullptr;
  std::vector<const drelk::WeaponFile*> attachments;
};
std::optional<OstvaldResolved> ostvald_resolve_weapon(const ostvald::OstvaldCatalog& catalog, std::string_view name,
                                                      std::span<const std::string> attachments);

// Base-game weapons whose sounds stand in for an imported gun's, by class.
std::optional<std::string_view> grenmark_counterpart_weapon(const grenmark::GrenmarkTables& tables,
                                                            std::string_view name);
std::optional<std::string_view> ostvald_counterpart_weapon(const ostvald::OstvaldCatalog& catalog,
                                                           std::string_view name);
std::optional<std::string_view> sorrel_counterpart_class(std::uint8_t gun_class);

// Fills the first nine sounds an imported record leaves empty from the
// base-game record.
void fill_counterpart_sounds(weapons::WeaponStats& imported, const weapons::WeaponStats& counterpart);

}  // namespace loadout
