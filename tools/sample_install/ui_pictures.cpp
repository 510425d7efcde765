#include "tools/sample_install/ui_pictures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "engine/text/font.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/tosvik/sample_map.hpp"
#include "tools/sample_install/ironyard.hpp"
#include "tools/sample_install/saltmarsh.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/ui.hpp"

namespace sample_install {

const FontAtlas& font_atlas() {
  static const FontAtlas atlas = [] {
    FontAtlas a;
    std::unique_ptr<eng::text::SizedFace> face;
    if (auto font = eng::text::Font::load(eng::text::default_font_path()))
      if (auto f = eng::text::SizedFace::create(*font, {}, font->em_size_for_height(kUiFontPixelHeight)))
        face = std::move(*f);
    const int ascent = face ? static_cast<int>(std::lround(face->metrics().ascent)) : 18;
    int px = 1, py = 1, row = 0;
    for (char32_t c = 32; c < 127; ++c) {
      GlyphRec g;
      g.letter = static_cast<std::uint16_t>(c);
      eng::text::GlyphBitmap bm;
      if (face) {
        const std::uint32_t id = face->glyph_index(c);
        if (auto b = face->rasterize(id)) bm = std::move(*b);
        bm.advance = face->advance(id);
      } else if (c != ' ') {
        bm.width = 10;
        bm.height = 16;
        bm.left = 1;
        bm.top = 16;
        bm.coverage.assign(160, 255);
        bm.advance = 12;
      } else {
        bm.advance = 8;
      }
      bm.width = std::min(bm.width, 60);
      bm.height = std::min(bm.height, 60);
      if (px + bm.width + 1 > kUiAtlasSize) {
        px = 1;
        py += row + 1;
        row = 0;
      }
      if (py + bm.height + 1 > kUiAtlasSize) break;
      for (int y = 0; y < bm.height; ++y)
        for (int x = 0; x < bm.width; ++x) {
          const std::size_t src = static_cast<std::size_t>(y) * static_cast<std::size_t>(bm.width) + x;
          const std::uint8_t cov = src < bm.coverage.size() ? bm.coverage[src] : 0;
          std::uint8_t* p = &a.rgba[(static_cast<std::size_t>(py + y) * kUiAtlasSize + px + x) * 4];
          p[0] = p[1] = p[2] = 255;
          p[3] = cov;
        }
      g.x0 = static_cast<std::int8_t>(std::clamp(bm.left, -127, 127));
      g.y0 = static_cast<std::int8_t>(std::clamp(-bm.top, -127, 127));
      g.dx = static_cast<std::uint8_t>(std::clamp<long>(std::lround(bm.advance), 0, 255));
      g.w = static_cast<std::uint8_t>(bm.width);
      g.h = static_cast<std::uint8_t>(bm.height);
      g.s0 = static_cast<float>(px) / kUiAtlasSize;
      g.t0 = static_cast<float>(py) / kUiAtlasSize;
      g.s1 = static_cast<float>(px + bm.width) / kUiAtlasSize;
      g.t1 = static_cast<float>(py + bm.height) / kUiAtlasSize;
      a.glyphs.push_back(g);
      px += bm.width + 1;
      row = std::max(row, bm.height);
    }
    (void)ascent;
    return a;
  }();
  return atlas;
}

// An arrow: white with a dark edge, its tip at the picture's centre (the cursor is drawn centred on the point).
std::vector<std::uint8_t> cursor_pixels() {
  std::vector<std::uint8_t> px(32 * 32 * 4, 0);
  for (int y = 16; y < 32; ++y)
    for (int x = 16; x < 32; ++x) {
      const int dx = x - 16, dy = y - 16;
      if (dx > dy || dx + dy > 22) continue;
      const bool edge = dx == dy || dx == 0 || dx + dy >= 21;
      std::uint8_t* p = &px[(y * 32 + x) * 4];
      p[0] = p[1] = p[2] = edge ? 20 : 255;
      p[3] = 255;
    }
  return px;
}

// A 16 x 16 check box: a light frame, filled when ticked.
std::vector<std::uint8_t> checkbox_pixels(bool ticked) {
  std::vector<std::uint8_t> px(16 * 16 * 4, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool frame = x < 2 || y < 2 || x > 13 || y > 13;
      const bool tick = ticked && x > 3 && y > 3 && x < 12 && y < 12;
      if (!frame && !tick) continue;
      std::uint8_t* p = &px[(y * 16 + x) * 4];
      p[0] = frame ? 230 : 90;
      p[1] = frame ? 230 : 220;
      p[2] = frame ? 230 : 90;
      p[3] = 255;
    }
  return px;
}

// The drill yard's loading picture: the yard seen from its south wall, an evening sky over the far
// wall, the concrete floor, the box on the right and the low platform on the left.
std::vector<std::uint8_t> loadscreen_pixels() {
  constexpr int kSize = 64, kHorizon = 26, kWallTop = 20;
  std::vector<std::uint8_t> px(kSize * kSize * 4);
  auto put = [&](int x, int y, int r, int g, int b) {
    std::uint8_t* p = &px[(y * kSize + x) * 4];
    p[0] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
    p[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
    p[2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
    p[3] = 255;
  };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (y < kWallTop) put(x, y, 70 + 4 * y, 90 + 3 * y, 140 + y);                   // sky, warmer down to the wall
      else if (y < kHorizon) put(x, y, 78, 76, 80 - (x % 8 == 0 ? 10 : 0));            // far wall and its panels
      else put(x, y, 112 + (y - kHorizon), 110 + (y - kHorizon), 104 + (y - kHorizon) / 2);  // floor, nearer lighter
    }
  // The box: a lit front face and a darker side; the platform: a low slab.
  for (int y = 22; y < 40; ++y)
    for (int x = 40; x < 54; ++x) put(x, y, x < 50 ? 150 : 110, x < 50 ? 112 : 82, x < 50 ? 60 : 44);
  for (int y = 38; y < 44; ++y)
    for (int x = 6; x < 28; ++x) put(x, y, y == 38 ? 170 : 132, y == 38 ? 166 : 128, y == 38 ? 150 : 116);
  return px;
}

// The warren's minimap picture: its five by five rooms seen from above, the
// floors in olive, the walls dark, a doorway in the middle of every side.
std::vector<std::uint8_t> warren_map_pixels() {
  constexpr int kSize = 80, kRoomPx = 16;
  std::vector<std::uint8_t> px(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int rx = x % kRoomPx, ry = y % kRoomPx;
      const bool door_x = rx >= 6 && rx < 10, door_y = ry >= 6 && ry < 10;
      const bool edge = x < 1 || y < 1 || x >= kSize - 1 || y >= kSize - 1;
      const bool wall = edge || ((rx == 0 || rx == kRoomPx - 1) && !door_y) || ((ry == 0 || ry == kRoomPx - 1) && !door_x);
      std::uint8_t* p = &px[(y * kSize + x) * 4];
      p[0] = wall ? 30 : 128;
      p[1] = wall ? 36 : 140;
      p[2] = wall ? 28 : 92;
      p[3] = 255;
    }
  return px;
}

// The drill yard's minimap picture, 1024 inches a side seen from above: the
// concrete floor, the walls around it, the box north-east of the middle and
// the low platform south-west of it.
std::vector<std::uint8_t> yard_map_pixels() {
  constexpr int kSize = 64;  // 16 inches a pixel; north (+y) at the top
  std::vector<std::uint8_t> px(kSize * kSize * 4);
  auto inside = [](int x, int y, float x0, float y0, float x1, float y1) {
    const float wx = -512 + 16 * (static_cast<float>(x) + 0.5f), wy = 512 - 16 * (static_cast<float>(y) + 0.5f);
    return wx >= x0 && wx < x1 && wy >= y0 && wy < y1;
  };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool wall = x < 2 || y < 2 || x >= kSize - 2 || y >= kSize - 2;
      const bool raised = inside(x, y, 96, 96, 192, 192) || inside(x, y, -256, -256, -192, -192);
      std::uint8_t* p = &px[(y * kSize + x) * 4];
      p[0] = wall ? 40 : raised ? 160 : 118;
      p[1] = wall ? 40 : raised ? 120 : 118;
      p[2] = wall ? 46 : raised ? 60 : 112;
      p[3] = 255;
    }
  return px;
}

// ---- Objective icons ----

namespace {

constexpr int kIconSize = 32;

// The flags' and bomb sites' labels drawn without the font: a 5 x 7 letter
// (a row per byte, bit 4 leftmost), the A with a pointed top so that it never
// reads as an H.
std::array<std::uint8_t, 7> letter_rows(char letter) {
  switch (letter) {
    case 'a': return {0x04, 0x0A, 0x11, 0x11, 0x1F, 0x11, 0x11};
    case 'b': return {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E};
    case 'c': return {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E};
    default: return {};
  }
}

// The label's capital letter as coverage over the icon, centred on it. The
// HUD draws the icons 15 or 16 of its 480 units high (12 pixels in a 360-line
// window, 24 in a 720-line one), so the letter is a heavy capital of the
// bundled font 15 pixels high, whose strokes stay some 3 pixels wide and
// survive that shrinking; without the font, the 5 x 7 letter in cells of 2 x 2.
std::vector<std::uint8_t> letter_coverage(char letter) {
  std::vector<std::uint8_t> cov(kIconSize * kIconSize, 0);
  if (letter == 0) return cov;
  static const std::unique_ptr<eng::text::SizedFace> face = [] {
    std::unique_ptr<eng::text::SizedFace> out;
    if (auto font = eng::text::Font::load(eng::text::default_font_path())) {
      const eng::text::Variation heavy[] = {{eng::text::kWeightAxis, 800}};
      // Inter's capitals are some 0.73 of the em high.
      if (auto f = eng::text::SizedFace::create(*font, heavy, 15.0f / 0.727f)) out = std::move(*f);
    }
    return out;
  }();
  const char capital = static_cast<char>(letter - 'a' + 'A');
  if (face) {
    const std::uint32_t id = face->glyph_index(static_cast<char32_t>(capital));
    const auto bounds = face->outline_bounds(id);
    if (auto bm = face->rasterize(id); bm && bounds && bm->width > 0) {
      // The outline's box centred on the icon's middle, to the nearest pixel.
      const float cx = 0.5f * ((*bounds)[0] + (*bounds)[2]), cy = 0.5f * ((*bounds)[1] + (*bounds)[3]);
      const int pen_x = static_cast<int>(std::lround(16 - cx)), base_y = static_cast<int>(std::lround(16 + cy));
      for (int y = 0; y < bm->height; ++y)
        for (int x = 0; x < bm->width; ++x) {
          const int ix = pen_x + bm->left + x, iy = base_y - bm->top + y;
          if (ix < 0 || iy < 0 || ix >= kIconSize || iy >= kIconSize) continue;
          cov[static_cast<std::size_t>(iy * kIconSize + ix)] = bm->coverage[static_cast<std::size_t>(y * bm->width + x)];
        }
      return cov;
    }
  }
  const auto rows = letter_rows(letter);
  for (int y = 9; y < 23; ++y)
    for (int x = 11; x < 21; ++x)
      if (rows[static_cast<std::size_t>((y - 9) / 2)] >> (4 - (x - 11) / 2) & 1) cov[static_cast<std::size_t>(y * kIconSize + x)] = 255;
  return cov;
}

// A mark as coverage over the icon, its strokes 2 to 3 pixels wide like the
// letters', inside the disc; each pixel is sampled 4 x 4 times.
std::vector<std::uint8_t> mark_coverage(IconMark mark) {
  std::vector<std::uint8_t> cov(kIconSize * kIconSize, 0);
  if (mark == IconMark::None) return cov;
  auto inside = [mark](float x, float y) {  // from the icon's middle, y down
    const float d = std::sqrt(x * x + y * y);
    switch (mark) {
      case IconMark::Crosshair:  // a ring, four ticks out from it and a dot
        return (d >= 4.5f && d < 6.8f) || (std::fabs(x) < 1.2f && std::fabs(y) >= 6.8f && std::fabs(y) < 10.5f) ||
               (std::fabs(y) < 1.2f && std::fabs(x) >= 6.8f && std::fabs(x) < 10.5f) || d < 1.6f;
      case IconMark::Shield: {  // straight sides from the top, then a point at the bottom
        if (y < -8 || y > 9) return false;
        const float half = y <= 1 ? 7.0f : 7.0f * (1 - (y - 1) / 8);
        return std::fabs(x) <= half;
      }
      case IconMark::Cross:
        return d < 8.5f && (std::fabs(x - y) < 2.0f || std::fabs(x + y) < 2.0f);
      case IconMark::None: break;
    }
    return false;
  };
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          hits += inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4 - 16,
                         static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4 - 16);
      cov[static_cast<std::size_t>(y * kIconSize + x)] = static_cast<std::uint8_t>(hits * 255 / 16);
    }
  return cov;
}

}  // namespace

