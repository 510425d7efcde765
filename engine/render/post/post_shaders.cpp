// GLSL of the camera effect passes, registered under embedded://eng/render/post/.
#include "engine/render/post/post_shaders.hpp"

namespace eng::render {

namespace {

constexpr const char* kPostIo = R"glsl(
// Interface of every camera effect pass: reproduces a full-screen pass that
// reads the camera's rectangle of its source image (binding 1) and writes a
// rectangle of its target, with the pass's own parameters.
layout(set = 1, binding = 0, std140) uniform PostPass {
  vec4 source_size;  // width, height, 1 / width, 1 / height of the source image
  vec4 rect;         // the camera's rectangle in the source, in UV: min xy, max zw
  vec4 params[14];
} pass;
layout(set = 1, binding = 1) uniform sampler2D source;
#ifdef POST_VERTEX_STAGE
layout(location = 0) out vec2 v_uv;
#else
layout(location = 0) in vec2 v_uv;
#endif
// A UV kept inside the camera's rectangle, so no pass reads a neighbouring
// view or texels outside what was drawn: a little more than half a texel in,
// so filtering never gives an outside texel any weight.
vec2 post_clamp(vec2 uv) {
  vec2 margin = (0.5 + 1.0 / 128.0) * pass.source_size.zw;
  return clamp(uv, pass.rect.xy + margin, pass.rect.zw - margin);
}
vec3 post_fetch(vec2 uv) { return texture(source, post_clamp(uv)).rgb; }
float post_luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
)glsl";

constexpr const char* kFullscreenVert = R"glsl(// Camera effect vertex stage: reproduces one triangle covering the pass's
// target rectangle, with UVs spanning the camera's rectangle of the source.
#version 460
#define POST_VERTEX_STAGE
#include "embedded://eng/render/post/post_io.glsl"
void main() {
  vec2 t = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  v_uv = mix(pass.rect.xy, pass.rect.zw, t);
  gl_Position = vec4(t * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

// Include after post_io.glsl, whose post_luminance it calls. The curve numbers are shared with the
// CPU side, so renumbering needs both; an unlisted number falls through to a plain clamp. Reinhard
// per channel takes (3, 1.5, 0.5) to (0.75, 0.6, 0.33), while Reinhard on luminance (1.747 here)
// divides by 2.747 and leaves red at 1.09, which the clamp cuts to 1. The neutral curve meets 1 at
// a peak of 16: 16 * (1 + 16 / 256) / 17 = 1. The tests for zero luminance or peak avoid dividing
// by zero, and the 1e-10 floors keep log2 finite.
constexpr const char* kTonemapCurves = R"glsl(
// Tone-mapping curves: reproduces the display transforms a camera picks
// (0 none, 1 Reinhard, 2 Reinhard on luminance, 3 fitted ACES, 4 AgX,
// 5 a neutral curve running to white), each giving linear [0, 1].
vec3 tm_agx(vec3 c) {
  const mat3 inset = mat3(0.842479062253094, 0.0423282422610123, 0.0423756549057051, 0.0784335999999992,
                          0.878468636469772, 0.0784336, 0.0792237451477643, 0.0791661274605434, 0.879142973793104);
  const mat3 outset = mat3(1.19687900512017, -0.0528968517574562, -0.0529716355144438, -0.0980208811401368,
                           1.15190312990417, -0.0980434501171241, -0.0990297440797205, -0.0989611768448433,
                           1.15107367264116);
  const float min_ev = -12.47393, max_ev = 4.026069;
  vec3 v = inset * max(c, vec3(1e-10));
  v = clamp(log2(max(v, vec3(1e-10))), vec3(min_ev), vec3(max_ev));
  v = (v - min_ev) / (max_ev - min_ev);
  vec3 x2 = v * v, x4 = x2 * x2;
  v = 15.5 * x4 * x2 - 40.14 * x4 * v + 31.96 * x4 - 6.868 * x2 * v + 0.4298 * x2 + 0.1191 * v - 0.00232;
  v = outset * v;
  return clamp(pow(max(v, vec3(0.0)), vec3(2.2)), 0.0, 1.0);
}
vec3 tm_aces_fitted(vec3 c) {
  const mat3 inm = mat3(0.59719, 0.07600, 0.02840, 0.35458, 0.90834, 0.13383, 0.04823, 0.01566, 0.83777);
  const mat3 outm = mat3(1.60475, -0.10208, -0.00327, -0.53108, 1.10813, -0.07276, -0.07367, -0.00605, 1.07602);
  vec3 v = inm * c;
  vec3 a = v * (v + 0.0245786) - 0.000090537;
  vec3 b = v * (0.983729 * v + 0.4329510) + 0.238081;
  return clamp(outm * (a / b), 0.0, 1.0);
}
vec3 tm_neutral_white(vec3 c) {
  c = max(c, vec3(0.0));
  float m = max(c.r, max(c.g, c.b));
  if (m <= 0.0) return vec3(0.0);
  const float white = 16.0;
  float mapped = min(m * (1.0 + m / (white * white)) / (1.0 + m), 1.0);
  float to_white = mapped * mapped * mapped * mapped;
  return clamp(mapped * mix(c / m, vec3(1.0), to_white), 0.0, 1.0);
}
vec3 tonemap_curve(uint curve, vec3 c) {
  if (curve == 1u) return clamp(c / (1.0 + max(c, vec3(0.0))), 0.0, 1.0);
  if (curve == 2u) {
    float l = post_luminance(c);
    return l > 0.0 ? clamp(c / (1.0 + l), 0.0, 1.0) : vec3(0.0);
  }
  if (curve == 3u) return tm_aces_fitted(c);
  if (curve == 4u) return tm_agx(c);
  if (curve == 5u) return tm_neutral_white(c);
  return clamp(c, 0.0, 1.0);
}
)glsl";

// Include after post_io.glsl for post_luminance. The three sections start from the same colour and
// luminance, so none feeds the next, and their results are blended by weight. With a midtones
// range of 0.2 to 0.7, a luminance of 0.1 gives shadows 0.5, highlights 0 and midtones 0.5.
// Contrast pivots on 0.18, which it leaves where it is. Saturation, contrast, gamma and gain of 1
// with a lift of 0 return the colour unchanged apart from cutting negatives. The hue angle is in
// radians. grade_after belongs after the curve, since it clamps to 0..1.
constexpr const char* kColorGrading = R"glsl(
// Colour grading: reproduces the grade's global step (exposure in stops,
// white balance, hue rotation about the grey axis), its shadows, midtones
// and highlights sections weighted by luminance (each: saturation, contrast
// about middle grey, gain, lift, gamma) and the saturation after the curve.
struct GradeSection { float saturation, contrast, gamma, gain, lift; };
vec3 grade_section(GradeSection s, vec3 c, float lum) {
  c = mix(vec3(lum), c, s.saturation);
  c = 0.18 * pow(max(c, vec3(0.0)) / 0.18, vec3(s.contrast));
  c = max(c * s.gain + s.lift, vec3(0.0));
  return pow(c, vec3(1.0 / max(s.gamma, 1e-4)));
}
// g0: exposure, temperature, tint, hue; g1: post saturation, midtones range (yz);
// sections[i]: saturation, contrast, gamma, gain; lifts: shadows, midtones, highlights.
vec3 grade_before(vec4 g0, vec4 g1, vec4 sections[3], vec4 lifts, vec3 c) {
  c *= exp2(g0.x);
  c *= max(vec3(1.0 + 0.3 * g0.y, 1.0 - 0.3 * g0.z, 1.0 - 0.3 * g0.y), vec3(0.0));
  if (g0.w != 0.0) {
    const vec3 k = vec3(0.57735026919);
    float cs = cos(g0.w), sn = sin(g0.w);
    c = c * cs + cross(k, c) * sn + k * dot(k, c) * (1.0 - cs);
  }
  float lum = post_luminance(c);
  float ws = 1.0 - smoothstep(0.0, max(g1.y, 1e-4), lum);
  float wh = smoothstep(g1.z, max(1.0, g1.z + 1e-3), lum);
  float wm = max(1.0 - ws - wh, 0.0);
  vec3 s = grade_section(GradeSection(sections[0].x, sections[0].y, sections[0].z, sections[0].w, lifts.x), c, lum);
  vec3 m = grade_section(GradeSection(sections[1].x, sections[1].y, sections[1].z, sections[1].w, lifts.y), c, lum);
  vec3 h = grade_section(GradeSection(sections[2].x, sections[2].y, sections[2].z, sections[2].w, lifts.z), c, lum);
  return ws * s + wm * m + wh * h;
}
vec3 grade_after(vec4 g1, vec3 c) { return clamp(mix(vec3(post_luminance(c)), c, g1.x), 0.0, 1.0); }
)glsl";

// The order matters: exposure scales scene light, the grade works on HDR values, the curve brings
// them to 0..1, and the last saturation and the dither act on that. The dither is added to the
// sRGB-encoded value, where 8-bit steps are even, then decoded because the output is linear: an
// encoded level of 100.3 comes out as 101 on about 30% of pixels and 100 on the rest, instead of a
// flat band. Defining TM_CURVE requires the other three macros too, as the constants below it use
// them. The exposure is one texel, the red that adapt.frag writes.
constexpr const char* kTonemapFrag = R"glsl(// Tone mapping: reproduces the camera's colour grade, its display curve
// (after the exposure an auto-exposure pass measured, when bound), and the
// deband dither of under half an 8-bit step in the encoded signal.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
#include "embedded://eng/render/post/tonemap_curves.glsl"
#include "embedded://eng/render/post/color_grading.glsl"
layout(set = 1, binding = 2) uniform sampler2D exposure_image;  // r: the measured exposure multiplier
layout(location = 0) out vec4 o_color;
// params[0]: x curve, y 1 grading, z 1 dither, w 1 auto-exposure; params[1..6]: the grade.
float interleaved_noise(vec2 p) { return fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715)))); }
vec3 to_srgb(vec3 c) { return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c)); }
vec3 from_srgb(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c)); }
// A variant of the stage compiled for one camera's choices (TM_CURVE,
// TM_GRADING, TM_DITHER and TM_EXPOSURE, each as params[0] would give it)
// runs only its own curve and steps: the software driver runs every branch.
#ifdef TM_CURVE
const uint tm_curve = uint(TM_CURVE);
const bool tm_exposure = TM_EXPOSURE != 0, tm_grading = TM_GRADING != 0, tm_dither = TM_DITHER != 0;
#endif
void main() {
#ifndef TM_CURVE
  uint tm_curve = uint(pass.params[0].x + 0.5);
  bool tm_exposure = pass.params[0].w > 0.5, tm_grading = pass.params[0].y > 0.5, tm_dither = pass.params[0].z > 0.5;
#endif
  vec3 c = post_fetch(v_uv);
  if (tm_exposure) c *= texelFetch(exposure_image, ivec2(0), 0).r;
  bool grading = tm_grading;
  vec4 sections[3] = vec4[3](pass.params[3], pass.params[4], pass.params[5]);
  if (grading) c = grade_before(pass.params[1], pass.params[2], sections, pass.params[6], c);
  c = tonemap_curve(tm_curve, c);
  if (grading) c = grade_after(pass.params[2], c);
  if (tm_dither) {
    vec3 e = to_srgb(clamp(c, 0.0, 1.0));
    e += (interleaved_noise(gl_FragCoord.xy) - 0.5) / 255.0;
    c = from_srgb(clamp(e, 0.0, 1.0));
  }
  o_color = vec4(c, 1.0);
}
)glsl";

