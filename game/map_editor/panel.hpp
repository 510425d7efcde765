#pragma once
// The editor's panel: the categories, the search, a page of tiles, the page
// and edit buttons, the status line and the help text, built again when it
// changes; the clicks on its buttons, and the search's typing and the wheel
// over it.
#include <cstddef>

#include "engine/core/world.hpp"
#include "game/map_editor/editor.hpp"

namespace map_editor {

// The palette's models that no loaded zone holds.
std::size_t other_level_models(const Editor& editor);

void map_editor_panel_refresh(eng::World& world);
void map_editor_button_actions(eng::World& world);
// "/" starts a search; typed characters, Space, Backspace, Enter and Escape
// edit it; the wheel over the panel pages.
void map_editor_search_input(eng::World& world);

}  // namespace map_editor