// A 32 x 32 objective icon: a ring in its colour (a diamond for the bomb) around
// a dark disc, and the label's letter in white in the middle when it has one.
// The edges are smoothed over a pixel so that the shrunk icon keeps its shape.
std::vector<std::uint8_t> objective_icon_pixels(std::array<std::uint8_t, 3> rgb, char letter, bool diamond,
                                                IconMark mark) {
  constexpr float kRingIn = 12.0f, kRingOut = 15.5f;
  std::vector<std::uint8_t> px(kIconSize * kIconSize * 4, 0);
  const std::vector<std::uint8_t> cov = letter != 0 ? letter_coverage(letter) : mark_coverage(mark);
  auto step = [](float edge, float d) { return std::clamp(edge - d + 0.5f, 0.0f, 1.0f); };  // 1 inside the edge
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - 16, dy = static_cast<float>(y) + 0.5f - 16;
      const float d = diamond ? std::fabs(dx) + std::fabs(dy) : std::sqrt(dx * dx + dy * dy);
      const float outer = step(kRingOut, d), disc = step(kRingIn, d);
      const float ring = outer - disc;
      const float glyph = cov[static_cast<std::size_t>(y * kIconSize + x)] / 255.0f;
      // Over a clear background: the disc's dark 0.7, the ring's colour, the letter's white on top.
      float r = 0, g = 0, b = 0, a = 0;
      auto over = [&](float cr, float cg, float cb, float ca) {
        r = cr * ca + r * (1 - ca);
        g = cg * ca + g * (1 - ca);
        b = cb * ca + b * (1 - ca);
        a = ca + a * (1 - ca);
      };
      over(0.05f, 0.06f, 0.08f, 0.7f * disc);
      over(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, ring);
      over(1, 1, 1, glyph * disc);
      std::uint8_t* p = &px[static_cast<std::size_t>(y * kIconSize + x) * 4];
      const float k = a > 0 ? 1 / a : 0;  // straight colour, as the pictures store it
      p[0] = static_cast<std::uint8_t>(std::lround(std::clamp(r * k, 0.0f, 1.0f) * 255));
      p[1] = static_cast<std::uint8_t>(std::lround(std::clamp(g * k, 0.0f, 1.0f) * 255));
      p[2] = static_cast<std::uint8_t>(std::lround(std::clamp(b * k, 0.0f, 1.0f) * 255));
      p[3] = static_cast<std::uint8_t>(std::lround(a * 255));
    }
  return px;
}

