/*
 * Turns the loaded Grenmark tables into a catalogue of guns, attachments and camos and adds it to
 * the base game's string tables. grenmark_cac_catalogue gathers the entries and joins each gun to
 * its weapon file; grenmark_cac_merge then appends rows to those tables that are present and
 * stores the texts under PESKAR_ keys. In between, grenmark_gun_attributes rates each gun against
 * the mean of its class to get the five bars. The merge does not look for gun or camo rows of an
 * earlier run, so it belongs once on each newly built set of tables.
 */
#include "game/ui/assets/grenmark_rows.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/grenmark/tables.hpp"
#include "game/grenmark/weapon_record.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/record_set.hpp"

namespace ui::assets {
namespace {

// Indexed by the gun's class code; codes above 5 count as pistols.
constexpr const char* kClassNames[] = {"weapon_assault", "weapon_smg",     "weapon_lmg",
                                       "weapon_sniper",  "weapon_shotgun", "weapon_pistol"};
const char* class_name(std::uint8_t code) { return kClassNames[std::min<std::uint8_t>(code, 5)]; }

// Accuracy scale, damage base, range scale and mobility scale of the five classes with bars.
struct ClassScales {
  float accuracy, damage, range, mobility;
};
// Same order as kClassNames. Pistols have no entry, so a code must be below 5 before it is used as
// an index here.
constexpr ClassScales kClassAttributes[] = {
    {72, 68, 75, 66}, {80, 72, 40, 100}, {65, 68, 75, 33}, {68, 85, 100, 66}, {28, 85, 20, 100}};

// The order is accuracy, damage, range, fire rate, mobility, as in the gun's own bars. Names are
// compared with case, and an unknown one changes nothing.
std::array<std::int32_t, 5> attachment_modifiers(std::string_view name) {
  if (name == "rf") return {0, 0, 0, 15, 0};
  if (name == "lps" || name == "acog" || name == "vzoom") return {-10, 0, 20, 0, 0};
  if (name == "grip") return {10, 0, 0, 0, 0};
  if (name == "silencer") return {0, 0, -20, 0, 0};
  return {0, 0, 0, 0, 0};
}

std::int32_t bar(float v) {
  // Casting infinity or NaN to an integer is undefined: plus infinity becomes a full bar, minus
  // infinity and NaN the lowest.
  if (!std::isfinite(v)) return v > 0 ? 100 : 5;
  return static_cast<std::int32_t>(std::clamp(std::round(v), 5.0f, 100.0f));
}

float fire_rate(const GrenmarkGunFacts& f, std::uint8_t class_code) {
  const float t = std::max(f.fire_time, 0.01f);
  // A fire time of 0.1 gives 25.2 and 0.06 gives 96. The result may leave 5 to 100; bar() limits
  // it later.
  const float formula = 10.62f / t - 81;
  if (!f.has_file) return formula;
  const bool single = base::to_ascii_lower(f.fire_type).find("single") != std::string::npos;
  // For single-shot guns the formula would rate the bare fire time, so fixed values replace it.
  // The order decides: bolt action first, then a rechamber time above zero, then class 3, and last
  // the fire time.
  if (f.bolt_action == "1") return single ? 20 : formula;
  if (!single) return formula;
  const auto rechamber = expr::text_number(base::trim_ascii(f.rechamber_time));
  if (rechamber && *rechamber > 0) return 20;
  if (class_code == 3) return 50;
  return f.fire_time > 0.25f ? 20 : 35;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

}  // namespace

// Stores the text and returns the key to put in a table cell: "abc" is looked up as "ABC" and
// stored under "PESKAR_ABC", replacing any earlier text. A reference without a text is stored as
// its own text, so the key always resolves.
std::string grenmark_localize(const GrenmarkCacCatalogue& catalogue,
                              std::unordered_map<std::string, std::string>& localized, std::string_view reference) {
  const std::string upper = base::to_ascii_upper(reference);
  const auto it = catalogue.localized.find(upper);
  std::string key = "PESKAR_" + upper;
  localized.insert_or_assign(key, it != catalogue.localized.end() ? it->second : std::string(reference));
  return key;
}

std::array<std::int32_t, 5> grenmark_attachment_attributes(const std::array<std::int32_t, 5>& gun,
                                                           std::string_view attachment) {
  const std::array<std::int32_t, 5> change = attachment_modifiers(attachment);
  std::array<std::int32_t, 5> out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    if (change[i] != 0 && gun[i] > 0) out[i] = std::clamp(gun[i] + change[i], 5, 100);
  return out;
}

// The result points into catalogue.guns, so the catalogue must outlive it and its guns must not be
// moved. Guns without facts are left out.
std::vector<std::pair<const GrenmarkCacGun*, std::array<std::int32_t, 5>>> grenmark_gun_attributes(
    const GrenmarkCacCatalogue& catalogue) {
  std::vector<const GrenmarkCacGun*> guns;
  for (const auto& g : catalogue.guns)
    if (g.facts) guns.push_back(&g);
  // The floor of 0.01 keeps a gun without kick from dividing by zero below.
  auto kick = [](const GrenmarkCacGun& g) { return std::max(std::fabs(g.facts->ads_kick_pitch), 0.01f); };
  // The mean of a value over the guns of a class, counting only those `counts` accepts; 1 for none.
  auto class_mean = [&](std::uint8_t code, auto value, bool positive_only) {
    double sum = 0;
    int n = 0;
    for (const auto* g : guns) {
      if (g->class_code != code) continue;
      const float v = value(*g);
      // Written as a negation so that NaN is skipped as well as zero and negative values.
      if (positive_only && !(v > 0)) continue;
      sum += v;
      ++n;
    }
    return n == 0 ? 1.0 : sum / n;
  };
  std::vector<std::pair<const GrenmarkCacGun*, std::array<std::int32_t, 5>>> out;
  for (const auto* g : guns) {
    if (g->class_code >= 5) {
      out.push_back({g, {0, 0, 0, 0, 0}});
      continue;
    }
    const ClassScales& c = kClassAttributes[g->class_code];
    const GrenmarkGunFacts& f = *g->facts;
    const double k_mean = class_mean(g->class_code, kick, false);
    const double d_mean = class_mean(g->class_code, [](const GrenmarkCacGun& x) { return x.facts->damage; }, true);
    const double r_mean =
        class_mean(g->class_code, [](const GrenmarkCacGun& x) { return x.facts->max_damage_range; }, true);
    // Less kick than the class mean raises accuracy: four times the mean halves the scale, 72 to
    // 36, and a quarter doubles it, which bar() cuts to 100.
    const float accuracy = c.accuracy * static_cast<float>(std::sqrt(k_mean / kick(*g)));
    // Each point of damage above the mean adds 1.2, so 10 points take 68 to 80.
    const float damage = c.damage + static_cast<float>(f.damage - d_mean) * 1.2f;
    // The small exponent flattens differences: twice the mean range multiplies by about 1.27,
    // taking 75 to 96.
    const float range = c.range * static_cast<float>(std::pow(std::max(f.max_damage_range, 1.0f) / r_mean, 0.35));
    const float mobility = c.mobility * f.move_speed_scale;
    out.push_back({g, {bar(accuracy), bar(damage), bar(range), bar(fire_rate(f, g->class_code)), bar(mobility)}});
  }
  return out;
}

void grenmark_cac_merge(const GrenmarkCacCatalogue& catalogue, std::unordered_map<std::string, StringTable>& tables,
                        std::unordered_map<std::string, std::string>& localized) {
  if (auto it = tables.find("mp/statstable.csv"); it != tables.end())
    for (const auto& g : catalogue.guns) {
      const std::string name = grenmark_localize(catalogue, localized, g.name_ref);
      const std::string description = grenmark_localize(catalogue, localized, g.description_ref);
      // Cells go by position, so an empty one must stay to keep the later columns in place. The
      // number is widened before 3000 is added, so the sum cannot overflow a 32-bit type.
      string_table_append_row(it->second, {std::to_string(g.number), std::to_string(std::int64_t{g.number} + 3000),
                                           class_name(g.class_code), name, "peskar_" + g.reference, "", g.image,
                                           description, joined(g.attachments)});
    }
  if (auto it = tables.find("mp/attributestable.csv"); it != tables.end()) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& [g, values] : grenmark_gun_attributes(catalogue)) {
      // Laid out as the base game's rows, which the bars look up by the
      // weapon name in column 1: the gun's stat number (none for an
      // attachment's row), the name, the five values.
      auto row = [&](std::string first, std::string name, const std::array<std::int32_t, 5>& v) {
        std::vector<std::string> cells = {std::move(first), std::move(name)};
        for (std::int32_t x : v) cells.push_back(std::to_string(x));
        rows.push_back(std::move(cells));
      };
      row(std::to_string(g->number), "peskar_" + g->reference, values);
      for (const auto& a : g->attachments)
        row("", "peskar_" + g->reference + "_" + a, grenmark_attachment_attributes(values, a));
    }
    for (auto& r : rows) string_table_append_row(it->second, std::move(r));
  }
  // Done outside the table check, so the attachment names have texts even when the table is absent
  // or already lists them.
  for (const auto& a : catalogue.attachments) grenmark_localize(catalogue, localized, a.name_ref);
  if (auto it = tables.find("mp/attachmenttable.csv"); it != tables.end()) {
    StringTable& table = it->second;
    // Column 4 holds the reference. It is collected in lower case before rows are added, so
    // attachments the table already has are skipped whatever their case.
    std::vector<std::string> present;
    for (std::uint64_t r = 0; r < table.row_count; ++r)
      if (const std::string* c = table.cell(r, 4)) present.push_back(base::to_ascii_lower(*c));
    for (std::size_t n = 0; n < catalogue.attachments.size(); ++n) {
      const auto& a = catalogue.attachments[n];
      if (std::find(present.begin(), present.end(), base::to_ascii_lower(a.reference)) != present.end()) continue;
      const auto bit = attachment_bit(a.reference);
      if (!bit || *bit == 0) continue;
      const std::string name = grenmark_localize(catalogue, localized, a.name_ref);
      const std::string description = grenmark_localize(catalogue, localized, a.name_ref + "_DESC");
      // n is the place in the catalogue and also counts skipped entries, so the numbers from 100
      // up may have gaps but do not depend on what was skipped.
      string_table_append_row(table, {"", "", "attachment_" + a.reference, name, a.reference, "", a.image,
                                      description, "", std::to_string(100 + n), std::to_string(*bit)});
    }
    for (const auto& c : catalogue.camos) {
      const std::string name = grenmark_localize(catalogue, localized, c.name_ref);
      // Camo 0 keeps the number 0, while the others move up by 100: camo 3 is written as 103.
      string_table_append_row(table, {"", "", "camo", name, fmt::format("peskar_camo_{}", c.number), "", c.image, name,
                                      "", "", "1", c.number == 0 ? std::string("0") : std::to_string(c.number + 100)});
    }
  }
  localized.insert_or_assign("PESKAR_GAME_HARNAK", "Harnak");
  localized.insert_or_assign("PESKAR_GAME_GRENMARK", "Grenmark");
}