// Alpha is written as 1, so whatever the source kept there, such as a circle of confusion, does
// not survive this pass. The fetch is clamped to the camera's rectangle, so resampling to another
// size does not mix in a neighbouring view at the border.
constexpr const char* kCopyFrag = R"glsl(// Copy: reproduces the camera's image unchanged into another rectangle
// (a plain copy, or a resample when the sizes differ).
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(post_fetch(v_uv), 1.0); }
)glsl";

// The tap weights add up to 1 (0.125 + 4 * 0.03125 + 4 * 0.0625 + 4 * 0.125), so a flat area keeps
// its value down the chain. The prefilter runs on the first step alone; repeated on each mip it
// would cut the light again and again. With threshold 1 and softness 0.5 the knee is 0.5:
// brightness 0.5 gives nothing, 1.0 keeps about 0.125 of itself, and 1.5 keeps 0.5, the same as a
// hard cut, so the two parts join smoothly. A threshold of 0 lets everything through. Negative
// sums are cut before they can spread.
constexpr const char* kBloomDownFrag = R"glsl(// Bloom downsample: reproduces one step down the bloom's mip chain, a
// 13-tap filter over the larger image; the first step also applies the
// prefilter's threshold with its soft knee.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: x 1 on the first step, y threshold, z threshold softness.
vec3 prefilter(vec3 c) {
  float threshold = pass.params[0].y;
  if (threshold <= 0.0) return c;
  float brightness = max(c.r, max(c.g, c.b));
  float knee = threshold * pass.params[0].z;
  float soft = clamp(brightness - threshold + knee, 0.0, 2.0 * knee);
  soft = soft * soft / (4.0 * knee + 1e-4);
  return c * max(soft, brightness - threshold) / max(brightness, 1e-4);
}
void main() {
  vec2 t = pass.source_size.zw;
  vec3 a = post_fetch(v_uv + t * vec2(-2, -2)), b = post_fetch(v_uv + t * vec2(0, -2)), c = post_fetch(v_uv + t * vec2(2, -2));
  vec3 d = post_fetch(v_uv + t * vec2(-2, 0)), e = post_fetch(v_uv), f = post_fetch(v_uv + t * vec2(2, 0));
  vec3 g = post_fetch(v_uv + t * vec2(-2, 2)), h = post_fetch(v_uv + t * vec2(0, 2)), i = post_fetch(v_uv + t * vec2(2, 2));
  vec3 j = post_fetch(v_uv + t * vec2(-1, -1)), k = post_fetch(v_uv + t * vec2(1, -1));
  vec3 l = post_fetch(v_uv + t * vec2(-1, 1)), m = post_fetch(v_uv + t * vec2(1, 1));
  vec3 sum = e * 0.125 + (a + c + g + i) * 0.03125 + (b + d + f + h) * 0.0625 + (j + k + l + m) * 0.125;
  if (pass.params[0].x > 0.5) sum = prefilter(sum);
  o_color = vec4(max(sum, vec3(0.0)), 1.0);
}
)glsl";

// The nine taps weigh 4, 2 and 1 and add up to 16, hence the division, so a flat mip gives exactly
// its value times the weight. The shader reads just the smaller image; adding to the larger one is
// left to the pipeline's blending, and the alpha of 0 adds nothing to the target's. Because the
// weights of the steps pile up, the composite must divide by their total. A scale of 1 places the
// taps one texel of the smaller image apart; a larger x alone stretches the glow sideways.
constexpr const char* kBloomUpFrag = R"glsl(// Bloom upsample: reproduces one step up the bloom's mip chain, a 3x3 tent
// filter over the smaller image (stretched by the bloom's scale), weighted
// for its frequency and added onto the larger one.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: x weight, yz scale.
void main() {
  vec2 t = pass.source_size.zw * pass.params[0].yz;
  vec3 sum = post_fetch(v_uv) * 4.0;
  sum += (post_fetch(v_uv + vec2(-t.x, 0)) + post_fetch(v_uv + vec2(t.x, 0)) + post_fetch(v_uv + vec2(0, -t.y)) +
          post_fetch(v_uv + vec2(0, t.y))) * 2.0;
  sum += post_fetch(v_uv + vec2(-t.x, -t.y)) + post_fetch(v_uv + vec2(t.x, -t.y)) + post_fetch(v_uv + vec2(-t.x, t.y)) +
         post_fetch(v_uv + vec2(t.x, t.y));
  o_color = vec4(sum / 16.0 * pass.params[0].x, 0.0);
}
)glsl";

// The bloom image covers just the camera's rectangle, so the UV is rescaled: for a rectangle from
// 0.5 to 1 in x, a UV of 0.75 becomes 0.5. params[0].z undoes the summed weights of the upsample
// steps, 0.25 for a total of 4, which brings the bloom of a flat picture back to the picture's own
// value. Mixing then leaves a flat area as it was, while adding brightens it by the intensity.
// With image 1, bloom 3 and intensity 0.2, mixing gives 1.4 and adding gives 1.6.
constexpr const char* kBloomCompositeFrag = R"glsl(// Bloom composite: reproduces the bloom laid over the image, either
// energy-conserving (the image and its bloom mixed by the intensity) or
// additive (the bloom added at the intensity).
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(set = 1, binding = 2) uniform sampler2D bloom;  // the largest mip, covering the camera's rectangle
layout(location = 0) out vec4 o_color;
// params[0]: x 0 energy-conserving, 1 additive; y intensity; z 1 / the chain's total weight.
void main() {
  vec3 c = post_fetch(v_uv);
  vec2 local = (v_uv - pass.rect.xy) / (pass.rect.zw - pass.rect.xy);
  vec3 b = texture(bloom, local).rgb * pass.params[0].z;
  float k = pass.params[0].y;
  o_color = vec4(pass.params[0].x > 0.5 ? c + b * k : mix(c, b, k), 1.0);
}
)glsl";

// Each cell averages four taps around its centre, not its whole area, which is enough for a
// statistic. Over a range of -8 to 8 EV, a luminance of 0.18 has a log2 of about -2.47 and is
// stored as 5.53 / 16 = 0.345. Values outside the range are clamped to 0 or 1 and still count,
// while a luminance below 1e-5 writes 0 in green so the histogram skips it; otherwise black areas
// would pull the mean down and the exposure up. The histogram and the adaptation must be given the
// same range and bin count.
constexpr const char* kLuminanceFrag = R"glsl(// Auto-exposure luminance: reproduces the image reduced to a small grid of
// log luminance, each cell the range's fraction (r) and whether it counts (g).
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: xy the EV range.
void main() {
  vec2 t = pass.source_size.zw;
  vec3 c = (post_fetch(v_uv + t * vec2(-1, -1)) + post_fetch(v_uv + t * vec2(1, -1)) +
            post_fetch(v_uv + t * vec2(-1, 1)) + post_fetch(v_uv + t * vec2(1, 1))) * 0.25;
  float l = post_luminance(c);
  vec2 range = pass.params[0].xy;
  if (l < 1e-5) {
    o_color = vec4(0.0);
    return;
  }
  o_color = vec4(clamp((log2(l) - range.x) / max(range.y - range.x, 1e-4), 0.0, 1.0), 1.0, 0.0, 1.0);
}
)glsl";

// Each fragment scans the whole grid for its own bin, so the cost is bins times cells and the grid
// has to stay small. With 64 bins a value of 0.345 falls in bin 22; a value of exactly 1.0 would
// give 64, so min puts it in bin 63. The sum is kept beside the count so the adaptation can use
// the true mean of a bin instead of its middle. The grid is read by texel over its full size,
// ignoring the camera's rectangle. With no counted cell the bins are all zero.
constexpr const char* kHistogramFrag = R"glsl(// Auto-exposure histogram: reproduces a histogram of the luminance grid,
// one bin a fragment of a one-row image, each counting its cells (r) and
// summing their values (g).
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: x bins.
void main() {
  int bins = int(pass.params[0].x + 0.5);
  int bin = int(gl_FragCoord.x);
  ivec2 size = textureSize(source, 0);
  float count = 0.0, sum = 0.0;
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x) {
      vec2 v = texelFetch(source, ivec2(x, y), 0).rg;
      if (v.g > 0.5 && min(int(v.r * float(bins)), bins - 1) == bin) {
        count += 1.0;
        sum += v.r;
      }
    }
  o_color = vec4(count, sum, 0.0, 1.0);
}
)glsl";

