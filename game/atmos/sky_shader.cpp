// The sky shader: one texel of a cube face, written by the compute pass (an
// invocation a texel) or drawn by a face camera (a fragment a texel).
#include "game/atmos/sky.hpp"

#include <string>

namespace atmos::sky {

namespace {

// Passes the corner's xy straight through as clip space, so the quad fills the viewport and the
// viewport alone decides which rows are drawn. Depth 0.5 with w = 1 lies inside the clip range
// whether depth runs from 0 to 1 or from -1 to 1. Nothing is handed on to the fragment stage,
// which takes its texel from gl_FragCoord, so a varying added there needs an output here too. The
// text uses none of the SKY_ macros and is complete as it stands.
constexpr const char* kSkyVert = R"glsl(// Sky face vertex stage: a quad of corners (-1, -1) and (1, 1) covering the
// face camera's rows, whatever its transform.
#version 460
layout(location = 0) in vec3 a_position;
void main() {
  gl_Position = vec4(a_position.xy, 0.5, 1.0);
}
)glsl";

// Holds everything but main and the binding numbers, so it compiles only through with_bindings.
// sky_texel turns a texel into a direction, builds the sky behind the clouds and marches the cloud
// shell front to back. colour holds cloud light weighted by what each step absorbed, so the final
// blend multiplies only what lies behind by transmittance. The march takes 64 steps, 32 during a
// flash or when look.w is above 0.5, and stops below a transmittance of 0.01. Its jitter hashes
// texel and face but not time, so the same parameters give a redrawn texel the same value.
constexpr const char* kSkyFrag = R"glsl(// Dynamic sky: for one texel of a cube face the sky behind the clouds (the
// map's skybox blurred, or in the showcase a physical Rayleigh and Mie sky
// with stars), the map's fog at the horizon, a cloud layer 1.5 to 2.6 km up
// over a round earth raymarched through value-noise fbm and lit by the key
// light, the sun's glow and disc behind the clouds, the moon, distant storm
// banks and lightning. Values in the map skybox's units. Faces follow the
// renderer's cube lookup along world directions (a skybox drawing this cube
// is not turned), so the skybox shows the texel of each direction.
#version 460
layout(SKY_PARAMS) uniform SkyParams {
  vec3 sun_dir; float sun_size;
  vec3 sun_color; float coverage;
  vec3 horizon; float fog;
  vec2 wind; float darkness; uint face_base;
  uint row_base; uint face_size; uint pad0; uint pad1;
  vec3 moon_dir; float night;
  vec3 bolt_dir; float flash;
  vec3 key_dir; float physical;
  vec3 key_color; float cloud_extra;
  float time; float bolt_seed; float pad2; float pad3;
  vec4 look;
  vec4 night_look;
  vec4 grade;
  float clouds;
} P;
layout(SKY_MAP) uniform samplerCube map_sky;
layout(SKY_NOISE) uniform sampler3D noise_volume;

const float PI = 3.14159265;
const float EARTH = 6360000.0;
const float CLOUD_BASE = 1500.0;
const float CLOUD_TOP = 2600.0;
const int STEPS = 64;
const float ATMOSPHERE = 60000.0;
const float DAY_ZENITH = 0.55;
const float NIGHT_CLOUD = 0.15;
const float MOONLIGHT = 0.02;
const vec3 RAYLEIGH = vec3(5.8e-6, 13.5e-6, 33.1e-6);
const float MIE = 21e-6;
const float RAYLEIGH_HEIGHT = 8000.0;
const float MIE_HEIGHT = 1200.0;

float sat(float x) { return clamp(x, 0.0, 1.0); }
// Hermite step that also runs downhill when a > b.
float ss(float a, float b, float x) {
  float t = sat((x - a) / (b - a));
  return t * t * (3.0 - 2.0 * t);
}
float lum(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

vec3 cube_dir(vec2 texel, uint face, float size) {
  vec2 c = 2.0 * (texel + 0.5) / size - 1.0;
  vec3 v;
  if (face == 0u) v = vec3(1.0, -c.y, -c.x);
  else if (face == 1u) v = vec3(-1.0, -c.y, c.x);
  else if (face == 2u) v = vec3(c.x, 1.0, c.y);
  else if (face == 3u) v = vec3(c.x, -1.0, -c.y);
  else if (face == 4u) v = vec3(c.x, -c.y, 1.0);
  else v = vec3(-c.x, -c.y, -1.0);
  return normalize(v);
}

// The map's skybox toward the world direction d, blurred: its last few mips
// average a whole face and are avoided. The map's cube is stored with z up, so
// d is turned a quarter turn about x into its axes, as the cameras turn it.
vec3 skybox(vec3 d) {
  float lod = max(float(textureQueryLevels(map_sky)) - 5.5, 0.0);
  return textureLod(map_sky, vec3(d.x, -d.z, d.y), lod).rgb;
}

float hash3(uvec3 v) {
  v = v * 1664525u + 1013904223u;
  v.x += v.y * v.z; v.y += v.z * v.x; v.z += v.x * v.y;
  v ^= v >> 16u;
  v.x += v.y * v.z; v.y += v.z * v.x; v.z += v.x * v.y;
  return float(v.x) / 4294967296.0;
}
uvec3 cell_bits(vec3 c) { return uvec3(ivec3(c)); }

float noise(vec3 p) { return textureLod(noise_volume, p / 32.0, 0.0).r; }
float fbm(vec3 p, int octaves) {
  float sum = 0.0, amp = 0.5, total = 0.0;
  vec3 q = p;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * noise(q);
    total += amp;
    amp *= 0.5;
    q = q * 2.03 + vec3(17.1, 3.7, 9.3);
  }
  return sum / total;
}

// Distance along a direction of vertical component dy from the ground to a shell h metres up.
float shell(float h, float dy) {
  float k = h * (2.0 * EARTH + h);
  float b = EARTH * dy;
  return k / (b + sqrt(b * b + k));
}

float density(vec3 p, float h, float cover, bool detail) {
  vec3 q = p + vec3(P.wind.x, 0.0, P.wind.y);
  float weather = fbm(vec3(q.x, 0.0, q.z) / 7000.0, 3);
  float n = sat((fbm(q / 1600.0, 5) - 0.5) * 2.8 + 0.5);
  float shape = 1.0 - (2.0 * n - 1.0) * (2.0 * n - 1.0);
  float base = sat((weather * 0.55 + shape * 0.45 - 0.5) * 3.5 + 0.5);
  float lo = 1.0 - cover;
  float dens = ss(lo - 0.03, lo + mix(0.1, 0.45, ss(0.55, 0.85, cover)), base);
  dens = max(dens, 0.35 * ss(0.85, 0.95, cover) * (1.0 - h));
  dens *= ss(0.0, 0.12, h) * ss(1.0, mix(0.35, 0.8, dens), h);
  if (detail && dens > 0.0) {
    float wisps = fbm(q / 220.0, 3);
    float fine = fbm(q / 90.0, 2);
    float billow = mix(fine, 1.0 - fine, sat(2.5 * h));
    float erode = 0.3 * wisps + 0.42 * billow;
    dens = sat((dens - erode * (1.0 - 0.7 * dens)) / max(1.0 - 0.5 * erode, 0.2));
    dens = min(ss(0.0, 0.22, dens) * dens * 1.3, 1.0);
  }
  return dens;
}

float hg(float c, float g) {
  float m = 1.0 + g * g - 2.0 * g * c;
  return (1.0 - g * g) / (4.0 * PI * m * sqrt(m));
}

// Distance from a point at radius r, cosine mu to the vertical, out to the top of the air.
float to_top(float r, float mu) {
  float R = EARTH + ATMOSPHERE;
  float k = max((R - r) * (R + r), 0.0);
  float b = r * mu;
  return k / max(b + sqrt(b * b + k), 1e-3);
}

vec3 scatter(vec3 dir, vec3 l) {
  vec3 d = normalize(vec3(dir.x, max(dir.y, 0.0), dir.z) + vec3(0.0, 1e-6, 0.0));
  float len = shell(ATMOSPHERE, d.y);
  float dt = len / 12.0;
  float view_r = 0.0, view_m = 0.0;
  vec3 sum_r = vec3(0.0), sum_m = vec3(0.0);
  for (int i = 0; i < 12; ++i) {
    vec3 pos = vec3(0.0, EARTH, 0.0) + d * ((float(i) + 0.5) * dt);
    float r = length(pos);
    float height = max(r - EARTH, 0.0);
    float dr = exp(-height / RAYLEIGH_HEIGHT) * dt;
    float dm = exp(-height / MIE_HEIGHT) * dt;
    view_r += dr;
    view_m += dm;
    vec3 up = pos / r;
    float cl = dot(up, l);
    if (cl < -0.1) continue;
    float ll = to_top(r, cl) / 4.0;
    float light_r = 0.0, light_m = 0.0;
    for (int j = 0; j < 4; ++j) {
      float hj = max(length(pos + l * ((float(j) + 0.5) * ll)) - EARTH, 0.0);
      light_r += exp(-hj / RAYLEIGH_HEIGHT) * ll;
      light_m += exp(-hj / MIE_HEIGHT) * ll;
    }
    vec3 tau = RAYLEIGH * (view_r + light_r) + MIE * 1.1 * (view_m + light_m);
    vec3 atten = exp(-tau) * ss(-0.1, 0.02, cl);
    sum_r += atten * dr;
    sum_m += atten * dm;
  }
  float mu = dot(d, l);
  float pr = 3.0 / (16.0 * PI) * (1.0 + mu * mu);
  float g = 0.76;
  float pm = 3.0 / (8.0 * PI) * ((1.0 - g * g) * (1.0 + mu * mu)) / ((2.0 + g * g) * pow(1.0 + g * g - 2.0 * g * mu, 1.5));
  return sum_r * RAYLEIGH * pr + sum_m * MIE * pm;
}

vec3 night_sky(vec3 d) { return P.horizon * mix(1.0, 0.33, pow(sat(d.y), 0.6)); }

vec3 stars(vec3 d) {
  vec3 q = 300.0 * d;
  vec3 cell = floor(q);
  uvec3 c = cell_bits(cell);
  float r = hash3(c);
  if (r < 0.985) return vec3(0.0);
  vec3 centre = cell + 0.5 + (vec3(hash3(c + 7u), hash3(c + 13u), hash3(c + 29u)) - 0.5) * 0.6;
  vec3 off = q - centre;
  float fall = exp(-18.0 * dot(off, off));
  float twinkle = 0.75 + 0.25 * sin(P.time * (2.0 + 4.0 * hash3(c + 3u)) + 50.0 * r);
  vec3 tint = mix(vec3(0.75, 0.85, 1.0), vec3(1.0, 0.9, 0.75), hash3(c + 5u));
  return tint * fall * twinkle * (r - 0.985) * 120.0;
}

float bolt(vec3 d) {
  vec3 b = normalize(P.bolt_dir);
  float da = atan(d.x, d.z) - atan(b.x, b.z);
  da = mod(da + PI, 2.0 * PI) - PI;
  float top = max(b.y, 0.12);
  if (d.y > top || d.y < -0.02 || abs(da) > 0.2) return 0.0;
  float e = (top - d.y) / top;
  float x = 0.0, amp = 0.03, freq = 6.0;
  for (int o = 0; o < 4; ++o) {
    float s = e * freq + 17.0 * P.bolt_seed + 3.1 * float(o);
    x += (fract(sin(floor(s) * 12.9898 + P.bolt_seed) * 43758.5453) - 0.5) * amp * mix(1.0, fract(s), 0.5);
    amp *= 0.55;
    freq *= 2.3;
  }
  float off = abs(da * max(cos(d.y), 0.2) - x);
  return exp(-off / 0.0016) + 0.15 * exp(-off / 0.012);
}

vec3 storm_banks(vec3 d, vec3 behind, float storm) {
  vec3 o = behind;
  float az = atan(d.x, d.z);
  float e = asin(clamp(d.y, -1.0, 1.0));
  for (int k = 0; k < 3; ++k) {
    float fk = float(k);
    float radius = 2.0 + 0.8 * fk;
    float drift = P.time * 0.003 * (1.0 + 0.5 * fk);
    vec3 p = vec3(cos(az + drift) * radius, 7.3 * fk, sin(az + drift) * radius);
    float cell = sat((fbm(p, 3) - 0.45) * 5.0);
    float base = (0.012 + 0.006 * fk) * storm;
    float top = base + (0.045 + 0.02 * fk) * cell * storm;
    float soft = 0.012 + 0.006 * fk;
    float alpha = ss(base - 0.6 * soft, base + 0.4 * soft, e) * (1.0 - ss(top - soft, top + soft, e)) * ss(0.0, 0.25, cell);
    if (alpha > 0.0) {
      float v = sat((e - base) / max(top - base, 0.0001));
      vec3 colour = P.horizon * mix(0.3, 0.7, v) + 0.45 * P.horizon * ss(0.6, 1.0, v);
      colour = mix(colour, P.horizon, 0.15 + 0.2 * fk);
      o = mix(o, colour, alpha);
    }
    if (e < base && cell > 0.2) {
      float slant = az + 0.6 * (base - e);
      float streak = fbm(vec3(40.0 * cos(slant), 5.1 * fk + 0.05 * P.time, 40.0 * sin(slant)), 2);
      float shaft = ss(0.45, 0.75, streak) * ss(0.2, 0.6, cell) * ss(-0.01, base, e);
      o = mix(o, 0.55 * P.horizon, sat(0.5 * shaft * storm * P.look.z));
    }
  }
  return o;
}

vec4 sky_texel(vec2 texel, uint face, float size) {
  vec3 d = cube_dir(texel, face, size);
  vec3 sun = normalize(P.sun_dir);
  vec3 key = normalize(P.key_dir);
  float cs = dot(d, sun);
  float ck = dot(d, key);
  bool showcase = P.physical > 0.5;
  float storm = sat(P.cloud_extra / 3400.0);
  float night = P.night;

  // The sky behind the clouds.
  vec3 base = skybox(d);
  vec3 zenith = skybox(vec3(0.0, 1.0, 0.0));
  float zl = showcase ? DAY_ZENITH : lum(zenith);
  if (showcase) {
    vec3 reference = scatter(vec3(0.0, 1.0, 0.0), normalize(vec3(0.3, 0.75, 0.2)));
    float scale = DAY_ZENITH / max(lum(reference), 0.000001);
    vec3 dir = vec3(d.x, max(d.y, 0.0), d.z);
    float moonlight = MOONLIGHT * (1.0 - storm);
    base = scale * (scatter(dir, sun) + moonlight * scatter(dir, normalize(P.moon_dir)) * vec3(0.7, 0.8, 1.0));
    base *= mix(1.0, 0.35, storm);
    base += stars(d) * night * ss(0.0, 0.1, d.y) * zl;
    base = max(base, night_sky(d) * night);
  } else if (P.night_look.x > 0.0 || P.night_look.y > 0.0 || P.night_look.z > 0.0) {
    float up = sat(d.y);
    float high = ss(0.05, 0.6, up);
    base *= mix(1.0, 1.0 - P.night_look.y, high);
    base = mix(base, lum(base) * vec3(0.4, 0.62, 1.6), P.night_look.y * mix(0.4, 0.9, high));
    base += stars(d) * P.night_look.x * ss(0.05, 0.25, d.y) * max(zl, 0.03) * 3.0;
  }
  if (P.fog > 0.5) {
    base = mix(base, P.horizon, 0.8 * exp(-max(d.y, 0.0) / 0.05));
    if (d.y < 0.0) base = P.horizon;
  }
  if (!showcase && P.night_look.z > 0.0)
    base += vec3(1.0, 0.55, 0.25) * max(lum(P.horizon), 0.004) * 1.6 * P.night_look.z * exp(-abs(d.y) / 0.08);

  float csp = max(cs, 0.0);
  vec3 glow = P.sun_color * (0.04 * pow(csp, 6.0) + 0.25 * pow(csp, 120.0)) * (1.0 - night);

  // The cover: as given, or from the skybox's saturation overhead.
  float cover = P.coverage;
  if (cover < 0.0) {
    float hi = max(max(zenith.r, zenith.g), zenith.b);
    float lo = min(min(zenith.r, zenith.g), zenith.b);
    float saturation = (hi - lo) / max(hi, 0.001);
    cover = mix(0.65, 0.35, ss(0.1, 0.45, saturation));
  }

  vec3 colour = vec3(0.0);
  float transmittance = 1.0;
  if (d.y > 0.0 && cover > 0.0 && P.clouds > 0.5) {
    float top_height = CLOUD_TOP + P.cloud_extra;
    float t0 = shell(CLOUD_BASE, d.y);
    float t1 = shell(top_height, d.y);
    int steps = (P.flash > 0.0 || P.look.w > 0.5) ? STEPS / 2 : STEPS;
    float dt = (t1 - t0) / float(steps);
    float jitter = hash3(uvec3(uint(texel.x), uint(texel.y), face));
    float sigma = mix(0.012, 0.03, cover);
    vec3 key_light = P.key_color * mix(6.0, 2.5, P.darkness) * (1.0 - 0.6 * storm * night) *
                     clamp(zl / 0.35, 0.12, 1.0);
    vec3 average = (zenith + skybox(vec3(1.0, 0.25, 0.0)) + skybox(vec3(-1.0, 0.25, 0.0)) +
                    skybox(vec3(0.0, 0.25, 1.0)) + skybox(vec3(0.0, 0.25, -1.0))) * 0.2;
    vec3 tint = mix(average, zenith, 0.8);
    vec3 hue = showcase ? vec3(1.0) : mix(vec3(1.0), tint / max(lum(tint), 0.001), 0.85);
    float phase = mix(hg(ck, 0.45), hg(ck, -0.2), 0.3);
    vec3 bd = normalize(P.bolt_dir);
    float bolt_el = max(bd.y, 0.12);
    vec3 anchor = normalize(vec3(bd.x, bolt_el, bd.z)) * shell(CLOUD_BASE + 300.0, bolt_el);
    float dist_sum = 0.0, weight = 0.0;
    for (int i = 0; i < steps; ++i) {
      if (transmittance < 0.01) break;
      float t = t0 + (float(i) + jitter) * dt;
      vec3 p = d * t;
      float h = sat((length(vec2(length(p.xz), p.y + EARTH)) - EARTH - CLOUD_BASE) / (top_height - CLOUD_BASE));
      float dens = density(p, h, cover, true);
      if (dens <= 0.0) continue;
      float s = sigma * dens;
      float depth = 0.0;
      for (int j = 1; j <= 4; ++j) {
        vec3 lp = p + key * 140.0 * float(j);
        float lh = sat((length(vec2(length(lp.xz), lp.y + EARTH)) - EARTH - CLOUD_BASE) / (top_height - CLOUD_BASE));
        depth += density(lp, lh, cover, false) * 140.0;
      }
      float od = depth * sigma * (1.0 + P.darkness);
      float powder = 1.0 - exp(-2.0 * od - 0.2);
      float lit = exp(-od) * mix(1.0, powder, 0.7) + 0.3 * exp(-0.25 * od) * (1.0 - exp(-200.0 * s));
      vec3 sky_there = mix(skybox(d), zenith, 0.5);
      if (showcase) {
        sky_there = mix(base, zenith * (1.0 - night), 0.3);
        float thin = exp(-0.6 * od);
        vec3 q = p + vec3(P.wind.x, 0.0, P.wind.y);
        float mass = ss(0.38, 0.62, fbm(vec3(q.x, 0.0, q.z) / 6000.0, 3));
        float low = 1.0 - ss(0.1, 0.5, d.y);
        float rift = 1.0 + 1.5 * low * (1.0 - ss(0.0, 0.12, abs(mass - 0.5)));
        float shade = pow(mix(mix(2.2, 3.0, low), mix(0.2, 0.06, low), mass) * mix(0.55, 1.5, thin) * rift, P.look.x);
        sky_there = mix(sky_there, night_sky(d) * shade, night);
      }
      vec3 ambient = sky_there * mix(0.25, 1.0, h) * (1.0 - 0.6 * P.darkness) +
                     vec3(0.42, 0.46, 0.55) * zl * NIGHT_CLOUD * night * mix(0.6, 1.0, h);
      float ph = mix(1.0 / (4.0 * PI), phase, sat(1.5 * dens));
      vec3 flash_light = P.flash * 9.0 * P.look.y * exp(-length(p - anchor) / 1600.0) * vec3(0.8, 0.85, 1.0) * zl;
      float edge_dim = mix(mix(0.3, 0.12, ss(0.7, 0.98, ck)), 1.0, ss(0.05, 0.6, dens));
      vec3 light = (key_light * lit * ph * edge_dim + ambient) * hue + flash_light;
      float step_t = exp(-s * dt);
      float absorbed = transmittance * (1.0 - step_t);
      colour += light * absorbed;
      dist_sum += t * absorbed;
      weight += absorbed;
      transmittance *= step_t;
    }
    if (!showcase) {
      vec3 typical = (key_light * 0.3 / (4.0 * PI) + mix(average, zenith, 0.5) * 0.6 * (1.0 - 0.6 * P.darkness)) * hue;
      colour *= clamp(lum(average) / max(lum(typical), 0.0001), 0.15, 2.0);
      colour = min(colour, max(average, zenith) * 1.25 * (1.0 - transmittance) + glow);
    }
    if (weight > 0.0) {
      float far = 1.0 - exp(-(dist_sum / weight) / mix(30000.0, 90000.0, storm));
      colour = mix(colour, (P.horizon + glow) * (1.0 - transmittance), far * P.fog);
    }
    if (showcase && storm > 0.0) {
      float el = max(d.y, 0.02);
      vec3 at = d * shell(CLOUD_BASE, el) + vec3(P.wind.x, 0.0, P.wind.y);
      float m = ss(0.35, 0.65, fbm(vec3(at.x, 0.0, at.z) / 5000.0, 4));
      float k = storm * (1.0 - 0.3 * ss(0.6, 1.0, d.y));
      colour *= mix(1.0, pow(mix(1.45, 0.45, m), P.look.x), k);
    }
    float fade = ss(0.0, mix(0.15, 0.04, storm), d.y);
    colour *= fade;
    transmittance = mix(1.0, transmittance, fade);
  }

  // The sun disc behind the clouds, none under an overcast deck.
  float angle = acos(clamp(cs, -1.0, 1.0));
  float disc = 1.0 - ss(0.85 * P.sun_size, P.sun_size, angle);
  float limb = sqrt(max(1.0 - (angle / P.sun_size) * (angle / P.sun_size), 0.0));
  vec3 discs = P.sun_color * 60.0 * disc * mix(0.6, 1.0, limb) * step(-0.02, d.y) * (1.0 - night) *
               (1.0 - 0.95 * ss(0.7, 0.9, cover));
  if (showcase) {
    float ma = acos(clamp(dot(d, normalize(P.moon_dir)), -1.0, 1.0));
    float moon = 1.0 - ss(0.8 * P.sun_size, P.sun_size, ma);
    float seas = 0.75 + 0.25 * noise(900.0 * d);
    float nl = max(zl, 0.02 * DAY_ZENITH);
    float clear = 1.0 - storm;
    discs += vec3(0.75, 0.8, 0.9) * 600.0 * nl * moon * seas * night * clear;
    float halo = 0.6 * exp(-ma / 0.06) + 0.15 * exp(-ma / 0.25);
    discs += vec3(0.55, 0.62, 0.8) * 30.0 * nl * halo * night * clear * (1.0 - 0.7 * ss(0.6, 0.9, cover));
  }

  float behind = mix(1.0, 0.65, ss(0.6, 0.9, cover));
  vec3 o = (base * behind + glow + discs) * transmittance + colour;
  if (showcase && storm > 0.0 && d.y > -0.02 && d.y < 0.3) o = storm_banks(d, o, storm);
  if (P.flash > 0.0) o += vec3(0.85, 0.9, 1.0) * bolt(d) * P.flash * 30.0 * zl;
  return vec4(o * P.grade.rgb, 1.0);
}
)glsl";

