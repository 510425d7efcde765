#pragma once
// The "uiScript" commands of the optional games' create-a-class popups:
// a game, group or weapon chosen, a camo cleared (words beginning "peskar",
// "ulkor" and "tosvik"), and the laser sight of the open custom class
// switched ("caclaser", "caclaserreset"). Bad arguments never fail: numbers
// read as 0 and names that match nothing do nothing.
#include <span>
#include <string>

#include "game/ui/record_set.hpp"

namespace ui::cac_popups {

// tokens: the command word, then its arguments.
void peskar_script_command(MenuRecords state, std::span<const std::string> tokens);
void ulkor_script_command(MenuRecords state, std::span<const std::string> tokens);
void tosvik_script_command(MenuRecords state, std::span<const std::string> tokens);
// False for any other word, so that the caller tries its other handlers.
bool cac_laser_command(const MenuCore& core, StatsStore& stats, std::span<const std::string> tokens);

}  // namespace ui::cac_popups
