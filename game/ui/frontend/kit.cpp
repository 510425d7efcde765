/*
 * Turns drawing calls given in units of a 1920x1080 canvas into draw commands in window pixels.
 * next_canvas works out one scale and the margins for a window, and the drawing functions map
 * positions through it, adding the canvas's shift (dx, dy) and, except for previews, multiplying
 * in its alpha. Commands are appended in the order of the calls, so a caller draws what lies
 * behind first. Text goes through next_font_for, which chooses a font by its size in pixels;
 * widths are then handed back in canvas units, so callers can lay out with them directly.
 */
#include "game/ui/frontend/kit.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/draw/draw_list.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/frontend/font.hpp"

namespace ui::frontend {
namespace {

float whole(float v) { return std::round(v); }

// The shift is in canvas units and is added before scaling. In a 1280x720 window the scale is 2/3,
// so x 96 lands at pixel 64 when there is no shift.
float map_x(const NextCanvas& c, float x) { return c.ox + (x + c.dx) * c.s; }
float map_y(const NextCanvas& c, float y) { return c.oy + (y + c.dy) * c.s; }

// Expects a position already in window pixels, unlike the public functions, so callers map first.
// Without uv the texture fields stay unset. For a rotated quad, callers pass the unrotated
// rectangle around the centre they want.
void push_quad(NextCanvas& c, std::string_view image, float x, float y, float w, float h, const Colour& colour,
               const std::optional<TexRect>& uv, float rotation) {
  draw::HudImage q;
  q.image = std::string(image);
  q.x = x;
  q.y = y;
  q.w = w;
  q.h = h;
  q.colour = {colour[0], colour[1], colour[2], colour[3] * c.alpha};
  if (uv) {
    q.has_tex = 1;
    q.s0 = uv->u0;
    q.t0 = uv->v0;
    q.s1 = uv->u1;
    q.t1 = uv->v1;
  }
  q.rotation = rotation;
  q.flag = true;
  c.list.emplace_back(std::move(q));
}

// Both corners mapped and made whole on their own, so neighbours share edges.
struct WholeRect {
  float x, y, w, h;
};
// Rounding the width by itself would break shared edges. At scale 2/3 a rect from 10 to 20 maps to
// 6.67 and 13.33, giving pixels 7 to 13, and a neighbour starting at 20 begins at 13 too; a width
// of 6.67 rounded to 7 would run one pixel into it.
WholeRect whole_rect(const NextCanvas& c, const NextRect& r) {
  const float x0 = whole(map_x(c, r.x)), y0 = whole(map_y(c, r.y));
  const float x1 = whole(map_x(c, r.x + r.w)), y1 = whole(map_y(c, r.y + r.h));
  return {x0, y0, x1 - x0, y1 - y0};
}

// Texture bounds of the 16 icons as left, top, right, bottom, listed row by row in a grid of four
// by four, so cell 5 is the second icon of the second row. The order is the cell number used by
// callers and must not change.
constexpr TexRect kMenuCells[16] = {
    {0.0752f, 0.0996f, 0.2256f, 0.2422f}, {0.2930f, 0.0840f, 0.4688f, 0.2500f}, {0.5186f, 0.1318f, 0.7314f, 0.2236f},
    {0.7744f, 0.0918f, 0.9434f, 0.2500f}, {0.0615f, 0.3125f, 0.2393f, 0.4893f}, {0.2949f, 0.3398f, 0.4717f, 0.4629f},
    {0.5615f, 0.3115f, 0.6846f, 0.4795f}, {0.7754f, 0.3193f, 0.9414f, 0.4785f}, {0.0645f, 0.5654f, 0.2373f, 0.6963f},
    {0.3018f, 0.5459f, 0.4658f, 0.7109f}, {0.5332f, 0.5742f, 0.7139f, 0.7012f}, {0.7803f, 0.5498f, 0.9385f, 0.7100f},
    {0.0557f, 0.7920f, 0.2422f, 0.9092f}, {0.2910f, 0.8018f, 0.4775f, 0.8984f}, {0.5342f, 0.7598f, 0.7109f, 0.9180f},
    {0.7676f, 0.7803f, 0.9502f, 0.9180f}};
constexpr TexRect kHudCells[16] = {
    {0.0830f, 0.0713f, 0.2119f, 0.2441f}, {0.3506f, 0.0703f, 0.4512f, 0.2441f}, {0.5791f, 0.0703f, 0.6777f, 0.2441f},
    {0.8281f, 0.0674f, 0.9238f, 0.2441f}, {0.0605f, 0.3125f, 0.2236f, 0.4434f}, {0.3086f, 0.3262f, 0.4521f, 0.4678f},
    {0.5137f, 0.3574f, 0.7344f, 0.4336f}, {0.7676f, 0.3135f, 0.9629f, 0.4502f}, {0.0596f, 0.5176f, 0.2207f, 0.7041f},
    {0.2969f, 0.5654f, 0.4668f, 0.6582f}, {0.5703f, 0.5342f, 0.6885f, 0.6807f}, {0.8174f, 0.5254f, 0.9131f, 0.6982f},
    {0.0723f, 0.7656f, 0.2119f, 0.9385f}, {0.3203f, 0.7637f, 0.4629f, 0.9385f}, {0.5518f, 0.7559f, 0.7002f, 0.9385f},
    {0.8115f, 0.7725f, 0.9199f, 0.9287f}};

}  // namespace

// Counts from the creation of the core on a steady clock, so a change of the system time doesn't
// make animations jump.
std::int64_t next_now_ms(const MenuCore& core) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - core.created).count();
}

