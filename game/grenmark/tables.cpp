/*
 * Reads the installed Grenmark data into one GrenmarkTables and keeps it for the whole process.
 * The weapon files come from the main archives, and the guns, attachments, camos and option rows
 * come from string tables in the code_post_gfx_mp zone. Weapon files and localized texts must be
 * filled before the table rows are walked, because those rows are filtered and named by them.
 * grenmark_tables builds on first use and turns a failed read into a logged null.
 */
#include "game/grenmark/tables.hpp"

#include "base/built_once.hpp"
#include "base/debug_text.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/access.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/qzd/archive.hpp"
#include "engine/core/log.hpp"
#include "game/dev/list_filters.hpp"
#include "game/ostvald/weapon_record.hpp"
#include "peskar/zone/fastfile.hpp"
#include "peskar/zone/schema.hpp"

namespace grenmark {
namespace {

// Rows may be shorter than the column asked for, and a missing cell then reads as empty.
std::string cell(const Row& row, std::size_t i) { return i < row.size() ? row[i] : std::string(); }

// The match is exact. Any other class gives nullopt, which keeps the row out of the gun list.
std::optional<GunClass> class_of(std::string_view c) {
  if (c == "weapon_assault") return GunClass::Assault;
  if (c == "weapon_smg") return GunClass::Smg;
  if (c == "weapon_lmg") return GunClass::Lmg;
  if (c == "weapon_sniper") return GunClass::Sniper;
  if (c == "weapon_cqb") return GunClass::Cqb;
  if (c == "weapon_pistol") return GunClass::Pistol;
  return std::nullopt;
}

// An optional "+" then digits only, within 64 bits.
std::optional<std::uint64_t> parse_table_u64(std::string_view t) {
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  // The empty test is needed because all_of is true for an empty range, so "" or a lone "+" would
  // otherwise pass. "+12" gives 12, while "-1" and "++5" give nullopt.
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return base::parse_u64(t);
}

// Keys are upper-cased to match how grenmark_table_index_kind stores them. An unknown key is
// returned as its own text, so a missing translation shows the key.
std::string localized_text(const TextMap& m, std::string_view key) {
  if (auto it = m.find(base::to_ascii_upper(key)); it != m.end()) return it->second;
  return std::string(key);
}

}  // namespace

// Rebuilds a table's rows from its flat list of cells. A table that is not found gives no rows, so
// the callers' loops simply do not run.
std::vector<Row> grenmark_string_table_rows(const std::vector<peskar::WalkedAsset>& assets, std::string_view table) {
  auto it = std::find_if(assets.begin(), assets.end(),
                         [&](const peskar::WalkedAsset& a) { return a.type == 37 && base::iequals(a.name, table); });
  if (it == assets.end()) return {};
  // A negative count is raised to zero, which keeps the division and the loops below in range.
  const std::int64_t columns = std::max<std::int64_t>(peskar::peskar_get_int(it->value, "columnCount"), 0);
  const std::int64_t rows = std::max<std::int64_t>(peskar::peskar_get_int(it->value, "rowCount"), 0);
  std::vector<std::string> values;
  const drelk::GenericValue* v = drelk::generic_struct_member(it->value, "values");
  // Cells come either as structs with a "string" member or as a plain string list. A cell without
  // text is still pushed as an empty string, since dropping it would shift every later cell.
  if (const auto* cells = v ? std::get_if<drelk::gv::Structs>(v) : nullptr) {
    for (const auto& c : cells->items) values.push_back(drelk::generic_get_string(c, "string").value_or(std::string()));
  } else {
    for (auto& s : drelk::generic_get_strings(it->value, "values")) values.push_back(s.value_or(std::string()));
  }
  // Rows past the values hold only empty cells; a damaged count is capped
  // by what the values could fill.
  const std::int64_t max_rows = columns == 0 ? std::min<std::int64_t>(rows, 1 << 16)
                                             : std::min<std::int64_t>(rows, std::int64_t(values.size()) / columns + 1);
  // With 10 values, 4 columns and a row count of 1000000, the cap is 10 / 4 + 1 = 3 rows, the last
  // holding two real and two empty cells. Zero columns give empty rows, so callers check a row's
  // size before indexing it.
  std::vector<Row> out;
  for (std::int64_t r = 0; r < max_rows; ++r) {
    Row row;
    for (std::int64_t c = 0; c < columns && c < (1 << 16); ++c) {
      const auto i = static_cast<std::size_t>(r * columns + c);
      row.push_back(i < values.size() ? values[i] : std::string());
    }
    out.push_back(std::move(row));
  }
  return out;
}

// When two names differ only in case, the later asset wins.
TextMap grenmark_table_index_kind(const std::vector<peskar::WalkedAsset>& assets, std::uint8_t type) {
  TextMap out;
  for (const auto& a : assets)
    if (a.type == type)
      out.insert_or_assign(base::to_ascii_upper(a.name),
                           drelk::generic_get_string(a.value, "value").value_or(std::string()));
  return out;
}

// Finds "peskar_ak47" as the gun "ak47". The prefix must match exactly, the rest in any case. The
// result points into tables.guns and is valid only as long as that vector is.
const GrenmarkGun* grenmark_prefixed_catalog_entry(const GrenmarkTables& tables, std::string_view weapon) {
  if (!weapon.starts_with("peskar_")) return nullptr;
  weapon.remove_prefix(7);
  for (const auto& g : tables.guns)
    if (base::iequals(g.reference_name, weapon)) return &g;
  return nullptr;
}

base::Result<GrenmarkTables> read_grenmark_tables_from(const std::filesystem::path& install) {
  const auto start = std::chrono::steady_clock::now();
  GrenmarkTables t;
  t.install_dir = install;
  auto listed = drelk::peskar_list_main_archives(install);
  if (!listed) return base::fail(std::move(listed).error());
  auto archives = drelk::qzd_mount_archives(*listed);
  if (!archives) return base::fail(std::move(archives).error());
  t.archives = *archives;
  for (auto& f : drelk::list_weapon_files(*t.archives)) {
    // The name is copied first because f itself is moved into the map on the next line.
    std::string name = f.name;
    t.weapon_files.insert_or_assign(std::move(name), std::move(f));
  }
  auto code = peskar::grenmark_zone_load(install, "code_post_gfx_mp");
  if (!code) return base::fail(std::move(code).error());
  // This zone is optional: without it t.localized stays empty and the display names fall back to
  // their keys.
  if (auto en = peskar::grenmark_zone_load(install, "en_code_post_gfx_mp"))
    t.localized = grenmark_table_index_kind(en->assets, 23);

  for (const Row& row : grenmark_string_table_rows(code->assets, "mp/statstable.csv")) {
    if (row.empty() || row.size() < 3 || !ostvald::parse_table_int(row[0])) continue;
    const auto cls = class_of(row[2]);
    if (!cls || row.size() < 5) continue;
    const std::string& ref = row[4];
    if (ref.empty() || (ref.size() >= 2 && ref.ends_with("dw"))) continue;
    // A gun is listed only if its base file exists, so "ak47" needs "ak47_mp".
    if (!t.weapon_files.contains(ref + "_mp")) continue;
    GrenmarkGun g;
    g.reference_name = ref;
    g.name_key = row[3];
    g.display_name = localized_text(t.localized, row[3]);
    g.cell7 = cell(row, 7);
    g.cell6 = cell(row, 6);
    g.attachments = dev::grenmark_attachment_words(
        [&](const std::string& name) { return t.weapon_files.contains(name); }, ref, cell(row, 8));
    // The cell was already parsed once in the check at the top of the loop, so the dereference
    // holds a value. The sum is made in 64 bits; a cell of 5 gives 405.
    g.stat_index = static_cast<std::int32_t>(static_cast<std::int64_t>(*ostvald::parse_table_int(row[0])) + 400);
    g.gun_class = *cls;
    t.guns.push_back(std::move(g));
  }
  for (const Row& row : grenmark_string_table_rows(code->assets, "mp/attachmenttable.csv")) {
    if (row.size() < 3) continue;
    if (row[2] == "attachment" && row.size() >= 5) {
      if (row[4].empty() || row[4] == "none") continue;
      // The values follow the member order of GrenmarkAttachment, so reordering that struct would
      // silently mix up these strings.
      t.attachments.push_back({row[4], localized_text(t.localized, row[3]), row[3], row[1], cell(row, 6)});
    } else if (row[2] == "weaponoption" && row[1] == "camo") {
      auto n = parse_table_u64(row[0]);
      if (!n) continue;
      t.camos.push_back({row.size() > 3 ? row[3] : std::string(), cell(row, 6), *n});
    }
  }
  // Camos with equal numbers keep their table order.
  std::stable_sort(t.camos.begin(), t.camos.end(),
                   [](const GrenmarkCamo& a, const GrenmarkCamo& b) { return a.number < b.number; });
  for (const Row& row : grenmark_string_table_rows(code->assets, "mp/weaponoptions.csv")) {
    if (row.size() < 2) continue;
    if (row[1] == "weapon" && row.size() >= 3) {
      t.weapon_option_rows.insert_or_assign(base::to_ascii_lower(row[2]), row);
    } else if (row[1] == "camo") {
      auto n = parse_table_u64(row[0]);
      // Numbers beyond what a table could hold are dropped rather than
      // growing the list without bound.
      if (!n || *n > (1u << 20)) continue;
      if (*n == 0) t.camo_zero_row = row;
      // The vector is indexed by camo number, with gaps left as empty rows. Number 5 in an empty
      // list grows it to six, with 0 to 4 empty, so readers must check both the size and the row.
      if (t.camo_option_rows.size() <= *n) t.camo_option_rows.resize(*n + 1);
      t.camo_option_rows[*n] = row;
    }
  }
  eng::log::info_to("tarnwick::grenmark", "grenmark: tables and weapon files read in {}",
                    base::debug_duration_2(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)));
  return t;
}

