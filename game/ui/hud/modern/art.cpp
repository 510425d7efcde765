/*
 * Paints the HUD's pictures in code: shapes are functions giving a signed distance to an edge, and
 * a Pen turns them into coloured pixels inside one rectangle. Requests enter through
 * hud_embedded_picture, which builds a sheet or paints one icon on a fresh canvas. For a sheet,
 * the sprite table says where a rectangle lies and the sprite's name picks the function that fills
 * it. Icons skip that table and use fixed coordinates on a 256-pixel square. Later strokes cover
 * earlier ones, so the order of calls within a painter is part of the picture.
 */
#include "game/ui/hud/modern/art.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>

#include <glm/geometric.hpp>

#include "drelk/generic/menu.hpp"
#include "game/textures/paint.hpp"
#include "game/ui/hud/modern/sprites.hpp"

namespace ui::hud::modern {
namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;
using textures::Distance;
using textures::PaintCanvas;
using textures::Polyline;

constexpr float kPi = std::numbers::pi_v<float>;

constexpr vec3 kCharcoal{0.095f, 0.10f, 0.095f}, kGunmetal{0.22f, 0.235f, 0.24f}, kSteel{0.36f, 0.38f, 0.39f},
    kTan{0.80f, 0.69f, 0.49f}, kOlive{0.47f, 0.54f, 0.29f}, kDarkOlive{0.30f, 0.35f, 0.19f},
    kIvory{0.96f, 0.93f, 0.84f}, kInk{0.035f, 0.035f, 0.03f}, kGlyph{0.99f, 0.97f, 0.92f},
    kKhaki{0.62f, 0.58f, 0.42f}, kSmoke{0.70f, 0.71f, 0.70f};

// Content keeps this far inside its rectangle.
constexpr float kInset = 6;

// In pixels with y growing downwards, so y is the top edge and y + h the bottom one.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  float cx() const { return x + w / 2; }
  float cy() const { return y + h / 2; }
  // Left, top, right, bottom of the rectangle shrunk by `by`.
  vec4 inner(float by) const { return {x + by, y + by, x + w - by, y + h - by}; }
};

// Paints into one rectangle only, so nothing reaches a neighbour.
struct Pen {
  // Held by reference, so a Pen must not outlive its canvas. The painters make one on the stack
  // for the sprite or icon at hand.
  PaintCanvas& canvas;
  textures::PaintFrame clip;
  Pen(PaintCanvas& c, const Rect& r) : canvas(c), clip(textures::pixel_frame(r.x, r.y, r.w, r.h)) {}
  void fill(const Distance& d, vec3 colour, float weight = 1) const { textures::paint(canvas, clip, d, colour, weight); }
  void shade(const Distance& d, const textures::Shade& s) const { textures::paint(canvas, clip, d, s); }
  // The shape's face over an ink outline `outline` wide.
  void inked(const Distance& d, vec3 face, float outline, float weight = 1) const {
    // Layers are laid down in order: the ink, grown outwards by `outline`, goes first and the face
    // covers its middle. The ink reaches that far beyond the shape, so callers must leave room for
    // it inside the inset.
    const textures::PaintLayer layers[] = {{outline, kInk, 0.9f * weight}, {0, face, weight}};
    textures::paint_layers(canvas, clip, d, layers);
  }
};

// Distances are negative inside a shape, zero on its edge and positive outside. The builders here
// capture their inputs by value, so a returned function stays valid after the caller's locals are
// gone.
Distance polygon(std::vector<vec2> pts) {
  return [pts = std::move(pts)](vec2 p) { return textures::sd_polygon(p, pts); };
}
Distance box(vec2 centre, vec2 half, float radius) {
  return [=](vec2 p) { return textures::sd_box(p, centre, half, radius); };
}
Distance disc(vec2 centre, float radius) {
  return [=](vec2 p) { return textures::sd_disc(p, centre, radius); };
}
// Subtracting the radius turns lines without width into strokes 2 * radius wide with round ends.
Distance lines(std::vector<Polyline> ls, float radius) {
  return [ls = std::move(ls), radius](vec2 p) { return textures::sd_polylines(p, ls) - radius; };
}
Distance ring(Distance d, float half_width) {
  return [d = std::move(d), half_width](vec2 p) { return std::fabs(d(p)) - half_width; };
}
// The band of a shape's edge `width` wide, inside it.
Distance inner_edge(Distance d, float width) {
  // With a width of 2.5, a point 1 pixel inside gives max(-1, -1.5) = -1 and is painted, while one
  // 3 pixels inside gives max(-3, 0.5) = 0.5 and is not.
  return [d = std::move(d), width](vec2 p) {
    const float v = d(p);
    return std::max(v, -v - width);
  };
}
// The larger distance is negative only where both are, which is the overlap. As with the two
// below, the sign stays right, but near the joins the size may differ from the true distance.
Distance intersect(Distance a, Distance b) {
  return [a = std::move(a), b = std::move(b)](vec2 p) { return std::max(a(p), b(p)); };
}
Distance unite(Distance a, Distance b) {
  return [a = std::move(a), b = std::move(b)](vec2 p) { return std::min(a(p), b(p)); };
}
// Negating b swaps its inside and outside, so this keeps the part of a that lies outside b. The
// order of the arguments matters.
Distance subtract(Distance a, Distance b) {
  return [a = std::move(a), b = std::move(b)](vec2 p) { return std::max(a(p), -b(p)); };
}

