// The clouds' shaders: the march (compute stages for the clouds image and a
// cube face; the same functions as a fragment stage drawn over the whole
// clouds image, kept for comparison) and the layer that lays the clouds
// image over the sky.
#include "nimbra/clouds/clouds.hpp"

#include <string>

namespace nimbra::clouds {

namespace {

// The corners go straight to clip space with w 1, so no matrix is needed. Nothing is passed on to
// the fragment stage: it rebuilds its ray from gl_FragCoord and cp.size, which is why cp.size must
// equal the size of the target being drawn.
constexpr const char* kMarchVert = R"glsl(// Clouds march vertex stage: a quad of corners (-1, -1) and (1, 1) covering
// the whole target, whatever its transform.
#version 460
layout(location = 0) in vec3 a_position;
void main() {
  gl_Position = vec4(a_position.xy, 0.5, 1.0);
}
)glsl";

// The block follows the C++ CloudParams in order: two matrices (128 bytes) and twelve vec4 (192)
// make its 320. The compute opening repeats the list, so a field changes in all three places.
// march tests each step with density's cheap branch, which skips curl and detail, and runs the
// full one only where that is positive; light samples after the first are cheap too. trans shrinks
// by exp(-SIGMA * dens * dt) at each dense step, and the loop stops below 0.01. A ray that misses
// the layer returns light 0 and transmittance 1, which leaves the sky unchanged.
constexpr const char* kMarch = R"glsl(// Volumetric clouds over a round earth: per pixel of the clouds image a ray
// from the camera is marched through a layer 1.5 to 6.5 km up in tiling
// Perlin-Worley noise, eroded by curl-swirled cellular detail, shaped by a
// coverage map and height profiles by cloud type, lit by a short march
// toward the key light (Beer-Lambert, powder, two-lobed Henyey-Greenstein,
// three multiple-scattering octaves), by the sky around and by lightning;
// two thin sheets lie above and far clouds fade into the horizon's haze.
// Jittered each frame; three pixels out of four reuse last frame's result,
// reprojected. Output: rgb the light (premultiplied), a the transmittance.
#version 460
layout(set = 1, binding = 0, std140) uniform CloudParams {
  mat4 world_from_clip;
  mat4 prev_clip_from_world;
  vec4 camera;
  vec4 key_dir;
  vec4 key_color;
  vec4 wind;
  vec4 look;
  vec4 horizon;
  vec4 size;
  vec4 grade;
  vec4 flash;
  vec4 shape;
  vec4 tune;
  vec4 layers;
} cp;
layout(set = 1, binding = 1) uniform sampler3D base_noise;
layout(set = 1, binding = 2) uniform sampler3D detail_noise;
layout(set = 1, binding = 3) uniform sampler2D curl_noise;
layout(set = 1, binding = 4) uniform sampler2D history;
layout(set = 1, binding = 5) uniform samplerCube background;
layout(location = 0) out vec4 out_color;

const float PI = 3.14159265;
const float EARTH = 6360000.0;
const float CLOUD_BASE = 1500.0;
const float CLOUD_TOP = 6500.0;
const float BASE_TILE = 9000.0;
const float DETAIL_TILE = 1300.0;
const float CURL_TILE = 3000.0;
const float WEATHER_TILE = 18000.0;
const float SIGMA = 0.08;
const int LIGHT_STEPS = 6;
const float MAX_SPAN = 35000.0;
const float MAX_START = 80000.0;

float sat(float x) { return clamp(x, 0.0, 1.0); }
float lum(vec3 v) { return dot(v, vec3(0.2126, 0.7152, 0.0722)); }
float remap(float v, float lo, float hi, float nlo, float nhi) {
  return nlo + (v - lo) / max(hi - lo, 1e-5) * (nhi - nlo);
}
float hg(float c, float g) {
  float k = 1.0 + g * g - 2.0 * g * c;
  return (1.0 - g * g) / (4.0 * PI * k * sqrt(k));
}
float top_height() { return max(CLOUD_TOP + cp.wind.w, CLOUD_BASE + 600.0); }
float height_frac(vec3 p) {
  return (length(vec3(p.x, p.y + EARTH, p.z)) - EARTH - CLOUD_BASE) / (top_height() - CLOUD_BASE);
}
vec4 base_at(vec3 c) { return textureLod(base_noise, c, 0.0); }
vec2 weather(vec2 xz) {
  vec4 w = base_at(vec3(xz / WEATHER_TILE, 0.31));
  vec4 w2 = base_at(vec3(xz / WEATHER_TILE * 0.7 + 0.5, 0.73));
  return vec2(w.g * 0.7 + w.b * 0.3, w2.r);
}
float profile(float h, float kind) {
  float stratus = sat(remap(h, 0.0, 0.08, 0.0, 1.0)) * sat(remap(h, 0.15, 0.3, 1.0, 0.0));
  float strato = sat(remap(h, 0.0, 0.12, 0.0, 1.0)) * sat(remap(h, 0.35, 0.6, 1.0, 0.0));
  float cumulus = sat(remap(h, 0.0, 0.08, 0.0, 1.0)) * sqrt(sat(remap(h, 0.5, 1.0, 1.0, 0.0)));
  return mix(mix(stratus, strato, sat(2.0 * kind)), cumulus, sat(2.0 * kind - 1.0));
}

float density(vec3 p, bool cheap) {
  float h = height_frac(p);
  if (!(h > 0.0 && h < 1.0)) return 0.0;
  vec3 q = p + vec3(cp.wind.x, 0.0, cp.wind.y);
  vec2 w = weather(q.xz);
  float cover = cp.wind.z;
  float region = base_at(vec3(q.xz / (WEATHER_TILE * 3.1) + 0.21, 0.57)).g;
  float wn = sat((w.x - 0.3) / 0.36 + (region - 0.48) * 0.9);
  float cov = sat(remap(wn, 1.0 - 1.2 * cover, 1.0 - 1.2 * cover + 0.45, 0.0, 1.0));
  if (cov <= 0.0) return 0.0;
  float kind = sat(0.6 * w.y + 0.25 + 0.35 * cover);
  vec3 lean = q + vec3(1.0, 0.0, 0.6) * h * 400.0;
  float bigness = smoothstep(0.42, 0.72, base_at(vec3(q.xz / (WEATHER_TILE * 1.7) + 0.63, 0.12)).b);
  vec3 rot = vec3(0.825 * lean.x - 0.565 * lean.z, 0.7 * lean.y, 0.565 * lean.x + 0.825 * lean.z);
  vec3 grow = vec3(0.0, cp.tune.z * 4.0 * cp.layers.z, 0.0);
  vec4 small = base_at((lean + grow) / BASE_TILE);
  vec4 large = base_at((rot + 0.7 * grow) / (1.7 * BASE_TILE) + 0.37);
  vec4 b = mix(small, large, bigness);
  float low = 0.625 * b.g + 0.25 * b.b + 0.125 * b.a;
  float c = sat(remap(b.r, low - 1.0, 1.0, 0.0, 1.0) * mix(1.0, 1.3, bigness));
  c *= profile(h / mix(0.45, 1.0, bigness), max(kind, 0.55 + 0.45 * bigness));
  float under = mix(0.04 + 0.2 * (1.0 - b.g), 0.015, bigness);
  c *= smoothstep(0.4 * under, under + 0.12, h);
  float hr = sat(h / mix(0.45, 1.0, bigness));
  float taper = 1.0 - 0.6 * (1.0 - 0.45 * bigness) * smoothstep(0.1, 1.0, hr) * (1.0 - smoothstep(0.5, 0.9, cover));
  float cov_h = cov * taper;
  c = sat(remap(c, 1.0 - cov_h * mix(0.75, 1.0, cover), 1.0, 0.0, 1.0)) * mix(0.6, 1.0, cov_h);
  float deck = smoothstep(0.5, 0.9, cover);
  if (cheap || c <= 0.0) return sat(c * mix(cp.shape.y, 1.2, deck)) * cp.look.x;
  float wisp = cp.shape.z;
  vec2 curl = textureLod(curl_noise, q.xz / CURL_TILE, 0.0).xy * 2.0 - 1.0;
  vec3 qd = q + vec3(curl.x, 0.0, curl.y) * (1.0 - 0.6 * h) * (120.0 + 380.0 * wisp) + 2.5 * grow;
  vec3 dn = textureLod(detail_noise, qd / DETAIL_TILE, 0.0).rgb;
  float dfbm = 0.625 * dn.r + 0.25 * dn.g + 0.125 * dn.b * cp.shape.x;
  float modifier = mix(dfbm, 1.0 - dfbm, sat(6.0 * h));
  c = sat(remap(c, modifier * 0.4 * mix(0.5, 1.0, cp.shape.x) * (1.0 - 0.8 * deck), 1.0, 0.0, 1.0));
  float fringe = 1.0 - smoothstep(0.0, 0.5 / max(cp.shape.y, 1.0), c);
  float strands = smoothstep(0.42, 0.62, modifier);
  c = sat(c - fringe * strands * wisp * 0.3 / max(cp.shape.y, 1.0) * (1.0 - 0.8 * deck));
  return sat(c * mix(cp.shape.y, 1.2, deck)) * cp.look.x;
}

vec2 sphere(float cam_h, vec3 d, float r) {
  vec3 o = vec3(0.0, EARTH + cam_h, 0.0);
  float b = dot(o, d);
  float c = dot(o, o) - r * r;
  float disc = b * b - c;
  if (disc < 0.0) return vec2(-1.0);
  float s = sqrt(disc);
  return vec2(-b - s, -b + s);
}

// (t0, t1) along d inside the layer; empty when t1 <= t0.
vec2 layer(float cam_h, vec3 d) {
  vec2 ib = sphere(cam_h, d, EARTH + CLOUD_BASE);
  vec2 it = sphere(cam_h, d, EARTH + top_height());
  vec2 ground = sphere(cam_h, d, EARTH);
  float t0, t1;
  if (cam_h < CLOUD_BASE) {
    if (ground.x > 0.0) return vec2(0.0);
    t0 = ib.y;
    t1 = it.y;
  } else if (cam_h < top_height()) {
    t0 = 0.0;
    t1 = ib.x > 0.0 ? ib.x : it.y;
  } else {
    if (it.x < 0.0) return vec2(0.0);
    t0 = it.x;
    t1 = ib.x > 0.0 ? ib.x : it.y;
  }
  t0 = max(t0, 0.0);
  t1 = min(t1, t0 + MAX_SPAN);
  if (t0 > MAX_START) return vec2(0.0);
  return vec2(t0, t1);
}

float jitter(vec2 px, float frame) {
  float ign = fract(52.9829189 * fract(dot(px, vec2(0.06711056, 0.00583715))));
  return fract(ign + floor(mod(frame, 1024.0) / 4.0) * 0.6180339887);
}

vec3 background_at(vec3 d) { return textureLod(background, d, 0.0).rgb; }

vec4 march(vec3 d, float j, int steps) {
  vec3 cam = cp.camera.xyz;
  float cam_h = max(cam.y, 0.0);
  vec2 span = layer(cam_h, d);
  if (span.y <= span.x) return vec4(0.0, 0.0, 0.0, 1.0);
  vec3 colour = vec3(0.0);
  float trans = 1.0;
  vec3 key = normalize(cp.key_dir.xyz);
  float cs = dot(d, key);
  float phase = mix(mix(hg(cs, 0.8), hg(cs, -0.3), 0.3), 1.0 / (4.0 * PI), 0.25) + 0.15 * hg(cs, 0.9);
  float darkness = cp.key_color.w;
  float storm = cp.horizon.w;
  vec3 key_light = cp.key_color.rgb * mix(7.0, 3.0, darkness) * (1.0 - 0.35 * storm) * cp.grade.w;
  vec3 bolt = normalize(cp.flash.xyz);
  vec3 bolt_at = vec3(cam.x, max(cam.y, 0.0), cam.z) + bolt * (CLOUD_BASE + 300.0) / max(bolt.y, 0.12);
  vec3 zenith = background_at(vec3(0.0, 1.0, 0.0));
  float zl = lum(zenith);
  vec3 around = 0.25 * (background_at(vec3(1.0, 0.15, 0.0)) + background_at(vec3(-1.0, 0.15, 0.0)) +
                        background_at(vec3(0.0, 0.15, 1.0)) + background_at(vec3(0.0, 0.15, -1.0)));
  float sun_up = smoothstep(-0.1, 0.04, key.y) * (1.0 - 0.7 * darkness) * mix(1.0, 0.3, cp.key_dir.w);
  vec3 key_lit = key_light * max(clamp(zl / 0.35, 0.12, 1.0), sun_up);
  float dt = (span.y - span.x) / float(steps);
  vec3 origin = vec3(cam.x, cam_h, cam.z);
  float t_sum = 0.0, weight = 0.0;
  vec3 side_a = normalize(cross(key, vec3(0.0, 1.0, 0.0001)));
  vec3 side_b = cross(key, side_a);
  for (int i = 0; i < steps; ++i) {
    if (trans < 0.01) break;
    float t = span.x + (float(i) + j) * dt;
    vec3 p = origin + d * t;
    if (density(p, true) <= 0.0) continue;
    float dens = density(p, false);
    if (dens <= 0.0) continue;
    float h = sat(height_frac(p));
    float lj = fract(7.13 * j + 0.7548777 * float(i));
    float ang = fract(3.7 * j + 0.5698 * float(i)) * 6.2831853;
    vec3 wobble = (side_a * cos(ang) + side_b * sin(ang)) * 0.12;
    float od = 0.0, lstep = 35.0, lt = 0.0;
    for (int k = 0; k < LIGHT_STEPS; ++k) {
      lt += lstep * (0.5 + 0.5 * lj);
      od += density(p + (key + wobble) * lt, k > 0) * lstep;
      lt += lstep * (0.5 - 0.5 * lj);
      lstep *= 1.8;
    }
    od *= SIGMA * 0.3 * cp.shape.w;
    float powder = mix(1.0 - exp(-2.0 * od - 0.5 * dens), 1.0, 0.5 + 0.5 * cs);
    float energy = 0.0, a = 1.0, bb = 1.0, cc = 1.0;
    for (int o = 0; o < 3; ++o) {
      energy += a * exp(-od * bb) * mix(1.0 / (4.0 * PI), phase, cc);
      a *= 0.45;
      bb *= 0.4;
      cc *= 0.5;
    }
    vec3 night_glow = vec3(0.42, 0.46, 0.55) * 0.55 * 0.16 * cp.key_dir.w * mix(0.5, 1.0, h);
    vec3 ambient = cp.grade.rgb * cp.tune.x *
                       mix((0.06 * around + 0.3 * zenith) * 0.55, 0.6 * zenith + 0.15 * around, h * h * (3.0 - 2.0 * h)) *
                       (1.0 - 0.55 * darkness) * (1.0 - 0.45 * storm * (1.0 - h)) +
                   night_glow;
    vec3 lightning = vec3(0.8, 0.85, 1.0) * cp.flash.w * 9.0 * exp(-distance(p, bolt_at) / 1600.0) * max(zl, 0.05);
    vec3 key_term = 2.5 * key_lit * energy * powder;
    vec3 light = key_term + ambient + lightning;
    if (cp.tune.y > 0.5 && cp.tune.y < 1.5) light = key_term;
    else if (cp.tune.y > 1.5) light = ambient;
    float step_t = exp(-SIGMA * dens * dt);
    colour += trans * light * (1.0 - step_t);
    t_sum += t * trans * (1.0 - step_t);
    weight += trans * (1.0 - step_t);
    trans *= step_t;
  }
  if (d.y > 0.01) {
    vec3 lum_k = 0.12 * key_lit;
    for (int s = 0; s < 2; ++s) {
      bool alto = s == 0;
      float amount = alto ? cp.layers.y : cp.layers.x;
      if (amount <= 0.0) continue;
      float altitude = alto ? 5200.0 : 9000.0;
      float factor = alto ? 1.2 : 1.6;
      float tl = (altitude - cam_h) / d.y;
      vec2 at = vec2(cam.x, cam.z) + d.xz * tl + cp.wind.xy * factor;
      float a;
      if (alto) {
        float w = base_at(vec3(at / 40000.0, 0.81)).g;
        float puff = textureLod(detail_noise, vec3(at / 2600.0, cp.tune.z * 0.0004 * cp.layers.z), 0.0).r;
        a = 0.7 * smoothstep(0.3, 0.42, 0.7 * puff + 0.4 * w - 0.35 * (1.0 - amount));
      } else {
        vec2 cu = textureLod(curl_noise, at / 30000.0, 0.0).xy * 2.0 - 1.0;
        vec2 sp = at + 700.0 * cu;
        float streak = base_at(vec3(sp.x / 60000.0, 0.43, sp.y / 6000.0)).g;
        float patchy = base_at(vec3(at / 90000.0, 0.66)).b;
        a = 0.3 * smoothstep(0.42, 0.6, 0.7 * streak + 0.45 * patchy - 0.35 * (1.0 - amount));
      }
      a *= smoothstep(0.01, 0.12, d.y);
      if (a > 0.0) {
        vec3 lit = lum_k * mix(1.0 / (4.0 * PI), phase, 0.6) * 4.0 + zenith * 0.55 * cp.tune.x * cp.grade.rgb;
        colour += trans * lit * a;
        trans *= 1.0 - a;
      }
    }
  }
  if (weight > 0.0) {
    float dist = t_sum / weight;
    float haze = 1.0 - exp(-dist / 45000.0);
    colour = mix(colour, around * (1.0 - trans), 0.85 * haze);
  }
  if (cam_h < CLOUD_BASE) {
    float fade = smoothstep(0.0, 0.035, d.y);
    colour *= fade;
    trans = mix(1.0, trans, fade);
  }
  return vec4(colour, trans);
}

void main() {
  vec2 px = floor(gl_FragCoord.xy) + 0.5;
  uvec2 pixel = uvec2(gl_FragCoord.xy);
  vec2 uv = px / cp.size.xy;
  vec2 ndc = vec2(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y);
  // Depth runs 0 (near) to 1 (far) here: two points on the pixel's ray.
  vec4 near = cp.world_from_clip * vec4(ndc, 0.0, 1.0);
  vec4 far = cp.world_from_clip * vec4(ndc, 0.5, 1.0);
  vec3 d = normalize(far.xyz / far.w - near.xyz / near.w);
  bool has_old = false;
  vec4 old = vec4(0.0);
  if (cp.size.z > 0.5) {
    vec4 prev = cp.prev_clip_from_world * vec4(d, 0.0);
    if (prev.w > 1e-5) {
      vec2 puv = vec2(0.5 * prev.x / prev.w + 0.5, 0.5 - 0.5 * prev.y / prev.w);
      if (puv.x > 0.0 && puv.x < 1.0 && puv.y > 0.0 && puv.y < 1.0) {
        old = textureLod(history, puv, 0.0);
        has_old = true;
      }
    }
  }
  uint turn = (pixel.x % 2u) + 2u * (pixel.y % 2u);
  if (has_old && turn != uint(cp.camera.w) % 4u) {
    out_color = old;
    return;
  }
  vec4 c = march(d, jitter(px, cp.camera.w), int(cp.look.w));
  out_color = has_old ? mix(old, c, 0.15) : c;
}
)glsl";

