/*
 * Turns a class name into its weapons, perks, grenade and equipment. The name first becomes a
 * ClassRef, and each slot is then read at base + offset: for a custom class that number is a stat
 * whose value is looked up in the stats table, for a default class it is itself the key into the
 * class table. Guns take a longer path that adds attachments, laser, camo, reticle and the supply
 * variant, the last read under the supply lock. Matching menu expressions to gun slots stands
 * apart and shares only the slot numbering.
 */
#include "game/ui/camos/class_loadout.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/loadout/loadout.hpp"
#include "game/ui/assets/ostvald_rows.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/cac.hpp"
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/camos/custom_class.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::camos {
namespace {

// "custom" then a decimal number with an optional sign, 1 to 5.
std::optional<std::int32_t> custom_number(std::string_view name) {
  // The prefix is matched in exact case, so "Custom3" is not a custom class, while default class
  // names match in any case.
  if (!name.starts_with("custom")) return std::nullopt;
  std::string_view digits = name.substr(6);
  // from_chars takes a minus sign but no plus, so one plus is removed by hand: "+3" gives 3, "++3"
  // is refused, and "-3" parses but fails the range test.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.starts_with('+')) return std::nullopt;
  std::int32_t n = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The end pointer must reach the end of the text, or "3x" would pass as 3.
  if (ec != std::errc() || p != digits.data() + digits.size() || n < 1 || n > 5) return std::nullopt;
  return n;
}

// The order matters: an entry's index gives both the stat base and the number in its
// "@CLASS_CLASS" string.
constexpr std::array<std::string_view, 5> kDefaultClasses = {"assault_mp", "specops_mp", "heavygunner_mp",
                                                             "demolitions_mp", "sniper_mp"};

// Without content the text comes back unchanged, "@" included. The table lookups dereference the
// handle, so they need one that is set.
std::string localized(const assets::ContentHandle& content, std::string_view text) {
  return content ? localize_text(*content, text) : std::string(text);
}

std::optional<std::string> present(std::string text) {
  if (text.empty() || base::iequals(text, "none")) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> class_table_lookup(const StatsStore& stats, const assets::ContentHandle& content,
                                              const ClassRef& cls, std::int32_t offset) {
  // For custom class 3 and offset 1 this is 221; if stat 221 holds 25, the row with 25 in column 0
  // names the weapon. For the first default class it is 201, searched for directly in column 1.
  const std::int32_t stat = cls.base + offset;
  if (cls.custom)
    return present(ui_table_lookup(*content, "mp/statstable.csv", 0, std::to_string(stat_get(stats, stat)), 4));
  return present(ui_table_lookup(*content, "mp/classtable.csv", 1, std::to_string(stat), 4));
}

std::optional<std::string> class_perk_lookup(const StatsStore& stats, const assets::ContentHandle& content,
                                             const ClassRef& cls, std::int32_t offset) {
  // A slot's value need not be a perk, so it is filtered here; class_loadout_by_name takes the
  // unfiltered value for its perks.
  auto text = class_table_lookup(stats, content, cls, offset);
  if (!text || !netplay::is_class_perk(*text)) return std::nullopt;
  return text;
}

std::string weapon_display_name(const assets::ContentHandle& content, std::string_view weapon) {
  const std::string display = ui_table_lookup(*content, "mp/statstable.csv", 4, weapon, 3);
  return display.empty() ? base::to_ascii_upper(weapon) : localized(content, "@" + display);
}

std::uint32_t camo_word(std::int64_t camo, std::uint32_t shape, std::uint32_t colour, std::uint32_t size_code) {
  // The limits keep each field inside its own bits. Camo 5, shape 9, colour 9 and size 3 become 5,
  // 6, 7 and 2, giving 0x02760005; a negative camo becomes 0.
  const auto number = static_cast<std::uint32_t>(std::clamp<std::int64_t>(camo, 0, 65535));
  return number | std::min(shape, 6u) << 16 | std::min(colour, 7u) << 20 | std::min(size_code, 2u) << 24;
}

std::optional<ClassWeapon> class_slot_gun_record(const MenuCore& core, const StatsStore& stats,
                                                 const assets::ContentHandle& content, const ClassRef& cls,
                                                 std::int32_t offset, std::uint32_t camo) {
  const std::int32_t slot = cls.base + offset;
  // A custom class's slot may hold an optional game's gun (numbers from 400).
  const auto weapon = cls.custom
                          ? present(custom_class_slot_weapon(stats, content, slot, installed_optional_gun_names()))
                          : class_table_lookup(stats, content, cls, offset);
  if (!weapon) return std::nullopt;
  // A default class names its attachment one offset after the gun, which makes a mask of at most
  // that one attachment; no name or an unknown one gives 0.
  const std::int32_t mask =
      cls.custom ? cac::slot_attachment_mask(stats, content, slot)
                 : assets::attachment_bit(class_table_lookup(stats, content, cls, offset + 1).value_or("")).value_or(0);
  ClassWeapon out;
  out.display_name = weapon_display_name(content, *weapon);
  const loadout::WeaponVariant* variant = nullptr;
  // The pointer comes from the weapon catalogue, not from the locked state, so it is used after
  // the lock is released.
  if (cls.custom)
    variant = core.supply.with([&](const ::supply::SupplyState& s) { return slot_equipped_variant(s, slot, *weapon); });
  // The colon is written even when no attachment follows, as in "usp_mp:".
  out.spec = *weapon + ":" + cac::mask_attachment_names(*weapon, mask);
  // The laser setting lies 5300 above the slot, so slot 231 reads stat 5531.
  if (cls.custom && stat_get(stats, slot + 5300) != 0) out.spec = loadout::weapon_spec_with_irlaser(out.spec, true);
  // Only the low 16 bits are the camo number. Zero means none was chosen, and only then does the
  // variant's own camo step in.
  std::int64_t number = camo & 0xFFFF;
  if (number == 0 && variant) number = static_cast<std::int64_t>(std::min<std::uint64_t>(variant->camo, 65535));
  Reticle reticle;
  if (cls.custom) reticle = reticle_stat_read(stats, slot);
  out.camo = camo_word(number, reticle.shape, reticle.colour, reticle.size_code);
  if (variant) {
    out.display_name += " " + variant->display_name;
    out.variant = variant->id;
  }
  return out;
}

const loadout::WeaponVariant* slot_equipped_variant(const ::supply::SupplyState& supply, std::int32_t slot,
                                                    std::string_view weapon) {
  const auto it = supply.equip.find(slot);
  if (it == supply.equip.end()) return nullptr;
  const loadout::WeaponVariant* v = loadout::weapon_catalog_find(it->second);
  // An equip entry can name a variant of a gun other than the one now in the slot; it is then
  // ignored. Ownership is tested with the catalogue's id because the equipped text may differ in
  // case.
  if (!v || v->weapon != weapon) return nullptr;
  if (!supply.owned_variants.contains(v->id)) return nullptr;
  return v;
}

std::optional<std::int32_t> class_gun_expr_match(const drelk::zone::generic::Expression& entries) {
  namespace gen = drelk::zone::generic;
  if (entries.empty()) return std::nullopt;
  auto is_text = [](const gen::ExprEntry& e, std::string_view text) {
    const auto* s = std::get_if<gen::ExprString>(&e);
    return s && base::iequals(s->value, text);
  };
  auto is_op = [](const gen::ExprEntry& e, std::uint8_t op) {
    const auto* o = std::get_if<gen::ExprOp>(&e);
    return o && o->op == op;
  };
  auto int_of = [](const gen::ExprEntry& e) -> std::optional<std::int32_t> {
    if (const auto* i = std::get_if<gen::ExprInt>(&e)) return i->value;
    return std::nullopt;
  };
  bool table = false;
  for (const auto& e : entries) table = table || is_text(e, "mp/statstable.csv");
  std::optional<std::int32_t> last;
  // The last integer in the list is taken as the result column; searching from the back skips any
  // tokens that follow it.
  for (auto it = entries.rbegin(); it != entries.rend() && !last; ++it) last = int_of(*it);
  if (!last || !table || *last != 6) return std::nullopt;
  bool lookup = false;
  // A slot number counts only with a lookup keyed by column 0. Writing i + 3 < size, not size - 3,
  // keeps short lists from wrapping the unsigned size.
  for (std::size_t i = 0; i + 3 < entries.size() && !lookup; ++i)
    lookup = is_op(entries[i], 56) && is_text(entries[i + 1], "mp/statstable.csv") && is_op(entries[i + 2], 17) &&
             int_of(entries[i + 3]) == 0;
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    // 211 qualifies, 212 does not; the loop then goes on, so a later pair such as 221 can still
    // match.
    if (lookup && is_op(entries[i], 32))
      if (const auto b = int_of(entries[i + 1]);
          b && *b >= 201 && *b <= 249 && (*b % 10 == 1 || *b % 10 == 3 || *b % 10 == 5))
        return b;
    // This needs the table and column 6 but no lookup by column 0, and it wins if it comes before
    // a qualifying slot.
    if (is_op(entries[i], 31) && is_text(entries[i + 1], "ui_primary_highlighted")) return 0;
  }
  return std::nullopt;
}

std::optional<ClassLoadout> class_loadout_by_name(const MenuCore& core, const StatsStore& stats,
                                                  const assets::ContentHandle& content, std::string_view name) {
  ClassRef cls;
  ClassLoadout out;
  if (const auto n = custom_number(name)) {
    // Custom class 1 and the first default class both get base 200; the custom flag alone tells
    // them apart.
    cls = {true, 190 + 10 * *n};
    const std::string key = "customclass" + std::to_string(*n);
    const auto stored = stats.dvars.find(key);
    out.name = localized(content, stored != stats.dvars.end() ? stored->second : dvar_get(core, key));
  } else {
    std::optional<std::int32_t> d;
    for (std::size_t i = 0; i < kDefaultClasses.size() && !d; ++i)
      if (base::iequals(name, kDefaultClasses[i])) d = static_cast<std::int32_t>(i);
    if (!d) return std::nullopt;
    cls = {false, 200 + 10 * *d};
    out.name = localized(content, "@CLASS_CLASS" + std::to_string(*d + 1));
  }
  // An empty slot adds nothing, so with only a secondary weapon that gun is weapons[0].
  for (std::int32_t offset : {1, 3}) {
    const std::uint32_t camo = cls.custom ? class_slot_camo(stats, content, cls.base + offset) : 0;
    if (auto w = class_slot_gun_record(core, stats, content, cls, offset, camo)) out.weapons.push_back(std::move(*w));
  }
  if (out.weapons.empty()) return std::nullopt;
  // Empty perks stay as empty strings to hold their positions; perks[0], read below for the
  // equipment, is thus offset 5 in every case.
  for (std::int32_t offset : {5, 6, 7})
    out.perks.push_back(class_table_lookup(stats, content, cls, offset).value_or(""));
  if (auto g = class_table_lookup(stats, content, cls, 8); g && netplay::is_special_grenade(*g))
    out.grenade = std::move(*g);
  if (const auto item = netplay::first_perk_equipment(out.perks[0])) out.equipment = std::string(*item);
  if (cls.custom) out.equipment_camo = class_slot_camo(stats, content, cls.base + 5);
  return out;
}

}  // namespace ui::camos
