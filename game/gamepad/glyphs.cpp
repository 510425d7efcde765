/*
 * Builds the table of button glyphs and spawns them as UI nodes. build_button_glyphs paints a
 * sheet per family, and glyph_picture cuts each button out of it or falls back to draw_fallback.
 * The pictures are all 96 pixels high, so the width alone gives the aspect. The finished table
 * goes into the world as ButtonGlyphs, and spawn_button_glyph looks glyphs up in it, so the build
 * comes first. Without a renderer the same choice between sheet and fallback gives sizes and
 * labels, but no images.
 */
#include "game/gamepad/glyphs.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <future>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/hierarchy.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/node.hpp"

namespace gamepad::glyphs {

namespace {

using B = PadButton;
using glm::vec2;
using glm::vec3;

struct Row {
  PadFamily family;
  std::string_view name;
  SheetRect r;
};
constexpr PadFamily kPs = PadFamily::PlayStation, kXb = PadFamily::Xbox;
// Shared by the painter in glyph_art.cpp and by the cutter here, so a changed rectangle moves both
// together. The names must match glyph_sheet_name, and each rectangle must end within the sheet:
// Xbox "dpad_left" ends at 923 + 331 = 1254, exactly the edge.
constexpr std::array<Row, 32> kRects{{
    {kPs, "circle", {343, 60, 275, 267}},     {kPs, "create", {941, 670, 272, 189}},
    {kPs, "cross", {45, 60, 270, 268}},       {kPs, "dpad_down", {351, 924, 274, 256}},
    {kPs, "dpad_left", {628, 922, 288, 280}}, {kPs, "dpad_right", {943, 922, 254, 312}},
    {kPs, "dpad_up", {55, 924, 257, 259}},    {kPs, "l1", {0, 395, 327, 206}},
    {kPs, "l2", {642, 343, 268, 260}},        {kPs, "l3", {43, 624, 269, 276}},
    {kPs, "options", {642, 671, 280, 225}},   {kPs, "r1", {334, 395, 295, 214}},
    {kPs, "r2", {943, 356, 271, 245}},        {kPs, "r3", {345, 628, 270, 265}},
    {kPs, "square", {640, 61, 270, 267}},     {kPs, "triangle", {924, 61, 287, 267}},
    {kXb, "a", {49, 70, 278, 258}},           {kXb, "b", {327, 71, 276, 256}},
    {kXb, "dpad_down", {357, 906, 242, 328}}, {kXb, "dpad_left", {662, 923, 271, 331}},
    {kXb, "dpad_right", {966, 906, 256, 322}}, {kXb, "dpad_up", {0, 913, 283, 341}},
    {kXb, "lb", {0, 387, 312, 233}},          {kXb, "ls", {18, 638, 307, 259}},
    {kXb, "lt", {648, 340, 281, 280}},        {kXb, "menu", {630, 684, 288, 176}},
    {kXb, "rb", {342, 340, 287, 244}},        {kXb, "rs", {325, 640, 302, 266}},
    {kXb, "rt", {929, 355, 311, 251}},        {kXb, "view", {939, 682, 285, 198}},
    {kXb, "x", {626, 44, 280, 296}},          {kXb, "y", {928, 37, 284, 297}},
}};

// Shapes are measured in units of half the canvas height, from its middle.
using textures::sd_box;
using textures::sd_disc;
using textures::sd_segment;
using textures::sd_triangle;
using Shape = textures::Distance;

// Source-over of an opaque colour weighted by the shape's coverage.
void fill(FloatCanvas& c, const Shape& shape, vec3 colour, float weight = 1.0f) {
  textures::PaintFrame f;
  // The origin is the canvas's middle and 48 is half its fixed height of 96. So y runs from -1 to
  // 1 and x to width / 96 either way: 1.7 for a canvas 163 wide.
  f.origin = {static_cast<float>(c.width) / 2, 48.0f};
  f.unit = 48;
  textures::paint(c, f, shape, colour, weight);
}

constexpr vec3 kLight{0.78f, 0.78f, 0.80f}, kDark{0.09f, 0.09f, 0.10f}, kWhite3{0.93f, 0.93f, 0.93f},
    kGrey{0.42f, 0.42f, 0.45f};

void pill_base(FloatCanvas& c, const Shape& pill) {
  // Both fills shrink the shape, by 0.04 and 0.11. The difference of 0.07 leaves a light border of
  // about 3.4 pixels around the dark centre. The lambdas capture by reference, which is enough
  // because fill paints before it returns.
  fill(c, [&](vec2 p) { return pill(p) + 0.04f; }, kLight);
  fill(c, [&](vec2 p) { return pill(p) + 0.11f; }, kDark, 0.92f);
}

Shape plus() {
  return [](vec2 p) {
    // The union of an upright and a level bar, each 0.92 long from the middle and 0.31 to either
    // side.
    return std::min(sd_box(p, {0, 0}, {0.31f, 0.92f}, 0.1f), sd_box(p, {0, 0}, {0.92f, 0.31f}, 0.1f));
  };
}

glm::vec4 srgb(float r, float g, float b) {
  // The standard sRGB curve, needed because a label's colour is linear: 0.42 becomes about 0.147.
  // Colours given to fill() skip this step.
  auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return {lin(r), lin(g), lin(b), 1};
}

// A painted canvas with the text to lay over it; the label stays empty where shapes alone make the
// picture.
struct Drawn {
  FloatCanvas canvas;
  std::optional<GlyphLabel> label;
};

// Draws a button without any sheet. Canvas widths differ by shape, and the caller derives the
// aspect from them. Labels are views of string literals, so they stay valid after the return.
Drawn draw_fallback(PadFamily family, PadButton button) {
  const bool ps = family == PadFamily::PlayStation;
  const glm::vec4 white{1, 1, 1, 1};
  switch (button) {
    case B::South: case B::East: case B::West: case B::North: {
      Drawn d{FloatCanvas(96), std::nullopt};
      paint_button_disc(d.canvas);
      if (!ps) {
        static const std::array<std::pair<std::string_view, glm::vec4>, 4> kLetters = {
            {{"A", srgb(0.42f, 0.78f, 0.27f)}, {"B", srgb(0.93f, 0.27f, 0.22f)},
             {"X", srgb(0.22f, 0.53f, 0.96f)}, {"Y", srgb(0.99f, 0.79f, 0.16f)}}};
        // Indexed by the enum's value, so South, East, West and North must remain 0 to 3 in that
        // order.
        const auto& l = kLetters[static_cast<std::size_t>(button)];
        d.label = GlyphLabel{l.first, l.second, 0.62f};
      } else if (button == B::South) {
        fill(d.canvas, [](vec2 p) {
          // Taking 0.085 off the distance to a bare segment gives it thickness: 0.17 units across,
          // or about 8 pixels.
          return std::min(sd_segment(p, {-0.4f, 0.4f}, {0.4f, -0.4f}), sd_segment(p, {-0.4f, -0.4f}, {0.4f, 0.4f})) -
                 0.085f;
        }, {0.49f, 0.70f, 0.96f});
      } else if (button == B::East) {
        // The absolute distance less 0.085 keeps only a band along the outline. The square and
        // triangle below use the same trick.
        fill(d.canvas, [](vec2 p) { return std::fabs(sd_disc(p, {0, 0}, 0.42f)) - 0.085f; }, {0.96f, 0.38f, 0.41f});
      } else if (button == B::West) {
        fill(d.canvas, [](vec2 p) { return std::fabs(sd_box(p, {0, 0}, {0.38f, 0.38f}, 0.04f)) - 0.085f; },
             {0.91f, 0.52f, 0.86f});
      } else {
        fill(d.canvas, [](vec2 p) {
          return std::fabs(sd_triangle(p, {0, -0.44f}, {-0.47f, 0.36f}, {0.47f, 0.36f})) - 0.085f;
        }, {0.27f, 0.86f, 0.72f});
      }
      return d;
    }
    case B::LeftBumper: case B::RightBumper: {
      // 163 pixels give a half width of about 1.70 units, enough for the pill's 1.55 with some
      // room at each end.
      Drawn d{FloatCanvas(163), std::nullopt};
      pill_base(d.canvas, [](vec2 p) { return sd_box(p, {0, 0}, {1.55f, 0.72f}, 0.36f); });
      const bool left = button == B::LeftBumper;
      d.label = GlyphLabel{ps ? (left ? "L1" : "R1") : (left ? "LB" : "RB"), white, 0.5f};
      return d;
    }
    case B::LeftTrigger: case B::RightTrigger: {
      Drawn d{FloatCanvas(120), std::nullopt};
      // Larger corners above the middle and smaller below. Both radii are less than the half
      // height of 0.9, so the sides are straight where the two halves meet.
      pill_base(d.canvas, [](vec2 p) { return sd_box(p, {0, 0}, {1.1f, 0.9f}, p.y < 0 ? 0.55f : 0.18f); });
      const bool left = button == B::LeftTrigger;
      d.label = GlyphLabel{ps ? (left ? "L2" : "R2") : (left ? "LT" : "RT"), white, 0.5f};
      return d;
    }
    case B::LeftStick: case B::RightStick: case B::LeftStickClick: case B::RightStickClick: {
      Drawn d{FloatCanvas(96), std::nullopt};
      paint_button_disc(d.canvas);
      const bool click = button == B::LeftStickClick || button == B::RightStickClick;
      const bool left = button == B::LeftStick || button == B::LeftStickClick;
      // A click differs from the plain stick by this filled cap and a two-character label. The cap
      // goes first so that the grey ring lies over its edge.
      if (click) fill(d.canvas, [](vec2 p) { return sd_disc(p, {0, 0}, 0.66f); }, {0.25f, 0.25f, 0.27f});
      fill(d.canvas, [](vec2 p) { return std::fabs(sd_disc(p, {0, 0}, 0.66f)) - 0.035f; }, kGrey);
      if (!click) d.label = GlyphLabel{left ? "L" : "R", white, 0.55f};
      else d.label = GlyphLabel{ps ? (left ? "L3" : "R3") : (left ? "LS" : "RS"), white, 0.44f};
      return d;
    }
    case B::Select: case B::Start: {
      if (ps) {
        Drawn d{FloatCanvas(192), std::nullopt};
        // The corner radius equals the half height of 0.70, which makes the ends full half
        // circles. The 1.88 half width fits the 2.0 units of a 192 pixel canvas.
        pill_base(d.canvas, [](vec2 p) { return sd_box(p, {0, 0}, {1.88f, 0.70f}, 0.70f); });
        d.label = GlyphLabel{button == B::Select ? "SHARE" : "OPTIONS", white, 0.34f};
        return d;
      }
      Drawn d{FloatCanvas(96), std::nullopt};
      paint_button_disc(d.canvas);
      if (button == B::Select) {
        // Two overlapping windows.
        fill(d.canvas, [](vec2 p) { return std::fabs(sd_box(p, {0.1f, 0.1f}, {0.24f, 0.24f}, 0.05f)) - 0.045f; },
             kWhite3);
        // Painted between the two outlines, so the front window covers the lines of the back one
        // where they overlap.
        fill(d.canvas, [](vec2 p) { return sd_box(p, {-0.1f, -0.1f}, {0.26f, 0.26f}, 0.05f); }, kDark, 0.92f);
        fill(d.canvas, [](vec2 p) { return std::fabs(sd_box(p, {-0.1f, -0.1f}, {0.24f, 0.24f}, 0.05f)) - 0.045f; },
             kWhite3);
      } else {
        fill(d.canvas, [](vec2 p) {
          // Starts above any distance on the canvas, so the first bar always replaces it.
          float best = 1e9f;
          for (float y : {-0.24f, 0.0f, 0.24f}) best = std::min(best, sd_segment(p, {-0.34f, y}, {0.34f, y}));
          return best - 0.05f;
        }, kWhite3);
      }
      return d;
    }
    case B::DPad: case B::DPadUp: case B::DPadDown: case B::DPadLeft: case B::DPadRight: {
      Drawn d{FloatCanvas(96), std::nullopt};
      const Shape cross = plus();
      // Grown outward here, not shrunk as in pill_base. The arms reach 0.92 + 0.056 = 0.976, still
      // inside the canvas edge at 1.
      fill(d.canvas, [&](vec2 p) { return cross(p) - 0.056f; }, kLight);
      fill(d.canvas, cross, kDark, 0.92f);
      // In the enum's order of up, down, left, right, because the arm is picked by subtraction
      // below.
      const std::array<vec2, 4> arms = {vec2{0, -0.56f}, vec2{0, 0.56f}, vec2{-0.56f, 0}, vec2{0.56f, 0}};
      if (button == B::DPad) {
        for (vec2 a : arms) fill(d.canvas, [a](vec2 p) { return sd_disc(p, a, 0.12f); }, kGrey);
      } else {
        // DPadLeft is 15 and DPadUp 13, so k is 2: the arm at (-0.56, 0) with the wider, level
        // patch. Reordering the enum breaks this.
        const std::size_t k = static_cast<std::size_t>(button) - static_cast<std::size_t>(B::DPadUp);
        const vec2 half = k < 2 ? vec2{0.22f, 0.27f} : vec2{0.27f, 0.22f};
        fill(d.canvas, [&](vec2 p) { return sd_box(p, arms[k], half, 0.06f); }, kWhite3);
      }
      return d;
    }
  }
  // Reached only by a value outside the enum, which gets an empty canvas without a label.
  return {FloatCanvas(96), std::nullopt};
}

Pixels to_pixels(const FloatCanvas& c) { return {c.width, c.height, c.rgba8()}; }

// One axis of a resize with a triangle filter (wider when shrinking).
std::vector<float> resample(const std::vector<float>& src, std::uint32_t sw, std::uint32_t sh, std::uint32_t dw,
                            bool along_x) {
  // dw is the new length of the axis being resized, so in the vertical pass it is a height. The
  // other axis keeps its size.
  const std::uint32_t n_src = along_x ? sw : sh, n_dst = dw;
  const std::uint32_t lines = along_x ? sh : sw;
  const float ratio = static_cast<float>(n_src) / static_cast<float>(n_dst);
  // In source pixels. Shrinking 268 to 96 gives a ratio of 2.79, and the filter widens to match so
  // that no source pixel is skipped. When enlarging it stays at 1, which is plain linear blending.
  const float support = std::max(ratio, 1.0f);
  std::vector<float> out(static_cast<std::size_t>(along_x ? dw * sh : sw * dw) * 4, 0.0f);
  for (std::uint32_t o = 0; o < n_dst; ++o) {
    // Pixel middles lie at half positions. At a ratio of 2.79 the first output pixel is centred on
    // 1.40 in the source.
    const float centre = (static_cast<float>(o) + 0.5f) * ratio;
    // Cut off at the ends of the line; the weights lost there are made up by the division by
    // total.
    const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
    const int hi = std::min(static_cast<int>(n_src) - 1, static_cast<int>(std::ceil(centre + support)));
    std::vector<std::pair<int, float>> weights;
    float total = 0;
    for (int i = lo; i <= hi; ++i) {
      const float w = std::max(0.0f, 1.0f - std::fabs((static_cast<float>(i) + 0.5f - centre) / support));
      if (w > 0) weights.emplace_back(i, w), total += w;
    }
    if (total <= 0) continue;
    for (std::uint32_t l = 0; l < lines; ++l)
      for (const auto& [i, w] : weights) {
        // Both buffers are stored row by row. In the vertical pass l is the column, and the row
        // length is sw on both sides.
        const std::size_t s = along_x ? (static_cast<std::size_t>(l) * sw + i) : (static_cast<std::size_t>(i) * sw + l);
        const std::size_t d = along_x ? (static_cast<std::size_t>(l) * dw + o) : (static_cast<std::size_t>(o) * sw + l);
        // Dividing by total makes the weights add up to 1, so an even area keeps its value right
        // up to the border.
        for (int ch = 0; ch < 4; ++ch) out[d * 4 + ch] += src[s * 4 + ch] * (w / total);
      }
  }
  return out;
}

// The width of a cut scaled to 96 pixels high.
std::uint32_t cut_width(const SheetRect& r) {
  // Keeps the proportions: 275 x 267 gives 98.9, rounded to 99. A very narrow cut still gets one
  // pixel. The height must not be zero, which usable_rect ensures.
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(r.w * 96.0 / r.h)));
}

