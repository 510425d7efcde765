/*
 * Holds the GLSL text of the film pass, the two glow passes and the helpers they share, and hands
 * each out as a view. Glow setup extracts the bright parts of the frame, the blur spreads them
 * along one axis per run, and the film pass reads the result as glow_image while grading the full
 * frame. Colours are worked on in display encoding from the setup onwards, and only the film pass
 * converts back to linear. The macros fix the order of the values in params[0..8], so the vectors
 * a ScreenGrade carries must keep that order; params[9] belongs to the blur.
 */
#include "game/vision/film.hpp"

namespace vision {
namespace {

// What the three passes share: the film values in params[0..8] and the
// display encoding.
constexpr const char* kFilmCommon = R"glsl(
#define TINT_BASE pass.params[0]
#define TINT_DELTA pass.params[1]
#define BIAS pass.params[2]
#define GLOW pass.params[3]
#define GLOW_BLUR pass.params[4]
#define GRADE pass.params[5]
#define LENS pass.params[6]
#define SPLIT_DARK pass.params[7]
#define SPLIT_LIGHT pass.params[8]
vec3 to_display(vec3 c) { return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c)); }
vec3 to_linear(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c)); }
float film_lum(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
// Desaturated towards the luminance, times the tint running from the dark
// to the light end with the luminance, plus the brightness.
vec3 film_grade(vec3 c, float l) { return mix(c, vec3(l), BIAS.w) * (TINT_BASE.rgb + TINT_DELTA.rgb * l) + BIAS.rgb; }
)glsl";

// The order of steps matters. The S-curve is added as a difference from the clamped colour, so any
// excess above 1 survives until the rolloff, which is not behind a switch. White with a stretch of
// 1 above 0.6 becomes 1.4, then 1 - 0.2 * exp(-3) = 0.990. Glow comes after the rolloff and can
// pass 1 again, hence the final clamp. Split toning rescales its colour to the pixel's luminance
// and mixes in at most 35%. The vignette measures from the view's own centre: at 0.4 a corner is
// multiplied by 0.6 and the middle of an edge by 0.8.
constexpr const char* kFilmFrag = R"glsl(// Film: reproduces the outside game's film grading of the finished frame in
// display space (desaturation, a tint from the dark to the light colour by
// luminance, brightness, inversion) with its glow added, then this program's
// finishing: an optional rich-look S-curve, a highlight stretch rolling off
// into white, split toning, lens dirt, a vignette and film grain.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
#include "embedded://tarnwick/film_common.glsl"
layout(set = 1, binding = 2) uniform sampler2D glow_image;
layout(location = 0) out vec4 o_color;
float dirt(vec2 uv) {
  float smudges = 0.0;
  for (int k = 0; k < 6; ++k) {
    float fk = float(k);
    vec2 centre = vec2(fract(sin(fk * 12.9898) * 43758.5453), fract(sin(fk * 78.233) * 43758.5453));
    float radius = 0.08 + 0.12 * fract(sin(fk * 3.7) * 9631.1);
    smudges += 0.6 * smoothstep(radius, 0.0, distance(uv, centre));
  }
  vec2 cell = floor(uv * vec2(48.0, 27.0));
  float speck = fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5453) >= 0.985 ? 1.0 : 0.0;
  return clamp(smudges + 0.8 * speck, 0.0, 1.0);
}
// A variant compiled for one look's switches (FILM_SWITCHES defined, each
// FILM_* as the block would give it) runs only the steps that look takes:
// the software driver runs every branch.
#ifdef FILM_SWITCHES
const bool film_invert = FILM_INVERT != 0, film_curve = FILM_CURVE != 0, film_glow = FILM_GLOW != 0,
           film_split = FILM_SPLIT != 0, film_dirt = FILM_DIRT != 0, film_vignette = FILM_VIGNETTE != 0,
           film_grain = FILM_GRAIN != 0;
