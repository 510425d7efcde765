// A particle's look and motion as pure functions of its element, seed,
// normalised time and lifetime.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/fx/fx.hpp"

namespace fx {

// Below 0.04045 the sRGB curve is a straight line; above it, a power curve.
float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

namespace {

using drelk::fx::ElemDef;
using drelk::fx::VecRange;
using drelk::fx::VisualState;

constexpr float kTwoPi = 6.2831853f;

// Each axis takes its own draw, so a range is a box and not a line: base 1, amplitude 4 and draw
// 0.5 give 3.
glm::vec3 value_of(const VecRange& r, glm::vec3 d) {
  return {r.base[0] + r.amplitude[0] * d.x, r.base[1] + r.amplitude[1] * d.y, r.base[2] + r.amplitude[2] * d.z};
}

float lerp(float a, float b, float f) { return a + (b - a) * f; }

std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  return x;
}

// Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and stays below
// 1. Code that multiplies a draw by a count and truncates relies on never reaching the count.
float to_unit(std::uint32_t x) { return static_cast<float>((x ^ (x >> 16)) >> 8) / 16777216.0f; }

}  // namespace

// The key k separates the properties of one particle. The same seed and key give the same number
// on every call, so a particle's random choices need not be stored.
float fx_draw(std::uint32_t seed, std::uint32_t k) { return to_unit(mix(seed ^ k)); }

float hash01(std::uint32_t s) {
  std::uint32_t x = s ^ (s >> 15);
  x *= 0x2C1B3C6Du;
  x ^= 0xBE1E08BBu;
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return static_cast<float>(x >> 8) / 16777216.0f;
}

// Swaps the up axis from z to y and keeps the handedness: (1, 2, 3) becomes (1, 3, -2).
glm::vec3 outside_to_engine(glm::vec3 v) { return {v.x, v.z, -v.y}; }

// n samples bound n - 1 equal intervals. With n = 5, t = 0.6 gives x = 2.4, so interval 2 at 0.4.
// At t = 1 the index is held at n - 2 and the fraction becomes 1, so callers can read sample i + 1
// without passing the end. Fewer than two samples return early, as n - 2 would wrap.
Segment segment_of(std::size_t n, float t) {
  if (n < 2) return {0, 0.0f};
  const float x = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(n - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(std::floor(x)), n - 2);
  return {i, std::min(x - static_cast<float>(i), 1.0f)};
}

// Velocity runs linearly between two samples, so the distance is its integral: the total up to
// sample a, plus a weighted by f - f²/2 and b by f²/2. At f = 1 both weights are 0.5, the average
// of the two. The local part is along the frame's forward, left and up; the world part is still in
// the outside axes, unlike in sample_velocity.
Displacement sample_displacement(const ElemDef& e, glm::vec3 d, float t, float life_ms) {
  Displacement out;
  if (e.vel_samples.size() < 2) return out;
  const Segment s = segment_of(e.vel_samples.size(), t);
  const float h = s.f - s.f * s.f / 2.0f, k = s.f * s.f / 2.0f;
  const auto& a = e.vel_samples[s.i];
  const auto& b = e.vel_samples[s.i + 1];
  if (e.flags & 0x1000000u)
    out.local = life_ms * (value_of(a.local_total_delta, d) + value_of(a.local_velocity, d) * h +
                           value_of(b.local_velocity, d) * k);
  if (e.flags & 0x2000000u)
    out.world = life_ms * (value_of(a.world_total_delta, d) + value_of(a.world_velocity, d) * h +
                           value_of(b.world_velocity, d) * k);
  return out;
}

glm::vec3 sample_velocity(const ElemDef& e, glm::vec3 d, float t, const WorldPlacement& frame, float gravity,
                          float age_s) {
  const std::size_t n = e.vel_samples.size();
  if (n < 2) return glm::vec3(0.0f);
  const Segment s = segment_of(n, t);
  const auto& a = e.vel_samples[s.i];
  const auto& b = e.vel_samples[s.i + 1];
  // Sample velocities are distances per interval for each millisecond of life. An interval lasts
  // life / (n - 1), so the lifetime cancels out and (n - 1) x 1000 gives units per second: 2000
  // for three samples.
  const float k = static_cast<float>(n - 1) * 1000.0f;
  glm::vec3 v(0.0f);
  if (e.flags & 0x1000000u) {
    const glm::vec3 l = glm::mix(value_of(a.local_velocity, d), value_of(b.local_velocity, d), s.f) * k;
    v += l.x * frame.forward + l.y * frame.left + l.z * frame.up;
  }
  if (e.flags & 0x2000000u)
    v += outside_to_engine(glm::mix(value_of(a.world_velocity, d), value_of(b.world_velocity, d), s.f) * k);
  // Gravity acts along engine y and grows with age in seconds: a factor of 0.5 after 2 s takes off
  // 800.
  v.y -= gravity * 800.0f * age_s;
  return v;
}