// The smaller of the two scales fits the whole canvas into the window, and the rest is split into
// equal margins. A 1600x1200 window gets scale 0.8333 from its width and (1200 - 900) / 2 = 150
// pixels above and below. The canvas writes to the caller's list, which must outlive it.
NextCanvas next_canvas(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                       std::vector<DrawCommand>& list, float w, float h) {
  NextCanvas c{core, stats, content, list};
  const float sx = w / 1920.0f, sy = h / 1080.0f;
  c.s = std::isnan(sy) ? sx : std::min(sx, sy);
  c.ox = (w - 1920.0f * c.s) / 2.0f;
  c.oy = (h - 1080.0f * c.s) / 2.0f;
  c.win_w = w;
  c.win_h = h;
  c.time = static_cast<float>(next_now_ms(core)) / 1000.0f;
  return c;
}

// Undoes next_item_rect, with 2.25 = 1080 / 480. It doesn't look at the alignment fields, so the
// rect has to be one that counts x from the screen's middle and y from the top.
NextRect next_canvas_rect(const drelk::zone::generic::Rect& r) {
  return {r.x * 2.25f + 960, r.y * 2.25f, r.w * 2.25f, r.h * 2.25f};
}

// Turns a canvas rect into a menu item rect, so the item's hit area lies on the painted row. The
// factor is 1 / 2.25: x 96 becomes (96 - 960) / 2.25 = -384, and a width of 560 becomes about
// 248.9.
drelk::zone::generic::Rect next_item_rect(const NextRect& r) {
  constexpr float k = 0.44444445f;
  drelk::zone::generic::Rect out;
  out.x = (r.x - 960.0f) * k;
  out.y = r.y * k;
  out.w = r.w * k;
  out.h = r.h * k;
  out.horz_align = 2;
  out.vert_align = 1;
  return out;
}

// Keeps fractions of a pixel, unlike next_draw_solid, so small moving shapes such as discs glide
// instead of jumping from pixel to pixel.
void next_draw_image(NextCanvas& c, const NextRect& r, std::string_view image, const Colour& colour) {
  c.list.emplace_back(draw::Image{std::string(image), map_x(c, r.x), map_y(c, r.y), r.w * c.s, r.h * c.s,
                                  {colour[0], colour[1], colour[2], colour[3] * c.alpha}});
}