// The pictures the HUD draws for the modes' objectives, by the names it asks for: the
// waypoints in the view ("waypoint_" and what the player does there) and the minimap's
// icons ("compass_waypoint_" and a colour), with the flags' and sites' letters.
void objective_icons(std::vector<testing::QzdEntry>& entries) {
  using Rgb = std::array<std::uint8_t, 3>;
  const std::pair<const char*, Rgb> kWords[] = {{"captureneutral", {235, 235, 235}}, {"capture", {220, 60, 50}},
                                               {"defend", {90, 200, 80}},           {"target", {220, 60, 50}},
                                               {"defuse", {240, 190, 40}},          {"white", {235, 235, 235}},
                                               {"red", {220, 60, 50}},               {"green", {90, 200, 80}}};
  auto add = [&](const std::string& name, Rgb rgb, char letter, bool diamond, IconMark mark = IconMark::None) {
    entries.push_back({fmt::format("images/{}.qzi", name),
                       testing::write_rgba_qzi(32, 32, objective_icon_pixels(rgb, letter, diamond, mark)), true});
  };
  // The icons without a letter (the sabotage targets', the headquarters')
  // show what the player does there; the neutral ones show nothing.
  auto mark_of = [](std::string_view word) {
    if (word == "target" || word == "capture" || word == "red") return IconMark::Crosshair;
    if (word == "defend" || word == "green") return IconMark::Shield;
    if (word == "defuse") return IconMark::Cross;
    return IconMark::None;
  };
  for (const auto& [word, rgb] : kWords) {
    const bool compass = word == std::string_view("white") || word == std::string_view("red") ||
                         word == std::string_view("green");
    const std::string stem = std::string(compass ? "compass_waypoint_" : "waypoint_") + word;
    add(stem, rgb, 0, false, mark_of(word));
    for (char letter : {'a', 'b', 'c'}) add(stem + "_" + letter, rgb, letter, false);
  }
  add("waypoint_bomb", {240, 190, 40}, 0, true);
  add("compass_waypoint_yellow", {240, 190, 40}, 0, true);
  add("waypoint_bombsquad", {240, 190, 40}, 0, true);
}

