#pragma once
// The install's class menu holds a local player that spawns until a class is
// chosen. A harness that shows or measures the match from the spawn either
// answers the menu as a player would (it picks a class from it), or has the
// spawn open none and drives the player with the class the start gave it.
#include <string_view>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/ui/ingame.hpp"

namespace harness {

// While the one local player waits at the open class menu, queues the menu's
// answer that picks `class_name` (the menus act on it this frame or the
// next). True while the player waits at the menu.
bool answer_class_menu(eng::World& world, std::string_view class_name = ::ui::ingame::kFirstDefaultClass);

// For a harness that drives, photographs or measures the local player from
// its spawn with the class the start gave it (the developer class of
// TARNWICK_LOADOUT, else the starting class): the spawn opens no class menu
// to hold the player or cover the view, and the controls hint stays out of
// the pictures (nobody clicks into a scripted run).
void skip_spawn_class_menu(eng::App& app);

}  // namespace harness