void next_draw_image_region(NextCanvas& c, const NextRect& r, std::string_view image, const TexRect& uv,
                            const Colour& colour) {
  push_quad(c, image, map_x(c, r.x), map_y(c, r.y), r.w * c.s, r.h * c.s, colour, uv, 0);
}

void next_draw_solid(NextCanvas& c, const NextRect& r, const Colour& colour) {
  // Written as "not greater than zero" so that NaN is turned away along with zero and negative
  // values.
  if (!(r.w > 0) || !(r.h > 0) || !(colour[3] > 0)) return;
  const WholeRect q = whole_rect(c, r);
  push_quad(c, "next:solid", q.x, q.y, q.w, q.h, colour, std::nullopt, 0);
}

// Draws a fade from opacity a to opacity b with a single quad. The larger value goes into the
// tint, and the texture is cut so that it starts at the share of the smaller one. For a = 0.22 and
// b = 0.05 the tint carries 0.22 and u starts at 0.05 / 0.22 = 0.227.
void next_draw_ramp(NextCanvas& c, const NextRect& r, const Colour& colour, float a, float b, bool vertical) {
  const float m = std::isnan(b) ? a : std::max(a, b);
  if (!(m > 0) || !(r.w > 0) || !(r.h > 0)) return;
  const WholeRect q = whole_rect(c, r);
  const TexRect uv{std::min(a, b) / m, 0, 1, 1};
  const Colour tint{colour[0], colour[1], colour[2], colour[3] * m};
  const float pi = std::numbers::pi_v<float>;
  if (!vertical) {
    // The texture grows stronger to the right, so a fade with its strong end on the left is turned
    // by half a circle.
    push_quad(c, "next:ramp", q.x, q.y, q.w, q.h, tint, uv, a > b ? pi : 0.0f);
  } else {
    // A quarter turn swaps width and height, so the quad is built with them exchanged around the
    // same centre. For a 100 by 20 area at the origin it is 20 by 100 at (40, -40), and after
    // turning it covers the area exactly.
    push_quad(c, "next:ramp", q.x + q.w / 2 - q.h / 2, q.y + q.h / 2 - q.w / 2, q.h, q.w, tint, uv,
              a <= b ? pi / 2 : -pi / 2);
  }
}

void next_draw_line(NextCanvas& c, float x0, float y0, float x1, float y1, float thickness, const Colour& colour) {
  const float X0 = map_x(c, x0), Y0 = map_y(c, y0), X1 = map_x(c, x1), Y1 = map_y(c, y1);
  const float dx = X1 - X0, dy = Y1 - Y0;
  // At least one pixel, so thin lines don't vanish in small windows.
  const float t = std::max(thickness * c.s, 1.0f);
  // Nearly level lines, and upright ones in the next branch, are drawn without rotation and with
  // whole-pixel thickness, which keeps them sharp. The tests use mapped pixel distances. A line of
  // no length falls in this branch and gets width 0.
  if (std::fabs(dy) < 0.01f) {
    push_quad(c, "next:solid", std::min(X0, X1), whole(Y0 - t / 2), std::fabs(dx), std::max(whole(t), 1.0f), colour,
              std::nullopt, 0);
  } else if (std::fabs(dx) < 0.01f) {
    push_quad(c, "next:solid", whole(X0 - t / 2), std::min(Y0, Y1), std::max(whole(t), 1.0f), std::fabs(dy), colour,
              std::nullopt, 0);
  } else {
    // A slanted line is a level quad of the same length, centred on the line's middle and turned
    // by its angle.
    const float l = std::sqrt(dx * dx + dy * dy);
    push_quad(c, "next:solid", (X0 + X1) / 2 - l / 2, (Y0 + Y1) / 2 - t / 2, l, t, colour, std::nullopt,
              std::atan2(dy, dx));
  }
}

