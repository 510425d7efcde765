#include "game/netplay/class_rules.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "game/content/string_table.hpp"
#include "game/loadout/perk_slots.hpp"
#include "game/netplay/mixed_content.hpp"

namespace netplay {
namespace {

std::string_view weapon_name(std::string_view spec) { return spec.substr(0, spec.find(':')); }


// The stats table's group of an item by its reference name; none when the table has no such row.
std::optional<std::string> item_group(const drelk::zone::generic::StringTable& items, std::string_view name) {
  for (std::uint64_t r = 0; r < items.row_count; ++r)
    if (content::table_cell_trimmed(items, r, 4) == name) return content::table_cell_trimmed(items, r, 2);
  return std::nullopt;
}

// The stats table's item number of a reference name; none when the table has no such row.
std::optional<std::string> item_number(const drelk::zone::generic::StringTable& items, std::string_view name) {
  for (std::uint64_t r = 0; r < items.row_count; ++r)
    if (content::table_cell_trimmed(items, r, 4) == name) return content::table_cell_trimmed(items, r, 0);
  return std::nullopt;
}

// The perk slot a class's perk fills: the slot whose list offers it, the
// first for an equipment item named in its place, and with the stats table
// the first for the values the primary's attachment sets there (items 190
// to 193); none for anything else.
std::optional<std::size_t> perk_slot(const drelk::zone::generic::StringTable* items, std::string_view perk) {
  if (const auto slot = loadout::perk_slot_of(perk)) return slot;
  if (first_perk_equipment(perk)) return 0;
  if (items)
    if (const auto number = item_number(*items, perk); number && number->size() == 3 && number->starts_with("19") &&
                                                         (*number)[2] >= '0' && (*number)[2] <= '3')
      return 0;
  return std::nullopt;
}

constexpr std::array<std::string_view, 3> kSlotWords = {"first", "second", "third"};

}  // namespace

bool is_class_perk(std::string_view name) { return name.starts_with("specialty_") && name != "specialty_null"; }

bool is_special_grenade(std::string_view name) { return name.ends_with("_grenade"); }

std::optional<std::string_view> first_perk_equipment(std::string_view first_perk) {
  static constexpr std::array<std::array<std::string_view, 2>, 3> kEquipment = {
      {{"c4_mp", "specialty_weapon_c4"}, {"rpg_mp", "specialty_weapon_rpg"}, {"claymore_mp", "specialty_weapon_claymore"}}};
  for (const auto& [item, perk] : kEquipment)
    if (first_perk == item || first_perk == perk) return item;
  return std::nullopt;
}

bool is_primary_group(std::string_view group) {
  return std::find(kPrimaryGroups.begin(), kPrimaryGroups.end(), group) != kPrimaryGroups.end();
}

std::optional<std::string> class_refusal(const drelk::zone::generic::StringTable* items,
                                         const loadout::PawnClass& cls, std::uint8_t games) {
  // The editor offers the guns of the installed games only.
  for (const loadout::ClassGun& gun : cls.guns)
    if (!(games & netplay::spec_game_bit(gun.spec)))
      return fmt::format("{} is from {}, which the player hasn't got", weapon_name(gun.spec),
                         netplay::game_title(netplay::spec_game_bit(gun.spec)));
  if (cls.guns.empty()) return std::string("no weapon");
  if (cls.guns.size() > 2) return std::string("more than two weapons");

  // Perks: three slots, one perk of each slot's list; an empty slot holds
  // nothing or "specialty_null", and the first may name its equipment item
  // itself.
  if (cls.perks.size() > 3) return std::string("more than three perks");
  std::array<std::size_t, 3> per_slot{};
  for (std::size_t i = 0; i < cls.perks.size(); ++i) {
    const std::string& perk = cls.perks[i];
    if (perk.empty() || perk == "specialty_null") continue;
    const bool equipment = first_perk_equipment(perk).has_value();
    const std::optional<std::size_t> slot = perk_slot(items, perk);
    if (!slot || (!equipment && (!is_class_perk(perk) || (items && !item_group(*items, perk)))))
      return fmt::format("{} is not a perk", perk);
    if (std::find(cls.perks.begin(), cls.perks.begin() + static_cast<std::ptrdiff_t>(i), perk) !=
        cls.perks.begin() + static_cast<std::ptrdiff_t>(i))
      return fmt::format("{} twice", perk);
    if (++per_slot[*slot] > 1) return fmt::format("two perks of the {} slot", kSlotWords[*slot]);
  }
  if (cls.inventory) {
    const bool from_perk = std::any_of(cls.perks.begin(), cls.perks.end(), [&](const std::string& p) {
      const auto item = first_perk_equipment(p);
      return item && *item == *cls.inventory;
    });
    if (!from_perk) return fmt::format("{} without its perk", *cls.inventory);
  }
  if (cls.special && !loadout::is_special_grenade_choice(*cls.special))
    return fmt::format("{} is not a special grenade", *cls.special);

  // Weapon slots by the weapons' groups.
  if (!items) return std::nullopt;
  const bool two_primaries =
      std::find(cls.perks.begin(), cls.perks.end(), "specialty_twoprimaries") != cls.perks.end();
  for (std::size_t i = 0; i < cls.guns.size(); ++i) {
    const std::string_view name = weapon_name(cls.guns[i].spec);
    const std::string group = item_group(*items, name).value_or("");
    if (i == 0 && !is_primary_group(group)) return fmt::format("{} is not a primary weapon", name);
    if (i == 1 && !(group == kPistolGroup || (two_primaries && is_primary_group(group))))
      return fmt::format("{} is not a {}", name, two_primaries ? "primary weapon or a pistol" : "pistol");
  }
  return std::nullopt;
}

}  // namespace netplay
