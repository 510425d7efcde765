#pragma once
// The new-style custom camo editor: the classic designer menu restyled as
// "next_camo_edit" (one "camo_row_{label}" row per setting on the canvas
// layout, the colour rows as buttons that open the colour choice) and its
// painter: the rows with their values and colour swatches on the left, the
// draft camo on a live weapon, its pattern swatch and name on the right.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/record_set.hpp"

namespace ui::frontend {

using drelk::zone::generic::Item;

struct CamoSwatchLayout {
  std::vector<std::pair<std::string_view, float>> headings;  // (text, y)
  std::vector<std::pair<std::string_view, NextRect>> rows;   // (label, canvas rectangle)
};
CamoSwatchLayout camo_swatch_row_layout();

// "next_camo_edit" from the classic "tarnwick_camo_editor"; none when no item matches a row.
std::optional<Menu> custom_camo_swatch_menu_build(const Menu& source);

// Paints `entry` when its menu is "next_camo_edit" at the UI clock's `now_ms`; nothing otherwise.
void draw_next_camo_editor_at(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                              std::vector<DrawCommand>& list, std::int64_t now_ms);
void draw_next_camo_editor(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                           std::vector<DrawCommand>& list);

}  // namespace ui::frontend