// ---- The maps' pictures ----

namespace {

using Rgb = std::array<std::uint8_t, 3>;

void put(std::vector<std::uint8_t>& px, int size, int x, int y, Rgb c) {
  std::uint8_t* p = &px[static_cast<std::size_t>(y * size + x) * 4];
  p[0] = c[0];
  p[1] = c[1];
  p[2] = c[2];
  p[3] = 255;
}

Rgb mix(Rgb a, Rgb b, float t) {
  Rgb out{};
  for (int i = 0; i < 3; ++i)
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(a[static_cast<std::size_t>(i)] + t * (b[static_cast<std::size_t>(i)] - a[static_cast<std::size_t>(i)])));
  return out;
}

Rgb darker(Rgb c, float k) { return mix(c, {0, 0, 0}, k); }

// A rectangle of a map seen from above, in the map's inches, and its colour.
struct MapPatch {
  float x0, y0, x1, y1;
  Rgb rgb;
};

// A minimap picture `size` pixels a side of the square from (-half, -half)
// to (half, half), as the HUD lays a map's picture out for a north yaw of 0:
// north (+x) up and east (-y) to the right. The ground, then the patches in
// order, each with a darker rim a pixel wide so that neighbours of like
// colours part.
std::vector<std::uint8_t> top_down_pixels(int size, float half, Rgb ground, std::span<const MapPatch> patches) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(size * size) * 4);
  const float step = 2 * half / static_cast<float>(size);
  auto inside = [&](const MapPatch& m, int x, int y) {
    const float wx = half - step * (static_cast<float>(y) + 0.5f), wy = half - step * (static_cast<float>(x) + 0.5f);
    return wx >= m.x0 && wx < m.x1 && wy >= m.y0 && wy < m.y1;
  };
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Rgb c = ground;
      for (const MapPatch& m : patches) {
        if (!inside(m, x, y)) continue;
        const bool rim = !inside(m, x - 1, y) || !inside(m, x + 1, y) || !inside(m, x, y - 1) || !inside(m, x, y + 1);
        c = rim ? darker(m.rgb, 0.25f) : m.rgb;
      }
      put(px, size, x, y, c);
    }
  return px;
}

