/*
 * Draws the crosshair: four ticks pushed outward by the weapon's spread, an optional dot and a
 * centre image, or four red corner marks when obstructed. The ticks and dot are pictures named by
 * their own dimensions. tick_image_name writes such a name, parse_tick_image_name reads the four
 * numbers back, and hud_procedural_image rasterises them in the same order. The quad sizes in
 * hud_crosshair must therefore follow the same margin formula as the picture.
 */
#include "game/ui/hud/crosshair.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "game/tune/store.hpp"
#include "game/ui/hud/tunables.hpp"
#include "game/weapons/tunables.hpp"

namespace ui::hud {
namespace {

// Converting a NaN or out-of-range float to an integer is undefined in C++, so those cases are
// settled first. 2147483647.0f is really 2^31, hence the >= test.
std::int32_t hundredths(float v) {
  const float x = v * 100.0f;
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);  // toward zero
}

// std::clamp would pass a NaN through, so it becomes 0 here.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

void centred_image(HudPainter& p, std::string_view name, float cx, float cy, float w, float h, const Colour& c,
                   float rotation) {
  hud_draw_image(p, name, UiRect{cx - w / 2, cy - h / 2, w, h, 2, 2}, c, std::nullopt, rotation, true);
}

}  // namespace

// Length 7, width 1.5, outline 0.5 and roundness 0.25 give "tarnwick_xhairtick_700_150_50_25".
// Digits past the hundredth are cut off, so near-equal shapes share a name.
std::string tick_image_name(float length, float width, float outline, float roundness) {
  return fmt::format("tarnwick_xhairtick_{}_{}_{}_{}", hundredths(length), hundredths(width), hundredths(outline),
                     hundredths(roundness));
}

std::optional<std::array<float, 4>> parse_tick_image_name(std::string_view name) {
  constexpr std::string_view kPrefix = "tarnwick_xhairtick_";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  std::array<float, 4> out{};
  std::size_t n = 0;
  while (true) {
    const std::size_t cut = name.find('_');
    const std::string_view part = name.substr(0, cut);
    // Tested before the write, so a fifth number is refused and cannot overrun the array. An empty
    // part, as left by a trailing underscore, is refused too.
    if (n == 4 || part.empty()) return std::nullopt;
    float v = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    // from_chars stops at the first character it can't use and also accepts "inf" and "nan", so
    // the whole part must be consumed and the value finite.
    if (ec != std::errc{} || end != part.data() + part.size() || !std::isfinite(v)) return std::nullopt;
    out[n++] = v / 100.0f;
    if (cut == std::string_view::npos) break;
    name.remove_prefix(cut + 1);
  }
  if (n != 4) return std::nullopt;
  return out;
}

textures::CpuImage hud_procedural_image(float L, float W, float o, float R) {
  // The outline and one unit of margin on both sides. At 8 pixels a unit, length 7, width 1.5 and
  // outline 0.5 make 4.5 by 10 units, or 36 by 80 pixels.
  const float g = W + 2 * o + 2, h = L + 2 * o + 2;
  // Names come from tunables: keep the picture within a sane size.
  auto pixels = [](float units) {
    const float v = std::ceil(units * 8.0f);
    return static_cast<std::uint32_t>(std::clamp(std::isnan(v) ? 2.0f : v, 2.0f, 1024.0f));
  };
  const std::uint32_t px = pixels(g), py = pixels(h);
  const float r = (std::isnan(L) ? W : std::min(W, L)) * R / 2;
  textures::CpuImage image;
  image.width = px;
  image.height = py;
  image.format = textures::TextureFormat::Rgba8UnormSrgb;
  image.sampler.engine_default = true;
  image.data.assign(std::size_t(px) * py * 4, 0);
  for (std::uint32_t j = 0; j < py; ++j)
    for (std::uint32_t i = 0; i < px; ++i) {
      // Pixel centres are mapped over the full g by h, so a clamped pixel size changes the
      // resolution but not the shape.
      const float x = (i + 0.5f) / px * g, y = (j + 0.5f) / py * h;
      const float dx = std::fabs(x - g / 2) - W / 2 + r, dy = std::fabs(y - h / 2) - L / 2 + r;
      // Signed distance in units to the rounded rectangle, negative inside. The factor 8 below
      // makes each edge one pixel wide.
      const float d = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f) - r;
      const float a = std::clamp(0.5f - (d - o) * 8, 0.0f, 1.0f), c = std::clamp(0.5f - d * 8, 0.0f, 1.0f);
      const float t = std::max(a, c);
      // White core over black outline, with straight alpha: on the core's edge d is 0, so c is
      // 0.5, and with an outline of 0.5 t is 1, giving an opaque mid grey.
      const auto v = static_cast<std::uint8_t>(t > 0 ? std::clamp(c / t * 255, 0.0f, 255.0f) : 0.0f);
      std::uint8_t* out = &image.data[(std::size_t(j) * px + i) * 4];
      out[0] = out[1] = out[2] = v;
      out[3] = static_cast<std::uint8_t>(std::clamp(t * 255, 0.0f, 255.0f));
    }
  return image;
}

