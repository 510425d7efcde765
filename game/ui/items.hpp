#pragma once
// What an item of an open menu shows: whether it is visible (its shown flag,
// visibility expression, setting test and browser-source flags), its
// rectangle with its rectangle expressions applied, and its display text.
#include <cstdint>
#include <optional>
#include <string>

#include "drelk/generic/menu.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/browser_records.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace ui {

using drelk::zone::generic::Item;
using drelk::zone::generic::Rect;

bool menu_item_visible(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                       const BrowserView& browser, const OpenMenu& open, std::size_t item);
// The item's setting test under `mask` (12 for visibility, 3 for enabling).
bool menu_item_setting_test(const MenuCore& core, const Item& item, std::int32_t mask);
Rect menu_item_rect(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                    const Item& item);
// Display text: the text expression's value or the literal text, localized, trimmed.
std::string menu_item_text_expr(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                                const Item& item);
std::string menu_item_text_expr_untrimmed(const MenuCore& core, const StatsStore& stats,
                                          const assets::ContentHandle& content, const Item& item);
bool menu_item_filter_side_button(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                                  const Item& item);

// The settings page entry the item's setting belongs to, if any.
const SettingDefault* menu_item_setting_entry(const MenuCore& core, const Item& item);
// The value text of a slider or key-binding item; none for other items.
std::optional<std::string> menu_item_dvar_text(const MenuCore& core, const Item& item);
// The help line of the focused item's setting (the entry's help, or a game
// folder's status sentence after it); empty when it edits no setting.
std::string focused_setting_help(const MenuCore& core);

}  // namespace ui
