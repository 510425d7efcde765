/*
 * Takes one colour through the tone-mapping pass with plain, stateless functions. tonemap_pass
 * fixes the order: exposure, balance, hue and the range sections work on unbounded linear values,
 * the curve brings the result into [0, 1], and post saturation follows on that bounded colour. A
 * null curve leaves only the clamp, and a null grade skips both grading steps.
 */
#include "engine/render/post/curves.hpp"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/exponential.hpp>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace eng::render {

namespace {

glm::vec3 saturate(glm::vec3 c) { return glm::clamp(c, glm::vec3(0.0f), glm::vec3(1.0f)); }

// Divides by e1 - e0, so the edges must differ; grade_before_tonemap puts floors under its upper
// edges for this.
float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Matrices are written as their columns, as GLSL's mat3 constructor takes them.
glm::vec3 agx(glm::vec3 c) {
  const glm::mat3 inset(0.842479062253094f, 0.0423282422610123f, 0.0423756549057051f, 0.0784335999999992f,
                        0.878468636469772f, 0.0784336f, 0.0792237451477643f, 0.0791661274605434f,
                        0.879142973793104f);
  const glm::mat3 outset(1.19687900512017f, -0.0528968517574562f, -0.0529716355144438f, -0.0980208811401368f,
                         1.15190312990417f, -0.0980434501171241f, -0.0990297440797205f, -0.0989611768448433f,
                         1.15107367264116f);
  constexpr float min_ev = -12.47393f, max_ev = 4.026069f;
  glm::vec3 v = inset * glm::max(c, glm::vec3(1e-10f));
  // The floors keep log2 off zero and negative input; black falls below min_ev and so becomes
  // exactly 0 in the next step.
  v = glm::clamp(glm::log2(glm::max(v, glm::vec3(1e-10f))), glm::vec3(min_ev), glm::vec3(max_ev));
  // Stops become a fraction of the 16.5-stop range: grey 0.18 is about -2.47 EV, which gives 10 /
  // 16.5, about 0.61.
  v = (v - min_ev) / (max_ev - min_ev);
  // The base contrast curve as a sixth-order polynomial.
  const glm::vec3 x2 = v * v, x4 = x2 * x2;
  v = 15.5f * x4 * x2 - 40.14f * x4 * v + 31.96f * x4 - 6.868f * x2 * v + 0.4298f * x2 + 0.1191f * v - 0.00232f;
  v = outset * v;
  // The outset matrix has negative terms, and pow of a negative base would be NaN, hence the max.
  // The 2.2 power returns the display-encoded value to linear.
  return saturate(glm::pow(glm::max(v, glm::vec3(0.0f)), glm::vec3(2.2f)));
}

glm::vec3 aces_fitted(glm::vec3 c) {
  const glm::mat3 input(0.59719f, 0.07600f, 0.02840f, 0.35458f, 0.90834f, 0.13383f, 0.04823f, 0.01566f, 0.83777f);
  const glm::mat3 output(1.60475f, -0.10208f, -0.00327f, -0.53108f, 1.10813f, -0.07276f, -0.07367f, -0.00605f,
                         1.07602f);
  glm::vec3 v = input * c;
  const glm::vec3 a = v * (v + 0.0245786f) - 0.000090537f;
  // The constant keeps the divisor above zero at black, where a / b is about -0.0004 and the final
  // clamp makes it 0.
  const glm::vec3 b = v * (0.983729f * v + 0.4329510f) + 0.238081f;
  return saturate(output * (a / b));
}

// The brightest channel through an extended Reinhard curve reaching white at
// 16; the colour keeps its ratios at low energy and runs to white near the top.
glm::vec3 tony_mc_mapface(glm::vec3 c) {
  c = glm::max(c, glm::vec3(0.0f));
  const float m = std::max({c.r, c.g, c.b});
  // Black leaves here because c / m below would divide by zero.
  if (m <= 0.0f) return glm::vec3(0.0f);
  constexpr float white = 16.0f;
  // At m = 1 this gives about 0.50 and to_white about 0.06, so the hue barely moves; at 16 it
  // gives 17 / 17 = 1, pure white, and the min holds it there beyond.
  const float mapped = std::min(m * (1.0f + m / (white * white)) / (1.0f + m), 1.0f);
  const float to_white = mapped * mapped * mapped * mapped;
  return saturate(mapped * glm::mix(c / m, glm::vec3(1.0f), to_white));
}

glm::vec3 section(const ColorGradingSection& s, glm::vec3 c, float lum) {
  c = glm::mix(glm::vec3(lum), c, s.saturation);
  // Contrast pivots on 0.18, which stays put: at contrast 2, 0.36 becomes 0.18 * 2^2 = 0.72.
  // Saturation above 1 can push a channel negative, which pow must not see.
  c = 0.18f * glm::pow(glm::max(c, glm::vec3(0.0f)) / 0.18f, glm::vec3(s.contrast));
  // A negative lift can go below zero, so the value is clamped again before the gamma power.
  c = glm::max(c * s.gain + s.lift, glm::vec3(0.0f));
  return glm::pow(c, glm::vec3(1.0f / std::max(s.gamma, 1e-4f)));
}

}  // namespace