// A box (left, top, right, bottom) with its corners cut: top left, top right, bottom right, bottom left.
std::vector<vec2> chamfered(vec4 b, float tl, float tr, float br, float bl) {
  // The points run clockwise on screen from the top edge. A cut of 0 puts two equal points at that
  // corner, so sd_polygon has to accept an edge of no length.
  return {{b.x + tl, b.y}, {b.z - tr, b.y}, {b.z, b.y + tr}, {b.z, b.w - br},
          {b.z - br, b.w}, {b.x + bl, b.w}, {b.x, b.w - bl}, {b.x, b.y + tl}};
}

// A panel: a gunmetal body darkening downwards, a thin desert-tan border and
// a faint tan line inside it.
void plate(const Pen& pen, const std::vector<vec2>& outline, float top, float bottom, float alpha = 0.88f) {
  const Distance shape = polygon(outline);
  pen.shade(shape, [top, bottom, alpha](vec2 p) {
    // 0 at the top and 1 at the bottom: with top 6 and bottom 56, y = 31 gives 0.5. The floor of 1
    // keeps a plate without height from dividing by zero.
    const float t = std::clamp((p.y - top) / std::max(bottom - top, 1.0f), 0.0f, 1.0f);
    return vec4(glm::mix(kGunmetal, kCharcoal, t), alpha);
  });
  pen.fill(inner_edge(shape, 2.5f), kTan, 0.95f);
  pen.fill(ring([shape](vec2 p) { return shape(p) + 5.5f; }, 0.5f), kTan, 0.2f);
}

// ---- the elements sheet ----

void minimap_frame(PaintCanvas& c, const Rect& r) {
  const Pen pen(c, r);
  const vec4 b = r.inner(kInset);
  // The band is 7 pixels wide, from 6 to 13 pixels inside the rectangle. The map area within it is
  // left unpainted except for the brackets, so the map can show through.
  const vec4 in = r.inner(kInset + 7);
  const Distance outer = polygon(chamfered(b, 12, 12, 12, 12));
  const Distance inner = polygon(chamfered(in, 7, 7, 7, 7));
  const Distance band = subtract(outer, inner);
  pen.shade(band, [&](vec2 p) {
    const float t = std::clamp((p.y - b.y) / (b.w - b.y), 0.0f, 1.0f);
    return vec4(glm::mix(kSteel, kGunmetal, t), 0.96f);
  });
  pen.fill(inner_edge(outer, 2), kTan, 0.95f);
  pen.fill(ring(inner, 0.6f), kTan, 0.7f);
  // Brackets in the corners of the map, and an olive mark on each side of the band.
  std::vector<Polyline> brackets;
  const float k = 3, arm = 26;
  for (const vec2 corner : {vec2(in.x + k, in.y + k), vec2(in.z - k, in.y + k), vec2(in.z - k, in.w - k),
                            vec2(in.x + k, in.w - k)}) {
    // The signs point from the corner towards the middle, so one expression serves the four
    // brackets: at the top left both are 1 and the arms run down and right.
    const float sx = corner.x < r.cx() ? 1.0f : -1.0f, sy = corner.y < r.cy() ? 1.0f : -1.0f;
    brackets.push_back({corner + vec2(0, sy * arm), corner, corner + vec2(sx * arm, 0)});
  }
  pen.inked(lines(brackets, 1.6f), kTan, 1.2f);
  // Half of the 7-pixel band beyond the inset, so the marks sit on its centre line. It must change
  // together with the band's width.
  const float mid = kInset + 3.5f;
  const Distance marks = unite(unite(box({r.cx(), r.y + mid}, {8, 1.6f}, 0.8f), box({r.cx(), r.y + r.h - mid}, {8, 1.6f}, 0.8f)),
                               unite(box({r.x + mid, r.cy()}, {1.6f, 8}, 0.8f), box({r.x + r.w - mid, r.cy()}, {1.6f, 8}, 0.8f)));
  pen.fill(marks, kOlive);
}

