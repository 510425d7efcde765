#pragma once
// The match HUD's drawing primitives: solid rectangles, frames, images and
// texts pushed as draw commands in a view's pixels from positions on the
// 640x480 virtual screen, plus the small readers the panels take their
// settings from (tunable colours, a player statistic by name, a local
// player's entry in a shared four-slot table).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/hud/tunables.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace ui::hud {

using Colour = draw::Colour;

// The view: width and height in pixels (each at least 1), scale = height /
// 480 and the offset that centres the 640-unit-wide area.
using ScreenMap = draw::ScreenPlacement;
ScreenMap screen_map(float width, float height);

// A rectangle in virtual units with its horizontal and vertical alignment codes.
struct UiRect {
  float x = 0, y = 0, w = 0, h = 0;
  std::uint8_t horz = 0, vert = 0;
};
draw::PlacedRect ui_rect_to_screen(const ScreenMap& map, const UiRect& rect);
// What one virtual unit is in pixels along each axis for an alignment code.
float horizontal_size_factor(const ScreenMap& map, std::uint8_t code);
float vertical_size_factor(const ScreenMap& map, std::uint8_t code);

// Part of an image as fractions of it: left, top, right, bottom.
struct SubRect {
  float left = 0, top = 0, right = 1, bottom = 1;
};

// One view's HUD drawing: the commands are appended in drawing order.
// It reads the menus' settings (the score limit, the team icons, the lent
// fonts, the show-scores flag), the stats (rank and experience) and the content.
struct HudPainter {
  std::vector<draw::DrawCommand>& items;
  const MenuCore& core;
  const StatsStore& stats;
  const assets::ContentHandle& content;
  ScreenMap map;
};

void hud_draw_fill(HudPainter& p, const UiRect& rect, const Colour& colour);
void hud_draw_frame(HudPainter& p, const UiRect& rect, const Colour& fill, float thickness, const Colour& outline);
void hud_draw_image(HudPainter& p, std::string_view name, const UiRect& rect, const Colour& colour,
                    std::optional<SubRect> sub, float rotation, bool flag);
// Returns the text's width in virtual units of the horizontal code, also when
// the colour is invisible; 0 without a font.
float hud_draw_text(HudPainter& p, std::string_view text, float x, float y, std::uint8_t horz, std::uint8_t vert,
                    float size, std::uint32_t font, const Colour& colour, float anchor, bool shadow);
// A text centred vertically on y; 0 and nothing drawn when empty or invisible.
float hud_draw_label(HudPainter& p, std::string_view text, float x, float y, std::uint8_t horz, std::uint8_t vert,
                     float size, std::uint8_t weight, const Colour& colour, float anchor, bool shadow);
// One notice line centred under the middle of the view.
float hud_draw_notice(HudPainter& p, std::string_view text);

// A tuned colour: its three keys read.
using Rgb = std::array<float, 3>;
Rgb hud_colour(const tunable::Colour3& c);

// A signed decimal as the statistics table writes it: optional sign, digits;
// empty reads as 0. None for anything else or an overflow.
std::optional<std::int32_t> parse_stat_index(std::string_view text);

// One local player's entry of a shared four-slot table (sentry gun, care package).
struct SlotEntry {
  std::string prompt;
  std::uint32_t flags = 0;
  float progress = 0;
  friend bool operator==(const SlotEntry&, const SlotEntry&) = default;
};

}  // namespace ui::hud
