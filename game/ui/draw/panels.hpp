#pragma once
// The built-in panels some screens add over their menu: the private-match
// lobby's map preview, the custom camo designer and the reticle preview.
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/record_set.hpp"

namespace ui::draw {

// The camo designer's panel is laid out in a space 700 units wide fitted into
// the menu's right-hand area: x and widths are squeezed by 610/700, y and
// heights are kept; everything is aligned right and top.
float camo_panel_x(float x);
// The 3-D preview of a weapon spec with a camo slot (0 none) in the panel's fixed rectangle.
void camo_panel_preview_request(const ScreenPlacement& placement, std::vector<DrawCommand>& out, std::int32_t id,
                                std::string weapon, std::uint64_t camo_slot);
// A one-unit outline of a panel rectangle.
void camo_panel_outline(const ScreenPlacement& placement, std::vector<DrawCommand>& out, float x, float y, float w,
                        float h, const Colour& c);
// An image in a square of the panel, outlined in grey.
void camo_panel_image(const ScreenPlacement& placement, std::vector<DrawCommand>& out, std::string image, float x,
                      float y, float size);

// The outside games of a member's games mask besides the base game, by
// their short tags: "Grenmark Sorrel Ostvald" (empty without any).
std::string games_tags(std::uint8_t bits);

void menu_draw_panels(ConstMenuRecords state, const OpenMenu& entry, const ScreenPlacement& placement,
                      std::vector<DrawCommand>& commands);

}  // namespace ui::draw