constexpr const char* kAdaptFrag = R"glsl(// Auto-exposure adaptation: reproduces the exposure chosen from the
// histogram (the mean EV of the pixels between the filter's fractions, put
// to middle grey and corrected by the compensation curve) and the step from
// last frame's exposure towards it at the brighten or darken speed, slowing
// within the transition distance. Writes the multiplier (r) and stops (g).
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(set = 1, binding = 2) uniform sampler2D previous;  // last frame's result
layout(location = 0) out vec4 o_color;
// params[0]: xy EV range, z bins, w 1 when last frame's exposure is known.
// params[1]: xy filter, z speed brighten, w speed darken.
// params[2]: x transition distance, y seconds since last frame, z curve points.
// params[3..10]: curve points (xy, zw pairs).
float compensation(float ev) {
  int n = int(pass.params[2].z + 0.5);
  if (n == 0) return 0.0;
  vec2 first = pass.params[3].xy;
  if (ev <= first.x) return first.y;
  vec2 prev = first;
  for (int i = 1; i < n; ++i) {
    vec4 pair = pass.params[3 + i / 2];
    vec2 p = (i % 2 == 0) ? pair.xy : pair.zw;
    if (ev <= p.x) return mix(prev.y, p.y, (ev - prev.x) / max(p.x - prev.x, 1e-4));
    prev = p;
  }
  return prev.y;
}
void main() {
  vec2 range = pass.params[0].xy;
  int bins = int(pass.params[0].z + 0.5);
  float total = 0.0;
  for (int i = 0; i < bins; ++i) total += texelFetch(source, ivec2(i, 0), 0).r;
  float lo = pass.params[1].x * total, hi = pass.params[1].y * total;
  float seen = 0.0, weight = 0.0, sum = 0.0;
  for (int i = 0; i < bins; ++i) {
    vec2 bin = texelFetch(source, ivec2(i, 0), 0).rg;
    float count = bin.r;
    float take = max(min(seen + count, hi) - max(seen, lo), 0.0);
    sum += take * (count > 0.0 ? bin.g / count : (float(i) + 0.5) / float(bins));
    weight += take;
    seen += count;
  }
  float scene_ev = weight > 0.0 ? mix(range.x, range.y, sum / weight) : log2(0.18);
  float target = clamp(log2(0.18) - scene_ev + compensation(scene_ev), -range.y, -range.x);
  float stops = target;
  if (pass.params[0].w > 0.5) {
    float last = texelFetch(previous, ivec2(0), 0).g;
    float delta = target - last;
    float speed = delta > 0.0 ? pass.params[1].z : pass.params[1].w;
    float dt = pass.params[2].y, d = max(pass.params[2].x, 1e-4);
    // A steady step while far from the target, an exponential approach within the transition distance.
    if (abs(delta) > d)
      stops = last + sign(delta) * min(abs(delta), speed * dt);
    else
      stops = last + delta * (1.0 - exp(-speed * dt / d));
  }
  o_color = vec4(exp2(stops), stops, 0.0, 1.0);
}
)glsl";
constexpr const char* kFxaaFrag = R"glsl(// FXAA: reproduces fast approximate anti-aliasing on the tone-mapped image:
// edges found from the local luma contrast against the edge thresholds,
// their direction and span searched along the edge, and the pixel re-read
// across the edge by the resulting sub-pixel offset.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: x edge threshold, y minimum edge threshold.
float luma_at(vec2 uv) { return sqrt(post_luminance(post_fetch(uv))); }
void main() {
  vec2 t = pass.source_size.zw;
  vec3 centre = post_fetch(v_uv);
  float m = sqrt(post_luminance(centre));
  float n = luma_at(v_uv + vec2(0, -t.y)), s = luma_at(v_uv + vec2(0, t.y));
  float e = luma_at(v_uv + vec2(t.x, 0)), w = luma_at(v_uv + vec2(-t.x, 0));
  float hi = max(m, max(max(n, s), max(e, w))), lo = min(m, min(min(n, s), min(e, w)));
  float range = hi - lo;
  if (range < max(pass.params[0].y, hi * pass.params[0].x)) {
    o_color = vec4(centre, 1.0);
    return;
  }
  float nw = luma_at(v_uv + vec2(-t.x, -t.y)), ne = luma_at(v_uv + vec2(t.x, -t.y));
  float sw = luma_at(v_uv + vec2(-t.x, t.y)), se = luma_at(v_uv + vec2(t.x, t.y));
  // Sub-pixel aliasing: how far the centre stands out from its neighbours.
  float average = (2.0 * (n + s + e + w) + nw + ne + sw + se) / 12.0;
  float sub = clamp(abs(average - m) / range, 0.0, 1.0);
  sub = smoothstep(0.0, 1.0, sub);
  sub = sub * sub * 0.75;
  float horizontal = abs(nw + sw - 2.0 * w) + 2.0 * abs(n + s - 2.0 * m) + abs(ne + se - 2.0 * e);
  float vertical = abs(nw + ne - 2.0 * n) + 2.0 * abs(w + e - 2.0 * m) + abs(sw + se - 2.0 * s);
  bool is_horizontal = horizontal >= vertical;
  float l1 = is_horizontal ? n : w, l2 = is_horizontal ? s : e;
  float g1 = abs(l1 - m), g2 = abs(l2 - m);
  float step_length = is_horizontal ? t.y : t.x;
  float edge_luma;
  float gradient;
  if (g1 >= g2) {
    step_length = -step_length;
    edge_luma = 0.5 * (l1 + m);
    gradient = g1;
  } else {
    edge_luma = 0.5 * (l2 + m);
    gradient = g2;
  }
  vec2 edge_uv = v_uv;
  if (is_horizontal) edge_uv.y += 0.5 * step_length; else edge_uv.x += 0.5 * step_length;
  vec2 along = is_horizontal ? vec2(t.x, 0) : vec2(0, t.y);
  float threshold = gradient * 0.25;
  vec2 p = edge_uv + along, q = edge_uv - along;
  float dp = luma_at(p) - edge_luma, dq = luma_at(q) - edge_luma;
  bool done_p = abs(dp) >= threshold, done_q = abs(dq) >= threshold;
  const float steps[10] = float[10](1.0, 1.0, 1.0, 1.0, 1.5, 2.0, 2.0, 2.0, 4.0, 8.0);
  for (int i = 0; i < 10 && !(done_p && done_q); ++i) {
    if (!done_p) {
      p += along * steps[i];
      dp = luma_at(p) - edge_luma;
      done_p = abs(dp) >= threshold;
    }
    if (!done_q) {
      q -= along * steps[i];
      dq = luma_at(q) - edge_luma;
      done_q = abs(dq) >= threshold;
    }
  }
  float dist_p = is_horizontal ? p.x - v_uv.x : p.y - v_uv.y;
  float dist_q = is_horizontal ? v_uv.x - q.x : v_uv.y - q.y;
  bool nearer_p = dist_p < dist_q;
  float nearest = min(dist_p, dist_q);
  float span = dist_p + dist_q;
  bool centre_below = m < edge_luma;
  bool good = ((nearer_p ? dp : dq) < 0.0) != centre_below;
  float edge_offset = good ? 0.5 - nearest / span : 0.0;
  float offset = max(edge_offset, sub);
  vec2 uv = v_uv;
  if (is_horizontal) uv.y += offset * step_length; else uv.x += offset * step_length;
  o_color = vec4(post_fetch(uv), 1.0);
}
)glsl";
// The weight is negative and at most 0.2 in size, so the divisor 1 + 4w stays at 0.2 or more. For
// a centre of 0.4 among neighbours of 0.5, amp is sqrt(0.4 / 0.5) = 0.894; at strength 1 w is
// -0.179 and the result about 0.15, at strength 0 it is still about 0.32, since 0 means the
// mildest peak of -1/8 and not none. Denoise squares amp before the root, giving 0.8 here. A
// channel whose maximum passes 2 gets an amp of 0 and is left alone. The final clamp keeps bright
// peaks from overshooting the neighbourhood.
constexpr const char* kCasFrag = R"glsl(// Contrast-adaptive sharpening: reproduces a sharpening whose strength
// follows the local contrast (a cross of five taps; flat and already sharp
// areas are left nearly alone), with an optional denoise that limits it
// further where the neighbourhood is noisy.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: x sharpening strength (0 to 1), y 1 denoise.
void main() {
  vec2 t = pass.source_size.zw;
  vec3 e = post_fetch(v_uv);
  vec3 b = post_fetch(v_uv + vec2(0, -t.y)), d = post_fetch(v_uv + vec2(-t.x, 0));
  vec3 f = post_fetch(v_uv + vec2(t.x, 0)), h = post_fetch(v_uv + vec2(0, t.y));
  vec3 mn = min(e, min(min(b, d), min(f, h))), mx = max(e, max(max(b, d), max(f, h)));
  // How much room the neighbourhood leaves before clipping, per channel.
  vec3 amp = clamp(min(mn, 2.0 - mx) / max(mx, vec3(1e-5)), 0.0, 1.0);
  if (pass.params[0].y > 0.5) amp *= amp;
  amp = sqrt(amp);
  float peak = -1.0 / mix(8.0, 5.0, clamp(pass.params[0].x, 0.0, 1.0));
  vec3 w = amp * peak;
  vec3 result = ((b + d + f + h) * w + e) / (1.0 + 4.0 * w);
  o_color = vec4(clamp(result, 0.0, max(mx.r, max(mx.g, mx.b))), 1.0);
}
)glsl";

// The falloff is centred on the radius: with radius 0.5 the darkening starts at distance 0.25, is
// half way along its ramp at 0.5 and full at 0.75, and the smoothness is the exponent laid over
// that ramp. Distances are divided by 0.7071, which puts the corner of a square picture at 1. On a
// 16:9 picture with roundness 1 the corner would lie at about 1.44, and full edge compensation
// brings it back to 1. The corner is scaled by the same aspect factor as d, and the two lines must
// stay alike for that to hold.
constexpr const char* kVignetteFrag = R"glsl(// Vignette: reproduces the darkening of the picture towards its edges
// around a centre: a radius where it begins, a smoothness of its falloff, a
// roundness (1 a circle on any aspect), an edge compensation keeping the
// corners' brightness from collapsing, blended towards the vignette colour
// by the intensity.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: x intensity, y radius, z smoothness, w roundness; params[1]: xy centre, z edge compensation;
// params[2]: colour (rgb, a opacity).
void main() {
  vec3 c = post_fetch(v_uv);
  vec2 local = (v_uv - pass.rect.xy) / (pass.rect.zw - pass.rect.xy);
  vec2 size = (pass.rect.zw - pass.rect.xy) * pass.source_size.xy;
  vec2 d = local - pass.params[1].xy;
  d.x *= mix(1.0, size.x / max(size.y, 1.0), clamp(pass.params[0].w, 0.0, 1.0));
  // Edge compensation measures the distance in units of the centre-to-corner
  // distance, so a wide picture's corners are not darkened more than a square one's.
  vec2 corner = vec2(max(pass.params[1].x, 1.0 - pass.params[1].x), max(pass.params[1].y, 1.0 - pass.params[1].y));
  corner.x *= mix(1.0, size.x / max(size.y, 1.0), clamp(pass.params[0].w, 0.0, 1.0));
  float dist = length(d) / mix(0.70710678, length(corner), clamp(pass.params[1].z, 0.0, 1.0));
  float radius = max(pass.params[0].y, 1e-4);
  float fall = pow(clamp((dist - radius) / max(1.0 - radius, 1e-3) + 0.5, 0.0, 1.0), max(pass.params[0].z, 1e-3));
  float amount = clamp(fall * pass.params[0].x, 0.0, 1.0);
  o_color = vec4(mix(c, pass.params[2].rgb, amount * pass.params[2].a), 1.0);
}
)glsl";
// The reach grows with the cube of the distance from the middle: at a corner it is the intensity
// times the picture size, at the middle of a side half of that. An intensity of 0.02 on 1920 x
// 1080 reaches about 44 pixels at a corner, so 45 samples are taken if the maximum allows.
// Dividing by the weight of each channel keeps white areas white: two samples weigh (1, 0.5, 0)
// and (0, 0.5, 1), which add up to 1 in each channel. The inner max keeps the clamp's bounds in
// order when the maximum is below 2.
constexpr const char* kChromaticFrag = R"glsl(// Chromatic aberration: reproduces a lens's colour fringe, the picture
// sampled along the line from the centre outwards, each sample tinted by a
// spectral colour lookup (red outermost to blue innermost, or the given
// lookup image), the fringe's reach the intensity at the corners.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(set = 1, binding = 2) uniform sampler2D color_lut;  // a row of colours, used when params[0].z is 1
layout(location = 0) out vec4 o_color;
// params[0]: x intensity, y maximum samples, z 1 with a lookup image.
vec3 spectrum(float t) {
  if (pass.params[0].z > 0.5) return texture(color_lut, vec2(t, 0.5)).rgb;
  // Red rising, green peaking in the middle, blue falling: every channel has
  // weight at any two or more samples.
  return vec3(clamp(2.0 * t - 0.5, 0.0, 1.0), 1.0 - abs(2.0 * t - 1.0), clamp(1.5 - 2.0 * t, 0.0, 1.0));
}
void main() {
  vec2 size = pass.rect.zw - pass.rect.xy;
  vec2 local = (v_uv - pass.rect.xy) / size;
  vec2 offset = (local - 0.5) * 2.0;
  vec2 reach = offset * dot(offset, offset) * pass.params[0].x * 0.5 * size;
  float pixels = length(reach * pass.source_size.xy);
  int samples = int(clamp(pixels + 1.0, 2.0, max(pass.params[0].y, 2.0)));
  vec3 sum = vec3(0.0), weight = vec3(0.0);
  for (int i = 0; i < samples; ++i) {
    float t = (float(i) + 0.5) / float(samples);
    vec3 w = spectrum(1.0 - t);
    sum += post_fetch(v_uv - reach * t) * w;
    weight += w;
  }
  o_color = vec4(sum / max(weight, vec3(1e-4)), 1.0);
}
)glsl";

