/*
 * Turns the player's saved stats into the weapons of custom classes. A spec is parsed to a class
 * number, the number gives the first stat of the class's block, and two slots of that block are
 * read and turned into weapon names. The list over the five classes goes through the same
 * single-class lookup, so both agree on which classes count as present.
 */
#include "game/ui/camos/custom_class.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "game/grenmark/tables.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/sorrel/tables.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/state_ops.hpp"
#include "tosvik/guns/tables.hpp"

namespace ui::camos {
namespace {

inline constexpr std::int32_t kFirstClassStat = 200;
inline constexpr std::int32_t kWeaponOffsets[] = {1, 3};

// Exactly one digit must follow the prefix: "custom", "custom0", "custom6" and "custom12" all give
// none.
std::optional<std::int32_t> class_number(std::string_view spec) {
  if (!spec.starts_with("custom")) return std::nullopt;
  const std::string_view digits = spec.substr(6);
  if (digits.size() != 1 || digits[0] < '1' || digits[0] > '5') return std::nullopt;
  return digits[0] - '0';
}

// Any item of the class in the stats: the class editor has written it.
bool class_has_items(const StatsStore& stats_store, std::int32_t base) {
  const auto& stats = stats_store.stats;
  // The keys are ordered, so the first one at or above base decides: for class 2 (base 210) a key
  // of 213 counts, while 220 already belongs to class 3.
  auto it = stats.lower_bound(base);
  return it != stats.end() && it->first <= base + 9;
}

}  // namespace

OptionalGunName installed_optional_gun_names() {
  // The tables are fetched at each call and not captured, so the function holds no pointer into
  // them.
  return [](std::int32_t id) -> std::optional<std::string> {
    if (id >= 400 && id < 600) {
      if (const auto* t = grenmark::grenmark_tables())
        for (const auto& g : t->guns)
          if (g.stat_index == id) return "peskar_" + g.reference_name;
    } else if (id >= 600 && id < 800) {
      if (const auto* c = ostvald::ostvald_catalog())
        for (const auto& g : c->guns)
          if (g.number == id) return "ulkor_" + g.name;
    } else if (id >= 800) {
      if (const auto* t = sorrel::sorrel_tables_if_built())
        for (const auto& g : t->guns)
          if (g.stat_number == id) return "tosvik_" + g.name;
    }
    return std::nullopt;
  };
}

std::string custom_class_slot_weapon(const StatsStore& stats, const assets::ContentHandle& content, std::int32_t slot,
                                     const OptionalGunName& optional_gun) {
  const std::int32_t value = stat_get(stats, slot);
  // These values never reach the table below; an unknown identifier or an empty function gives an
  // empty name.
  if (value >= 400) return optional_gun ? optional_gun(value).value_or(std::string()) : std::string();
  std::string name = ui_table_lookup(*content, "mp/statstable.csv", 0, std::to_string(value), 4);
  if (base::iequals(name, "none")) name.clear();
  return name;
}

std::optional<CustomClass> custom_class_by_spec(const MenuCore& core, const StatsStore& stats,
                                                const assets::ContentHandle& content, std::string_view spec,
                                                const OptionalGunName& optional_gun) {
  const auto k = class_number(spec);
  if (!k) return std::nullopt;
  // "custom3" gives 200 + 10 * 2 = 220, so its weapons are in stats 221 and 223.
  const std::int32_t base = kFirstClassStat + 10 * (*k - 1);
  if (!class_has_items(stats, base)) return std::nullopt;
  CustomClass out;
  out.number = *k;
  out.name = dvar_get(core, "customclass" + std::to_string(*k));
  if (content) out.name = localize_text(*content, out.name);
  for (std::int32_t offset : kWeaponOffsets) {
    std::string weapon = custom_class_slot_weapon(stats, content, base + offset, optional_gun);
    // Empty slots are skipped, so weapons[0] is the secondary when the class has no primary.
    if (!weapon.empty()) out.weapons.push_back(std::move(weapon));
  }
  return out;
}

std::vector<std::string> custom_class_weapon_names(const MenuCore& core, const StatsStore& stats,
                                                   const assets::ContentHandle& content,
                                                   const OptionalGunName& optional_gun) {
  std::vector<std::string> out;
  // A weapon carried in two classes appears twice in the result.
  for (int k = 1; k <= 5; ++k)
    if (auto cls = custom_class_by_spec(core, stats, content, "custom" + std::to_string(k), optional_gun))
      out.insert(out.end(), cls->weapons.begin(), cls->weapons.end());
  return out;
}

}  // namespace ui::camos
