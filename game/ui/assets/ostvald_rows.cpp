/*
 * Turns an imported catalogue into rows for three string tables, along with the texts those rows
 * refer to. ostvald_cac_catalog first reduces the import to plain records, and
 * ostvald_add_cac_rows then changes the caller's string and table maps in place. Text cells hold
 * keys into the string map, so the two maps belong together. Gun and attribute rows are not
 * compared with what a table already holds, so a second run on the same maps would append them
 * again.
 */
#include "game/ui/assets/ostvald_rows.hpp"

#include <algorithm>
#include <set>

#include "base/ascii.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/ui/record_set.hpp"

namespace ui::assets {
namespace {

// A value does not identify a name: elbit and akimbo both give 0x40, and each value from 0x40 to
// 0x10000 is used twice. Look up from name to bit only.
constexpr std::pair<std::string_view, std::int32_t> kBits[] = {
    {"gl", 0x20},          {"acog", 0x2},         {"reflex", 0x4},      {"grip", 0x10},       {"silencer", 0x8},
    {"elbit", 0x40},       {"lps", 0x80},         {"vzoom", 0x100},     {"ir", 0x200},        {"upgradesight", 0x400},
    {"snub", 0x800},       {"mk", 0x1000},        {"ft", 0x2000},       {"extclip", 0x4000},  {"dualclip", 0x8000},
    {"rf", 0x10000},       {"auto", 0x20000},     {"speed", 0x40000},   {"aperture", 0x80000}, {"telescopic", 0x100000},
    {"scoped", 0x200000},  {"silenced", 0x400000}, {"flash", 0x800000}, {"bayonet", 0x1000000}, {"bigammo", 0x2000000},
    {"bipod", 0x4000000},  {"sawoff", 0x8000000}, {"akimbo", 0x40},     {"thermal", 0x80},    {"shotgun", 0x100},
    {"heartbeat", 0x200},  {"fmj", 0x400},        {"rof", 0x800},       {"xmags", 0x1000},    {"eotech", 0x2000},
    {"tactical", 0x4000},  {"lockair", 0x8000},   {"boom", 0x10000}};

// Indexed by weapon_class, so the order must follow its numbering; the row code clamps larger
// classes to 5.
constexpr const char* kClasses[] = {"weapon_sniper", "weapon_assault", "weapon_smg",
                                    "weapon_shotgun", "weapon_lmg",    "weapon_pistol"};

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

}  // namespace

OstvaldCatalog ostvald_cac_catalog(const ostvald::OstvaldCatalog& catalog) {
  OstvaldCatalog c;
  // The braces fill fields by position, so reordering the string fields of OstvaldWeapon would mix
  // up keys and names without a compile error.
  for (const auto& g : catalog.guns)
    c.weapons.push_back({g.name, g.display_key, g.text_key, g.image_name, g.attachments, g.number, g.gun_class});
  for (const auto& a : catalog.attachments) c.attachments.push_back({a.name, a.display_key, a.perk_key, a.image_name});
  for (const auto& a : catalog.attributes)
    c.attributes.push_back({a.key, a.name, {a.values[0], a.values[1], a.values[2], a.values[3], a.values[4]}});
  c.strings = catalog.localized;
  return c;
}

std::optional<std::int32_t> attachment_bit(std::string_view name) {
  for (const auto& [n, bit] : kBits)
    if (base::iequals(n, name)) return bit;
  return std::nullopt;
}

std::string ostvald_text_key(const OstvaldCatalog& catalog, std::unordered_map<std::string, std::string>& strings,
                             std::string_view text) {
  const std::string upper = base::to_ascii_upper(text);
  const std::string key = "ULKOR_" + upper;
  auto it = catalog.strings.find(upper);
  // The lookup ignores case but the fallback keeps the caller's spelling: "weapon_x" without a
  // text is stored under ULKOR_WEAPON_X as "weapon_x".
  strings[key] = it != catalog.strings.end() ? it->second : std::string(text);
  return key;
}

void string_table_append_row(StringTable& table, std::vector<std::string> cells) {
  cells.resize(table.column_count);
  // The stored cells may be fewer than rows x columns; new rows go after whole rows.
  table.values.resize(table.row_count * table.column_count);
  // With 3 columns, 2 rows and 4 stored cells, the resize pads to 6 and the new row takes cells 6
  // to 8. The row count goes up last because that resize needs the old one.
  table.values.insert(table.values.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
  ++table.row_count;
}

void ostvald_add_cac_rows(const OstvaldCatalog* catalog, std::unordered_map<std::string, std::string>& strings,
                          std::unordered_map<std::string, StringTable>& tables) {
  if (!catalog) return;
  // A gun's texts are registered while its row is built, so without this table they are not. The
  // sum with 3000 is made in 64 bits so that a large index cannot overflow.
  if (auto it = tables.find("mp/statstable.csv"); it != tables.end())
    for (const OstvaldWeapon& w : catalog->weapons)
      string_table_append_row(it->second,
                              {std::to_string(w.stat_index), std::to_string(static_cast<std::int64_t>(w.stat_index) + 3000),
                               kClasses[std::min<std::uint8_t>(w.weapon_class, 5)],
                               ostvald_text_key(*catalog, strings, w.name_key), "ulkor_" + w.name, "", "ulkor/" + w.icon,
                               ostvald_text_key(*catalog, strings, w.desc_key), joined(w.attachments)});
  if (auto it = tables.find("mp/attributestable.csv"); it != tables.end())
    for (const OstvaldAttributeRow& row : catalog->attributes) {
      const bool matched = std::any_of(catalog->weapons.begin(), catalog->weapons.end(), [&](const OstvaldWeapon& w) {
        if (row.reference == w.name) return true;
        // The underscore keeps a gun "m1" from claiming "m16_gl"; what follows it must equal one
        // whole attachment name of that gun.
        if (!row.reference.starts_with(w.name + "_")) return false;
        const std::string rest = row.reference.substr(w.name.size() + 1);
        return std::find(w.attachments.begin(), w.attachments.end(), rest) != w.attachments.end();
      });
      if (!matched) continue;
      std::vector<std::string> cells{row.first_cell, "ulkor_" + row.reference};
      for (std::int32_t v : row.values) cells.push_back(std::to_string(v));
      string_table_append_row(it->second, std::move(cells));
    }
  for (const char* key : {"MPUI_BOLT_ACTION_RIFLES", "MPUI_RIFLES", "MPUI_SUB_MACHINE_GUNS", "MPUI_SHOTGUNS",
                          "MPUI_LIGHT_MACHINE_GUNS"})
    ostvald_text_key(*catalog, strings, key);
  // Needs no table. The attachment rows below write the same name keys without registering them,
  // so they rely on this loop.
  for (const OstvaldAttachment& a : catalog->attachments) ostvald_text_key(*catalog, strings, a.name_key);
  ostvald_text_key(*catalog, strings, "WEAPON_NO_CAMO");
  if (auto it = tables.find("mp/attachmenttable.csv"); it != tables.end()) {
    StringTable& t = it->second;
    std::set<std::string> known;
    // The names compared are in column 4, so a narrower table yields none. The set is complete
    // before rows are added and does not grow with them.
    if (t.column_count >= 5)
      for (std::uint64_t r = 0; r < t.row_count; ++r)
        if (const std::string* cell = t.cell(r, 4)) known.insert(base::to_ascii_lower(*cell));
    // Skipped attachments still count in i, so the number i + 200 depends on the place in the
    // catalogue and not on the rows added.
    for (std::size_t i = 0; i < catalog->attachments.size(); ++i) {
      const OstvaldAttachment& a = catalog->attachments[i];
      if (known.contains(a.name)) continue;
      const auto bit = attachment_bit(a.name);
      if (!bit || *bit == 0) continue;
      const std::string desc_upper = base::to_ascii_upper(a.desc_key);
      const std::string desc_key = "ULKOR_" + desc_upper;
      auto text = catalog->strings.find(desc_upper);
      // A description without a text becomes an empty string here, where ostvald_text_key would
      // store the key itself.
      strings[desc_key] = text != catalog->strings.end() ? text->second : std::string();
      string_table_append_row(t, {"", "", "attachment_" + a.name, "ULKOR_" + base::to_ascii_upper(a.name_key), a.name,
                                  "", "ulkor/" + a.icon, desc_key, "", std::to_string(i + 200), std::to_string(*bit)});
    }
  }
  strings["PESKAR_GAME_OSTVALD"] = "Ostvald";
}

}  // namespace ui::assets
