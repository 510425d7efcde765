#pragma once
// One open menu turned into draw commands: its window, then each shown item
// with its background, border and text (label, value of its setting, edit
// cursor). Reads the UI state and never changes it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/browser_records.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace drelk::zone::generic {
struct Multi;
}

namespace ui::draw {

// False (and nothing added) when the menu's visibility expression hides it.
// With `hooks_at` the create-a-class owner-draw hooks run just before that
// item is drawn (after the last item for the item count).
bool menu_draw_open_menu(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                         const BrowserView& browser, const OpenMenu& entry, const ScreenPlacement& placement,
                         std::vector<DrawCommand>& commands, std::optional<std::size_t> hooks_at = std::nullopt);
// Position of a setting's value among a multi item's values; 0 when absent.
std::uint64_t multi_value_index(const drelk::zone::generic::Multi& multi, std::string_view value);

}  // namespace ui::draw