// A box in a loading picture: its front in pixels, and a side face of
// `side` pixels on its right in a darker colour.
struct SceneBox {
  int x0, y0, x1, y1;
  Rgb front;
  int side = 0;
};

// A loading picture, 64 pixels a side, of the map seen from one of its
// edges: the sky shading down to the horizon, a far band (a wall, the sea)
// from `far_top` down to the horizon, the ground lighter nearer, and boxes.
struct Scene {
  Rgb sky_top, sky_low;
  int far_top, horizon;
  Rgb far;
  Rgb ground_far, ground_near;
  std::vector<SceneBox> boxes;
};

constexpr int kScene = 64;

std::vector<std::uint8_t> scene_pixels(const Scene& s) {
  std::vector<std::uint8_t> px(kScene * kScene * 4);
  for (int y = 0; y < kScene; ++y)
    for (int x = 0; x < kScene; ++x) {
      Rgb c;
      if (y < s.far_top) c = mix(s.sky_top, s.sky_low, static_cast<float>(y) / static_cast<float>(std::max(s.far_top, 1)));
      else if (y < s.horizon) c = x % 8 == 0 ? darker(s.far, 0.12f) : s.far;  // the band's panels or waves
      else c = mix(s.ground_far, s.ground_near, static_cast<float>(y - s.horizon) / static_cast<float>(kScene - s.horizon));
      put(px, kScene, x, y, c);
    }
  for (const SceneBox& b : s.boxes)
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, kScene); ++y)
      for (int x = std::max(b.x0, 0); x < std::min(b.x1 + b.side, kScene); ++x)
        put(px, kScene, x, y, x >= b.x1 ? darker(b.front, 0.3f) : y == b.y0 ? mix(b.front, {255, 255, 255}, 0.2f) : b.front);
  return px;
}

