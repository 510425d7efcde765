/*
 * Turns the words of a supply command into changes of the supply record and of the ui_ settings
 * the menus read, then opens or closes menus to show them. The record is reached only through
 * core.supply.with, and a changed record is saved inside such a call. The drop label is a plain
 * setting that does not follow the record, so supply_label_update has to run after the drop count
 * changes. The attribute bar functions only read: from the open menus, the class stats and the
 * record they find the variant whose modifiers raise a weapon's table value.
 */
#include "game/ui/supply/commands.hpp"

#include "drelk/generic/menu.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/classic_menus.hpp"

#include <charconv>
#include <chrono>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "game/loadout/variants.hpp"
#include "game/supply/supply.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/menu.hpp"

namespace ui::supply {
namespace {

// A missing argument reads as empty, so the command branches need not check the count first.
std::string arg(std::span<const std::string> t, std::size_t i) { return i < t.size() ? t[i] : std::string(); }

// An optional sign and digits only, within 32 bits.
std::optional<std::int32_t> slot_number(std::string_view s) {
  // One sign at most: from_chars takes a "-" but not a "+".
  const std::string_view digits = s.starts_with('+') || s.starts_with('-') ? s.substr(1) : s;
  // Only the plus is removed; a minus stays for from_chars to read. "+-7" fails the next test,
  // because the text after its first sign still holds a "-".
  if (s.starts_with('+')) s.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Digits alone can still be too large: 99999999999 ends here with a range error.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Takes the record by reference, so it is called from within supply.with. An unchanged record
// costs no file write.
void save(::supply::SupplyState& s) {
  if (!s.changed) return;
  ::supply::save_supply_file(s);
}

}  // namespace

std::int32_t menu_clock(const MenuCore& core) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - core.created);
  // Going through unsigned makes the count wrap instead of stopping at a limit: after 2^31 ms,
  // about 24.8 days, the clock turns negative. Code that compares two readings has to allow for
  // that.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count())));
}

void supply_label_update(MenuCore& core, StatsStore& stats) {
  const std::uint32_t drops = core.supply.with([](::supply::SupplyState& s) { return s.unopened_drops; });
  dvar_set(core, stats, "ui_supply_label", drops > 0 ? "Supply Drops (" + std::to_string(drops) + ")" : "Supply Drops");
  dvar_set(core, stats, "ui_supply_can_open", drops > 0 ? "1" : "0");
}

std::string attribute_bar_value(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                                std::string_view key, std::int32_t value_column,
                                std::span<const loadout::WeaponVariant> catalogue) {
  std::string plain = ui_table_lookup(*content, "mp/attributestable.csv", 1, key, value_column);
  // A missing row gives an empty plain cell, for which there is no bonus, so the result is then
  // empty too.
  if (auto raised = attribute_bar_bonus(core, stats, content, key, value_column, plain, catalogue)) return *raised;
  return plain;
}

// Works from the topmost class popup to the slot holding the weapon `key`, then to that slot's
// variant, and sums the modifiers that belong to the column. A plain 60 with a matching modifier
// of 2 gives 60 + 8 * 2 = 76. Any step that finds nothing ends without a bonus.
std::optional<std::string> attribute_bar_bonus(const MenuCore& core, const StatsStore& stats,
                                               const assets::ContentHandle& content, std::string_view key,
                                               std::int32_t column, std::string_view plain,
                                               std::span<const loadout::WeaponVariant> catalogue) {
  // The modifier kind for each column, so column 3 is raised by kind 4. The column check below
  // keeps the index column - 2 within the table.
  static constexpr std::uint8_t kKinds[] = {1, 4, 2, 3, 5};  // columns 2..6
  if (plain.empty() || column < 2 || column > 6 || core.open.empty()) return std::nullopt;
  const OpenMenu* cac = nullptr;
  // Searched from the top down, because the variant list may be open above the popup.
  for (auto it = core.open.rbegin(); it != core.open.rend(); ++it)
    if (it->name.size() > 8 && it->name.starts_with("menu_cac_")) {
      cac = &*it;
      break;
    }
  if (!cac) return std::nullopt;
  const auto s = menu_statgetindvar_index(*cac->menu);
  // The script's number may be negative or large; these bounds keep the slot sums below from
  // overflowing.
  if (!s || *s < 0 || *s > 1000000) return std::nullopt;
  std::optional<std::int32_t> slot;
  // The popup's stat plus 1 is the primary slot and plus 3 the secondary. If both hold the weapon,
  // the primary one is used.
  for (std::int32_t k : {1, 3}) {
    const std::int32_t w = static_cast<std::int32_t>(*s) + k;
    const std::string weapon = ui_table_lookup(*content, "mp/statstable.csv", 0, std::to_string(stat_get(stats, w)), 4);
    if (base::iequals(weapon, key)) {
      slot = w;
      break;
    }
  }
  if (!slot) return std::nullopt;
  std::optional<std::string> variant_name;
  // While the variant list is open on top for this same slot, the highlighted variant is
  // previewed, whether or not it is owned. A slot setting that does not parse never equals the
  // slot.
  const bool browsing = core.open.back().name == "supply_variants" &&
                        base::parse_u64(dvar_get(core, "ui_supply_slot")) == std::optional<std::uint64_t>(*slot) &&
                        !dvar_get(core, "ui_variant_highlighted").empty();
  if (browsing) variant_name = dvar_get(core, "ui_variant_highlighted");
  else
    variant_name = core.supply.with([&](::supply::SupplyState& st) -> std::optional<std::string> {
      // The equipped variant counts only when the player owns it, as for the
      // class's gun (its weapon is checked below).
      auto it = st.equip.find(*slot);
      if (it == st.equip.end()) return std::nullopt;
      const loadout::WeaponVariant* v = loadout::weapon_catalog_find_in(catalogue, it->second);
      if (!v || !st.owned_variants.contains(v->id)) return std::nullopt;
      return std::optional<std::string>(v->id);
    });
  if (!variant_name) return std::nullopt;
  const loadout::WeaponVariant* variant = loadout::weapon_catalog_find_in(catalogue, *variant_name);
  // The slot's variant may belong to a gun other than the one the class holds now; it must not
  // raise that gun's bars.
  if (!variant || variant->weapon != key) return std::nullopt;
  std::int64_t bonus = 0;
  // Several modifiers of one kind add up.
  for (const loadout::VariantModifier& m : variant->modifiers)
    if (static_cast<std::uint8_t>(m.stat) == kKinds[column - 2]) bonus += 8 * static_cast<std::int64_t>(m.amount);
  // Returning none leaves the plain cell's text untouched, neither reformatted nor clamped.
  if (bonus == 0) return std::nullopt;
  const std::int64_t base_value = expr::expr_to_int(expr::ExprValue{std::string(plain)});
  // 95 + 8 stops at 100, and 50 - 160 at 0.
  return std::to_string(std::clamp<std::int64_t>(base_value + bonus, 0, 100));
}

