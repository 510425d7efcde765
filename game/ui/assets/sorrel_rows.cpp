/*
 * Reduces the imported tables to a SorrelCacCatalog and turns that into rows whose text cells are
 * keys into the localized map. Most texts are registered as a side effect of building the row that
 * uses them, while class titles and attachment names are registered even without tables. Row
 * fitting and attachment bits come from the Ostvald code, so a change there alters these rows too.
 */
#include "game/ui/assets/sorrel_rows.hpp"

#include <algorithm>
#include <set>

#include "base/ascii.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/record_set.hpp"
#include "tosvik/guns/tables.hpp"

namespace ui::assets {
namespace {

// Indexed by weapon_class. Classes 5 and 6 share a group, so both kinds of pistol land under
// weapon_pistol, though each has its own title in kClassTitles.
constexpr const char* kGroups[] = {"weapon_assault", "weapon_smg",    "weapon_lmg",   "weapon_sniper",
                                   "weapon_shotgun", "weapon_pistol", "weapon_pistol"};
constexpr const char* kClassTitles[] = {"MPUI_ASSAULT_RIFLES",  "MPUI_SUB_MACHINE_GUNS", "MPUI_LIGHT_MACHINE_GUNS",
                                        "MPUI_SNIPER_RIFLES",   "MPUI_SHOTGUNS",         "MPUI_MACHINE_PISTOLS",
                                        "MPUI_HANDGUNS"};

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// True for the gun itself or the gun with one of its own attachments: "scar_acog" matches a scar
// that lists acog, "scar_grip" does not match if grip is missing from its list. Case counts.
bool names_weapon(const SorrelCacCatalog::Weapon& w, const std::string& text) {
  if (text == w.name) return true;
  if (!text.starts_with(w.name + "_")) return false;
  const std::string rest = text.substr(w.name.size() + 1);
  return std::find(w.attachments.begin(), w.attachments.end(), rest) != w.attachments.end();
}

}  // namespace

SorrelCacCatalog sorrel_cac_catalog(const tosvik::SorrelTables& t) {
  SorrelCacCatalog c;
  // Fields are filled by position, and column7 goes before column6 because the description key
  // comes before the image in Weapon.
  for (const auto& g : t.guns)
    c.weapons.push_back({g.name, g.stat_number, static_cast<std::uint8_t>(g.weapon_class), g.display_key, g.column7,
                         g.column6, g.attachments});
  for (const auto& a : t.attachments) c.attachments.push_back({a.name, a.display_key, a.column7, a.column6});
  // The camo table's columns 1 to 4: name, text key, image, and a further value.
  for (const auto& m : t.camos) c.camos.push_back({m.texts[1], m.texts[0], m.texts[2], m.number});
  for (const auto& a : t.attributes) c.attributes.push_back({a.key, a.name, a.values});
  c.strings = t.strings;
  return c;
}

std::string import_sorrel_string(const SorrelCacCatalog& catalog,
                                 std::unordered_map<std::string, std::string>& localized, std::string_view key) {
  const std::string upper = base::to_ascii_upper(key);
  auto it = catalog.strings.find(upper);
  std::string name = "TOSVIK_" + upper;
  // Assignment replaces an earlier text under the same name, so registering a key again is
  // harmless. A key without a text is stored in its own case.
  localized[name] = it != catalog.strings.end() ? it->second : std::string(key);
  return name;
}

void add_sorrel_cac_rows(const SorrelCacCatalog* catalog, std::unordered_map<std::string, std::string>& localized,
                         std::unordered_map<std::string, StringTable>& tables) {
  if (!catalog) return;
  // Writes to localized each time it is called, so using it inside a row's cell list also
  // registers the text.
  auto K = [&](std::string_view key) { return import_sorrel_string(*catalog, localized, key); };
  if (!tables.empty()) {
    if (auto it = tables.find("mp/statstable.csv"); it != tables.end())
      for (const auto& w : catalog->weapons)
        string_table_append_row(
            it->second, {std::to_string(w.stat_index), std::to_string(static_cast<std::int64_t>(w.stat_index) + 3000),
                         kGroups[std::min<std::uint8_t>(w.weapon_class, 6)], K(w.name_key), "tosvik_" + w.name, "",
                         "tosvik/" + w.image, K(w.text_key), joined(w.attachments)});
    if (auto it = tables.find("mp/attributestable.csv"); it != tables.end())
      for (const auto& a : catalog->attributes) {
        // Rows that name no gun of the catalogue are dropped, so the table gets no attributes for
        // guns it cannot list.
        if (std::none_of(catalog->weapons.begin(), catalog->weapons.end(),
                         [&](const auto& w) { return names_weapon(w, a.weapon); }))
          continue;
        std::vector<std::string> cells{a.key, "tosvik_" + a.weapon};
        for (std::int32_t v : a.values) cells.push_back(std::to_string(v));
        string_table_append_row(it->second, std::move(cells));
      }
  }
  for (const char* key : kClassTitles) K(key);
  // Covers attachments that get no row below; their descriptions, in contrast, are registered only
  // with a row.
  for (const auto& a : catalog->attachments) K(a.name_key);
  if (!tables.empty())
    if (auto it = tables.find("mp/attachmenttable.csv"); it != tables.end()) {
      StringTable& t = it->second;
      std::set<std::string> known;
      for (std::uint64_t r = 0; r < t.row_count; ++r)
        if (const std::string* cell = t.cell(r, 4)) known.insert(base::to_ascii_lower(*cell));
      // Numbers start at 300 and count skipped entries, so the second attachment gets 301 even if
      // the first is left out.
      for (std::size_t i = 0; i < catalog->attachments.size(); ++i) {
        const auto& a = catalog->attachments[i];
        const auto bit = attachment_bit(a.name);
        if (known.contains(a.name) || !bit) continue;
        string_table_append_row(t, {"", "", "attachment_" + a.name, K(a.name_key), a.name, "", "tosvik/" + a.image,
                                    K(a.text_key), "", std::to_string(300 + i), std::to_string(*bit)});
      }
      // Camos go into the attachment table without a check for duplicates. Number 3 gives the
      // reference "tosvik_camo_3" and a twelfth cell of "203"; a table with fewer than twelve
      // columns loses that cell.
      for (const auto& m : catalog->camos)
        string_table_append_row(t, {"", "", "camo", K(m.name_key), "tosvik_camo_" + std::to_string(m.number), "",
                                    "tosvik/" + m.image, K(m.text_key), "", "", "1", std::to_string(200 + m.number)});
    }
  localized["PESKAR_GAME_SORREL"] = "Sorrel";
}

}  // namespace ui::assets
