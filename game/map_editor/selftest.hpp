#pragma once
// The map editor's scripted self-test (TARNWICK_MAPEDIT names the screenshot
// folder): one system in the editor's per-frame chain, idle without it; and
// the brush step that the editor and the self-test both paint with.
#include <vector>

#include "engine/core/world.hpp"
#include "game/map_editor/editor.hpp"
#include "game/map_editor/picking.hpp"

namespace map_editor {

void map_editor_setup(eng::World& world);

// One brush step around the surface under the ray.
void map_editor_paint(eng::World& world, Editor& editor, std::vector<LayoutObject>& objects, const CursorRay& ray,
                      bool erase, bool stroke_start, float now);

}  // namespace map_editor
