/*
 * Draws small RGBA pictures in memory from nothing but a text key. generated_ui_image picks the
 * family by the start of the key, reads the numbers in the rest, runs the matching pixel routine
 * and wraps the bytes as an sRGB image. The reticle, hit marker and minimap routines take each
 * pixel's centre, measure its distance to a few simple shapes and turn that distance into
 * coverage. These routines keep no state between calls, so equal numbers give equal bytes. Numbers
 * in keys are hundredths, except reticle codes, which are packed bit fields.
 */
#include "game/ui/assets/generated.hpp"
#include "game/ui/frontend/kit_textures.hpp"

#include "game/ui/hud/crosshair.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

#include "base/ascii.hpp"

namespace ui::assets {
namespace {

struct Rgb {
  float r, g, b;
};
// Linear values, raised to 1/2.2 only when a pixel is written. The position is the colour number
// inside a reticle code, so reordering changes what existing codes draw.
constexpr std::array<Rgb, 8> kReticleColours = {{{1.0f, 0.12f, 0.08f},
                                                  {0.15f, 1.0f, 0.2f},
                                                  {0.2f, 0.45f, 1.0f},
                                                  {1.0f, 0.9f, 0.12f},
                                                  {1.0f, 1.0f, 1.0f},
                                                  {0.1f, 0.95f, 1.0f},
                                                  {1.0f, 0.15f, 0.9f},
                                                  {1.0f, 0.5f, 0.08f}}};

// std::clamp would let a NaN through, and casting that to a byte is undefined; here it becomes 0.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
// Cuts the fraction off, where byte_nearest rounds: 0.5 gives 127 here and 128 there. Swapping
// them shifts the drawn bytes by one.
std::uint8_t byte_of(float v) { return static_cast<std::uint8_t>(clamp01(v) * 255.0f); }
std::uint8_t byte_nearest(float v) { return static_cast<std::uint8_t>(clamp01(v) * 255.0f + 0.5f); }

// pixels must hold w * h * 4 bytes without row padding; the size is not checked here.
textures::CpuImage rgba_image(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> pixels) {
  textures::CpuImage img;
  img.width = w;
  img.height = h;
  img.format = textures::TextureFormat::Rgba8UnormSrgb;
  img.data = std::move(pixels);
  img.sampler.engine_default = true;
  return img;
}

// Projects the point on the line and limits t to the segment, so beyond an end the distance is to
// that end. A segment of length zero gets t = 0 instead of a division by zero. t_out receives the
// limited t, which the hit marker uses for its taper.
float seg_dist(float px, float py, float ax, float ay, float bx, float by, float* t_out = nullptr) {
  const float dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  if (t_out) *t_out = t;
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// h is the half thickness: up to that distance from the point or line the shape is fully solid.
struct Prim {
  enum Kind { Point, Circle, Segment } kind;
  float a = 0, b = 0, c = 0, d = 0, h = 0;  // point (a, b); circle radius a; segment (a, b)-(c, d)
};

// Coordinates have y pointing up, and the drawn tile spans -1.2 to 1.2 both ways. Shape 4, for
// example, has its tip at the centre and arms running down to y = -0.25. The default is shape 6,
// as reticle_shape_value limits the number to 1 to 6.
std::vector<Prim> shape_prims(std::uint32_t shape) {
  using P = Prim;
  switch (shape) {
    case 1: return {{P::Point, 0, 0, 0, 0, 0.09f}};
    case 2:
      return {{P::Point, 0, 0, 0, 0, 0.035f},       {P::Segment, 0, 0.1f, 0, 0.45f, 0.035f},
              {P::Segment, 0.1f, 0, 0.45f, 0, 0.035f}, {P::Segment, 0, -0.45f, 0, -0.1f, 0.035f},
              {P::Segment, -0.45f, 0, -0.1f, 0, 0.035f}};
    case 3: return {{P::Circle, 0.55f, 0, 0, 0, 0.03f}, {P::Point, 0, 0, 0, 0, 0.07f}};
    case 4: return {{P::Segment, 0.3f, -0.25f, 0, 0, 0.035f}, {P::Segment, -0.3f, -0.25f, 0, 0, 0.035f}};
    case 5:
      return {{P::Circle, 0.6f, 0, 0, 0, 0.03f},
              {P::Segment, -0.85f, 0, -0.6f, 0, 0.03f},
              {P::Segment, 0.6f, 0, 0.85f, 0, 0.03f},
              {P::Segment, 0, -0.85f, 0, -0.6f, 0.03f}};
    default: return {{P::Segment, 0, 0, 0, -0.45f, 0.035f}, {P::Segment, -0.4f, 0, 0.4f, 0, 0.035f}};
  }
}

struct Reticle {
  std::uint32_t shape;
  Rgb colour;
  float q;
};
// Bits 0 to 3 are the shape, 4 to 7 the colour, 8 to 11 the size; higher bits are ignored and too
// large values take the last choice. Code 274 is 0x112: shape 2, colour 1, size 1, so q = 1.35.
// Sizes from 2 up all give 0.75.
Reticle reticle_of(std::uint16_t code) {
  const std::uint32_t shape = std::min<std::uint32_t>(code & 0xF, 6);
  const std::uint32_t colour = std::min<std::uint32_t>((code >> 4) & 0xF, 7);
  const std::uint32_t size = (code >> 8) & 0xF;
  const float q = size == 0 ? 1.0f : size == 1 ? 1.35f : 0.75f;
  return {shape, kReticleColours[colour], q};
}

float reticle_intensity(const Reticle& r, float x, float y, float w) {
  // Shape 0 is a soft round dot that fades out at radius 0.12 * q and has no entry in shape_prims.
  if (r.shape == 0) {
    const float d = std::hypot(x, y);
    return std::pow(clamp01(1.0f - d / (0.12f * r.q)), 0.6f);
  }
  // Dividing the position by q enlarges the shape; w is divided as well, so the soft edge keeps
  // its width in pixels.
  return reticle_shape_value(r.shape, x / r.q, y / r.q, w / r.q);
}

std::vector<std::uint8_t> reticle_pixels(std::uint16_t code, int n, float w, bool glow) {
  const Reticle ret = reticle_of(code);
  const Rgb bg{0.05f, 0.06f, 0.07f};
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(n) * n * 4);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      // Pixel centres are mapped to -1.2 to 1.2. Row 0 is the top, so y is counted from the other
      // end to point up.
      const float x = ((c + 0.5f) / n) * 2.4f - 1.2f;
      const float y = ((n - r - 0.5f) / n) * 2.4f - 1.2f;
      const float i = reticle_intensity(ret, x, y, w);
      // Above intensity 0.7 all channels are lifted by up to 0.45, which draws the middle of a
      // line towards white.
      const float l = std::max(i - 0.7f, 0.0f) * 1.5f;
      auto channel = [&](float ck, float bk) {
        const float core = std::min(ck + l, 1.0f);
        // A glow keeps its full colour and carries the intensity in alpha. A tile is mixed with
        // the background while still linear and stays opaque.
        return glow ? std::pow(core, 0.45454544f) : std::pow(core * i + (1 - i) * bk, 0.45454544f);
      };
      out.push_back(byte_of(channel(ret.colour.r, bg.r)));
      out.push_back(byte_of(channel(ret.colour.g, bg.g)));
      out.push_back(byte_of(channel(ret.colour.b, bg.b)));
      out.push_back(glow ? byte_of(i) : 255);
    }
  return out;
}

// Decimal floats ("inf", "nan" in any case, with a sign) divided by 100; none when the piece does not read.
std::optional<float> hundredths(std::string_view piece) {
  if (piece.empty()) return std::nullopt;
  std::string_view body = piece;
  bool negative = false;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // from_chars takes a minus but no plus, so the sign was removed by hand; a second one, as in
  // "+-5", must be refused here.
  if (body.empty() || body.front() == '+' || body.front() == '-') return std::nullopt;
  float v = 0;
  const std::string lower = base::to_ascii_lower(body);
  if (lower == "inf" || lower == "infinity") v = std::numeric_limits<float>::infinity();
  else if (lower == "nan") v = std::numeric_limits<float>::quiet_NaN();
  else {
    auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    // The whole piece has to be a number: "12x" gives none, while "-250" gives -2.5.
    if (ec != std::errc() || p != body.data() + body.size()) return std::nullopt;
  }
  if (negative) v = -v;
  return v / 100.0f;
}

// Empty pieces are kept, and an empty text gives one empty piece, so the result is never empty;
// the minimap branch relies on that when it takes pieces[0]. The views point into s.
std::vector<std::string_view> split_underscores(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    auto u = s.find('_', start);
    out.push_back(s.substr(start, u == std::string_view::npos ? std::string_view::npos : u - start));
    if (u == std::string_view::npos) break;
    start = u + 1;
  }
  return out;
}

