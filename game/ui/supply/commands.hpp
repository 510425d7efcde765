#pragma once
// The supply-drop screens' "uiScript supply..." commands: open a drop, page
// through the collected characters, open an equip slot's variant list,
// equip a weapon variant and wear a character. The supply record they act
// on is the supply feature's (supply/record.hpp).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/loadout/variants.hpp"
#include "game/supply/record.hpp"
#include "game/ui/record_set.hpp"

namespace ui::supply {

// The create-a-class attribute bars: a plain "mp/attributestable.csv" value
// of a weapon's column 2..6 raised by the modifiers of the variant its class
// slot shows (8 per point), clamped to 0..100; none when no bonus applies.
// The variant is looked up in `catalogue` (the game's is loadout::weapon_catalog()).
std::optional<std::string> attribute_bar_bonus(const MenuCore& core, const StatsStore& stats,
                                               const assets::ContentHandle& content, std::string_view key,
                                               std::int32_t value_column, std::string_view plain,
                                               std::span<const loadout::WeaponVariant> catalogue);

// A weapon's "mp/attributestable.csv" cell of `value_column` (keyed by column
// 1) as the create-a-class bars show it: raised by attribute_bar_bonus where
// a bonus applies, else the plain cell.
std::string attribute_bar_value(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                                std::string_view key, std::int32_t value_column,
                                std::span<const loadout::WeaponVariant> catalogue);

// Milliseconds since the menus' state was made, wrapped to 32 bits (the supply screens' clock).
std::int32_t menu_clock(const MenuCore& core);
// Writes ui_supply_label ("Supply Drops", or with the count of drops waiting
// in brackets) and ui_supply_can_open ("1" or "0").
void supply_label_update(MenuCore& core, StatsStore& stats);

// Carries out a command whose word (lower-cased) begins with "supply"; false for a word it does not know.
bool supply_command(MenuRecords state, std::span<const std::string> tokens);

}  // namespace ui::supply