#endif
void main() {
#ifndef FILM_SWITCHES
  bool film_invert = TINT_BASE.w > 0.5, film_curve = GRADE.x > 0.0, film_glow = GLOW_BLUR.y > 0.5,
       film_split = SPLIT_DARK.w > 0.0, film_dirt = LENS.z > 0.0, film_vignette = LENS.y > 0.0,
       film_grain = LENS.x > 0.0;
#endif
  vec2 extent = pass.rect.zw - pass.rect.xy;
  vec2 uv = (v_uv - pass.rect.xy) / extent;
  vec4 src = texture(source, post_clamp(v_uv));
  vec3 c = to_display(clamp(src.rgb, 0.0, 1.0));
  vec3 o = film_grade(c, film_lum(c));
  if (film_invert) o = 1.0 - o;
  if (film_curve) {
    float l2 = film_lum(o);
    o = max(l2 + (o - l2) * GRADE.y, 0.0);
    vec3 x = clamp(o, 0.0, 1.0);
    vec3 s = pow(x, vec3(GRADE.z));
    s += GRADE.x * 4.0 * (s - 0.5) * s * (1.0 - s);
    o += pow(max(s, vec3(0.0)), vec3(1.0 / GRADE.z)) - x;
  }
  o += max(o - GLOW_BLUR.w, 0.0) * GLOW_BLUR.z;
  // Above the knee each channel rolls off towards 1 with the same value and slope.
  o = mix(o, 1.0 - 0.2 * exp(-(o - 0.8) / 0.2), greaterThan(o, vec3(0.8)));
  vec3 g = vec3(0.0);
  bool glow_on = film_glow;
  if (glow_on) {
    g = textureLod(glow_image, uv, 0.0).rgb;
    o += g * GLOW.w;
  }
  if (film_split) {
    float l3 = film_lum(o);
    vec3 toward = mix(SPLIT_DARK.rgb, SPLIT_LIGHT.rgb, smoothstep(0.15, 0.7, l3));
    vec3 toned = toward * l3 / max(film_lum(toward), 0.001);
    o = mix(o, toned, SPLIT_DARK.w * 0.35);
  }
  if (film_dirt) {
    vec3 bright = g;
    if (!glow_on) {
      vec3 sum = vec3(0.0);
      for (int k = 0; k < 8; ++k) {
        float a = float(k) * 0.785398;
        sum += texture(source, post_clamp(pass.rect.xy + (uv + 0.08 * vec2(cos(a), sin(a))) * extent)).rgb;
      }
      bright = max(sum / 8.0 - 0.7, 0.0) * 2.0;
    }
    o += bright * dirt(uv) * LENS.z;
  }
  if (film_vignette) {
    vec2 v = uv - 0.5;
    o *= 1.0 - LENS.y * smoothstep(0.25, 0.75, 2.0 * dot(v, v));
  }
  if (film_grain) {
    float amount = LENS.x * mix(1.6, 0.0, smoothstep(0.2, 0.9, film_lum(o)));
    vec2 p = gl_FragCoord.xy;
    float n = fract(52.9829189 * fract(dot(p + 5.588238 * LENS.w, vec2(0.06711056, 0.00583715))));
    o += (n - 0.5) * amount;
  }
  o_color = vec4(to_linear(clamp(o, 0.0, 1.0)), src.a);
}
)glsl";

// The cutoff tests the luminance before grading, so a tint changes the glow's colour but not which
// pixels glow. GLOW.y is taken as given, so it must be filled to match the cutoff: with 0.5 and 2,
// a luminance of 0.75 gives 0.25 * 2 = 0.5 and white gives 1. Each tap is cut off before the
// averaging, so one bright tap among four dark ones still leaves a quarter of its light. The
// output stays in display encoding because the film pass adds it there.
constexpr const char* kGlowSetupFrag = R"glsl(// Glow setup: reproduces the outside game's bloom source at a quarter of
// the frame's size: four taps between 2 x 2 texels each (the linear filter
// averages them), graded with the film, kept where the luminance passes the
// cutoff and scaled by 1 / (1 - cutoff), then desaturated.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
#include "embedded://tarnwick/film_common.glsl"
layout(location = 0) out vec4 o_color;
void main() {
  vec3 sum = vec3(0.0);
  for (int t = 0; t < 4; ++t) {
    vec2 offset = vec2((t & 1) == 0 ? -1.0 : 1.0, (t & 2) == 0 ? -1.0 : 1.0) * pass.source_size.zw;
    vec3 c = to_display(clamp(texture(source, post_clamp(v_uv + offset)).rgb, 0.0, 1.0));
    float l = film_lum(c);
    sum += film_grade(c, l) * clamp(l - GLOW.x, 0.0, 1.0) * GLOW.y;
  }
  vec3 avg = sum * 0.25;
  o_color = vec4(mix(avg, vec3(film_lum(avg)), GLOW.z), 1.0);
}
)glsl";

// A Gaussian splits into two one-dimensional runs, which is why one shader serves both axes. Sigma
// comes from the height on both, so the spread keeps the same width in texels. Radius 12 at height
// 240 gives sigma 3, r 9 and 19 taps. The floor of 0.5 keeps a zero radius from dividing by zero.
// Past sigma 16 the 48-tap limit cuts the tails, and dividing by the summed weights keeps the
// brightness steady even then.
constexpr const char* kGlowBlurFrag = R"glsl(// Glow blur: reproduces the outside game's glow spread, a normalised
// Gaussian of sigma max(radius x height / 480 x 0.5, 0.5) glow texels, at
// most 48 taps each side, along x (params[9].x 0) or y (1).
#version 460
#include "embedded://eng/render/post/post_io.glsl"
#include "embedded://tarnwick/film_common.glsl"
layout(location = 0) out vec4 o_color;
void main() {
  float sigma = max(GLOW_BLUR.x * pass.source_size.y / 480.0 * 0.5, 0.5);
  int r = min(int(ceil(3.0 * sigma)), 48);
  vec2 step_uv = pass.params[9].x < 0.5 ? vec2(pass.source_size.z, 0.0) : vec2(0.0, pass.source_size.w);
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int i = -r; i <= r; ++i) {
    float w = exp(-float(i * i) / (2.0 * sigma * sigma));
    sum += w * texture(source, post_clamp(v_uv + float(i) * step_uv)).rgb;
    total += w;
  }
  o_color = vec4(sum / total, 1.0);
}
)glsl";

}  // namespace

// The other three texts include this one by path, so it has to be registered under
// kFilmCommonShaderPath for them to compile. The views point at string literals and stay valid for
// the whole run.
std::string_view film_common_shader_source() { return kFilmCommon; }
std::string_view film_shader_source() { return kFilmFrag; }
std::string_view glow_setup_shader_source() { return kGlowSetupFrag; }
std::string_view glow_blur_shader_source() { return kGlowBlurFrag; }

}  // namespace vision