void compass_rail(PaintCanvas& c, const Rect& r) {
  const Pen pen(c, r);
  const vec4 b = r.inner(kInset);
  const float cx = r.cx();
  // Top and bottom rails with bracketed ends.
  std::vector<Polyline> frame = {{vec2(b.x + 12, b.y + 1.5f), vec2(b.z - 12, b.y + 1.5f)},
                                 {vec2(b.x + 12, b.w - 1.5f), vec2(b.z - 12, b.w - 1.5f)},
                                 {vec2(b.x + 12, b.y + 1.5f), vec2(b.x + 1.5f, b.y + 9), vec2(b.x + 1.5f, b.w - 9),
                                  vec2(b.x + 12, b.w - 1.5f)},
                                 {vec2(b.z - 12, b.y + 1.5f), vec2(b.z - 1.5f, b.y + 9), vec2(b.z - 1.5f, b.w - 9),
                                  vec2(b.z - 12, b.w - 1.5f)}};
  pen.fill(lines(frame, 1.2f), kTan, 0.95f);
  // Ticks hanging from the top rail, every third one longer.
  std::vector<Polyline> minor, major;
  const int n = 24;
  for (int i = 0; i <= n; ++i) {
    const float x = b.x + 16 + (b.z - b.x - 32) * static_cast<float>(i) / n;
    // Leaves the middle free for the wedge and tick drawn below. The tick i = 12 falls exactly on
    // the centre; its neighbours stay as long as ticks are at least 4 pixels apart.
    if (std::fabs(x - cx) < 4) continue;
    (i % 3 == 0 ? major : minor).push_back({vec2(x, b.y + 3), vec2(x, b.y + (i % 3 == 0 ? 10.0f : 6.5f))});
  }
  pen.fill(lines(minor, 0.7f), kTan, 0.55f);
  pen.fill(lines(major, 0.8f), kTan, 0.85f);
  // The heading index: an olive wedge under the top rail's middle, a tick over the bottom rail's.
  pen.inked(polygon({vec2(cx - 6.5f, b.y + 2.5f), vec2(cx + 6.5f, b.y + 2.5f), vec2(cx, b.y + 12)}), kOlive, 1.2f);
  pen.fill(box({cx, b.w - 4.5f}, {0.9f, 3}, 0.4f), kTan, 0.9f);
}

void two_row_panel(PaintCanvas& c, const Rect& r) {
  const Pen pen(c, r);
  const vec4 b = r.inner(kInset);
  plate(pen, chamfered(b, 10, 0, 10, 0), b.y, b.w);
  for (int i = 0; i < 2; ++i) {
    // Rows as shares of the height: at 100 pixels they span 8 to 46 and 56 to 94, which puts the
    // divider at 51 in the middle of the gap.
    const float top = r.y + (0.08f + 0.48f * static_cast<float>(i)) * r.h, height = 0.38f * r.h;
    const float left = r.x + 0.24f * r.w, right = b.z - 7;
    pen.fill(box({(left + right) / 2, top + height / 2}, {(right - left) / 2, height / 2 - 2}, 2), kCharcoal, 0.55f);
    pen.fill(box({(left + right) / 2, top + height - 2.5f}, {(right - left) / 2 - 2, 0.5f}, 0.2f), kTan, 0.35f);
    // The chip spans 0.095 to 0.185 of the width, left of the row's field, which starts at 0.24.
    const vec2 chip{r.x + 0.14f * r.w, top + height / 2};
    const vec2 half{0.045f * r.w, 0.28f * height};
    // The first row gets a solid olive chip and the second a hollow tan one, so the two rows
    // differ by shape as well as colour.
    if (i == 0) pen.inked(box(chip, half, 2), kOlive, 1.2f);
    else pen.fill(inner_edge(box(chip, half, 2), 2), kTan, 0.9f);
  }
  pen.fill(box({r.cx(), r.y + 0.51f * r.h}, {(b.z - b.x) / 2 - 10, 0.6f}, 0.3f), kTan, 0.45f);
}

void match_score_panel(PaintCanvas& c, const Rect& r) {
  const Pen pen(c, r);
  const vec4 b = r.inner(kInset);
  plate(pen, chamfered(b, 10, 10, 10, 10), b.y, b.w);
  pen.fill(box({r.cx(), r.cy()}, {0.8f, (b.w - b.y) / 2 - 9}, 0.4f), kTan, 0.6f);
  for (float x : {b.x + 16, b.z - 16}) pen.inked(box({x, r.cy()}, {4, (b.w - b.y) / 2 - 12}, 1.5f), kOlive, 1);
}

void ammo_panel(PaintCanvas& c, const Rect& r) {
  const Pen pen(c, r);
  const vec4 b = r.inner(kInset);
  plate(pen, chamfered(b, 16, 6, 0, 0), b.y, b.w);
  pen.fill(box({r.x + 0.62f * r.w, r.y + 0.51f * r.h}, {0.7f, 0.27f * r.h}, 0.3f), kTan, 0.6f);
  // Runs from 0.05 to 0.39 of the width past the left inset, ending short of the divider at 0.62.
  pen.fill(box({b.x + 0.22f * r.w, b.w - 5.5f}, {0.17f * r.w, 1.6f}, 0.8f), kOlive, 0.95f);
}

void name_plate(PaintCanvas& c, const Rect& r) {
  const Pen pen(c, r);
  const vec4 b = r.inner(kInset);
  plate(pen, chamfered(b, 9, 0, 9, 0), b.y, b.w);
  pen.fill(box({b.x + 10, r.cy()}, {1.8f, (b.w - b.y) / 2 - 9}, 0.9f), kOlive);
}