void next_draw_rect_outline(NextCanvas& c, const NextRect& r, float t, const Colour& colour) {
  next_draw_solid(c, {r.x, r.y, r.w, t}, colour);
  next_draw_solid(c, {r.x, r.y + r.h - t, r.w, t}, colour);
  // The sides leave out the top and bottom strips, so a translucent colour isn't doubled in the
  // corners.
  next_draw_solid(c, {r.x, r.y + t, t, r.h - 2 * t}, colour);
  next_draw_solid(c, {r.x + r.w - t, r.y + t, t, r.h - 2 * t}, colour);
}

// Here a is the length of an arm and b its thickness. Each corner has a level and an upright arm,
// which share the b by b square at the tip.
void next_draw_corner_brackets(NextCanvas& c, const NextRect& r, float a, float b, const Colour& colour) {
  const float x = r.x, y = r.y, w = r.w, h = r.h;
  const NextRect parts[8] = {{x, y, a, b},
                             {x, y, b, a},
                             {x + w - a, y, a, b},
                             {x + w - b, y, b, a},
                             {x, y + h - b, a, b},
                             {x, y + h - a, b, a},
                             {x + w - a, y + h - b, a, b},
                             {x + w - b, y + h - a, b, a}};
  for (const NextRect& p : parts) next_draw_solid(c, p, colour);
}

// Caps keep the proportions of the source image, whose size is sw by sh, and only the middle
// stretches. With sh 50, a cap of 40 and a rect 100 high, k is 2 and the cap 80 wide. In a rect
// only 100 wide each cap is held to 50 and the middle becomes a quad of width 0, so the image
// always takes three quads.
void next_draw_three_slice(NextCanvas& c, const NextRect& r, std::string_view image, float sw, float sh, float cl,
                           float cr, const Colour& colour) {
  const float k = r.h / sh;
  const float L = std::min(cl * k, r.w / 2), R = std::min(cr * k, r.w / 2);
  // Puts the two bounds in rising order. Caps that together exceed the source width would
  // otherwise give a reversed middle range and mirror the picture.
  auto u = [](float a, float b) { return std::pair{std::min(a, b), std::max(a, b)}; };
  const auto [l0, l1] = u(0, cl / sw);
  const auto [m0, m1] = u(cl / sw, (sw - cr) / sw);
  const auto [r0, r1] = u((sw - cr) / sw, 1);
  next_draw_image_region(c, {r.x, r.y, L, r.h}, image, {l0, 0, l1, 1}, colour);
  next_draw_image_region(c, {r.x + L, r.y, std::max(r.w - L - R, 0.0f), r.h}, image, {m0, 0, m1, 1}, colour);
  next_draw_image_region(c, {r.x + r.w - R, r.y, R, r.h}, image, {r0, 0, r1, 1}, colour);
}

void next_draw_nine_slice(NextCanvas& c, const NextRect& r, std::string_view image, float sw, float sh, float corner,
                          float f, const Colour& colour) {
  // The corner is given in source pixels and f scales it to canvas units. It never exceeds half of
  // either side, so opposite corners can't overlap in a small rect.
  const float k = std::min({corner * f, r.w / 2, r.h / 2});
  const float cols[4] = {r.x, r.x + k, r.x + r.w - k, r.x + r.w};
  const float rows[4] = {r.y, r.y + k, r.y + r.h - k, r.y + r.h};
  const float us[4] = {0, corner / sw, 1 - corner / sw, 1};
  const float vs[4] = {0, corner / sh, 1 - corner / sh, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const float w = cols[i + 1] - cols[i], h = rows[j + 1] - rows[j];
      // When the corners use up a whole side, the middle row or column has no size and is left
      // out.
      if (!(w > 0) || !(h > 0)) continue;
      const TexRect uv{std::min(us[i], us[i + 1]), std::min(vs[j], vs[j + 1]), std::max(us[i], us[i + 1]),
                       std::max(vs[j], vs[j + 1])};
      push_quad(c, image, map_x(c, cols[i]), map_y(c, rows[j]), w * c.s, h * c.s, colour, uv, 0);
    }
}