// The depth constant still lies below 1 once rounded to a 32-bit float, so it does not collapse
// onto the far plane. The v coordinate is flipped: a corner at y = 1 gets v = 0 and one at y = -1
// gets v = 1. That matches the march, which maps uv.y = 0 to the top of clip space, so the image
// appears upright.
constexpr const char* kLayerVert = R"glsl(// Cloud layer vertex stage: the quad goes straight to clip space and covers
// the screen at the far plane, whatever the camera and the entity's transform.
#version 460
layout(location = 0) in vec3 a_position;
layout(location = 0) out vec2 v_layer_uv;
void main() {
  // Depth 1 is far here: just in front of it, so only pixels nothing was drawn on pass.
  gl_Position = vec4(a_position.x, a_position.y, 0.9999999, 1.0);
  v_layer_uv = vec2(0.5 * a_position.x + 0.5, 0.5 - 0.5 * a_position.y);
}
)glsl";

// The four taps sit half a texel off in each diagonal. With linear filtering, a pixel on a texel's
// centre weights that texel 1/4, its four sides 1/8 each and its corners 1/16 each. Brightness
// factors scale only the rgb, since the fourth channel is a transmittance. It is turned into a
// coverage for the blend: transmittance 0.25 gives alpha 0.75, which leaves a quarter of the sky.
// The rgb must not be multiplied by alpha again, as march already weighted it.
constexpr const char* kLayer = R"glsl(// Cloud layer over the sky: the reduced-resolution clouds image stretched over
// the view, softened by a small tent, blended as premultiplied light (the
// clouds' light added, the sky behind dimmed by their transmittance).
#version 460
#include "embedded://eng/render/view.glsl"
layout(set = 1, binding = 0, std140) uniform CloudLayer {
  vec4 look;  // x the sky box's brightness
} layer;
layout(set = 1, binding = 1) uniform sampler2D clouds;
layout(location = 0) in vec2 v_layer_uv;
layout(location = 0) out vec4 out_color;
void main() {
  vec2 px = 0.5 / vec2(textureSize(clouds, 0));
  vec2 uv = v_layer_uv;
  vec4 c = 0.25 * (textureLod(clouds, uv + vec2(px.x, px.y), 0.0) + textureLod(clouds, uv + vec2(-px.x, px.y), 0.0) +
                   textureLod(clouds, uv + vec2(px.x, -px.y), 0.0) + textureLod(clouds, uv + vec2(-px.x, -px.y), 0.0));
  out_color = vec4(c.rgb * layer.look.x * view.misc.x, 1.0 - clamp(c.a, 0.0, 1.0));
}
)glsl";

