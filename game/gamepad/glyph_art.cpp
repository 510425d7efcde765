// The button sheets the program carries, one per pad family: every glyph of
// the rectangle table painted inside its rectangle (6 pixels clear of its
// edges), with its letters or symbol drawn in, since a glyph cut from a sheet
// has no label.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/gamepad/glyphs.hpp"
#include "game/textures/paint.hpp"

namespace gamepad::glyphs {
namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;
using textures::Distance;
using textures::PaintCanvas;
using textures::Polyline;

// kInk darkens the edges and the arrow, and kFaceTop to kFaceBottom is the vertical gradient that
// body() lays over a face.
constexpr vec3 kRim{0.78f, 0.78f, 0.80f}, kFaceTop{0.24f, 0.245f, 0.26f}, kFaceBottom{0.08f, 0.08f, 0.09f},
    kInk{0.03f, 0.03f, 0.035f}, kWhite{0.95f, 0.95f, 0.95f}, kGrey{0.45f, 0.45f, 0.48f};

// Drawing context for one rectangle of the sheet. It holds the canvas by reference, so it must not
// outlive it. Within the unnamed namespace it hides the header's own Glyph. Code outside that
// namespace which named Glyph here would be ambiguous.
struct Glyph {
  PaintCanvas& canvas;
  textures::PaintFrame clip;
  vec2 c;       // the rectangle's middle
  // Takes 8 pixels off each side: the 270 x 268 "cross" gives 127 x 126. A rectangle has to be
  // larger than 16 pixels both ways, or this turns negative.
  vec2 half;    // half of the room inside the margin
  Glyph(PaintCanvas& cv, const SheetRect& r)
      : canvas(cv),
        clip(textures::pixel_frame(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                                   static_cast<float>(r.h))),
        c(static_cast<float>(r.x) + static_cast<float>(r.w) / 2, static_cast<float>(r.y) + static_cast<float>(r.h) / 2),
        half(static_cast<float>(r.w) / 2 - 8, static_cast<float>(r.h) / 2 - 8) {}
  void fill(const Distance& d, vec3 colour, float weight = 1) const { textures::paint(canvas, clip, d, colour, weight); }
  // A button body: a light rim, then a dark face lit from above.
  void body(const Distance& d, float rim) const {
    // Widest layer first: ink over the whole shape, then the rim pulled in by 2 pixels, which
    // leaves a thin dark outline.
    const textures::PaintLayer layers[] = {{0, kInk, 0.85f}, {-2, kRim, 1}};
    textures::paint_layers(canvas, clip, d, layers);
    // The gradient spans the room in the rectangle, not the shape. A flat shape shows only its
    // middle part: "l1" has half.y 95 but a pill of 65.3, so t runs from about 0.16 to 0.84.
    const float top = c.y - half.y, height = 2 * half.y;
    // Adding to a signed distance moves the edge inward, so the face starts `rim` pixels inside
    // the body and the light ring stays visible around it.
    textures::paint(canvas, clip, [d, rim](vec2 p) { return d(p) + rim; }, [top, height](vec2 p) {
      const float t = std::clamp((p.y - top) / height, 0.0f, 1.0f);
      return vec4(glm::mix(kFaceTop, kFaceBottom, t), 1.0f);
    });
  }
  // Letters in a colour, with a dark edge.
  void text(std::string_view s, float height, vec3 colour, vec2 at) const {
    // Used as a distance from the line's middle, so a letter's line is twice this thick. At height
    // 100 the stroke reaches 10 pixels and the dark edge 14.
    const float stroke = 0.1f * height;
    const auto lines = textures::stroke_text(s, at, height, 0.22f * height);
    const float edge = stroke + 0.04f * height;
    const textures::PaintLayer layers[] = {{edge, kInk, 0.8f}, {stroke, colour, 1}};
    // The bounds cover the bare lines without their thickness, so the frame is grown by the edge
    // and 2 pixels more. Without that the outline would be cut off.
    textures::paint_layers(canvas, textures::narrowed(clip, textures::polyline_bounds(lines), edge + 2),
                           [lines](vec2 p) { return textures::sd_polylines(p, lines); }, layers);
  }
  void stroke(std::vector<Polyline> lines, float radius, vec3 colour) const {
    // Has to be worked out before `lines` is moved into the lambda below, which leaves the vector
    // without its points.
    const auto frame = textures::narrowed(clip, textures::polyline_bounds(lines), radius + 2);
    textures::paint(canvas, frame, [lines = std::move(lines), radius](vec2 p) { return textures::sd_polylines(p, lines) - radius; },
                    colour);
  }
};

Distance disc_of(vec2 c, float r) {
  // Captures by copy, since the returned function is called after the arguments are gone.
  return [=](vec2 p) { return textures::sd_disc(p, c, r); };
}
Distance box_of(vec2 c, vec2 half, float r) {
  return [=](vec2 p) { return textures::sd_box(p, c, half, r); };
}

// A round face button with a letter or symbol.
void face_button(const Glyph& g, std::string_view name) {
  // The smaller side sets the radius, so the disc stays round and fits in a rectangle that is not
  // square.
  const float R = std::min(g.half.x, g.half.y);
  g.body(disc_of(g.c, R), 0.09f * R);
  // s is about half the symbol's size and w half its line thickness. With R = 126 they are 52.9
  // and 10.7 pixels.
  const float s = 0.42f * R, w = 0.085f * R;
  if (name.size() == 1) {
    static constexpr std::pair<char, vec3> kLetters[] = {{'a', {0.42f, 0.78f, 0.27f}}, {'b', {0.93f, 0.27f, 0.22f}},
                                                         {'x', {0.22f, 0.53f, 0.96f}}, {'y', {0.99f, 0.79f, 0.16f}}};
    vec3 colour = kWhite;
    for (const auto& [ch, col] : kLetters)
      if (ch == name[0]) colour = col;
    // Right for lower-case letters only; paint_glyph sends just a, b, x and y here as single
    // characters.
    const char upper = static_cast<char>(name[0] - 'a' + 'A');
    g.text(std::string_view(&upper, 1), 0.95f * R, colour, g.c);
  } else if (name == "cross") {
    g.stroke({{g.c + vec2(-s, -s), g.c + vec2(s, s)}, {g.c + vec2(-s, s), g.c + vec2(s, -s)}}, w,
             vec3(0.49f, 0.70f, 0.96f));
  } else if (name == "circle") {
    // The absolute distance less w keeps a band of w on both sides of the outline, which turns a
    // filled disc into a ring. The square below works the same way.
    g.fill([c = g.c, s, w](vec2 p) { return std::fabs(textures::sd_disc(p, c, s * 1.05f)) - w; }, vec3(0.96f, 0.38f, 0.41f));
  } else if (name == "square") {
    g.fill([c = g.c, s, w](vec2 p) { return std::fabs(textures::sd_box(p, c, vec2(0.9f * s), 0.05f * s)) - w; },
           vec3(0.91f, 0.52f, 0.86f));
  } else if (name == "triangle") {
    // The first point is repeated at the end because a polyline does not close itself.
    const Polyline tri{g.c + vec2(0, -1.05f * s), g.c + vec2(1.1f * s, 0.85f * s), g.c + vec2(-1.1f * s, 0.85f * s),
                       g.c + vec2(0, -1.05f * s)};
    g.stroke({tri}, w, vec3(0.27f, 0.86f, 0.72f));
  }
}

// A bumper: a wide pill with its name.
void bumper(const Glyph& g, std::string_view label) {
  // Height is capped at 0.42 of the width, so a nearly square rectangle still gives a wide pill.
  const vec2 half{g.half.x, std::min(g.half.y, 0.42f * g.half.x)};
  g.body(box_of(g.c, half, 0.55f * half.y), 0.1f * half.y);
  g.text(label, 0.95f * half.y, kWhite, g.c);
}

// A trigger: rounded over the top, squarer below.
void trigger(const Glyph& g, std::string_view label) {
  const vec2 c = g.c, half{std::min(g.half.x, 0.9f * g.half.y), g.half.y};
  // The corner radius depends on the half the point lies in; y grows downward. half.x is at most
  // 0.9 half.y, so the larger radius is at most 0.63 half.y and the two halves meet on straight
  // sides.
  g.body([c, half](vec2 p) { return textures::sd_box(p, c, half, p.y < c.y ? 0.7f * half.x : 0.2f * half.x); },
         0.08f * half.x);
  g.text(label, 0.7f * half.x, kWhite, c + vec2(0, 0.1f * half.y));
}

// A stick seen from above: a ringed cap with its name.
void stick(const Glyph& g, std::string_view label) {
  const float R = std::min(g.half.x, g.half.y);
  g.body(disc_of(g.c, R), 0.09f * R);
  g.fill([c = g.c, R](vec2 p) { return std::fabs(textures::sd_disc(p, c, 0.7f * R)) - 0.03f * R; }, kGrey);
  g.text(label, 0.5f * R, kWhite, g.c);
}

// The D-pad with one arm pressed and its arrow.
void dpad(const Glyph& g, std::string_view dir) {
  const float R = std::min(g.half.x, g.half.y);
  const vec2 c = g.c;
  const Distance plus = [c, R](vec2 p) {
    // The smaller of two distances joins the shapes: an upright and a level bar make the plus.
    return std::min(textures::sd_box(p, c, {0.33f * R, R}, 0.1f * R), textures::sd_box(p, c, {R, 0.33f * R}, 0.1f * R));
  };
  g.body(plus, 0.07f * R);
  // Up is the default, so "up" needs no test.
  vec2 d{0, -1};
  if (dir == "down") d = {0, 1};
  if (dir == "left") d = {-1, 0};
  if (dir == "right") d = {1, 0};
  // The lit patch runs from 0.32 R to 0.92 R along the arm, just inside the face, which ends at
  // 0.93 R.
  const vec2 arm = c + d * (0.62f * R);
  const vec2 half = d.x == 0 ? vec2(0.24f * R, 0.3f * R) : vec2(0.3f * R, 0.24f * R);
  g.fill(box_of(arm, half, 0.06f * R), kWhite);
  // A quarter turn of d. Building the arrow from d and side lets one formula serve all four
  // directions.
  const vec2 side{-d.y, d.x};
  const vec2 tip = arm + d * (0.16f * R), base = arm - d * (0.12f * R);
  const Polyline tri{tip, base + side * (0.16f * R), base - side * (0.16f * R)};
  g.fill([tri](vec2 p) { return textures::sd_polygon(p, tri); }, kInk);
}

// The small middle buttons.
void menu_button(const Glyph& g, std::string_view name) {
  const bool pill = name == "create" || name == "options";
  const float R = std::min(g.half.x, g.half.y);
  if (pill) {
    const vec2 half{g.half.x, std::min(g.half.y, 0.55f * g.half.x)};
    g.body(box_of(g.c, half, 0.9f * half.y), 0.1f * half.y);
  } else {
    g.body(disc_of(g.c, R), 0.09f * R);
  }
  // Sizes the symbol, not the button. The Xbox "menu" has R = 80, so s is 28.8 and w 5.6.
  const float s = pill ? 0.5f * std::min(g.half.x, g.half.y) : 0.36f * R, w = 0.07f * R;
  if (name == "menu" || name == "options") {
    std::vector<Polyline> bars;
    for (float y : {-0.6f, 0.0f, 0.6f}) bars.push_back({g.c + vec2(-s, y * s), g.c + vec2(s, y * s)});
    g.stroke(bars, w, kWhite);
  } else if (name == "view") {
    const vec2 a = g.c + vec2(0.25f * s, 0.25f * s), b = g.c - vec2(0.25f * s, 0.25f * s);
    g.fill([a, s, w](vec2 p) { return std::fabs(textures::sd_box(p, a, vec2(0.6f * s), 0.1f * s)) - w; }, kWhite);
    // Order matters: this dark box covers the back window's lines before the front outline is
    // drawn. It is grown by w to reach the outline's outer edge.
    g.fill(box_of(b, vec2(0.6f * s + w), 0.1f * s), kFaceBottom);
    g.fill([b, s, w](vec2 p) { return std::fabs(textures::sd_box(p, b, vec2(0.6f * s), 0.1f * s)) - w; }, kWhite);
  } else {
    // create: an arrow rising out of a tray.
    const vec2 c = g.c;
    // Three strokes: the open tray, the shaft and the arrow head. A name that no earlier test
    // matched would also end here.
    g.stroke({{c + vec2(-0.8f * s, 0.1f * s), c + vec2(-0.8f * s, 0.8f * s), c + vec2(0.8f * s, 0.8f * s),
               c + vec2(0.8f * s, 0.1f * s)},
              {c + vec2(0, 0.45f * s), c + vec2(0, -0.85f * s)},
              {c + vec2(-0.45f * s, -0.4f * s), c + vec2(0, -0.85f * s), c + vec2(0.45f * s, -0.4f * s)}},
             w, kWhite);
  }
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return out;
}

// Picks the painter by sheet name. The names come from glyph_sheet_name, and a new one needs a
// branch here or it is drawn as a middle button.
void paint_glyph(PaintCanvas& canvas, std::string_view name, const SheetRect& r) {
  const Glyph g(canvas, r);
  if (name == "a" || name == "b" || name == "x" || name == "y" || name == "cross" || name == "circle" ||
      name == "square" || name == "triangle")
    face_button(g, name);
  else if (name == "lb" || name == "rb" || name == "l1" || name == "r1")
    bumper(g, upper(name));
  else if (name == "lt" || name == "rt" || name == "l2" || name == "r2")
    trigger(g, upper(name));
  else if (name == "ls" || name == "rs" || name == "l3" || name == "r3")
    stick(g, upper(name));
  else if (name.starts_with("dpad_"))
    dpad(g, name.substr(5));
  else
    menu_button(g, name);
}

}  // namespace

// The canvas is local to the call, as build_button_glyphs runs one call per family at the same
// time.
Pixels builtin_glyph_sheet(PadFamily family) {
  PaintCanvas canvas(kGlyphSheetSize, kGlyphSheetSize);
  for (std::uint8_t b = 0; b < kPadButtonCount; ++b) {
    const auto name = glyph_sheet_name(family, static_cast<PadButton>(b));
    // The whole D-pad has no sheet name and is left to draw_fallback.
    if (!name) continue;
    // The stick and its click share one picture.
    if (static_cast<PadButton>(b) == PadButton::LeftStickClick || static_cast<PadButton>(b) == PadButton::RightStickClick)
      continue;
    if (const auto r = glyph_sheet_rect(family, *name)) paint_glyph(canvas, *name, *r);
  }
  return Pixels{kGlyphSheetSize, kGlyphSheetSize, canvas.rgba8()};
}

}  // namespace gamepad::glyphs
