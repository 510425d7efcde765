#pragma once
// The look editor's panel: built when the editor opens or changes page,
// refreshed every frame while open (value texts, slider fills, the
// highlighted row, notes and the save-as line).
#include <string>

#include "engine/core/world.hpp"
#include "game/atmos/climate.hpp"
#include "game/look_editor/editor.hpp"

namespace look_editor {

// `preset`: the active showcase preset, none when off.
void build_look_panel(eng::Commands& cmds, const std::string& map, const Editor& editor,
                      const atmos::climate::ShowcasePreset* preset);
void spawn_look_button(eng::Commands& cmds, eng::Entity parent, std::string label, BtnKind kind, std::uint32_t index,
                       bool selected);
void look_panel_refresh(eng::World& world);

}  // namespace look_editor
