/*
 * Flattens the guns of three optional games into one list of records, one entry per weapon
 * variant. Each game's function walks its guns, forms the plain variant and one for each single
 * attachment, and leaves out variants that have no record; a null source yields an empty list. The
 * lists are joined in the order Ostvald, Grenmark, Sorrel, and a lookup by name returns the first
 * match in that order.
 */
#include "game/loadout/imported_catalog.hpp"

#include "base/ascii.hpp"

#include "game/grenmark/tables.hpp"
#include "game/grenmark/weapon_record.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/ostvald/weapon_record.hpp"
#include "game/sorrel/tables.hpp"
#include "game/sorrel/weapon_record.hpp"

namespace loadout {

namespace {
// A gun's weapon files: "<name>_mp", then "<name>_<attachment>_mp" for each attachment.
std::vector<std::string> gun_weapon_files(const std::string& name, const std::vector<std::string>& attachments) {
  std::vector<std::string> files = {name + "_mp"};
  // Attachments are not combined: "m4" with grip and heavy gives m4_mp, m4_grip_mp and
  // m4_heavy_mp.
  for (const std::string& a : attachments) files.push_back(name + "_" + a + "_mp");
  return files;
}
}  // namespace

// The match is exact, including case. The pointer leads into `guns`, so it lasts no longer than
// the catalogue and is invalidated when the vector reallocates.
const CatalogGun* WeaponCatalog::find(std::string_view name) const {
  for (const auto& g : guns)
    if (g.name == name) return &g;
  return nullptr;
}

std::vector<CatalogGun> ostvald_catalog_guns(const ostvald::OstvaldCatalog* cat) {
  std::vector<CatalogGun> out;
  if (cat) {
    for (const ostvald::OstvaldGun& gun : cat->guns) {
      for (const std::string& f : gun_weapon_files(gun.name, gun.attachments)) {
        const ulkor::WeaponFile* file = ostvald::ostvald_weapon_def_by_name(*cat, f);
        // A missing file drops just this variant; the gun's other variants are still listed.
        if (!file) continue;
        out.push_back({"ulkor_" + file->name, "ostvald", gun.display_name,
                            ostvald::ostvald_weapon_from_file(*file, gun.gun_class)});
      }
    }
  }
  return out;
}

std::vector<CatalogGun> grenmark_catalog_guns(const grenmark::GrenmarkTables* tables) {
  std::vector<CatalogGun> out;
  if (tables) {
    for (const grenmark::GrenmarkGun& gun : tables->guns) {
      for (const std::string& f : gun_weapon_files(gun.reference_name, gun.attachments)) {
        // The map lookup is exact and its keys are lower case, while reference names may not be:
        // "AK47" has to become "ak47_mp" to be found.
        auto it = tables->weapon_files.find(base::to_ascii_lower(f));
        if (it == tables->weapon_files.end()) continue;
        out.push_back({"peskar_" + it->second.name, "grenmark", gun.display_name,
                            grenmark::grenmark_weapon_from_file(it->second)});
      }
    }
  }
  return out;
}

std::vector<CatalogGun> sorrel_catalog_guns(const tosvik::SorrelTables* tables) {
  std::vector<CatalogGun> out;
  if (tables) {
    for (const tosvik::SorrelGun& gun : tables->guns) {
      // The empty list stands for the plain gun, so a gun with two attachments gives three
      // variants.
      std::vector<std::vector<std::string>> variants = {{}};
      for (const std::string& a : gun.attachments) variants.push_back({a});
      for (const auto& attachments : variants) {
        auto stats = sorrel::sorrel_weapon_from_def(*tables, "tosvik_" + gun.name, attachments);
        if (!stats) continue;
        // Copied rather than moved out, so the stats moved into the entry on the next line still
        // carry their own name.
        std::string name = stats->name;
        out.push_back({std::move(name), "sorrel", gun.display, std::move(*stats)});
      }
    }
  }
  return out;
}

WeaponCatalog imported_weapon_catalog() {
  WeaponCatalog out;
  out.guns = ostvald_catalog_guns(ostvald::ostvald_catalog());
  // The loop keeps the temporary vector alive until it ends, so its entries can be moved out
  // instead of copied.
  for (auto& g : grenmark_catalog_guns(grenmark::grenmark_tables())) out.guns.push_back(std::move(g));
  for (auto& g : sorrel_catalog_guns(sorrel::sorrel_tables_if_built())) out.guns.push_back(std::move(g));
  return out;
}

}  // namespace loadout