void timer_plate(PaintCanvas& c, const Rect& r) {
  const Pen pen(c, r);
  const vec4 b = r.inner(kInset);
  plate(pen, chamfered(b, 0, 10, 0, 10), b.y, b.w);
  // A small clock left of the time.
  const vec2 o{r.x + 0.17f * r.w, r.cy()};
  const float R = 0.24f * r.h;
  pen.inked(ring(disc(o, R), 1.8f), kTan, 1);
  // One bent line makes both hands: a long one up and a short one to the right, reading three
  // o'clock. The olive hub is painted afterwards to cover the bend.
  pen.fill(lines({{o + vec2(0, -0.68f * R), o, o + vec2(0.5f * R, 0)}}, 1.6f), kIvory);
  pen.fill(disc(o, 2.2f), kOlive);
  pen.fill(box({r.x + 0.33f * r.w, r.cy()}, {0.6f, 0.25f * r.h}, 0.3f), kTan, 0.5f);
}

// Stretched in three pieces (left cap, a middle cut, right cap): the middle
// holds only what runs along the row.
void kill_feed_row(PaintCanvas& c, const Rect& r) {
  const Pen pen(c, r);
  const vec4 b = r.inner(kInset);
  plate(pen, chamfered(b, 9, 0, 9, 0), b.y, b.w, 0.82f);
  pen.fill(box({b.x + 9, r.cy()}, {1.6f, (b.w - b.y) / 2 - 7}, 0.8f), kOlive);
}

void crosshair(PaintCanvas& c, const Rect& r) {
  const Pen pen(c, r);
  const vec2 o{r.cx(), r.cy()};
  // Stroke radius 4 and outline 3 add 7 pixels at both ends of an arm. The outer end so stops 8
  // pixels from the edge, inside the inset, and a radius of 17 around the centre stays clear.
  const float gap = 24, reach = std::min(r.w, r.h) / 2 - kInset - 9;
  std::vector<Polyline> arms;
  for (const vec2 d : {vec2(0, -1), vec2(1, 0), vec2(0, 1), vec2(-1, 0)}) arms.push_back({o + d * gap, o + d * reach});
  pen.inked(lines(arms, 4), kGlyph, 3);
}

void hit_marker(PaintCanvas& c, const Rect& r) {
  const Pen pen(c, r);
  const vec2 o{r.cx(), r.cy()};
  const float gap = 20, reach = std::min(r.w, r.h) / 2 - kInset - 10;
  std::vector<Polyline> arms;
  // The diagonals are normalized because (1, 1) is about 1.41 long; without that, the arms would
  // start and end too far out and could be cut off by the clip.
  for (const vec2 d : {vec2(1, 1), vec2(1, -1), vec2(-1, 1), vec2(-1, -1)})
    arms.push_back({o + glm::normalize(d) * gap, o + glm::normalize(d) * reach});
  pen.inked(lines(arms, 4.5f), kGlyph, 3);
}

// Rounds across the whole strip, so a fill from the left shows a share of them.
void bullet_strip(PaintCanvas& c, const Rect& r) {
  const Pen pen(c, r);
  const vec4 b = r.inner(kInset);
  const int n = 20;
  // A round is 6.2 pixels wide, so there are gaps between rounds only while the step is larger
  // than that.
  const float step = (b.z - b.x) / n, half = 3.1f;
  for (int i = 0; i < n; ++i) {
    const float x = b.x + (static_cast<float>(i) + 0.5f) * step;
    // The nose is a box 16 pixels high, rounded by its full half width; the square case starts 8
    // pixels down and hides the nose's lower rounding. Neither is inked, since they already touch
    // the inset.
    const Distance round = unite(box({x, b.y + 8}, {half, 8}, half), box({x, (b.y + 8 + b.w) / 2}, {half, (b.w - b.y - 8) / 2}, 0));
    pen.fill(round, kGlyph);
    pen.fill(box({x, b.w - 2.5f}, {half, 2.5f}, 0), kTan);
  }
}

// An upright frag grenade filling the box: a grooved olive body, its cap, lever and ring.
void frag_pictogram(const Pen& pen, vec4 b) {
  // `s` scales strokes and outlines with the height, so the small sheet sprite and the large icon
  // keep the same look. In the icon's box, 216 high, s is about 1.36 and the body's outline about
  // 3.4 pixels.
  const float w = b.z - b.x, h = b.w - b.y, s = h / 159, cx = (b.x + b.z) / 2;
  const Distance body = box({cx, b.y + 0.64f * h}, {0.41f * w, 0.32f * h}, 0.38f * w);
  pen.inked(body, kOlive, 2.5f * s);
  const Distance grooves = lines({{vec2(b.x, b.y + 0.56f * h), vec2(b.z, b.y + 0.56f * h)},
                                  {vec2(b.x, b.y + 0.76f * h), vec2(b.z, b.y + 0.76f * h)},
                                  {vec2(cx, b.y), vec2(cx, b.w)}},
                                 1.6f * s);
  // The grooves are drawn across the whole box and then cut to the body shrunk by 5 * s, so they
  // stop short of its edge.
  pen.fill(intersect(grooves, [body, s](vec2 p) { return body(p) + 5 * s; }), kDarkOlive, 0.9f);
  pen.inked(box({cx, b.y + 0.27f * h}, {0.16f * w, 0.075f * h}, 3 * s), kSteel, 2.5f * s);
  pen.inked(lines({{vec2(cx + 0.06f * w, b.y + 0.22f * h), vec2(cx + 0.3f * w, b.y + 0.25f * h),
                    vec2(cx + 0.4f * w, b.y + 0.52f * h)}},
                  4 * s),
            kTan, 2 * s);
  pen.inked(ring(disc({cx - 0.27f * w, b.y + 0.12f * h}, 0.1f * w), 2.2f * s), kTan, 1.5f * s);
  pen.fill(lines({{vec2(cx - 0.19f * w, b.y + 0.17f * h), vec2(cx - 0.14f * w, b.y + 0.25f * h)}}, 1.5f * s), kTan);
}

