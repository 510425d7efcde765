#pragma once
// The front end's drawing kit: a 1920x1080 design canvas shown as large as
// fits and centred in the window, and stateless operations that turn canvas
// rectangles into draw commands in window pixels (shapes, images, panels,
// text in styles, button prompts). Every operation reads the canvas and
// appends; nothing is kept between calls.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace ui::frontend {

using draw::Colour;
using draw::DrawCommand;

struct NextRect {
  float x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const NextRect&, const NextRect&) = default;
};
struct TexRect {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// It reads the menus' core (the lent fonts, the pad in use, the clock), the
// stats and the content; a painter that reads other records takes them itself.
struct NextCanvas {
  const MenuCore& core;
  const StatsStore& stats;
  const assets::ContentHandle& content;
  std::vector<DrawCommand>& list;
  float dx = 0, dy = 0;  // translation, canvas units
  float ox = 0, oy = 0;  // offset, window pixels
  float win_x = 0, win_y = 0, win_w = 0, win_h = 0;
  float s = 1;      // window pixels per canvas unit
  float alpha = 1;  // multiplies every colour's alpha
  float time = 0;   // seconds since the UI state was made
};

// The canvas for a window of w x h logical pixels: as large as fits, centred.
NextCanvas next_canvas(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                       std::vector<DrawCommand>& list, float w, float h);
// Whole milliseconds since the UI state was made.
std::int64_t next_now_ms(const MenuCore& core);

// A canvas rectangle as a menu item rectangle (640x480 space, centred horizontally, from the top).
drelk::zone::generic::Rect next_item_rect(const NextRect& r);
// A menu item rectangle back on the canvas: (x * 2.25 + 960, y * 2.25, w * 2.25, h * 2.25).
NextRect next_canvas_rect(const drelk::zone::generic::Rect& r);

// The front end's colours.
inline constexpr Colour kText{0.9255f, 0.9176f, 0.8863f, 1};
inline constexpr Colour kMuted{0.6627f, 0.6667f, 0.6235f, 1};
inline constexpr Colour kDim{0.4275f, 0.4392f, 0.4118f, 1};
inline constexpr Colour kAccent{0.451f, 0.851f, 0.349f, 1};
inline constexpr Colour kRule{1, 1, 1, 0.1f};
inline constexpr Colour kPanelFill{0.0902f, 0.1098f, 0.1137f, 0.88f};
inline constexpr Colour kShade{0.0196f, 0.0235f, 0.0275f, 1};
inline constexpr Colour kWhite{1, 1, 1, 1};
inline constexpr Colour kAmber{0.94902f, 0.788235f, 0.298039f, 1};
inline constexpr Colour kRed{1, 0.352941f, 0.278431f, 1};
inline constexpr Colour kInk{0.0431373f, 0.0509804f, 0.0392157f, 1};  // text on amber
inline constexpr Colour kFrameFill{0.0196078f, 0.027451f, 0.0235294f, 1};
inline constexpr Colour kGridLine{0.623529f, 0.827451f, 0.415686f, 0.022f};

// The painter context of the panel kit is the canvas.
using NextPainter = NextCanvas;

// Shapes and images.
void next_draw_image(NextCanvas& c, const NextRect& r, std::string_view image, const Colour& colour);
void next_draw_image_region(NextCanvas& c, const NextRect& r, std::string_view image, const TexRect& uv,
                            const Colour& colour);
void next_draw_solid(NextCanvas& c, const NextRect& r, const Colour& colour);
void next_draw_ramp(NextCanvas& c, const NextRect& r, const Colour& colour, float a_start, float a_end, bool vertical);
void next_draw_line(NextCanvas& c, float x0, float y0, float x1, float y1, float thickness, const Colour& colour);
void next_draw_rect_outline(NextCanvas& c, const NextRect& r, float thickness, const Colour& colour);
void next_draw_corner_brackets(NextCanvas& c, const NextRect& r, float arm, float thickness, const Colour& colour);
void next_draw_three_slice(NextCanvas& c, const NextRect& r, std::string_view image, float sw, float sh, float cap_l,
                           float cap_r, const Colour& colour);
void next_draw_nine_slice(NextCanvas& c, const NextRect& r, std::string_view image, float sw, float sh, float corner,
                          float corner_scale, const Colour& colour);
void next_draw_disc(NextCanvas& c, float cx, float cy, float radius, const Colour& colour);
void next_draw_glow(NextCanvas& c, const NextRect& r, const Colour& colour);
void next_draw_arrow(NextCanvas& c, float cx, float cy, float size, std::uint8_t direction, float thickness,
                     const Colour& colour);
void next_draw_menu_icon(NextCanvas& c, float cx, float cy, float size, const Colour& colour);
void next_draw_preview(NextCanvas& c, const NextRect& r, std::uint32_t id, std::string_view spec, std::uint64_t camo,
                       std::string_view icon);

// The cell of an icon atlas ("next:icons_menu" or "next:icons_hud"), taken modulo 16.
TexRect next_atlas_cell(std::string_view atlas, std::uint32_t cell);
// A cell fitted into a box (keeping its aspect) centred on a point.
void next_draw_atlas_icon(NextCanvas& c, std::string_view atlas, std::uint32_t cell, float cx, float cy, float box_w,
                          float box_h, const Colour& colour);

// Text.
struct NextTextStyle {
  float size = 16, tracking = 0;
  std::uint8_t weight = 0;
  bool upper = false;
};
enum class Align : std::uint8_t { Left = 0, Centre = 1, Right = 2 };

// The font a style uses at a canvas scale: its index in the UI font list, the
// glyph scale and the ascent in window pixels. None when the list is empty.
struct NextFont {
  std::uint64_t index = 0;
  float scale = 1, ascent = 0;
};
std::optional<NextFont> next_font_for(const MenuCore& core, const assets::ContentHandle& ui_content,
                                      const NextTextStyle& style, float s);

float next_text_size(const NextCanvas& c, const NextTextStyle& style, std::string_view text);
// `text` as it fits in `max_width` canvas units in `style`: whole, or cut
// (at a character) and ended with "...".
std::string next_fit_text(const NextCanvas& c, const NextTextStyle& style, std::string_view text, float max_width);
float next_draw_text(NextCanvas& c, float x, float y, const NextTextStyle& style, std::string_view text,
                     const Colour& colour, Align align);
float next_draw_wrapped_text(NextCanvas& c, float x, float y, float max_width, const NextTextStyle& style,
                             std::string_view text, const Colour& colour, float line_factor);

// Button prompts: a control kind 0..9 (0 confirm, 1 back) and its label.
struct Prompt {
  std::uint8_t kind = 0;
  std::string label;
};
float next_prompt_width(const NextCanvas& c, const Prompt& prompt);
void next_draw_button_prompt(NextCanvas& c, float right_x, float centre_y, std::span<const Prompt> prompts);

}  // namespace ui::frontend