// The Saltmarsh seen from above: the island in the sea and the hull off its east shore.
std::vector<std::uint8_t> saltmarsh_map_pixels() {
  const float i = kSaltmarshIsland;
  const MapPatch patches[] = {{-i, -i, i, i, {205, 190, 140}},
                              {kSaltmarshHullLo[0], kSaltmarshHullLo[1], kSaltmarshHullHi[0], kSaltmarshHullHi[1], {80, 62, 50}}};
  return top_down_pixels(128, kSaltmarshMapHalf, {45, 95, 115}, patches);
}

// The Iron Yard seen from above: its floor of tiles, the sunk tiles darker, the walls round it.
std::vector<std::uint8_t> ironyard_map_pixels() {
  constexpr float half = kIronyardTiles * kIronyardTile / 2;
  std::vector<MapPatch> patches;
  for (int a : kIronyardDipRows)
    for (int b : kIronyardDipRows) {
      const float x = -half + static_cast<float>(a) * kIronyardTile, y = -half + static_cast<float>(b) * kIronyardTile;
      patches.push_back({x, y, x + kIronyardTile, y + kIronyardTile, {96, 96, 94}});
    }
  const Rgb wall{70, 44, 38};
  const float o = kIronyardMapHalf;
  patches.push_back({-o, half, o, o, wall});
  patches.push_back({-o, -o, o, -half, wall});
  patches.push_back({half, -half, o, half, wall});
  patches.push_back({-o, -half, -half, half, wall});
  return top_down_pixels(64, kIronyardMapHalf, {130, 130, 126}, patches);
}

// The Sorrel yard seen from above: its floor, its walls and its cover, taller boxes warmer.
std::vector<std::uint8_t> sorrel_yard_map_pixels() {
  const auto& boxes = testing::tosvik::sample_sorrel_yard_boxes();
  std::vector<MapPatch> patches;
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    const auto& b = boxes[k];
    const float top = b.maxs[2];
    const Rgb c = k == 0 ? Rgb{120, 120, 118} : k <= 4 ? Rgb{46, 46, 52} : top >= 96 ? Rgb{180, 112, 60} : top >= 60 ? Rgb{165, 150, 110} : Rgb{150, 146, 132};
    patches.push_back({b.mins[0], b.mins[1], b.maxs[0], b.maxs[1], c});
  }
  return top_down_pixels(64, testing::tosvik::kSampleSorrelYardHalf + testing::tosvik::kSampleSorrelYardWall, {0, 0, 0},
                         patches);
}

}  // namespace

// A side's emblem: a disc of its colour in a pale ring, with a pale bar across.
std::vector<std::uint8_t> emblem_pixels(Rgb colour) {
  constexpr int n = 64;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(n * n) * 4, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d >= 30) continue;
      const bool ring = d > 25, bar = std::fabs(dy) < 4 && std::fabs(dx) < 18;
      put(px, n, x, y, ring || bar ? Rgb{230, 226, 210} : colour);
    }
  return px;
}

// The first rank's emblem: a pale chevron on a dark square.
std::vector<std::uint8_t> chevron_pixels() {
  constexpr int n = 32;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(n * n) * 4, 0);
  for (int y = 4; y < 28; ++y)
    for (int x = 4; x < 28; ++x) {
      const int arm = 10 + std::abs(x - 16) / 2;  // the chevron's top edge falls away from the middle
      put(px, n, x, y, y >= arm && y < arm + 6 ? Rgb{236, 214, 120} : Rgb{40, 44, 40});
    }
  return px;
}