// The march's constants and functions, shared by every stage.
std::string march_functions() {
  // The copy gives the literal find and substr. Only the two compute sources call this, each while
  // filling its own static, so the cutting happens at most twice in a run.
  const std::string s = kMarch;
  // This marker is the first constant after the bindings, so the cut leaves out the version line,
  // the set 1 bindings and out_color, which a compute stage declares differently or cannot have.
  // Keep it the first constant and spelt the same: anything shared that is placed above it would
  // be lost to the compute stages, and if the text were not found, substr would throw
  // std::out_of_range.
  const std::size_t from = s.find("const float PI");
  // The cut ends before main because that main reads gl_FragCoord and writes out_color, which
  // belong to a fragment stage. A new helper therefore has to stand above main to reach the
  // compute stages. The functions use cp, base_noise, detail_noise, curl_noise and background by
  // name, so whatever precedes them in a compute source must declare all five.
  return s.substr(from, s.find("void main() {") - from);
}

// The compute stages' opening: what they reproduce, then the bindings of set
// 0 up to the image they write.
constexpr const char* kComputeHead =
    R"glsl(// Volumetric clouds over a round earth, as a compute stage: per pixel of the
// clouds image a ray from the camera is marched through a layer 1.5 to 6.5 km
// up in tiling Perlin-Worley noise, eroded by curl-swirled cellular detail,
// shaped by a coverage map and height profiles by cloud type, lit by a short
// march toward the key light (Beer-Lambert, powder, two-lobed
// Henyey-Greenstein, three multiple-scattering octaves), by the sky around
// and by lightning; two thin sheets lie above and far clouds fade into the
// horizon's haze.
#version 460
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0, std140) uniform CloudParams {
  mat4 world_from_clip;
  mat4 prev_clip_from_world;
  vec4 camera;
  vec4 key_dir;
  vec4 key_color;
  vec4 wind;
  vec4 look;
  vec4 horizon;
  vec4 size;
  vec4 grade;
  vec4 flash;
  vec4 shape;
  vec4 tune;
  vec4 layers;
} cp;
layout(set = 0, binding = 1) uniform sampler3D base_noise;
layout(set = 0, binding = 2) uniform sampler3D detail_noise;
layout(set = 0, binding = 3) uniform sampler2D curl_noise;
)glsl";

