#pragma once
// The map editor's scripted self-test (TARNWICK_MAPEDIT names the screenshot
// folder): one system in the editor's per-frame chain, idle without it; two
// of its choices of what to place; and the brush step that the editor and
// the self-test both paint with.
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/map_editor/editor.hpp"
#include "game/map_editor/picking.hpp"
#include "game/map_editor/thumbs.hpp"

namespace map_editor {

void map_editor_setup(eng::World& world);

// The models the self-test places in a row: the first three palette names
// that are models of the loaded zones (not "@" names) in the Props or
// Military category.
std::vector<std::string> sample_model_names(const Editor& editor);
// The map's own model the self-test hides: the nearest to `pos` within 25 m,
// none beyond.
const StockModel* nearest_stock_model(std::span<const StockModel> stock, glm::vec3 pos);

// Whether the shot of the figures is due at script time `t`: 5 s after
// `mark` once the thumbnails are idle (none queued, both slots free), and
// 25 s after it whatever they do.
bool people_shot_due(float t, float mark, const thumbs::Thumbs& thumbs);

// One brush step around the surface under the ray.
void map_editor_paint(eng::World& world, Editor& editor, std::vector<LayoutObject>& objects, const CursorRay& ray,
                      bool erase, bool stroke_start, float now);

}  // namespace map_editor
