#pragma once
// The Ostvald weapon catalogue: which Ostvald guns and attachments exist,
// their names and texts, their weapon files and icons. Built once per run
// from the install's archives and three of its zones.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"
#include "base/guarded.hpp"
#include "ulkor/weapons/weapon_file.hpp"
#include "ulkor/zone/reader.hpp"

namespace drelk {
class QzdArchiveSet;
}

namespace ostvald {

struct OstvaldGun {
  std::string name;          // the base weapon name, without "_mp"
  std::string display_name;  // localised
  std::string display_key;
  std::string text_key;
  std::string image_name;
  std::vector<std::string> attachments;  // those with a weapon file
  std::int32_t number = 0;               // the table's number plus 600
  std::uint8_t gun_class = 0;  // 0 sniper, 1 assault, 2 SMG, 3 shotgun, 4 LMG/HMG, 5 pistol
};

struct OstvaldAttachment {
  std::string name;
  std::string display_name, display_key, perk_key, image_name;
};

struct OstvaldAttribute {
  std::string key, name;
  std::int32_t values[5] = {};
};

using TextMap = std::unordered_map<std::string, std::string>;

struct OstvaldCatalog {
  std::filesystem::path install_dir;
  std::vector<OstvaldGun> guns;
  std::vector<OstvaldAttachment> attachments;
  std::vector<OstvaldAttribute> attributes;
  std::shared_ptr<const drelk::QzdArchiveSet> archives;
  std::unordered_map<std::string, ulkor::WeaponFile> weapon_files;
  TextMap localized;      // upper-case key to text
  TextMap weapon_icons;   // lower-case "weapon_" material to image
  // Filled by the gun-content loader, behind its own lock.
  std::shared_ptr<base::Guarded<TextMap>> hud_icons = std::make_shared<base::Guarded<TextMap>>();
};

// The process-wide catalogue; null when Ostvald is not installed or its
// tables cannot be read (the reason is logged once).
const OstvaldCatalog* ostvald_catalog();
// Forgets the catalogue so the next use reads the install again (for tests).
void forget_ostvald_catalog();
base::Result<OstvaldCatalog> ostvald_build_catalog();
base::Result<OstvaldCatalog> ostvald_build_catalog_from(const std::filesystem::path& install);

using Rows = std::vector<std::vector<std::string>>;
Rows ostvald_string_table(const std::vector<ulkor::UlkorAsset>& assets, std::string_view table);
std::int64_t ulkor_generic_get_int(const drelk::GenericStruct& s, std::string_view member);
// "ulkor_" + a gun's name, any case.
const OstvaldGun* ostvald_prefixed_catalog_entry(const OstvaldCatalog& catalog, std::string_view weapon);
// The weapon file of a name, any ASCII case.
const ulkor::WeaponFile* ostvald_weapon_def_by_name(const OstvaldCatalog& catalog, std::string_view name);

// The catalogue's localised text of a key, or the key itself.
std::string localized_text(const TextMap& localized, std::string_view key);

}  // namespace ostvald