// Groups are 8 x 8, so covering 540 rows takes 68 groups, or 544 rows, and the bounds test drops
// the extra four. A pixel's turn is its place in a 2 x 2 block: pixel (1, 0) has turn 1 and
// marches on frames 1, 5, 9. jitter divides the frame by 4 to match, so its offset moves on once
// per round of turns. Old directions are projected with w 0, which ignores camera movement and
// treats the clouds as infinitely far. Without a usable old value the pixel marches whatever its
// turn and takes the result whole instead of blending in 15 percent.
constexpr const char* kScreenMain = R"glsl(
// The screen march, one thread a pixel: jittered each frame; three pixels
// out of four reuse last frame's result, reprojected. Stores rgb the light
// (premultiplied), a the transmittance.
void main() {
  uvec2 pixel = gl_GlobalInvocationID.xy;
  if (pixel.x >= uint(cp.size.x) || pixel.y >= uint(cp.size.y)) return;
  vec2 px = vec2(pixel) + 0.5;
  vec2 uv = px / cp.size.xy;
  vec2 ndc = vec2(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y);
  // Depth runs 0 (near) to 1 (far) here: two points on the pixel's ray.
  vec4 near = cp.world_from_clip * vec4(ndc, 0.0, 1.0);
  vec4 far = cp.world_from_clip * vec4(ndc, 0.5, 1.0);
  vec3 d = normalize(far.xyz / far.w - near.xyz / near.w);
  bool has_old = false;
  vec4 old = vec4(0.0);
  if (cp.size.z > 0.5) {
    vec4 prev = cp.prev_clip_from_world * vec4(d, 0.0);
    if (prev.w > 1e-5) {
      vec2 puv = vec2(0.5 * prev.x / prev.w + 0.5, 0.5 - 0.5 * prev.y / prev.w);
      if (puv.x > 0.0 && puv.x < 1.0 && puv.y > 0.0 && puv.y < 1.0) {
        old = textureLod(history, puv, 0.0);
        has_old = true;
      }
    }
  }
  uint turn = (pixel.x % 2u) + 2u * (pixel.y % 2u);
  vec4 value;
  if (has_old && turn != uint(cp.camera.w) % 4u) {
    value = old;
  } else {
    vec4 c = march(d, jitter(px, cp.camera.w), int(cp.look.w));
    value = has_old ? mix(old, c, 0.15) : c;
  }
  imageStore(clouds_out, ivec3(pixel, 0), value);
}
)glsl";