// Works backwards: for each output pixel it finds the place to read. A positive intensity reads
// further out, which pulls the picture inwards. At the middle of a side d has length 1, so an
// intensity of 0.2 reads at 0.5 + 0.6 = 1.1 and gives black; a scale of 1.2 brings that back to
// 1.0. The curvature uses the fourth power of the distance, so at a corner it counts 4 times
// against 2 for the intensity. The border test must come before the fetch, whose clamp would smear
// the edge texels instead.
constexpr const char* kLensDistortionFrag = R"glsl(// Lens distortion: reproduces a barrel (positive intensity) or pincushion
// (negative) distortion about a centre, scaled by the scale and the
// per-axis multiplier, with an edge curvature that bends the picture's
// border further; samples outside the picture are black.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: x intensity, y scale, z edge curvature; params[1]: xy multiplier, zw centre.
void main() {
  vec2 size = pass.rect.zw - pass.rect.xy;
  vec2 local = (v_uv - pass.rect.xy) / size;
  vec2 d = (local - pass.params[1].zw) * 2.0;
  float r2 = dot(d, d);
  float k = pass.params[0].x;
  vec2 distorted = d * (1.0 + k * pass.params[1].xy * r2 + pass.params[0].z * r2 * r2);
  distorted /= max(pass.params[0].y, 1e-4);
  vec2 uv = pass.params[1].zw + distorted * 0.5;
  if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
    o_color = vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }
  o_color = vec4(post_fetch(pass.rect.xy + uv * size), 1.0);
}
)glsl";

// Pixels in the same cell share one noise value, and a grain size below 1 counts as 1. The seed is
// the hash's third coordinate, so the pattern stands still unless the caller changes it between
// frames. The same noise goes to all three channels, so the grain shifts brightness more than hue.
// The response factor 4l(1 - l) is 1 at luminance 0.5 and 0 at black and white. For a channel of
// 0.5, intensity 0.1 and noise 0.5 at full strength, the result is 0.5 + 0.05 + 0.005 = 0.555; the
// small constant term lets near-black pixels show some grain.
constexpr const char* kFilmGrainFrag = R"glsl(// Film grain: reproduces a photographic grain laid over the picture, a
// noise of the given size that changes every frame, strongest in the
// midtones by the response.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: x intensity, y response, z grain size in pixels, w frame seed.
float hash(vec3 p) {
  p = fract(p * 0.1031);
  p += dot(p, p.zyx + 31.32);
  return fract((p.x + p.y) * p.z);
}
void main() {
  vec3 c = post_fetch(v_uv);
  vec2 cell = floor(gl_FragCoord.xy / max(pass.params[0].z, 1.0));
  float n = hash(vec3(cell, pass.params[0].w)) - 0.5;
  float l = clamp(post_luminance(c), 0.0, 1.0);
  float strength = pass.params[0].x * mix(1.0, 4.0 * l * (1.0 - l), clamp(pass.params[0].y, 0.0, 1.0));
  o_color = vec4(max(c + c * n * strength * 2.0 + n * strength * 0.1, vec3(0.0)), 1.0);
}
)glsl";

constexpr const char* kDofCocFrag = R"glsl(// Depth of field, first step: reproduces each pixel's circle of confusion
// through a thin lens from its depth, the focal distance, the aperture and
// the sensor height (cut to the maximum diameter; depths past the maximum
// depth count as that), kept in alpha beside the colour.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(set = 1, binding = 2) uniform sampler2D depth_image;
layout(location = 0) out vec4 o_color;
// params[0]: x focal distance, y aperture diameter (focal length / f-stops), z focal length, w pixels per metre on the sensor.
// params[1]: x maximum circle of confusion (pixels), y maximum depth, w the projection's depth scale;
// params[2]: x the projection's depth offset.
void main() {
  float d = texture(depth_image, post_clamp(v_uv)).r;
  float denominator = d + pass.params[2].x;
  float z = abs(denominator) < 1e-9 ? 3.0e38 : pass.params[1].w / denominator;
  z = min(z, pass.params[1].y);
  float focus = max(pass.params[0].x, 1e-4);
  float f = pass.params[0].z;
  float c = abs(pass.params[0].y * f * (z - focus) / max(z * (focus - f), 1e-6));
  o_color = vec4(post_fetch(v_uv), min(c * pass.params[0].w, pass.params[1].x));
}
)glsl";

// Each Gaussian pass writes the centre's alpha back, because the vertical pass reads its radius
// from what the horizontal one wrote. Sigma is half the radius, and the reach stops at 32 texels.
// A sample 5 texels away with a circle of diameter 4 reaches 2 texels, so its weight is scaled by
// 2 / 5; the middle sample is a special case because its distance is 0. The bokeh disc takes 8 +
// 16 + 24 + 32 = 80 samples plus the centre, each ring turned by its own angle so they do not line
// up. A radius below half a pixel passes through.
constexpr const char* kDepthOfFieldFrag = R"glsl(// Depth of field: reproduces the blur of each pixel over its circle of
// confusion (alpha of the source), gathered as a Gaussian (two separable
// passes) or as a bokeh disc; a sample counts only as far as its own circle
// reaches, so sharp pixels do not smear over blurred ones.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: x mode (0 horizontal, 1 vertical Gaussian, 2 bokeh).
void main() {
  vec4 centre = texture(source, post_clamp(v_uv));
  float radius = centre.a * 0.5;
  vec2 t = pass.source_size.zw;
  if (radius < 0.5) {
    o_color = centre;
    return;
  }
  vec3 sum = vec3(0.0);
  float weight = 0.0;
  int mode = int(pass.params[0].x + 0.5);
  if (mode < 2) {
    vec2 axis = mode == 0 ? vec2(t.x, 0.0) : vec2(0.0, t.y);
    float sigma = max(radius * 0.5, 0.5);
    int reach = int(min(ceil(radius), 32.0));
    for (int i = -reach; i <= reach; ++i) {
      vec4 s = texture(source, post_clamp(v_uv + axis * float(i)));
      float w = i == 0 ? 1.0 : exp(-float(i * i) / (2.0 * sigma * sigma)) * clamp(s.a * 0.5 / abs(float(i)), 0.0, 1.0);
      sum += s.rgb * w;
      weight += w;
    }
  } else {
    const int rings = 4;
    sum = centre.rgb;
    weight = 1.0;
    for (int ring = 1; ring <= rings; ++ring) {
      int count = ring * 8;
      float r = radius * float(ring) / float(rings);
      for (int k = 0; k < count; ++k) {
        float a = 6.2831853 * (float(k) + 0.5 * float(ring)) / float(count);
        // Texel centres, so a sample's colour and its circle of confusion are the same pixel's.
        vec2 uv = (floor((v_uv + vec2(cos(a), sin(a)) * r * t) * pass.source_size.xy) + 0.5) * t;
        vec4 s = texture(source, post_clamp(uv));
        float w = clamp(s.a * 0.5 - r + 1.0, 0.0, 1.0);
        sum += s.rgb * w;
        weight += w;
      }
    }
  }
  o_color = vec4(sum / max(weight, 1e-4), centre.a);
}
)glsl";

// Samples run half the motion to either side, so the streak is centred on the pixel and as long as
// the scaled motion. With 20 pixels of motion, a shutter angle of 0.5 and 4 samples, the taps lie
// 1.25, 2.5, 3.75 and 5 pixels each way, and the weight is 1 + 2 * 4 = 9. A sample count of 0
// still takes one pair. A pixel without motion reads itself each time and stays as it was. Just
// the pixel's own motion is used, so a still pixel beside a moving object does not pick up its
// streak.
constexpr const char* kMotionBlurFrag = R"glsl(// Motion blur: reproduces a camera shutter open for the shutter angle's
// fraction of the frame, each pixel gathered along its motion since the
// previous frame (from the motion-vector prepass) in the given number of
// samples on each side.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(set = 1, binding = 2) uniform sampler2D motion;  // xy: UV moved since last frame
layout(location = 0) out vec4 o_color;
// params[0]: x shutter angle (1 = the whole frame), y samples.
void main() {
  vec2 m = texture(motion, post_clamp(v_uv)).xy * pass.params[0].x;
  int samples = int(clamp(pass.params[0].y, 1.0, 32.0));
  vec3 sum = post_fetch(v_uv);
  float weight = 1.0;
  for (int i = 1; i <= samples; ++i) {
    float t = float(i) / float(samples) * 0.5;
    sum += post_fetch(v_uv - m * t) + post_fetch(v_uv + m * t);
    weight += 2.0;
  }
  o_color = vec4(sum / weight, 1.0);
}
)glsl";

// Just the left and top sides are stored, since the right and bottom ones are the left and top of
// the next pixels; the later passes rely on this. An edge survives if it has at least half of the
// strongest step nearby: a left step of 0.1 beside a right step of 0.3 falls below 0.15 and is
// dropped. The threshold must be above 0, because step also passes equality and would then mark
// flat areas. Along the rectangle's left and top borders the clamped taps read the same texel, so
// no edge appears there.
constexpr const char* kSmaaEdgesFrag = R"glsl(// Morphological anti-aliasing, first pass: reproduces the luma edge
// detection, an edge on a pixel's left (r) or top (g) where the luma step
// passes the preset's threshold and is not much weaker than the steps
// around it (local contrast adaptation).
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: x threshold.
float luma(vec2 uv) { return sqrt(max(post_luminance(post_fetch(uv)), 0.0)); }
void main() {
  vec2 t = pass.source_size.zw;
  float l = luma(v_uv);
  float left = abs(l - luma(v_uv - vec2(t.x, 0))), top = abs(l - luma(v_uv - vec2(0, t.y)));
  vec2 edges = step(vec2(pass.params[0].x), vec2(left, top));
  if (edges.x + edges.y == 0.0) {
    o_color = vec4(0.0);
    return;
  }
  float right = abs(l - luma(v_uv + vec2(t.x, 0))), bottom = abs(l - luma(v_uv + vec2(0, t.y)));
  float left2 = abs(luma(v_uv - vec2(t.x, 0)) - luma(v_uv - vec2(2.0 * t.x, 0)));
  float top2 = abs(luma(v_uv - vec2(0, t.y)) - luma(v_uv - vec2(0, 2.0 * t.y)));
  float strongest = max(max(max(left, top), max(right, bottom)), max(left2, top2));
  edges *= step(0.5 * strongest, vec2(left, top));
  o_color = vec4(edges, 0.0, 0.0);
}
)glsl";

