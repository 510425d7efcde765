#pragma once
// The colour picker of the camo editor: the menu "next_camo_color" (a grid
// of shade and light cells, a hue strip, Done and Back, every item only
// sending the picker's commands) and its painter, which shows the colour
// the settings hold now.
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace ui::frontend {

// The colour being picked as the settings hold it: hue wrapped into
// [0, 360), shade and light as fractions clamped to [0, 1].
struct PickState {
  std::uint64_t row = 0;
  float h = 0, s = 0, v = 0;
  std::uint8_t r = 0, g = 0, b = 0;
};
PickState ccamo_pick_state(const MenuCore& core);

Menu build_color_picker_items();
void draw_next_color_picker(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                            const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list);

// "#RRGGBB" of the bytes, upper-case.
std::string pick_hex(const PickState& p);
// The grid column, row and hue-strip cell the markers sit on.
struct PickMarkers {
  std::int64_t column = 0, row = 0, hue_cell = 0;
};
PickMarkers pick_markers(const PickState& p);

}  // namespace ui::frontend