// The face cameras' fragment stage: one fragment per texel of the rows a
// camera's viewport covers, of the face in face_base.
constexpr const char* kSkyFragMain = R"glsl(
layout(location = 0) out vec4 out_color;
void main() {
  vec2 texel = floor(gl_FragCoord.xy);
  float size = float(P.face_size);
  if (texel.x >= size || texel.y >= size || P.face_base >= 6u) discard;
  out_color = sky_texel(texel, P.face_base, size);
}
)glsl";

// The compute stage: workgroups of 8 x 8 texels, one invocation a texel,
// rows from row_base and faces from face_base; the target cube is bound
// as six layers.
constexpr const char* kSkyComputeMain = R"glsl(
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(set = 0, binding = 2, rgba16f) uniform writeonly image2DArray target;
void main() {
  uint x = gl_GlobalInvocationID.x;
  uint y = gl_GlobalInvocationID.y + P.row_base;
  uint face = gl_GlobalInvocationID.z + P.face_base;
  if (x >= P.face_size || y >= P.face_size || face >= 6u) return;
  imageStore(target, ivec3(x, y, face), sky_texel(vec2(x, y), face, float(P.face_size)));
}
)glsl";

// The shared text with the stage's bindings put in after its #version line.
std::string with_bindings(const char* params, const char* map, const char* noise, const char* main) {
  // Works on a copy, because the literal cannot be edited and both stages start from the same text
  // with different bindings. A change to the shared shader therefore reaches the fragment and the
  // compute version alike, and code placed there may use only what both stages offer: gl_FragCoord
  // or gl_GlobalInvocationID belongs in the stage's own main.
  std::string out = kSkyFrag;
  // GLSL lets only comments and white space stand before #version, so the defines cannot simply be
  // put in front of the text. The search string ends in the newline so that its length reaches
  // past the whole line. It must match the shared text to the letter: find returns npos on a miss,
  // and npos + 13 wraps round to 12, an offset inside the opening comment, without an exception.
  // Changing the version means changing it here as well, and the words must not appear earlier in
  // the text.
  const std::string version = "#version 460\n";
  // Index of the first character after the #version line, which is the start of the SkyParams
  // block. The defines have to go in no later than this, since that block's layout already uses
  // SKY_PARAMS.
  const std::size_t at = out.find(version) + version.size();
  // Each macro takes the rest of its line, commas included, and is used inside layout( ). With the
  // fragment stage's arguments layout(SKY_PARAMS) becomes layout(set = 1, binding = 0, std140).
  // The newline after each value ends that directive; without it the next define would become part
  // of the value. Both callers put std140 in params: it fixes the offsets, so a vec3 and the float
  // after it share 16 bytes, and the data written to the buffer has to follow the same order. The
  // first operand is a std::string because two character pointers cannot be added.
  out.insert(at, std::string("#define SKY_PARAMS ") + params + "\n#define SKY_MAP " + map + "\n#define SKY_NOISE " +
                     noise + "\n");
  // The stage's main goes last because GLSL needs a name declared before its use, and main calls
  // sky_texel and reads P. It carries no #version line of its own, as the shared text already has
  // one. Its raw literal opens with a newline, so it starts on a fresh line whatever the shared
  // text ends with.
  return out + main;
}

}  // namespace