// Bloom moves both the hip and the aimed spread towards the stance's maximum, and the laser then
// draws hip towards aimed. With minimum 2, maximum 6, aimed 0 and bloom 0.5, hip is 4 and aimed 3;
// a full laser at a tunable of 0.5 gives 3.5. A partial ads has no effect here, and stances above
// 2 use the last entry.
float crosshair_spread(const weapons::WeaponStats& s, std::uint8_t stance, float ads, float laser, float bloom) {
  const std::size_t k = std::min<std::size_t>(stance, 2);
  const float hmin = s.hip_spread_min[k], hmax = s.hip_spread_max[k];
  const float aimed = s.ads_spread + (hmax - s.ads_spread) * bloom;
  if (ads >= 1) return aimed;
  const float hip = hmin + (hmax - hmin) * bloom;
  return hip + (aimed - hip) * laser * clamp01(tune::get(weapons::tunable::kLasergunSpread));
}

void hud_crosshair(HudPainter& p, const weapons::WeaponState& weapon, std::uint8_t stance, float fov_y,
                   const std::array<float, 3>& tint, bool obstructed) {
  const weapons::WeaponStats* held = weapon.stats.get();
  if (!held) return;
  const float A = weapon.ads, Z = weapon.laser;
  // Fades out over the first half of aiming: 0.25 leaves 0.5, and 0.5 or more leaves nothing. A
  // NaN laser is ignored.
  const float e = clamp01(1 - 2 * (std::isnan(Z) ? A : std::max(A, Z)));
  // Comes before the fade test, so the obstructed marks show even when fully aimed.
  if (obstructed) {
    if (held->reticle_side.empty()) return;
    const float hs = std::max(held->reticle_side_size, 1.0f), l = 0.7f * hs;
    const float d = l / std::numbers::sqrt2_v<float>;
    const std::array<std::array<float, 3>, 4> corners = {{{d, -d, std::numbers::pi_v<float> / 4},
                                                          {d, d, 3 * std::numbers::pi_v<float> / 4},
                                                          {-d, d, 5 * std::numbers::pi_v<float> / 4},
                                                          {-d, -d, 7 * std::numbers::pi_v<float> / 4}}};
    for (const auto& [cx, cy, rot] : corners) centred_image(p, held->reticle_side, cx, cy, hs, hs, {1, 0.15f, 0.1f, 1}, rot);
    return;
  }
  // An empty side image hides the whole crosshair, though the ticks themselves use the generated
  // picture.
  if (!(e > 0) || held->reticle_side.empty()) return;
  const weapons::WeaponStats& spread_from = weapon.alt_stats ? *weapon.alt_stats : *held;
  const float s = crosshair_spread(spread_from, stance, A, std::isnan(Z) ? 0.0f : Z, weapon.bloom);
  // Projects the spread angle onto the screen, where 240 units are half the height: a spread of
  // half of fov_y reaches 240. The spread is in degrees, fov_y in radians.
  const float D = std::tan(s * std::numbers::pi_v<float> / 180) / std::tan(fov_y / 2) * 240 + held->reticle_min_offset;
  const float Rd = tune::get(tunable::kCrosshairSpread) * D + tune::get(tunable::kCrosshairGap);
  Colour colour{tint[0], tint[1], tint[2], 0};
  // A tint near white in green and blue gives way to the tunable colour; other tints, such as red,
  // are kept.
  if (tint[1] > 0.9f && tint[2] > 0.9f)
    colour = {tune::get(tunable::kCrosshairRed), tune::get(tunable::kCrosshairGreen),
              tune::get(tunable::kCrosshairBlue), 0};
  colour[3] = e * clamp01(tune::get(tunable::kCrosshairAlpha));
  const float L = std::max(tune::get(tunable::kCrosshairLength), 0.5f);
  const float W = std::max(tune::get(tunable::kCrosshairWidth), 0.2f);
  const float o = std::max(tune::get(tunable::kCrosshairOutline), 0.0f);
  const float round = clamp01(tune::get(tunable::kCrosshairRound));
  const std::string tick = tick_image_name(L, W, o, round);
  const float S = W + 2 * o + 2, T = L + 2 * o + 2;
  for (int i = 0; i < 4; ++i) {
    const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 2;
    // Half the length is added so that the tick's inner end sits at Rd: length 7 and Rd 5 put the
    // centre at 8.5. The order is up, right, down, left.
    const float cx = std::sin(a) * (L / 2 + Rd), cy = -std::cos(a) * (L / 2 + Rd);
    centred_image(p, tick, cx, cy, S, T, colour, a);
  }
  const float dot = tune::get(tunable::kCrosshairDot);
  if (dot > 0) {
    const float M = 2 * o + dot + 2;
    // Equal length and width with roundness 1 make the tick picture a disc.
    centred_image(p, tick_image_name(dot, dot, o, 1), 0, 0, M, M, colour, 0);
  }
  if (!held->reticle_center.empty() && held->reticle_center_size > 0) {
    const float X = held->reticle_center_size;
    centred_image(p, held->reticle_center, 0, 0, X, X, {tint[0], tint[1], tint[2], e}, 0);
  }
}

}  // namespace ui::hud
