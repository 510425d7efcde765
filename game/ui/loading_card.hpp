#pragma once
// What the loading card shows of the start being loaded, from what that
// start left for the match to come: a match of the lobby, the command line
// or split screen shows its mode and limits; a networked match its map
// alone; a campaign mission its briefing; the headquarters hub, no
// multiplayer match, neither a mode nor limits.
#include "engine/core/world.hpp"
#include "game/ui/frontend/loading.hpp"

namespace ui {

// `loading`: the world load has begun (the match settles).
frontend::LoadingCardInfo loading_card_info(const eng::World& world, bool loading);

}  // namespace ui