// Returns the literal itself, which lives as long as the program, so there is nothing to build,
// cache or free. This stage reads no uniform, which is why it does not pass through with_bindings.
const char* sky_vertex_shader_source() { return kSkyVert; }
// Text for the face cameras. gl_FragCoord counts from the corner of the render target and not of
// the viewport, so a camera limited to rows 64 to 127 already sees those numbers; that is why main
// reads face_base but not row_base. Pixel centres lie at halves: 10.5 is floored to texel 10, and
// cube_dir adds the half back, so both stages give sky_texel the same whole texel numbers.
// Fragments outside the face, or with a face number of 6 or more, are discarded and leave the
// target as it was.
const char* sky_shader_source() {
  // A function-local static is built on the first call only, and C++ makes that safe when several
  // threads arrive together. Later calls return the same text at the same address. All three
  // resources sit in set 1 here: the parameters at 0, the map's cube at 1 and the noise volume at
  // 2, and the pipeline layout that uses this text has to agree.
  static const std::string source =
      with_bindings("set = 1, binding = 0, std140", "set = 1, binding = 1", "set = 1, binding = 2", kSkyFragMain);
  // The pointer leads into the static string, which is const and lives until the program exits, so
  // callers may keep it and must not free it. A plain local string here would leave the pointer
  // dangling on return.
  return source.c_str();
}
// Text for the compute pass. One dispatch can cover several faces, since the z of the invocation
// is added to face_base, and row_base shifts y to the strip being redrawn: a strip of 64 rows on a
// face 1024 wide takes 128 x 8 groups. The early return guards the edges of the face, not the end
// of the strip, so a row count that is no multiple of 8, rounded up to whole groups, also rewrites
// a few rows after the strip.
const char* sky_compute_shader_source() {
  // Everything sits in set 0 here. The noise volume is at 3 and not 2 because kSkyComputeMain
  // declares the target image at binding 2 with its numbers written out; moving either one means
  // checking the other. The string is built once and kept, as in sky_shader_source.
  static const std::string source =
      with_bindings("set = 0, binding = 0, std140", "set = 0, binding = 1", "set = 0, binding = 3", kSkyComputeMain);
  // Stays valid until the program exits, under the same terms as the fragment text: the static
  // string owns the characters and the caller only borrows them.
  return source.c_str();
}

}  // namespace atmos::sky