VisualSample sample_visual(const ElemDef& e, std::uint32_t seed, float t, float life_ms) {
  VisualSample out;
  if (e.vis_samples.empty()) return out;
  // Width, height, spin and model scale have draws of their own, while h serves both colour and
  // initial rotation. A draw is applied alike to both samples, so a particle keeps its place
  // within the range as it ages.
  const float h = fx_draw(seed, 0x36fbef9f), m = fx_draw(seed, 0x11a25cca), m2 = fx_draw(seed, 0xafd9d683),
              w = fx_draw(seed, 0x736ae311), q = fx_draw(seed, 0x4e11503c);
  Segment s{0, 0.0f};
  if (e.vis_samples.size() >= 2) s = segment_of(e.vis_samples.size(), t);
  const auto& a = e.vis_samples[s.i];
  // With a single sample this index falls back to the same sample, which makes the interpolation a
  // constant.
  const auto& b = e.vis_samples[std::min(s.i + 1, e.vis_samples.size() - 1)];
  auto ranged = [](const VisualState& base, const VisualState& amp, auto field, float r) {
    return field(base) + field(amp) * r;
  };
  auto width = [](const VisualState& v) { return v.size[0]; };
  auto height = [](const VisualState& v) { return v.size[1]; };
  out.width = lerp(ranged(a.base, a.amplitude, width, m), ranged(b.base, b.amplitude, width, m), s.f);
  out.height = (e.flags & 0x10000000u)
                   ? lerp(ranged(a.base, a.amplitude, height, m2), ranged(b.base, b.amplitude, height, m2), s.f)
                   : out.width;
  // For colour, the amplitude is a second colour to blend towards, not an amount to add: 100 and
  // 200 with h = 0.25 give 125. Blending is done on the encoded values and the three colours are
  // made linear afterwards; alpha is used as it is.
  auto channel = [&](int c) {
    auto of = [&](const drelk::fx::VisualSample& v) {
      return static_cast<float>(v.base.color[c]) * (1.0f - h) + static_cast<float>(v.amplitude.color[c]) * h;
    };
    return lerp(of(a), of(b), s.f) / 255.0f;
  };
  out.color = {srgb_to_linear(channel(0)), srgb_to_linear(channel(1)), srgb_to_linear(channel(2))};
  out.alpha = channel(3);
  const float f = s.f;
  // Rotation uses the same integral as sample_displacement: the total at sample a plus the two
  // weighted rates, times the lifetime.
  out.rotation = e.initial_rotation.base + e.initial_rotation.amplitude * h +
                 life_ms * ((a.base.rotation_total + a.amplitude.rotation_total * w) +
                            (a.base.rotation_delta + a.amplitude.rotation_delta * w) * (f - f * f / 2.0f) +
                            (b.base.rotation_delta + b.amplitude.rotation_delta * w) * (f * f / 2.0f));
  auto scale = [](const VisualState& v) { return v.scale; };
  out.model_scale = lerp(ranged(a.base, a.amplitude, scale, q), ranged(b.base, b.amplitude, scale, q), s.f);
  return out;
}

glm::quat sample_model_rotation(const ElemDef& e, std::uint32_t seed, const WorldPlacement& frame, float time) {
  auto angle = [&](int i, std::uint32_t ka, std::uint32_t kv) {
    const auto& sa = e.spawn_angles[i];
    const auto& av = e.angular_velocity[i];
    return (sa.base + sa.amplitude * fx_draw(seed, ka)) + (av.base + av.amplitude * fx_draw(seed, kv)) * time;
  };
  const float a1 = angle(0, 0x6a99b4ac, 0xdaa66d2b), a2 = angle(1, 0x08d12e65, 0x78dde6e4),
              a3 = angle(2, 0xa708a81e, 0x1715609d);
  const glm::vec3 F = frame.forward, L = frame.left, U = frame.up;
  const float c1_ = std::cos(a1), s1 = std::sin(a1), c2_ = std::cos(a2), s2 = std::sin(a2), c3_ = std::cos(a3),
              s3 = std::sin(a3);
  // The frame's axes turned by the three angles. With all angles zero c1, c2 and c3 are forward,
  // left and up. The minus sign on c2 below keeps the matrix a proper rotation, which quat_cast
  // needs.
  const glm::vec3 c1 = c1_ * c2_ * F + c1_ * s2 * L - s1 * U;
  const glm::vec3 c2 = (s3 * s1 * c2_ - c3_ * s2) * F + (s3 * s1 * s2 + c3_ * c2_) * L + s3 * c1_ * U;
  const glm::vec3 c3 = (c3_ * s1 * c2_ + s3 * s2) * F + (c3_ * s1 * s2 - s3 * c2_) * L + c3_ * c1_ * U;
  // Engine x, y, z onto c1, c3, -c2.
  const glm::mat3 m(c1, c3, -c2);
  return glm::normalize(glm::quat_cast(m));
}