// The result tells whether the word is known, not whether anything changed: an equip command with
// an unreadable slot still returns true.
bool supply_command(MenuRecords state, std::span<const std::string> t) {
  const std::string word = t.empty() ? std::string() : base::to_ascii_lower(t[0]);
  if (word == "supplyvariants") {
    dvar_set(state.core, state.stats, "ui_supply_slot", arg(t, 1));
    // Cleared before the list opens, since a name left from another slot's list would count as the
    // highlighted variant in attribute_bar_bonus.
    dvar_set(state.core, state.stats, "ui_variant_highlighted", "");
    menu_open(state, "supply_variants");
  } else if (word == "supplycharpage") {
    const std::size_t count =
        state.core.supply.with([](::supply::SupplyState& s) { return ::supply::character_roster(s).size(); });
    // Thirteen characters fill a page, rounded up: 13 make one page and 14 make two. The minimum
    // of 1 keeps the remainders below from dividing by zero.
    const std::size_t pages = std::max<std::size_t>(1, (count + 12) / 13);
    // Pages count from 0, as the character menu's item numbers do.
    const std::string page_text = dvar_get(state.core, "ui_character_page");
    std::string_view text = page_text;
    std::uint64_t page = 0;
    if (text.starts_with('+')) text.remove_prefix(1);
    if (auto n = base::parse_u64(text)) page = *n;
    // Steps to the next page and wraps to 0 after the last. Taking the remainder first brings an
    // outdated page into range and keeps the + 1 from overflowing: page 5 of 2 becomes 1, then 0.
    // Text that is no number counts as page 0.
    dvar_set(state.core, state.stats, "ui_character_page", std::to_string((page % pages + 1) % pages));
    menu_close(state, "supply_character");
    menu_open(state, "supply_character");
  } else if (word == "supplyequip") {
    auto slot = slot_number(arg(t, 1));
    if (!slot) return true;
    std::optional<std::string> variant = arg(t, 2);
    // Only the exact word "none" becomes an empty optional; a missing argument is passed on as an
    // empty name.
    if (t.size() > 2 && t[2] == "none") variant.reset();
    state.core.supply.with([&](::supply::SupplyState& s) {
      ::supply::supply_equip_set(s, *slot, variant);
      save(s);
    });
  } else if (word == "supplyopen") {
    const bool opened = state.core.supply.with([&](::supply::SupplyState& s) {
      return !::supply::open_supply_drop(s, ::supply::generator_draws(state.core.menu_random)).empty();
    });
    // The opening time is set only when rewards came out, so a failed attempt leaves the earlier
    // time as it was.
    if (opened) {
      state.core.supply.with([](::supply::SupplyState& s) { save(s); });
      dvar_set(state.core, state.stats, "ui_supply_opened", std::to_string(menu_clock(state.core)));
    }
    // Drops earned since the labels were last set show even when none was opened.
    supply_label_update(state.core, state.stats);
  } else if (word == "supplywear") {
    state.core.supply.with([&](::supply::SupplyState& s) {
      ::supply::supply_wear_set(s, arg(t, 1));
      save(s);
    });
  } else {
    return false;
  }
  return true;
}

}  // namespace ui::supply
