// The ocean's two stages.
#include "game/ocean/ocean.hpp"

namespace ocean {

namespace {

// The block, the waves and the hull distance, shared by both stages.
constexpr const char* kCommon = R"glsl(
layout(set = 1, binding = 0, std140) uniform Ocean {
  vec4 wind;          // direction x, z; wave clock; strength
  vec4 misc;          // rain, rest height, skybox brightness, 1 with a hull map
  vec4 hull_rect;     // corner x, z; size x, z
  vec4 sky_rotation;  // quaternion
  vec4 moon;          // direction, night
  vec4 moon_light;
  vec4 horizon;       // colour after exposure, 1 when set
  vec4 debug;         // view, cloud cover, tint, reflection - 1
} ocean;
layout(set = 1, binding = 1) uniform samplerCube sky;
layout(set = 1, binding = 2) uniform sampler2D hull;

const float PI_O = 3.14159265;
const float G = 9.81;
const float HULL_RANGE = 32.0;
const int WAVES = 6;

float smooth_any(float a, float b, float x) {
  float t = clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
vec2 rotate_deg(vec2 v, float d) {
  float r = radians(d);
  return vec2(v.x * cos(r) - v.y * sin(r), v.x * sin(r) + v.y * cos(r));
}
float hull_distance(vec2 p) {
  if (ocean.misc.w < 0.5) return HULL_RANGE;
  vec2 uv = (p - ocean.hull_rect.xy) / ocean.hull_rect.zw;
  return textureLod(hull, uv, 0.0).r * HULL_RANGE;
}
float wave_scale(vec2 p) {
  float w = ocean.wind.w;
  float lee = mix(0.35, 1.0, smooth_any(1.0, 14.0, hull_distance(p)));
  return (0.2 + 1.9 * pow(w, 1.5) + 0.2 * w) * lee;
}
// offset (xyz), slope (in `slope`) and fold (in `fold`) of the wave sum.
vec3 waves(vec2 p, float t, float scale, int count, out vec2 slope, out float fold) {
  const float dirs[6] = float[6](0.0, 28.0, -17.0, 51.0, -38.0, 12.0);
  const float lengths[6] = float[6](64.0, 33.0, 19.0, 11.5, 7.0, 4.3);
  const float amps[6] = float[6](1.1, 0.55, 0.3, 0.16, 0.09, 0.05);
  vec3 offset = vec3(0.0);
  slope = vec2(0.0);
  fold = 1.0;
  vec2 dir = normalize(ocean.wind.xy + vec2(1e-6, 0.0));
  float s = 0.5 + 0.45 * ocean.wind.w;
  for (int i = 0; i < WAVES && i < count; ++i) {
    vec2 d = rotate_deg(dir, dirs[i]);
    float k = 2.0 * PI_O / lengths[i];
    float c = sqrt(G / k);
    float a = amps[i] * scale;
    float q = s / (k * a * 6.0 + 0.0001);
    float th = k * (dot(d, p) - c * t);
    offset += vec3(q * a * d.x * cos(th), a * sin(th), q * a * d.y * cos(th));
    slope += d * (k * a * cos(th));
    fold -= q * k * a * sin(th);
  }
  return offset;
}
)glsl";

}  // namespace

// Builds the GLSL by placing kCommon between the includes and main, so both stages run the same
// wave and hull code; #version has to stay the first line of the text. The grid is displaced at
// its rest x, z, and those rest coordinates travel on in v_uv0, because the fragment stage must
// evaluate the waves at the same undisplaced point to get a matching slope. v_uv1.x carries the
// vertical offset for the crest shading. Displacement is full within 350 m of the camera and gone
// at 1200 m, where the grid cells grow too wide to carry the waves.
std::string_view ocean_vertex_shader_source() {
  static const std::string s = std::string(R"glsl(#version 460
// The ocean's vertex stage: reproduces an open sea moved by six Gerstner
// waves that die away over the coarse outer rings of the grid.
#define MESH_VERTEX_STAGE
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
)glsl") + kCommon + R"glsl(
void main() {
  vec3 rest = (mesh.world_from_local * vec4(a_position, 1.0)).xyz;
  float far_fade = 1.0 - smooth_any(350.0, 1200.0, length(view.camera_position.xz - rest.xz));
  vec2 slope;
  float fold;
  vec3 offset = waves(rest.xz, ocean.wind.z, wave_scale(rest.xz) * far_fade, WAVES, slope, fold);
  vec3 world = rest + offset;
  v_world_position = world;
  v_world_normal = vec3(0.0, 1.0, 0.0);
  v_world_tangent = vec4(1.0, 0.0, 0.0, 1.0);
  v_uv0 = rest.xz;
  v_uv1 = vec2(offset.y, 0.0);
  v_color = vec4(1.0);
  v_mesh_flags = 0u;
  v_mesh_tag = 0u;
  v_clip = view.clip_from_world * vec4(world, 1.0);
  v_previous_clip = v_clip;
  gl_Position = v_clip;
}
)glsl";
  // The view points into a function-local static, built on the first call, so it stays valid after
  // the return. Worked wave height in the text above: strength 0.85 in open water gives a scale of
  // 0.2 + 1.9 * 0.78 + 0.17 = 1.86, so the longest wave has an amplitude of about 2.0 m; within 1
  // m of a hull the factor 0.35 lowers that to about 0.7 m. Dividing q by k * a * 6 shares the
  // steepness among the six waves, so at 0.85 fold stays above about 0.12 whatever the scale.
  return s;
}

// Shades from the interpolated rest position: waves() runs again per pixel, without the vertex
// stage's distance fade, so far water keeps its slopes although its surface is flat. The order at
// the end matters. Body, reflection, glints and foam are combined before exposure, a debug view
// from 1 to 5 may then replace the result, and view.misc.x applies the exposure. The horizon
// colour is mixed in after that because the block stores it already exposed, and the fog comes
// last. The block layout and bindings 1 (sky) and 2 (hull) must agree with what ocean_material
// supplies.
std::string_view ocean_shader_source() {
  static const std::string s = std::string(R"glsl(#version 460
// The ocean's fragment stage: reproduces a sea lit per pixel with the waves'
// own normal plus ripples and rain rings, the reflected sky by a Fresnel
// term, the sun's and the moon's glints, foam on folding crests, around the
// hull and in wind streaks, radiance in physical units times the exposure,
// a fade into the sky at the horizon, then the distance fog.
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
#include "embedded://eng/render/pbr.glsl"
#include "embedded://eng/render/fog.glsl"
layout(location = 0) out vec4 out_color;
)glsl") + kCommon + R"glsl(
vec2 hash_o(vec2 p) {
  return fract(sin(vec2(dot(p, vec2(127.1, 311.7)), dot(p, vec2(269.5, 183.3)))) * 43758.5453);
}
float noise_o(vec2 p) {
  vec2 c = floor(p), f = p - c;
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash_o(c).x, hash_o(c + vec2(1, 0)).x, u.x), mix(hash_o(c + vec2(0, 1)).x, hash_o(c + vec2(1, 1)).x, u.x), u.y);
}
vec2 ripples(vec2 p, float t, float strength) {
  vec2 dir = normalize(ocean.wind.xy + vec2(1e-6, 0.0));
  vec2 slope = vec2(0.0);
  for (int i = 0; i < 5; ++i) {
    vec2 d = rotate_deg(dir, -50.0 + 27.0 * float(i));
    float l = 2.4 / (1.0 + 0.8 * float(i));
    float k = 2.0 * PI_O / l;
    float c = sqrt(G / k);
    float a = 0.012 * l;
    slope += d * k * a * cos(k * (dot(d, p) - c * t) + 1.7 * float(i));
  }
  return slope * strength;
}
vec2 rain_rings(vec2 p, float t, float amount) {
  if (amount <= 0.0) return vec2(0.0);
  vec2 sum = vec2(0.0);
  vec2 base = floor(p / 0.6);
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) {
      vec2 cell = base + vec2(x, y);
      vec2 h = hash_o(cell);
      float phase = fract(1.4 * t + h.x);
      vec2 centre = (cell + 0.2 + 0.6 * h) * 0.6;
      float r = distance(p, centre);
      float xx = 30.0 * (r - 0.45 * phase);
      float wv = sin(2.0 * xx) * exp(-0.25 * xx * xx) * (1.0 - phase);
      if (r < 0.6) sum += (p - centre) / max(r, 0.001) * wv;
    }
  return sum * 0.35 * amount;
}
vec3 sky_at(vec3 dir, float lod) {
  vec3 q = ocean.sky_rotation.xyz;
  vec3 u = 2.0 * cross(q, dir);
  vec3 turned = dir + ocean.sky_rotation.w * u + cross(q, u);
  return textureLod(sky, turned, lod).rgb * ocean.misc.z;
}
float lum(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
float ggx(float nh, float rough) {
  float a2 = rough * rough * rough * rough;
  float f = nh * nh * (a2 - 1.0) + 1.0;
  return a2 / (PI_O * f * f);
}

void main() {
  vec2 p = v_uv0;
  float lift = v_uv1.x;
  float t = ocean.wind.z;
  vec3 to_eye = view.camera_position.xyz - v_world_position;
  float dist = length(to_eye);
  vec3 v = to_eye / max(dist, 0.0001);

  float scale = wave_scale(p);
  vec2 slope;
  float fold;
  waves(p, t, scale, WAVES, slope, fold);
  float near_f = 1.0 - smooth_any(25.0, 140.0, dist);
  slope += ripples(p, t, (0.4 + 0.8 * ocean.wind.w) * near_f) +
           rain_rings(p, t, ocean.misc.x * (1.0 - smooth_any(10.0, 40.0, dist)));
  vec3 n = normalize(vec3(-slope.x, 1.0, -slope.y));
  float nv = max(dot(n, v), 0.001);

  // The sun: the brightest directional light, one that casts shadows first.
  vec3 sun_dir = vec3(0.0, 1.0, 0.0), sun_col = vec3(0.0);
  float best = -1e30;
  int chosen = -1;
  for (uint i = 0u; i < lights.counts.x; ++i) {
    DirectionalLight D = lights.directional[i];
    float score = dot(D.color.rgb, vec3(0.3, 0.6, 0.1)) + (D.shadow.x != 0u ? 1e9 : 0.0);
    if (chosen < 0 || score > best) {
      best = score;
      chosen = int(i);
    }
  }
  float shadow = 1.0;
  if (chosen >= 0) {
    DirectionalLight D = lights.directional[chosen];
    sun_dir = D.direction_to_light.xyz;
    sun_col = D.color.rgb;
#ifndef TW_NO_SHADOWS
    if (D.shadow.x != 0u) {
      float s = directional_shadow(D.shadow.x - 1u, v_world_position, vec3(0.0, 1.0, 0.0), sun_dir);
      shadow = mix(1.0, s, mix(0.6, 0.2, ocean.moon.w));
    }
#endif
  }
  float nl = max(dot(n, sun_dir), 0.0);

  float rough = mix(0.04, 0.16, ocean.wind.w);
  float fresnel = 0.02 + (0.82 - 0.3 * ocean.wind.w - 0.02) * pow(1.0 - nv, 5.0);

  vec3 r = reflect(-v, n);
  r.y = max(abs(r.y), 0.14);
  r = normalize(r);
  vec3 reflected = sky_at(r, 1.0 + 6.0 * rough);
  vec3 up_sky = sky_at(normalize(vec3(r.x, 0.7, r.z)), 3.0);
  reflected = mix(vec3(lum(reflected)), reflected, 0.75) * mix(1.0, 0.75, ocean.wind.w);
  reflected = min(reflected, 1.5 * up_sky) * (1.0 + ocean.debug.w);

  vec3 ambient = (sky_at(normalize(vec3(1, 0.6, 0)), 6.0) + sky_at(normalize(vec3(-1, 0.6, 0)), 6.0) +
                  sky_at(normalize(vec3(0, 0.6, 1)), 6.0) + sky_at(normalize(vec3(0, 0.6, -1)), 6.0)) / 4.0;
  ambient = mix(vec3(lum(ambient)), ambient, 0.5);

  float crest = clamp(lift / max(1.4 * scale, 0.2) * 0.5 + 0.5, 0.0, 1.0);
  float tint = ocean.debug.z;
  vec3 body_col = mix(vec3(0.016, 0.026, 0.024), vec3(0.024, 0.048, 0.042), 0.6 * crest) *
                  vec3(1.0 + 0.5 * tint, 1.0 + 0.15 * tint, 1.0 - 0.4 * tint);
  float through = pow(clamp(dot(v, -sun_dir) * 0.6 + 0.4, 0.0, 1.0), 4.0) * crest * crest;
  vec3 body = body_col * (sun_col * nl * shadow / PI_O + ambient) +
              vec3(0.004, 0.025, 0.02) * sun_col / PI_O * through * shadow;

  vec3 h = normalize(v + sun_dir);
  vec3 glint = sun_col * ggx(max(dot(n, h), 0.0), rough) * fresnel * 0.25 / nv * nl * shadow;
  vec3 moon_dir = ocean.moon.xyz;
  if (ocean.moon.w > 0.01 && dot(moon_dir, sun_dir) < 0.999) {
    vec3 hm = normalize(v + moon_dir);
    glint += ocean.moon_light.rgb * ggx(max(dot(n, hm), 0.0), 0.8 * rough) * fresnel * 0.25 / nv *
             max(dot(n, moon_dir), 0.0) * ocean.moon.w;
  }

  vec2 wd = normalize(ocean.wind.xy + vec2(1e-6, 0.0));
  float hd = hull_distance(p);
  float fold_foam = smooth_any(0.55, 0.2, fold) * (0.3 + 0.7 * ocean.wind.w);
  vec2 flow = wd * t * 0.6;
  float grain = 0.55 * noise_o((p - flow) * 1.6) + 0.3 * noise_o((p - 0.7 * flow) * 4.3) + 0.15 * noise_o(9.0 * p - 2.0 * flow);
  float hull_band = (1.0 - smooth_any(0.5, 3.0 + 3.0 * ocean.wind.w, hd)) * smooth_any(0.35, 0.75, grain + 0.25);
  float streak = (1.0 - smooth_any(3.0, 12.0, hd)) * smooth_any(0.62, 0.9, grain) * 0.6;
  float gale = smooth_any(0.35, 0.9, ocean.wind.w);
  float caps = smooth_any(0.62, 0.92, crest) * smooth_any(0.45, 0.8, 0.6 * noise_o((p - 1.5 * flow) * 0.3) + 0.4 * grain) * gale;
  vec2 along = vec2(dot(p, wd), dot(p, vec2(-wd.y, wd.x)));
  float streak_noise = 0.75 * noise_o(vec2(along.x * 0.05 - 0.4 * t, along.y * 0.8)) + 0.25 * noise_o(along * vec2(0.15, 1.6));
  float wind_streaks = smooth_any(0.66, 0.97, streak_noise) * gale * 0.3 * (1.0 - smooth_any(25.0, 90.0, dist));
  float foam = clamp(max(max(fold_foam * smooth_any(0.3, 0.7, grain + 0.2), hull_band), max(max(streak, caps), wind_streaks)),
                     0.0, 1.0);
  vec3 foam_col = mix(0.75, 0.3, ocean.moon.w) * (sun_col * max(sun_dir.y, 0.0) * shadow / PI_O + ambient);

  glint *= 1.0 - 0.6 * smooth_any(0.5, 0.85, ocean.debug.y);

  float night = ocean.moon.w;
  vec3 dim_body = body * mix(1.0, 0.25, night);
  float dim_foam = foam * mix(1.0, 0.5, night);
  float sheen = max(fresnel, 0.18 * night);
  vec3 colour = mix(dim_body * (1.0 - sheen) + reflected * sheen * mix(1.0, 1.4, night), foam_col * mix(1.0, 0.25, night),
                    dim_foam) + glint * (1.0 - dim_foam) * mix(1.0, 1.5, night);
  colour = mix(colour, 0.9 * sky_at(normalize(vec3(-v.x, 0.12, -v.z)), 3.0), smooth_any(400.0, 2000.0, dist));

  int dbg = int(floor(ocean.debug.x));
  if (dbg == 1) colour = reflected * fresnel;
  else if (dbg == 2) colour = body * (1.0 - fresnel);
  else if (dbg == 3) colour = glint;
  else if (dbg == 4) colour = vec3(foam) * ambient;
  else if (dbg == 5) colour = sky_at(-v, 0.0);

  colour *= view.misc.x;
  if (ocean.horizon.w > 0.5) colour = mix(colour, ocean.horizon.rgb, smooth_any(500.0, 2500.0, dist));
  vec3 lost;
  colour = fog_apply(colour, v_world_position, lost);
  out_color = vec4(colour, 1.0);
}
)glsl";
  // In the text above, the 1e9 bonus makes a shadowed light win over a brighter one without
  // shadows. smooth_any takes its edges in either order, which smoothstep does not define: the
  // fold foam runs from none at fold 0.55 to full at 0.2. Reflected rays are lifted to y of at
  // least 0.14 before normalizing, so steep wave faces do not sample the sky below the horizon.
  // Fresnel is 0.02 looking straight down and nears 0.565 at grazing angles for strength 0.85.
  // Crest is 0.5 at rest level and reaches 1 at a lift of 1.4 times the scale.
  return s;
}

}  // namespace ocean