// Pieces that do not read are dropped, so "100_x_50" gives two numbers; a caller that needs a
// fixed count must check the size.
std::vector<float> read_numbers(std::string_view rest) {
  std::vector<float> out;
  for (auto piece : split_underscores(rest))
    if (auto v = hundredths(piece)) out.push_back(*v);
  return out;
}

// Signed distance to a closed polygon (negative inside).
float polygon_distance(float x, float y, std::span<const std::array<float, 2>> pts) {
  float d = std::numeric_limits<float>::infinity();
  bool inside = false;
  // j trails i and starts at the last point, so the closing edge is measured as well.
  for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    const auto& a = pts[i];
    const auto& b = pts[j];
    d = std::min(d, seg_dist(x, y, a[0], a[1], b[0], b[1]));
    // Counts the edges crossed by a ray towards larger x; an odd count means inside. The first
    // test demands different heights at the two ends, so the division never meets zero.
    if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
  }
  return inside ? -d : d;
}

// The plain reticle keys, the next: reticle keys and tarnwick_camo_diamond are not listed, so
// is_generated_name is false for them although generated_ui_image draws them.
constexpr const char* kGeneratedPrefixes[] = {"tarnwick_ccamo_", "tarnwick_hitmarker_", "tarnwick_mmicon_",
                                              "tarnwick_xhairtick_"};

}  // namespace