void next_draw_disc(NextCanvas& c, float cx, float cy, float radius, const Colour& colour) {
  next_draw_image(c, {cx - radius, cy - radius, 2 * radius, 2 * radius}, "next:disc", colour);
}

void next_draw_glow(NextCanvas& c, const NextRect& r, const Colour& colour) {
  next_draw_image(c, r, "next:glow", colour);
}

// The arrow is two lines meeting at a tip, z across and z / 2 deep, centred on (cx, cy). As y
// grows downwards, 1 points down, 2 left and 3 up; any other value points right.
void next_draw_arrow(NextCanvas& c, float cx, float cy, float z, std::uint8_t direction, float t,
                     const Colour& colour) {
  const float q = z / 4, p = z / 2;
  switch (direction) {
    case 1:
      next_draw_line(c, cx + p, cy - q, cx, cy + q, t, colour);
      next_draw_line(c, cx, cy + q, cx - p, cy - q, t, colour);
      break;
    case 2:
      next_draw_line(c, cx + q, cy - p, cx - q, cy, t, colour);
      next_draw_line(c, cx - q, cy, cx + q, cy + p, t, colour);
      break;
    case 3:
      next_draw_line(c, cx - p, cy + q, cx, cy - q, t, colour);
      next_draw_line(c, cx, cy - q, cx + p, cy + q, t, colour);
      break;
    default:
      next_draw_line(c, cx - q, cy - p, cx + q, cy, t, colour);
      next_draw_line(c, cx + q, cy, cx - q, cy + p, t, colour);
      break;
  }
}

void next_draw_menu_icon(NextCanvas& c, float cx, float cy, float z, const Colour& colour) {
  // The width and height of cell 8 in the atlas, so they must follow that table entry. The height
  // is the limit below: for z = 20 the icon comes out 24 high and about 31.7 wide.
  const float cw = 0.1728f, ch = 0.1309f;
  const float k = std::min(1.45f * 1.2f * z / cw, 1.2f * z / ch);
  const float w = cw * k, h = ch * k;
  next_draw_image_region(c, {cx - w / 2, cy - h / 2, w, h}, "next:icons_menu", next_atlas_cell("next:icons_menu", 8),
                         colour);
}

// Adds a request for a preview in a whole-pixel rectangle, with the icon handed over as its
// fallback. The id becomes the slot. Unlike the other drawing calls, it doesn't apply the canvas's
// alpha.
void next_draw_preview(NextCanvas& c, const NextRect& r, std::uint32_t id, std::string_view spec, std::uint64_t camo,
                       std::string_view icon) {
  const WholeRect q = whole_rect(c, r);
  draw::Preview p;
  p.spec = std::string(spec);
  p.fallback = std::string(icon);
  p.x = q.x;
  p.y = q.y;
  p.w = q.w;
  p.h = q.h;
  p.camo = camo;
  p.slot = static_cast<std::int32_t>(id);
  c.list.emplace_back(std::move(p));
}

TexRect next_atlas_cell(std::string_view atlas, std::uint32_t cell) {
  // Any atlas name other than "next:icons_hud" gets the menu table, and cell numbers wrap at 16,
  // so 21 reads cell 5 and no number can run past the array.
  return (atlas == "next:icons_hud" ? kHudCells : kMenuCells)[cell % 16];
}

void next_draw_atlas_icon(NextCanvas& c, std::string_view atlas, std::uint32_t cell, float cx, float cy, float box_w,
                          float box_h, const Colour& colour) {
  const TexRect uv = next_atlas_cell(atlas, cell);
  const float cw = uv.u1 - uv.u0, ch = uv.v1 - uv.v0;
  // Takes the smaller of the two fits, so the icon fills one side of the box and keeps its shape.
  // Menu cell 5 in a 40 by 40 box becomes 40 wide and about 27.9 high. The shape is right for a
  // square atlas, as the cell's size is in texture fractions.
  const float k = std::min(box_w / cw, box_h / ch);
  const float w = cw * k, h = ch * k;
  next_draw_image_region(c, {cx - w / 2, cy - h / 2, w, h}, atlas, uv, colour);
}