// The rectangle must lie inside the sheet, since the copy below does not check its indices;
// glyph_picture passes only what usable_rect accepted.
Pixels crop_and_scale(const Pixels& sheet, const SheetRect& r) {
  const std::uint32_t dw = cut_width(r);
  // The cut is copied out before scaling, so the filter cannot pull in pixels of a neighbouring
  // picture.
  std::vector<float> src(static_cast<std::size_t>(r.w) * r.h * 4);
  for (std::uint32_t y = 0; y < r.h; ++y)
    for (std::uint32_t x = 0; x < r.w; ++x)
      for (int ch = 0; ch < 4; ++ch)
        src[(static_cast<std::size_t>(y) * r.w + x) * 4 + ch] =
            sheet.rgba[((static_cast<std::size_t>(r.y) + y) * sheet.width + r.x + x) * 4 + ch];
  // Width first, then height: 275 x 267 becomes 99 x 267 and then 99 x 96. The second pass
  // therefore takes dw as its source width.
  const auto wide = resample(src, r.w, r.h, dw, true);
  const auto done = resample(wide, dw, r.h, 96, false);
  Pixels out{dw, 96, std::vector<std::uint8_t>(done.size())};
  // Rounded rather than cut off, and clamped so that the conversion to a byte stays in range.
  for (std::size_t i = 0; i < done.size(); ++i)
    out.rgba[i] = static_cast<std::uint8_t>(std::lround(std::clamp(done[i], 0.0f, 255.0f)));
  return out;
}

}  // namespace

