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
// A UV kept inside the camera's rectangle, so no pass reads a neighbouring view.
vec2 post_clamp(vec2 uv) {
  return clamp(uv, pass.rect.xy + 0.5 * pass.source_size.zw, pass.rect.zw - 0.5 * pass.source_size.zw);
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
void main() {
  vec3 c = post_fetch(v_uv);
  if (pass.params[0].w > 0.5) c *= texelFetch(exposure_image, ivec2(0), 0).r;
  bool grading = pass.params[0].y > 0.5;
  vec4 sections[3] = vec4[3](pass.params[3], pass.params[4], pass.params[5]);
  if (grading) c = grade_before(pass.params[1], pass.params[2], sections, pass.params[6], c);
  c = tonemap_curve(uint(pass.params[0].x + 0.5), c);
  if (grading) c = grade_after(pass.params[2], c);
  if (pass.params[0].z > 0.5) {
    vec3 e = to_srgb(clamp(c, 0.0, 1.0));
    e += (interleaved_noise(gl_FragCoord.xy) - 0.5) / 255.0;
    c = from_srgb(clamp(e, 0.0, 1.0));
  }
  o_color = vec4(c, 1.0);
}
)glsl";

constexpr const char* kCopyFrag = R"glsl(// Copy: reproduces the camera's image unchanged into another rectangle
// (a plain copy, or a resample when the sizes differ).
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(post_fetch(v_uv), 1.0); }
)glsl";

}  // namespace

void register_post_shaders(ShaderRegistry& registry) {
  const std::pair<const char*, const char*> sources[] = {
      {"embedded://eng/render/post/post_io.glsl", kPostIo},
      {"embedded://eng/render/post/fullscreen.vert", kFullscreenVert},
      {"embedded://eng/render/post/tonemap_curves.glsl", kTonemapCurves},
      {"embedded://eng/render/post/color_grading.glsl", kColorGrading},
      {"embedded://eng/render/post/tonemap.frag", kTonemapFrag},
      {"embedded://eng/render/post/copy.frag", kCopyFrag},
  };
  for (const auto& [path, source] : sources) (void)registry.add(path, source);
}

}  // namespace eng::render
