#pragma once
// The local player as the other members of an online lobby see it, from the
// menus' settings and stats (the record's rules: netplay/lobby_profile.hpp).
#include "game/ui/assets/handle.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace ui {
struct MenuCore;
struct StatsStore;
}

namespace ui::lobby_online {

// The local player's profile from the menu state's settings and stats.
multiplayer::protocol::Profile lobby_local_profile(const ui::MenuCore& core, const ui::StatsStore& stats,
                                                   const ui::assets::ContentHandle& content);

}  // namespace ui::lobby_online
