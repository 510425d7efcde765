#pragma once
// What the menus tell the local players' input (splitscreen::InputContext):
// which menus hold the input, and the key bindings and modes of the
// settings; and the lobby's split-screen players for the match.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/splitscreen/slots.hpp"

namespace ui {

struct LobbyState;
struct MenuCore;

// The rebindable actions (all but the leans) as the key translation reads
// them: setting and default input of each.
std::span<const splitscreen::BindingRow> input_binding_rows();

// The private-match lobby's local players: their devices (a pad by its
// device id among `pads`, else the next free pad) and teams; empty lists
// for one player.
splitscreen::LocalPlayers players_from_lobby(const LobbyState& lobby,
                                             const std::vector<std::pair<std::uint32_t, eng::Entity>>& pads);

// Writes the menus' part of the input context.
void publish_input_context(eng::World& world);
// Registers it before the input is gathered and the cursor grabbed.
void add_input_context(eng::App& app);

}  // namespace ui