// The run's far end is read one pixel past it, at r + 1, because a vertical edge is stored on the
// left of the pixel that follows it. Take a run of 4 with a crossing height of 0.5 at its start
// and 0 at its end: the first pixel gets mix(0.5, 0, 0.5 / 4) = 0.4375, the second 0.3125. A
// positive height blends this pixel, a negative one the neighbour across the edge, hence the two
// channels per direction. A run longer than the step limit is measured as if it ended there, so
// the limit bounds both the cost and the smoothing of shallow lines.
constexpr const char* kSmaaWeightsFrag = R"glsl(// Morphological anti-aliasing, second pass: reproduces the blending
// weights of each edge pixel from the edge's run: the run is searched both
// ways (up to the preset's steps), the crossing edges at its two ends give
// the ends' heights, and the line between them gives how much of the pixel
// lies across the edge. r: this pixel towards its top neighbour, g: the top
// neighbour towards this one, b and a the same for the left neighbour.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: x search steps. The source holds the edges.
vec2 edge_at(vec2 uv) { return texture(source, post_clamp(uv)).rg; }
vec2 line_weights(float before, float after, float h_before, float h_after) {
  float len = before + after + 1.0;
  float h = mix(h_before, h_after, (before + 0.5) / len);
  return vec2(max(h, 0.0), max(-h, 0.0));
}
void main() {
  vec2 t = pass.source_size.zw;
  vec2 e = edge_at(v_uv);
  int steps = int(pass.params[0].x + 0.5);
  vec4 w = vec4(0.0);
  if (e.g > 0.5) {  // a horizontal edge above this pixel: run along x
    float l = 0.0, r = 0.0;
    for (int i = 1; i <= steps && edge_at(v_uv - vec2(float(i) * t.x, 0)).g > 0.5; ++i) l = float(i);
    for (int i = 1; i <= steps && edge_at(v_uv + vec2(float(i) * t.x, 0)).g > 0.5; ++i) r = float(i);
    vec2 lo = v_uv - vec2(l * t.x, 0), hi = v_uv + vec2((r + 1.0) * t.x, 0);
    // Crossing edges at each end: on this row the picture steps down (+), on the row above it steps up (-).
    float hl = 0.5 * (edge_at(lo).r - edge_at(lo - vec2(0, t.y)).r);
    float hr = 0.5 * (edge_at(hi).r - edge_at(hi - vec2(0, t.y)).r);
    w.rg = line_weights(l, r, hl, hr);
  }
  if (e.r > 0.5) {  // a vertical edge left of this pixel: run along y
    float u = 0.0, d = 0.0;
    for (int i = 1; i <= steps && edge_at(v_uv - vec2(0, float(i) * t.y)).r > 0.5; ++i) u = float(i);
    for (int i = 1; i <= steps && edge_at(v_uv + vec2(0, float(i) * t.y)).r > 0.5; ++i) d = float(i);
    vec2 lo = v_uv - vec2(0, u * t.y), hi = v_uv + vec2(0, (d + 1.0) * t.y);
    float hu = 0.5 * (edge_at(lo).g - edge_at(lo - vec2(t.x, 0)).g);
    float hd = 0.5 * (edge_at(hi).g - edge_at(hi - vec2(t.x, 0)).g);
    w.ba = line_weights(u, d, hu, hd);
  }
  o_color = w;
}
)glsl";

// The weights for a pixel's bottom and right sides are stored in the pixels below and to the
// right, in green and alpha, so those two are read from the neighbours. Comparing m with == works
// because max returns one of its operands unchanged; on a tie the order is top, bottom, left,
// right. A weight of 0.375 gives 0.625 of this pixel and 0.375 of its neighbour, and the 0.5 cap
// keeps a pixel from taking more of its neighbour than of itself. Where no side has a weight the
// colour passes through.
constexpr const char* kSmaaBlendFrag = R"glsl(// Morphological anti-aliasing, last pass: reproduces the neighbourhood
// blending, each pixel mixed with the neighbour across its strongest edge
// by that edge's weight.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(set = 1, binding = 2) uniform sampler2D weights;
layout(location = 0) out vec4 o_color;
void main() {
  vec2 t = pass.source_size.zw;
  vec4 here = texture(weights, post_clamp(v_uv));
  float top = here.r, left = here.b;
  float bottom = texture(weights, post_clamp(v_uv + vec2(0, t.y))).g;
  float right = texture(weights, post_clamp(v_uv + vec2(t.x, 0))).a;
  vec3 c = post_fetch(v_uv);
  float m = max(max(top, bottom), max(left, right));
  if (m <= 0.0) {
    o_color = vec4(c, 1.0);
    return;
  }
  vec2 dir = m == top ? vec2(0, -t.y) : m == bottom ? vec2(0, t.y) : m == left ? vec2(-t.x, 0) : vec2(t.x, 0);
  o_color = vec4(mix(c, post_fetch(v_uv + dir), clamp(m, 0.0, 0.5)), 1.0);
}
)glsl";

// With a weight of 0.1 the result is 0.9 history and 0.1 this frame, so a frame's share fades by
// 0.9 each time. The output has to be kept as the next frame's history, laid out in the same
// rectangle, since the same UVs read both. A history value of 0.9 where the neighbourhood spans
// 0.2 to 0.6 is held to 0.6, which drops stale colour. On an invalid history, or a pixel that was
// outside the rectangle last frame, the history is not read and this frame's colour stands alone.
constexpr const char* kTaaFrag = R"glsl(// Temporal anti-aliasing: reproduces the blend of this frame's jittered
// image with the history of earlier frames, the history re-read where the
// pixel was last frame (by the motion vectors) and held to the range of the
// pixel's 3x3 neighbourhood so moving edges do not ghost.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(set = 1, binding = 2) uniform sampler2D history;
layout(set = 1, binding = 3) uniform sampler2D motion;  // xy: UV moved since last frame
layout(location = 0) out vec4 o_color;
// params[0]: x 1 when the history is valid, y the weight of this frame.
void main() {
  vec2 t = pass.source_size.zw;
  vec3 c = post_fetch(v_uv);
  if (pass.params[0].x < 0.5) {
    o_color = vec4(c, 1.0);
    return;
  }
  vec3 lo = c, hi = c;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) {
      vec3 n = post_fetch(v_uv + vec2(x, y) * t);
      lo = min(lo, n);
      hi = max(hi, n);
    }
  vec2 previous = v_uv - texture(motion, post_clamp(v_uv)).xy;
  if (any(lessThan(previous, pass.rect.xy)) || any(greaterThan(previous, pass.rect.zw))) {
    o_color = vec4(c, 1.0);
    return;
  }
  vec3 h = clamp(texture(history, post_clamp(previous)).rgb, lo, hi);
  o_color = vec4(mix(h, c, pass.params[0].y), 1.0);
}
)glsl";

constexpr const char* kContactMarch = R"glsl(
// The contact march: reproduces the short shadows a surface gets where
// something stands right in front of it towards the sun, by marching a few
// steps of a view-space ray from the pixel towards the sun against the
// depth; a step that lies behind the drawn surface by less than the
// thickness is in shadow.
// params[0..3]: view_from_clip; params[4..7]: clip_from_view; params[8].xyz:
// towards the sun (view space); params[9]: x steps, y length (m), z thickness (m), w intensity.
// The depth interpolated between texels by hand (depth formats need not
// filter): across a plane it is then exact, so a step just above a surface
// is not taken for one just below it.
float depth_at(sampler2D depth_image, vec2 uv) {
  ivec2 size = textureSize(depth_image, 0);
  vec2 t = post_clamp(uv) * vec2(size) - 0.5;
  ivec2 i = ivec2(floor(t));
  vec2 f = fract(t);
  ivec2 top = size - 1;
  float a = texelFetch(depth_image, clamp(i, ivec2(0), top), 0).r;
  float b = texelFetch(depth_image, clamp(i + ivec2(1, 0), ivec2(0), top), 0).r;
  float c = texelFetch(depth_image, clamp(i + ivec2(0, 1), ivec2(0), top), 0).r;
  float d = texelFetch(depth_image, clamp(i + ivec2(1, 1), ivec2(0), top), 0).r;
  return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
vec3 view_position(sampler2D depth_image, vec2 uv) {
  vec2 local = (uv - pass.rect.xy) / (pass.rect.zw - pass.rect.xy);
  float d = depth_at(depth_image, uv);
  vec4 clip = vec4(local.x * 2.0 - 1.0, 1.0 - local.y * 2.0, d, 1.0);
  mat4 view_from_clip = mat4(pass.params[0], pass.params[1], pass.params[2], pass.params[3]);
  vec4 v = view_from_clip * clip;
  return v.xyz / v.w;
}
float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }
// 1 where the pixel at uv lies in a contact shadow, else 0 (and 0 on the sky).
float contact_hit(sampler2D depth_image, vec2 uv) {
  float d = texture(depth_image, post_clamp(uv)).r;
  if (d >= 1.0) return 0.0;
  vec3 p = view_position(depth_image, uv);
  vec3 sun = pass.params[8].xyz;
  int steps = int(pass.params[9].x + 0.5);
  float len = pass.params[9].y, thickness = pass.params[9].z;
  mat4 clip_from_view = mat4(pass.params[4], pass.params[5], pass.params[6], pass.params[7]);
  // Start a little off the surface, with a per-pixel offset against banding.
  float jitter = hash(gl_FragCoord.xy);
  for (int i = 0; i < steps; ++i) {
    float t = (float(i) + jitter) / float(max(steps, 1));
    vec3 s = p + sun * (len * t + 0.02);
    vec4 clip = clip_from_view * vec4(s, 1.0);
    if (clip.w <= 0.0) break;
    vec2 ndc = clip.xy / clip.w;
    vec2 local = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
    if (any(lessThan(local, vec2(0.0))) || any(greaterThan(local, vec2(1.0)))) break;
    vec2 at = pass.rect.xy + local * (pass.rect.zw - pass.rect.xy);
    float in_front = view_position(depth_image, at).z - s.z;  // how far the drawn surface lies in front of the step
    // A margin growing with distance keeps a surface from shadowing itself.
    if (in_front > 0.01 - 0.01 * p.z && in_front < thickness) return 1.0;
  }
  return 0.0;
}
)glsl";

// Darkens the finished lit colour, so ambient and other lights dim along with the sun; the mask
// stage hands the same result to materials for the sun alone. An intensity of 0.6 leaves 0.4 of
// the colour on a hit, and the sky stays as it is because the march returns 0 there. The intensity
// sits in params[9].w, which the march itself does not read, so both stages fill params[0..9]
// alike.
constexpr const char* kContactShadowsFrag = R"glsl(// Contact shadows: reproduces the short
// shadows a surface gets where something stands right in front of it
// towards the sun (the contact march), the lit colour darkened by the
// intensity there.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(set = 1, binding = 2) uniform sampler2D depth_image;
#include "embedded://eng/render/post/contact_march.glsl"
layout(location = 0) out vec4 o_color;
void main() {
  vec3 c = post_fetch(v_uv);
  o_color = vec4(c * (1.0 - contact_hit(depth_image, v_uv) * pass.params[9].w), 1.0);
}
)glsl";

// The depth is bound as the pass's source, so source_size and the clamp work in depth texels and
// no second image is needed. The prepass depth must be complete before this runs. The value goes
// to all four channels, so a target with just a red channel receives it too. It is a multiplier: 1
// on the sky and on lit surfaces, 0.4 in a contact shadow of intensity 0.6.
constexpr const char* kContactMaskFrag = R"glsl(// Contact mask: reproduces the contact
// shadows towards the sun as the share of its light left (1 lit, 1 minus
// the intensity in a contact shadow), marched on the prepass depth (the
// source) before the main pass, for materials to take into the sun's own
// shadow term.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
#include "embedded://eng/render/post/contact_march.glsl"
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(1.0 - contact_hit(source, v_uv) * pass.params[9].w); }
)glsl";

