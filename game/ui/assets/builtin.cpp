/*
 * Draws a fixed set of interface pictures in code and hands them out as PNG bytes or as sRGB
 * images. A key is first checked against the known names, then a canvas is filled with rectangles
 * and with shapes given as inside tests, and its pixels are encoded or moved into an image. The
 * PNG path keeps its results in one process-wide table behind a mutex, while the image path draws
 * anew on each call. Tints come from a hash of the name, so a name gives the same picture each
 * time.
 */
#include "game/ui/assets/builtin.hpp"

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "base/hash.hpp"
#include "engine/render/image.hpp"

#include "drelk/generic/menu.hpp"

namespace ui::assets {
namespace {

// The names accepted after "next:". A new picture needs an entry here, and picture_for then
// chooses the drawing by exact name or prefix; a name with no branch there gets the plain bordered
// panel.
constexpr std::string_view kFrontend[] = {
    "logo", "bg_lobby", "bg_loadout", "bg_barracks", "badge_new", "icons_hud", "icons_menu", "preview_1",
    "preview_system", "preview_campaign", "preview_join_game", "preview_character", "preview_headquarters",
    "preview_supply_drops", "preview_private_match", "preview_combat_record", "preview_create_a_class",
    "cursors/arrow", "cursors/arrow_select", "cursors/hand", "cursors/busy", "cursors/move", "cursors/text",
    "panels/header", "panels/divider", "panels/box_oct", "panels/box_plus", "panels/box_square",
    "panels/box_brackets", "panels/reticle", "panels/progress", "panels/card_dez", "panels/card_map",
    "panels/card_grid", "panels/card_world", "panels/row_tick", "panels/row_glow", "panels/row_focus",
    "panels/row_plain", "panels/row_accent", "panels/frame_big", "panels/panel_big", "panels/footer_tab",
    "panels/btn_chevron", "buttons2/xbox_a", "buttons2/xbox_b", "buttons2/xbox_x", "buttons2/xbox_y",
    "buttons2/xbox_lb", "buttons2/xbox_rb", "buttons2/xbox_lt", "buttons2/xbox_rt", "buttons2/xbox_ls",
    "buttons2/xbox_rs", "buttons2/xbox_menu", "buttons2/xbox_view", "buttons2/xbox_dpad_up",
    "buttons2/xbox_dpad_down", "buttons2/xbox_dpad_left", "buttons2/xbox_dpad_right", "buttons2/playstation_cross",
    "buttons2/playstation_circle", "buttons2/playstation_square", "buttons2/playstation_triangle",
    "buttons2/playstation_l1", "buttons2/playstation_r1", "buttons2/playstation_l2", "buttons2/playstation_r2",
    "buttons2/playstation_l3", "buttons2/playstation_r3", "buttons2/playstation_options",
    "buttons2/playstation_create", "buttons2/playstation_dpad_up", "buttons2/playstation_dpad_down",
    "buttons2/playstation_dpad_left", "buttons2/playstation_dpad_right"};

using Rgba = std::array<std::uint8_t, 4>;

// Pixels are 8-bit RGBA with straight alpha, stored row by row from the top with no padding, which
// is the layout handed to the PNG encoder and the image. After the initial fill, drawing goes
// through blend, so clipping is done in one place.
struct Canvas {
  std::uint32_t w, h;
  std::vector<std::uint8_t> px;
  // The byte count is worked out in 32 bits, so width * height * 4 must stay below 2^32. The
  // largest canvas here, 1672 x 941, needs about 6.3 million bytes.
  Canvas(std::uint32_t width, std::uint32_t height, Rgba fill = {0, 0, 0, 0}) : w(width), h(height), px(width * height * 4) {
    for (std::size_t i = 0; i < px.size(); i += 4)
      for (int k = 0; k < 4; ++k) px[i + k] = fill[k];
  }
  // Straight-alpha "over".
  void blend(int x, int y, Rgba c) {
    // Pixels off the canvas are dropped, so callers may draw past the edges.
    if (x < 0 || y < 0 || x >= int(w) || y >= int(h) || c[3] == 0) return;
    std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
    // The colours are not premultiplied, so the weighted sum is divided by the resulting alpha.
    // White at alpha 128 over opaque black: a is 0.502, b is 1, out is 1, and each channel becomes
    // 128. Over a fully transparent pixel b is 0 and the new colour is kept unchanged.
    const float a = c[3] / 255.0f, b = p[3] / 255.0f, out = a + b * (1 - a);
    for (int k = 0; k < 3; ++k)
      p[k] = static_cast<std::uint8_t>(out > 0 ? (c[k] * a + p[k] * b * (1 - a)) / out + 0.5f : 0);
    p[3] = static_cast<std::uint8_t>(out * 255 + 0.5f);
  }
  // The right and bottom bounds are exclusive: rect(0, y, w, y + 1, c) paints exactly one row.
  // Reversed or equal bounds paint nothing.
  void rect(int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) blend(x, y, c);
  }
  // The side bars stop short of the top and bottom bars, so no corner pixel is blended twice. With
  // a translucent colour an overlap would show as darker or denser corners.
  void frame(int x0, int y0, int x1, int y1, int t, Rgba c) {
    rect(x0, y0, x1, y0 + t, c);
    rect(x0, y1 - t, x1, y1, c);
    rect(x0, y0 + t, x0 + t, y1 - t, c);
    rect(x1 - t, y0 + t, x1, y1 - t, c);
  }
  // A shape given by its inside test, filled, with an outline `edge` pixels wide.
  void shape(const std::function<bool(float, float)>& inside, Rgba fill, Rgba outline, int edge) {
    // The inside test runs once per pixel, at the pixel's centre, and is kept as a mask. The
    // border search below looks at many neighbours and would otherwise repeat the test for each of
    // them.
    std::vector<std::uint8_t> mask(std::size_t(w) * h);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) mask[y * w + x] = inside(x + 0.5f, y + 0.5f) ? 1 : 0;
    // Anything off the canvas counts as outside, so a shape cut off by the canvas edge gets an
    // outline there too.
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < int(w) && y < int(h) && mask[y * w + x]; };
    for (int y = 0; y < int(h); ++y)
      for (int x = 0; x < int(w); ++x) {
        if (!in(x, y)) continue;
        bool border = false;
        // Looks for an outside pixel within a disc of radius `edge`. The outline therefore eats
        // into the shape and never enlarges it. With edge 2 the neighbour (1, 1) counts but (2, 2)
        // does not, since 8 > 4; with edge 0 only the pixel itself is tested and there is no
        // outline.
        for (int dy = -edge; dy <= edge && !border; ++dy)
          for (int dx = -edge; dx <= edge && !border; ++dx)
            if (dx * dx + dy * dy <= edge * edge && !in(x + dx, y + dy)) border = true;
        // Each pixel is blended once, with either colour, so a translucent outline does not have
        // the fill showing through it.
        blend(x, y, border ? outline : fill);
      }
  }
};