// An upright canister grenade: a banded body, its cap, lever and ring; `ports`: the flash holes.
void canister_pictogram(const Pen& pen, vec4 b, vec3 body_colour, bool ports) {
  // The same scaling as the frag's, against a height of 190: the 152-pixel box of the canister
  // icons gives s = 0.8.
  const float w = b.z - b.x, h = b.w - b.y, s = h / 190, cx = (b.x + b.z) / 2;
  const Distance body = box({cx, b.y + 0.58f * h}, {0.4f * w, 0.385f * h}, 0.12f * w);
  pen.inked(body, body_colour, 2.5f * s);
  // The bands are made wider than the body and trimmed by the intersection, so they follow its
  // sides. The ports at 0.48 to 0.70 fall between them.
  for (float f : {0.34f, 0.84f}) pen.fill(intersect(box({cx, b.y + f * h}, {w, 3.5f * s}, 0), body), kTan, 0.9f);
  if (ports)
    for (float f : {0.48f, 0.59f, 0.70f}) pen.fill(disc({cx, b.y + f * h}, 4.5f * s), kInk, 0.85f);
  pen.inked(box({cx, b.y + 0.15f * h}, {0.26f * w, 0.05f * h}, 2 * s), kSteel, 2 * s);
  pen.inked(lines({{vec2(cx + 0.1f * w, b.y + 0.11f * h), vec2(cx + 0.34f * w, b.y + 0.14f * h),
                    vec2(cx + 0.4f * w, b.y + 0.46f * h)}},
                  3.5f * s),
            kTan, 1.8f * s);
  pen.inked(ring(disc({cx - 0.24f * w, b.y + 0.06f * h}, 0.1f * w), 2 * s), kTan, 1.2f * s);
}

// A chevron pointing up.
void arrow(PaintCanvas& c, const Rect& r, vec3 face) {
  const Pen pen(c, r);
  // The extra 5 pixels hold the 4-pixel outline and leave one to spare.
  const vec4 b = r.inner(kInset + 5);
  const float cx = r.cx(), h = b.w - b.y;
  // The third point lies 30 percent of the height above the base, which cuts the notch that makes
  // a triangle a chevron.
  pen.inked(polygon({vec2(cx, b.y), vec2(b.z, b.w), vec2(cx, b.w - 0.3f * h), vec2(b.x, b.w)}), face, 4);
}

void enemy_blip(PaintCanvas& c, const Rect& r) {
  const Pen pen(c, r);
  const vec2 o{r.cx(), r.cy()};
  // The radius leaves 10 pixels to the edge; with the 3.5-pixel outline the blip ends 6.5 pixels
  // from it, just within the inset.
  const float R = std::min(r.w, r.h) / 2 - kInset - 4;
  pen.inked(disc(o, R), {0.86f, 0.26f, 0.18f}, 3.5f);
  pen.fill(ring(disc(o, R - 6), 1.5f), {0.98f, 0.58f, 0.48f}, 0.9f);
}

using SpritePainter = void (*)(PaintCanvas&, const Rect&);

// Names must match those in the sprite table exactly. The entries are plain function pointers, so
// a lambda added here cannot capture anything.
SpritePainter element_painter(std::string_view name) {
  static const std::pair<std::string_view, SpritePainter> kPainters[] = {
      {"minimap_frame", minimap_frame},
      {"compass_rail", compass_rail},
      {"match_score_panel", match_score_panel},
      {"team_score_panel", two_row_panel},
      {"ammo_counter_panel", ammo_panel},
      {"weapon_name_plate", name_plate},
      {"match_timer_plate", timer_plate},
      {"kill_feed_row", kill_feed_row},
      {"crosshair", crosshair},
      {"hit_marker", hit_marker},
      {"bullet_tick_strip", bullet_strip},
      {"frag_grenade", [](PaintCanvas& c, const Rect& r) { frag_pictogram(Pen(c, r), r.inner(kInset + 3)); }},
      {"tactical_grenade",
       [](PaintCanvas& c, const Rect& r) { canister_pictogram(Pen(c, r), r.inner(kInset + 3), kKhaki, true); }},
      {"player_arrow", [](PaintCanvas& c, const Rect& r) { arrow(c, r, kGlyph); }},
      {"friendly_arrow", [](PaintCanvas& c, const Rect& r) { arrow(c, r, {0.55f, 0.64f, 0.40f}); }},
      {"enemy_blip", enemy_blip},
  };
  for (const auto& [n, p] : kPainters)
    if (n == name) return p;
  // An unknown name is not an error: sheet() then leaves that sprite's rectangle unpainted.
  return nullptr;
}