// Wrapping is done with n - 1 as a bit mask, so the entry count has to be a power of two. Fewer
// than two entries give the default frame.
AtlasFrame atlas_frame(const ElemDef& e, std::uint32_t seed, std::uint16_t ordinal, float t, float age_ms) {
  const auto& a = e.atlas;
  const std::uint32_t n = a.entry_count;
  if (n < 2) return {};
  std::uint32_t start = a.index;
  switch (a.behavior & 3) {
    case 1: start = static_cast<std::uint32_t>(fx_draw(seed, 0x98c475e6) * static_cast<float>(n)); break;
    case 2: start = ordinal & (n - 1); break;
    default: break;
  }
  std::uint32_t frame = start;
  // Bit 4 spreads one pass of the atlas over the lifetime, whatever the fps: 16 entries at t = 0.5
  // are 8 frames past the start. Otherwise age counts, so 250 ms at 20 fps is 5 frames.
  if (a.behavior & 4) frame = start + static_cast<std::uint32_t>(static_cast<float>(n) * std::clamp(t, 0.0f, 1.0f));
  else if (a.fps != 0)
    frame = start + static_cast<std::uint32_t>(std::max(age_ms, 0.0f)) * a.fps / 1000u;
  // Must come before the mask, which would hide how many loops have passed. With 16 entries and 2
  // loops, frame 32 stays on 15 instead of wrapping to 0.
  if ((a.behavior & 8) && frame >= n * a.loop_count) frame = n - 1;
  frame &= n - 1;
  const std::uint32_t cols = 1u << std::min<std::uint32_t>(a.col_index_bits, 16),
                      rows = 1u << std::min<std::uint32_t>(a.row_index_bits, 16);
  // The low bits are the column and the rest the row: with 2 column bits, frame 6 is column 2 of
  // row 1.
  const std::uint32_t column = frame & (cols - 1), row = frame >> std::min<std::uint32_t>(a.col_index_bits, 16);
  return {{static_cast<float>(column) / static_cast<float>(cols), static_cast<float>(row) / static_cast<float>(rows)},
          {1.0f / static_cast<float>(cols), 1.0f / static_cast<float>(rows)}};
}

// Width and height are half extents, since the corners lie at plus and minus U and V. The corner
// order matches the uvs below, with the texture's top on the b side when r is 0. Colours and depth
// are left for the caller.
Quad build_quad(glm::vec3 c, glm::vec3 a, glm::vec3 b, float width, float height, float r, const AtlasFrame& uv) {
  const glm::vec3 U = width * kInch * (std::cos(r) * a + std::sin(r) * b);
  const glm::vec3 V = height * kInch * (std::sin(r) * a - std::cos(r) * b);
  const glm::vec2 lo = uv.offset, hi = uv.offset + uv.size;
  Quad q;
  q.corners = {c - U + V, c - U - V, c + U - V, c + U + V};
  q.uvs = {glm::vec2(lo.x, hi.y), glm::vec2(lo.x, lo.y), glm::vec2(hi.x, lo.y), glm::vec2(hi.x, hi.y)};
  return q;
}

std::vector<Puff> cloud_puffs(std::uint32_t seed) {
  std::vector<Puff> out(48);
  for (std::uint32_t j = 0; j < 48; ++j) {
    const std::uint32_t d = seed ^ ((j + 1) * 0x85ebca6bu);
    const float azimuth = fx_draw(d, 0x9e3779b9) * kTwoPi;
    // The cube root spreads the puffs evenly through a unit ball; a plain draw would crowd them at
    // the centre. The even draw of c does the same for directions.
    const float radius = std::cbrt(fx_draw(d, 0x3c6ef372));
    const float c = 2.0f * fx_draw(d, 0) - 1.0f;
    const float s = std::sqrt(std::max(1.0f - c * c, 0.0f));
    out[j].offset = radius * glm::vec3(std::cos(azimuth) * s, c, std::sin(azimuth) * s);
    out[j].angle = fx_draw(d, 0xdaa66d2b) * kTwoPi;
  }
  return out;
}

// Adding 1 before truncating makes the amplitude itself reachable: amplitude 3 with u = 0.9 gives
// 3.6, so 3 extra. Other kinds of spawn count as 1. Density thins counts of 3 and up, never below
// 1; smaller counts pass unchanged.
std::int64_t one_shot_count(const ElemDef& e, float u, float density) {
  const auto* one = std::get_if<drelk::fx::SpawnOneShot>(&e.spawn);
  if (!one) return 1;
  double count = one->count.base;
  if (one->count.amplitude != 0) {
    const double extra = (static_cast<double>(one->count.amplitude) + 1.0) * u;
    double part = std::isnan(extra) ? 0.0 : std::trunc(extra);
    part = std::clamp(part, -2147483648.0, 2147483647.0);
    count += part;
  }
  count = std::min(count, 2147483647.0);
  // In single precision, as the density is: 10 x 0.35 rounds to 4.
  if (count >= 3)
    return std::clamp<std::int64_t>(std::llround(static_cast<float>(count) * density), 1, kMaxOneShotCount);
  return static_cast<std::int64_t>(count);
}

// Keeps an emission when the running total d x n passes a whole number, which spaces them evenly
// without chance. With d = 0.25, n = 3, 7 and 11 are kept. A NaN density keeps them all.
bool density_keeps(float d, std::uint32_t n) {
  if (!(d < 1.0f)) return true;
  return std::floor(d * static_cast<float>(n)) != std::floor(d * static_cast<float>(n + 1));
}

}  // namespace fx
