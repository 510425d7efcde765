#pragma once
// The menus' part of the names the local players are shown by
// (game/ui/records/shown_names.hpp): made from the profiles the players play
// as, kept in the record each frame.
#include "game/ui/records/shown_names.hpp"

namespace eng {
class App;
}

namespace ui {

struct StatsStore;
struct LocalMenus;

// Slot 0 is the main profile's identity; a later slot has its own profile's
// when it plays as one (its stats are in the slot's part of the menus).
ShownNames shown_names_of(const StatsStore& stats, const LocalMenus& local);

// Registers the record and the system that keeps it, in the Input phase's
// World step, after the menus took the frame's input.
void add_shown_names(eng::App& app);

}  // namespace ui
