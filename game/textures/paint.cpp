/*
 * Paints shapes into a float canvas by asking a distance function how far each pixel centre lies
 * from the shape's edge. A frame maps pixels to shape points and limits the loop; the distance
 * becomes coverage, and the colour is blended over what the canvas already holds, so the order of
 * calls decides what ends up on top. The glyph functions produce centre lines, which sd_polylines
 * turns into a distance that can be painted like the others. Blending stays in premultiplied
 * colour, and rgba8 undoes that in the copy it returns.
 */
#include "game/textures/paint.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <glm/geometric.hpp>

namespace textures {

using glm::vec2;
using glm::vec4;

PaintCanvas::PaintCanvas(std::uint32_t w, std::uint32_t h)
    : width(w), height(h), px(static_cast<std::size_t>(w) * h, vec4(0)) {}

std::vector<std::uint8_t> PaintCanvas::rgba8() const {
  std::vector<std::uint8_t> out(px.size() * 4);
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (std::size_t i = 0; i < px.size(); ++i) {
    const vec4 p = px[i];
    // Divides the alpha back out, with a guard because an untouched pixel would give 0/0.
    // Half-covered red is stored as (0.5, 0, 0, 0.5) and comes out as red 255 with alpha 128.
    const glm::vec3 straight = p.a > 0 ? glm::vec3(p) / p.a : glm::vec3(0);
    out[i * 4 + 0] = byte(straight.r);
    out[i * 4 + 1] = byte(straight.g);
    out[i * 4 + 2] = byte(straight.b);
    out[i * 4 + 3] = byte(p.a);
  }
  return out;
}

PaintFrame pixel_frame(float x, float y, float w, float h) {
  PaintFrame f;
  // Rounds outwards so that partly covered border pixels stay in: x = 1.5 and w = 2 give x0 = 1
  // and x1 = 4.
  f.x0 = static_cast<std::int32_t>(std::floor(x));
  f.y0 = static_cast<std::int32_t>(std::floor(y));
  f.x1 = static_cast<std::int32_t>(std::ceil(x + w));
  f.y1 = static_cast<std::int32_t>(std::ceil(y + h));
  return f;
}

void paint(PaintCanvas& c, const PaintFrame& f, const Distance& shape, const Shade& shade) {
  const std::int32_t x0 = std::max(f.x0, 0), y0 = std::max(f.y0, 0);
  // The canvas size is unsigned and the frame's edge signed, so they are compared in 64 bits; a
  // negative edge stays negative and leaves the loop empty.
  const std::int32_t x1 = std::min<std::int64_t>(f.x1, c.width), y1 = std::min<std::int64_t>(f.y1, c.height);
  for (std::int32_t row = y0; row < y1; ++row)
    for (std::int32_t col = x0; col < x1; ++col) {
      const vec2 p = (vec2(static_cast<float>(col) + 0.5f, static_cast<float>(row) + 0.5f) - f.origin) / f.unit;
      // Multiplying by unit turns the distance into pixels, which keeps the soft edge one pixel
      // wide at any scale: -0.5 pixels or less is full cover, 0 is half, 0.5 or more is none.
      const float cov = std::clamp(0.5f - f.unit * shape(p), 0.0f, 1.0f);
      if (cov <= 0) continue;
      const vec4 s = shade(p);
      const float a = cov * s.a;
      if (a <= 0) continue;
      vec4& d = c.px[static_cast<std::size_t>(row) * c.width + col];
      d = vec4(glm::vec3(s) * a, a) + d * (1.0f - a);
    }
}

// Each side keeps the tighter of two limits, so the box can only shrink. The bounds are used as
// pixel indices directly, which holds for unit 1 and origin 0. Bounds of 10 to 20 with reach 2
// leave at most columns 8 to 21.
PaintFrame narrowed(PaintFrame f, vec4 b, float reach) {
  f.x0 = std::max(f.x0, static_cast<std::int32_t>(std::floor(b.x - reach)));
  f.y0 = std::max(f.y0, static_cast<std::int32_t>(std::floor(b.y - reach)));
  f.x1 = std::min(f.x1, static_cast<std::int32_t>(std::ceil(b.z + reach)));
  f.y1 = std::min(f.y1, static_cast<std::int32_t>(std::ceil(b.w + reach)));
  return f;
}

void paint_layers(PaintCanvas& c, const PaintFrame& f, const Distance& shape, std::span<const PaintLayer> layers) {
  const std::int32_t x0 = std::max(f.x0, 0), y0 = std::max(f.y0, 0);
  const std::int32_t x1 = std::min<std::int64_t>(f.x1, c.width), y1 = std::min<std::int64_t>(f.y1, c.height);
  for (std::int32_t row = y0; row < y1; ++row)
    for (std::int32_t col = x0; col < x1; ++col) {
      const vec2 p = (vec2(static_cast<float>(col) + 0.5f, static_cast<float>(row) + 0.5f) - f.origin) / f.unit;
      const float d = shape(p);
      vec4& out = c.px[static_cast<std::size_t>(row) * c.width + col];
      for (const PaintLayer& layer : layers) {
        // Subtracting grow moves the edge outwards without asking for the distance again. At unit
        // 1 and d = 2, a layer with grow 3 is fully covered and one with grow 0 not at all, so
        // only the outline shows there.
        const float a = std::clamp(0.5f - f.unit * (d - layer.grow), 0.0f, 1.0f) * layer.weight;
        if (a > 0) out = vec4(layer.colour * a, a) + out * (1.0f - a);
      }
    }
}

void paint(PaintCanvas& c, const PaintFrame& f, const Distance& shape, glm::vec3 colour, float weight) {
  const vec4 s(colour, weight);
  paint(c, f, shape, [s](vec2) { return s; });
}

float sd_disc(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }

float sd_box(vec2 p, vec2 c, vec2 half, float r) {
  // q is measured from the box shrunk by r. Outside that box the positive parts give the distance,
  // inside it the larger negative part does, and taking r off at the end rounds the corners. With
  // p (13, 5), centre (5, 5), half (5, 5) and r 0, q is (3, -5) and the result is 3.
  const vec2 q = glm::abs(p - c) - (half - vec2(r));
  return glm::length(glm::max(q, vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float sd_segment(vec2 p, vec2 a, vec2 b) {
  const vec2 pa = p - a, ba = b - a;
  // This is the squared length. h is the projection of p along the segment, held to 0..1 so that
  // points past an end measure to that end; a segment of no length uses h = 0 to avoid dividing by
  // zero.
  const float len = glm::dot(ba, ba);
  const float h = len > 0 ? std::clamp(glm::dot(pa, ba) / len, 0.0f, 1.0f) : 0.0f;
  return glm::length(pa - ba * h);
}

float sd_triangle(vec2 p, vec2 a, vec2 b, vec2 c) {
  const vec2 pts[] = {a, b, c};
  return sd_polygon(p, pts);
}

float sd_polygon(vec2 p, std::span<const vec2> pts) {
  if (pts.empty()) return std::numeric_limits<float>::infinity();
  float d = std::numeric_limits<float>::infinity();
  bool inside = false;
  for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    d = std::min(d, sd_segment(p, pts[i], pts[j]));
    const vec2 a = pts[i], b = pts[j];
    // Flips for each edge crossed by a ray going right from p, so an odd count means inside. The
    // same strict test on both ends counts a shared corner once and skips level edges, whose
    // height would be a zero divisor.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside ? -d : d;
}

float sd_polylines(vec2 p, std::span<const Polyline> lines) {
  float d = std::numeric_limits<float>::infinity();
  for (const Polyline& l : lines) {
    // A single point has no segment for the loop below, yet the dots of '.' and ':' depend on it.
    if (l.size() == 1) d = std::min(d, glm::length(p - l[0]));
    for (std::size_t i = 1; i < l.size(); ++i) d = std::min(d, sd_segment(p, l[i - 1], l[i]));
  }
  return d;
}

vec4 polyline_bounds(std::span<const Polyline> lines) {
  vec4 b(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
         -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
  for (const Polyline& l : lines)
    for (const vec2 p : l) b = vec4(std::min(b.x, p.x), std::min(b.y, p.y), std::max(b.z, p.x), std::max(b.w, p.y));
  return b;
}

Polyline arc(vec2 c, vec2 radii, float a0, float a1, int steps) {
  Polyline out;
  // The angle is divided by steps, so it must be at least 1. Both ends are included (24 steps give
  // 25 points), and a1 below a0 walks the arc backwards.
  steps = std::max(steps, 1);
  for (int i = 0; i <= steps; ++i) {
    const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps);
    out.push_back(c + radii * vec2(std::cos(a), std::sin(a)));
  }
  return out;
}

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Polyline join(Polyline a, const Polyline& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

std::vector<Polyline> stroke_glyph(char ch, vec4 box) {
  const float l = box.x, t = box.y, r = box.z, b = box.w;
  const float w = r - l, h = b - t, cx = (l + r) / 2, cy = (t + b) / 2;
  auto at = [&](float fx, float fy) { return vec2(l + fx * w, t + fy * h); };
  switch (ch) {
    case '0': {
      // The caps take at most half the height each; a 30 x 50 box gets caps 15 high, and joining
      // them draws the straight sides of 20.
      const float rad = std::min(w / 2, h / 2);
      Polyline top = arc({cx, t + rad}, {w / 2, rad}, kPi, 2 * kPi);
      Polyline bottom = arc({cx, b - rad}, {w / 2, rad}, 0, kPi);
      Polyline all = join(top, bottom);
      all.push_back(all.front());
      return {all};
    }
    case '1': return {{at(0.02f, 0.28f), at(0.66f, 0), at(0.66f, 1)}};
    case '2': {
      const float ry = std::min(w / 2, 0.3f * h);
      Polyline p = arc({cx, t + ry}, {w / 2, ry}, kPi - 0.35f, 2 * kPi + 0.6f);
      p.push_back(at(0, 1));
      p.push_back(at(1, 1));
      return {p};
    }
    case '3': {
      // The bowls meet in the middle at 0.48 of the height (2 x 0.24 from the top, 2 x 0.26 from
      // the bottom), so their radii must change together.
      Polyline top = arc({cx, t + 0.24f * h}, {0.46f * w, 0.24f * h}, kPi + 0.45f, 2.5f * kPi);
      Polyline bottom = arc({cx, b - 0.26f * h}, {0.5f * w, 0.26f * h}, -0.5f * kPi, kPi - 0.45f);
      return {join(top, bottom)};
    }
    case '4': return {{at(0.74f, 1), at(0.74f, 0), at(0, 0.68f), at(1, 0.68f)}};
    case '5': {
      Polyline p{at(0.95f, 0), at(0.1f, 0), at(0.04f, 0.47f)};
      return {join(p, arc({cx, b - 0.29f * h}, {0.5f * w, 0.29f * h}, kPi + 0.6f, 3 * kPi - 0.45f))};
    }
    case '6':
    case '9': {
      // Runs backwards from the upper right over the top to the left side, then down to 0.7 of the
      // height, where the loop has its leftmost point. A 9 is this figure given a half turn.
      Polyline stem = arc({cx, t + 0.5f * h}, {0.5f * w, 0.5f * h}, 1.5f * kPi + 0.6f, kPi);
      stem.push_back(at(0, 0.7f));
      Polyline loop = arc({cx, b - 0.3f * h}, {0.5f * w, 0.3f * h}, 0, 2 * kPi, 32);
      std::vector<Polyline> out{stem, loop};
      if (ch == '9')
        for (Polyline& line : out)
          for (vec2& q : line) q = vec2(l + r - q.x, t + b - q.y);
      return out;
    }
    case '7': return {{at(0, 0), at(1, 0), at(0.32f, 1)}};
    case '8':
      return {arc({cx, t + 0.23f * h}, {0.44f * w, 0.23f * h}, 0, 2 * kPi, 32),
              arc({cx, b - 0.27f * h}, {0.5f * w, 0.27f * h}, 0, 2 * kPi, 32)};
    case 'A': return {{at(0, 1), at(0.5f, 0), at(1, 1)}, {at(0.22f, 0.64f), at(0.78f, 0.64f)}};
    case 'B': {
      Polyline p{at(0, 0.48f), at(0, 0), at(0.72f, 0)};
      p = join(p, arc({l + 0.72f * w, t + 0.24f * h}, {0.28f * w, 0.24f * h}, -0.5f * kPi, 0.5f * kPi));
      p.push_back(at(0, 0.48f));
      p.push_back(at(0.7f, 0.48f));
      p = join(p, arc({l + 0.7f * w, b - 0.26f * h}, {0.3f * w, 0.26f * h}, -0.5f * kPi, 0.5f * kPi));
      p.push_back(at(0, 1));
      p.push_back(at(0, 0.48f));
      return {p};
    }
    case 'L': return {{at(0, 0), at(0, 1), at(1, 1)}};
    case 'R': {
      Polyline p{at(0, 1), at(0, 0), at(0.7f, 0)};
      p = join(p, arc({l + 0.7f * w, t + 0.26f * h}, {0.3f * w, 0.26f * h}, -0.5f * kPi, 0.5f * kPi));
      p.push_back(at(0, 0.52f));
      return {p, {at(0.4f, 0.52f), at(1, 1)}};
    }
    case 'S': {
      Polyline top = arc({cx, t + 0.25f * h}, {0.47f * w, 0.25f * h}, -0.45f, -1.5f * kPi);
      Polyline bottom = arc({cx, b - 0.25f * h}, {0.5f * w, 0.25f * h}, -0.5f * kPi, kPi - 0.45f);
      return {join(top, bottom)};
    }
    case 'T': return {{at(0, 0), at(1, 0)}, {at(0.5f, 0), at(0.5f, 1)}};
    case 'X':
    case 'x': return {{at(0, 0), at(1, 1)}, {at(1, 0), at(0, 1)}};
    case 'Y': return {{at(0, 0), at(0.5f, 0.5f), at(1, 0)}, {at(0.5f, 0.5f), at(0.5f, 1)}};
    case '+': return {{vec2(cx, t), vec2(cx, b)}, {vec2(l, cy), vec2(r, cy)}};
    case '-': return {{vec2(l, cy), vec2(r, cy)}};
    case '.': return {{vec2(cx, cy)}};
    case '/': return {{at(0, 1), at(1, 0)}};
    case ':': return {{vec2(cx, t)}, {vec2(cx, b)}};
    default: return {};
  }
}

// '.' and ':' lie on one vertical line and need no width, while a character without lines still
// takes the default width in stroke_text.
float stroke_glyph_width(char c, float height) {
  switch (c) {
    case '1': return 0.34f * height;
    case 'A': return 0.66f * height;
    case 'L': return 0.5f * height;
    case 'T': case 'X': case 'x': case 'Y': case '+': return 0.62f * height;
    case '-': case '/': return 0.5f * height;
    case '.': case ':': return 0;
    case ' ': return 0.35f * height;
    default: return 0.58f * height;
  }
}

std::vector<Polyline> stroke_text(std::string_view text, vec2 centre, float height, float gap) {
  float total = 0;
  // Gaps count only between characters. "LB" at height 20 with gap 4 totals 10 + 4 + 11.6 = 25.6,
  // so a centre at x = 100 starts the line at 87.2.
  for (std::size_t i = 0; i < text.size(); ++i) total += stroke_glyph_width(text[i], height) + (i ? gap : 0);
  float x = centre.x - total / 2;
  const float top = centre.y - height / 2;
  std::vector<Polyline> out;
  for (char c : text) {
    const float w = stroke_glyph_width(c, height);
    for (Polyline& l : stroke_glyph(c, {x, top, x + w, top + height})) out.push_back(std::move(l));
    x += w + gap;
  }
  return out;
}

}  // namespace textures
