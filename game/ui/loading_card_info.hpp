#pragma once
// What the loading card shows of the match the world is loading (the map,
// the mode and its limits, a mission's title and briefing, the settle
// progress), read from the world's records; the UI plugin draws it.
#include "engine/core/world.hpp"
#include "game/ui/frontend/loading.hpp"

namespace ui {

frontend::LoadingCardInfo loading_card_info(eng::World& world, bool loading);

}  // namespace ui
