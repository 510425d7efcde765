// The rain and snow stages.
#include <string>

#include "game/weather/rain.hpp"

namespace weather::rain {
namespace {

// Shared by both stages: the block, the rain map, the hashes.
constexpr const char* kCommon = R"glsl(
#include "embedded://eng/render/view.glsl"
layout(set = 1, binding = 0, std140) uniform RainParams {
  vec4 centre;    // xyz the box's centre (the camera), w the clock
  vec4 extent;    // xyz the box's half size, w the share of quads drawn
  vec4 velocity;  // xyz m/s, w streak length per m/s
  vec4 light;     // rgb the air's light, w the lightning flash
  vec4 kind;      // x kind, y rain-map cell size, z cells per side, w curtain strength
  vec4 key_dir;   // xyz toward the key light, w opacity
  vec4 key_light; // rgb the key light on the drops
  vec4 lamps[16]; // snow: (position, reach), (colour, 0)
} rain;
layout(set = 1, binding = 1) uniform sampler2D heights;

const vec3 NEAR_EXTENT = vec3(14.0, 9.0, 14.0);
const float SPLASH_RATE = 2.2;
const float SNOW_STRENGTH = 0.03;
const float LAMP_GLOW = 40.0;
const vec3 SNOW_NEAR = vec3(12.0, 8.0, 12.0);
const float PI = 3.14159265;

uint hash_u(uint n) {
  uint x = n * 747796405u + 2891336453u;
  x = ((x >> ((x >> 28u) + 4u)) ^ x) * 277803737u;
  return (x >> 22u) ^ x;
}
float rand(uint n) { return float(hash_u(n)) / 4294967295.0; }
float hash2(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
// Smooth step that also takes falling edges (e0 > e1).
float sstep(float e0, float e1, float x) {
  float t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
float noise2(vec2 p) {
  vec2 c = floor(p);
  vec2 f = p - c;
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash2(c), hash2(c + vec2(1.0, 0.0)), u.x), mix(hash2(c + vec2(0.0, 1.0)), hash2(c + vec2(1.0, 1.0)), u.x),
             u.y);
}
// How high rain gets in p's cell; cells never cast read -1000000 (open).
float height_at(vec3 p) {
  int n = int(rain.kind.z + 0.5);
  vec2 c = floor(p.xz / rain.kind.y);
  vec2 s = c - float(n) * floor(c / float(n));
  ivec2 t = clamp(ivec2(s), ivec2(0), ivec2(n - 1));
  return texelFetch(heights, t, 0).r;
}
)glsl";

// Kept in two pieces, with kCommon going between them. Moving particles are stored nowhere: the
// drifted start is folded into the box around the camera with lo + fract((start - lo) / size) *
// size. For a near streak with start 5 in x and the camera at 100, lo is 86 and size 28, so it
// lands at 89; with the camera at 101 it still lands at 89. Only the edge where it leaves and
// re-enters moves with the camera, and the fade near that edge hides the jump.
constexpr const char* kVertex[2] = {R"glsl(#version 460
// Rain and snow, vertex stage: reproduces falling streaks, ripple rings where
// the rain lands, water dripping from roof edges, distant rain curtains and
// fluttering snowflakes. Every quad is placed from its number, the clock, the
// camera and the rain map: particles wrap inside a box that follows the
// camera, so they stay put in the world, and none is drawn below the height
// rain reaches in its cell.
)glsl", R"glsl(
layout(location = 0) in vec3 a_position;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out float v_fade;
layout(location = 2) out vec3 v_world;
layout(location = 3) out vec3 v_glow;

vec3 side_of(vec3 a, vec3 b) {
  vec3 s = cross(a, b);
  float l = length(s);
  return l > 1e-8 ? s / l : vec3(1.0, 0.0, 0.0);
}
float min3(vec3 v) { return min(v.x, min(v.y, v.z)); }

void main() {
  vec2 corner = a_position.xy;
  uint i = uint(a_position.z + 0.5);
  int k = int(rain.kind.x + 0.5);
  v_uv = corner;
  v_fade = 1.0;
  v_world = vec3(0.0);
  v_glow = vec3(0.0);
  const vec4 hidden = vec4(2.0, 2.0, 2.0, 1.0);
  if (rand(9u * i + 3u) > rain.extent.w) {
    gl_Position = hidden;
    v_fade = 0.0;
    return;
  }
  float t = rain.centre.w;
  vec3 E = view.camera_position.xyz;
  vec3 pos;
  if (k == 5 || k == 6) {
    vec3 size = 2.0 * rain.extent.xyz;
    vec3 lo = rain.centre.xyz - rain.extent.xyz;
    vec3 base = vec3(rand(9u * i), rand(9u * i + 1u), rand(9u * i + 2u)) * size;
    float speed = 0.8 + 0.4 * rand(9u * i + 4u);
    float ph = 2.0 * PI * rand(9u * i + 5u);
    float f = 0.6 + 0.8 * rand(9u * i + 6u);
    vec3 flutter = vec3(sin(t * f * 2.1 + ph), 0.0, cos(t * f * 1.7 + 1.3 * ph)) * (0.18 / f);
    vec3 p0 = lo + fract((base + rain.velocity.xyz * speed * t - lo) / size) * size;
    vec3 p = p0 + flutter;
    vec3 off = p0 - rain.centre.xyz;
    if ((k == 6 && all(lessThan(abs(off), SNOW_NEAR))) || p.y < height_at(p)) {
      gl_Position = hidden;
      v_fade = 0.0;
      return;
    }
    vec3 to_eye = E - p;
    float dist = length(to_eye);
    vec3 fwd = to_eye / max(dist, 0.001);
    vec3 side = side_of(vec3(0.0, 1.0, 0.0), fwd);
    vec3 up = cross(fwd, side);
    float r = k == 5 ? 0.003 + 0.005 * rand(9u * i + 7u) : 0.005 + 0.008 * rand(9u * i + 7u);
    float w = max(r, 0.0007 * dist);
    pos = p + (side * corner.x + up * (2.0 * corner.y - 1.0)) * w;
    v_world = pos;
    float edge = min3(rain.extent.xyz - abs(off));
    float shrink = k == 5 ? (r / w) * (r / w) : r / w;
    float close = k == 5 ? mix(0.45, 1.0, sstep(1.5, 5.0, dist)) : 1.0;
    v_fade = sstep(0.4, 1.4, dist) * sstep(0.0, 2.0, edge) * shrink * close * (0.6 + 0.4 * rand(9u * i + 8u));
    vec3 glow = vec3(0.0);
    for (int l = 0; l < 8; ++l) {
      vec4 lamp = rain.lamps[2 * l];
      if (lamp.w <= 0.0) break;
      float x = 1.0 - min(distance(p, lamp.xyz) / lamp.w, 1.0);
      glow += rain.lamps[2 * l + 1].rgb * x * x;
    }
    v_glow = glow;
  } else if (k == 4) {
    float csize = 2.0 * rain.extent.y;
    vec2 clo = rain.centre.xz - rain.extent.y;
    vec2 cbase = vec2(rand(9u * i + 6u), rand(9u * i + 7u)) * 4096.0 + rain.velocity.xz * 0.15 * t;
    vec2 cxz = clo + fract((cbase - clo) / csize) * csize;
    vec3 at = vec3(cxz.x, rain.centre.y, cxz.y);
    float r = length(cxz - rain.centre.xz);
    vec3 side = side_of(vec3(0.0, 1.0, 0.0), E - at);
    float w = 18.0 + 22.0 * rand(9u * i + 8u);
    pos = vec3(at.x, rain.centre.y - 26.0, at.z) + side * corner.x * w + vec3(0.0, corner.y * 40.0, 0.0);
    v_world = pos;
    v_fade = sstep(rain.extent.x + 25.0, rain.extent.x + 70.0, r) * (1.0 - sstep(0.7 * rain.extent.y, rain.extent.y, r));
  } else if (k == 3) {
    float phase = 0.9 * t + rand(9u * i + 5u);
    float life = fract(phase);
    uint s = 9u * i + 7919u * uint(floor(phase));
    vec2 dsize = 2.0 * rain.extent.xz;
    vec2 dlo = rain.centre.xz - rain.extent.xz;
    vec2 dxz = dlo + fract((vec2(rand(s), rand(s + 1u)) * 997.0 - dlo) / dsize) * dsize;
    vec3 spot = vec3(dxz.x, rain.centre.y, dxz.y);
    float a = float(hash_u(s + 2u) % 4u) * PI / 2.0;
    vec3 stp = vec3(cos(a), 0.0, sin(a)) * rain.kind.y;
    float top = height_at(spot);
    float below = height_at(spot + stp);
    if (top < -100000.0 || below < -100000.0 || top - below < 1.0 || top > rain.centre.y + 6.0) {
      gl_Position = hidden;
      v_fade = 0.0;
      return;
    }
    float drop = life * sqrt(2.0 * (top - below) / 9.8);
    float fall = 0.5 * 9.8 * drop * drop;
    vec3 p = vec3(spot.x, top - fall, spot.z) + 0.12 * stp;
    vec3 to_eye = E - p;
    float dist = length(to_eye);
    vec3 side = side_of(vec3(0.0, 1.0, 0.0), to_eye);
    float w = max(0.0025, 0.0007 * dist);
    float near = sstep(1.0, 4.0, dist);
    float L = min(0.18 * mix(0.4, 1.0, near), fall + 0.02);
    pos = p - vec3(0.0, (1.0 - corner.y) * L, 0.0) + side * corner.x * w;
    v_fade = (1.0 - sstep(0.6 * rain.extent.x, rain.extent.x, dist)) * (0.0025 / w) * 1.6 * sstep(1.5, 2.5, dist) *
             mix(0.35, 1.0, near);
  } else if (k == 2) {
    float phase = SPLASH_RATE * t + rand(9u * i + 5u);
    float life = fract(phase);
    uint s = 9u * i + 7919u * uint(floor(phase));
    vec2 size2 = 2.0 * rain.extent.xz;
    vec2 lo = rain.centre.xz - rain.extent.xz;
    vec2 base = vec2(rand(s), rand(s + 1u)) * 997.0;
    vec2 xz = lo + fract((base - lo) / size2) * size2;
    float h = height_at(vec3(xz.x, 0.0, xz.y));
    if (h < -100000.0 || h > rain.centre.y + 4.0) {
      gl_Position = hidden;
      v_fade = 0.0;
      return;
    }
    vec3 p = vec3(xz.x, h + 0.012, xz.y);
    float dist = length(E - p);
    float radius = 0.025 + 0.06 * sqrt(life);
    pos = p + vec3(corner.x * radius, 0.0, (2.0 * corner.y - 1.0) * radius);
    float edge = min(rain.extent.x - abs(xz.x - rain.centre.x), rain.extent.z - abs(xz.y - rain.centre.z));
    v_fade = (1.0 - sstep(0.5 * rain.extent.x, rain.extent.x, dist)) * sstep(0.0, 1.5, edge);
    v_world = vec3(life, 0.0, 0.0);
  } else {
    vec3 size = 2.0 * rain.extent.xyz;
    vec3 lo = rain.centre.xyz - rain.extent.xyz;
    vec3 base = vec3(rand(9u * i), rand(9u * i + 1u), rand(9u * i + 2u)) * size;
    float speed = 0.85 + 0.3 * rand(9u * i + 4u);
    vec3 vel = rain.velocity.xyz * speed;
    vec3 p = lo + fract((base + vel * t - lo) / size) * size;
    vec3 off = p - rain.centre.xyz;
    if ((k == 1 && all(lessThan(abs(off), NEAR_EXTENT))) || p.y < height_at(p) || dot(vel, vel) <= 0.0) {
      gl_Position = hidden;
      v_fade = 0.0;
      return;
    }
    vec3 dir = normalize(vel);
    float L = length(vel) * rain.velocity.w * (k == 1 ? 2.5 : 1.0) + 0.12;
    vec3 to_eye = E - p;
    float dist = length(to_eye);
    vec3 side = side_of(dir, to_eye);
    float w = max(0.0022, 0.0008 * dist);
    pos = mix(p, p - dir * L, corner.y) + side * corner.x * w;
    v_world = pos;
    float edge = min3(rain.extent.xyz - abs(off));
    float b = 0.35 + 0.65 * pow(rand(9u * i + 8u), 3.0);
    v_fade = sstep(0.6, 2.5, dist) * sstep(0.0, 2.0, edge) * (0.0022 / w) * b;
  }
  gl_Position = view.clip_from_world * vec4(pos, 1.0);
}
)glsl"};

// The branches must match the vertex stage, since v_world changes meaning with the kind: streaks,
// flakes and curtains get a world position, splashes get their age from 0 to 1 in x, and drips get
// zero. A splash of age 0.5 has its ring at 0.55 + 0.4 * 0.5 = 0.75 of the quad's half size, at (1
// - 0.5) squared = 0.25 of its first brightness. The opacity o scales the rain kinds but not the
// snow, and the curtain strength scales curtains alone.
constexpr const char* kFragment[2] = {R"glsl(#version 460
// Rain and snow, fragment stage: reproduces soft snowflakes lit by the air,
// the key light's forward scatter and nearby lamps; grey ripple rings; thin
// drips; curtains of streaky haze; and streaks that light up toward the key
// light. Everything is added onto the frame (alpha 0), in the effect
// sprites' brightness units (times 1000 and the exposure).
)glsl", R"glsl(
layout(location = 0) in vec2 v_uv;
layout(location = 1) in float v_fade;
layout(location = 2) in vec3 v_world;
layout(location = 3) in vec3 v_glow;
layout(location = 0) out vec4 out_color;

const vec3 Y = vec3(0.2126, 0.7152, 0.0722);
// Henyey-Greenstein phase for this cosine.
float hg(float g, float cs) { return (1.0 - g * g) / pow(1.0 + g * g - 2.0 * g * cs, 1.5) / (4.0 * PI); }

void main() {
  int k = int(rain.kind.x + 0.5);
  float o = rain.key_dir.w;
  vec3 E = view.camera_position.xyz;
  vec3 colour;
  if (k == 5 || k == 6) {
    float d = length(vec2(v_uv.x, 2.0 * v_uv.y - 1.0));
    float a = sstep(1.0, 0.25, d);
    vec3 v = normalize(v_world - E);
    float cs = dot(v, normalize(rain.key_dir.xyz));
    vec3 lit = rain.light.rgb + rain.key_light.rgb * (0.4 + 2.0 * hg(0.35, cs));
    float air = dot(rain.light.rgb, Y);
    vec3 white = dot(lit, Y) * vec3(0.96, 0.98, 1.0) + v_glow * air * LAMP_GLOW;
    colour = white * max(a * v_fade, 0.0) * SNOW_STRENGTH;
  } else if (k == 2) {
    float life = v_world.x;
    float r = length(vec2(v_uv.x, 2.0 * v_uv.y - 1.0));
    float ring = 0.55 + 0.4 * life;
    float a = sstep(0.07, 0.0, abs(r - ring)) * (1.0 - life) * (1.0 - life);
    colour = vec3(dot(rain.light.rgb, Y) * max(a * v_fade, 0.0) * 0.0012 * o);
  } else if (k == 3) {
    float across = 1.0 - abs(v_uv.x);
    float a = across * across * sin(v_uv.y * PI);
    colour = rain.light.rgb * max(a * v_fade, 0.0) * 0.006 * o;
  } else if (k == 4) {
    float t = rain.centre.w;
    vec2 q = vec2(0.35 * (v_world.x + v_world.z), 0.05 * v_world.y + 0.9 * t);
    float streaks = 0.75 * noise2(vec2(0.6 * q.x, 0.4 * q.y)) + 0.25 * noise2(q * vec2(2.5, 1.2));
    float edge = (1.0 - abs(v_uv.x)) * sstep(1.0, 0.6, v_uv.y) * sstep(0.0, 0.3, v_uv.y);
    float low = mix(1.0, 0.5, v_uv.y);
    float a = mix(0.5, 1.0, sstep(0.2, 0.9, streaks)) * edge * edge * low;
    vec3 lit = rain.light.rgb + 0.15 * rain.key_light.rgb;
    colour = vec3(dot(lit, Y) * max(a * v_fade, 0.0) * 0.0005 * rain.kind.w * o);
  } else {
    float across = 1.0 - abs(v_uv.x);
    float a = across * across * sin(v_uv.y * PI);
    float strength = k == 1 ? 0.0018 : 0.0045;
    vec3 v = normalize(v_world - E);
    float cs = dot(v, normalize(rain.key_dir.xyz));
    vec3 tinted = rain.light.rgb + rain.key_light.rgb * (0.25 + 3.0 * hg(0.7, cs));
    vec3 lit = dot(tinted, Y) * vec3(0.95, 0.97, 1.0);
    colour = lit * max(a * v_fade, 0.0) * strength * o;
  }
  out_color = vec4(max(colour, vec3(0.0)) * 1000.0 * view.misc.x, 0.0);
}
)glsl"};

// GLSL wants #version ahead of any code, and parts[1] uses names that kCommon declares, so the
// order is fixed. The block in kCommon must mirror RainUniforms member for member: 7 + 16 = 23
// vec4, 368 bytes, with no std140 padding. NEAR_EXTENT and SNOW_NEAR repeat the half sizes of
// kinds 0 and 5 in kKindInfo, so that the far kinds leave out the box the near ones fill; change
// both places together. height_at wraps every 128 cells: with 0.5 m cells, x = 70.2 is cell 140
// and reads column 12, and x = -0.2 reads column 127.
std::string stage(const char* const (&parts)[2]) { return std::string(parts[0]) + kCommon + parts[1]; }

}  // namespace