// Cube face direction of uv on a face, the sky box's face convention.
constexpr const char* kCubeDir = R"glsl(
vec3 cube_dir(vec2 uv, uint face) {
  vec2 c = 2.0 * uv - 1.0;
  vec3 v;
  if (face == 0u) v = vec3(1.0, -c.y, -c.x);
  else if (face == 1u) v = vec3(-1.0, -c.y, c.x);
  else if (face == 2u) v = vec3(c.x, 1.0, c.y);
  else if (face == 3u) v = vec3(c.x, -1.0, -c.y);
  else if (face == 4u) v = vec3(c.x, -c.y, 1.0);
  else v = vec3(-c.x, -c.y, -1.0);
  return normalize(v);
}
)glsl";

constexpr const char* kCubeMain = R"glsl(
// One face of the cube (face in size.w): the clouds over the sky behind.
void main() {
  uvec2 pixel = gl_GlobalInvocationID.xy;
  if (pixel.x >= uint(cp.size.x) || pixel.y >= uint(cp.size.y)) return;
  vec2 px = vec2(pixel) + 0.5;
  uint face = uint(cp.size.w + 0.5);
  vec3 d = cube_dir(px / cp.size.xy, face);
  vec4 c = march(d, jitter(px + 37.0 * float(face), 0.0), int(cp.look.w));
  imageStore(cube_out, ivec3(pixel, int(face)), vec4(c.rgb + c.a * background_at(d), 1.0));
}
)glsl";

}  // namespace

