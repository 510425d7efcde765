/*
 * Turns facings and directions into fractions of a turn clockwise from north, and places them
 * along a horizontal strip. compass_heading and compass_bearing give the fractions, and compass_x
 * turns a difference in degrees into an offset from the strip's centre. hud_compass_draw lays down
 * the background, the ticks with their labels, the marker, the heading number and then the
 * enemies. hud_heading_tape_draw starts from the same fractions but scales them itself, at 240
 * units a turn. Nothing is kept between calls: the strip reads its tunables afresh each time.
 */
#include "game/ui/hud/compass.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "game/tune/store.hpp"
#include "game/ui/hud/minimap.hpp"
#include "game/ui/hud/tunables.hpp"

namespace ui::hud {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
float frac(float v) {
  const float f = v - std::floor(v);
  // For v a hair below a whole number, such as -1e-9, the subtraction rounds up to exactly 1.
  // Returning 0 then keeps the result in [0, 1).
  return f >= 1 ? 0 : f;
}
Colour rgba(const Rgb& c, float a) { return {c[0], c[1], c[2], a}; }
constexpr const char* kLetters[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
}  // namespace

float compass_round(float v) { return std::round(v); }

// With north (1, 0) and yaw -pi this is (0 + pi/2) / 2 pi = 0.25, a quarter turn clockwise.
float compass_heading(glm::vec2 n, float yaw) { return frac((std::atan2(n.y, n.x) - (yaw + kPi / 2)) / (2 * kPi)); }

float compass_bearing(glm::vec2 n, glm::vec2 d) { return frac((std::atan2(n.y, n.x) - std::atan2(d.y, d.x)) / (2 * kPi)); }

float compass_x(float bearing_deg, float heading_deg, float span, float width) {
  // Takes the short way round: bearing 350 at heading 10 gives 880, then 160 after fmod, then -20.
  // Straight behind comes out as -180, so the result lies in [-180, 180).
  float rel = std::fmod(bearing_deg - heading_deg + 540, 360.0f);
  if (rel < 0) rel += 360;
  rel -= 180;
  return rel / span * width;
}

void hud_compass_draw(HudPainter& p, const CompassInputs& in) {
  // The lower bounds on width and span also keep fade_at and compass_x from dividing by zero.
  const float w = std::max(tune::get(tunable::kCompassWidth), 20.0f);
  const float y = tune::get(tunable::kCompassY);
  const float height = std::max(tune::get(tunable::kCompassHeight), 2.0f);
  const float span = std::clamp(tune::get(tunable::kCompassSpan), 10.0f, 360.0f);
  const float opacity = std::clamp(tune::get(tunable::kCompassOpacity), 0.0f, 1.0f);
  const float background = std::clamp(tune::get(tunable::kCompassBackground), 0.0f, 1.0f);
  const float step = tune::get(tunable::kCompassTickStep);
  const float tick_h = tune::get(tunable::kCompassTickHeight);
  const float major_h = tune::get(tunable::kCompassMajorTickHeight);
  const float tw = std::max(tune::get(tunable::kCompassTickWidth), 0.1f);
  const float text = std::max(tune::get(tunable::kCompassTextSize), 2.0f);
  const bool degrees = tune::get(tunable::kCompassDegrees) > 0.5f;
  const float fade = std::clamp(tune::get(tunable::kCompassEdgeFade), 0.0f, 1.0f);
  const Rgb colour{tune::get(tunable::kCompassRed), tune::get(tunable::kCompassGreen), tune::get(tunable::kCompassBlue)};
  const Rgb north{tune::get(tunable::kCompassNorthRed), tune::get(tunable::kCompassNorthGreen),
                  tune::get(tunable::kCompassNorthBlue)};
  const std::uint8_t weight = tune::get(tunable::kCompassBold) > 0.5f ? 2 : 0;
  const float marker = std::clamp(tune::get(tunable::kCompassMarker), 0.0f, 1.0f);
  const bool heading_number = tune::get(tunable::kCompassHeadingNumber) > 0.5f;
  const bool enemies = tune::get(tunable::kCompassEnemies) >= 0.5f;
  const float enemy_size = std::max(tune::get(tunable::kCompassEnemySize), 0.5f);
  const Rgb enemy{tune::get(tunable::kCompassEnemyRed), tune::get(tunable::kCompassEnemyGreen),
                  tune::get(tunable::kCompassEnemyBlue)};
  const float half = w / 2;
  // Full strength inside, falling to 0 at the strip's ends over the outer `fade` share of each
  // half. With half 100 and fade 0.5, x 75 gives 0.25 / 0.5 = 0.5. The callers drop marks beyond
  // half, where this would go negative.
  auto fade_at = [&](float x) { return fade > 0 ? std::min(1.0f, (1 - std::abs(x) / half) / fade) : 1.0f; };
  const float H = 360 * compass_heading(in.north, in.yaw);

  // Each slice has a single alpha, taken at its middle (x + w / 48), so 24 of them approximate the
  // fade towards the ends.
  if (background > 0)
    for (int i = 0; i < 24; ++i) {
      const float x = static_cast<float>(i) * w / 24 - half;
      hud_draw_image(p, "white", {x, y, w / 24, height, 2, 1},
                     {0, 0, 0, background * opacity * fade_at(x + w / 48)}, std::nullopt, 0, true);
    }
  // A whole number of ticks goes round the circle, so the spacing may differ a little from the
  // tunable: a step of 7 gives 51 ticks about 7.06 degrees apart. Steps below 1 count as 1, which
  // caps the loop at 360.
  const int n = static_cast<int>(std::max(compass_round(360 / std::max(step, 1.0f)), 1.0f));
  for (int m = 0; m < n; ++m) {
    const float A = 360.0f * static_cast<float>(m) / static_cast<float>(n);
    const float x = compass_x(A, H, span, w);
    if (std::abs(x) > half) continue;
    const float f = fade_at(x);
    const float q = A / 45;
    // A tick is major when it lies within 0.01 degrees of a multiple of 45, which absorbs the
    // rounding in A.
    const bool major = std::abs(q - std::round(q)) * 45 <= 0.01f;
    const float th = major ? major_h : tick_h;
    // The nearest eighth of a turn, for minor ticks too, so those beside north also take its
    // colour: 15 degrees gives 0, and 345 gives 8. The modulo folds that 8 back to 0.
    const int octant = static_cast<int>(compass_round(q));
    const Rgb& c = octant % 8 == 0 ? north : colour;
    hud_draw_fill(p, {x - tw / 2, y + height - th, tw, th, 2, 1}, rgba(c, f * opacity));
    if (major)
      hud_draw_label(p, kLetters[octant % 8], x, y + (height - major_h) / 2, 2, 1, text, weight, rgba(c, f * opacity),
                     0.5f, true);
    else if (degrees)
      hud_draw_label(p, std::to_string(static_cast<long long>(compass_round(A))), x, y + (height - major_h) / 2, 2, 1,
                     0.75f * text, 0, rgba(c, 0.7f * f * opacity), 0.5f, true);
  }
  if (marker > 0) hud_draw_fill(p, {-tw, y + height, 2 * tw, 4, 2, 1}, rgba(north, marker * opacity));
  if (heading_number) {
    const float s = 0.8f * text;
    // The modulo comes after the rounding, so 359.6 shows as 0 and not 360.
    const long long deg = static_cast<long long>(compass_round(H)) % 360;
    hud_draw_label(p, std::to_string(deg), 0, y + height + 5 + s / 2, 2, 1, s, weight, rgba(colour, 0.9f * opacity),
                   0.5f, true);
  }
  if (!enemies) return;
  const glm::vec2 player = harnak_inches(in.player);
  for (const auto& [at, alpha] : in.enemies) {
    const glm::vec2 d = harnak_inches(at) - player;
    // Closer than one inch there is no useful direction to the enemy, so no mark is drawn.
    if (d.x * d.x + d.y * d.y < 1) continue;
    const float x = compass_x(360 * compass_bearing(in.north, d), H, span, w);
    if (std::abs(x) > half) continue;
    const float a = alpha * fade_at(x) * opacity;
    hud_draw_image(p, "tarnwick_mmicon_enemy_100_100",
                   {x - enemy_size, y + height - 1.5f * enemy_size - 1, 2 * enemy_size, 2 * enemy_size, 2, 1},
                   rgba(enemy, a), std::nullopt, 0, true);
  }
}

void hud_heading_tape_draw(HudPainter& p, glm::vec2 north, float yaw, glm::vec3 player,
                           std::optional<glm::vec2> objective) {
  const float h = compass_heading(north, yaw);
  hud_draw_image(p, "white", {-62, -34, 124, 13, 2, 3}, {0, 0, 0, 0.35f}, std::nullopt, 0, true);
  // The tape shows half a turn, from h - 0.25 to h + 0.25, across x -60 to 60.
  const float u0 = h - 0.25f;
  for (const auto& [u, end] : heading_tape_pieces(h)) {
    // Pieces may run past a whole turn. The position uses the unwrapped u, while the texture range
    // has the whole turns removed: at h 0.9 a piece starting at 1 sits at x 24 and samples from 0.
    const float base = std::floor(u);
    const float x0 = 240 * (u - u0) - 60, x1 = 240 * (end - u0) - 60;
    hud_draw_image(p, "minimap_tickertape_mp", {x0, -30, x1 - x0, 8, 2, 3}, {1, 1, 1, 1},
                   SubRect{u - base, 0, end - base, 1}, 0, true);
  }
  hud_draw_fill(p, {-0.5f, -34, 1, 4, 2, 3}, {1, 1, 1, 0.9f});
  hud_draw_fill(p, {-0.5f, -22, 1, 4, 2, 3}, {1, 1, 1, 0.9f});
  if (!objective) return;
  const float b = compass_bearing(north, *objective - harnak_inches(player));
  // The added 1.5 puts an objective dead ahead at 0.5 and keeps the argument positive for
  // differences down to -1. A mark more than a quarter turn off falls outside 60 and is left out.
  const float v = frac(b - h + 1.5f);
  const float x = 240 * (v - 0.5f);
  if (std::abs(x) <= 60) hud_draw_image(p, "white", {x - 2, -31, 4, 6, 2, 3}, {1, 0.85f, 0.3f, 1}, std::nullopt, 0, true);
}

}  // namespace ui::hud