std::vector<UiPicture> map_pictures() {
  std::vector<UiPicture> out;
  auto add = [&](std::string material, std::uint16_t size, std::vector<std::uint8_t> rgba) {
    std::string image = "sample_" + material;
    out.push_back({std::move(material), std::move(image), size, size, std::move(rgba)});
  };
  // The sides' emblems and the first rank's, as the base game's install holds
  // them (the pause menu's team box, the board's and the lobby's rank icons).
  add("faction_128_usmc", 64, emblem_pixels({60, 110, 190}));
  add("faction_128_arab", 64, emblem_pixels({190, 70, 50}));
  add("faction_128_dez", 64, emblem_pixels({120, 130, 70}));
  add("faction_128_ussr", 64, emblem_pixels({150, 40, 40}));
  add("rank_pvt1", 32, chevron_pixels());
  add("compass_map_mp_saltmarsh", 128, saltmarsh_map_pixels());
  add("compass_map_mp_ironyard", 64, ironyard_map_pixels());
  // The islands' shore from the west: the sea to the horizon, the sand, the hull dark on the right.
  add("loadscreen_mp_saltmarsh", kScene,
      scene_pixels({{110, 150, 195}, {205, 210, 212}, 26, 36, {60, 112, 128}, {190, 175, 128}, {228, 212, 160},
                    {{46, 20, 60, 34, {78, 60, 48}, 3}}}));
  // The Iron Yard from its south wall: the brick wall far off, the concrete, two sunk tiles.
  add("loadscreen_mp_ironyard", kScene,
      scene_pixels({{88, 108, 150}, {190, 160, 135}, 16, 28, {125, 62, 46}, {108, 108, 106}, {152, 152, 148},
                    {{10, 40, 24, 44, {88, 88, 86}}, {38, 50, 56, 55, {88, 88, 86}}}}));
  // The campaign's levels: the outpost at dusk with its hut, the yard by day
  // with its crates, the relay's mast over the grass.
  add(std::string("loadscreen_") + kCampaignLevelKey, kScene,
      scene_pixels({{28, 36, 66}, {120, 92, 96}, 20, 28, {52, 50, 56}, {88, 78, 58}, {132, 116, 84},
                    {{36, 16, 56, 34, {104, 86, 64}, 4}}}));
  add(std::string("loadscreen_") + kYardLevelKey, kScene,
      scene_pixels({{104, 138, 182}, {192, 190, 184}, 18, 27, {82, 82, 88}, {118, 116, 108}, {152, 150, 140},
                    {{8, 30, 22, 40, {150, 112, 60}, 3}, {42, 28, 52, 35, {150, 112, 60}, 2}}}));
  add(std::string("loadscreen_") + kRelayLevelKey, kScene,
      scene_pixels({{138, 144, 152}, {188, 188, 182}, 34, 34, {0, 0, 0}, {82, 102, 62}, {112, 132, 80},
                    {{30, 4, 33, 34, {122, 122, 128}, 1}, {40, 26, 56, 36, {96, 92, 84}, 3}}}));
  return out;
}

std::vector<UiPicture> sorrel_map_pictures() {
  std::vector<UiPicture> out;
  auto add = [&](std::string name, std::uint16_t size, std::vector<std::uint8_t> rgba) {
    std::string image = name;
    out.push_back({std::move(name), std::move(image), size, size, std::move(rgba)});
  };
  add(std::string("compass_map_") + testing::tosvik::kSampleSorrelMap, 64, sorrel_yard_map_pixels());
  // The Sorrel yard from its west wall: an orange container near, a blue one and the box far off.
  add(std::string("loadscreen_") + testing::tosvik::kSampleSorrelMap, kScene,
      scene_pixels({{150, 172, 195}, {212, 212, 206}, 16, 27, {100, 104, 110}, {116, 116, 114}, {152, 152, 150},
                    {{26, 29, 38, 35, {142, 142, 136}, 2}, {40, 25, 52, 31, {52, 84, 134}, 2}, {2, 24, 24, 40, {176, 94, 42}, 4}}}));
  return out;
}

}  // namespace sample_install