std::uint16_t glyph_key(PadFamily family, PadButton button) {
  // The family sits above the low 8 bits and the button within them, so two different pairs cannot
  // share a key while both values fit in a byte.
  return static_cast<std::uint16_t>((static_cast<unsigned>(family) << 8) | static_cast<unsigned>(button));
}

const Glyph* ButtonGlyphs::find(PadFamily family, PadButton button) const {
  auto it = glyphs.find(glyph_key(family, button));
  // Points into the map, so it is valid only as long as that entry exists.
  return it == glyphs.end() ? nullptr : &it->second;
}

std::optional<std::string_view> glyph_sheet_name(PadFamily family, PadButton button) {
  const bool ps = family == PadFamily::PlayStation;
  switch (button) {
    case B::South: return ps ? "cross" : "a";
    case B::East: return ps ? "circle" : "b";
    case B::West: return ps ? "square" : "x";
    case B::North: return ps ? "triangle" : "y";
    case B::LeftBumper: return ps ? "l1" : "lb";
    case B::RightBumper: return ps ? "r1" : "rb";
    case B::LeftTrigger: return ps ? "l2" : "lt";
    case B::RightTrigger: return ps ? "r2" : "rt";
    // The stick and its click share a sheet name, so both get the same cut; only the drawn
    // fallback tells them apart.
    case B::LeftStick: case B::LeftStickClick: return ps ? "l3" : "ls";
    case B::RightStick: case B::RightStickClick: return ps ? "r3" : "rs";
    case B::DPad: return std::nullopt;
    case B::DPadUp: return "dpad_up";
    case B::DPadDown: return "dpad_down";
    case B::DPadLeft: return "dpad_left";
    case B::DPadRight: return "dpad_right";
    case B::Select: return ps ? "create" : "view";
    case B::Start: return ps ? "options" : "menu";
  }
  return std::nullopt;
}

