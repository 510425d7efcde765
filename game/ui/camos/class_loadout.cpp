#include "game/ui/camos/class_loadout.hpp"

#include <array>
#include <charconv>

#include "base/ascii.hpp"
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/camos/custom_class.hpp"

namespace ui::camos {
namespace {

// "custom" then a decimal number with an optional sign, 1 to 5.
std::optional<std::int32_t> custom_number(std::string_view name) {
  if (!name.starts_with("custom")) return std::nullopt;
  std::string_view digits = name.substr(6);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.starts_with('+')) return std::nullopt;
  std::int32_t n = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || p != digits.data() + digits.size() || n < 1 || n > 5) return std::nullopt;
  return n;
}

constexpr std::array<std::string_view, 5> kDefaultClasses = {"assault_mp", "specops_mp", "heavygunner_mp",
                                                             "demolitions_mp", "sniper_mp"};

std::string localized(const UiState& state, std::string_view text) {
  return state.content ? localize_text(*state.content, text) : std::string(text);
}

std::optional<std::string> present(std::string text) {
  if (text.empty() || base::iequals(text, "none")) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> class_table_lookup(const UiState& state, const ClassRef& cls, std::int32_t offset) {
  const std::int32_t stat = cls.base + offset;
  if (cls.custom)
    return present(ui_table_lookup(state, "mp/statstable.csv", 0, std::to_string(stat_get(state.stats, stat)), 4));
  return present(ui_table_lookup(state, "mp/classtable.csv", 1, std::to_string(stat), 4));
}

std::optional<ClassWeapon> stats_table_weapon_rows(const UiState& state, const ClassRef& cls, std::int32_t offset,
                                                   std::uint32_t camo) {
  // A custom class's slot may hold an optional game's gun (numbers from 400).
  const auto weapon = cls.custom ? present(custom_class_slot_weapon(state, cls.base + offset, installed_optional_gun_names()))
                                 : class_table_lookup(state, cls, offset);
  if (!weapon) return std::nullopt;
  std::optional<std::string> attachment;
  if (cls.custom) {
    const std::int32_t value = stat_get(state.stats, cls.base + offset + 1);
    attachment = present(ui_table_lookup(state, "mp/attachmenttable.csv", 9, std::to_string(value), 4));
  } else {
    attachment = class_table_lookup(state, cls, offset + 1);
  }
  ClassWeapon out;
  out.spec = *weapon + ":" + attachment.value_or("");
  const std::string display = ui_table_lookup(state, "mp/statstable.csv", 4, *weapon, 3);
  out.display_name = display.empty() ? *weapon : localized(state, "@" + display);
  out.camo = camo;
  return out;
}

std::optional<ClassLoadout> class_loadout_by_name(const UiState& state, std::string_view name) {
  ClassRef cls;
  ClassLoadout out;
  if (const auto n = custom_number(name)) {
    cls = {true, 190 + 10 * *n};
    const std::string key = "customclass" + std::to_string(*n);
    const auto stored = state.stats.dvars.find(key);
    out.name = localized(state, stored != state.stats.dvars.end() ? stored->second : dvar_get(state, key));
  } else {
    std::optional<std::int32_t> d;
    for (std::size_t i = 0; i < kDefaultClasses.size() && !d; ++i)
      if (base::iequals(name, kDefaultClasses[i])) d = static_cast<std::int32_t>(i);
    if (!d) return std::nullopt;
    cls = {false, 200 + 10 * *d};
    out.name = localized(state, "@CLASS_CLASS" + std::to_string(*d + 1));
  }
  for (std::int32_t offset : {1, 3}) {
    const std::uint32_t camo = cls.custom ? class_slot_camo(state, cls.base + offset) : 0;
    if (auto w = stats_table_weapon_rows(state, cls, offset, camo)) out.weapons.push_back(std::move(*w));
  }
  if (out.weapons.empty()) return std::nullopt;
  for (std::int32_t offset : {5, 6, 7}) out.perks.push_back(class_table_lookup(state, cls, offset).value_or(""));
  if (auto g = class_table_lookup(state, cls, 8); g && g->ends_with("_grenade")) out.grenade = std::move(*g);
  static constexpr std::array<std::array<std::string_view, 3>, 3> kEquipment = {
      {{"c4_mp", "specialty_weapon_c4", "c4_mp"},
       {"rpg_mp", "specialty_weapon_rpg", "rpg_mp"},
       {"claymore_mp", "specialty_weapon_claymore", "claymore_mp"}}};
  const std::string first = out.perks[0];
  for (const auto& e : kEquipment)
    if (first == e[0] || first == e[1]) out.equipment = std::string(e[2]);
  if (cls.custom) out.equipment_camo = class_slot_camo(state, cls.base + 5);
  return out;
}

}  // namespace ui::camos