// Reads by target pixel and ignores v_uv, so source and target must share the same pixel grid; a
// scaled or shifted target would get the wrong depths. An unfiltered fetch matters here, since
// blending two depths across an outline gives a distance that belongs to neither surface.
constexpr const char* kPrepassDepthFrag = R"glsl(// Prepass depth copy: reproduces the
// depth the camera's prepass laid down (the source, read texel by texel at
// the same pixels), into the image materials read it from.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(texelFetch(source, ivec2(gl_FragCoord.xy), 0).r); }
)glsl";

// The half-resolution marches' ray: after view.glsl and post_io.glsl, with
// the camera's depth as the pass's source.
constexpr const char* kHalfResRay = R"glsl(// A half-resolution march's ray:
// reproduces the start shared by the volumetric marches. Each
// half-resolution pixel stands for 2 x 2 of the camera's and marches from
// the eye through their centre up to the nearest of their surfaces.
// params[10]: xy the camera's rectangle origin, zw its size (full-resolution
// pixels); the depth is the pass's source (binding 1), read texel by texel.
const float FRAC_4_PI = 0.07957747154594767;
float henyey_greenstein(float c, float g) {
  float d = 1.0 + g * g - 2.0 * g * c;
  return FRAC_4_PI * (1.0 - g * g) / (d * sqrt(max(d, 1e-6)));
}
float interleaved_gradient_noise(vec2 p, float frame) {
  p += 5.588238 * frame;
  return fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715))));
}
vec3 world_at(vec2 pixel, float depth) {
  vec2 local = (pixel - pass.params[10].xy) / pass.params[10].zw;
  vec4 w = view.world_from_clip * vec4(local.x * 2.0 - 1.0, 1.0 - local.y * 2.0, depth, 1.0);
  return w.xyz / w.w;
}
struct HalfResRay {
  vec2 pixel;       // the centre of the four pixels (full-resolution pixels)
  vec3 eye, dir;    // from the eye through that centre
  float depth;      // the nearest surface's depth of the four, 1 for none
  float t_surface;  // the distance from the eye to that surface, 3e38 for none
};
HalfResRay half_res_ray() {
  ivec2 origin = ivec2(pass.params[10].xy);
  ivec2 last = origin + ivec2(pass.params[10].zw) - 1;
  ivec2 first = origin + 2 * ivec2(gl_FragCoord.xy);
  // The nearest surface of the four pixels this one stands for.
  float depth = 1.0;
  ivec2 at = clamp(first, origin, last);
  for (int k = 0; k < 4; ++k) {
    ivec2 q = clamp(first + ivec2(k & 1, k >> 1), origin, last);
    float d = texelFetch(source, q, 0).r;
    if (d < depth) {
      depth = d;
      at = q;
    }
  }
  HalfResRay ray;
  ray.pixel = vec2(first) + 1.0;
  ray.eye = view.camera_position.xyz;
  ray.dir = normalize(world_at(ray.pixel, 1.0) - ray.eye);
  ray.depth = depth;
  ray.t_surface = depth < 1.0 ? length(world_at(vec2(at) + 0.5, depth) - ray.eye) : 3.0e38;
  return ray;
}
)glsl";

// The ray direction is taken into box space without being normalised again, so t is still a world
// distance there and can be compared with t_surface. Components near 0 become 1e-8 to avoid
// dividing by zero, and t0 is at least 0 for an eye inside the box. With density 0.1, absorption
// 0.3 and scattering 0.3, sigma_t is 0.06, so 10 units let exp(-0.6) = 0.55 through and alpha is
// 0.45. The density is uniform, so one step transmittance serves the whole march. Shadow indices
// are stored plus one, 0 meaning no shadow. view.misc.x scales the light but not alpha.
constexpr const char* kVolumetricFogFrag = R"glsl(// Volumetric fog: reproduces a box of
// participating media ray-marched at half the camera's resolution. Each
// half-resolution pixel marches the stretch of its ray inside the box, up to
// the nearest surface of its 2 x 2 full-resolution pixels, in equal steps;
// each step scatters the ambient light and the volumetric directional lights
// (through their cascaded shadow maps, with a Henyey-Greenstein phase) and
// absorbs. Out: rgb the light the air adds towards the eye, a the share of
// the scene behind that it hides.
#version 460
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/pbr.glsl"
#include "embedded://eng/render/post/post_io.glsl"
#include "embedded://eng/render/post/half_res_ray.glsl"
layout(location = 0) out vec4 o_color;
// The depth is the pass's source (binding 1), read texel by texel.
// params[0..3]: local_from_world of the box; params[4]: fog colour;
// params[5]: light tint; params[6]: ambient colour times intensity;
// params[7]: density, absorption, scattering, asymmetry; params[8]: light
// intensity, steps, jitter, frame; params[9]: density texture offset (not
// read here); params[10]: xy the camera's rectangle origin, zw its size
// (full-resolution pixels).
void main() {
  HalfResRay ray = half_res_ray();
  vec3 eye = ray.eye, rd = ray.dir;
  float t_surface = ray.t_surface;
  // The ray's stretch inside the box.
  mat4 local_from_world = mat4(pass.params[0], pass.params[1], pass.params[2], pass.params[3]);
  vec3 o = (local_from_world * vec4(eye, 1.0)).xyz;
  vec3 dir = mat3(local_from_world) * rd;
  dir = mix(dir, vec3(1e-8), lessThan(abs(dir), vec3(1e-8)));
  vec3 ta = (vec3(-0.5) - o) / dir, tb = (vec3(0.5) - o) / dir;
  vec3 lo = min(ta, tb), hi = max(ta, tb);
  float t0 = max(max(lo.x, max(lo.y, lo.z)), 0.0);
  float t1 = min(min(hi.x, min(hi.y, hi.z)), t_surface);
  if (t1 <= t0) {
    o_color = vec4(0.0);
    return;
  }
  float density = max(pass.params[7].x, 0.0);
  float sigma_s = density * max(pass.params[7].z, 0.0);
  float sigma_t = density * max(pass.params[7].y, 0.0) + sigma_s;
  float g = clamp(pass.params[7].w, -0.99, 0.99);
  vec3 tint = pass.params[5].rgb * pass.params[8].x;
  int steps = max(int(pass.params[8].y + 0.5), 1);
  float jitter = clamp(pass.params[8].z, 0.0, 1.0);
  float offset = mix(0.5, interleaved_gradient_noise(gl_FragCoord.xy, pass.params[8].w), jitter);
  float dt = (t1 - t0) / float(steps);
  float step_transmittance = exp(-sigma_t * dt);
  vec3 scattered = vec3(0.0);
  float transmittance = 1.0;
  for (int i = 0; i < steps; ++i) {
    vec3 p = eye + rd * (t0 + (float(i) + offset) * dt);
    vec3 light = pass.params[6].rgb;
    for (uint l = 0u; l < lights.counts.x; ++l) {
      DirectionalLight D = lights.directional[l];
      if (D.shadow.y == 0u) continue;
      vec3 L = D.direction_to_light.xyz;
      float lit = 1.0;
      if (D.shadow.x != 0u) lit = directional_shadow(D.shadow.x - 1u, p, vec3(0.0), L);
      light += D.color.rgb * tint * lit * henyey_greenstein(dot(L, rd), g);
    }
    // Light scattered in over the step, already dimmed within it.
    vec3 in_scatter = sigma_s * pass.params[4].rgb * light;
    vec3 gained = sigma_t > 0.0 ? in_scatter * (1.0 - step_transmittance) / sigma_t : in_scatter * dt;
    scattered += transmittance * gained;
    transmittance *= step_transmittance;
  }
  o_color = vec4(scattered * view.misc.x, 1.0 - transmittance);
}
)glsl";

// Pixel 5 of the rectangle maps to (5 + 0.5) * 0.5 - 0.5 = 2.25, so half-resolution pixels 2 and 3
// weigh 0.75 and 0.25 along that axis. Each weight is then divided by 0.001 plus the relative
// depth difference: a match counts a thousandfold, a surface twice as far away about once. The
// nearest-of-four depth is worked out again here and must follow the same rule and clamping as
// half_res_ray, or the fog would be matched to a surface it did not march to. The source's alpha
// is kept.
constexpr const char* kVolumetricFogApplyFrag = R"glsl(// Volumetric fog laid over the lit
// colour: reproduces a depth-aware upsample of the half-resolution march.
// Each pixel blends the four half-resolution pixels around it by distance,
// favouring those whose surface lies at its own depth, so the fog of a far
// wall does not bleed onto the edge of a near one; the colour becomes
// fog + colour x (1 - fog's alpha).
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(set = 1, binding = 2) uniform sampler2D fog_image;
layout(set = 1, binding = 3) uniform sampler2D depth_image;
layout(location = 0) out vec4 o_color;
// params[0]: xy the camera's rectangle origin, zw its size (pixels);
// params[1]: xy the half-resolution size; params[2]: x, y the projection's
// [2][2] and [3][2] (view distance = y / (depth + x)).
float distance_at(float d) { return abs(pass.params[2].y) / max(abs(d + pass.params[2].x), 1e-7); }
void main() {
  ivec2 origin = ivec2(pass.params[0].xy);
  ivec2 last = origin + ivec2(pass.params[0].zw) - 1;
  ivec2 low_last = ivec2(pass.params[1].xy) - 1;
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  float z = distance_at(texelFetch(depth_image, clamp(pixel, origin, last), 0).r);
  vec2 f = (vec2(pixel - origin) + 0.5) * 0.5 - 0.5;
  ivec2 base = ivec2(floor(f));
  vec2 w = f - vec2(base);
  vec4 sum = vec4(0.0);
  float total = 0.0;
  for (int k = 0; k < 4; ++k) {
    ivec2 c = clamp(base + ivec2(k & 1, k >> 1), ivec2(0), low_last);
    // The depth that half-resolution pixel marched to: the nearest of its four.
    float d = 1.0;
    for (int j = 0; j < 4; ++j)
      d = min(d, texelFetch(depth_image, clamp(origin + 2 * c + ivec2(j & 1, j >> 1), origin, last), 0).r);
    float apart = abs(distance_at(d) - z) / max(z, 1e-4);
    float weight = ((k & 1) != 0 ? w.x : 1.0 - w.x) * ((k >> 1) != 0 ? w.y : 1.0 - w.y) / (1e-3 + apart);
    sum += weight * texelFetch(fog_image, c, 0);
    total += weight;
  }
  vec4 fog = total > 0.0 ? sum / total : vec4(0.0);
  vec4 c = texture(source, post_clamp(v_uv));
  o_color = vec4(fog.rgb + c.rgb * (1.0 - clamp(fog.a, 0.0, 1.0)), c.a);
}
)glsl";