std::optional<SheetRect> glyph_sheet_rect(PadFamily family, std::string_view name) {
  // A plain scan is enough for 32 rows.
  for (const Row& row : kRects)
    if (row.family == family && row.name == name) return row.r;
  return std::nullopt;
}

std::optional<Pixels> decode_glyph_sheet(std::span<const std::uint8_t> bytes) {
  auto image = eng::decode_png(bytes);
  if (!image) {
    spdlog::warn("button art: {}", image.error().to_string());
    return std::nullopt;
  }
  return Pixels{image->width, image->height, std::move(image->data)};
}

void paint_button_disc(FloatCanvas& canvas) {
  // The discs of 0.92 and 0.85 leave a light ring of 0.07 units, a little over 3 pixels.
  fill(canvas, [](vec2 p) { return sd_disc(p, {0, 0}, 0.92f); }, kLight);
  fill(canvas, [](vec2 p) { return sd_disc(p, {0, 0}, 0.85f); }, kDark, 0.92f);
}

namespace {
// The rectangle of the button's sheet picture when the table has one that lies inside a sheet of that size.
std::optional<SheetRect> usable_rect(PadFamily family, PadButton button, std::uint32_t width, std::uint32_t height) {
  const auto name = glyph_sheet_name(family, button);
  if (!name) return std::nullopt;
  const auto r = glyph_sheet_rect(family, *name);
  // The sums are made in 64 bits so that a large offset cannot wrap around and pass the test.
  // Empty rectangles are refused because cut_width divides by the height.
  if (!r || r->w == 0 || r->h == 0 || std::uint64_t(r->x) + r->w > width || std::uint64_t(r->y) + r->h > height)
    return std::nullopt;
  return r;
}
}  // namespace

