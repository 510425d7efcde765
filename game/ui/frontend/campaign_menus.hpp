#pragma once
// The new style's campaign menus made from the base game's single-player
// ones: "sp:levels" becomes the column of act buttons "next_acts", and each
// act popup "sp:popmenu_act_..." the grid of mission cards
// "next_missions|<name>"; the buttons keep their scripts and a Back button
// is added.
#include <optional>
#include <string_view>

#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace ui::frontend {

// Whether a button's action loads a level: the quoted word "ui_load_level"
// followed by a quoted level name.
bool campaign_mission_action(std::string_view action);

// The restyled menu for "sp:levels" or an act popup (name lower-cased); none
// for other names, or when the source has no act (mission) buttons.
std::optional<Menu> next_campaign_menus_build(const MenuCore& core, const StatsStore& stats,
                                              const assets::ContentHandle& content, const Menu& source,
                                              std::string_view name);

}  // namespace ui::frontend