std::optional<std::uint16_t> parse_reticle_code(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(ch - '0');
    // Checked after every digit, so v never passes 655359 and cannot wrap, however long the text
    // is.
    if (v > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(v);
}

// The strongest primitive wins: 1 up to its half thickness, then a straight fall to 0 over the
// width w. Shape 1 with w = 0.02 at distance 0.1 is 0.01 past its 0.09, which gives 0.5. Shape 0
// is treated as 1 here.
float reticle_shape_value(std::uint32_t shape, float x, float y, float w) {
  float best = 0;
  // A width of zero, below zero or NaN becomes a tiny one, giving a hard edge without dividing by
  // zero.
  const float ew = w > 0 ? w : 1e-6f;
  for (const Prim& p : shape_prims(std::clamp<std::uint32_t>(shape, 1, 6))) {
    float d = 0;
    switch (p.kind) {
      case Prim::Point: d = std::hypot(x - p.a, y - p.b); break;
      case Prim::Circle: d = std::fabs(std::hypot(x, y) - p.a); break;
      case Prim::Segment: d = seg_dist(x, y, p.a, p.b, p.c, p.d); break;
    }
    best = std::max(best, 1.0f - std::max(d - p.h, 0.0f) / ew);
  }
  return clamp01(best);
}

// The soft width is one pixel of the 2.4 wide area: 2.4 / 128 = 0.01875 here and 2.4 / 256 =
// 0.009375 for the glow. Change the side and the width together.
std::vector<std::uint8_t> reticle_tile_pixels(std::uint16_t code) { return reticle_pixels(code, 128, 0.01875f, false); }
std::vector<std::uint8_t> reticle_glow_pixels(std::uint16_t code) { return reticle_pixels(code, 256, 0.009375f, true); }

std::vector<std::uint8_t> hitmarker_pixels(float L, float T, float G, float O, float R) {
  // e is half the picture's side in marker units, with one unit of margin, and s is the size of a
  // pixel. L 10, T 2, G 5, O 1 give e = 19 and s = 38 / 256, about 0.148, so the marker always
  // fills the picture whatever its length.
  const float e = L + G + T + O + 1;
  const float s = 2 * e / 256;
  const std::array<std::array<float, 2>, 4> dirs = {
      {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};
  std::vector<std::uint8_t> out;
  out.reserve(256 * 256 * 4);
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) {
      const float x = (c + 0.5f) * s - e, y = (r + 0.5f) * s - e;
      float dmin = std::numeric_limits<float>::infinity();
      for (auto d : dirs) {
        const float inv = 1.0f / std::sqrt(2.0f);
        const float ux = d[0] * inv, uy = d[1] * inv;
        float t = 0;
        const float dist = seg_dist(x, y, G * ux, G * uy, (G + L) * ux, (G + L) * uy, &t);
        // The half thickness grows from R * T / 2 at the inner end to T / 2 at the outer one: with
        // T 2 and R 0.5, from 0.5 to 1.
        dmin = std::min(dmin, dist - (R * T / 2 + t * (T / 2 - R * T / 2)));
      }
      // a covers the marker widened by the outline, b the marker alone. Each goes from 1 to 0
      // within half a pixel either side of its edge.
      const float a = clamp01(0.5f - (dmin - O) / s);
      const float b = clamp01(0.5f - dmin / s);
      const float alpha = std::max(a, b);
      // The core is white and the outline black. The colour is divided by alpha because the image
      // stores it unmultiplied; at alpha 0 this would be 0 / 0.
      const std::uint8_t grey = byte_of(alpha > 0 ? b / alpha : 0.0f);
      out.insert(out.end(), {grey, grey, grey, byte_of(alpha)});
    }
  return out;
}

std::vector<std::uint8_t> minimap_icon_pixels(std::string_view style, float strength, float size) {
  struct Colours {
    Rgb glow, rim, fill;
  };
  auto rgb = [](int r, int g, int b) { return Rgb{r / 255.0f, g / 255.0f, b / 255.0f}; };
  Colours col;
  if (style == "friendly") col = {rgb(60, 220, 30), rgb(85, 225, 45), rgb(29, 108, 3)};
  else if (style == "enemy") col = {rgb(255, 20, 10), rgb(255, 90, 85), rgb(253, 0, 0)};
  else col = {rgb(215, 250, 25), rgb(245, 252, 42), rgb(165, 250, 12)};
  const bool enemy = style == "enemy";
  // A notched arrow with its tip at the top, since y points down here.
  const std::array<std::array<float, 2>, 4> arrow = {{{0, -0.64f}, {-0.52f, 0.64f}, {0, 0.3f}, {0.52f, 0.64f}}};
  std::vector<std::uint8_t> out;
  out.reserve(128 * 128 * 4);
  for (int i = 0; i < 128; ++i)
    for (int j = 0; j < 128; ++j) {
      const float x = (j + 0.5f) / 64 - 1, y = (i + 0.5f) / 64 - 1;
      const float c = enemy ? std::hypot(x, y) - 0.45f : polygon_distance(x, y, arrow) - 0.015f;
      // The glow is strongest at and inside the edge and fades over 0.3 * size; the floor of 0.001
      // covers a size of zero or below.
      const float g = std::min(std::pow(clamp01(1 - std::max(c, 0.0f) / std::max(0.3f * size, 0.001f)), 2.2f) *
                                   0.75f * strength,
                               1.0f);
      const float f = clamp01(0.5f - 64 * c);
      // The same shape shrunk by 0.025 or 0.035, which is 1.6 or 2.24 pixels; the band between f
      // and jf is the rim.
      const float jf = clamp01(0.5f - 64 * (c + (enemy ? 0.025f : 0.035f)));
      const float alpha = (1 - f) * g + f;
      auto ch = [&](float glow, float rim, float fill) {
        return alpha > 0 ? ((1 - f) * g * glow + (f - jf) * rim + jf * fill) / alpha : 0.0f;
      };
      out.insert(out.end(), {byte_nearest(ch(col.glow.r, col.rim.r, col.fill.r)),
                             byte_nearest(ch(col.glow.g, col.rim.g, col.fill.g)),
                             byte_nearest(ch(col.glow.b, col.rim.b, col.fill.b)), byte_nearest(alpha)});
    }
  return out;
}

std::vector<std::uint8_t> diamond_camo_pixels() {
  constexpr std::array<int, 8> kSector = {188, 242, 219, 161, 116, 174, 207, 255};
  std::vector<std::uint8_t> out;
  out.reserve(128 * 128 * 4);
  for (int r = 0; r < 128; ++r)
    for (int c = 0; c < 128; ++c) {
      // Cells of 16 pixels repeat 8 times each way. The centre lies between pixels, at 7.5, so
      // each stud is symmetric.
      const float x = static_cast<float>(c % 16) - 7.5f, y = static_cast<float>(r % 16) - 7.5f;
      const float d = std::sqrt(x * x + y * y);
      if (d >= 6) {
        out.insert(out.end(), {143, 99, 31, 255});
        continue;
      }
      int v = 231;
      if (d >= 2.7f) {
        int k = static_cast<int>(std::floor(std::atan2(y, x) / (std::numbers::pi_v<float> / 4)));
        // The floor gives -4 to 4 and % keeps the sign, so negative sectors are wrapped: -1
        // becomes 7, and -4 meets 4.
        k = ((k % 8) + 8) % 8;
        v = kSector[static_cast<std::size_t>(k)];
      }
      out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                             static_cast<std::uint8_t>(std::min(v + 5, 255)), 255});
    }
  return out;
}

