#pragma once
// The install's class menu holds a local player that spawns until a class is
// chosen. A harness that shows or measures the match from the spawn answers
// the menu as a player would: it picks a class from it.
#include <string_view>

#include "engine/core/world.hpp"
#include "game/ui/ingame.hpp"

namespace harness {

// While the one local player waits at the open class menu, queues the menu's
// answer that picks `class_name` (the menus act on it this frame or the
// next). True while the player waits at the menu.
bool answer_class_menu(eng::World& world, std::string_view class_name = ::ui::ingame::kFirstDefaultClass);

}  // namespace harness