float luminance(glm::vec3 c) { return glm::dot(c, glm::vec3(0.2126f, 0.7152f, 0.0722f)); }

glm::vec3 tonemap(Tonemapping curve, glm::vec3 c) {
  switch (curve) {
    case Tonemapping::None: return saturate(c);
    // The max keeps the divisor at 1 or more, so a negative channel clamps to 0 instead of nearing
    // the pole at -1.
    case Tonemapping::Reinhard: return saturate(c / (1.0f + glm::max(c, glm::vec3(0.0f))));
    case Tonemapping::ReinhardLuminance: {
      const float l = luminance(c);
      // One factor scales all three channels, but a strong colour can still clip: blue 10 has
      // luminance 0.722 and comes out at 5.8 before the clamp.
      return l > 0.0f ? saturate(c * (1.0f / (1.0f + l))) : glm::vec3(0.0f);
    }
    case Tonemapping::AcesFitted: return aces_fitted(c);
    case Tonemapping::AgX: return agx(c);
    case Tonemapping::TonyMcMapface: return tony_mc_mapface(c);
  }
  return saturate(c);
}

glm::vec3 grade_before_tonemap(const ColorGrading& g, glm::vec3 c) {
  c *= std::exp2(g.global.exposure);
  const glm::vec3 balance(1.0f + 0.3f * g.global.temperature, 1.0f - 0.3f * g.global.tint,
                          1.0f - 0.3f * g.global.temperature);
  // Past about 3.3 either way, temperature or tint would turn a channel's factor negative; it
  // stops at 0.
  c *= glm::max(balance, glm::vec3(0.0f));
  if (g.global.hue != 0.0f) {
    // Rotation about the grey axis.
    const glm::vec3 k(0.57735026919f);
    const float cs = std::cos(g.global.hue), sn = std::sin(g.global.hue);
    c = c * cs + glm::cross(k, c) * sn + k * glm::dot(k, c) * (1.0f - cs);
  }
  // Measured after exposure, balance and hue, so these shift which range a colour falls in.
  const float lum = luminance(c);
  const glm::vec2 r = g.global.midtones_range;
  const float ws = 1.0f - smoothstep(0.0f, std::max(r.x, 1e-4f), lum);
  const float wh = smoothstep(r.y, std::max(1.0f, r.y + 1e-3f), lum);
  // Midtones take what the other two leave. With the default range, luminance 0.1 is half shadows
  // and half midtones, and 0.2 to 0.7 is midtones alone.
  const float wm = std::max(1.0f - ws - wh, 0.0f);
  return ws * section(g.shadows, c, lum) + wm * section(g.midtones, c, lum) + wh * section(g.highlights, c, lum);
}

glm::vec3 grade_after_tonemap(const ColorGrading& g, glm::vec3 c) {
  return saturate(glm::mix(glm::vec3(luminance(c)), c, g.global.post_saturation));
}

glm::vec3 tonemap_pass(const Tonemapping* curve, const ColorGrading* grading, glm::vec3 c) {
  if (grading) c = grade_before_tonemap(*grading, c);
  c = tonemap(curve ? *curve : Tonemapping::None, c);
  if (grading) c = grade_after_tonemap(*grading, c);
  return c;
}

}  // namespace eng::render
