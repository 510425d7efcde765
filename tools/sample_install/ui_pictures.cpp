#include "tools/sample_install/ui_pictures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "engine/text/font.hpp"
#include "testing/drelk/qzi/writer.hpp"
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

}  // namespace

// A 32 x 32 objective icon: a ring in its colour (a diamond for the bomb) around
// a dark disc, and the label's letter in white in the middle when it has one.
// The edges are smoothed over a pixel so that the shrunk icon keeps its shape.
std::vector<std::uint8_t> objective_icon_pixels(std::array<std::uint8_t, 3> rgb, char letter, bool diamond) {
  constexpr float kRingIn = 12.0f, kRingOut = 15.5f;
  std::vector<std::uint8_t> px(kIconSize * kIconSize * 4, 0);
  const std::vector<std::uint8_t> cov = letter_coverage(letter);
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
  auto add = [&](const std::string& name, Rgb rgb, char letter, bool diamond) {
    entries.push_back({fmt::format("images/{}.qzi", name), testing::write_rgba_qzi(32, 32, objective_icon_pixels(rgb, letter, diamond)), true});
  };
  for (const auto& [word, rgb] : kWords) {
    const bool compass = word == std::string_view("white") || word == std::string_view("red") ||
                         word == std::string_view("green");
    const std::string stem = std::string(compass ? "compass_waypoint_" : "waypoint_") + word;
    add(stem, rgb, 0, false);
    for (char letter : {'a', 'b', 'c'}) add(stem + "_" + letter, rgb, letter, false);
  }
  add("waypoint_bomb", {240, 190, 40}, 0, true);
  add("compass_waypoint_yellow", {240, 190, 40}, 0, true);
  add("waypoint_bombsquad", {240, 190, 40}, 0, true);
}

}  // namespace sample_install
