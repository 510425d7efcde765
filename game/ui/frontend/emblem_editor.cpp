// The new-style emblem editor page and the emblem grid drawing.
#include <algorithm>

#include "drelk/generic/menu.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/frontend/record_painter.hpp"
#include "game/ui/frontend/record_restyle.hpp"
#include "game/ui/frontend/widgets.hpp"

namespace ui::frontend {

// Paints 256 palette indices row by row as a 16 by 16 grid, so index 35 lands in row 2, column 3.
// The cell size comes from the width alone, so r has to be square for the cells to fill the
// border, which also uses r.h. Indices above 15 are read as palette entry 15.
void draw_emblem_grid(NextCanvas& c, const Emblem& grid, const NextRect& r, bool editable) {
  next_draw_solid(c, r, {0, 0, 0, 0.4f});
  const float cell = r.w / 16;
  const auto palette = combat_record::emblem_palette();
  for (int i = 0; i < 256; ++i) {
    const int row = i / 16, col = i % 16;
    const std::uint8_t v = grid[static_cast<std::size_t>(i)];
    const Colour& colour = palette[std::min<std::uint8_t>(v, 15)];
    if (editable) {
      // Half a pixel is left free on every side, so a one-pixel line of the dark backing separates
      // neighbours: at 640 wide a cell is 40 and its square 39.
      const NextRect sq{r.x + 0.5f + col * cell, r.y + 0.5f + row * cell, cell - 1, cell - 1};
      // Index 0 is an empty cell; the editor shows it as a checkerboard whatever palette entry 0
      // holds.
      if (v == 0)
        next_draw_solid(c, sq, (row + col) % 2 == 0 ? Colour{0.164706f, 0.184314f, 0.192157f, 1}
                                                    : Colour{0.12549f, 0.141176f, 0.14902f, 1});
      else if (colour[3] > 0)
        next_draw_solid(c, sq, colour);
    } else if (v != 0 && colour[3] > 0) {
      next_draw_solid(c, {r.x + col * cell, r.y + row * cell, cell, cell}, colour);
    }
  }
  const Colour edge{1, 1, 1, 0.2f};
  next_draw_solid(c, {r.x, r.y, r.w, 1.5f}, edge);
  next_draw_solid(c, {r.x, r.y + r.h - 1.5f, r.w, 1.5f}, edge);
  // The side strips fit between the top and bottom ones, because overlapping translucent strips
  // would brighten the corners.
  next_draw_solid(c, {r.x, r.y + 1.5f, 1.5f, r.h - 3}, edge);
  next_draw_solid(c, {r.x + r.w - 1.5f, r.y + 1.5f, 1.5f, r.h - 3}, edge);
}

namespace record {

void draw_emblem_view(NextCanvas& c, const ClassEditor& editor, const OpenMenu& entry) {
  next_draw_section_header(c, 826, 192, 640, "Paint your emblem", 7);
  draw_emblem_grid(c, editor.emblem, {826, 236, 640, 640}, true);
  next_draw_text(c, 1510, 192, {16, 0.2f, 1, true}, "Colours", kMuted, Align::Left);
  next_draw_solid(c, {1510, 280, 66, 66}, {42 / 255.0f, 47 / 255.0f, 49 / 255.0f, 1});
  next_draw_text(c, 1543, 300, {26, 0, 1, false}, "X", kMuted, Align::Centre);
  const auto palette = combat_record::emblem_palette();
  // Starts at 1 because slot 0 is the X tile drawn above. With four to a row and a step of 78,
  // colour 7 falls in column 3, row 1, at (1744, 358).
  for (int i = 1; i < 16; ++i)
    next_draw_solid(c, {1510 + (i % 4) * 78.0f, 280 + (i / 4) * 78.0f, 66, 66}, palette[static_cast<std::size_t>(i)]);
  const int sel = std::min<int>(editor.emblem_colour, 15);
  const float sx = 1510 + (sel % 4) * 78.0f, sy = 280 + (sel / 4) * 78.0f;
  for (const NextRect& b : {NextRect{sx - 4, sy - 4, 74, 3}, NextRect{sx - 4, sy + 67, 74, 3}, NextRect{sx - 4, sy - 1, 3, 68},
                            NextRect{sx + 67, sy - 1, 3, 68}})
    next_draw_solid(c, b, kText);
  next_draw_text(c, 1510, 604, {17, 0.02f, 0, false}, "X erases a cell.", kDim, Align::Left);
  if (const auto index = next_focused_index(c.core, entry); index && *index < entry.menu->items.size()) {
    const auto& item = entry.menu->items[*index];
    // Only these items get the accent frame; focus on another item draws nothing here.
    if (item.window.name.starts_with("pixel_") || item.action.find("combatColor") != std::string::npos) {
      const NextRect r = record_canvas_rect(item.window.rect);
      for (const NextRect& b : {NextRect{r.x - 2, r.y - 2, r.w + 4, 2.5f}, NextRect{r.x - 2, r.y + r.h - 0.5f, r.w + 4, 2.5f},
                                NextRect{r.x - 2, r.y + 0.5f, 2.5f, r.h - 1}, NextRect{r.x + r.w - 0.5f, r.y + 0.5f, 2.5f, r.h - 1}})
        next_draw_solid(c, b, kAccent);
    }
  }
  const auto& card = combat_record::calling_cards()[combat_record::selected_calling_card(c.stats)];
  next_draw_image(c, {1510, 700, 176, 176}, card.image, {0.62f, 0.62f, 0.62f, 1});
  // The second tile is 138 wide, so it takes 138 / 176 = 0.784091 of the image's width and keeps
  // the first tile's scale. Together they span the 314 that the ramp covers.
  next_draw_image_region(c, {1686, 700, 138, 176}, card.image, {0, 0, 0.784091f, 1}, {0.62f, 0.62f, 0.62f, 1});
  next_draw_ramp(c, {1510, 700, 314, 176}, kBackdrop, 0.8f, 0.2f, false);
  draw_emblem_grid(c, editor.emblem, {1530, 720, 96, 96}, false);
  next_draw_text(c, 1530, 830, {20, 0, 1, false}, combat_record::player_identity(c.stats), kText, Align::Left);
  next_draw_text(c, 1530, 856, {13, 0.16f, 1, true}, "Preview  \u00b7  save to apply", kDim, Align::Left);
}

}  // namespace record
}  // namespace ui::frontend
