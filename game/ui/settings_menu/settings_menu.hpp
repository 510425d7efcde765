#pragma once
// Settings as menu items: one item built for a settings entry, the step of
// a focused item to its next or previous value, and the one write every
// settings change goes through, which keeps the quality preset and the
// eight quality settings in step.
#include <cstdint>
#include <string_view>

#include "game/settings/settings.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace ui::settings_menu {

using drelk::zone::generic::Item;

// Writes one setting, then: a preset name in r_preset sets the eight quality
// settings; a quality setting makes r_preset the first preset all eight
// match, else "custom".
void setting_set_synced(MenuCore& core, StatsStore& stats, std::string_view name, std::string_view value);

// The preset the eight quality settings match now ("low" .. "ultra"), else "custom".
std::string_view matching_preset(const MenuCore& core);

// A slider's value stepped by `direction` steps: clamped, snapped to the
// step, kept to three decimals, in shortest text ("5", "0.55").
std::string slider_step_text(std::string_view current, float min, float max, float step, int direction);

// Steps a settings item by +1 or -1: a toggle or choice through the item's
// multi-choice values (wrapping), a slider by its step. False when the item
// names no table entry, or its kind does not step.
bool setting_item_step(MenuCore& core, StatsStore& stats, const Item& item, int direction);

// Rewrites a menu item as the row of a settings entry.
void settings_item_build(Item& item, const settings::SettingEntry& entry, std::uint32_t highlight);

}  // namespace ui::settings_menu