// Quad i takes its lasting random values from the hashes of 9i to 9i + 8. Number 3 decides whether
// it is drawn: at a share of 0.5 a roll of 0.3 stays and 0.7 is hidden, so raising the share adds
// quads without moving those on screen. Splashes and drips add 7919 times the cycle count to the
// seed, so that each cycle lands elsewhere; a splash lasts 1 / 2.2, about 0.45 s. Thin quads widen
// with distance and dim to match: a streak 11 m off has a half width of 0.0088 m and 0.0022 /
// 0.0088 = 0.25 of its strength.
std::string_view rain_vertex_source() {
  static const std::string s = stage(kVertex);
  // Built on the first call and kept until the program's statics are destroyed, because the
  // returned view points into it; a plain local would leave the view dangling. C++ makes the first
  // initialisation of a static local thread-safe, so several threads calling at once still build
  // it once.
  return s;
}
// The phase function brightens drops seen against the key light. For streaks (g = 0.7), looking
// straight at the light gives hg about 1.50 and a weight of 0.25 + 3 * 1.50, about 4.8, while
// looking at right angles to it gives about 0.02 and a weight of 0.32. Snow uses g = 0.35, which
// spreads the effect over a wider angle. Both branches normalise key_dir, so the block must not
// hold a zero direction when these kinds are drawn. The returned view lives as long as the one
// from rain_vertex_source.
std::string_view rain_fragment_source() {
  static const std::string s = stage(kFragment);
  // Separate from the static of the same name in rain_vertex_source: each function has its own,
  // built only when that stage is first asked for.
  return s;
}

}  // namespace weather::rain