base::Result<GrenmarkTables> read_grenmark_tables() {
  auto install = drelk::peskar_install_dir();
  if (!install) return base::fail(std::move(install).error());
  return read_grenmark_tables_from(*install);
}

namespace {
// One function-local static shared by grenmark_tables and forget_grenmark_tables, created at the
// first call.
base::BuiltOnce<std::unique_ptr<const GrenmarkTables>>& tables_once() {
  static base::BuiltOnce<std::unique_ptr<const GrenmarkTables>> once;
  return once;
}
}  // namespace

// The tables are owned by the BuiltOnce, so a pointer got from grenmark_tables should not be kept
// across this call.
void forget_grenmark_tables() { tables_once().forget(); }

const GrenmarkTables* grenmark_tables() {
  const auto& tables = tables_once().get([]() -> std::unique_ptr<const GrenmarkTables> {
    auto built = read_grenmark_tables();
    if (!built) {
      eng::log::info_to("tarnwick::grenmark", "grenmark: Grenmark guns unavailable: {}", built.error().to_string());
      // Null cannot carry the reason, so the error is logged just before.
      return nullptr;
    }
    eng::log::info_to("tarnwick::grenmark", "grenmark: {} guns, {} attachments, {} camos", built->guns.size(),
                      built->attachments.size(), built->camos.size());
    return std::make_unique<const GrenmarkTables>(std::move(*built));
  });
  return tables.get();
}

}  // namespace grenmark
