#pragma once
// A developer aid (TARNWICK_UIDUMP): the loaded menus that may or may not
// become new-style popups, then every menu that reaches the top of the
// open-menu stack with its items, written to the log.
#include <string>
#include <vector>

#include "game/ui/assets/handle.hpp"
#include "game/ui/browser_records.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace eng {
class World;
}

namespace ui::frontend {

// The popup lines for the loaded menus, in ascending order of name.
std::vector<std::string> dump_popup_lines(const MenuCore& core, const StatsStore& stats,
                                          const assets::ContentHandle& content);
// The key of the top menu ("{opened name}#{items}"); empty with nothing open.
std::string dump_top_key(const MenuCore& core);
// The lines describing the top menu and its items.
std::vector<std::string> dump_menu_lines(const MenuCore& core, const StatsStore& stats,
                                         const assets::ContentHandle& content, const BrowserView& browser);

// Per frame while TARNWICK_UIDUMP was set when the UI plugin was built.
void ui_dump_menus(eng::World& world);

}  // namespace ui::frontend