// Each of the four depth pixels at the far plane adds 0.25, so outlines against the sky get a soft
// share. Half-resolution pixel 3 has its centre at full-resolution position 7, and floor(6.5) = 6
// picks pixels 6 and 7. Scaling x by the aspect keeps the core round and measures distance in
// picture heights: it reaches 0 at about 0.45, and at 0.2 the factor is 0.56 squared, about 0.31.
// With no sky among the four the colour is not read. The depth test expects the far plane at 1.
constexpr const char* kGodRaysMaskFrag = R"glsl(// God rays, mask: reproduces the sky
// near the sun at half resolution. Each pixel stands for four of the
// camera's: the share of them at the far plane, times the lit colour
// (each channel at most 2, so the sun's disc does not flood the rays), in a
// tight core around the sun; anything solid is black.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(set = 1, binding = 2) uniform sampler2D depth_image;
layout(location = 0) out vec4 o_color;
// params[0]: xy the sun's UV on the picture; params[2]: xy the camera's
// rectangle origin, zw its size (pixels of the depth).
void main() {
  vec2 uv = (v_uv - pass.rect.xy) / (pass.rect.zw - pass.rect.xy);
  ivec2 origin = ivec2(pass.params[2].xy);
  ivec2 size = ivec2(pass.params[2].zw);
  ivec2 base = ivec2(floor(uv * vec2(size) - 0.5));
  float sky = 0.0;
  for (int i = 0; i < 4; ++i) {
    ivec2 p = clamp(base + ivec2(i & 1, i >> 1), ivec2(0), size - 1);
    if (texelFetch(depth_image, origin + p, 0).r >= 1.0) sky += 0.25;
  }
  if (sky <= 0.0) {
    o_color = vec4(0.0);
    return;
  }
  vec3 c = texture(source, post_clamp(v_uv)).rgb;
  float aspect = float(size.x) / float(size.y);
  float d = length((uv - pass.params[0].xy) * vec2(aspect, 1.0));
  float near = clamp(1.0 - 2.2 * d, 0.0, 1.0);
  o_color = vec4(min(c, vec3(2.0)) * sky * near * near, 1.0);
}
)glsl";

// The weights form a geometric series, so the closing factor divides by their sum, (1 - 0.975^40)
// / 0.025, about 25.5, and an evenly bright mask keeps its brightness. Changing the step count or
// the 0.975 means changing that line too. With density 1 the last sample lies 39/40 of the way to
// the sun, with 0.5 about half way. At the sun itself the step is 0 and the pixel reads itself 40
// times. A sun outside the picture also works: samples past the border repeat the border texels.
constexpr const char* kGodRaysBlurFrag = R"glsl(// God rays, blur: reproduces the
// streaks, each pixel gathering the mask along its line towards the sun in
// 40 steps over `density` of the way, each step weighted 0.975 times the one
// before: a weighted average of the sky on the way to the sun.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: xy the sun's UV; params[1]: w the density.
void main() {
  vec2 uv = (v_uv - pass.rect.xy) / (pass.rect.zw - pass.rect.xy);
  vec2 step = (uv - pass.params[0].xy) * pass.params[1].w / 40.0;
  vec2 p = uv;
  float weight = 1.0;
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 40; ++i) {
    sum += textureLod(source, post_clamp(pass.rect.xy + p * (pass.rect.zw - pass.rect.xy)), 0.0).rgb * weight;
    weight *= 0.975;
    p -= step;
  }
  o_color = vec4(sum * (1.0 - 0.975) / (1.0 - pow(0.975, 40.0)), 1.0);
}
)glsl";

// Just the brightness of the rays is used; their tint comes from params[1]. The cap is approached,
// not cut: with a cap of 0.5, a brightness of 0.05 gives 0.048, 0.5 gives 0.316 and 5 gives almost
// 0.5. The floor on the cap avoids dividing by zero and leaves next to no rays for a cap of 0. The
// rays image covers just the camera's rectangle, hence the rescaled UV, and its size supplies the
// aspect, so it must have the picture's proportions. The source's alpha passes through.
constexpr const char* kGodRaysAddFrag = R"glsl(// God rays, add: reproduces the rays
// laid onto the lit colour in the sun's colour, strongest around the sun and
// gone a picture's height away, levelling off softly at the cap so looking
// into the sun never hides anyone.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(set = 1, binding = 2) uniform sampler2D rays;
layout(location = 0) out vec4 o_color;
// params[0]: xy the sun's UV, z strength, w cap; params[1]: rgb colour.
void main() {
  vec2 uv = (v_uv - pass.rect.xy) / (pass.rect.zw - pass.rect.xy);
  vec3 r = textureLod(rays, uv, 0.0).rgb;
  vec2 size = vec2(textureSize(rays, 0));
  float d = length((uv - pass.params[0].xy) * vec2(size.x / size.y, 1.0));
  float lum = dot(r, vec3(0.2126, 0.7152, 0.0722)) * pass.params[0].z * clamp(1.0 - d, 0.0, 1.0);
  float cap = max(pass.params[0].w, 1e-4);
  float amount = cap * (1.0 - exp(-lum / cap));
  vec4 c = texture(source, post_clamp(v_uv));
  o_color = vec4(c.rgb + pass.params[1].rgb * amount, c.a);
}
)glsl";

// Directions have unit length, since r * r + h * h = 1, and the root in r spreads them evenly over
// the disc, favouring the normal. The reach grows from about 0.3 of the radius near the normal to
// the full radius near the horizon. The helper axis switches when the normal is close to z, where
// the cross product would vanish. A hit needs the surface 0.02 to thickness + radius in front, so
// a surface does not occlude itself and a far foreground object leaves no halo. Skipped samples
// count as open. With 3 of 8 occluded and power 2, visibility is 0.625 squared, about 0.39.
constexpr const char* kSsaoFrag = R"glsl(// Screen-space ambient occlusion: reproduces the occlusion of each pixel's
// hemisphere around its normal (from the normal prepass), sampled within
// half a metre and compared with the depth there, geometry counting as a
// constant thickness behind its depth; the lit colour is darkened by it.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(set = 1, binding = 2) uniform sampler2D depth_image;
layout(set = 1, binding = 3) uniform sampler2D normal_image;  // world normal xyz, w 1 where drawn
layout(location = 0) out vec4 o_color;
// params[0..3]: view_from_clip; params[4..7]: clip_from_view; params[8..10]: view_from_world's columns;
// params[11]: x samples, y radius (m), z thickness (m); params[12]: x power, y the least visibility.
vec3 view_position(vec2 uv) {
  vec2 local = (uv - pass.rect.xy) / (pass.rect.zw - pass.rect.xy);
  float d = texture(depth_image, post_clamp(uv)).r;
  // The view's y is up while the picture's v runs down.
  vec4 clip = vec4(local.x * 2.0 - 1.0, 1.0 - local.y * 2.0, d, 1.0);
  mat4 view_from_clip = mat4(pass.params[0], pass.params[1], pass.params[2], pass.params[3]);
  vec4 v = view_from_clip * clip;
  return v.xyz / v.w;
}
float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }
void main() {
  vec3 c = post_fetch(v_uv);
  vec4 n_world = texture(normal_image, post_clamp(v_uv));
  float d = texture(depth_image, post_clamp(v_uv)).r;
  if (n_world.w < 0.5 || d >= 1.0) {
    o_color = vec4(c, 1.0);
    return;
  }
  mat3 view_from_world = mat3(pass.params[8].xyz, pass.params[9].xyz, pass.params[10].xyz);
  vec3 n = normalize(view_from_world * n_world.xyz);
  vec3 p = view_position(v_uv);
  mat4 clip_from_view = mat4(pass.params[4], pass.params[5], pass.params[6], pass.params[7]);
  int samples = int(pass.params[11].x + 0.5);
  float radius = pass.params[11].y, thickness = pass.params[11].z;
  // A basis around the normal, turned per pixel.
  float turn = hash(gl_FragCoord.xy) * 6.2831853;
  vec3 helper = abs(n.z) < 0.9 ? vec3(0, 0, 1) : vec3(1, 0, 0);
  vec3 tx = normalize(cross(helper, n)), ty = cross(n, tx);
  float occluded = 0.0;
  for (int i = 0; i < samples; ++i) {
    float fi = float(i) + 0.5;
    float a = turn + fi * 2.39996323;  // golden angle
    float r = sqrt(fi / float(samples));
    float h = sqrt(max(1.0 - r * r, 0.0));
    vec3 dir = tx * (cos(a) * r) + ty * (sin(a) * r) + n * h;
    vec3 s = p + dir * radius * (0.3 + 0.7 * fi / float(samples));
    vec4 clip = clip_from_view * vec4(s, 1.0);
    if (clip.w <= 0.0) continue;
    vec2 ndc = clip.xy / clip.w;
    vec2 local = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
    if (any(lessThan(local, vec2(0.0))) || any(greaterThan(local, vec2(1.0)))) continue;
    vec2 uv = pass.rect.xy + local * (pass.rect.zw - pass.rect.xy);
    float scene_z = view_position(uv).z;  // negative in front
    float in_front = scene_z - s.z;  // how far the scene surface is in front of the sample
    if (in_front > 0.02 && in_front < thickness + radius) occluded += 1.0;
  }
  float v = 1.0 - occluded / float(max(samples, 1));
  float power = pass.params[12].x;
  float ao = clamp(power == 1.0 ? v : pow(v, power), pass.params[12].y, 1.0);
  o_color = vec4(c * ao, 1.0);
}
)glsl";

// The edge-adaptive method writes squashed colour, 3 becoming 3 / 4 = 0.75, so robust_sharpen must
// follow it, while the stretch writes plain colour and must not be followed by it. g_lo and g_hi
// have to be set before the first fetch, which clamps to them. On flat areas the direction falls
// back to (1, 0). The kernel weighs 1 at distance 0, and its window reaches 0 at d2 = 1 / lob: 2
// where there is no edge, about 4.8 on a strong one. Its negative lobes can ring, so the result is
// held to the range of the four nearest texels.
constexpr const char* kUpscaleFrag = R"glsl(// Render-scale upscaling: reproduces either a plain filtered stretch of the
// part of the source the camera drew at reduced scale (lightly sharpened
// with a clamp to the neighbours, so no halos), or the first pass of a
// two-pass edge-adaptive upscale: a twelve-texel kernel stretched along the
// local edge and narrowed across it, on a reversibly squashed copy of the
// HDR colour (the second pass unsquashes).
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: x method (0 stretch, 1 edge-adaptive), y the stretch's sharpening (0 none).
float max3(vec3 x) { return max(x.r, max(x.g, x.b)); }
vec3 squash(vec3 x) { return x / (1.0 + max3(x)); }
float luma(vec3 x) { return 0.5 * x.g + 0.25 * (x.r + x.b); }

vec4 stretch() {
  vec2 t = pass.source_size.zw;
  vec2 lo = pass.rect.xy + 0.5 * t, hi = pass.rect.zw - 0.5 * t;  // half a texel inside the drawn part
  vec2 uv = clamp(v_uv, lo, hi);
  vec4 c = texture(source, uv);
  float k = pass.params[0].y;
  if (k <= 0.0) return c;
  vec3 n = texture(source, clamp(uv - vec2(0, t.y), lo, hi)).rgb;
  vec3 s = texture(source, clamp(uv + vec2(0, t.y), lo, hi)).rgb;
  vec3 e = texture(source, clamp(uv + vec2(t.x, 0), lo, hi)).rgb;
  vec3 w = texture(source, clamp(uv - vec2(t.x, 0), lo, hi)).rgb;
  vec3 sharp = c.rgb + k * (4.0 * c.rgb - n - s - e - w);
  vec3 low = min(min(min(n, s), min(e, w)), c.rgb), high = max(max(max(n, s), max(e, w)), c.rgb);
  vec3 room = (high - low) * 0.25;
  return vec4(max(clamp(sharp, low - room, high + room), vec3(0.0)), c.a);
}

