#pragma once
// The menus' records in the world: their insertion when the UI starts, and
// the whole state as a view of them for the systems that hand it down their
// call chains. A system that takes the view declares every record (it writes
// all but the content, which it reads); one that needs a record or two
// fetches and declares only those.
#include <optional>

#include "game/ui/state.hpp"

namespace eng {
class World;
}

namespace ui {

// The menus' records are in the world (the UI's start inserts them together).
bool ui_records_present(const eng::World& world);
// Inserts `state`'s records as the world's, replacing any there, and sends
// the settings it set while made alone.
void ui_records_insert(eng::World& world, UiState state);
// Removes the world's menus' records.
void ui_records_remove(eng::World& world);

// The state as a view of the world's records, to write (its settings' sets
// sent to the world); fatal when absent.
UiState ui_state_mut(eng::World& world);
// The state as a view of the world's records, to read; fatal when absent.
UiState ui_state(const eng::World& world);
// The same, or none when the menus' records are absent.
std::optional<UiState> try_ui_state_mut(eng::World& world);
std::optional<UiState> try_ui_state(const eng::World& world);

}  // namespace ui