// ---- text ----

std::optional<NextFont> next_font_for(const MenuCore& core, const assets::ContentHandle& ui_content,
                                      const NextTextStyle& style, float s) {
  const auto& fonts = ui_content->fonts;
  if (fonts.empty()) return std::nullopt;
  // The choice depends on pixels and not on the style's size alone. Among the bitmap fonts, size
  // 16 takes the normal font at scale 1 but the big one at scale 2.
  const float px = style.size * s;
  // The variable font's atlas when one is ready (or stands in), checked against this content's list.
  if (const auto atlas = next_font_lookup(core, font_weight_of(style.weight), px))
    if (atlas->index < fonts.size() && fonts[atlas->index].name.starts_with("next:font_"))
      return NextFont{atlas->index, atlas->draw_scale, atlas->ascent * atlas->draw_scale};
  // The bitmap fonts of the menus, by pixel size.
  const std::string_view name = px <= 12   ? "fonts/smallFont"
                                : px <= 20 ? "fonts/normalFont"
                                : px <= 34 ? "fonts/bigFont"
                                           : "fonts/extraBigFont";
  // If no font has the wanted name, the first of the list stands in; the list is known not to be
  // empty here.
  std::uint64_t index = 0;
  for (std::uint64_t i = 0; i < fonts.size(); ++i)
    if (base::iequals(fonts[i].name, name)) {
      index = i;
      break;
    }
  const float height = static_cast<float>(fonts[index].pixel_height);
  // The scale brings the bitmap font to the wanted pixel size, so a font 48 high drawn at 24 gets
  // 0.5. A font without a height gets scale 0 instead of a division by zero. The ascent is an
  // estimate of 0.7 of the size.
  return NextFont{index, height > 0 ? px / height : 0.0f, 0.7f * px};
}

namespace {
std::string styled(const NextTextStyle& style, std::string_view text) {
  return style.upper ? base::utf8_upper(text) : std::string(text);
}
// Takes text already passed through styled, since capitals differ in width. Letter spacing lies
// between letters only: five letters of size 20 with tracking 0.2 gain 4 * 4 = 16 units.
float measure_styled(const NextCanvas& c, const NextTextStyle& style, const std::string& text) {
  const auto font = next_font_for(c.core, c.content, style, c.s);
  // The result is divided by the scale below, so a window with no size gives width 0 here.
  if (!font || !(c.s > 0)) return 0;
  const float w = draw::text_measure_utf8(c.content->fonts[font->index], text, font->scale);
  const std::size_t n = base::decode_utf8(text).size();
  return w / c.s + style.tracking * style.size * static_cast<float>(n > 0 ? n - 1 : 0);
}
}  // namespace

float next_text_size(const NextCanvas& c, const NextTextStyle& style, std::string_view text) {
  return measure_styled(c, style, styled(style, text));
}

std::string next_fit_text(const NextCanvas& c, const NextTextStyle& style, std::string_view text, float max_width) {
  // Each shortened candidate is measured in the final style, so the capitals and the ellipsis
  // count towards the limit.
  return base::fit_with_ellipsis(text, [&](std::string_view t) { return next_text_size(c, style, t) <= max_width; });
}