bool is_generated_name(std::string_view key) {
  for (const char* p : kGeneratedPrefixes)
    if (key.starts_with(p)) return true;
  return key == "tarnwick_camo_platinum";
}

std::optional<GeneratedImage> generated_ui_image(std::string_view key) {
  // Custom camo swatches and the platinum finish need their builders, which
  // come with the camo screens: nothing yet.
  if (key.starts_with("tarnwick_ccamo_") || key == "tarnwick_camo_platinum") return std::nullopt;
  if (key.starts_with("tarnwick_hitmarker_")) {
    auto n = read_numbers(key.substr(19));
    // "tarnwick_hitmarker_1000_200_500_100_50" reads as length 10, thickness 2, gap 5, outline 1,
    // taper 0.5. A dropped or extra number fails here.
    if (n.size() != 5) return std::nullopt;
    return GeneratedImage{rgba_image(256, 256, hitmarker_pixels(n[0], n[1], n[2], n[3], n[4])), true};
  }
  if (key.starts_with("tarnwick_mmicon_")) {
    auto pieces = split_underscores(key.substr(16));
    // A missing or unreadable number counts as 1, so "tarnwick_mmicon_enemy" alone is a valid key.
    auto number = [&](std::size_t i) {
      if (i >= pieces.size()) return 1.0f;
      auto v = hundredths(pieces[i]);
      return v ? *v : 1.0f;
    };
    return GeneratedImage{rgba_image(128, 128, minimap_icon_pixels(pieces[0], number(1), number(2))), true};
  }
  if (key.starts_with("tarnwick_xhairtick_")) {
    const auto v = hud::parse_tick_image_name(key);
    if (!v) return std::nullopt;
    return GeneratedImage{hud::hud_procedural_image((*v)[0], (*v)[1], (*v)[2], (*v)[3]), true};
  }
  // Unlike the families above, a reticle key whose code does not read falls through to the tests
  // below.
  if (key.starts_with("next:reticle_"))
    if (auto code = parse_reticle_code(key.substr(13)))
      return GeneratedImage{rgba_image(256, 256, reticle_glow_pixels(*code)), true};
  if (key.starts_with("tarnwick_reticle_"))
    if (auto code = parse_reticle_code(key.substr(17))) {
      // The classic tile limits the size code to 2 (shape and colour are limited when drawn).
      std::uint16_t c = *code;
      const std::uint16_t size = std::min<std::uint16_t>((c >> 8) & 0xF, 2);
      // The top four bits are dropped too: 0x5312 becomes 0x0212.
      c = static_cast<std::uint16_t>((c & 0xFF) | (size << 8));
      return GeneratedImage{rgba_image(128, 128, reticle_tile_pixels(c)), true};
    }
  if (key == "tarnwick_camo_diamond") return GeneratedImage{rgba_image(128, 128, diamond_camo_pixels()), true};
  if (auto kit = frontend::next_kit_texture(key)) return GeneratedImage{rgba_image(kit->width, kit->height, std::move(kit->rgba)), true};
  return std::nullopt;
}

}  // namespace ui::assets