std::optional<GrenmarkCacCatalogue> grenmark_cac_catalogue() {
  const grenmark::GrenmarkTables* t = grenmark::grenmark_tables();
  if (!t) return std::nullopt;
  GrenmarkCacCatalogue c;
  c.localized = t->localized;
  for (const auto& g : t->guns) {
    GrenmarkCacGun gun;
    gun.reference = g.reference_name;
    gun.name_ref = g.name_key;
    gun.description_ref = g.cell7;
    gun.image = g.cell6;
    gun.attachments = g.attachments;
    gun.number = g.stat_index;
    gun.class_code = static_cast<std::uint8_t>(g.gun_class);
    // The weapon file names are matched without regard to case.
    const drelk::WeaponFile* file = nullptr;
    // A scan instead of a lookup, because the case may differ; the gun "abc" matches "ABC_MP", and
    // the first match is taken.
    for (const auto& [name, f] : t->weapon_files)
      if (base::iequals(name, g.reference_name + "_mp")) {
        file = &f;
        break;
      }
    // A gun without a file keeps no facts: it still gets its row in the stats table, but none in
    // the attributes table.
    if (file) {
      const weapons::WeaponStats w = grenmark::grenmark_weapon_from_file(*file);
      GrenmarkGunFacts f;
      // The larger kick by size, whatever its direction, since the two ends may have opposite
      // signs.
      f.ads_kick_pitch = std::max(std::fabs(w.ads_view_kick_pitch[0]), std::fabs(w.ads_view_kick_pitch[1]));
      f.damage = w.damage;
      f.max_damage_range = w.max_damage_range;
      f.fire_time = w.fire_time;
      f.move_speed_scale = w.move_speed_scale;
      // Lets fire_rate use the three texts below; without it only the fire time would count.
      f.has_file = true;
      f.fire_type = std::string(drelk::weapon_file_value(*file, "fireType"));
      f.bolt_action = std::string(drelk::weapon_file_value(*file, "boltAction"));
      f.rechamber_time = std::string(drelk::weapon_file_value(*file, "rechamberTime"));
      gun.facts = std::move(f);
    }
    c.guns.push_back(std::move(gun));
  }
  // Filled by position, so these lists must follow the member order of the catalogue's types.
  for (const auto& a : t->attachments) c.attachments.push_back({a.reference_name, a.name_key, a.cell6});
  for (const auto& m : t->camos) c.camos.push_back({m.cell3, m.cell6, m.number});
  return c;
}

}  // namespace ui::assets
