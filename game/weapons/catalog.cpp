/*
 * Finds guns by exact name and builds a catalog from the ostvald content, when that is present.
 */
#include "game/weapons/catalog.hpp"

#include "game/ostvald/catalog.hpp"
#include "game/ostvald/weapon_record.hpp"

namespace weapons {

// The pointer refers into guns, so don't hold it across changes to that list.
const CatalogGun* WeaponCatalog::find(std::string_view name) const {
  for (const auto& g : guns)
    if (g.name == name) return &g;
  return nullptr;
}

WeaponCatalog imported_weapon_catalog() {
  WeaponCatalog out;
  if (const ostvald::OstvaldCatalog* cat = ostvald::ostvald_catalog()) {
    for (const ostvald::OstvaldGun& gun : cat->guns) {
      // A gun "x" with attachment "y" looks up "x_mp" and "x_y_mp"; names without a definition are
      // skipped.
      std::vector<std::string> files = {gun.name + "_mp"};
      for (const std::string& a : gun.attachments) files.push_back(gun.name + "_" + a + "_mp");
      for (const std::string& f : files) {
        const ulkor::WeaponFile* file = ostvald::ostvald_weapon_def_by_name(*cat, f);
        if (!file) continue;
        out.guns.push_back({"ulkor_" + file->name, "ostvald", gun.display_name,
                            ostvald::ostvald_weapon_from_file(*file, gun.gun_class)});
      }
    }
  }
  return out;
}

}  // namespace weapons