GlyphPicture glyph_picture(PadFamily family, PadButton button, const Pixels* sheet) {
  // The sheet may be null, and its buffer must hold 4 bytes for each pixel of its stated size. If
  // either test or the rectangle fails, the glyph is drawn instead. A cut carries no label, as its
  // letters are already in the picture.
  if (sheet && sheet->rgba.size() >= std::size_t(sheet->width) * sheet->height * 4)
    if (const auto r = usable_rect(family, button, sheet->width, sheet->height))
      return {crop_and_scale(*sheet, *r), std::nullopt, false};
  Drawn d = draw_fallback(family, button);
  return {to_pixels(d.canvas), d.label, true};
}

void build_button_glyphs(eng::World& world) {
  ButtonGlyphs out;
  // Null when there is no renderer; every later choice between images and sizes alone hangs on
  // this pointer.
  auto* assets = world.try_resource_mut<eng::RenderAssets>();
  // The program paints its own sheets (their pixels need no decoding), the
  // two at once. Without a renderer no picture can be shown: the glyphs keep
  // their sizes and labels only, and no sheet is painted.
  std::array<std::optional<Pixels>, 2> sheets;
  if (assets) {
    // PlayStation is painted on a second thread while this one paints Xbox; get() waits for it and
    // passes on any exception.
    auto playstation = std::async(std::launch::async, [] { return builtin_glyph_sheet(PadFamily::PlayStation); });
    sheets[0] = builtin_glyph_sheet(PadFamily::Xbox);
    sheets[1] = playstation.get();
  }
  for (PadFamily family : {PadFamily::Xbox, PadFamily::PlayStation}) {
    // Must agree with the slots filled above: 0 for Xbox, 1 for PlayStation.
    const std::optional<Pixels>& sheet = sheets[family == PadFamily::Xbox ? 0 : 1];
    for (std::uint8_t b = 0; b < kPadButtonCount; ++b) {
      const auto button = static_cast<PadButton>(b);
      Glyph g;
      if (assets) {
        GlyphPicture pic = glyph_picture(family, button, sheet ? &*sheet : nullptr);
        // 96 is the height of both cuts and drawn canvases, so this is width / height.
        g.aspect = static_cast<float>(pic.pixels.width) / 96.0f;
        g.label = pic.label;
        eng::Image image;
        image.format = eng::ImageFormat::Rgba8Srgb;
        image.width = pic.pixels.width;
        image.height = pic.pixels.height;
        image.data = std::move(pic.pixels.rgba);
        g.image = assets->add_image(std::move(image));
      } else if (const auto r = usable_rect(family, button, kGlyphSheetSize, kGlyphSheetSize)) {
        // The same rounding as in crop_and_scale, so the layout is identical with and without a
        // renderer.
        g.aspect = static_cast<float>(cut_width(*r)) / 96.0f;
      } else {
        // Drawn only for its width and label; the pixels are dropped.
        const Drawn d = draw_fallback(family, button);
        g.aspect = static_cast<float>(d.canvas.width) / 96.0f;
        g.label = d.label;
      }
      out.glyphs.emplace(glyph_key(family, button), g);
    }
  }
  // Has to be set before the table is moved into the world on the next line.
  out.uploaded = assets != nullptr;
  world.insert_resource(std::move(out));
}