// Here y is the top of the line and not the baseline, and x is the left, middle or right of the
// text by align. The width is returned in canvas units for placing what follows; without a font it
// is 0 and nothing is drawn.
float next_draw_text(NextCanvas& c, float x, float y, const NextTextStyle& style, std::string_view text_in,
                     const Colour& colour, Align align) {
  const std::string text = styled(style, text_in);
  const float width = measure_styled(c, style, text);
  if (align == Align::Right) x -= width;
  else if (align == Align::Centre) x -= width / 2;
  const auto font = next_font_for(c.core, c.content, style, c.s);
  if (!font) return width;
  const float px = style.size * c.s;
  float X = (x + c.dx) * c.s + c.ox;
  // Centres the ascent within the line's height. At scale 1, size 20 with ascent 14 puts the
  // baseline 17 below y.
  const float Y = whole((px + font->ascent) / 2 + (y + c.dy) * c.s + c.oy);
  const Colour tint{colour[0], colour[1], colour[2], colour[3] * c.alpha};
  // Text without letter spacing goes out as one command; the rest of the function handles spaced
  // text.
  if (std::fabs(style.tracking) < 0.001f) {
    c.list.emplace_back(draw::Text{text, font->index, tint, whole(X), Y, font->scale, 0});
    return width;
  }
  // Drawn letter by letter below: the whole text is recorded here.
  c.list.emplace_back(draw::TextBox{text, whole(X), Y - 0.8f * px, width * c.s, px});
  const auto& f = c.content->fonts[font->index];
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t cp = base::decode_utf8_at(text, i);
    if (i == start) ++i;  // never stand still on a bad byte
    const std::string one = text.substr(start, i - start);
    // A space draws nothing but still moves X on below.
    if (cp != U' ') c.list.emplace_back(draw::Text{one, font->index, tint, whole(X), Y, font->scale, 0, true});
    // X keeps its fraction and only the drawn position is rounded, so rounding errors don't add up
    // along the text.
    X += draw::text_measure_utf8(f, one, font->scale) + c.s * style.size * style.tracking;
  }
  return width;
}

// Fills each line with as many words as fit and returns the height used. Only spaces separate
// words, and a word wider than max_width stands on a line of its own and sticks out. Empty text
// still counts as one line. Two lines of size 19 with factor 1.3 return 49.4.
float next_draw_wrapped_text(NextCanvas& c, float x, float y, float max_width, const NextTextStyle& style,
                             std::string_view text, const Colour& colour, float factor) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  bool first = true;
  for (;;) {
    const std::size_t blank = text.find(' ', start);
    const std::string_view word = text.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
    // The first word has no line to join yet, and calling back() on the empty vector would be
    // undefined.
    if (first) {
      lines.emplace_back(word);
      first = false;
    } else {
      std::string candidate = lines.back() + " " + std::string(word);
      if (next_text_size(c, style, candidate) <= max_width) lines.back() = std::move(candidate);
      else lines.emplace_back(word);
    }
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i)
    next_draw_text(c, x, y + static_cast<float>(i) * factor * style.size, style, lines[i], colour, Align::Left);
  return factor * style.size * static_cast<float>(lines.size());
}

// ---- button prompts ----

namespace {
// A glyph name and its width for each of the two pad families, and the key shown when no pad is in
// use. The widths belong to a height of 34 units, at which the glyphs are drawn.
struct PromptRow {
  const char* xbox;
  float xbox_w;
  const char* ps;
  float ps_w;
  const char* key;
};
// The row number is the kind in a Prompt, so 0 confirms with Enter and 1 goes back with Esc; new
// rows can't be put in between without changing the callers.
constexpr PromptRow kPrompts[10] = {
    {"xbox_a", 34, "playstation_cross", 34.53125f, "Enter"},
    {"xbox_b", 33.734375f, "playstation_circle", 34.265625f, "Esc"},
    {"xbox_x", 33.734375f, "playstation_square", 34.265625f, "F"},
    {"xbox_y", 34, "playstation_triangle", 34.265625f, "R"},
    {"xbox_lb", 65.078125f, "playstation_l1", 61.359375f, "Q"},
    {"xbox_rb", 65.34375f, "playstation_r1", 61.625f, "E"},
    {"xbox_lt", 24.96875f, "playstation_l2", 20.1875f, "Z"},
    {"xbox_rt", 24.703125f, "playstation_r2", 20.1875f, "C"},
    {"xbox_menu", 33.46875f, "playstation_options", 26.828125f, "Tab"},
    {"xbox_view", 34, "playstation_create", 55.25f, "Space"}};
constexpr NextTextStyle kKeyCap{17, 0.04f, 1, true};
constexpr NextTextStyle kPromptLabel{20, 0.01f, 1, false};
constexpr Colour kKeyFill{0, 0, 0, 0.35f};
constexpr Colour kKeyEdge{1, 1, 1, 0.42f};

// A hidden cursor is taken as the sign that a pad is being used, so prompts switch between glyphs
// and keys along with it.
bool pad_in_use(const NextCanvas& c) { return c.core.cursor_hidden; }
// A kind above 9 falls back to row 0, so the table can't be read past its end.
const PromptRow& glyph_row(std::uint8_t kind) { return kPrompts[kind >= 1 && kind <= 9 ? kind : 0]; }
const PromptRow& key_row(std::uint8_t kind) { return kPrompts[kind <= 9 ? kind : 0]; }
float glyph_width(const NextCanvas& c, std::uint8_t kind) {
  return c.core.pad_playstation ? glyph_row(kind).ps_w : glyph_row(kind).xbox_w;
}
}  // namespace