// ---- the number glyph sheet ----

char glyph_char(std::string_view sprite) {
  // Digits are named by their own character, so "7" gives '7'; the signs go by words from the
  // table below.
  if (sprite.size() == 1 && sprite[0] >= '0' && sprite[0] <= '9') return sprite[0];
  static const std::pair<std::string_view, char> kSigns[] = {{"colon", ':'}, {"slash", '/'},        {"plus", '+'},
                                                             {"minus", '-'}, {"decimal_point", '.'}, {"multiply", 'x'}};
  for (const auto& [n, ch] : kSigns)
    if (n == sprite) return ch;
  // Zero means no glyph. It cannot be confused with the digit, which is the character '0'.
  return 0;
}

// One stroke width for every glyph (they share one scale); dots are rounder.
void number_glyph(PaintCanvas& c, const Rect& r, char ch) {
  constexpr float kStroke = 14, kOutline = 4;
  // Grows the radius of the two dotted characters from 14 to 19 pixels. The margin and the paint
  // frame below must both include it.
  const float dot = ch == '.' || ch == ':' ? 5.0f : 0.0f;
  // Keeps the centre lines in by stroke, outline and dot, so the painted edge ends 7 pixels from
  // the rectangle: 25 - 18 for a digit, 30 - 23 for a colon.
  const vec4 box = r.inner(kInset + kStroke + kOutline + dot + 1);
  const std::vector<Polyline> ls = textures::stroke_glyph(ch, box);
  const Distance shape = [ls, dot](vec2 p) { return textures::sd_polylines(p, ls) - dot; };
  const textures::PaintLayer layers[] = {{kStroke + kOutline, kCharcoal, 0.92f}, {kStroke, kGlyph, 1}};
  // Limits painting to the surroundings of the glyph's lines. The padding has to cover the widest
  // layer, here with 2 pixels to spare, or the outline would be cut off.
  const auto frame = textures::narrowed(textures::pixel_frame(r.x, r.y, r.w, r.h), textures::polyline_bounds(ls),
                                        dot + kStroke + kOutline + 2);
  textures::paint_layers(c, frame, shape, layers);
}

// ---- the icons ----

void icon_uav(const Pen& pen) {
  // Icon coordinates are pixels on the 256-pixel canvas. The parts are united before inking so
  // that one outline follows the whole silhouette, with no ink seams where they overlap.
  const Distance body = unite(unite(box({128, 128}, {13, 96}, 12), box({128, 112}, {104, 13}, 8)),
                              polygon({vec2(128, 196), vec2(172, 226), vec2(172, 236), vec2(84, 236), vec2(84, 226)}));
  pen.inked(body, kIvory, 5);
  pen.fill(disc({128, 50}, 7), kOlive);
  pen.fill(box({128, 112}, {92, 2}, 1), kTan, 0.8f);
}

void icon_care_package(const Pen& pen) {
  // A canopy over a strapped crate.
  const Distance canopy = subtract(disc({128, 104}, 82), unite(box({128, 156}, {120, 52}, 0), disc({128, 124}, 60)));
  // The canopy is the upper half of a disc, hollowed by a smaller disc set 20 pixels lower, so it
  // is thickest at the crown and thins towards the sides.
  pen.inked(canopy, kIvory, 5);
  // The middle cord starts at y = 64, which is the canopy's lower edge at the centre (124 - 60).
  // Moving the hollow means moving the cord.
  pen.fill(lines({{vec2(54, 100), vec2(100, 150)}, {vec2(202, 100), vec2(156, 150)}, {vec2(128, 64), vec2(128, 150)}}, 2),
           kInk, 0.8f);
  const Distance crate = box({128, 190}, {52, 42}, 4);
  pen.inked(crate, kKhaki, 5);
  // The straps are longer than the crate and cut to it, so they end flush with its edges.
  pen.fill(intersect(unite(box({128, 190}, {7, 60}, 0), box({128, 190}, {60, 7}, 0)), crate), kOlive);
}

void icon_airstrike(const Pen& pen) {
  // The outline is symmetric about x = 128: a point at x on the right has its partner at 256 - x
  // on the left, so edits have to be made in pairs.
  const Distance jet = polygon({vec2(128, 22), vec2(142, 70), vec2(226, 138), vec2(226, 156), vec2(144, 132),
                                vec2(140, 196), vec2(176, 222), vec2(176, 234), vec2(128, 222), vec2(80, 234),
                                vec2(80, 222), vec2(116, 196), vec2(112, 132), vec2(30, 156), vec2(30, 138),
                                vec2(114, 70)});
  pen.inked(jet, kIvory, 5);
  pen.fill(box({128, 86}, {4, 14}, 4), kOlive);
}

