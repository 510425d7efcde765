#pragma once
// What the classic combat record pages paint over their items every frame:
// the career statistics, the weapon lines, the challenge rows with their
// bars, the identity notes, the calling cards' states, the emblem editor,
// and the player record block with its calling-card strip and emblem.
#include <string>
#include <vector>

#include "game/ui/combat_record/menu.hpp"
#include "game/ui/draw/placement.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/front_end_records.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace ui::combat_record {

// The 16 x 16 grid at design (x, y), `size` design units wide: the editor
// form draws empty cells as a checkerboard with gaps, the preview form only
// the painted cells, whole.
void draw_emblem(const draw::ScreenPlacement& placement, std::vector<draw::DrawCommand>& out, const Emblem& grid,
                 float x, float y, float size, bool editor);
// The texts of one row of the Challenges tab and its bar's fraction.
struct ClassicRow {
  std::string title, status, goal, detail;
  double fraction = 0;
};
ClassicRow classic_row(const StatsStore& stats, const assets::ContentHandle& content, const CombatRecordEntry& entry);

// Paints "combat_record" and "combat_emblem" in the classic style; nothing for other menus.
void draw_combat_record(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                        const ClassEditor& class_editor, const OpenMenu& entry, const draw::ScreenPlacement& placement,
                        std::vector<draw::DrawCommand>& out);

}  // namespace ui::combat_record