// Joins the pieces in the order GLSL needs, names before their use: the opening with its version
// line and block, the screen's own bindings, the shared functions, then main. background has to be
// declared ahead of the functions because background_at samples it; history is read only in main.
const char* clouds_compute_shader_source() {
  // The static is filled on the first call, and the language guarantees that this happens once
  // even when threads call together. The opening takes bindings 0 to 3 of set 0 and this piece
  // goes on with 4 to 6, so a binding added to the opening shifts these numbers and those of the
  // cube source.
  static const std::string source = std::string(kComputeHead) +
                                    R"glsl(layout(set = 0, binding = 4) uniform sampler2D history;
layout(set = 0, binding = 5) uniform samplerCube background;
layout(set = 0, binding = 6, rgba16f) uniform writeonly image2DArray clouds_out;

)glsl" + march_functions() + kScreenMain;
  // The pointer stays valid until the program's statics are destroyed, because the string is const
  // and never reallocates. The caller does not own it.
  return source.c_str();
}

// Shares the opening and the march functions with the screen source, so a change to the cloud
// model reaches both. Only the bindings after 3 and the main differ.
const char* clouds_cube_compute_shader_source() {
  // The cube has no history, so background sits at binding 4 and the output image at 5, where the
  // screen source has 5 and 6. A binding layout made for one source therefore does not fit the
  // other. kCubeDir comes before kCubeMain because main calls cube_dir.
  static const std::string source = std::string(kComputeHead) +
                                    R"glsl(layout(set = 0, binding = 4) uniform samplerCube background;
layout(set = 0, binding = 5, rgba16f) uniform writeonly image2DArray cube_out;

)glsl" + march_functions() + kCubeDir +
                                    kCubeMain;
  // Later calls return this same pointer without building the text again.
  return source.c_str();
}