// Even-odd rule: counts the edges crossed by a ray going right from the point, an odd count
// meaning inside. j starts at the last point, which closes the polygon without repeating the
// first. An empty list never enters the loop and gives false.
bool in_polygon(std::span<const std::pair<float, float>> pts, float x, float y) {
  bool in = false;
  for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    const auto [xi, yi] = pts[i];
    const auto [xj, yj] = pts[j];
    // The first comparison holds only if the edge's ends lie on different sides of y, so
    // horizontal edges are skipped and the division never sees yj - yi equal to zero. For the
    // arrow and (50, 100), the left edge is at x 37 and not crossed, the slanted one is at about x
    // 110.8 and is, so the point is inside.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}
// Distance from a point to a line segment. Compared with a radius it gives a thick stroke with
// round ends, which is how letters, fingers, limbs and pill-shaped buttons are made.
float seg_dist(float px, float py, float ax, float ay, float bx, float by) {
  const float vx = bx - ax, vy = by - ay, len = vx * vx + vy * vy;
  // A segment of zero length takes t = 0 and becomes a plain distance to its first point.
  float t = len > 0 ? ((px - ax) * vx + (py - ay) * vy) / len : 0;
  // Clamping keeps the nearest point on the segment; without it the stroke would run on along the
  // endless line.
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const float dx = px - ax - t * vx, dy = py - ay - t * vy;
  return std::sqrt(dx * dx + dy * dy);
}

// A tint per name, so that every picture of the table differs.
Rgba name_tint(std::string_view name) {
  // Seven bits are taken from each of the three low bytes of the hash, which puts each channel
  // between 90 and 217. That cannot overflow a byte and keeps the tint neither black nor white. A
  // low byte of 0xFF gives 90 + 127 = 217.
  const std::uint64_t h = base::fnv1a64(name);
  return {static_cast<std::uint8_t>(90 + (h & 0x7F)), static_cast<std::uint8_t>(90 + ((h >> 8) & 0x7F)),
          static_cast<std::uint8_t>(90 + ((h >> 16) & 0x7F)), 255};
}

constexpr Rgba kWhite{245, 245, 240, 255}, kInk{20, 22, 24, 255}, kGold{236, 200, 110, 255};

// The arrow (177 x 230, tip at 37, 28) and the hand (165 x 210, finger tip at 70, 27).
Canvas arrow_cursor(Rgba fill) {
  Canvas c(177, 230);
  // Static storage lets the lambda below use the points without capturing them.
  static constexpr std::pair<float, float> kArrow[] = {{37, 28},   {37, 196}, {78, 158}, {106, 222},
                                                       {134, 210}, {106, 148}, {160, 148}};
  c.shape([](float x, float y) { return in_polygon(kArrow, x, y); }, fill, kInk, 6);
  return c;
}
Canvas hand_cursor() {
  Canvas c(165, 210);
  // All parts are joined in one inside test, so the outline runs round the whole hand and not
  // along the seams between fingers and palm.
  c.shape(
      [](float x, float y) {
        const bool finger = seg_dist(x, y, 70, 40, 70, 120) < 14;
        const bool fingers = seg_dist(x, y, 98, 92, 98, 130) < 13 || seg_dist(x, y, 124, 100, 124, 136) < 12 ||
                             seg_dist(x, y, 146, 112, 146, 140) < 10;
        const bool palm = x > 56 && x < 156 && y > 118 && y < 196;
        const bool thumb = seg_dist(x, y, 56, 150, 30, 118) < 13;
        return finger || fingers || palm || thumb;
      },
      kWhite, kInk, 6);
  return c;
}

// Takes a name such as "xbox_a" or "playstation_dpad_up". Once the prefix is off, both families
// share the drawings for sticks, shoulders, triggers and the d-pad.
Canvas pad_glyph(std::string_view button) {
  Canvas c(128, 128);
  const bool ps = button.starts_with("playstation_");
  // The lengths of "playstation_" and "xbox_". Names must carry one of the two, as five characters
  // are cut off in the second case whatever they are.
  button.remove_prefix(ps ? 12 : 5);
  auto disc = [&](Rgba fill) {
    c.shape([](float x, float y) { return std::hypot(x - 64, y - 64) < 58; }, fill, kInk, 5);
  };
  // Passes the same colour twice and an edge of 0, so symbols have no ink outline.
  auto symbol = [&](const std::function<bool(float, float)>& inside, Rgba colour) { c.shape(inside, colour, colour, 0); };
  auto ring = [](float r0, float r1) {
    // Captures by copy because the radii are gone once ring has returned.
    return [=](float x, float y) {
      const float d = std::hypot(x - 64, y - 64);
      return d > r0 && d < r1;
    };
  };
  if (button == "a" || button == "b" || button == "x" || button == "y") {
    static const std::map<std::string_view, Rgba> kFaces = {
        {"a", {96, 176, 64, 255}}, {"b", {208, 64, 56, 255}}, {"x", {56, 112, 208, 255}}, {"y", {232, 192, 48, 255}}};
    disc({40, 42, 46, 255});
    // at() cannot throw here, as the branch admits just the four keys of the map.
    symbol(ring(26, 36), kFaces.at(button));
  } else if (button == "cross" || button == "circle" || button == "square" || button == "triangle") {
    disc({40, 42, 46, 255});
    if (button == "cross")
      symbol([](float x, float y) { return seg_dist(x, y, 40, 40, 88, 88) < 6 || seg_dist(x, y, 40, 88, 88, 40) < 6; },
             {120, 160, 230, 255});
    else if (button == "circle")
      symbol(ring(22, 32), {230, 90, 100, 255});
    else if (button == "square")
      symbol([](float x, float y) { return std::max(std::fabs(x - 64), std::fabs(y - 64)) < 28 &&
                                           std::max(std::fabs(x - 64), std::fabs(y - 64)) > 18; },
             {220, 130, 200, 255});
    else
      symbol([](float x, float y) {
               return seg_dist(x, y, 64, 34, 34, 86) < 5 || seg_dist(x, y, 34, 86, 94, 86) < 5 ||
                      seg_dist(x, y, 94, 86, 64, 34) < 5;
             },
             {80, 200, 170, 255});
  } else if (button.starts_with("dpad_")) {
    const std::string_view dir = button.substr(5);
    c.shape([](float x, float y) { return (std::fabs(x - 64) < 20 && std::fabs(y - 64) < 56) ||
                                          (std::fabs(y - 64) < 20 && std::fabs(x - 64) < 56); },
            {70, 72, 78, 255}, kInk, 5);
    // Starts with the marker in the middle, and a direction shifts one coordinate only. "up" sets
    // y0 to 12, so the 24-pixel square covers x 52 to 76 and y 18 to 42, inside the upper arm of
    // the cross.
    int x0 = 46, y0 = 46;
    if (dir == "up") y0 = 12;
    if (dir == "down") y0 = 80;
    if (dir == "left") x0 = 12;
    if (dir == "right") x0 = 80;
    c.rect(x0 + 6, y0 + 6, x0 + 30, y0 + 30, kWhite);
  } else if (button == "ls" || button == "rs" || button == "l3" || button == "r3") {
    disc({70, 72, 78, 255});
    symbol(ring(30, 40), kWhite);
    // The first letter tells left from right: l3 and ls get a gold dot, r3 and rs a white one.
    symbol([](float x, float y) { return std::hypot(x - 64, y - 64) < 12; }, button[0] == 'l' ? kGold : kWhite);
  } else if (button == "lb" || button == "rb" || button == "l1" || button == "r1") {
    c.shape([](float x, float y) { return seg_dist(x, y, 30, 64, 98, 64) < 24; }, {70, 72, 78, 255}, kInk, 5);
    // Left and right shoulders differ only in which side the bar is on; the triggers below use a
    // higher or lower bar for the same purpose.
    c.rect(button[0] == 'l' ? 36 : 72, 58, button[0] == 'l' ? 56 : 92, 70, kWhite);
  } else if (button == "lt" || button == "rt" || button == "l2" || button == "r2") {
    c.shape([](float x, float y) { return seg_dist(x, y, 64, 34, 64, 94) < 28; }, {70, 72, 78, 255}, kInk, 5);
    c.rect(54, button[0] == 'l' ? 44 : 74, 74, button[0] == 'l' ? 56 : 86, kWhite);
  } else {
    // menu, view, options, create: a small dark button with its lines.
    c.shape([](float x, float y) { return std::hypot(x - 64, y - 64) < 44; }, {40, 42, 46, 255}, kInk, 5);
    for (int k = 0; k < 3; ++k) c.rect(44, 46 + k * 14, 84, 52 + k * 14, kWhite);
  }
  return c;
}

// One stroke of a letter, in the letter's cell from (0, 0) at its top left
// to (1, 1) at its bottom right.
struct Stroke {
  float ax, ay, bx, by;
};

constexpr Stroke kT[] = {{0, 0, 1, 0}, {0.5f, 0, 0.5f, 1}};
constexpr Stroke kA[] = {{0, 1, 0.5f, 0}, {0.5f, 0, 1, 1}, {0.22f, 0.6f, 0.78f, 0.6f}};
constexpr Stroke kR[] = {{0, 1, 0, 0},           {0, 0, 0.75f, 0},        {0.75f, 0, 1, 0.22f},
                         {1, 0.22f, 0.75f, 0.5f}, {0.75f, 0.5f, 0, 0.5f}, {0.4f, 0.5f, 1, 1}};
constexpr Stroke kN[] = {{0, 1, 0, 0}, {0, 0, 1, 1}, {1, 1, 1, 0}};
constexpr Stroke kW[] = {{0, 0, 0.22f, 1}, {0.22f, 1, 0.5f, 0.35f}, {0.5f, 0.35f, 0.78f, 1}, {0.78f, 1, 1, 0}};
constexpr Stroke kI[] = {{0.5f, 0, 0.5f, 1}, {0.2f, 0, 0.8f, 0}, {0.2f, 1, 0.8f, 1}};
constexpr Stroke kC[] = {{1, 0, 0.2f, 0}, {0.2f, 0, 0, 0.25f}, {0, 0.25f, 0, 0.75f}, {0, 0.75f, 0.2f, 1}, {0.2f, 1, 1, 1}};
constexpr Stroke kK[] = {{0, 0, 0, 1}, {0, 0.55f, 1, 0}, {0.35f, 0.4f, 1, 1}};
// In the order the letters stand in the logo, as logo_picture indexes this by cell. The cell limit
// there has to change along with the number of letters.
constexpr std::array<std::span<const Stroke>, 8> kLetters = {kT, kA, kR, kN, kW, kI, kC, kK};

// The program's name in stroked capitals, one 120 x 83 cell per letter.
Canvas logo_picture(Rgba ink) {
  Canvas c(1384, 383);
  c.rect(0, 120, 1384, 263, {20, 22, 24, 230});
  c.shape(
      [](float x, float y) {
        // Cells are 160 pixels apart starting at x 60. For x = 250 the cell is 1, whose strokes
        // run from x 230 to 330.
        const int cell = static_cast<int>((x - 60) / 160);
        // The cast rounds towards zero, so x = 10 would land in cell 0 and not in a negative one;
        // hence the separate test for x < 60. The upper limit keeps the index inside kLetters.
        if (x < 60 || cell > 7) return false;
        // With a stroke radius of 9 a letter takes up x0 - 9 to x0 + 109, which stays within its
        // own cell. Testing just that cell's strokes therefore cuts nothing off.
        const float x0 = 70.0f + 160.0f * static_cast<float>(cell), y0 = 160, sw = 100, sh = 63;
        for (const Stroke& s : kLetters[cell])
          if (seg_dist(x, y, x0 + s.ax * sw, y0 + s.ay * sh, x0 + s.bx * sw, y0 + s.by * sh) < 9) return true;
        return false;
      },
      ink, kInk, 2);
  c.frame(0, 120, 1384, 263, 6, kGold);
  return c;
}

// The home screen's preview pictures (512 x 288): what each tile leads to,
// drawn as a light silhouette in the lower two thirds over the gradient.
void preview_motif(Canvas& c, std::string_view what, Rgba tint) {
  // Half the tint on top of 120 gives 165 to 228 per channel, well above the gradient behind it,
  // which reaches at most 0.4 of the tint.
  const Rgba ink{static_cast<std::uint8_t>(120 + tint[0] / 2), static_cast<std::uint8_t>(120 + tint[1] / 2),
                 static_cast<std::uint8_t>(120 + tint[2] / 2), 200};
  const Rgba edge{kInk[0], kInk[1], kInk[2], 160};
  // Set by exactly one branch below. The last one takes any other name, so the call at the end
  // never meets an empty function.
  std::function<bool(float, float)> inside;
  if (what == "headquarters") {
    // A barracks with a door, two windows and a flag.
    inside = [](float x, float y) {
      const bool walls = x > 170 && x < 350 && y > 130 && y < 230;
      // The roof narrows by 2.2 on each side per row upwards: half-width 100 at y 130, 34 at y
      // 100.
      const bool roof = y > 90 && y <= 130 && std::fabs(x - 260) < 100 - (130 - y) * 2.2f;
      const bool door = x > 245 && x < 275 && y > 180;
      const bool windows = y > 150 && y < 175 && ((x > 195 && x < 225) || (x > 295 && x < 325));
      const bool pole = x > 380 && x < 385 && y > 70 && y < 230;
      const bool flag = x >= 385 && x < 430 && y > 72 && y < 100;
      // Door and windows are taken out of the shape, so the gradient shows through them and they
      // get an outline of their own.
      return ((walls || roof) && !door && !windows) || pole || flag;
    };
  } else if (what == "private_match") {
    // A map: a grid of blocks, a route across it and two marks.
    inside = [](float x, float y) {
      // The remainders repeat a block of 48 in every 60 pixels across and 42 in every 55 down. x =
      // 175 leaves 5 and lies in a block, x = 165 leaves 55 and lies in a gap.
      const bool blocks = x > 110 && x < 400 && y > 80 && y < 240 && std::fmod(x - 110, 60) < 48 && std::fmod(y - 80, 55) < 42;
      const bool route = seg_dist(x, y, 130, 220, 250, 120) < 5 || seg_dist(x, y, 250, 120, 380, 170) < 5;
      const bool marks = std::hypot(x - 130, y - 220) < 12 || std::hypot(x - 380, y - 170) < 12;
      // The route is cut out of the blocks, while the marks are added afterwards so that they
      // cover its ends.
      return (blocks && !route) || marks;
    };
  } else if (what == "join_game") {
    // A globe with a signal.
    inside = [](float x, float y) {
      const float d = std::hypot(x - 230, y - 165);
      const bool ring = d < 75 && d > 66;
      // Stretching x by 2.2 before measuring turns the circle into a narrow ellipse, about 32
      // pixels to each side, which reads as a meridian.
      const bool lines = d < 70 && (std::fabs(y - 165) < 3 || std::fabs(x - 230) < 3 ||
                                    std::fabs(std::hypot((x - 230) * 2.2f, y - 165) - 70) < 4);
      const float s = std::hypot(x - 330, y - 95);
      // y grows downwards, so x > 330 and y < 95 keep the upper right quarter of the three rings.
      const bool signal = x > 330 && y < 95 && ((s > 20 && s < 27) || (s > 38 && s < 45) || (s > 56 && s < 63));
      return ring || lines || signal;
    };
  } else if (what == "create_a_class") {
    // A rifle: stock, body, magazine, grip, barrel and sight.
    inside = [](float x, float y) {
      return (x > 90 && x < 160 && y > 150 && y < 185) || (x > 160 && x < 330 && y > 140 && y < 175) ||
             (x > 250 && x < 280 && y >= 175 && y < 235) || (x > 185 && x < 205 && y >= 175 && y < 215) ||
             (x >= 330 && x < 440 && y > 150 && y < 160) || (x > 230 && x < 280 && y > 125 && y <= 140);
    };
  } else if (what == "character") {
    // A soldier: head, helmet, body, arms and legs.
    inside = [](float x, float y) {
      const bool head = std::hypot(x - 256, y - 85) < 22;
      const bool helmet = y > 58 && y < 80 && std::fabs(x - 256) < 28;
      const bool body = x > 226 && x < 286 && y > 108 && y < 190;
      const bool arms = seg_dist(x, y, 226, 115, 200, 185) < 11 || seg_dist(x, y, 286, 115, 312, 185) < 11;
      const bool legs = seg_dist(x, y, 240, 190, 236, 262) < 13 || seg_dist(x, y, 272, 190, 276, 262) < 13;
      return head || helmet || body || arms || legs;
    };
  } else if (what == "supply_drops") {
    // A crate under a parachute.
    inside = [](float x, float y) {
      // Dividing x by 1.6 makes the dome about 99 pixels wide on each side of the centre but 62
      // high; the limit at y 45 flattens its top.
      const bool canopy = y > 45 && y < 100 && std::hypot((x - 256) / 1.6f, y - 100) < 62 && y < 100;
      const bool cords = y >= 100 && y < 170 && (seg_dist(x, y, 160, 100, 225, 170) < 2.5f ||
                                                 seg_dist(x, y, 352, 100, 287, 170) < 2.5f ||
                                                 seg_dist(x, y, 256, 100, 256, 170) < 2.5f);
      const bool crate = x > 215 && x < 297 && y > 170 && y < 245;
      const bool bands = crate && (std::fabs(y - 207) < 4 || std::fabs(x - 256) < 4);
      return canopy || cords || (crate && !bands);
    };
  } else if (what == "combat_record") {
    // A bar chart on its axes.
    inside = [](float x, float y) {
      const bool axes = (x > 140 && x < 146 && y > 80 && y < 240) || (x > 140 && x < 390 && y > 234 && y < 240);
      const float heights[] = {60, 110, 85, 140};
      for (int i = 0; i < 4; ++i)
        if (x > 165 + 55 * i && x < 205 + 55 * i && y > 234 - heights[i] && y < 234) return true;
      return axes;
    };
  } else if (what == "campaign") {
    // A road into the distance under a skyline.
    inside = [](float x, float y) {
      // The half-width is 8 at the horizon and 63 at y 200. The second condition cuts the centre
      // line out for 15 of every 30 rows, leaving dashes.
      const bool road = y > 150 && y < 288 && std::fabs(x - 256) < (y - 150) * 1.1f + 8 &&
                        !(std::fabs(x - 256) < 4 && std::fmod(y, 30) < 15);
      // Buildings are 30 wide with gaps of 17. The remainder of x * 7 varies the roof line from
      // column to column between y 130 and y 110, where the first test cuts it off.
      const bool skyline = y > 110 && y < 150 && (std::fmod(x, 47) < 30) && y > 150 - 20 - std::fmod(x * 7, 40);
      return road || skyline;
    };
  } else if (what == "1") {
    // Two players side by side.
    inside = [](float x, float y) {
      auto bust = [&](float cx) {
        return std::hypot(x - cx, y - 110) < 26 || (y > 145 && y < 230 && std::hypot((x - cx) / 1.4f, y - 200) < 48);
      };
      return bust(205) || bust(307);
    };
  } else {
    // Settings: a gear.
    inside = [](float x, float y) {
      const float d = std::hypot(x - 256, y - 160), a = std::atan2(y - 160, x - 256);
      // The cosine of eight times the angle peaks eight times in a full turn, which gives eight
      // teeth between radius 66 and 82.
      const bool teeth = d < 82 && std::cos(8 * a) > 0.3f;
      return (d < 66 || teeth) && d > 26;
    };
  }
  c.shape(inside, ink, edge, 2);
}

// The first match wins, so exact names have to stand before the prefixes that cover them:
// "cursors/hand" before "cursors/", "bg_lobby" before "bg_".
Canvas picture_for(std::string_view name) {
  const Rgba tint = name_tint(name);
  auto gradient = [&](std::uint32_t w, std::uint32_t h) {
    Canvas c(w, h, {0, 0, 0, 255});
    for (std::uint32_t y = 0; y < h; ++y) {
      // t goes from 0 at the top to just under 1 at the bottom, so brightness rises from 0.15 to
      // about 0.4 of the tint. A channel of 200 starts at 30 and ends near 80.
      const float t = float(y) / float(h);
      const Rgba row{static_cast<std::uint8_t>(tint[0] * (0.15f + 0.25f * t)),
                     static_cast<std::uint8_t>(tint[1] * (0.15f + 0.25f * t)),
                     static_cast<std::uint8_t>(tint[2] * (0.15f + 0.25f * t)), 255};
      c.rect(0, int(y), int(w), int(y) + 1, row);
    }
    return c;
  };
  if (name == "cursors/arrow") return arrow_cursor(kWhite);
  if (name == "cursors/arrow_select") return arrow_cursor(kGold);
  if (name == "cursors/hand") return hand_cursor();
  if (name.starts_with("cursors/")) {
    Canvas c(64, 64);
    c.shape([](float x, float y) { return std::hypot(x - 32, y - 32) < 26 && std::hypot(x - 32, y - 32) > 14; },
            kWhite, kInk, 3);
    return c;
  }
  // Drops the nine characters of "buttons2/", leaving the prefix that pad_glyph expects.
  if (name.starts_with("buttons2/")) return pad_glyph(name.substr(9));
  if (name == "logo") return logo_picture(tint);
  if (name == "bg_lobby") return gradient(1672, 941);
  if (name.starts_with("bg_")) return gradient(960, 540);
  if (name.starts_with("preview_")) {
    Canvas c = gradient(512, 288);
    // Drops "preview_". A remainder without its own motif, such as "system", gets the gear.
    preview_motif(c, name.substr(8), tint);
    // Drawn after the motif, so the border stays whole where a motif reaches the edge, as the
    // campaign road does at the bottom.
    c.frame(0, 0, 512, 288, 4, tint);
    return c;
  }
  if (name == "badge_new") {
    Canvas c(128, 64);
    c.shape([](float x, float y) { return seg_dist(x, y, 32, 32, 96, 32) < 24; }, {200, 60, 40, 255}, kGold, 3);
    return c;
  }
  if (name.starts_with("icons_")) {
    Canvas c(512, 512);
    // An 8 x 8 sheet of 64-pixel cells, each holding a 40-pixel square with a margin of 12. Cells
    // alternate in colour, so neighbours can be told apart.
    for (int gy = 0; gy < 8; ++gy)
      for (int gx = 0; gx < 8; ++gx)
        c.rect(gx * 64 + 12, gy * 64 + 12, gx * 64 + 52, gy * 64 + 52, (gx + gy) % 2 ? tint : kWhite);
    return c;
  }
  if (name == "panels/reticle") {
    Canvas c(256, 256);
    c.shape([](float x, float y) { const float d = std::hypot(x - 128, y - 128); return d > 96 && d < 104; }, kWhite,
            kWhite, 0);
    c.rect(126, 40, 130, 216, kWhite);
    c.rect(40, 126, 216, 130, kWhite);
    return c;
  }
  if (name.starts_with("panels/row_") || name == "panels/header" || name == "panels/divider" ||
      name == "panels/footer_tab" || name == "panels/progress") {
    // The fill is stored as it is, with alpha 96, while the border is blended over it: alpha 220
    // over 96 comes out at 233.
    Canvas c(512, 64, {tint[0], tint[1], tint[2], 96});
    c.frame(0, 0, 512, 64, 2, {tint[0], tint[1], tint[2], 220});
    return c;
  }
  // Boxes, cards, frames and buttons: a shaded panel with a bright border.
  Canvas c(256, 256, {16, 18, 20, 170});
  c.frame(0, 0, 256, 256, 4, tint);
  c.frame(12, 12, 244, 244, 1, {tint[0], tint[1], tint[2], 140});
  return c;
}

// Finished PNG bytes by full key, prefix included. The mutex guards the map; the bytes are const
// once stored. std::less<> allows a lookup by string_view without building a string.
struct Table {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>, std::less<>> encoded;
};
// Built on first use, which C++ guarantees to happen once even if several threads arrive together.
Table& table() {
  static Table t;
  return t;
}

// Sets `art` only when it returns true. "next:logo" gives "logo", a view into the static list, but
// a "modern:" key gives back the caller's own view, which lives no longer than the caller's text.
bool is_builtin_name(std::string_view key, std::string_view& art) {
  if (key == "modern:emblem" || key == "modern:background") {
    art = key;
    return true;
  }
  if (!key.starts_with("next:")) return false;
  const std::string_view rest = key.substr(5);
  for (std::string_view n : kFrontend)
    if (n == rest) {
      art = n;
      return true;
    }
  return false;
}

// Any key other than the emblem draws the background, so the caller must have checked the key with
// is_builtin_name first.
Canvas modern_picture(std::string_view key) {
  if (key == "modern:emblem") {
    Canvas c(256, 256);
    c.shape([](float x, float y) { return std::hypot(x - 128, y - 128) < 112; }, {40, 44, 36, 255}, kGold, 8);
    c.shape([](float x, float y) { return seg_dist(x, y, 72, 96, 128, 150) < 12 || seg_dist(x, y, 128, 150, 184, 96) < 12; },
            kGold, kGold, 0);
    return c;
  }
  Canvas c(1280, 720, {0, 0, 0, 255});
  // Red climbs one step every 24 rows, from 18 at the top to 47 at the bottom; green and blue stay
  // fixed.
  for (int y = 0; y < 720; ++y) c.rect(0, y, 1280, y + 1, {static_cast<std::uint8_t>(18 + y / 24), 22, 26, 255});
  return c;
}

}  // namespace

