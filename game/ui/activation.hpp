#pragma once
// Activating an item of an open menu (mouse click, Enter, pad) and finding
// the item under a point.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "game/ui/draw/placement.hpp"
#include "game/ui/record_set.hpp"

namespace ui {

// Runs the item's own reaction by its kind, then (for most kinds) its action.
void menu_item_click(MenuRecords state, std::string_view menu_name, std::uint64_t item);
// The top menu's topmost item under (x, y) in window pixels.
std::optional<std::pair<std::string, std::uint64_t>> menu_item_hit_test(const MenuCore& core, const StatsStore& stats,
                                                                        const assets::ContentHandle& content,
                                                                        const BrowserView& browser,
                                                                        const draw::ScreenPlacement& placement, float x,
                                                                        float y);
// An integral value as a whole number, anything else as its shortest text.
std::string multi_number_text(float value);

}  // namespace ui
