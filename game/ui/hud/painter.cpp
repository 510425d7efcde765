/*
 * Turns rectangles and texts given in virtual units into pixel-space draw commands and appends
 * them to the painter's list, where call order is drawing order within a layer. Placement goes
 * through ui_rect_to_screen, while sizes of text use the two size factors, which have to agree
 * with it on the alignment codes. Fills, frames and labels snap to whole pixels; images and plain
 * texts keep their fractions. Text widths are measured in pixels and divided back into virtual
 * units, so callers can lay out further items from them.
 */
#include "game/ui/hud/painter.hpp"

#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/font.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "base/number.hpp"
#include "game/tune/store.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/hud/tunables.hpp"
#include "game/ui/stats.hpp"

namespace ui::hud {
namespace {

// Nearest whole number, halves away from zero.
float rnd(float v) { return std::round(v); }

// The draw list's two layers in a match: the HUD's backdrops (the images
// pushed with the flag cleared: the low-health overlay, the minimap's
// background, the end screen's darkening) lie under everything; the rest of
// the HUD, its texts with it, lies in the upper layer in push order, so a
// later panel covers an earlier one. Both lie over the scope overlays.
constexpr std::uint8_t kBackdropLayer = 0;
constexpr std::uint8_t kHudLayer = 1;

// A solid rectangle is the image "white" tinted with the colour. Takes final pixels and checks
// nothing: callers have already rounded, enforced a minimum size and skipped invisible colours.
void push_white(HudPainter& p, float x, float y, float w, float h, const Colour& colour) {
  draw::HudImage im;
  im.image = "white";
  im.x = x;
  im.y = y;
  im.w = w;
  im.h = h;
  im.colour = colour;
  im.layer = kHudLayer;
  p.items.push_back(std::move(im));
}

// Falls back to the first font when the name is absent, so the result is a valid index only for a
// list that is not empty. hud_draw_label checks that before calling.
std::uint64_t font_named(const UiContent& content, std::string_view name) {
  for (std::size_t i = 0; i < content.fonts.size(); ++i)
    if (content.fonts[i].name == name) return i;
  return 0;
}

}  // namespace

// The lower bound keeps the size factors above zero, and text widths are divided by them.
ScreenMap screen_map(float width, float height) {
  return draw::screen_placement(std::max(width, 1.0f), std::max(height, 1.0f));
}

draw::PlacedRect ui_rect_to_screen(const ScreenMap& map, const UiRect& r) {
  return draw::ui_place_rect(map, r.x, r.y, r.w, r.h, r.horz, r.vert);
}

// Codes 4 and 6 stretch with the view, 5 means plain pixels, and the others use the uniform scale.
// In a view 1000 wide, code 4 gives 1000 / 640 = 1.5625.
float horizontal_size_factor(const ScreenMap& map, std::uint8_t code) {
  if (code == 4 || code == 6) return map.width / 640.0f;
  if (code == 5) return 1.0f;
  return map.scale;
}
// Differs from the horizontal factor for codes 4 and 6 unless the view is 4:3: at 1000 x 500 it is
// 500 / 480, about 1.04, against 1.5625 across.
float vertical_size_factor(const ScreenMap& map, std::uint8_t code) {
  if (code == 4 || code == 6) return map.height / 480.0f;
  if (code == 5) return 1.0f;
  return map.scale;
}

void hud_draw_fill(HudPainter& p, const UiRect& rect, const Colour& colour) {
  // Written as a negation so that a NaN alpha is skipped too.
  if (!(colour[3] > 0)) return;
  const draw::PlacedRect r = ui_rect_to_screen(p.map, rect);
  // The size is rounded first, to at least one pixel so thin lines never vanish, and then centred
  // on the exact rectangle. At scale 1.5 a unit square at 1 covers 1.5 to 3: W = 2, x = 1.5 - 0.25
  // = 1.25, drawn at 1.
  const float W = std::max(rnd(r.w), 1.0f), H = std::max(rnd(r.h), 1.0f);
  push_white(p, rnd(r.x + (r.w - W) / 2), rnd(r.y + (r.h - H) / 2), W, H, colour);
}

void hud_draw_frame(HudPainter& p, const UiRect& rect, const Colour& fill, float thickness, const Colour& outline) {
  const draw::PlacedRect r = ui_rect_to_screen(p.map, rect);
  const float x0 = rnd(r.x), y0 = rnd(r.y);
  // Rounds the far edges instead of the size, so frames that share an edge meet on the same pixel.
  const float x1 = std::max(rnd(r.x + r.w), x0 + 1), y1 = std::max(rnd(r.y + r.h), y0 + 1);
  const float W = x1 - x0, H = y1 - y0;
  float t = 0;
  if (thickness > 0) {
    // Measured with code 1 on both axes, so the border follows the uniform scale even when the
    // rectangle itself is stretched or given in pixels.
    const float px = ui_rect_to_screen(p.map, UiRect{0, 0, thickness, thickness, 1, 1}).h;
    // At most half of the shorter side, so opposite strips cannot overlap: 10 x 4 pixels allow 2.
    // The bound is kept at 1 or more because std::clamp requires its upper limit not to be below
    // the lower one.
    const float hi = std::max(std::floor(std::min(W / 2, H / 2)), 1.0f);
    t = std::clamp(rnd(px), 1.0f, hi);
  }
  // The fill stops at the border instead of running under it, so a translucent outline is not
  // blended with it. An invisible outline still leaves its strip empty.
  if (W - 2 * t > 0 && H - 2 * t > 0 && fill[3] > 0) push_white(p, x0 + t, y0 + t, W - 2 * t, H - 2 * t, fill);
  if (t > 0 && outline[3] > 0) {
    // A frame one pixel high or wide would have its opposite strips on the
    // same pixels; one strip then covers them, so no pixel is drawn twice.
    push_white(p, x0, y0, W, t, outline);
    if (H > t) push_white(p, x0, y1 - t, W, t, outline);
    // The side strips run only between the top and bottom ones, which already cover the corners.
    if (H - 2 * t > 0) {
      push_white(p, x0, y0 + t, t, H - 2 * t, outline);
      if (W > t) push_white(p, x1 - t, y0 + t, t, H - 2 * t, outline);
    }
  }
}

void hud_draw_image(HudPainter& p, std::string_view name, const UiRect& rect, const Colour& colour,
                    std::optional<SubRect> sub, float rotation, bool flag) {
  if (!(colour[3] > 0)) return;
  const draw::PlacedRect r = ui_rect_to_screen(p.map, rect);
  draw::HudImage im;
  im.image = std::string(name);
  im.x = r.x;
  im.y = r.y;
  im.w = r.w;
  im.h = r.h;
  im.colour = colour;
  if (sub) {
    im.has_tex = 1;
    im.s0 = sub->left;
    im.t0 = sub->top;
    im.s1 = sub->right;
    im.t1 = sub->bottom;
  }
  im.rotation = rotation;
  // The flag chooses the layer and is also passed on in the command.
  im.layer = flag ? kHudLayer : kBackdropLayer;
  im.flag = flag;
  p.items.push_back(std::move(im));
}

float hud_draw_text(HudPainter& p, std::string_view text, float x, float y, std::uint8_t horz, std::uint8_t vert,
                    float size, std::uint32_t font, const Colour& colour, float anchor, bool shadow) {
  if (!p.content) return 0;
  const auto& fonts = p.content->fonts;
  const draw::PlacedRect at = ui_rect_to_screen(p.map, UiRect{x, y, 0, 0, horz, vert});
  const float pixel_size = size * vertical_size_factor(p.map, vert);
  // A number too large for a signed 32-bit value becomes -1 instead of being converted out of
  // range.
  const std::int32_t number = font > 0x7fffffffu ? -1 : static_cast<std::int32_t>(font);
  const std::uint64_t index = fonts.empty() ? 0 : draw::ui_font_for_scale(p.content, number, pixel_size);
  // Also catches an empty font list, where index and size are both 0.
  if (index >= fonts.size()) return 0;
  const draw::Font& f = fonts[index];
  // Pixels asked for over the font's native height: 20 pixels from a 16-pixel font give 1.25. A
  // font without a height gets scale 0 rather than a division by zero.
  const float glyph_scale = f.pixel_height > 0 ? pixel_size / static_cast<float>(f.pixel_height) : 0.0f;
  const float width = draw::text_measure_utf8(f, text, glyph_scale);
  // Checked after measuring, so an invisible text still reports the room it takes. An anchor of 0,
  // 0.5 or 1 puts x at the text's left edge, middle or right edge.
  if (!text.empty() && colour[3] > 0)
    p.items.push_back(draw::Text{std::string(text), index, colour, at.x - anchor * width, at.y, glyph_scale,
                                 shadow ? p.map.scale : 0.0f});
  return width / horizontal_size_factor(p.map, horz);
}

float hud_draw_label(HudPainter& p, std::string_view text, float x, float y, std::uint8_t horz, std::uint8_t vert,
                     float size, std::uint8_t weight, const Colour& colour, float anchor, bool shadow) {
  // Unlike hud_draw_text, an invisible label reports width 0.
  if (text.empty() || !(colour[3] > 0)) return 0;
  if (!p.content || p.content->fonts.empty()) return 0;
  const auto& fonts = p.content->fonts;
  const draw::PlacedRect at = ui_rect_to_screen(p.map, UiRect{x, y, 0, 0, horz, vert});
  const float pixel_size = size * vertical_size_factor(p.map, vert);
  // The front end's variable font at the label's weight when an atlas of it
  // is in this content's font list; else the objective font.
  std::uint64_t index = 0;
  float glyph_scale = 0.0f, height = 0.0f;
  // The atlas index must exist in this content's list and name a front end font there; otherwise
  // it could pick an unrelated font.
  if (const auto atlas = frontend::next_font_lookup(p.core, frontend::font_weight_of(weight), pixel_size);
      atlas && atlas->index < fonts.size() && fonts[atlas->index].name.starts_with("next:font_")) {
    index = atlas->index;
    glyph_scale = atlas->draw_scale;
    height = atlas->ascent * atlas->draw_scale;
  } else {
    index = font_named(*p.content, "fonts/objectiveFont");
    const draw::Font& f = fonts[index];
    glyph_scale = f.pixel_height > 0 ? pixel_size / static_cast<float>(f.pixel_height) : 0.0f;
    // Stands in for the letter height used in centring, where the atlas branch has a real ascent.
    height = 0.7f * pixel_size;
  }
  const draw::Font& f = fonts[index];
  const float width = draw::text_measure_utf8(f, text, glyph_scale);
  // Shifting down by half the letter height centres the text on y: 15 pixels give a height of
  // 10.5, so y = 30 becomes 35.25 and is drawn at 35. The shadow is never thinner than one pixel.
  p.items.push_back(draw::Text{std::string(text), index, colour, rnd(at.x - anchor * width), rnd(at.y + height / 2),
                               glyph_scale, shadow ? std::max(0.6f * p.map.scale, 1.0f) : 0.0f});
  return width / horizontal_size_factor(p.map, horz);
}

float hud_draw_notice(HudPainter& p, std::string_view text) {
  const float size = tune::get(tunable::kNoticeScale) * 16.4988f;
  // Taking off 0.38 of the size moves the line up as the tuned scale grows.
  return hud_draw_label(p, text, 0, 171.9984f - 0.38f * size, 2, 2, size, 0,
                        {169.0f / 255, 170.0f / 255, 159.0f / 255, 1}, 0.5f, true);
}

Rgb hud_colour(const tunable::Colour3& c) { return {tune::get(c.red), tune::get(c.green), tune::get(c.blue)}; }

std::optional<std::int32_t> parse_stat_index(std::string_view text) {
  if (text.empty()) return 0;
  return base::parse_i32(text);
}

}  // namespace ui::hud