// The literal is already a complete fragment shader, so nothing is assembled. Its bindings are in
// set 1, while the compute sources use set 0.
const char* clouds_shader_source() { return kMarch; }

// Fragment counterpart of the cube compute source. It keeps everything in kMarch above main,
// including the set 1 bindings and out_color, whereas march_functions drops those. Direction,
// jitter offset and mix with the background repeat kCubeMain's expressions, so a change to one
// main belongs in the other too if the two are to stay comparable.
const char* clouds_cube_shader_source() {
  // The march's functions, then a main for one cube face (face in size.w).
  static const std::string source = [] {
    // A private copy, since the literal itself cannot be cut or extended.
    std::string s = kMarch;
    // Drops the screen main so that the one appended below is the only main in the program. The
    // search takes the first match, so that exact text must not turn up earlier, not even in a
    // shader comment; if it were missing, resize would throw std::length_error.
    s.resize(s.find("void main() {"));
    // cube_dir must be declared before the main that calls it.
    s += kCubeDir;
    // floor(gl_FragCoord.xy) + 0.5 gives the same pixel centre as the compute stage's vec2(pixel)
    // + 0.5. No bounds test is needed, as a fragment stage runs only for pixels of its target.
    s += R"glsl(
void main() {
  vec2 px = floor(gl_FragCoord.xy) + 0.5;
  uint face = uint(cp.size.w + 0.5);
  vec3 d = cube_dir(px / cp.size.xy, face);
  vec4 c = march(d, jitter(px + 37.0 * float(face), 0.0), int(cp.look.w));
  out_color = vec4(c.rgb + c.a * background_at(d), 1.0);
}
)glsl";
    // The lambda runs once, for the static's initialisation, so the cutting and joining are not
    // repeated on later calls.
    return s;
  }();
  return source.c_str();
}
// It has no outputs besides the position, and neither march fragment source declares an input, so
// it can precede either of them.
const char* march_vertex_shader_source() { return kMarchVert; }
// Writes v_layer_uv at location 0, which the layer's fragment stage reads at the same location, so
// the two must be changed together.
const char* layer_vertex_shader_source() { return kLayerVert; }
// The text still holds an #include line, which supplies view.misc.x, so it has to pass through a
// step that resolves includes before it can compile.
const char* layer_shader_source() { return kLayer; }

}  // namespace nimbra::clouds