std::span<const std::string_view> frontend_picture_names() { return kFrontend; }

// An unknown key gives nullopt without taking the lock. For a known one the caller gets a view it
// does not own.
std::optional<std::span<const std::uint8_t>> builtin_picture_png(std::string_view key) {
  std::string_view art;
  if (!is_builtin_name(key, art)) return std::nullopt;
  Table& t = table();
  // Held through drawing and encoding, so two threads asking for the same new key do the work
  // once. The price is that requests for other keys wait meanwhile.
  std::lock_guard lock(t.mutex);
  auto it = t.encoded.find(key);
  if (it == t.encoded.end()) {
    Canvas c = key.starts_with("modern:") ? modern_picture(key) : picture_for(art);
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(eng::encode_png(c.w, c.h, c.px));
    it = t.encoded.emplace(std::string(key), std::move(bytes)).first;
  }
  // Entries are never removed, so the bytes outlive the lock.
  return std::span<const std::uint8_t>(*it->second);
}

// Takes over the pixel buffer, which must hold width * height * 4 bytes of RGBA in rows without
// padding; the size is not checked here.
textures::CpuImage srgb_picture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) {
  textures::CpuImage img;
  img.width = width;
  img.height = height;
  img.format = textures::TextureFormat::Rgba8UnormSrgb;
  img.data = std::move(rgba);
  img.sampler.engine_default = true;
  return img;
}

// Neither reads nor fills the PNG table, so it needs no lock, and each caller owns its own pixels.
std::optional<textures::CpuImage> builtin_picture_image(std::string_view key) {
  std::string_view art;
  if (!is_builtin_name(key, art)) return std::nullopt;
  Canvas c = key.starts_with("modern:") ? modern_picture(key) : picture_for(art);
  return srgb_picture(c.w, c.h, std::move(c.px));
}

// Bytes that fail to decode give nullopt. On success the result has the same format and sampler
// setting as an image drawn directly, since both go through srgb_picture.
std::optional<textures::CpuImage> decode_builtin_picture(std::span<const std::uint8_t> png) {
  auto decoded = eng::decode_png(png);
  if (!decoded) return std::nullopt;
  return srgb_picture(decoded->width, decoded->height, std::move(decoded->data));
}

}  // namespace ui::assets
