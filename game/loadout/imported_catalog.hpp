#pragma once
// The weapon catalogue of the optional games: every installed optional
// game's guns (and their attachment variants) as the game's weapon records,
// for the loadout and weapon code to offer beside the base game's.
#include <string>
#include <string_view>
#include <vector>

#include "game/weapons/stats.hpp"

namespace ostvald {
struct OstvaldCatalog;
}
namespace grenmark {
struct GrenmarkTables;
}
namespace tosvik {
struct SorrelTables;
}

namespace loadout {

struct CatalogGun {
  std::string name;          // the name the game knows it by ("ulkor_" + weapon file, "tosvik_kv9_reflex_mp")
  std::string game;          // "ostvald", "grenmark", "sorrel"
  std::string display_name;  // localised
  weapons::WeaponStats stats;
};

struct WeaponCatalog {
  std::vector<CatalogGun> guns;
  const CatalogGun* find(std::string_view name) const;
};

// Built from the installed games' catalogues (each built once per run).
WeaponCatalog imported_weapon_catalog();
// One game's guns: none for an absent catalogue.
std::vector<CatalogGun> ostvald_catalog_guns(const ostvald::OstvaldCatalog* catalog);
std::vector<CatalogGun> grenmark_catalog_guns(const grenmark::GrenmarkTables* tables);
// Each Sorrel gun plain and with each attachment it allows on its own.
std::vector<CatalogGun> sorrel_catalog_guns(const tosvik::SorrelTables* tables);

}  // namespace loadout