namespace {
eng::Node glyph_node(const Glyph& g, float size) {
  eng::Node n;
  // `size` is the height, and the width follows the aspect: 99 / 96 at size 40 gives 41.25 pixels.
  // Centring places the label child in the middle.
  n.width = eng::Val::px(g.aspect * size);
  n.height = eng::Val::px(size);
  n.justify_content = eng::JustifyContent::Center;
  n.align_items = eng::AlignItems::Center;
  return n;
}
// Rounded to a whole size: a label scale of 0.62 at size 40 gives 24.8, so 25.
eng::TextFont label_font(const GlyphLabel& l, float size) { return {{}, std::round(size * l.scale), 600}; }
}  // namespace

std::optional<eng::Entity> spawn_button_glyph(eng::World& world, const ButtonGlyphs& glyphs, eng::Entity parent,
                                              PadFamily family, PadButton button, float size) {
  const Glyph* g = glyphs.find(family, button);
  if (!g) return std::nullopt;
  // The image is spawned first because the label needs its entity as parent.
  const eng::Entity image = world.spawn(glyph_node(*g, size), eng::ImageNode{g->image, {1, 1, 1, 1}, std::nullopt},
                                        eng::Visibility::Inherited, eng::ChildOf{parent});
  if (g->label)
    world.spawn(eng::Text{std::string(g->label->text)}, label_font(*g->label, size), eng::TextColor{g->label->colour},
                eng::Visibility::Inherited, eng::ChildOf{image});
  return image;
}

PadButton glyph_button(prompts::PadButton button) {
  using P = prompts::PadButton;
  // Mapped name by name rather than cast, so neither enum depends on the order of the other.
  switch (button) {
    case P::South: return B::South;
    case P::East: return B::East;
    case P::West: return B::West;
    case P::North: return B::North;
    case P::DPadUp: return B::DPadUp;
    case P::DPadDown: return B::DPadDown;
    case P::DPadLeft: return B::DPadLeft;
    case P::DPadRight: return B::DPadRight;
    case P::LeftStick: return B::LeftStick;
    case P::RightStick: return B::RightStick;
    case P::LeftTrigger: return B::LeftTrigger;
    case P::RightTrigger: return B::RightTrigger;
    case P::LeftBumper: return B::LeftBumper;
    case P::RightBumper: return B::RightBumper;
    case P::LeftStickClick: return B::LeftStickClick;
    case P::RightStickClick: return B::RightStickClick;
    case P::Select: return B::Select;
    case P::Start: return B::Start;
  }
  // Only a value outside the enum gets here, and it is shown as South.
  return B::South;
}

}  // namespace gamepad::glyphs