void icon_sentry(const Pen& pen) {
  pen.inked(lines({{vec2(128, 150), vec2(60, 232)}, {vec2(128, 150), vec2(196, 232)}, {vec2(128, 150), vec2(128, 236)}}, 6),
            kTan, 4);
  // The barrel goes before the body, which covers its inner end from x = 124 to 162. The legs come
  // first for the same reason.
  pen.inked(box({180, 108}, {56, 9}, 4), kSteel, 4);
  pen.inked(box({112, 112}, {50, 38}, 8), kGunmetal, 5);
  pen.inked(box({96, 168}, {26, 16}, 3), kOlive, 4);
  pen.fill(box({112, 96}, {30, 4}, 2), kTan, 0.8f);
}

void icon_helicopter(const Pen& pen) {
  pen.inked(box({128, 58}, {108, 6}, 3), kSteel, 4);
  pen.inked(box({112, 74}, {5, 14}, 2), kSteel, 3);
  // Cabin and tail boom share one outline; the boom starts at x = 150, well inside the cabin's
  // right edge at 168, so the two join without a gap.
  const Distance cabin = unite(box({106, 128}, {62, 40}, 34), lines({{vec2(150, 120), vec2(230, 108)}}, 10));
  pen.inked(cabin, kIvory, 5);
  pen.fill(box({84, 116}, {24, 14}, 8), kGunmetal, 0.9f);
  pen.inked(lines({{vec2(226, 92), vec2(236, 128)}}, 5), kIvory, 4);
  pen.inked(lines({{vec2(40, 200), vec2(180, 200)}, {vec2(80, 168), vec2(70, 200)}, {vec2(140, 168), vec2(150, 200)}}, 4),
            kTan, 4);
}

void icon_c4(const Pen& pen) {
  pen.inked(box({128, 150}, {96, 58}, 8), kKhaki, 5);
  pen.fill(lines({{vec2(40, 130), vec2(216, 130)}, {vec2(40, 170), vec2(216, 170)}}, 1.5f), kInk, 0.5f);
  pen.inked(box({128, 88}, {44, 20}, 4), kGunmetal, 4);
  pen.fill(box({128, 88}, {30, 9}, 2), kInk);
  pen.fill(box({112, 88}, {8, 5}, 1), kOlive);
  pen.fill(box({140, 88}, {8, 5}, 1), kOlive);
  pen.inked(lines({textures::arc({128, 54}, {60, 26}, kPi * 0.95f, kPi * 2.05f)}, 3.5f), kTan, 3);
}

void icon_claymore(const Pen& pen) {
  // This local hides the function plate() for the rest of the body, so the panel helper cannot be
  // called by that name here.
  const Distance plate = polygon({vec2(30, 70), vec2(128, 90), vec2(226, 70), vec2(212, 176), vec2(128, 190),
                                  vec2(44, 176)});
  pen.inked(plate, kOlive, 5);
  pen.fill(ring(polygon({vec2(52, 92), vec2(128, 108), vec2(204, 92), vec2(194, 160), vec2(128, 172), vec2(62, 160)}),
                1.5f),
           kDarkOlive);
  pen.inked(lines({{vec2(70, 180), vec2(46, 234)}, {vec2(100, 186), vec2(118, 234)}, {vec2(156, 186), vec2(138, 234)},
                   {vec2(186, 180), vec2(210, 234)}},
                  4),
            kTan, 3);
  pen.inked(box({104, 62}, {9, 14}, 3), kSteel, 3);
  pen.inked(box({152, 62}, {9, 14}, 3), kSteel, 3);
}

void icon_launcher_round(const Pen& pen) {
  pen.inked(box({128, 176}, {46, 56}, 4), kTan, 5);
  pen.fill(box({128, 224}, {50, 8}, 3), kKhaki);
  // The box squares off the lower sides of the dome. It is painted over the tan case, whose top
  // edge at y = 120 disappears beneath it.
  pen.inked(unite(disc({128, 104}, 46), box({128, 118}, {46, 14}, 0)), kOlive, 5);
  pen.fill(box({128, 130}, {46, 3}, 0), kInk, 0.7f);
}

void icon_rocket(const Pen& pen) {
  pen.inked(polygon({vec2(128, 18), vec2(164, 70), vec2(164, 118), vec2(92, 118), vec2(92, 70)}), kOlive, 5);
  pen.inked(box({128, 160}, {16, 46}, 3), kSteel, 4);
  // The two fins mirror each other about x = 128, and their inner edges lie on the sides of the
  // steel tube at 112 and 144.
  pen.inked(polygon({vec2(112, 186), vec2(76, 236), vec2(112, 224)}), kTan, 4);
  pen.inked(polygon({vec2(144, 186), vec2(180, 236), vec2(144, 224)}), kTan, 4);
  pen.fill(box({128, 118}, {36, 3}, 0), kInk, 0.7f);
}