ivec2 g_lo, g_hi;
vec3 fetch(ivec2 p) { return squash(max(texelFetch(source, clamp(p, g_lo, g_hi), 0).rgb, vec3(0.0))); }
// One texel's edge estimate from its left, centre, right, up and down lumas.
void edge(inout vec3 acc, float w, float L, float C, float R, float U, float D) {
  float dx = R - L, dy = D - U;
  float lx = clamp(abs(dx) / max(max(abs(R - C), abs(C - L)), 1.0 / 32768.0), 0.0, 1.0);
  float ly = clamp(abs(dy) / max(max(abs(D - C), abs(C - U)), 1.0 / 32768.0), 0.0, 1.0);
  acc += vec3(dx * w, dy * w, 0.5 * (lx * lx + ly * ly) * w);
}

vec4 edge_adaptive() {
  vec2 d = pass.source_size.xy;
  g_lo = ivec2(floor(pass.rect.xy * d + 0.5));
  g_hi = ivec2(floor(pass.rect.zw * d + 0.5)) - 1;  // the last texel of the drawn part
  vec2 ip = v_uv * d - 0.5;
  vec2 f0 = floor(ip);
  vec2 pp = ip - f0;
  ivec2 o = ivec2(f0);
  const ivec2 offs[12] = ivec2[12](ivec2(0, -1), ivec2(1, -1), ivec2(-1, 0), ivec2(0, 0), ivec2(1, 0), ivec2(2, 0),
                                   ivec2(-1, 1), ivec2(0, 1), ivec2(1, 1), ivec2(2, 1), ivec2(0, 2), ivec2(1, 2));
  vec3 c[12];
  float l[12];
  for (int i = 0; i < 12; ++i) {
    c[i] = fetch(o + offs[i]);
    l[i] = luma(c[i]);
  }
  // b c / e f g h / i j k l / n o: indices 0 1 / 2 3 4 5 / 6 7 8 9 / 10 11
  vec3 acc = vec3(0.0);
  edge(acc, (1.0 - pp.x) * (1.0 - pp.y), l[2], l[3], l[4], l[0], l[7]);
  edge(acc, pp.x * (1.0 - pp.y), l[3], l[4], l[5], l[1], l[8]);
  edge(acc, (1.0 - pp.x) * pp.y, l[6], l[7], l[8], l[3], l[10]);
  edge(acc, pp.x * pp.y, l[7], l[8], l[9], l[4], l[11]);
  vec2 dir = acc.xy;
  if (dot(dir, dir) < 1.0 / 32768.0) dir = vec2(1.0, 0.0);
  else dir = normalize(dir);
  float len = acc.z * acc.z;
  float stretch_ = dot(dir, dir) / max(abs(dir.x), abs(dir.y));
  vec2 len2 = vec2(1.0 + (stretch_ - 1.0) * len, 1.0 - 0.5 * len);
  float lob = 0.5 + (0.25 - 0.04 - 0.5) * len;
  float clp = 1.0 / lob;
  vec3 sum = vec3(0.0);
  float weight = 0.0;
  for (int i = 0; i < 12; ++i) {
    vec2 q = vec2(offs[i]) - pp;
    vec2 v = vec2(q.x * dir.x + q.y * dir.y, q.y * dir.x - q.x * dir.y) * len2;
    float d2 = min(dot(v, v), clp);
    float base = (0.4 * d2 - 1.0) * (0.4 * d2 - 1.0);
    float win = (lob * d2 - 1.0) * (lob * d2 - 1.0);
    float w = (25.0 / 16.0 * base - (25.0 / 16.0 - 1.0)) * win;
    sum += c[i] * w;
    weight += w;
  }
  vec3 lo = min(min(c[3], c[4]), min(c[7], c[8])), hi = max(max(c[3], c[4]), max(c[7], c[8]));
  return vec4(clamp(sum / max(weight, 1.0 / 32768.0), lo, hi), 1.0);
}

void main() { o_color = pass.params[0].x < 0.5 ? stretch() : edge_adaptive(); }
)glsl";

// Even at sharpness 0 the pass is needed, because it turns the squashed colour back: 0.75 becomes
// 0.75 / 0.25 = 3. For a centre of 0.6 among neighbours of 0.5 the limit is -0.25, held to
// -0.1875, and the result is (0.6 - 0.375) / 0.25 = 0.9; sharpness 0.5 gives 0.66. The divisor
// thus stays at 0.25 or more. One lobe serves all channels, the mildest of the three, so hue holds
// and none is pushed out of range. A neighbour at 0 in some channel turns sharpening off. The
// clamp to 0.999 keeps unsquash from blowing up near 1.
constexpr const char* kRobustSharpenFrag = R"glsl(// Robust contrast-adaptive sharpening: reproduces the second pass of the
// edge-adaptive upscale on its squashed colour: the most negative lobe that
// keeps every channel within 0..1 given the four neighbours, scaled by the
// sharpness, then the colour unsquashed back to HDR (bright values stay
// bright: 1000 comes back as 999, not 1).
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
// params[0]: x sharpness (0 none, 1 the most).
float max3(vec3 x) { return max(x.r, max(x.g, x.b)); }
vec3 unsquash(vec3 x) { return x / max(1.0 - max3(x), 1.0 / 1024.0); }
void main() {
  vec2 d = pass.source_size.xy;
  ivec2 lo = ivec2(floor(pass.rect.xy * d + 0.5)), hi = ivec2(floor(pass.rect.zw * d + 0.5)) - 1;
  ivec2 p = clamp(ivec2(floor(v_uv * d)), lo, hi);
  vec3 q = texelFetch(source, p, 0).rgb;
  float k = pass.params[0].x;
  if (k <= 0.0) {
    o_color = vec4(unsquash(q), 1.0);
    return;
  }
  vec3 n = texelFetch(source, clamp(p + ivec2(0, -1), lo, hi), 0).rgb;
  vec3 s = texelFetch(source, clamp(p + ivec2(0, 1), lo, hi), 0).rgb;
  vec3 w = texelFetch(source, clamp(p + ivec2(-1, 0), lo, hi), 0).rgb;
  vec3 e = texelFetch(source, clamp(p + ivec2(1, 0), lo, hi), 0).rgb;
  vec3 mn = min(min(n, s), min(w, e)), mx = max(max(n, s), max(w, e));
  vec3 hit_min = mn / max(4.0 * mx, vec3(1.0 / 32768.0));
  vec3 hit_max = (1.0 - mx) / min(4.0 * mn - 4.0, vec3(-1.0 / 32768.0));
  vec3 lobes = max(-hit_min, hit_max);
  float lobe = max(-0.1875, min(max3(lobes), 0.0)) * k;
  vec3 colour = (lobe * (n + s + w + e) + q) / (4.0 * lobe + 1.0);
  o_color = vec4(unsquash(clamp(colour, 0.0, 0.999)), 1.0);
}
)glsl";

}  // namespace

// Gives the registry the path of each shader text, so it has to run before a pipeline or an
// #include asks for one of them. The table inside is where a constant meets its path: a new stage
// needs both the text and a row, and a renamed path must also change in the #include lines that
// name it. Rows ending in .glsl are pieces to include, with no #version of their own; .vert and
// .frag rows are whole stages.
void register_post_shaders(ShaderRegistry& registry) {
  // The pairs hold pointers to string literals, which live as long as the program, so the array
  // can go when the function returns without leaving a pointer dangling. The paths are the keys,
  // and each appears once.
  const std::pair<const char*, const char*> sources[] = {
      {"embedded://eng/render/post/post_io.glsl", kPostIo},
      {"embedded://eng/render/post/fullscreen.vert", kFullscreenVert},
      {"embedded://eng/render/post/tonemap_curves.glsl", kTonemapCurves},
      {"embedded://eng/render/post/color_grading.glsl", kColorGrading},
      {"embedded://eng/render/post/tonemap.frag", kTonemapFrag},
      {"embedded://eng/render/post/copy.frag", kCopyFrag},
      {"embedded://eng/render/post/bloom_downsample.frag", kBloomDownFrag},
      {"embedded://eng/render/post/bloom_upsample.frag", kBloomUpFrag},
      {"embedded://eng/render/post/bloom_composite.frag", kBloomCompositeFrag},
      {"embedded://eng/render/post/luminance.frag", kLuminanceFrag},
      {"embedded://eng/render/post/histogram.frag", kHistogramFrag},
      {"embedded://eng/render/post/adapt.frag", kAdaptFrag},
      {"embedded://eng/render/post/fxaa.frag", kFxaaFrag},
      {"embedded://eng/render/post/cas.frag", kCasFrag},
      {"embedded://eng/render/post/vignette.frag", kVignetteFrag},
      {"embedded://eng/render/post/chromatic_aberration.frag", kChromaticFrag},
      {"embedded://eng/render/post/lens_distortion.frag", kLensDistortionFrag},
      {"embedded://eng/render/post/film_grain.frag", kFilmGrainFrag},
      {"embedded://eng/render/post/depth_of_field_coc.frag", kDofCocFrag},
      {"embedded://eng/render/post/depth_of_field.frag", kDepthOfFieldFrag},
      {"embedded://eng/render/post/motion_blur.frag", kMotionBlurFrag},
      {"embedded://eng/render/post/smaa_edges.frag", kSmaaEdgesFrag},
      {"embedded://eng/render/post/smaa_weights.frag", kSmaaWeightsFrag},
      {"embedded://eng/render/post/smaa_blend.frag", kSmaaBlendFrag},
      {"embedded://eng/render/post/taa.frag", kTaaFrag},
      {"embedded://eng/render/post/ssao.frag", kSsaoFrag},
      {"embedded://eng/render/post/contact_march.glsl", kContactMarch},
      {"embedded://eng/render/post/contact_shadows.frag", kContactShadowsFrag},
      {"embedded://eng/render/post/contact_mask.frag", kContactMaskFrag},
      {"embedded://eng/render/post/prepass_depth.frag", kPrepassDepthFrag},
      {"embedded://eng/render/post/half_res_ray.glsl", kHalfResRay},
      {"embedded://eng/render/post/volumetric_fog.frag", kVolumetricFogFrag},
      {"embedded://eng/render/post/volumetric_fog_apply.frag", kVolumetricFogApplyFrag},
      {"embedded://eng/render/post/god_rays_mask.frag", kGodRaysMaskFrag},
      {"embedded://eng/render/post/god_rays_blur.frag", kGodRaysBlurFrag},
      {"embedded://eng/render/post/god_rays_add.frag", kGodRaysAddFrag},
      {"embedded://eng/render/post/upscale.frag", kUpscaleFrag},
      {"embedded://eng/render/post/robust_sharpen.frag", kRobustSharpenFrag},
  };
  // The cast to void discards what add returns, so this function tells its caller nothing about a
  // single entry.
  for (const auto& [path, source] : sources) (void)registry.add(path, source);
}

}  // namespace eng::render
