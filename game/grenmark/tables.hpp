#pragma once
// The Grenmark catalogue: its guns, attachments and camos with their texts,
// every Grenmark weapon file, the archive set and the weapon-option rows.
// Built once per run from the installed Grenmark data.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"
#include "base/guarded.hpp"
#include "drelk/weapon_file/weapon_file.hpp"
#include "peskar/zone/reader.hpp"

namespace drelk {
class QzdArchiveSet;
}

namespace grenmark {

enum class GunClass : std::uint8_t { Assault = 0, Smg = 1, Lmg = 2, Sniper = 3, Cqb = 4, Pistol = 5 };

struct GrenmarkGun {
  std::string reference_name;  // "ak47"
  std::string display_name;
  std::string name_key;
  std::string cell7, cell6;
  std::vector<std::string> attachments;
  std::int32_t stat_index = 0;  // the table's number plus 400
  GunClass gun_class = GunClass::Assault;
};

struct GrenmarkAttachment {
  std::string reference_name, display_name, name_key, cell1, cell6;
};

struct GrenmarkCamo {
  std::string cell3, cell6;
  std::uint64_t number = 0;
};

using Row = std::vector<std::string>;
using TextMap = std::unordered_map<std::string, std::string>;

struct GrenmarkTables {
  std::filesystem::path install_dir;
  std::vector<GrenmarkGun> guns;
  std::vector<GrenmarkAttachment> attachments;
  std::vector<GrenmarkCamo> camos;
  Row camo_zero_row;
  std::vector<Row> camo_option_rows;
  std::shared_ptr<const drelk::QzdArchiveSet> archives;
  std::unordered_map<std::string, drelk::WeaponFile> weapon_files;
  TextMap localized;
  std::unordered_map<std::string, Row> weapon_option_rows;
  std::shared_ptr<base::Guarded<TextMap>> overlay_images = std::make_shared<base::Guarded<TextMap>>();
};

// The process-wide tables, read on first use; null when Grenmark is not usable in this run.
const GrenmarkTables* grenmark_tables();
// Forgets the tables so the next use reads the install again (for tests).
void forget_grenmark_tables();
base::Result<GrenmarkTables> read_grenmark_tables();
base::Result<GrenmarkTables> read_grenmark_tables_from(const std::filesystem::path& install);

std::vector<Row> grenmark_string_table_rows(const std::vector<peskar::WalkedAsset>& assets, std::string_view table);
TextMap grenmark_table_index_kind(const std::vector<peskar::WalkedAsset>& assets, std::uint8_t type);
const GrenmarkGun* grenmark_prefixed_catalog_entry(const GrenmarkTables& tables, std::string_view weapon);

}  // namespace grenmark