// Rays, waves or puffs beside a canister.
void icon_canister(const Pen& pen, int kind) {
  // 0 draws rays, 1 waves, and any other value puffs. The value also picks the body colour and the
  // ports at the end.
  if (kind == 0) {
    std::vector<Polyline> rays;
    for (int i = 0; i < 7; ++i) {
      // The angles run from 1.1 to 1.88 times pi, where the sine is negative. With y growing
      // downwards, the seven rays fan out above the canister.
      const float a = kPi * (1.1f + 0.13f * static_cast<float>(i));
      rays.push_back({vec2(128, 84) + 30.0f * vec2(std::cos(a), std::sin(a)), vec2(128, 84) + 56.0f * vec2(std::cos(a), std::sin(a))});
    }
    pen.inked(lines(rays, 4), kIvory, 3);
  } else if (kind == 1) {
    std::vector<Polyline> waves;
    for (float rad : {30.0f, 48.0f, 66.0f}) waves.push_back(textures::arc({168, 104}, {rad, rad}, -0.7f, 0.7f, 12));
    pen.inked(lines(waves, 4), kIvory, 3);
  } else {
    pen.inked(unite(unite(disc({92, 62}, 30), disc({132, 44}, 26)), disc({170, 66}, 24)), kSmoke, 4);
  }
  // The canister is painted after the effect, so it covers whatever parts of it reach into its
  // box.
  const vec4 b{84, 88, 172, 240};
  canister_pictogram(pen, b, kind == 2 ? kGunmetal : kKhaki, kind == 0);
}

// The key views a string literal and so stays valid for the whole run. std::function takes both
// the plain functions and the lambdas in the table.
struct Icon {
  std::string_view key;
  std::function<void(const Pen&)> paint;
};

// The one list behind the icon keys, the known-key check and the painting; a new entry reaches all
// three. Its order is also the order in which the keys are reported.
const std::vector<Icon>& icons() {
  static const std::vector<Icon> kIcons = {
      {"oh:c4", icon_c4},
      {"oh:gl", icon_launcher_round},
      {"oh:rpg", icon_rocket},
      {"oh:frag", [](const Pen& p) { frag_pictogram(p, {56, 20, 200, 236}); }},
      {"oh:stun", [](const Pen& p) { icon_canister(p, 1); }},
      {"oh:flash", [](const Pen& p) { icon_canister(p, 0); }},
      {"oh:smoke", [](const Pen& p) { icon_canister(p, 2); }},
      {"oh:claymore", icon_claymore},
      {"ks:uav", icon_uav},
      {"ks:care_package", icon_care_package},
      {"ks:airstrike", icon_airstrike},
      {"ks:sentry_gun", icon_sentry},
      {"ks:helicopter", icon_helicopter},
  };
  return kIcons;
}

constexpr std::string_view kSheetElements = "hudm:elements", kSheetGlyphs = "hudm:glyphs";

// Built once, on first use, and not changed afterwards, which keeps the span handed out by
// hud_embedded_image_keys valid.
const std::vector<std::string_view>& all_keys() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> k{kSheetElements, kSheetGlyphs};
    for (const Icon& i : icons()) k.push_back(i.key);
    return k;
  }();
  return keys;
}

// The sheet size turns the table's fractions into pixels, while sprite sizes are already in
// pixels. Changing it alone would move the sprites without scaling them.
constexpr std::uint32_t kSheetSize = 1254, kIconSize = 256;

HudPicture sheet(std::string_view key) {
  PaintCanvas canvas(kSheetSize, kSheetSize);
  for (const auto& [name, sprite] : hud_sprites()) {
    // Both sheets share one sprite table, so entries belonging to the other image are passed over.
    if (sprite.image != key) continue;
    // Rounding brings the corner back to a whole pixel: a fraction made from pixel 100 may come
    // out as 99.99999, and cutting it off would shift the sprite by one.
    const Rect r{std::round(sprite.uv[0] * kSheetSize), std::round(sprite.uv[1] * kSheetSize), sprite.size[0],
                 sprite.size[1]};
    // The sheet decides how a name is read, as a character or as an element. Glyph names are not
    // looked up among the element painters, nor the reverse.
    if (key == kSheetGlyphs) {
      if (const char ch = glyph_char(name)) number_glyph(canvas, r, ch);
    } else if (const SpritePainter p = element_painter(name)) {
      p(canvas, r);
    }
  }
  return {kSheetSize, kSheetSize, canvas.rgba8()};
}

}  // namespace

std::span<const std::string_view> hud_embedded_image_keys() { return all_keys(); }

bool hud_embedded_image_known(std::string_view key) {
  const auto& k = all_keys();
  return std::find(k.begin(), k.end(), key) != k.end();
}

std::optional<HudPicture> hud_embedded_picture(std::string_view key) {
  // The sheets are handled first because icons() has no entry for them. This test and the head of
  // all_keys() must name the same two keys.
  if (key == kSheetElements || key == kSheetGlyphs) return sheet(key);
  for (const Icon& i : icons())
    if (i.key == key) {
      PaintCanvas canvas(kIconSize, kIconSize);
      // The rectangle starts at the origin, so the fixed coordinates in the icon functions are
      // canvas pixels and the clip covers the whole picture.
      i.paint(Pen(canvas, Rect{0, 0, static_cast<float>(kIconSize), static_cast<float>(kIconSize)}));
      return HudPicture{kIconSize, kIconSize, canvas.rgba8()};
    }
  return std::nullopt;
}

}  // namespace ui::hud::modern
