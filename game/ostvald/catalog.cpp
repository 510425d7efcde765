/*
 * Builds the weapon catalogue from an install and keeps one copy for the process. The build mounts
 * the archives, lists the weapon files, gathers localised texts from the zones and then reads
 * three string tables. That order matters: a gun is kept only if its weapon file is known, and
 * display names are looked up while the rows are read. Callers normally go through
 * ostvald_catalog, which builds on first use and gives null on failure; the lookups then return
 * pointers into the catalogue they were given.
 */
#include "game/ostvald/catalog.hpp"
#include "base/built_once.hpp"
#include "base/debug_text.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "drelk/generic/access.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "engine/core/log.hpp"
#include "game/content/zone_routines.hpp"
#include "game/ostvald/weapon_record.hpp"
#include "ulkor/convert/convert.hpp"
#include "ulkor/zone/load.hpp"
#include "ulkor/zone/schema.hpp"

namespace ostvald {
namespace {

// Tables may have short rows; a column that is not there reads as empty.
std::string cell(const std::vector<std::string>& row, std::size_t i) { return i < row.size() ? row[i] : std::string(); }

// Also the filter for what counts as a gun: the build skips a row whose class gives no value here.
std::optional<std::uint8_t> class_of(std::string_view c) {
  if (c == "weapon_sniper") return 0;
  if (c == "weapon_assault") return 1;
  if (c == "weapon_smg") return 2;
  if (c == "weapon_shotgun") return 3;
  if (c == "weapon_lmg" || c == "weapon_hmg") return 4;
  if (c == "weapon_pistol") return 5;
  return std::nullopt;
}

// Runs of white space make no empty pieces: " gl  acog " gives "gl" and "acog". The casts keep
// isspace defined for bytes above 127.
std::vector<std::string> split_ws(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    std::size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

// The map's keys must be upper case, as the build stores them. On a miss the key comes back in the
// case it was given.
std::string localized_text(const TextMap& localized, std::string_view key) {
  if (auto it = localized.find(base::to_ascii_upper(key)); it != localized.end()) return it->second;
  return std::string(key);
}

std::int64_t ulkor_generic_get_int(const drelk::GenericStruct& s, std::string_view member) {
  return drelk::member_value_to_int(ulkor::ulkor_member_value(s.type_name, s.raw, member));
}

// Cuts the asset's flat list of values into rows. A table that is not found gives no rows, so the
// callers' loops simply do nothing.
Rows ostvald_string_table(const std::vector<ulkor::UlkorAsset>& assets, std::string_view table) {
  auto it = std::find_if(assets.begin(), assets.end(),
                         [&](const ulkor::UlkorAsset& a) { return a.type == 33 && base::iequals(a.name, table); });
  if (it == assets.end()) return {};
  const std::int64_t columns = std::max<std::int64_t>(ulkor_generic_get_int(it->value, "columnCount"), 0);
  const std::int64_t rows = std::max<std::int64_t>(ulkor_generic_get_int(it->value, "rowCount"), 0);
  const auto values = drelk::generic_get_strings(it->value, "values");
  // Rows beyond what the values could fill hold only empty cells; cap them
  // so a damaged count cannot ask for an endless table.
  const std::int64_t max_rows = columns == 0 ? std::min<std::int64_t>(rows, 1 << 16)
                                             : std::min<std::int64_t>(rows, std::int64_t(values.size()) / columns + 1);
  Rows out;
  // With 10 values in 4 columns the cap is 10 / 4 + 1 = 3 rows, the last one filled up with two
  // empty cells.
  for (std::int64_t r = 0; r < max_rows; ++r) {
    std::vector<std::string> row;
    for (std::int64_t c = 0; c < columns && c < (1 << 16); ++c) {
      // Values lie row by row: with 4 columns, row 2 and column 1 is value 9.
      const std::size_t i = static_cast<std::size_t>(r * columns + c);
      row.push_back(i < values.size() ? values[i].value_or(std::string()) : std::string());
    }
    out.push_back(std::move(row));
  }
  return out;
}

// The prefix must match exactly in lower case; only the name after it is compared without regard
// to case. The pointer is good as long as the catalogue's gun list is unchanged.
const OstvaldGun* ostvald_prefixed_catalog_entry(const OstvaldCatalog& catalog, std::string_view weapon) {
  if (!weapon.starts_with("ulkor_")) return nullptr;
  weapon.remove_prefix(6);
  for (const auto& g : catalog.guns)
    if (base::iequals(g.name, weapon)) return &g;
  return nullptr;
}

// Only the name asked for is lowered, so an entry is found only if its key in the map is lower
// case.
const ulkor::WeaponFile* ostvald_weapon_def_by_name(const OstvaldCatalog& catalog, std::string_view name) {
  auto it = catalog.weapon_files.find(base::to_ascii_lower(name));
  return it == catalog.weapon_files.end() ? nullptr : &it->second;
}

// Fails if the archives or either of the two required zones cannot be read. Unusable table rows
// are skipped without failing the build.
base::Result<OstvaldCatalog> ostvald_build_catalog_from(const std::filesystem::path& install) {
  const auto start = std::chrono::steady_clock::now();
  OstvaldCatalog cat;
  cat.install_dir = install;
  auto archives = drelk::ulkor_mount_main_archives(install);
  if (!archives) return base::fail(std::move(archives).error());
  cat.archives = *archives;
  for (auto& f : ulkor::ulkor_list_weapon_files(*cat.archives)) {
    // Copied before the file is moved into the map, because the name is part of the file. Of two
    // files with one name, the later stays.
    std::string name = f.name;
    cat.weapon_files.insert_or_assign(std::move(name), std::move(f));
  }
  auto code = ulkor::ulkor_raw_zone(install, "code_post_gfx_mp");
  if (!code) return base::fail(std::move(code).error());
  auto common = ulkor::ulkor_raw_zone(install, "localized_common_mp");
  if (!common) return base::fail(std::move(common).error());
  {
    // Optional: if this zone does not load, its texts are left out and their keys show instead.
    auto code_localized = ulkor::ulkor_raw_zone(install, "localized_code_post_gfx_mp");
    auto add = [&](const ulkor::UlkorZone& z) {
      for (const auto& a : z.assets)
        if (a.type == 23)
          cat.localized.insert_or_assign(base::to_ascii_upper(a.name),
                                         drelk::generic_get_string(a.value, "value").value_or(std::string()));
    };
    if (code_localized) add(*code_localized);
    // Added second, so the common zone's text wins where both zones have the key.
    add(*common);
  }
  {
    const drelk::Zone converted = ulkor::ulkor_convert_zone(*common);
    cat.weapon_icons = content::collect_weapon_icon_images(converted.assets);
  }

  std::vector<StatsRow> rows;
  for (auto& r : ostvald_string_table(code->assets, "mp/statstable.csv"))
    if (auto row = ostvald_statstable_row(std::move(r))) rows.push_back(std::move(*row));
  // Heavy machine guns go last, whatever their number: one numbered 5 follows another gun numbered
  // 80. Equal numbers keep the table's order, which decides which of two rows with the same name
  // is kept below.
  std::stable_sort(rows.begin(), rows.end(), [](const StatsRow& a, const StatsRow& b) {
    if (a.heavy_machine_gun != b.heavy_machine_gun) return !a.heavy_machine_gun;
    return a.number < b.number;
  });
  for (const StatsRow& row : rows) {
    // Read without cell(), so ostvald_statstable_row must let through only rows with at least
    // three cells.
    auto cls = class_of(row.cells[2]);
    if (!cls) continue;
    const std::string name = cell(row.cells, 4);
    // The table uses the bare name and the files the full one: a gun "abc" needs a weapon file
    // "abc_mp".
    if (name.empty() || !cat.weapon_files.contains(name + "_mp")) continue;
    // The first row of a name in sorted order wins; later ones are dropped.
    if (std::any_of(cat.guns.begin(), cat.guns.end(), [&](const OstvaldGun& g) { return g.name == name; })) continue;
    OstvaldGun g;
    g.name = name;
    g.display_key = cell(row.cells, 3);
    g.display_name = localized_text(cat.localized, g.display_key);
    g.text_key = cell(row.cells, 7);
    g.image_name = cell(row.cells, 6);
    for (std::string piece : split_ws(cell(row.cells, 8))) {
      base::make_ascii_lower(piece);
      // An attachment is listed only if the combined weapon exists: "gl" on gun "abc" needs
      // "abc_gl_mp".
      if (cat.weapon_files.contains(name + "_" + piece + "_mp")) g.attachments.push_back(std::move(piece));
    }
    // Added in 64 bits so the sum itself cannot overflow: number 20 becomes 620.
    g.number = static_cast<std::int32_t>(static_cast<std::int64_t>(row.number) + 600);
    g.gun_class = *cls;
    cat.guns.push_back(std::move(g));
  }
  for (const auto& row : ostvald_string_table(code->assets, "mp/attachmenttable.csv")) {
    // The size test must come first, since it guards the direct reads of columns 2 to 4. Columns 6
    // and 7 may be missing and go through cell().
    if (row.size() < 5 || row[2].size() < 11 || !row[2].starts_with("attachment_") || row[4].empty() || row[4] == "none")
      continue;
    OstvaldAttachment a;
    a.name = base::to_ascii_lower(row[4]);
    a.display_key = row[3];
    a.display_name = localized_text(cat.localized, row[3]);
    a.perk_key = "PERKS_" + cell(row, 7);
    a.image_name = cell(row, 6);
    cat.attachments.push_back(std::move(a));
  }
  for (const auto& row : ostvald_string_table(code->assets, "mp/attributestable.csv")) {
    auto parsed = content::parse_attribute_row(row);
    if (!parsed) continue;
    OstvaldAttribute a;
    a.key = std::move(parsed->name);
    a.name = std::move(parsed->key);
    // The copy has no bound of its own; the parsed row must not hold more values than the array's
    // five.
    std::copy(parsed->values.begin(), parsed->values.end(), a.values);
    cat.attributes.push_back(std::move(a));
  }
  eng::log::info_to("tarnwick::ostvald", "ostvald: tables and weapon files read in {}",
                        base::debug_duration(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)));
  return cat;
}

base::Result<OstvaldCatalog> ostvald_build_catalog() {
  auto install = drelk::ulkor_install_dir();
  if (!install) return base::fail(std::move(install).error());
  return ostvald_build_catalog_from(*install);
}

namespace {
// A function-local static, so it is made on first use and its construction is thread-safe.
base::BuiltOnce<std::unique_ptr<const OstvaldCatalog>>& catalog_once() {
  static base::BuiltOnce<std::unique_ptr<const OstvaldCatalog>> once;
  return once;
}
}  // namespace

void forget_ostvald_catalog() { catalog_once().forget(); }

// A failed build is kept as null like any other result, so the install is not read again on each
// call until forget_ostvald_catalog is called.
const OstvaldCatalog* ostvald_catalog() {
  const auto& catalog = catalog_once().get([]() -> std::unique_ptr<const OstvaldCatalog> {
    auto built = ostvald_build_catalog();
    if (!built) {
      eng::log::info_to("tarnwick::ostvald", "ostvald: Ostvald guns unavailable: {}", built.error().to_string());
      return nullptr;
    }
    eng::log::info_to("tarnwick::ostvald", "ostvald: {} guns, {} attachments", built->guns.size(),
                          built->attachments.size());
    return std::make_unique<const OstvaldCatalog>(std::move(*built));
  });
  return catalog.get();
}

}  // namespace ostvald