float next_prompt_width(const NextCanvas& c, const Prompt& prompt) {
  const float cap = pad_in_use(c) ? glyph_width(c, prompt.kind) : next_text_size(c, kKeyCap, key_row(prompt.kind).key) + 20;
  // Glyphs and keys narrower than 34 still reserve 34, followed by a gap of 10 and the label.
  return std::max(cap, 34.0f) + 10 + next_text_size(c, kPromptLabel, prompt.label);
}

// The row ends at right_x and is drawn from left to right, so the widths of all prompts have to be
// known before the first one can be placed.
void next_draw_button_prompt(NextCanvas& c, float right_x, float cy, std::span<const Prompt> prompts) {
  std::vector<float> widths;
  float total = 0;
  for (const Prompt& p : prompts) {
    widths.push_back(next_prompt_width(c, p));
    total += widths.back();
  }
  // Gaps of 36 lie only between prompts. The check for an empty list matters because size() - 1 on
  // an unsigned zero would wrap to a huge number.
  float x = right_x - (total + 36.0f * static_cast<float>(prompts.empty() ? 0 : prompts.size() - 1));
  for (std::size_t i = 0; i < prompts.size(); ++i) {
    const Prompt& p = prompts[i];
    float b = 0;
    if (pad_in_use(c)) {
      const PromptRow& row = glyph_row(p.kind);
      b = glyph_width(c, p.kind);
      next_draw_image(c, {x, cy - 17, b, 34},
                      std::string("next:buttons2/") + (c.core.pad_playstation ? row.ps : row.xbox), kWhite);
    } else {
      const char* key = key_row(p.kind).key;
      b = std::max(next_text_size(c, kKeyCap, key) + 20.400002f, 34.0f);
      next_draw_solid(c, {x, cy - 17, b, 34}, kKeyFill);
      next_draw_solid(c, {x, cy - 17, b, 1.5f}, kKeyEdge);
      next_draw_solid(c, {x, cy + 15.5f, b, 1.5f}, kKeyEdge);
      // The side edges are 31 high, the 34 of the key minus the top and bottom edges of 1.5, so
      // the translucent corners aren't painted twice.
      next_draw_solid(c, {x, cy - 15.5f, 1.5f, 31}, kKeyEdge);
      next_draw_solid(c, {x + b - 1.5f, cy - 15.5f, 1.5f, 31}, kKeyEdge);
      next_draw_text(c, x + b / 2, cy - 8.5f, kKeyCap, key, kText, Align::Centre);
    }
    const float l = next_draw_text(c, x + b + 10, cy - 10, kPromptLabel, p.label, kText, Align::Left);
    // Moves on by the larger of the measured and the drawn width. A key is drawn 0.4 wider than
    // next_prompt_width counts it, so a key text 40 wide takes 60.4 instead of 60 and the gap
    // after it stays full.
    x += std::max(widths[i], b + 10 + l) + 36;
  }
}

}  // namespace ui::frontend
